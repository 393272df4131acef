// steps.h - what the files of the drawing steps share (the drawing layer's
// own; the rest of the game sees only drawing.h): the steps and their
// codec, and the pictures a step may name.
//
// A step is a byte naming it, then its values (big-endian). Pictures and the
// font are named by their place in the registry, which both sides fill in
// the same order (name_pictures).
#ifndef STEPS_H
#define STEPS_H

#include <allegro.h>
#include <cstddef>
#include <cstdint>
#include "net_wire.h"

enum step_kind {
    STEP_FILL = 1,  // colour: the clipping rectangle cleared to it
    STEP_CLIP,      // x y x2 y2: the clipping rectangle from here on
    STEP_SPRITE,    // picture x y: under the per-pixel alpha blender
    STEP_SPRITE_AT, // picture x y opacity: under a uniform opacity
    STEP_TILE,      // picture x y w h: the whole picture stretched onto w x h
    STEP_COPY,      // picture: the whole picture at (0, 0)
    STEP_TEXT,      // font x y colour length characters
    STEP_DOT,       // x y colour
    STEP_FLAKE,     // x y whites: a confetti flake
    STEP_LINE,      // x y x2 colour
    STEP_CROSS,     // picture x y four arm lengths passes: the explosion's cross
    STEP_ARENA,     // length steps: what the arena picture is drawn from
    STEP_SCREEN,    // r g b: the screen cleared (a frame of its own)
    STEP_KINDS
};

enum {
    MOST_TEXT = 120, // characters of one text step
    FAR = 4096,      // no place or size is further out than this
};

// One step's values: which of them a kind carries is written once, beside
// its writer and its reader (step_codec.cpp).
struct step {
    unsigned kind;
    unsigned pic;         // the picture or the font
    int x, y;             // its place; a clip's first corner; a line's start
    int x2, y2;           // a clip's last corner; a line's end (x2)
    unsigned w, h;        // a tile's size
    uint32_t color;
    unsigned opacity;     // STEP_SPRITE_AT
    unsigned arms[4];     // STEP_CROSS: right, left, down, up
    unsigned passes;      // STEP_CROSS
    unsigned whites;      // STEP_FLAKE: one bit a pixel
    unsigned r, g, b;     // STEP_SCREEN
    const uint8_t *bytes; // STEP_TEXT's characters, STEP_ARENA's steps
    size_t length;
};

void put_step(wire_writer &w, const step &s);
// One step read, and its values checked: places and sizes within bounds,
// text printable and of a bounded length, every count within its range.
// False, with s half-filled, when any is amiss. Which pictures it names, and
// where it stands, are the replay's to check.
bool get_step(wire_reader &r, step &s);

// tile's drawing, without writing a step: a picture of the size asked for
// is copied, any other stretched.
void draw_tile(BITMAP *dst, BITMAP *src, int x, int y, int w, int h);

// ---------------------------------------------------------------- pictures

enum { PIC_ARENA }; // the arena picture: always the first name

int picture_name(const void *dat); // -1 for a picture that has none
BITMAP *picture(unsigned name);
bool picture_ok(unsigned name, int kind); // named, and of that kind (DAT_BITMAP, DAT_FONT)
FONT *picture_font(unsigned name);
// The arena picture as it is now (NULL before it is made), and its size.
BITMAP *arena_picture();
// Makes the arena picture (on a client, which draws it from its steps).
BITMAP *make_arena_picture();

#endif
