// matris.cpp - the arena grids, random generation and arena drawing.
#include <allegro.h>
#include <cstdlib>
#include <ctime>
#include "matris.h"
#include "drawing.h"
#include "loader.h"
#include "main.h"

char matris[MAT_W][MAT_H];
bool burnedmatris[MAT_W][MAT_H];
bool bombedmatris[MAT_W][MAT_H];
char bonusmatris[MAT_W][MAT_H];
BITMAP *PR_matris;

void clean_all_matrix()
{
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++) {
            matris[x][y] = 2;
            burnedmatris[x][y] = false;
            bombedmatris[x][y] = false;
        }
}

void prepare_matris()
{
    srand(seed_clock(NULL));
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++)
            matris[x][y] = rand() % 2 + 1;
    prepare_wall();
}

void prepare_wall()
{
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++) {
            burnedmatris[x][y] = false;
            bombedmatris[x][y] = false;
            bonusmatris[x][y] = 0;
        }
    for (int x = 0; x < MAT_W; x++)
        matris[x][0] = matris[x][MAT_H - 1] = 0;
    for (int y = 0; y < MAT_H; y++)
        matris[0][y] = matris[MAT_W - 1][y] = 0;
    for (int y = 0; y < MAT_H; y += 2)
        for (int x = 0; x < MAT_W; x += 2)
            matris[x][y] = 0;
}

// Stretches the whole of `picture` onto cell (x, y) of `dest`.
static void draw_cell(BITMAP *dest, BITMAP *picture, int x, int y)
{
    tile(dest, picture, x * CELL, y * CELL, CELL, CELL);
}

void matrix_prerender()
{
    // the previous round's picture is not used again
    if (PR_matris)
        destroy_bitmap(PR_matris);
    PR_matris = create_bitmap(MAT_W * CELL, MAT_H * CELL);
    // the floor cells are painted over in every frame: what is under them
    // never shows, but it is the same everywhere
    fill(PR_matris, 0);
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++) {
            if (matris[x][y] == 0)
                draw_cell(PR_matris, brick[0], x, y);
            else if (matris[x][y] == 1)
                draw_cell(PR_matris, brick[1], x, y);
        }
}

void matrix_render(BITMAP *dest)
{
    copy_picture(dest, PR_matris);
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++)
            if (matris[x][y] > 1)
                draw_cell(dest, brick[2], x, y);
}

void bonus_render(BITMAP *dest)
{
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++) {
            int code = bonusmatris[x][y];
            if (code >= 1 && code <= 3)
                draw_cell(dest, BONUS[code - 1].image, x, y);
        }
}
