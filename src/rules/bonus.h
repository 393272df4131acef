// bonus.h - the picture record of a bonus lying on the arena.
#ifndef BONUS_H
#define BONUS_H

#include <allegro.h>

// One bonus picture; xr and xy are kept for the pack layout and unused.
struct BONUS_FRAME {
    BITMAP *image;
    int xr;
    int xy;
};

#endif
