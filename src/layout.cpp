// layout.cpp - the background in the current depth and the back buffer's
// making, the same for the game, its tools and its tests.
#include "layout.h"
#include "main.h"
#include "bomb.h"

int background_colour() { return makecol(BACKGROUND_RGB.r, BACKGROUND_RGB.g, BACKGROUND_RGB.b); }

bool make_back_buffers()
{
    buffer = create_bitmap(BUFFER_W, BUFFER_H);
    exparticle = create_bitmap(2, 1);
    if (!buffer || !exparticle)
        return false;
    clear_to_color(exparticle, makecol(255, 200, 0));
    return true;
}
