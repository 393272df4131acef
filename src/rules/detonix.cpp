// detonix.cpp - the fighters: controls, spawn, walking, bomb laying, drawing
// and the death sequence.
#include "detonix.h"
#include <allegro.h>
#include "drawing.h"
#include "loader.h"
#include "matris.h"
#include "sfx.h"
#include "joystick.h"

DETONIX detonix[8];

// --------------------------------------------------------------- controls

// The control byte of a joystick flag (an int holding 0 or 1): its low byte.
static volatile char *flag_byte(volatile int &flag)
{
    return (volatile char *)&flag;
}

void DETONIX::initialize(int xc, int yc, bool computer, char keytypes)
{
    dead = false;
    deadanim = false;
    imagecount = 0;
    keytype = keytypes;

    if (keytype == 0) {
        keymap.key_U = &c_U;
        keymap.key_D = &c_D;
        keymap.key_L = &c_L;
        keymap.key_R = &c_R;
        keymap.key_B = &c_B;
    } else if (keytype == 1) {
        keymap.key_U = &key[KEY_UP];
        keymap.key_D = &key[KEY_DOWN];
        keymap.key_L = &key[KEY_LEFT];
        keymap.key_R = &key[KEY_RIGHT];
        keymap.key_B = &key[KEY_RCONTROL];
    } else if (keytype == 2) {
        keymap.key_U = &key[KEY_W];
        keymap.key_D = &key[KEY_S];
        keymap.key_L = &key[KEY_A];
        keymap.key_R = &key[KEY_D];
        keymap.key_B = &key[KEY_T];
    } else {
        JOYSTICK_INFO &j = joy[seat_of_place(keytype)];
        keymap.key_U = flag_byte(j.stick[0].axis[1].d1);
        keymap.key_D = flag_byte(j.stick[0].axis[1].d2);
        keymap.key_L = flag_byte(j.stick[0].axis[0].d1);
        keymap.key_R = flag_byte(j.stick[0].axis[0].d2);
        keymap.key_B = flag_byte(j.button[3].b);
    }

    computer_player = computer;
    xr = xc;
    yr = yc;
    bx = xc * CELL;
    by = yc * CELL;
    enable_key = true;
    status.maxbomb = 1;
    status.currentbomb = 0;
    status.bombskill = 1;
    status.moveskill = 1.0;
    clear_nearmatris();
}

void DETONIX::clear_nearmatris()
{
    static const int near[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto &d : near)
        if (matris[xr + d[0]][yr + d[1]] == 1)
            matris[xr + d[0]][yr + d[1]] = 2;
}

// ----------------------------------------------------- walking and bombs

void DETONIX::keyscan()
{
    // bomb control: edge-triggered, one bomb per press
    bool bomb_held = *keymap.key_B != 0;
    if (!bomb_held)
        space_lock = false;
    if (!space_lock && bomb_held) {
        if (matris[xr][yr] == 2 && status.currentbomb < status.maxbomb) {
            for (int n = status.currentbomb; n >= 1; n--)
                bomb[n] = bomb[n - 1];
            bomb[0].bombpower = status.bombskill + 1;
            bomb[0].initialize(xr, yr, &status.currentbomb);
            matris[xr][yr] = 99;
            status.currentbomb++;
            play_sound(1);
        }
        space_lock = true;
    }

    // step request: only the first held direction is examined
    if (enable_key) {
        enable_key = false;
        if (*keymap.key_U) {
            if (matris[xr][yr - 1] == 2)
                yr--;
        } else if (*keymap.key_D) {
            if (matris[xr][yr + 1] == 2)
                yr++;
        } else if (*keymap.key_L) {
            if (matris[xr - 1][yr] == 2)
                xr--;
        } else if (*keymap.key_R) {
            if (matris[xr + 1][yr] == 2)
                xr++;
        }
    }
}

void DETONIX::move()
{
    double s = status.moveskill, tx = xr * CELL, ty = yr * CELL;

    if (count > 6) {
        imagecount = (imagecount + 1) % 8;
        count = 0;
    }
    enable_key = true;
    // never snapped onto the cell: it rests up to s pixels short of it
    if (tx - s > bx) {
        bx += s;
        enable_key = false;
        imageway = 3;
        count++;
    }
    if (bx > tx + s) {
        bx -= s;
        enable_key = false;
        imageway = 2;
        count++;
    }
    if (ty - s > by) {
        by += s;
        enable_key = false;
        imageway = 0;
        count++;
    }
    if (by > ty + s) {
        by -= s;
        enable_key = false;
        imageway = 1;
        count++;
    }
}

// ---------------------------------------------------------------- drawing

// Frame within a facing's group for walking phase 0..7.
static const int PHASE_FRAME[8] = {0, 1, 2, 1, 0, 3, 4, 3};
// First frame of each facing's group, by imageway (down, up, left, right).
static const int FACING_GROUP[4] = {5, 0, 15, 10};

enum { FLAIL_END = 29, GHOST_END = 220 };

void DETONIX::render(BITMAP *buffer)
{
    if (status.moveskill > 3.0)
        status.moveskill = 3.0;
    if (status.maxbomb > 5)
        status.maxbomb = 5;
    if (status.bombskill > 4)
        status.bombskill = 4;

    if (!deadanim) {
        int frame = FACING_GROUP[imageway] + PHASE_FRAME[imagecount];
        set_alpha_blender();
        trans_sprite(buffer, image[frame], (int)(bx - 5), (int)(by - 5));
    } else {
        imagecount++;
        if (imagecount <= FLAIL_END) {
            // flailing: the walking-down cycle, one phase a frame
            set_alpha_blender();
            trans_sprite(buffer, image[5 + PHASE_FRAME[imagecount % 8]], (int)(bx - 5),
                              (int)(by - 5));
        } else {
            // the ghost rises and fades, two counts a frame
            imagecount++;
            int a = GHOST_END - imagecount;
            faded_sprite(buffer, ghost, (int)(bx - 5), (int)(by - 5), a < 0 ? 0 : a);
            by -= 2;
            if (imagecount > GHOST_END)
                dead = true;
        }
    }

    // boxed in: no floor on any side (its own cell does not count)
    if (matris[xr + 1][yr] != 2 && matris[xr - 1][yr] != 2 && matris[xr][yr + 1] != 2 &&
        matris[xr][yr - 1] != 2) {
        set_alpha_blender();
        trans_sprite(buffer, conversation[5], (int)(bx + 12), (int)(by - 24));
    }
}
