// pack_layout.h - the packs, written down once: their files in order, the
// handle each is loaded into, and which object of the general pack is which.
// The packer writes the packs by these tables, the loader reads them by
// them, the build takes the file names from the lines of PACK_TABLE
// (CMakeLists.txt), and the packs' digest and the steps' picture numbers go
// through the files in this order.
#ifndef PACK_LAYOUT_H
#define PACK_LAYOUT_H

#include <allegro.h>

enum pack_kind {
    COLOUR_PACK,  // the 20 frames of a colour set
    GENERAL_PACK, // the objects of GENERAL_TABLE
    SOUND_PACK,   // the sounds
};

// PACK(file, handle, kind): the file is file.dat in the working folder. The
// handles are numbered in the order the game loads them, the files by kind:
// from data4 (the sound pack) on the handle's number is not the file's.
#define PACK_TABLE(PACK)               \
    PACK(pack1, data, COLOUR_PACK)     \
    PACK(pack2, data2, COLOUR_PACK)    \
    PACK(pack3, data3, GENERAL_PACK)   \
    PACK(pack4, data5, COLOUR_PACK)    \
    PACK(pack5, data6, COLOUR_PACK)    \
    PACK(pack6, data7, COLOUR_PACK)    \
    PACK(pack7, data8, COLOUR_PACK)    \
    PACK(pack8, data9, COLOUR_PACK)    \
    PACK(pack9, data10, COLOUR_PACK)   \
    PACK(sfx, data4, SOUND_PACK)

#define PACK_COUNT(file, handle, kind) +1
enum { PACK_FILES = 0 PACK_TABLE(PACK_COUNT), COLOUR_FRAMES = 20 };
#undef PACK_COUNT

// The table for the game (loader.cpp): "pack1.dat", &data, COLOUR_PACK, ...
struct pack_file {
    const char *file;
    DATAFILE **handle;
    pack_kind kind;
};
extern const pack_file packs[PACK_FILES];
const pack_file &first_pack(pack_kind kind); // the general pack, the sound pack

// OBJECT(id, name): the general pack's objects, in their order. OBJ_id is
// the object's place; name is the packer's name for it.
#define GENERAL_TABLE(OBJECT)                                   \
    OBJECT(BOMB, bomb)                                          \
    OBJECT(BRICK, brick)                                        \
    OBJECT(WALL, wall)                                          \
    OBJECT(FLOOR, floor)                                        \
    OBJECT(FLAME, flame)                                        \
    OBJECT(SPARK, spark)                                        \
    OBJECT(SPARK2, spark2)                                      \
    OBJECT(BONUS_FLAMES, bonus_flames)                          \
    OBJECT(GHOST, ghost)                                        \
    OBJECT(LOGO, logo)                                          \
    OBJECT(LOGO_SMALL, logo_small)                              \
    OBJECT(FONT, font)                                          \
    OBJECT(BONUS_BOMB, bonus_bomb)                              \
    OBJECT(BONUS_SPEED, bonus_speed)                            \
    OBJECT(MENU, menu)                                          \
    OBJECT(KEYS_ARROWS, keys_arrows)                            \
    OBJECT(KEYS_WASD, keys_wasd)                                \
    OBJECT(MARKER_SIDE, marker_side)                            \
    OBJECT(MARKER_NONE, marker_none)                            \
    OBJECT(JOYSTICK, joystick)                                  \
    OBJECT(COMPUTER, computer)                                  \
    OBJECT(PANEL, panel)                                        \
    OBJECT(BUBBLE0, bubble0)                                    \
    OBJECT(BUBBLE1, bubble1)                                    \
    OBJECT(BUBBLE2, bubble2)                                    \
    OBJECT(BUBBLE3, bubble3)                                    \
    OBJECT(BUBBLE4, bubble4)                                    \
    OBJECT(CAPTION_ROUND, caption_round)                        \
    OBJECT(CAPTION_MATCH, caption_match)                        \
    OBJECT(NO_WINNER, no_winner)                                \
    OBJECT(PROMPT, prompt)                                      \
    OBJECT(CORNER, corner)                                      \
    OBJECT(BUBBLE_HELP, bubble_help)

#define GENERAL_ID(id, name) OBJ_##id,
enum general_object { GENERAL_TABLE(GENERAL_ID) GENERAL_OBJECTS };
#undef GENERAL_ID

#endif
