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
    // One pass of the cross: marks the burning cells, burns the first brick
    // of each arm and draws `flame` over every cell of it (nothing when it
    // is null); `arms`, when given, receives the cells each arm covered
    // (right, left, down, up).
    void cross_pass(BITMAP *buffer, BITMAP *flame, int *arms = NULL);
};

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
