// bomb.cpp - one bomb: fuse, explosion, flames, debris and bonus drops.
//
// A bomb has no timer of its own: it advances one frame each time the round
// frame draws it through its owner. So a bomb whose owner is out of the round
// is never drawn again and stays frozen on its cell until the next round.
#include <cstdint>
#include <cstdlib>
#include <vector>
#include <ctime>
#include "bomb.h"
#include "main.h"

BITMAP *bombimage;
BITMAP *particle;
BITMAP *particle2;
BITMAP *explodeimg;
BITMAP *exparticle;

enum { FUSE_FRAMES = 100, EXPLOSION_FRAMES = 40, SPARKS = 30, PIECES = 50 };

void BOMB::initialize(int x, int y, int *ownercount)
{
    bombedmatris[x][y] = true;
    owner_count = ownercount;
    xpos = CELL * x;
    ypos = CELL * y;
    for (int i = 0; i < SPARKS; i++) {
        // the tip of the fuse, just above the cell's top right
        particles[i].xpos = CELL * x + 25;
        particles[i].ypos = CELL * y - 5;
        particles[i].xspeed = (50 - rand() % 101) / 80.0;
        particles[i].yspeed = (50 - rand() % 101) / 80.0;
    }
    explodestop.stopxp = explodestop.stopxn = bombpower;
    explodestop.stopyp = explodestop.stopyn = bombpower;
    particle_start = false;
    countdown = FUSE_FRAMES;
    explode_count = EXPLOSION_FRAMES;
}

void BOMB::render(BITMAP *buffer)
{
    if (countdown == 0) {
        explode(buffer);
        explode_particle(buffer);
        return;
    }
    countdown--;
    set_alpha_blender();
    trans_sprite(buffer, bombimage, xpos, ypos);
    for (int i = 0; i < SPARKS; i++) {
        struct particles &p = particles[i];
        trans_sprite(buffer, i <= 24 ? particle : particle2, (int)p.xpos, (int)p.ypos);
        p.ypos += p.yspeed;
        p.xpos += p.xspeed;
        // a spark that leaves the ragged box round the tip jumps back to it
        if (p.ypos > ypos + 7 + rand() % 15)
            p.ypos = ypos - 5;
        if (p.ypos < ypos - 7 - rand() % 15)
            p.ypos = ypos - 5;
        if (p.xpos > xpos + 32 + rand() % 15)
            p.xpos = xpos + 25;
        if (p.xpos < xpos + 18 - rand() % 15)
            p.xpos = xpos + 25;
    }
}

// One arm of the cross, cells (cx + j*dx, cy + j*dy) for 1 <= j < stop;
// returns how many cells it covered. The second piece half a cell back
// closes the seam between flame cells. With no flame nothing is drawn.
static int flame_arm(BITMAP *buffer, BITMAP *flame, const BOMB &b, int dx, int dy, int &stop)
{
    int cx = b.xpos / CELL, cy = b.ypos / CELL, j;
    for (j = 1; j < stop; j++) {
        int x = cx + j * dx, y = cy + j * dy;
        if (matris[x][y] == 0)
            break;
        if (flame) {
            trans_sprite(buffer, flame, b.xpos + CELL * j * dx, b.ypos + CELL * j * dy);
            trans_sprite(buffer, flame, b.xpos + (CELL * j - 15) * dx,
                         b.ypos + (CELL * j - 15) * dy);
        }
        if (b.explode_count > 10)
            burnedmatris[x][y] = true;
        if (matris[x][y] == 1) {
            place_bonus(x, y);
            matris[x][y] = 2;
            stop = j + 1;
            return j;
        }
    }
    return j - 1;
}

void BOMB::explode(BITMAP *buffer)
{
    int cx = xpos / CELL, cy = ypos / CELL;
    if (explode_count == 0) {
        // finished: the cell is free again and the owner gets its bomb back
        matris[cx][cy] = 2;
        (*owner_count)--;
        bombedmatris[cx][cy] = false;
        return;
    }
    if (explode_count == EXPLOSION_FRAMES)
        play_sound(0);
    explode_count--;
    set_alpha_blender();
    // the cross is drawn n times over: the fade of the explosion
    int n = explode_count / 5;
    if (!fast_drawing || n < 2) {
        for (int pass = 0; pass < n; pass++)
            cross_pass(buffer, explodeimg);
        return;
    }
    // Every pass covers the same cells, so the fast path runs the pass once
    // for its marks and bricks, then draws the n passes folded together.
    int arms[4];
    cross_pass(buffer, NULL, arms);
    draw_folded_cross(buffer, xpos, ypos, arms, n);
}

void BOMB::cross_pass(BITMAP *buffer, BITMAP *flame, int *arms)
{
    int cx = xpos / CELL, cy = ypos / CELL, cells[4];
    if (flame)
        trans_sprite(buffer, flame, xpos, ypos);
    burnedmatris[cx][cy] = true;
    cells[0] = flame_arm(buffer, flame, *this, 1, 0, explodestop.stopxp);
    cells[1] = flame_arm(buffer, flame, *this, -1, 0, explodestop.stopxn);
    cells[2] = flame_arm(buffer, flame, *this, 0, 1, explodestop.stopyp);
    cells[3] = flame_arm(buffer, flame, *this, 0, -1, explodestop.stopyn);
    if (arms)
        for (int d = 0; d < 4; d++)
            arms[d] = cells[d];
}

// ------------------------------------------------------ the folded cross
//
// Every pass of a cross blends the same flame pieces, in the same order, over
// each of its pixels. So the fast path works out once, per pixel, what the n
// passes make of a black and of a white pixel, blending exactly as the
// library does, and draws the cross in one go by placing each pixel between
// those two outcomes. Where the passes cover a pixel thickly both outcomes
// meet and the result is exact; elsewhere it is within a few levels. The
// cross splits into its centre cell and four arms that no piece shares, and
// each part depends only on n and the arm lengths: each is worked out when
// first needed, from explodeimg.

enum { MAX_PASSES = 7, MAX_ARM = 8 };
static const int ARM_DIR[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}; // right, left, down, up

struct piece {
    int x, y; // top-left, relative to the bomb's cell
};

// One part of a folded cross: for each pixel, the n passes' outcome over
// black (lo) and over white (hi); lo's top byte marks a pixel some piece covers.
struct folded_part {
    int w, h;
    std::vector<uint32_t> lo, hi;
};

static const uint32_t COVERED = 0xFF000000u;

// Blends `pieces` (in drawing order) n times over each pixel of the w x h
// region at (ox, oy), from black and from white: pass after pass, piece after
// piece, each over the pixels it covers, as the plain drawing does. Made the
// first time a round needs it, inside a frame, so it costs about what the
// passes it stands for would cost once.
static folded_part *fold_region(int ox, int oy, int w, int h, const piece *pieces, int count,
                                int n)
{
    std::vector<uint32_t> lo(w * h, 0x000000), hi(w * h, 0xFFFFFF);
    std::vector<bool> covered(w * h, false);
    for (int pass = 0; pass < n; pass++)
        for (int k = 0; k < count; k++)
            for (int fy = 0; fy < explodeimg->h; fy++) {
                int y = pieces[k].y + fy - oy;
                if (y < 0 || y >= h)
                    continue;
                for (int fx = 0; fx < explodeimg->w; fx++) {
                    int x = pieces[k].x + fx - ox;
                    uint32_t c = (uint32_t)getpixel(explodeimg, fx, fy);
                    if (x < 0 || x >= w || c == MASK_COLOR_32)
                        continue;
                    uint32_t weight = (c >> _rgb_a_shift_32) & 0xFF;
                    lo[y * w + x] = blend32(c, lo[y * w + x], weight);
                    hi[y * w + x] = blend32(c, hi[y * w + x], weight);
                    covered[y * w + x] = true;
                }
            }
    for (int i = 0; i < w * h; i++)
        lo[i] = covered[i] ? lo[i] | COVERED : 0;
    return new folded_part{w, h, std::move(lo), std::move(hi)};
}

// Each channel of d placed between its outcomes over black and over white.
HOT_LOOP static void
fold_row(uint32_t *__restrict d, const uint32_t *__restrict lo, const uint32_t *__restrict hi,
         int w)
{
    for (int i = 0; i < w; i++) {
        uint32_t l = lo[i], h = hi[i], old = d[i], out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            uint32_t lc = (l >> shift) & 0xFF, hc = (h >> shift) & 0xFF, dc = (old >> shift) & 0xFF;
            uint32_t span = hc > lc ? hc - lc : 0;
            out |= (lc + (span * dc + 127) / 255) << shift;
        }
        d[i] = (l & COVERED) ? out : old;
    }
}

static void draw_part(BITMAP *dest, const folded_part *part, int x, int y)
{
    int sx, sy, w = part->w, h = part->h;
    if (!clip_sprite(dest, x, y, w, h, sx, sy))
        return;
    for (int row = 0; row < h; row++) {
        size_t at = (size_t)(sy + row) * part->w + sx;
        fold_row((uint32_t *)dest->line[y + row] + x, &part->lo[at], &part->hi[at], w);
    }
}

// The folded parts, worked out again when the flame picture changes.
static folded_part *folded_centre[MAX_PASSES + 1][16];
static folded_part *folded_arm[MAX_PASSES + 1][4][MAX_ARM + 1];
static BITMAP *folded_from;

static void forget_folded()
{
    for (auto &by_n : folded_centre)
        for (folded_part *&p : by_n) {
            delete p;
            p = NULL;
        }
    for (auto &by_n : folded_arm)
        for (auto &by_dir : by_n)
            for (folded_part *&p : by_dir) {
                delete p;
                p = NULL;
            }
    folded_from = explodeimg;
}

// The centre cell: the centre piece, then the first half piece of each arm
// that has cells, in the arms' drawing order.
static folded_part *centre_part(int n, int present)
{
    folded_part *&b = folded_centre[n][present];
    if (!b) {
        piece pieces[5] = {{0, 0}};
        int count = 1;
        for (int d = 0; d < 4; d++)
            if (present & 1 << d)
                pieces[count++] = {15 * ARM_DIR[d][0], 15 * ARM_DIR[d][1]};
        b = fold_region(0, 0, CELL, CELL, pieces, count, n);
    }
    return b;
}

// One arm of `len` cells beyond the centre cell, with its region's origin.
static folded_part *arm_part(int n, int d, int len, int &ox, int &oy)
{
    int dx = ARM_DIR[d][0], dy = ARM_DIR[d][1];
    int w = dx ? CELL * len : CELL, h = dy ? CELL * len : CELL;
    ox = dx > 0 ? CELL : dx < 0 ? -CELL * len : 0;
    oy = dy > 0 ? CELL : dy < 0 ? -CELL * len : 0;
    folded_part *&b = folded_arm[n][d][len];
    if (!b) {
        piece pieces[2 * MAX_ARM];
        for (int j = 1; j <= len; j++) {
            pieces[2 * j - 2] = {CELL * j * dx, CELL * j * dy};
            pieces[2 * j - 1] = {(CELL * j - 15) * dx, (CELL * j - 15) * dy};
        }
        b = fold_region(ox, oy, w, h, pieces, 2 * len, n);
    }
    return b;
}

void draw_folded_cross(BITMAP *buffer, int x, int y, const int arms[4], int n)
{
    if (folded_from != explodeimg)
        forget_folded();
    int present = 0;
    for (int d = 0; d < 4; d++)
        if (arms[d] > 0)
            present |= 1 << d;
    draw_part(buffer, centre_part(n, present), x, y);
    for (int d = 0; d < 4; d++) {
        int len = arms[d], ox, oy;
        if (len <= 0)
            continue;
        if (len > MAX_ARM) { // longer than any flame can reach: draw it plainly
            for (int pass = 0; pass < n; pass++)
                for (int j = 1; j <= len; j++) {
                    trans_sprite(buffer, explodeimg, x + CELL * j * ARM_DIR[d][0],
                                 y + CELL * j * ARM_DIR[d][1]);
                    trans_sprite(buffer, explodeimg, x + (CELL * j - 15) * ARM_DIR[d][0],
                                 y + (CELL * j - 15) * ARM_DIR[d][1]);
                }
            continue;
        }
        folded_part *arm = arm_part(n, d, len, ox, oy);
        draw_part(buffer, arm, x + ox, y + oy);
    }
}

void BOMB::explode_particle(BITMAP *buffer)
{
    if (!particle_start) {
        for (int i = 0; i < PIECES; i++) {
            particles[i].xpos = xpos;
            particles[i].ypos = ypos;
        }
        particle_start = true;
    }
    for (int i = 0; i < PIECES; i++) {
        struct particles &p = particles[i];
        int palpha = explode_count > 20 ? 225 : explode_count * 5;
        set_trans_blender(255, 255, 255, palpha);
        trans_sprite(buffer, exparticle, (int)p.xpos + 13, (int)p.ypos + 10);
        p.xpos += 4 * p.xspeed;
        p.ypos += 4 * p.yspeed;
        set_alpha_blender();
    }
}

void place_bonus(int xpos, int ypos)
{
    srand(seed_clock(NULL) + xpos + 2 * ypos);
    int bonuschance = rand() % 4;
    if (bonuschance == 0) {
        int bonustype = rand() % 3 + 1;
        bonusmatris[xpos][ypos] = bonustype;
    }
}
