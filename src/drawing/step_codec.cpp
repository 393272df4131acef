// step_codec.cpp - each drawing step's bytes, written and read: the writer
// and the reader of a step stand together, on the network's reader and
// writer, and the reader checks every value it reads.
#include "bomb.h"
#include "steps.h"

// Both bounds are exclusive: FAR and -FAR themselves are refused. The recorder relies on this
// range too, putting -FAR in clip_seen as a left edge that forces the clip to be written again.
static bool place_ok(int v) { return v > -FAR && v < FAR; }
static bool size_ok(unsigned v) { return v >= 1 && v < FAR; }

// Coordinates go out as 16 bits, so -1 travels as 0xFFFF and the signed read in get_place makes it
// -1 again.
static void put_place(wire_writer &w, int x, int y)
{
    w.u16((unsigned)x);
    w.u16((unsigned)y);
}

static bool get_place(wire_reader &r, int &x, int &y)
{
    return r.s16(x) && r.s16(y) && place_ok(x) && place_ok(y);
}

// ------------------------------------------------ STEP_FILL: colour
static void put_fill(wire_writer &w, const step &s) { w.u32(s.color); }
// Any 32-bit colour is accepted.
static bool get_fill(wire_reader &r, step &s) { return r.u32(s.color); }

// ------------------------------------------------ STEP_CLIP: x y x2 y2
static void put_clip(wire_writer &w, const step &s)
{
    // The second corner is inclusive: an unclipped 640 x 480 buffer is written as 0 0 639 479.
    put_place(w, s.x, s.y);
    put_place(w, s.x2, s.y2);
}
static bool get_clip(wire_reader &r, step &s)
{
    return get_place(r, s.x, s.y) && get_place(r, s.x2, s.y2);
}

// ------------------------- STEP_SPRITE: picture x y; STEP_SPRITE_AT: opacity too
static void put_sprite(wire_writer &w, const step &s)
{
    w.u16(s.pic);
    put_place(w, s.x, s.y);
    // A plain sprite is recorded with opacity -1, which only chooses its kind and is not sent.
    if (s.kind == STEP_SPRITE_AT)
        w.u8(s.opacity);
}
static bool get_sprite(wire_reader &r, step &s)
{
    // Relies on get_step having set s.kind, which decides whether an opacity byte follows.
    return r.u16(s.pic) && get_place(r, s.x, s.y) &&
           (s.kind != STEP_SPRITE_AT || r.u8(s.opacity));
}

// ------------------------------------------------ STEP_TILE: picture x y w h
static void put_tile(wire_writer &w, const step &s)
{
    w.u16(s.pic);
    put_place(w, s.x, s.y);
    w.u16(s.w);
    w.u16(s.h);
}
static bool get_tile(wire_reader &r, step &s)
{
    return r.u16(s.pic) && get_place(r, s.x, s.y) && r.u16(s.w) && r.u16(s.h) &&
           size_ok(s.w) && size_ok(s.h);
}

// ------------------------------------------------ STEP_COPY: picture
static void put_copy(wire_writer &w, const step &s) { w.u16(s.pic); }
// Only the number is read here; whether it names a picture is checked by the replay.
static bool get_copy(wire_reader &r, step &s) { return r.u16(s.pic); }

// ------------------------------- STEP_TEXT: font x y colour length characters
static void put_text(wire_writer &w, const step &s)
{
    w.u16(s.pic);
    put_place(w, s.x, s.y);
    w.u32(s.color);
    w.u8((unsigned)s.length);
    w.bytes(s.bytes, s.length);
}
static bool get_text(wire_reader &r, step &s)
{
    unsigned len;
    // The bound on len matters beyond this function: the replay copies the characters into an
    // array of MOST_TEXT + 1 and adds the ending zero, which is not sent.
    if (!r.u16(s.pic) || !get_place(r, s.x, s.y) || !r.u32(s.color) || !r.u8(len) ||
        len > MOST_TEXT || !r.take(s.bytes, len))
        return false;
    s.length = len;
    // Only printable ASCII passes, so a zero byte cannot end the text early when it is drawn.
    for (unsigned i = 0; i < len; i++)
        if (s.bytes[i] < ' ' || s.bytes[i] > '~')
            return false;
    return true;
}

// ------------------------------------------------ STEP_DOT: x y colour
static void put_dot(wire_writer &w, const step &s)
{
    put_place(w, s.x, s.y);
    w.u32(s.color);
}
// The place is not held to FAR, since putpixel drops what falls outside the clipping rectangle.
static bool get_dot(wire_reader &r, step &s) { return r.s16(s.x) && r.s16(s.y) && r.u32(s.color); }

// ------------------------------------------------ STEP_FLAKE: x y whites
static void put_flake(wire_writer &w, const step &s)
{
    put_place(w, s.x, s.y);
    w.u8(s.whites);
}
static bool get_flake(wire_reader &r, step &s)
{
    // Three bits, one each for the right, below and right-below pixels: 5 makes the first and last
    // white and leaves the middle one red.
    return r.s16(s.x) && r.s16(s.y) && r.u8(s.whites) && s.whites <= 7;
}

// ------------------------------------------------ STEP_LINE: x y x2 colour
static void put_line(wire_writer &w, const step &s)
{
    put_place(w, s.x, s.y);
    w.u16((unsigned)s.x2);
    w.u32(s.color);
}
static bool get_line(wire_reader &r, step &s)
{
    return r.s16(s.x) && r.s16(s.y) && r.s16(s.x2) && r.u32(s.color) && place_ok(s.x) &&
           place_ok(s.x2);
}

// ---------------------------- STEP_CROSS: picture x y four arm lengths passes
static void put_cross(wire_writer &w, const step &s)
{
    w.u16(s.pic);
    put_place(w, s.x, s.y);
    for (unsigned arm : s.arms)
        w.u8(arm);
    w.u8(s.passes);
}
static bool get_cross(wire_reader &r, step &s)
{
    if (!r.u16(s.pic) || !get_place(r, s.x, s.y))
        return false;
    // An arm of 0 is accepted, but a cross needs at least one pass.
    for (unsigned &arm : s.arms)
        if (!r.u8(arm) || arm > LONGEST_ARM)
            return false;
    return r.u8(s.passes) && s.passes >= 1 && s.passes <= 7;
}

// ------------------------------------------------ STEP_ARENA: length steps
static void put_arena(wire_writer &w, const step &s)
{
    // The length takes 32 bits because the arena's steps may run to MOST_FRAME_STEPS, 262144
    // bytes, more than 16 bits can hold.
    w.u32((uint32_t)s.length);
    w.bytes(s.bytes, s.length);
}
static bool get_arena(wire_reader &r, step &s)
{
    uint32_t size;
    // An empty list is accepted. The steps inside are not decoded here: the replay reads them with
    // a reader of their own.
    if (!r.u32(size) || size > r.left || !r.take(s.bytes, size))
        return false;
    s.length = size;
    return true;
}

// ------------------------------------------------ STEP_SCREEN: r g b
static void put_screen(wire_writer &w, const step &s)
{
    w.u8(s.r);
    w.u8(s.g);
    w.u8(s.b);
}
static bool get_screen(wire_reader &r, step &s) { return r.u8(s.r) && r.u8(s.g) && r.u8(s.b); }

// ------------------------------------------------------------------------

struct step_codec {
    void (*put)(wire_writer &w, const step &s);
    bool (*get)(wire_reader &r, step &s);
};

// Indexed by the kind byte, so the rows must stay in the order of the STEP_ values; a new kind
// needs its pair at its own position.
static const step_codec codecs[STEP_KINDS] = {
    {NULL, NULL},             // 0: no step
    {put_fill, get_fill},     // STEP_FILL
    {put_clip, get_clip},     // STEP_CLIP
    {put_sprite, get_sprite}, // STEP_SPRITE
    {put_sprite, get_sprite}, // STEP_SPRITE_AT
    {put_tile, get_tile},     // STEP_TILE
    {put_copy, get_copy},     // STEP_COPY
    {put_text, get_text},     // STEP_TEXT
    {put_dot, get_dot},       // STEP_DOT
    {put_flake, get_flake},   // STEP_FLAKE
    {put_line, get_line},     // STEP_LINE
    {put_cross, get_cross},   // STEP_CROSS
    {put_arena, get_arena},   // STEP_ARENA
    {put_screen, get_screen}, // STEP_SCREEN
};

// The kind is not checked here: the caller must give a real one, as row 0 has no function to call.
void put_step(wire_writer &w, const step &s)
{
    w.u8(s.kind);
    codecs[s.kind].put(w, s);
}

bool get_step(wire_reader &r, step &s)
{
    // The order of the tests matters: the kind is proved in range before it indexes the table.
    // Steps carry no overall length, so after a false the reader cannot skip to the next one, and
    // the replay refuses the whole frame.
    return r.u8(s.kind) && s.kind > 0 && s.kind < STEP_KINDS && codecs[s.kind].get(r, s);
}
