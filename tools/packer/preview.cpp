// preview.cpp - "packer --preview <folder> <font.ttf>": lays the pictures out
// the way the game places them, on mock screens of the game's 630 x 450 back
// buffer, plus a contact sheet of every sprite, and writes them as PNG files
// (through ImageMagick's convert) to look the art over without the game.
#include "preview.h"
#include "art.h"
#include "pictures.h"
#include "layout.h"
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

std::string folder;
const Col BACKDROP(BACKGROUND_RGB.r, BACKGROUND_RGB.g, BACKGROUND_RGB.b);

BITMAP *screen_bitmap(Col bg)
{
    BITMAP *b = create_bitmap_ex(32, BUFFER_W, BUFFER_H);
    clear_to_color(b, bg.packed());
    return b;
}

// draw_trans_sprite under the alpha blender
void sprite(BITMAP *dst, BITMAP *src, int x, int y) { over(dst, src, x, y); }

// the same with a uniform opacity on top of the picture's own
void faded(BITMAP *dst, BITMAP *src, int x, int y, int opacity)
{
    for (int j = 0; j < src->h; j++)
        for (int i = 0; i < src->w; i++) {
            Col c = get(src, i, j);
            c.a = c.a * opacity / 255;
            blend(dst, x + i, y + j, c);
        }
}

// stretch_blit: opaque, alpha ignored
void opaque_cell(BITMAP *dst, BITMAP *src, int x, int y)
{
    for (int j = 0; j < 30; j++)
        for (int i = 0; i < 30; i++) {
            Col c = get(src, i * src->w / 30, j * src->h / 30);
            c.a = 255;
            put(dst, x + i, y + j, c);
        }
}

void stretched(BITMAP *dst, BITMAP *src, int x, int y, int w, int h)
{
    over_scaled(dst, src, x, y, w, h);
}

void say(BITMAP *dst, const std::string &s, int x, int y, Col c) { text(dst, s, x, y, c.packed()); }

void save(BITMAP *b, const std::string &name, int zoom = 1)
{
    std::string bmp = folder + "/" + name + ".bmp", png = folder + "/" + name + ".png";
    save_bmp(bmp.c_str(), b, NULL);
    std::string cmd = "convert '" + bmp + "' -scale " + std::to_string(zoom * 100) + "% '" + png + "'";
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "preview: could not convert %s\n", bmp.c_str());
    std::remove(bmp.c_str());
}

struct Art {
    BITMAP *frames[8][20];
    BITMAP *general[33] = {};
    Art()
    {
        for (int s = 0; s < 8; s++)
            for (int f = 0; f < 20; f++)
                frames[s][f] = fighter_frame(SUITS[s], f);
        general[0] = bomb_picture();
        general[1] = brick_tile();
        general[2] = wall_tile();
        general[3] = floor_tile();
        general[4] = flame_picture();
        general[5] = spark_picture(0);
        general[6] = spark_picture(1);
        general[7] = bonus_picture(1);
        general[8] = ghost_picture();
        general[9] = logo_picture();
        general[10] = logo_small_picture();
        general[12] = bonus_picture(2);
        general[13] = bonus_picture(3);
        general[14] = menu_picture();
        general[15] = key_icon(0);
        general[16] = key_icon(1);
        general[17] = marker_picture(0);
        general[18] = marker_picture(1);
        general[19] = key_icon(2);
        general[20] = key_icon(3);
        general[21] = panel_picture();
        for (int i = 0; i < 5; i++)
            general[22 + i] = bubble_picture(i);
        for (int i = 0; i < 3; i++)
            general[27 + i] = caption_picture(i);
        general[30] = prompt_picture();
        general[31] = corner_picture();
        general[32] = bubble_picture(5);
    }
};

// The cross as the game draws it: per pass the centre piece, then each arm
// (right, left, down, up) cell by cell, each cell's piece followed by the one
// half a cell back that closes the seam.
void flame_cross(BITMAP *b, BITMAP *piece, int cx, int cy, int reach, int passes)
{
    static const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int p = 0; p < passes; p++) {
        sprite(b, piece, cx * 30, cy * 30);
        for (auto &d : dirs)
            for (int i = 1; i <= reach; i++) {
                sprite(b, piece, cx * 30 + d[0] * i * 30, cy * 30 + d[1] * i * 30);
                sprite(b, piece, cx * 30 + d[0] * (i * 30 - 15), cy * 30 + d[1] * (i * 30 - 15));
            }
    }
}

// The explosion's fade: the cross drawn 7, 6, 4, 2 and 1 passes over the
// floor, shown twice the size.
void flames(const Art &a)
{
    BITMAP *b = create_bitmap_ex(32, 30 * 30, 150);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 30; x++)
            opaque_cell(b, a.general[3], x * 30, y * 30);
    const int passes[5] = {7, 6, 4, 2, 1};
    for (int i = 0; i < 5; i++)
        flame_cross(b, a.general[4], 3 + 6 * i, 2, 2, passes[i]);
    save(b, "flames", 2);
    destroy_bitmap(b);
}

void arena(const Art &a)
{
    BITMAP *b = screen_bitmap(Col(0, 0, 0));
    // 0 floor, 1 wall, 2 brick, 3..5 bonuses
    int cell[21][15];
    unsigned seed = 7;
    auto rnd = [&seed]() { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7fff; };
    for (int x = 0; x < 21; x++)
        for (int y = 0; y < 15; y++) {
            bool border = x == 0 || y == 0 || x == 20 || y == 14;
            bool pillar = x % 2 == 0 && y % 2 == 0;
            cell[x][y] = border || pillar ? 1 : (rnd() % 100 < 45 ? 2 : 0);
        }
    // clear corners and a play area for the show
    for (int x = 1; x <= 19; x++)
        for (int y = 1; y <= 13; y++)
            if (cell[x][y] == 2 && ((x < 4 && y < 4) || (x > 16 && y > 10) || (x > 5 && x < 12 && y > 3 && y < 10)))
                cell[x][y] = 0;
    cell[3][5] = 3;
    cell[5][1] = 4;
    cell[13][11] = 5;
    for (int x = 0; x < 21; x++)
        for (int y = 0; y < 15; y++) {
            int k = cell[x][y];
            BITMAP *t = k == 1 ? a.general[2] : k == 2 ? a.general[1] : k == 3 ? a.general[7]
                      : k == 4 ? a.general[12] : k == 5 ? a.general[13] : a.general[3];
            opaque_cell(b, t, x * 30, y * 30);
        }
    // a bomb with its fuse sparks, another explosion at full heat and a fading one
    sprite(b, a.general[0], 9 * 30, 5 * 30);
    int sx = 9 * 30 + 25, sy = 5 * 30 - 5;
    const int spark_at[][2] = {{0, 0}, {3, -2}, {-2, -4}, {5, 1}, {1, -6}, {-4, 0}, {6, -5}};
    for (int i = 0; i < 7; i++)
        sprite(b, a.general[i < 5 ? 5 : 6], sx + spark_at[i][0], sy + spark_at[i][1]);
    flame_cross(b, a.general[4], 7, 7, 3, 7);
    flame_cross(b, a.general[4], 15, 3, 2, 2);
    // fighters: all colours, all facings
    const int where[8][3] = {{1, 1, 6},  {19, 13, 0}, {11, 7, 12}, {3, 9, 17},
                             {17, 1, 5}, {1, 13, 14}, {13, 9, 2},  {19, 5, 8}};
    for (int s = 0; s < 8; s++)
        sprite(b, a.frames[s][where[s][2]], where[s][0] * 30 - 5, where[s][1] * 30 - 5);
    // a ghost rising and a boxed-in fighter
    faded(b, a.general[8], 9 * 30 - 5, 11 * 30 - 5 - 12, 170);
    sprite(b, a.frames[0][5], 5 * 30 - 5, 11 * 30 - 5);
    sprite(b, a.general[32], 5 * 30 - 5 + 12, 11 * 30 - 5 - 24);
    save(b, "arena");
    save(b, "arena_x2", 2);
    destroy_bitmap(b);
}

// A screen of pictures on the backdrop, each with its top left corner at
// (x, y), saved as `name`.
struct Placed {
    BITMAP *picture;
    int x, y;
};
void on_backdrop(const std::string &name, std::initializer_list<Placed> pictures)
{
    BITMAP *b = screen_bitmap(BACKDROP);
    for (const Placed &p : pictures)
        sprite(b, p.picture, p.x, p.y);
    save(b, name);
    destroy_bitmap(b);
}

void title(const Art &a)
{
    on_backdrop("title",
                {{a.general[9], 150, 60}, {a.general[30], 210, 275}, {a.general[31], 10, 400}});
}

void selection(const Art &a)
{
    BITMAP *b = screen_bitmap(BACKDROP);
    stretched(b, a.general[21], 180, 7, 250, 40);
    say(b, "Select Your Detonix!", 200, 13, Col(0, 0, 100));
    for (int side = 0; side < 9; side++) {
        if (side == 4)
            continue;
        int set = side < 4 ? side : side - 1;
        sprite(b, a.frames[set][5 + (side % 5)], side_column_x(side), 50);
    }
    sprite(b, a.general[22 + 1], 170 + 40 * 1, 25);
    sprite(b, a.general[22 + 3], 170 + 40 * 6, 25);
    // slot rows: icons left, markers in the columns, the line over them
    for (int slot = 0; slot < 8; slot++) {
        int y = slot_row_y(slot);
        if (slot == 0)
            sprite(b, a.general[15], 60, y);
        else if (slot == 1)
            sprite(b, a.general[16], 60, y);
        else if (slot < 5)
            sprite(b, a.general[19], 55, y);
        else
            sprite(b, a.general[20], 65, y);
        int chosen = slot == 0 ? 0 : slot == 1 ? 5 : slot == 5 ? 7 : slot == 6 ? 2 : -1;
        for (int side = 0; side < 9; side++) {
            if (side == chosen)
                sprite(b, a.general[17], side_column_x(side), y);
            else if (side == 4 && chosen < 0)
                sprite(b, a.general[18], side_column_x(side), y);
        }
        hline(b, 145, y, 505, Col(168, 168, 30).packed());
    }
    say(b, "Use function keys (F1-F8) for add Computer players.", 70, 420, Col(0, 100, 0));
    save(b, "select");
    destroy_bitmap(b);
}

void cards(const Art &a)
{
    BITMAP *b = screen_bitmap(BACKDROP);
    sprite(b, a.general[21], 245, 118);
    say(b, "Wining Score", 250, 120, Col(250, 150, 0));
    say(b, "3", 300, 140, Col(0, 150, 0));
    sprite(b, a.general[21], 245, 218);
    say(b, "Position", 275, 220, Col(250, 150, 0));
    say(b, "Random", 275, 240, Col(0, 150, 0));
    sprite(b, a.general[21], 250, 320);
    say(b, "Round 2", 275, 331, Col(0, 0, 100));
    save(b, "cards");
    destroy_bitmap(b);
}

void celebrations(const Art &a)
{
    on_backdrop("round_won", {{a.general[27], 224, 100}, {a.frames[6][7], 295, 160}});
    on_backdrop("match_won", {{a.general[28], 200, 100}, {a.frames[5][6], 295, 175}});
    on_backdrop("no_winner", {{a.general[29], 260, 140}});
}

void sheet(const Art &a)
{
    BITMAP *b = create_bitmap_ex(32, 20 * 42 + 4, 8 * 42 + 4 + 130);
    clear_to_color(b, Col(96, 152, 72).packed());
    for (int s = 0; s < 8; s++)
        for (int f = 0; f < 20; f++)
            sprite(b, a.frames[s][f], 4 + f * 42, 4 + s * 42);
    int x = 4, y = 8 * 42 + 10;
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 17, 18, 32}) {
        sprite(b, a.general[i], x, y);
        x += a.general[i]->w + 8;
    }
    x = 4;
    y += 48;
    for (int i : {15, 16, 19, 20, 10, 14}) {
        sprite(b, a.general[i], x, y);
        x += a.general[i]->w + 8;
    }
    save(b, "sheet", 2);
    destroy_bitmap(b);
}

} // namespace

int preview(const std::string &out)
{
    folder = out;
    Art a;
    sheet(a);
    arena(a);
    flames(a);
    title(a);
    selection(a);
    cards(a);
    celebrations(a);
    return 0;
}
