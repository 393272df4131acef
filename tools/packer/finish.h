// finish.h - the last touch every picture gets before it is saved.
#ifndef PACKER_FINISH_H
#define PACKER_FINISH_H

#include <allegro.h>

// How the game draws a picture decides what its transparent pixels must be.
enum Blending {
    PER_PIXEL_ALPHA, // drawn under the alpha blender: soft edges are fine
    UNIFORM_OPACITY, // drawn faded as a whole (title pictures, the ghost)
    OPAQUE_TILE,     // stretched onto a cell with a plain copy
};

// Fully transparent pixels become the library's mask colour, which every
// translucent drawing skips; under a uniform opacity a pixel is either
// skipped or drawn whole, so half-transparent ones are decided one way.
void finish_picture(BITMAP *bmp, Blending blending);

#endif
