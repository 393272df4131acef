// step_replay.cpp - a frame's steps checked whole, then drawn and presented
// (a network client): each step's values are checked as they are read
// (step_codec.cpp), and here what they name and where they stand.
#include <allegro.h>
#include <cstring>
#include <vector>
#include "drawing.h"
#include "main.h"
#include "steps.h"

// Where steps are read: checking only, or drawing into dst; inside the
// arena's steps; whether the frame has given the arena's steps yet.
struct replay {
    bool draw;
    BITMAP *dst;
    bool in_arena;
    bool arena_given;
};

static bool step_read(wire_reader &r, replay &at);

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
    replay inside = {at.draw, arena_picture(), true, false};
    if (!at.draw)
        return steps_read(p, n, inside);
    if (arena_picture() && arena_drawn.size() == n &&
        (n == 0 || std::memcmp(arena_drawn.data(), p, n) == 0))
        return true;
    if (!make_arena_picture())
        return false;
    inside.dst = arena_picture();
    clear_bitmap(inside.dst);
    arena_drawn.assign(p, p + n);
    return steps_read(p, n, inside);
}

// A sprite, a tile or a cross names a picture of the packs or the game's
// own; only a copy names the arena picture.
static bool sprite_ok(unsigned pic) { return picture_ok(pic, DAT_BITMAP) && pic != PIC_ARENA; }

static bool step_read(wire_reader &r, replay &at)
{
    step s;
    if (!get_step(r, s))
        return false;
    BITMAP *dst = at.dst;
    switch (s.kind) {
    case STEP_FILL:
        if (at.draw)
            clear_to_color(dst, (int)s.color);
        return true;
    case STEP_CLIP:
        if (at.in_arena)
            return false;
        if (at.draw)
            set_clip_rect(dst, s.x, s.y, s.x2, s.y2);
        return true;
    case STEP_SPRITE:
    case STEP_SPRITE_AT:
        if (at.in_arena || !sprite_ok(s.pic))
            return false;
        if (at.draw) {
            if (s.kind == STEP_SPRITE)
                trans_sprite(dst, picture(s.pic), s.x, s.y);
            else
                faded_sprite(dst, picture(s.pic), s.x, s.y, (int)s.opacity);
        }
        return true;
    case STEP_TILE:
        if (!sprite_ok(s.pic))
            return false;
        if (at.draw)
            draw_tile(dst, picture(s.pic), s.x, s.y, (int)s.w, (int)s.h);
        return true;
    case STEP_COPY:
        if (at.in_arena || !picture_ok(s.pic, DAT_BITMAP) ||
            (s.pic == PIC_ARENA && !at.arena_given))
            return false;
        if (at.draw)
            blit(picture(s.pic), dst, 0, 0, 0, 0, picture(s.pic)->w, picture(s.pic)->h);
        return true;
    case STEP_TEXT: {
        if (at.in_arena || !picture_ok(s.pic, DAT_FONT))
            return false;
        char text[MOST_TEXT + 1];
        std::memcpy(text, s.bytes, s.length);
        text[s.length] = 0;
        if (at.draw)
            textout_ex(dst, picture_font(s.pic), text, s.x, s.y, (int)s.color, -1);
        return true;
    }
    case STEP_DOT:
        if (at.in_arena)
            return false;
        if (at.draw)
            putpixel(dst, s.x, s.y, (int)s.color);
        return true;
    case STEP_FLAKE: {
        if (at.in_arena)
            return false;
        bool white[3] = {(s.whites & 1) != 0, (s.whites & 2) != 0, (s.whites & 4) != 0};
        if (at.draw)
            flake(dst, s.x, s.y, white);
        return true;
    }
    case STEP_LINE:
        if (at.in_arena)
            return false;
        if (at.draw)
            hline(dst, s.x, s.y, s.x2, (int)s.color);
        return true;
    case STEP_CROSS:
        if (at.in_arena || !sprite_ok(s.pic))
            return false;
        if (at.draw) {
            int arm[4] = {(int)s.arms[0], (int)s.arms[1], (int)s.arms[2], (int)s.arms[3]};
            set_alpha_blender();
            draw_cross(dst, picture(s.pic), s.x, s.y, arm, (int)s.passes);
        }
        return true;
    case STEP_ARENA:
        if (at.in_arena || !arena_read(s.bytes, s.length, at))
            return false;
        at.arena_given = true;
        return true;
    default: // a screen's clearing is a frame of its own
        return false;
    }
}

bool show_frame(const uint8_t *steps, size_t n, void (*over)(BITMAP *dst))
{
    if (n > MOST_FRAME_STEPS)
        return false;
    wire_reader r(steps, n);
    step s;
    if (n > 0 && steps[0] == STEP_SCREEN) {
        if (!get_step(r, s) || r.left != 0)
            return false;
        clear_frame(makecol_depth(bitmap_color_depth(screen), (int)s.r, (int)s.g, (int)s.b));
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
