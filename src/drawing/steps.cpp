// steps.cpp - the drawing steps of a frame. Every drawing into the back
// buffer, and into the arena picture it is copied from, goes through the
// drawing layer's functions; while a host records, each of them also writes
// itself down as a step. A presented frame is the list of steps since the
// buffer was last cleared whole, and a client draws it again, step by step,
// with the very same functions over its own packs: the same pixels.
//
// A step is a byte naming it, then its values (big-endian). Pictures and the
// font are named by their place among the packs' objects (the game's own
// pictures, made the same way on both sides, have names of their own).
#include <allegro.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include "drawing.h"
#include "pack_layout.h"
#include "main.h"
#include "matris.h"
#include "net_wire.h"
#include "select_scene.h"
#include "bomb.h"

enum step {
    STEP_FILL = 1, // colour: the clipping rectangle cleared to it
    STEP_CLIP,     // x1 y1 x2 y2: the clipping rectangle from here on
    STEP_SPRITE,   // picture x y: under the per-pixel alpha blender
    STEP_SPRITE_AT,// picture x y opacity: under a uniform opacity
    STEP_TILE,     // picture x y w h: the whole picture stretched onto w x h
    STEP_COPY,     // picture: the whole picture at (0, 0)
    STEP_TEXT,     // font x y colour length characters
    STEP_DOT,      // x y colour
    STEP_FLAKE,    // x y whites: a confetti flake
    STEP_LINE,     // x1 y x2 colour
    STEP_CROSS,    // picture x y four arm lengths passes: the explosion's cross
    STEP_ARENA,    // length steps: what the arena picture is drawn from
    STEP_SCREEN,   // r g b: the screen cleared (a frame of its own)
};

// The pictures that are no pack objects, made alike by host and client.
enum { PIC_ARENA, PIC_DEBRIS, PIC_HEADING, PIC_PACKS };

enum {
    MOST_TEXT = 120,
    FAR = 4096,           // no place or size is further out than this
};

bool recording_steps;
void (*frame_steps_out)(const uint8_t *steps, size_t n);

// ================================================================ pictures

static std::vector<const void *> pictures; // by name
static std::vector<int> picture_kinds;      // DAT_BITMAP or DAT_FONT
static std::unordered_map<const void *, int> picture_names;

static void name(const void *dat, int kind)
{
    picture_names[dat] = (int)pictures.size();
    pictures.push_back(dat);
    picture_kinds.push_back(kind);
}

void name_pictures()
{
    pictures.clear();
    picture_kinds.clear();
    picture_names.clear();
    name(NULL, DAT_BITMAP); // the arena: whatever PR_matris is at the time
    name(exparticle, DAT_BITMAP);
    name(heading_panel(), DAT_BITMAP);
    for (const pack_file &p : packs) {
        DATAFILE *pack = p.kind == SOUND_PACK ? NULL : *p.handle;
        for (int i = 0; pack && pack[i].type != DAT_END; i++)
            if (pack[i].type == DAT_BITMAP || pack[i].type == DAT_FONT)
                name(pack[i].dat, (int)pack[i].type);
    }
}

size_t picture_count() { return pictures.size(); }

// A picture's name, or -1 for one that has none.
static int picture_name(const void *dat)
{
    if (dat && dat == PR_matris)
        return PIC_ARENA;
    auto found = picture_names.find(dat);
    return found == picture_names.end() ? -1 : found->second;
}

static BITMAP *picture(int name)
{
    return name == PIC_ARENA ? PR_matris : (BITMAP *)pictures[name];
}

// ================================================================ recording

// The steps of the frame drawn into buffer since its last whole clearing,
// and those the arena picture was drawn from since it was made.
static std::vector<uint8_t> frame_steps, arena_steps;
static bool frame_whole;  // it began with a whole clearing and every step has a name
static bool arena_whole = true; // the arena's steps are all there (none past the bound)
static int clip_seen[4];  // the clipping rectangle its steps were written under
static size_t band_start; // where the steps of the last band began (0: none)

static void put16(std::vector<uint8_t> &out, int v)
{
    out.push_back((uint8_t)(v >> 8));
    out.push_back((uint8_t)v);
}

static void put32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((uint8_t)(v >> shift));
}

static bool whole_clip(BITMAP *b)
{
    return !b->clip || (b->cl <= 0 && b->ct <= 0 && b->cr >= b->w && b->cb >= b->h);
}

// The list a drawing into dst is written to, or NULL when it is not kept.
// A clipping rectangle other than the last one written is written first.
// A list is never kept past what a frame may carry (MOST_FRAME_STEPS): one
// that has grown past it is dropped, and its frame (or any frame that copies
// the arena) is not sent.
static std::vector<uint8_t> *steps_of(BITMAP *dst)
{
    if (!recording_steps)
        return NULL;
    if (dst == PR_matris && dst) {
        if (arena_steps.size() > MOST_FRAME_STEPS) {
            arena_steps.clear();
            arena_whole = false;
        }
        return &arena_steps;
    }
    if (dst != buffer)
        return NULL;
    if (frame_steps.size() > MOST_FRAME_STEPS) {
        frame_steps.clear();
        frame_whole = false;
        band_start = 0;
        clip_seen[0] = -FAR;
    }
    int clip[4] = {0, 0, dst->w - 1, dst->h - 1};
    if (!whole_clip(dst)) {
        clip[0] = dst->cl;
        clip[1] = dst->ct;
        clip[2] = dst->cr - 1;
        clip[3] = dst->cb - 1;
    }
    if (std::memcmp(clip, clip_seen, sizeof clip) != 0) {
        std::memcpy(clip_seen, clip, sizeof clip);
        band_start = whole_clip(dst) ? 0 : frame_steps.size();
        frame_steps.push_back(STEP_CLIP);
        for (int v : clip)
            put16(frame_steps, v);
    }
    return &frame_steps;
}

// A clearing: a whole one begins the list again; one within the band the
// last steps were drawn in drops those steps (the band is drawn again).
static std::vector<uint8_t> *cleared(BITMAP *dst)
{
    if (!recording_steps || !dst || (dst != buffer && dst != PR_matris))
        return NULL;
    if (dst == PR_matris) {
        arena_steps.clear();
        arena_whole = true;
        return &arena_steps;
    }
    if (whole_clip(dst)) {
        frame_steps.clear();
        frame_whole = true;
        int whole[4] = {0, 0, dst->w - 1, dst->h - 1};
        std::memcpy(clip_seen, whole, sizeof whole);
        band_start = 0;
        return &frame_steps;
    }
    int clip[4] = {dst->cl, dst->ct, dst->cr - 1, dst->cb - 1};
    if (band_start && std::memcmp(clip, clip_seen, sizeof clip) == 0) {
        frame_steps.resize(band_start);
        clip_seen[0] = -FAR; // the band's rectangle is written again
    }
    return steps_of(dst);
}

// A drawing the steps cannot name makes the frame one that is not sent.
static void unnamed(BITMAP *dst)
{
    if (steps_of(dst) == &frame_steps)
        frame_whole = false;
}

void record_sprite(BITMAP *dst, BITMAP *src, int x, int y, bool per_pixel, int opacity)
{
    std::vector<uint8_t> *out = steps_of(dst);
    int pic = out ? picture_name(src) : -1;
    if (!out)
        return;
    if (pic < 0 || (!per_pixel && opacity < 0))
        return unnamed(dst);
    out->push_back(per_pixel ? STEP_SPRITE : STEP_SPRITE_AT);
    put16(*out, pic);
    put16(*out, x);
    put16(*out, y);
    if (!per_pixel)
        out->push_back((uint8_t)opacity);
}

void record_cross(BITMAP *dst, BITMAP *flame, int x, int y, const int arms[4], int n)
{
    std::vector<uint8_t> *out = steps_of(dst);
    int pic = out ? picture_name(flame) : -1;
    if (!out)
        return;
    if (pic < 0)
        return unnamed(dst);
    out->push_back(STEP_CROSS);
    put16(*out, pic);
    put16(*out, x);
    put16(*out, y);
    for (int d = 0; d < 4; d++)
        out->push_back((uint8_t)arms[d]);
    out->push_back((uint8_t)n);
}

// The frame as it stands goes to whoever takes it: at each presentation.
void frame_presented()
{
    if (recording_steps && frame_whole && frame_steps_out && frame_steps.size() <= MOST_FRAME_STEPS)
        frame_steps_out(frame_steps.data(), frame_steps.size());
}

void screen_filled(int r, int g, int b)
{
    if (!recording_steps || !frame_steps_out)
        return;
    uint8_t steps[4] = {STEP_SCREEN, (uint8_t)r, (uint8_t)g, (uint8_t)b};
    frame_steps_out(steps, sizeof steps);
}

// ============================================================ the drawing

void fill(BITMAP *dst, int color)
{
    if (std::vector<uint8_t> *out = cleared(dst)) {
        out->push_back(STEP_FILL);
        put32(*out, (uint32_t)color);
    }
    clear_to_color(dst, color);
}

// A picture of the cell's own size needs no stretching: the plain copy.
static void draw_tile(BITMAP *dst, BITMAP *src, int x, int y, int w, int h)
{
    if (src->w == w && src->h == h)
        blit(src, dst, 0, 0, x, y, w, h);
    else
        stretch_blit(src, dst, 0, 0, src->w, src->h, x, y, w, h);
}

void tile(BITMAP *dst, BITMAP *src, int x, int y, int w, int h)
{
    if (std::vector<uint8_t> *out = steps_of(dst)) {
        int pic = picture_name(src);
        if (pic < 0 || (pic == PIC_ARENA && !arena_whole)) {
            unnamed(dst);
        } else {
            out->push_back(STEP_TILE);
            put16(*out, pic);
            put16(*out, x);
            put16(*out, y);
            put16(*out, w);
            put16(*out, h);
        }
    }
    draw_tile(dst, src, x, y, w, h);
}

// The arena picture copied whole: with the steps it was drawn from, so that
// a client that missed them, or joined since, draws it too.
void copy_picture(BITMAP *dst, BITMAP *src)
{
    if (std::vector<uint8_t> *out = steps_of(dst)) {
        int pic = picture_name(src);
        if (pic < 0 || (pic == PIC_ARENA && !arena_whole)) {
            unnamed(dst);
        } else {
            if (pic == PIC_ARENA) {
                out->push_back(STEP_ARENA);
                put32(*out, (uint32_t)arena_steps.size());
                out->insert(out->end(), arena_steps.begin(), arena_steps.end());
            }
            out->push_back(STEP_COPY);
            put16(*out, pic);
        }
    }
    blit(src, dst, 0, 0, 0, 0, src->w, src->h);
}

void text(BITMAP *dst, FONT *f, const char *s, int x, int y, int color)
{
    if (std::vector<uint8_t> *out = steps_of(dst)) {
        int pic = picture_name(f);
        size_t len = std::strlen(s);
        if (pic < 0 || len > MOST_TEXT) {
            unnamed(dst);
        } else {
            out->push_back(STEP_TEXT);
            put16(*out, pic);
            put16(*out, x);
            put16(*out, y);
            put32(*out, (uint32_t)color);
            out->push_back((uint8_t)len);
            out->insert(out->end(), s, s + len);
        }
    }
    textout_ex(dst, f, s, x, y, color, -1);
}

void textf(BITMAP *dst, FONT *f, int x, int y, int color, const char *format, ...)
{
    char s[MOST_TEXT + 1];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(s, sizeof s, format, ap);
    va_end(ap);
    text(dst, f, s, x, y, color);
}

void dot(BITMAP *dst, int x, int y, int color)
{
    if (std::vector<uint8_t> *out = steps_of(dst)) {
        out->push_back(STEP_DOT);
        put16(*out, x);
        put16(*out, y);
        put32(*out, (uint32_t)color);
    }
    putpixel(dst, x, y, color);
}

void flake(BITMAP *dst, int x, int y, const bool white[3])
{
    if (std::vector<uint8_t> *out = steps_of(dst)) {
        out->push_back(STEP_FLAKE);
        put16(*out, x);
        put16(*out, y);
        out->push_back((uint8_t)(white[0] | white[1] << 1 | white[2] << 2));
    }
    int red = makecol(255, 0, 0), snow = makecol(255, 255, 255);
    putpixel(dst, x, y, red);
    putpixel(dst, x + 1, y, white[0] ? snow : red);
    putpixel(dst, x, y + 1, white[1] ? snow : red);
    putpixel(dst, x + 1, y + 1, white[2] ? snow : red);
    putpixel(dst, x - 1, y, snow);
}

void line_across(BITMAP *dst, int x1, int y, int x2, int color)
{
    if (std::vector<uint8_t> *out = steps_of(dst)) {
        out->push_back(STEP_LINE);
        put16(*out, x1);
        put16(*out, y);
        put16(*out, x2);
        put32(*out, (uint32_t)color);
    }
    hline(dst, x1, y, x2, color);
}

// ================================================================= replay

// Where steps are read: checking only, or drawing into dst; inside the
// arena's steps; whether the frame has given the arena's steps yet.
struct replay {
    bool draw;
    BITMAP *dst;
    bool in_arena;
    bool arena_given;
};

static bool step_read(wire_reader &r, replay &at);

static bool picture_ok(unsigned pic, int kind)
{
    return pic < pictures.size() && picture_kinds[pic] == kind;
}

static bool place_ok(int v) { return v > -FAR && v < FAR; }

static bool steps_read(const uint8_t *p, size_t n, replay &at)
{
    wire_reader r(p, n);
    while (r.left > 0)
        if (!step_read(r, at))
            return false;
    return true;
}

// The steps the client's arena picture was last drawn from: it is drawn
// again only when they change.
static std::vector<uint8_t> arena_drawn;

static bool arena_read(const uint8_t *p, size_t n, replay &at)
{
    replay inside = {at.draw, PR_matris, true, false};
    if (!at.draw)
        return steps_read(p, n, inside);
    if (PR_matris && arena_drawn.size() == n &&
        (n == 0 || std::memcmp(arena_drawn.data(), p, n) == 0))
        return true;
    if (!PR_matris)
        PR_matris = create_bitmap(MAT_W * CELL, MAT_H * CELL);
    if (!PR_matris)
        return false;
    inside.dst = PR_matris;
    clear_bitmap(PR_matris);
    arena_drawn.assign(p, p + n);
    return steps_read(p, n, inside);
}

static bool step_read(wire_reader &r, replay &at)
{
    unsigned kind, pic, w, h, len, whites, arms[4], n;
    uint32_t color, size;
    int x, y, x2, y2;
    const uint8_t *bytes;
    BITMAP *dst = at.dst;
    if (!r.u8(kind))
        return false;
    switch (kind) {
    case STEP_FILL:
        if (!r.u32(color))
            return false;
        if (at.draw)
            clear_to_color(dst, (int)color);
        return true;
    case STEP_CLIP:
        if (at.in_arena || !r.s16(x) || !r.s16(y) || !r.s16(x2) || !r.s16(y2) || !place_ok(x) ||
            !place_ok(y) || !place_ok(x2) || !place_ok(y2))
            return false;
        if (at.draw)
            set_clip_rect(dst, x, y, x2, y2);
        return true;
    case STEP_SPRITE:
    case STEP_SPRITE_AT:
        if (at.in_arena || !r.u16(pic) || !r.s16(x) || !r.s16(y) ||
            !picture_ok(pic, DAT_BITMAP) || pic == PIC_ARENA || !place_ok(x) || !place_ok(y) ||
            (kind == STEP_SPRITE_AT && !r.u8(n)))
            return false;
        if (at.draw) {
            if (kind == STEP_SPRITE)
                set_alpha_blender();
            else
                set_trans_blender(255, 255, 255, (int)n);
            trans_sprite(dst, picture(pic), x, y);
            set_alpha_blender();
        }
        return true;
    case STEP_TILE:
        if (!r.u16(pic) || !r.s16(x) || !r.s16(y) || !r.u16(w) || !r.u16(h) ||
            !picture_ok(pic, DAT_BITMAP) || pic == PIC_ARENA || !place_ok(x) || !place_ok(y) ||
            w < 1 || h < 1 || w >= FAR || h >= FAR)
            return false;
        if (at.draw)
            draw_tile(dst, picture(pic), x, y, (int)w, (int)h);
        return true;
    case STEP_COPY:
        if (at.in_arena || !r.u16(pic) || !picture_ok(pic, DAT_BITMAP) ||
            (pic == PIC_ARENA && !at.arena_given))
            return false;
        if (at.draw)
            blit(picture(pic), dst, 0, 0, 0, 0, picture(pic)->w, picture(pic)->h);
        return true;
    case STEP_TEXT: {
        if (at.in_arena || !r.u16(pic) || !r.s16(x) || !r.s16(y) || !r.u32(color) ||
            !r.u8(len) || len > MOST_TEXT || !r.take(bytes, len) || !picture_ok(pic, DAT_FONT) ||
            !place_ok(x) || !place_ok(y))
            return false;
        char s[MOST_TEXT + 1];
        for (unsigned i = 0; i < len; i++) {
            if (bytes[i] < ' ' || bytes[i] > '~')
                return false;
            s[i] = (char)bytes[i];
        }
        s[len] = 0;
        if (at.draw)
            textout_ex(dst, (FONT *)pictures[pic], s, x, y, (int)color, -1);
        return true;
    }
    case STEP_DOT:
        if (at.in_arena || !r.s16(x) || !r.s16(y) || !r.u32(color))
            return false;
        if (at.draw)
            putpixel(dst, x, y, (int)color);
        return true;
    case STEP_FLAKE: {
        if (at.in_arena || !r.s16(x) || !r.s16(y) || !r.u8(whites) || whites > 7)
            return false;
        bool white[3] = {(whites & 1) != 0, (whites & 2) != 0, (whites & 4) != 0};
        if (at.draw)
            flake(dst, x, y, white);
        return true;
    }
    case STEP_LINE:
        if (at.in_arena || !r.s16(x) || !r.s16(y) || !r.s16(x2) || !r.u32(color) ||
            !place_ok(x) || !place_ok(x2))
            return false;
        if (at.draw)
            hline(dst, x, y, x2, (int)color);
        return true;
    case STEP_CROSS:
        if (at.in_arena || !r.u16(pic) || !r.s16(x) || !r.s16(y) ||
            !picture_ok(pic, DAT_BITMAP) || pic == PIC_ARENA || !place_ok(x) || !place_ok(y))
            return false;
        for (unsigned &a : arms)
            if (!r.u8(a) || a > LONGEST_ARM)
                return false;
        if (!r.u8(n) || n < 1 || n > 7)
            return false;
        if (at.draw) {
            int arm[4] = {(int)arms[0], (int)arms[1], (int)arms[2], (int)arms[3]};
            set_alpha_blender();
            draw_cross(dst, picture(pic), x, y, arm, (int)n);
        }
        return true;
    case STEP_ARENA:
        if (at.in_arena || !r.u32(size) || size > r.left || !r.take(bytes, size) ||
            !arena_read(bytes, size, at))
            return false;
        at.arena_given = true;
        return true;
    default:
        return false;
    }
}

bool show_frame(const uint8_t *steps, size_t n, void (*over)(BITMAP *dst))
{
    if (n > MOST_FRAME_STEPS)
        return false;
    wire_reader r(steps, n);
    unsigned kind, red, green, blue;
    if (r.u8(kind) && kind == STEP_SCREEN) {
        if (!r.u8(red) || !r.u8(green) || !r.u8(blue) || r.left != 0)
            return false;
        clear_frame(makecol_depth(bitmap_color_depth(screen), red, green, blue));
        return true;
    }
    replay check = {false, buffer, false, false};
    if (!steps_read(steps, n, check))
        return false;
    replay draw = {true, buffer, false, false};
    set_clip_rect(buffer, 0, 0, buffer->w - 1, buffer->h - 1);
    steps_read(steps, n, draw);
    set_clip_rect(buffer, 0, 0, buffer->w - 1, buffer->h - 1);
    set_alpha_blender();
    if (over)
        over(buffer);
    present_frame();
    return true;
}
