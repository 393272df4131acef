// finish.cpp - the last touch every picture gets before it is saved.
#include "finish.h"

// Rewrites every pixel in place, settling its alpha by blending mode first and testing for zero
// only afterwards, so an opaque tile never takes the mask colour branch.
void finish_picture(BITMAP *bmp, Blending blending)
{
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++) {
            int c = getpixel(bmp, x, y);
            int a = geta32(c);
            if (blending == OPAQUE_TILE)
                a = 255;
            else if (blending == UNIFORM_OPACITY)
                a = a < 128 ? 0 : 255;
            if (a == 0)
                putpixel(bmp, x, y, MASK_COLOR_32);
            else
                putpixel(bmp, x, y, makeacol32(getr32(c), getg32(c), getb32(c), a));
        }
}
