// select_scene.cpp - the roster, the side selection and the winning-score
// screen: who plays which colour, who is a computer, how the match is set.
#include <allegro.h>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include "detonix.h"
#include "select_scene.h"
#include "choices.h"
#include "drawing.h"
#include "joystick.h"
#include "loader.h"
#include "layout.h"
#include "main.h"
#include "matris.h"

int player[8];
bool playertypes[8];
int backup_player[8];
bool backup_playertypes[8];
positions position[8];
int winingscore = 3;
bool randompos = false;
int mx, mi;

enum { NO_SIDE = 4, SIDES = 9 };

// The colour set of each side; side 4 has none.
static BITMAP **side_set(int side)
{
    switch (side) {
    case 0: return whitedetonix;
    case 1: return blackdetonix;
    case 2: return pinkdetonix;
    case 3: return yellowdetonix;
    case 5: return greendetonix;
    case 6: return reddetonix;
    case 7: return bluedetonix;
    case 8: return graydetonix;
    default: return NULL;
    }
}

static bool confirm_held()
{
    return key[KEY_ENTER] || joy[0].button[3].b;
}

// ENTER or the first stick's fourth button has been held since the title:
// it confirms nothing until it is let go once, or kept sides would be
// confirmed before anyone saw them
static bool confirm_waits;

// ================================================================= roster

void prepare_select_scene()
{
    static const positions regular[8] = {{1, 1}, {19, 13}, {1, 13}, {19, 1},
                                         {9, 7}, {9, 1},   {9, 13}, {19, 7}};
    srand(seed_clock(NULL));
    // the last confirmed choices; a joystick place's side only while a
    // device can steer it, or its fighter would stand in every round
    for (int i = 0; i < 8; i++) {
        int seat = seat_of_place(place_of_slot(i));
        player[i] = kept_choices.side[i];
        if (seat >= 0 && !seat_taken(seat))
            player[i] = NO_SIDE;
        playertypes[i] = kept_choices.computer[i];
    }
    winingscore = kept_choices.winingscore;
    poll_joystick();
    confirm_waits = confirm_held();
    mi = rand() % 5;
    mx = rand() % 9;
    for (int i = 0; i < 8; i++)
        position[i] = regular[i];
}

static bool side_taken_by_other(int pl, int side)
{
    for (int i = 0; i < 8; i++)
        if (i != pl && player[i] == side)
            return true;
    return false;
}

// Steps slot pl through the cycle of sides by `step` until it reaches side 4
// (always allowed) or a side no other slot holds.
static void try_select(int pl, int step)
{
    do {
        player[pl] = (player[pl] + step + SIDES) % SIDES;
    } while (player[pl] != NO_SIDE && side_taken_by_other(pl, player[pl]));
}

void try_select_plus(int pl) { try_select(pl, 1); }
void try_select_minus(int pl) { try_select(pl, -1); }

bool prepare_players(bool frombackup)
{
    int players_ingame = 0;
    bool cingame = false;

    for (int i = 0; i < 8; i++)
        detonix[i].deadanim = false;
    if (frombackup)
        for (int i = 0; i < 8; i++) {
            player[i] = backup_player[i];
            playertypes[i] = backup_playertypes[i];
        }
    for (int i = 0; i < 8; i++) {
        backup_player[i] = player[i];
        backup_playertypes[i] = playertypes[i];
    }

    // all computer players together count as one participant
    for (int i = 0; i < 8; i++) {
        if (player[i] != NO_SIDE)
            players_ingame++;
        if (playertypes[i])
            cingame = true;
    }
    if (cingame)
        players_ingame++;
    if (players_ingame <= 1)
        return false;

    // targets: some slot holding a side, normally a person
    for (int q = 1; q < 8; q++) {
        srand(seed_clock(NULL) + q);
        do {
            detonix[q].AI_TARGET = rand() % 8;
        } while (player[detonix[q].AI_TARGET] == NO_SIDE);
    }

    // computer players take free sides downwards from side 4
    for (int q = 1; q < 8; q++)
        if (playertypes[q])
            do {
                try_select_minus(q);
            } while (player[q] == NO_SIDE);

    for (int i = 0; i < 8; i++)
        if (BITMAP **set = side_set(player[i]))
            for (int f = 0; f < 20; f++)
                detonix[i].image[f] = set[f];

    if (randompos) {
        // every slot, taking part or not; two may share a cell
        for (int i = 0; i < 8; i++) {
            int randx, randy;
            do
                randx = rand() % MAT_W;
            while (randx % 2 == 0);
            do
                randy = rand() % MAT_H;
            while (randy % 2 == 0);
            if (playertypes[i])
                detonix[i].initialize(randx, randy, true, 0);
            else
                detonix[i].initialize(randx, randy, false, place_of_slot(i));
        }
    } else {
        int pc = 0;
        for (int i = 0; i < 8; i++) {
            if (player[i] == NO_SIDE)
                continue;
            if (playertypes[i])
                detonix[i].initialize(position[pc].x, position[pc].y, true, 0);
            else
                detonix[i].initialize(position[pc].x, position[pc].y, false, place_of_slot(i));
            pc++;
        }
    }

    for (int i = 0; i < 8; i++) {
        detonix[i].dead = false;
        if (player[i] == NO_SIDE && !playertypes[i])
            detonix[i].dead = true;
    }
    return true;
}

// ========================================================= side selection

static int imagecount; // animation step of the preview row
static int keydown;    // a function key is held after it toggled its slot

int image_selector(int count)
{
    static const int frames[8] = {5, 6, 7, 6, 5, 8, 9, 8};
    return frames[count % 8];
}

void scan_sides()
{
    poll_joystick();
    if (key[KEY_LEFT])
        try_select_minus(0);
    if (key[KEY_RIGHT])
        try_select_plus(0);
    if (key[KEY_A])
        try_select_minus(1);
    if (key[KEY_D])
        try_select_plus(1);
    for (int j = 0; j < 6; j++) {
        if (joy[j].stick[0].axis[0].d1)
            try_select_minus(slot_of_place(place_of_seat(j)));
        if (joy[j].stick[0].axis[0].d2)
            try_select_plus(slot_of_place(place_of_seat(j)));
    }
    for (int i = 0; i < 8; i++) {
        if (player[i] < 0)
            player[i] = 0;
        if (player[i] > 8)
            player[i] = 8;
    }
}

// A computer slot holds no side: its colour is given when the match starts.
static void computers_without_side()
{
    for (int i = 0; i < 8; i++)
        if (playertypes[i])
            player[i] = NO_SIDE;
}

// panel1 squeezed under the heading, made once.
BITMAP *heading_panel()
{
    static BITMAP *panel;
    if (!panel) {
        panel = create_bitmap_ex(bitmap_color_depth(panel1), 250, 40);
        stretch_blit(panel1, panel, 0, 0, panel1->w, panel1->h, 0, 0, 250, 40);
    }
    return panel;
}

// The preview row: each side's fighter walking in place, a step per tick.
static const struct {
    int side, phase;
} preview[8] = {{0, 3}, {1, 5}, {2, 0}, {3, 6}, {5, 1}, {6, 0}, {7, 4}, {8, 2}};
enum { PREVIEW_Y = 50 };

void draw_sides()
{
    fill(buffer, background_colour());
    set_alpha_blender();
    for (const auto &p : preview)
        trans_sprite(buffer, side_set(p.side)[image_selector(imagecount + p.phase)],
                     side_column_x(p.side), PREVIEW_Y);
    for (int i = 0; i < 8; i++) {
        int y = slot_row_y(i);
        if (i == 0)
            trans_sprite(buffer, kb_image[0], 60, y);
        else if (playertypes[i])
            trans_sprite(buffer, kb_image[3], 65, y);
        else if (i == 1)
            trans_sprite(buffer, kb_image[1], 60, y);
        else
            trans_sprite(buffer, kb_image[2], 55, y);
    }
    for (int i = 0; i < 8; i++) {
        int y = slot_row_y(i);
        if (playertypes[i])
            trans_sprite(buffer, ticker[0], side_column_x(NO_SIDE), y);
        else if (player[i] != NO_SIDE)
            trans_sprite(buffer, ticker[0], side_column_x(player[i]), y);
        else
            trans_sprite(buffer, ticker[1], side_column_x(NO_SIDE), y);
    }
    for (int i = 0; i < 8; i++)
        line_across(buffer, 145, slot_row_y(i), buffer->w - 125, makecol(168, 168, 30));

    trans_sprite(buffer, heading_panel(), 180, 7);
    text(buffer, font1, "Select Your Detonix!", 200, 13, makecol(0, 0, 100));
    text(buffer, font1, "Use function keys (F1-F8) for add Computer players.", 70, 420,
         makecol(0, 100, 0));
    trans_sprite(buffer, conversation[mi], 170 + 40 * mx, 25);
}

// Everything but the preview step that the picture shows.
static uint64_t sides_state()
{
    uint64_t state = (uint64_t)mi << 40 | (uint64_t)mx << 32;
    for (int i = 0; i < 8; i++)
        state |= (uint64_t)(player[i] & 15) << 4 * i | (uint64_t)playertypes[i] << (44 + i);
    return state;
}

// The rows the preview row's pictures can cover.
static int preview_height()
{
    int h = 0;
    for (const auto &p : preview)
        for (int step = 0; step < 8; step++)
            h = std::max(h, side_set(p.side)[image_selector(step)]->h);
    return h;
}

void side_select_scene()
{
    static int pass;
    static const int function_keys[7] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4,
                                         KEY_F5, KEY_F6, KEY_F7};

    imagecount = (imagecount + 1) % 8;
    quitscene = false;

    scan_sides();

    if (!confirm_held())
        confirm_waits = false;
    if (confirm_held() && !confirm_waits) {
        // counted as they will play: computers get their sides later
        computers_without_side();
        if (prepare_players(false))
            quitscene = true;
        else
            playertypes[7] = true;
    }

    if (keydown == 0)
        for (int k = 0; k < 7; k++)
            if (key[function_keys[k]]) {
                keydown = 1;
                playertypes[7 - k] = !playertypes[7 - k];
            }
    bool any_held = false;
    for (int k = 0; k < 7; k++)
        any_held = any_held || key[function_keys[k]];
    if (!any_held)
        keydown = 0;

    computers_without_side();

    pass++;
    if (pass == 30) {
        srand(seed_clock(NULL));
        mi = rand() % 5;
        mx = rand() % 9;
        pass = rand() % 20;
    }
    if (mx == NO_SIDE)
        mx = 5; // never over the empty column

    // Between changes of the roster or the bubble only the preview row moves:
    // the rest of the buffer holds the picture the screen shows, and only the
    // preview's rows are drawn again.
    uint64_t state = sides_state();
    if (screen_shows(side_select_scene, state)) {
        int bottom = PREVIEW_Y + preview_height() - 1;
        set_clip_rect(buffer, 0, PREVIEW_Y, buffer->w - 1, bottom);
        draw_sides();
        set_clip_rect(buffer, 0, 0, buffer->w - 1, buffer->h - 1);
        present_rows(PREVIEW_Y, bottom);
    } else {
        draw_sides();
        present_frame();
    }
    now_showing(side_select_scene, state);
}

// ========================================================== winning score

// Draws one frame of the screen as the values stand.
static void draw_winingscore(int selptr)
{
    int c1 = selptr == 0 ? 250 : 0, c2 = selptr == 1 ? 250 : 0;
    fill(buffer, background_colour());
    set_alpha_blender();
    trans_sprite(buffer, panel1, 245, 118);
    trans_sprite(buffer, panel1, 245, 218);
    text(buffer, font1, "Wining Score", 250, 120, makecol(c1, 150, 0));
    textf(buffer, font1, 300, 140, makecol(0, 0, 100), "%d", winingscore);
    text(buffer, font1, "Position", 275, 220, makecol(c2, 150, 0));
    text(buffer, font1, randompos ? "Random" : "Regular", 275, 240, makecol(0, 0, 100));
}

void select_winingscore()
{
    int selptr = 0;
    clear_keybuf();
    // the ENTER or button that ended the side selection must not confirm here
    while (key[KEY_ENTER])
        rest(1);
    poll_joystick();
    while (joy[0].button[3].b) {
        poll_joystick();
        wait_ms(100);
    }

    for (;;) {
        draw_winingscore(selptr);
        poll_joystick();
        const JOYSTICK_AXIS_INFO &across = joy[0].stick[0].axis[0];
        const JOYSTICK_AXIS_INFO &updown = joy[0].stick[0].axis[1];
        if (selptr == 0) {
            winingscore += (key[KEY_RIGHT] ? 1 : 0) - (key[KEY_LEFT] ? 1 : 0) +
                           (across.d2 ? 1 : 0) - (across.d1 ? 1 : 0);
            if (winingscore <= 0)
                winingscore = 20;
            if (winingscore > 20)
                winingscore = 1;
        } else {
            int flips = (key[KEY_RIGHT] ? 1 : 0) + (key[KEY_LEFT] ? 1 : 0) +
                        (across.d1 ? 1 : 0) + (across.d2 ? 1 : 0);
            if (flips % 2)
                randompos = !randompos;
        }
        selptr += (key[KEY_UP] ? 1 : 0) - (key[KEY_DOWN] ? 1 : 0) + (updown.d1 ? 1 : 0) -
                  (updown.d2 ? 1 : 0);
        if (selptr > 1)
            selptr = 0;
        if (selptr < 0)
            selptr = 1;
        // one move of the selection per press: the screen waits for the release
        while (key[KEY_UP] || key[KEY_DOWN])
            rest(1);
        while (joy[0].stick[0].axis[1].d1 || joy[0].stick[0].axis[1].d2) {
            poll_joystick();
            rest(1);
        }
        present_frame();
        wait_ms(160);
        if (confirm_held())
            break;
    }
    clear_frame(makecol_depth(bitmap_color_depth(screen), BACKGROUND_RGB.r, BACKGROUND_RGB.g,
                              BACKGROUND_RGB.b));
    wait_ms(1000);
}
