// matris.h - the arena: 21 columns x 15 rows of 30-pixel cells, indexed
// [column][row].
#ifndef MATRIS_H
#define MATRIS_H

#include <allegro.h>

enum { MAT_W = 21, MAT_H = 15, CELL = 30 };

extern char matris[MAT_W][MAT_H];       // 0 wall, 1 brick, 2 floor, 99 bomb
extern bool burnedmatris[MAT_W][MAT_H]; // burning in this round frame
extern bool bombedmatris[MAT_W][MAT_H]; // a live bomb lies here
extern char bonusmatris[MAT_W][MAT_H];  // 0 none, 1 flames, 2 bomb, 3 speed
extern BITMAP *PR_matris;               // walls and bricks as the round began

void clean_all_matrix();
void prepare_matris();
void prepare_wall();
void matrix_prerender();
void matrix_render(BITMAP *dest);
void bonus_render(BITMAP *dest);

#endif
