// headless.cpp - the game's code without a display: see headless.h.
#include <allegro.h>
#include <cerrno>
#include <cstdlib>
#include "headless.h"
#include "drawing.h"

// Brings Allegro up on its null system driver, so no display is needed, and resets input by
// zeroing the library's global key and joystick arrays directly.
void start_as_on_x()
{
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_x_channel_order();
    set_color_depth(32);
}

void release_controls()
{
    for (int k = 0; k < KEY_MAX; k++)
        key[k] = 0;
    // Clears every slot the arrays have, whether or not a joystick is connected.
    for (int j = 0; j < MAX_JOYSTICKS; j++) {
        for (int s = 0; s < MAX_JOYSTICK_STICKS; s++)
            for (int a = 0; a < MAX_JOYSTICK_AXIS; a++) {
                joy[j].stick[s].axis[a].pos = 0;
                joy[j].stick[s].axis[a].d1 = joy[j].stick[s].axis[a].d2 = 0;
            }
        for (int b = 0; b < MAX_JOYSTICK_BUTTONS; b++)
            joy[j].button[b].b = 0;
    }
}
