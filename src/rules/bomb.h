// bomb.h - one bomb: fuse, explosion, flames, debris and bonus drops.
#ifndef BOMB_H
#define BOMB_H

#include <allegro.h>

// ------------------------------------------------------------------ types

// A bomb lives inside its owner's bomb[15] by value and does everything
// from render(), called once per round frame while it is live.
class BOMB {
public:
    // Exclusive end of each flame arm, in cells from the bomb.
    struct explode_stop {
        int stopxp; // to the right
        int stopxn; // to the left
        int stopyp; // downwards
        int stopyn; // upwards
    };
    // A fuse spark (pieces 0..29) that becomes debris when the bomb goes off.
    struct particles {
        double xpos, ypos;
        double xspeed, yspeed;
    };

    int xpos;           // pixel x of the bomb's cell
    int ypos;           // pixel y of the bomb's cell
    int countdown;      // fuse frames left
    int *owner_count;   // the owner's live-bomb count, lowered when finished
    int explode_count;  // explosion frames left
    int bombpower;      // flame reach plus one; set by the layer first
    bool particle_start;
    struct explode_stop explodestop;
    struct particles particles[50];

    // Laid on cell (x, y); bombpower must already be set.
    void initialize(int x, int y, int *ownercount);
    // One round frame: fuse, or explosion plus debris.
    void render(BITMAP *buffer);
    void explode(BITMAP *buffer);
    void explode_particle(BITMAP *buffer);
    // The rules of one pass of the cross: marks the burning cells and burns
    // the first brick of each arm; arms[] receives the cells each arm
    // covered (right, left, down, up). Every pass covers the same cells.
    void burn_cross(int arms[4]);
};

// ------------------------------------------------------------- the cross

// An explosion's cross, as the rules burn it and every drawing draws it. Its
// arms go right, left, down and up, in that order; arm d covers arms[d]
// cells, as the rules end it (before a wall, on the first brick, before its
// stop). One pass of its flames is a piece on the bomb's cell, then arm by
// arm, cell by cell outwards, a piece on the cell and one half a cell back
// towards the bomb, which closes the seam between flame cells.
enum {
    CROSS_ARMS = 4,
    LONGEST_ARM = 20, // an arm stays inside the arena, under 20 cells
    MOST_FLAME_PIECES = 1 + 2 * CROSS_ARMS * LONGEST_ARM
};
extern const int CROSS_STEP[CROSS_ARMS][2]; // one cell along each arm, in cells

struct flame_piece {
    int x, y; // top-left, in pixels from the bomb's cell corner
};

// The pieces of one pass, in drawing order, for arms of the given lengths
// (each at most LONGEST_ARM): returns how many (1 + 2 x their cells).
int cross_pieces(const int arms[CROSS_ARMS], flame_piece pieces[MOST_FLAME_PIECES]);

// ---------------------------------------------------------------- globals

extern BITMAP *bombimage;  // the bomb, drawn at its cell's corner
extern BITMAP *particle;   // fuse sparks 0..24
extern BITMAP *particle2;  // fuse sparks 25..29
extern BITMAP *explodeimg; // one flame piece
extern BITMAP *exparticle; // one debris piece, made at start-up

// -------------------------------------------------------------- functions

// A burnt brick at cell (xpos, ypos) leaves a bonus one time in four.
void place_bonus(int xpos, int ypos);

#endif
