// bomb.cpp - one bomb: fuse, explosion, flames, debris and bonus drops.
//
// A bomb has no timer of its own: it advances one frame each time the round
// frame draws it through its owner. So a bomb whose owner is out of the round
// is never drawn again and stays frozen on its cell until the next round.
#include <cstdlib>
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
    if (!fast_drawing || n < 2 || bitmap_color_depth(buffer) != 32) {
        for (int pass = 0; pass < n; pass++)
            cross_pass(buffer, explodeimg);
        return;
    }
    // Every pass covers the same cells, so the fast path runs the pass once
    // for its marks and bricks, then draws the n passes folded together.
    int arms[4];
    cross_pass(buffer, NULL, arms);
    draw_folded_cross(buffer, explodeimg, xpos, ypos, arms, n);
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
