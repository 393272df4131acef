// AI.cpp - computer players: they flee bombs, wait, hunt a target and lay
// bombs, all through their own virtual controls and the fighters' keyscan.
#include <cstdlib>
#include "detonix.h"
#include "AI.h"
#include "matris.h"

// Steers one computer fighter per control tick by pressing its virtual controls, which keyscan
// reads afterwards like keys. AI_calculation releases them, then flees while a bomb is in line,
// stands still until the wait runs out, or hunts. Hunting takes a random step or one towards the
// target, and may add a bomb press. The want flags are shared by all fighters, so they must be
// cleared before each one is steered.
bool wantleft, wantright, wantup, wantdown;

enum {
    THREAT_REACH = 2,  // cells
    WAIT_TICKS = 120,  // standing still after the last tick that saw a threat
    STUCK_TICKS = 18,  // hunting ticks on one cell before laying a bomb
    RANDOMNESS = 70,   // a random direction in 4 of 100 - 70 cases
    TARGET_DRAWS = 49,
};

// The same test keyscan makes before a step; a cell holding a bomb is 99, so it blocks the way as
// walls and bricks do.
static bool floor_at(int x, int y) { return matris[x][y] == 2; }

void AI_calculation(DETONIX *f)
{
    wantleft = wantright = wantup = wantdown = false;
    f->c_U = f->c_D = f->c_L = f->c_R = f->c_B = 0;
    // Lowered before it is tested, so hunting resumes on the 120th tick after the last threat,
    // about 3.6 s at 30 ms a tick.
    if (f->AI_WAIT > 0)
        f->AI_WAIT--;

    if (check_nearbomb(f) != NO_THREAT) {
        getaway_bomb(f);
        f->AI_WAIT = WAIT_TICKS;
        return;
    }
    if (f->AI_WAIT != 0)
        return; // waiting: stand still

    follow_action(f, RANDOMNESS);

    if (f->xr == f->AI_LASTX && f->yr == f->AI_LASTY) {
        f->AI_LAST_COUNT--;
    } else {
        f->AI_LASTX = f->xr;
        f->AI_LASTY = f->yr;
        f->AI_LAST_COUNT = STUCK_TICKS;
    }
    // Zero is met once per stay: 18 hunting ticks after arrival the bomb is pressed, then the
    // count goes negative until the cell changes.
    if (f->AI_LAST_COUNT == 0)
        f->c_B = 1;

    if (rand() % 2 == 1) {
        const DETONIX &t = detonix[f->AI_TARGET];
        if (f->xr == t.xr && std::abs(f->yr - t.yr) == 1)
            f->c_B = 1;
        if (f->yr == t.yr && std::abs(f->xr - t.xr) == 1)
            f->c_B = 1;
    }
}

// Looks along the row and column only, and straight through walls and bricks. A bomb's mark stays
// until its explosion has finished, so flames keep the fighter fleeing too.
int check_nearbomb(DETONIX *f)
{
    int x = f->xr, y = f->yr;
    if (bombedmatris[x][y])
        return INSIDE;
    // nearer bombs first; at one distance right, left, below, above
    for (int d = 1; d <= THREAT_REACH; d++) {
        if (x + d <= MAT_W - 1 && bombedmatris[x + d][y])
            return INRIGHT;
        if (x - d >= 1 && bombedmatris[x - d][y])
            return INLEFT;
        if (y + d <= MAT_H - 1 && bombedmatris[x][y + d])
            return INDOWN;
        if (y - d >= 1 && bombedmatris[x][y - d])
            return INUP;
    }
    return NO_THREAT;
}

// Presses at most one direction, none if no cell tried is floor. With the bomb to one side, the
// step towards it is not tried.
void getaway_bomb(DETONIX *f)
{
    int x = f->xr, y = f->yr;
    int threat = check_nearbomb(f);
    bool inleft = threat == INLEFT, inright = threat == INRIGHT;
    bool inup = threat == INUP, indown = threat == INDOWN, inside = threat == INSIDE;

    if (inside) {
        // two free cells in a line beat one
        if (floor_at(x + 1, y) && floor_at(x + 2, y))
            f->c_R = 1;
        else if (floor_at(x, y - 1) && floor_at(x, y - 2))
            f->c_U = 1;
        else if (floor_at(x, y + 1) && floor_at(x, y + 2))
            f->c_D = 1;
        else if (floor_at(x - 1, y) && floor_at(x - 2, y))
            f->c_L = 1;
        else if (floor_at(x + 1, y))
            f->c_R = 1;
        else if (floor_at(x, y - 1))
            f->c_U = 1;
        else if (floor_at(x, y + 1))
            f->c_D = 1;
        else if (floor_at(x - 1, y))
            f->c_L = 1;
    } else if (inleft) {
        if (floor_at(x, y + 1))
            f->c_D = 1;
        else if (floor_at(x, y - 1))
            f->c_U = 1;
        else if (floor_at(x + 1, y))
            f->c_R = 1;
    } else if (inright) {
        if (floor_at(x, y - 1))
            f->c_U = 1;
        else if (floor_at(x - 1, y))
            f->c_L = 1;
        else if (floor_at(x, y + 1))
            f->c_D = 1;
    } else if (inup) {
        if (floor_at(x + 1, y))
            f->c_R = 1;
        else if (floor_at(x - 1, y))
            f->c_L = 1;
        else if (floor_at(x, y + 1))
            f->c_D = 1;
    } else if (indown) {
        if (floor_at(x + 1, y))
            f->c_R = 1;
        else if (floor_at(x - 1, y))
            f->c_L = 1;
        else if (floor_at(x, y - 1))
            f->c_U = 1;
    }
}

void follow_action(DETONIX *f, int rands)
{
    // Keeps the divisor below at 1 or more; 100 would divide by zero.
    if (rands > 99)
        rands = 99;
    // With 70, r is 0 to 29: four values step at random, the other 26 hunt.
    int r = rand() % (100 - rands);
    int x = f->xr, y = f->yr;
    switch (r) {
    case 0:
        if (floor_at(x, y - 1))
            f->c_U = 1;
        break;
    case 1:
        if (floor_at(x, y + 1))
            f->c_D = 1;
        break;
    case 2:
        if (floor_at(x + 1, y))
            f->c_R = 1;
        break;
    case 3:
        if (floor_at(x - 1, y))
            f->c_L = 1;
        break;
    default:
        follower(f);
    }
}

void follower(DETONIX *f)
{
    static int pass;

    if (detonix[f->AI_TARGET].dead) {
        // a new target: a living person outside the hunter's own column
        pass = 0;
        for (;;) {
            pass++;
            // After 49 failed draws the last slot drawn stays the target, so the loop ends even
            // when nobody qualifies.
            if (pass == TARGET_DRAWS + 1)
                break;
            f->AI_TARGET = rand() % 8;
            const DETONIX &t = detonix[f->AI_TARGET];
            if (!t.dead && t.xr != f->xr && !t.computer_player)
                break;
        }
    }

    const DETONIX &t = detonix[f->AI_TARGET];
    if (t.xr > f->xr)
        wantright = true;
    if (t.xr < f->xr)
        wantleft = true;
    if (t.yr > f->yr)
        wantdown = true;
    if (t.yr < f->yr)
        wantup = true;
    // keyscan tries up and down before left and right, so a target both below and to the right
    // would otherwise be approached sideways only where down is blocked.
    if (rand() % 2 != 0)
        wantup = wantdown = false;

    int x = f->xr, y = f->yr;
    if (wantup && floor_at(x, y - 1))
        f->c_U = 1;
    if (wantdown && floor_at(x, y + 1))
        f->c_D = 1;
    if (wantright && floor_at(x + 1, y))
        f->c_R = 1;
    if (wantleft && floor_at(x - 1, y))
        f->c_L = 1;
}
