// bomb.cpp - one bomb: fuse, explosion, flames, debris and bonus drops.
//
// A bomb has no timer of its own: it advances one frame each time the round
// frame draws it through its owner. So a bomb whose owner is out of the round
// is never drawn again and stays frozen on its cell until the next round.
#include <allegro.h>
#include <cstdlib>
#include <ctime>
#include "bomb.h"
#include "drawing.h"
#include "main.h"
#include "matris.h"
#include "sfx.h"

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

const int CROSS_STEP[CROSS_ARMS][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

int cross_pieces(const int arms[CROSS_ARMS], flame_piece pieces[MOST_FLAME_PIECES])
{
    int count = 0;
    pieces[count++] = {0, 0};
    for (int d = 0; d < CROSS_ARMS; d++)
        for (int j = 1; j <= arms[d] && j <= LONGEST_ARM; j++) {
            int dx = CROSS_STEP[d][0], dy = CROSS_STEP[d][1];
            pieces[count++] = {CELL * j * dx, CELL * j * dy};
            pieces[count++] = {(CELL * j - CELL / 2) * dx, (CELL * j - CELL / 2) * dy};
        }
    return count;
}

// One arm of the cross: the cells 1 <= j < stop along direction d. It ends
// before a wall, and on the first brick, which burns (and the arm's stop
// ends on it from then on). Returns how many cells it covered.
static int burn_arm(const BOMB &b, int d, int &stop)
{
    int cx = b.xpos / CELL, cy = b.ypos / CELL, j;
    for (j = 1; j < stop; j++) {
        int x = cx + j * CROSS_STEP[d][0], y = cy + j * CROSS_STEP[d][1];
        if (matris[x][y] == 0)
            break;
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
    // the cross is drawn n times over: the fade of the explosion; every pass
    // covers the same cells, so the rules run once for all of them
    int n = explode_count / 5;
    if (n == 0)
        return;
    int arms[CROSS_ARMS];
    burn_cross(arms);
    draw_cross(buffer, explodeimg, xpos, ypos, arms, n);
}

void BOMB::burn_cross(int arms[4])
{
    int *stops[CROSS_ARMS] = {&explodestop.stopxp, &explodestop.stopxn, &explodestop.stopyp,
                              &explodestop.stopyn};
    burnedmatris[xpos / CELL][ypos / CELL] = true;
    for (int d = 0; d < CROSS_ARMS; d++)
        arms[d] = burn_arm(*this, d, *stops[d]);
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
        faded_sprite(buffer, exparticle, (int)p.xpos + 13, (int)p.ypos + 10, palpha);
        p.xpos += 4 * p.xspeed;
        p.ypos += 4 * p.yspeed;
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
