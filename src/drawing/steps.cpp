// steps.cpp - the recorder: every drawing into the back buffer, and into the
// arena picture it is copied from, goes through the drawing layer's
// functions; while a host records, each of them also writes itself down as
// a step (steps.h). A presented frame is the list of steps since the buffer
// was last cleared whole, and a client draws it again, step by step, with
// the very same functions over its own packs (step_replay.cpp): the same
// pixels.
#include <allegro.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "drawing.h"
#include "main.h"
#include "steps.h"

bool recording_steps;
void (*frame_steps_out)(const uint8_t *steps, size_t n);

// The steps of the frame drawn into buffer since its last whole clearing,
// and those the arena picture was drawn from since it was made.
static wire_writer frame_steps, arena_steps;
static bool frame_whole;  // it began with a whole clearing and every step has a name
static bool arena_whole = true; // the arena's steps are all there (none past the bound)
static int clip_seen[4];  // the clipping rectangle its steps were written under
static size_t band_start; // where the steps of the last band began (0: none)

static bool whole_clip(BITMAP *b)
{
    return !b->clip || (b->cl <= 0 && b->ct <= 0 && b->cr >= b->w && b->cb >= b->h);
}

static step step_of(unsigned kind)
{
    step s = {};
    s.kind = kind;
    return s;
}

// The list a drawing into dst is written to, or NULL when it is not kept.
// A clipping rectangle other than the last one written is written first.
// A list is never kept past what a frame may carry (MOST_FRAME_STEPS): one
// that has grown past it is dropped, and its frame (or any frame that copies
// the arena) is not sent.
static wire_writer *steps_of(BITMAP *dst)
{
    if (!recording_steps)
        return NULL;
    if (dst && dst == arena_picture()) {
        if (arena_steps.out.size() > MOST_FRAME_STEPS) {
            arena_steps.out.clear();
            arena_whole = false;
        }
        return &arena_steps;
    }
    if (dst != buffer)
        return NULL;
    if (frame_steps.out.size() > MOST_FRAME_STEPS) {
        frame_steps.out.clear();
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
        band_start = whole_clip(dst) ? 0 : frame_steps.out.size();
        step s = step_of(STEP_CLIP);
        s.x = clip[0];
        s.y = clip[1];
        s.x2 = clip[2];
        s.y2 = clip[3];
        put_step(frame_steps, s);
    }
    return &frame_steps;
}

// A clearing: a whole one begins the list again; one within the band the
// last steps were drawn in drops those steps (the band is drawn again).
static wire_writer *cleared(BITMAP *dst)
{
    if (!recording_steps || !dst || (dst != buffer && dst != arena_picture()))
        return NULL;
    if (dst == arena_picture()) {
        arena_steps.out.clear();
        arena_whole = true;
        return &arena_steps;
    }
    if (whole_clip(dst)) {
        frame_steps.out.clear();
        frame_whole = true;
        int whole[4] = {0, 0, dst->w - 1, dst->h - 1};
        std::memcpy(clip_seen, whole, sizeof whole);
        band_start = 0;
        return &frame_steps;
    }
    int clip[4] = {dst->cl, dst->ct, dst->cr - 1, dst->cb - 1};
    if (band_start && std::memcmp(clip, clip_seen, sizeof clip) == 0) {
        frame_steps.out.resize(band_start);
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

// The name of a picture copied into dst, or -1 when it has none, or is the
// arena picture without all of its steps: its frame is then not sent.
static int copied_name(BITMAP *dst, BITMAP *src)
{
    int pic = picture_name(src);
    if (pic >= 0 && !(pic == PIC_ARENA && !arena_whole))
        return pic;
    unnamed(dst);
    return -1;
}

void record_sprite(BITMAP *dst, BITMAP *src, int x, int y, int opacity)
{
    wire_writer *out = steps_of(dst);
    int pic = out ? picture_name(src) : -1;
    if (!out)
        return;
    if (pic < 0)
        return unnamed(dst);
    step s = step_of(opacity < 0 ? STEP_SPRITE : STEP_SPRITE_AT);
    s.pic = (unsigned)pic;
    s.x = x;
    s.y = y;
    s.opacity = (unsigned)opacity;
    put_step(*out, s);
}

void record_cross(BITMAP *dst, BITMAP *flame, int x, int y, const int arms[4], int n)
{
    wire_writer *out = steps_of(dst);
    int pic = out ? picture_name(flame) : -1;
    if (!out)
        return;
    if (pic < 0)
        return unnamed(dst);
    step s = step_of(STEP_CROSS);
    s.pic = (unsigned)pic;
    s.x = x;
    s.y = y;
    for (int d = 0; d < 4; d++)
        s.arms[d] = (unsigned)arms[d];
    s.passes = (unsigned)n;
    put_step(*out, s);
}

// The frame as it stands goes to whoever takes it: at each presentation.
void frame_presented()
{
    if (recording_steps && frame_whole && frame_steps_out &&
        frame_steps.out.size() <= MOST_FRAME_STEPS)
        frame_steps_out(frame_steps.out.data(), frame_steps.out.size());
}

void screen_filled(int r, int g, int b)
{
    if (!recording_steps || !frame_steps_out)
        return;
    step s = step_of(STEP_SCREEN);
    s.r = (unsigned)r;
    s.g = (unsigned)g;
    s.b = (unsigned)b;
    wire_writer w;
    put_step(w, s);
    frame_steps_out(w.out.data(), w.out.size());
}

// ============================================================ the drawing

void fill(BITMAP *dst, int color)
{
    if (wire_writer *out = cleared(dst)) {
        step s = step_of(STEP_FILL);
        s.color = (uint32_t)color;
        put_step(*out, s);
    }
    clear_to_color(dst, color);
}

void draw_tile(BITMAP *dst, BITMAP *src, int x, int y, int w, int h)
{
    if (src->w == w && src->h == h)
        blit(src, dst, 0, 0, x, y, w, h);
    else
        stretch_blit(src, dst, 0, 0, src->w, src->h, x, y, w, h);
}

void tile(BITMAP *dst, BITMAP *src, int x, int y, int w, int h)
{
    wire_writer *out = steps_of(dst);
    int pic = out ? copied_name(dst, src) : -1;
    if (pic >= 0) {
        step s = step_of(STEP_TILE);
        s.pic = (unsigned)pic;
        s.x = x;
        s.y = y;
        s.w = (unsigned)w;
        s.h = (unsigned)h;
        put_step(*out, s);
    }
    draw_tile(dst, src, x, y, w, h);
}

// The arena picture copied whole: with the steps it was drawn from, so that
// a client that missed them, or joined since, draws it too.
void copy_picture(BITMAP *dst, BITMAP *src)
{
    wire_writer *out = steps_of(dst);
    int pic = out ? copied_name(dst, src) : -1;
    if (pic == PIC_ARENA) {
        step arena = step_of(STEP_ARENA);
        arena.bytes = arena_steps.out.data();
        arena.length = arena_steps.out.size();
        put_step(*out, arena);
    }
    if (pic >= 0) {
        step s = step_of(STEP_COPY);
        s.pic = (unsigned)pic;
        put_step(*out, s);
    }
    blit(src, dst, 0, 0, 0, 0, src->w, src->h);
}

void text(BITMAP *dst, FONT *f, const char *s, int x, int y, int color)
{
    if (wire_writer *out = steps_of(dst)) {
        int pic = picture_name(f);
        size_t len = std::strlen(s);
        if (pic < 0 || len > MOST_TEXT) {
            unnamed(dst);
        } else {
            step t = step_of(STEP_TEXT);
            t.pic = (unsigned)pic;
            t.x = x;
            t.y = y;
            t.color = (uint32_t)color;
            t.bytes = (const uint8_t *)s;
            t.length = len;
            put_step(*out, t);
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
    if (wire_writer *out = steps_of(dst)) {
        step s = step_of(STEP_DOT);
        s.x = x;
        s.y = y;
        s.color = (uint32_t)color;
        put_step(*out, s);
    }
    putpixel(dst, x, y, color);
}

void flake(BITMAP *dst, int x, int y, const bool white[3])
{
    if (wire_writer *out = steps_of(dst)) {
        step s = step_of(STEP_FLAKE);
        s.x = x;
        s.y = y;
        s.whites = (unsigned)(white[0] | white[1] << 1 | white[2] << 2);
        put_step(*out, s);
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
    if (wire_writer *out = steps_of(dst)) {
        step s = step_of(STEP_LINE);
        s.x = x1;
        s.y = y;
        s.x2 = x2;
        s.color = (uint32_t)color;
        put_step(*out, s);
    }
    hline(dst, x1, y, x2, color);
}
