// pictures.h - every picture of the packs, drawn in code.
#ifndef PACKER_PICTURES_H
#define PACKER_PICTURES_H

#include <allegro.h>

// A fighter's body colour; the eight sets differ only in it.
struct Suit {
    int r, g, b;
};
// The sets in pack order: white, black, pink, gray, green, red, blue, yellow.
extern const Suit SUITS[8];

// Frame 0..19 of a colour set: groups of five for up, down, right, left;
// in a group, frame 0 stands and 1..4 walk.
BITMAP *fighter_frame(const Suit &suit, int frame);
BITMAP *ghost_picture();
BITMAP *bomb_picture();
BITMAP *spark_picture(int kind); // 0 or 1
BITMAP *flame_picture();
BITMAP *wall_tile();
BITMAP *brick_tile();
BITMAP *floor_tile();
BITMAP *bonus_picture(int code); // 1 flames, 2 bomb, 3 speed
BITMAP *logo_picture();
BITMAP *logo_small_picture();
BITMAP *menu_picture();
BITMAP *key_icon(int which); // 0 arrows, 1 second layout, 2 joystick, 3 computer
BITMAP *marker_picture(int which); // 0 side taken, 1 no side
BITMAP *panel_picture();
BITMAP *bubble_picture(int which); // 0..4 over the preview row, 5 boxed in
BITMAP *caption_picture(int which); // 0 round win, 1 match win, 2 no winner
BITMAP *prompt_picture();
BITMAP *corner_picture();
// The bomb drawn at another size, for the front-end pictures.
BITMAP *big_bomb(int size);
// The game's icon for the desktop, `size` pixels square.
BITMAP *icon_picture(int size);

#endif
