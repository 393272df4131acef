// arena_fixture.h - what the arena, bomb and fighter tests share: a hand-made
// arena, pictures of one colour standing in for the game's, and the round's
// cell and frame helpers.
#ifndef TEST_ARENA_FIXTURE_H
#define TEST_ARENA_FIXTURE_H

#include <gtest/gtest.h>
#include <vector>
#include "bomb.h"
#include "detonix.h"
#include "harness.h"
#include "matris.h"

// The arena as generation leaves its walls (border and even/even pillars),
// every other cell floor; nothing burning, no bomb marks, no bonuses.
inline void open_arena()
{
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++) {
            bool wall = x == 0 || y == 0 || x == MAT_W - 1 || y == MAT_H - 1 ||
                        (x % 2 == 0 && y % 2 == 0);
            matris[x][y] = wall ? 0 : 2;
            burnedmatris[x][y] = false;
            bombedmatris[x][y] = false;
            bonusmatris[x][y] = 0;
        }
}

inline void clear_flames()
{
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++)
            burnedmatris[x][y] = false;
}

struct Cell {
    int x, y;
    bool operator==(const Cell &o) const { return x == o.x && y == o.y; }
    bool operator<(const Cell &o) const { return x != o.x ? x < o.x : y < o.y; }
};
inline std::ostream &operator<<(std::ostream &os, const Cell &c)
{
    return os << "[" << c.x << "][" << c.y << "]";
}

inline std::vector<Cell> burning_cells()
{
    std::vector<Cell> cells;
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++)
            if (burnedmatris[x][y])
                cells.push_back({x, y});
    return cells;
}

// A 32-bit picture of one colour, opaque unless an alpha is given.
inline BITMAP *solid(int w, int h, int r, int g, int b, int a = 255)
{
    BITMAP *bmp = create_bitmap_ex(32, w, h);
    clear_to_color(bmp, makeacol32(r, g, b, a));
    return bmp;
}

// Puts a picture in place of one of the game's while it lives, then puts the
// game's back and frees its own.
class SwapPicture {
public:
    SwapPicture(BITMAP *&slot, BITMAP *with) : slot(slot), saved(slot), mine(with) { slot = with; }
    ~SwapPicture()
    {
        slot = saved;
        destroy_bitmap(mine);
    }
    SwapPicture(const SwapPicture &) = delete;
    SwapPicture &operator=(const SwapPicture &) = delete;

private:
    BITMAP *&slot;
    BITMAP *saved;
    BITMAP *mine;
};

// How many pixels of `bmp` have the colour `c`.
inline int count_colour(BITMAP *bmp, Rgb c)
{
    int n = 0;
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++)
            n += pixel(bmp, x, y) == c;
    return n;
}

// True when every pixel of cell (x, y) of `bmp` has the colour `c`.
inline bool cell_is(BITMAP *bmp, int x, int y, Rgb c)
{
    for (int j = 0; j < CELL; j++)
        for (int i = 0; i < CELL; i++)
            if (!(pixel(bmp, x * CELL + i, y * CELL + j) == c))
                return false;
    return true;
}

// True when draw_trans_sprite blends with the sprite's own alpha, as it does
// after set_alpha_blender: a red sprite of alpha 200 over black is drawn
// exactly as it is once the alpha blender has been selected again.
inline bool alpha_blender_in_force()
{
    BITMAP *sprite = solid(4, 4, 255, 0, 0, 200);
    BITMAP *now = solid(4, 4, 0, 0, 0), *ref = solid(4, 4, 0, 0, 0);
    draw_trans_sprite(now, sprite, 0, 0);
    set_alpha_blender();
    draw_trans_sprite(ref, sprite, 0, 0);
    bool same = pixel(now, 1, 1) == pixel(ref, 1, 1);
    destroy_bitmap(sprite);
    destroy_bitmap(now);
    destroy_bitmap(ref);
    return same;
}

// Only the fighter under test takes part: every other slot is out of the
// round, so the round's ticks pass them by.
inline void only_fighter(int slot)
{
    for (int i = 0; i < 8; i++) {
        detonix[i].dead = i != slot;
        detonix[i].deadanim = false;
        detonix[i].computer_player = false;
    }
}

// Twenty sprite frames of one distinct colour each, for telling which frame a
// fighter was drawn with.
class PaintedFrames {
public:
    PaintedFrames()
    {
        for (int k = 0; k < 20; k++)
            frame[k] = solid(30, 30, colour(k).r, colour(k).g, colour(k).b);
    }
    ~PaintedFrames()
    {
        for (BITMAP *b : frame)
            destroy_bitmap(b);
    }
    PaintedFrames(const PaintedFrames &) = delete;
    PaintedFrames &operator=(const PaintedFrames &) = delete;
    void dress(DETONIX &f) const
    {
        for (int k = 0; k < 20; k++)
            f.image[k] = frame[k];
    }
    static Rgb colour(int k) { return {20 + 10 * k, 230 - 9 * k, 40 + 5 * k}; }
    // The frame whose colour `c` is, or -1.
    static int which(Rgb c)
    {
        for (int k = 0; k < 20; k++)
            if (colour(k) == c)
                return k;
        return -1;
    }

private:
    BITMAP *frame[20];
};

#endif
