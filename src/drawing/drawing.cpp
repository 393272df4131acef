// drawing.cpp - the drawing layer the game adds to the library: sprite
// blending and clipping, the folded explosion cross and the presentation of
// the back buffer on the screen, whatever the screen's colour depth.
#include <allegro.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#include "drawing.h"
#include "main.h"
#include "matris.h"
#include "bomb.h"
#include <allegro/internal/aintern.h>

// ================================================================ sprites

bool fast_drawing = true;

// One clipped row; PER_PIXEL takes each pixel's weight from its alpha.
// Written so that the compiler can blend several pixels at once; the AVX2
// copy is picked at run time where the processor has it.
template <bool PER_PIXEL>
HOT_LOOP static void blend_row(uint32_t *__restrict d, const uint32_t *__restrict s, int w,
                               int ashift, uint32_t opacity)
{
    for (int i = 0; i < w; i++) {
        uint32_t c = s[i], old = d[i];
        uint32_t n = PER_PIXEL ? (c >> ashift) & 0xFF : opacity;
        uint32_t mixed = blend32(c, old, n);
        d[i] = c == MASK_COLOR_32 ? old : mixed;
    }
}

bool clip_sprite(BITMAP *dst, int &x, int &y, int &w, int &h, int &sx, int &sy)
{
    sx = sy = 0;
    if (dst->clip) {
        if (x < dst->cl) {
            sx = dst->cl - x;
            w -= sx;
            x = dst->cl;
        }
        if (y < dst->ct) {
            sy = dst->ct - y;
            h -= sy;
            y = dst->ct;
        }
        if (x + w > dst->cr)
            w = dst->cr - x;
        if (y + h > dst->cb)
            h = dst->cb - y;
    }
    return w > 0 && h > 0;
}

// A sprite under the blender selected (the per-pixel alpha blender or a
// uniform opacity), without writing down a step.
static void blend_sprite(BITMAP *dst, BITMAP *src, int x, int y)
{
    bool per_pixel = _blender_func32 == _blender_alpha32;
    bool uniform = _blender_func32 == _blender_trans24;
    if (!fast_drawing || !(per_pixel || uniform) || bitmap_color_depth(dst) != 32 ||
        bitmap_color_depth(src) != 32 || !is_memory_bitmap(dst) || !is_memory_bitmap(src)) {
        draw_trans_sprite(dst, src, x, y);
        return;
    }
    int sx, sy, w = src->w, h = src->h;
    if (!clip_sprite(dst, x, y, w, h, sx, sy))
        return;
    for (int row = 0; row < h; row++) {
        const uint32_t *s = (const uint32_t *)src->line[sy + row] + sx;
        uint32_t *d = (uint32_t *)dst->line[y + row] + x;
        if (per_pixel)
            blend_row<true>(d, s, w, _rgb_a_shift_32, 0);
        else
            blend_row<false>(d, s, w, 0, (uint32_t)_blender_alpha);
    }
}

void trans_sprite(BITMAP *dst, BITMAP *src, int x, int y)
{
    set_alpha_blender();
    if (recording_steps)
        record_sprite(dst, src, x, y, -1);
    blend_sprite(dst, src, x, y);
}

void faded_sprite(BITMAP *dst, BITMAP *src, int x, int y, int opacity)
{
    set_trans_blender(255, 255, 255, opacity);
    if (recording_steps)
        record_sprite(dst, src, x, y, opacity);
    blend_sprite(dst, src, x, y);
    set_alpha_blender();
}

// ====================================================== the folded cross
//
// Every pass of a cross blends the same flame pieces, in the same order, over
// each of its pixels. So the fast path works out once, per pixel, what the n
// passes make of a black and of a white pixel, blending exactly as the
// library does, and draws the cross in one go by placing each pixel between
// those two outcomes. Where the passes cover a pixel thickly both outcomes
// meet and the result is exact; elsewhere it is within a few levels. With a
// flame no larger than a cell the cross splits into its centre cell and four
// arms that no piece reaches across, and each part depends only on n and
// the arm lengths: each is worked out when first needed, from the flame
// picture. A larger flame is drawn pass by pass.

enum { MAX_PASSES = 7 };

// One part of a folded cross: for each pixel, the n passes' outcome over
// black (lo) and over white (hi); lo's top byte marks a pixel some piece covers.
struct folded_part {
    int w, h;
    std::vector<uint32_t> lo, hi;
};

static const uint32_t COVERED = 0xFF000000u;

// Blends the pieces of a cross with the given arms (in drawing order) n
// times over each pixel of the w x h region at (ox, oy), from black and from
// white: pass after pass, piece after piece, each over the pixels it covers,
// as the plain drawing does. Made the first time a round needs it, inside a
// frame, so it costs about what the passes it stands for would cost once.
static folded_part *fold_region(BITMAP *flame, int ox, int oy, int w, int h,
                                const int arms[CROSS_ARMS], int n)
{
    flame_piece pieces[MOST_FLAME_PIECES];
    int count = cross_pieces(arms, pieces);
    std::vector<uint32_t> lo(w * h, 0x000000), hi(w * h, 0xFFFFFF);
    std::vector<bool> covered(w * h, false);
    for (int pass = 0; pass < n; pass++)
        for (int k = 0; k < count; k++)
            for (int fy = 0; fy < flame->h; fy++) {
                int y = pieces[k].y + fy - oy;
                if (y < 0 || y >= h)
                    continue;
                for (int fx = 0; fx < flame->w; fx++) {
                    int x = pieces[k].x + fx - ox;
                    uint32_t c = (uint32_t)getpixel(flame, fx, fy);
                    if (x < 0 || x >= w || c == MASK_COLOR_32)
                        continue;
                    uint32_t weight = (c >> _rgb_a_shift_32) & 0xFF;
                    lo[y * w + x] = blend32(c, lo[y * w + x], weight);
                    hi[y * w + x] = blend32(c, hi[y * w + x], weight);
                    covered[y * w + x] = true;
                }
            }
    for (int i = 0; i < w * h; i++)
        lo[i] = covered[i] ? lo[i] | COVERED : 0;
    return new folded_part{w, h, std::move(lo), std::move(hi)};
}

// Each channel of d placed between its outcomes over black and over white.
HOT_LOOP static void fold_row(uint32_t *__restrict d, const uint32_t *__restrict lo,
                              const uint32_t *__restrict hi, int w)
{
    for (int i = 0; i < w; i++) {
        uint32_t l = lo[i], h = hi[i], old = d[i], out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            uint32_t lc = (l >> shift) & 0xFF, hc = (h >> shift) & 0xFF, dc = (old >> shift) & 0xFF;
            uint32_t span = hc > lc ? hc - lc : 0;
            out |= (lc + (span * dc + 127) / 255) << shift;
        }
        d[i] = (l & COVERED) ? out : old;
    }
}

static void draw_part(BITMAP *dest, const folded_part *part, int x, int y)
{
    int sx, sy, w = part->w, h = part->h;
    if (!clip_sprite(dest, x, y, w, h, sx, sy))
        return;
    for (int row = 0; row < h; row++) {
        size_t at = (size_t)(sy + row) * part->w + sx;
        fold_row((uint32_t *)dest->line[y + row] + x, &part->lo[at], &part->hi[at], w);
    }
}

// The folded parts, worked out again when the flame picture changes.
static folded_part *folded_centre[MAX_PASSES + 1][16];
static folded_part *folded_arm[MAX_PASSES + 1][CROSS_ARMS][LONGEST_ARM + 1];
static BITMAP *folded_from;

static void forget_folded(BITMAP *flame)
{
    for (auto &by_n : folded_centre)
        for (folded_part *&p : by_n) {
            delete p;
            p = NULL;
        }
    for (auto &by_n : folded_arm)
        for (auto &by_dir : by_n)
            for (folded_part *&p : by_dir) {
                delete p;
                p = NULL;
            }
    folded_from = flame;
}

// The centre cell: what reaches it of the cross with these arms present (its
// centre piece and the first half piece of each arm).
static folded_part *centre_part(int n, int present)
{
    folded_part *&b = folded_centre[n][present];
    if (!b) {
        int arms[CROSS_ARMS];
        for (int d = 0; d < CROSS_ARMS; d++)
            arms[d] = present >> d & 1;
        b = fold_region(folded_from, 0, 0, CELL, CELL, arms, n);
    }
    return b;
}

// Arm d of `len` cells beyond the centre cell, with its region's origin.
static folded_part *arm_part(int n, int d, int len, int &ox, int &oy)
{
    int dx = CROSS_STEP[d][0], dy = CROSS_STEP[d][1];
    int w = dx ? CELL * len : CELL, h = dy ? CELL * len : CELL;
    ox = dx > 0 ? CELL : dx < 0 ? -CELL * len : 0;
    oy = dy > 0 ? CELL : dy < 0 ? -CELL * len : 0;
    folded_part *&b = folded_arm[n][d][len];
    if (!b) {
        int arms[CROSS_ARMS] = {0, 0, 0, 0};
        arms[d] = len;
        b = fold_region(folded_from, ox, oy, w, h, arms, n);
    }
    return b;
}

// The library's way, and the way of a cross the fast path cannot fold.
static void draw_cross_passes(BITMAP *dst, BITMAP *flame, int x, int y, const int arms[4], int n)
{
    flame_piece pieces[MOST_FLAME_PIECES];
    int count = cross_pieces(arms, pieces);
    for (int pass = 0; pass < n; pass++)
        for (int k = 0; k < count; k++)
            blend_sprite(dst, flame, x + pieces[k].x, y + pieces[k].y);
}

void draw_cross(BITMAP *dst, BITMAP *flame, int x, int y, const int arms[4], int n)
{
    record_cross(dst, flame, x, y, arms, n);
    bool folds = fast_drawing && n >= 2 && n <= MAX_PASSES && bitmap_color_depth(dst) == 32 &&
                 is_memory_bitmap(dst) && bitmap_color_depth(flame) == 32 && flame->w <= CELL &&
                 flame->h <= CELL;
    for (int d = 0; d < CROSS_ARMS; d++)
        folds = folds && arms[d] >= 0 && arms[d] <= LONGEST_ARM;
    if (!folds) {
        draw_cross_passes(dst, flame, x, y, arms, n);
        return;
    }
    if (folded_from != flame)
        forget_folded(flame);
    int present = 0;
    for (int d = 0; d < CROSS_ARMS; d++)
        if (arms[d] > 0)
            present |= 1 << d;
    draw_part(dst, centre_part(n, present), x, y);
    for (int d = 0; d < CROSS_ARMS; d++) {
        if (arms[d] <= 0)
            continue;
        int ox, oy;
        folded_part *arm = arm_part(n, d, arms[d], ox, oy);
        draw_part(dst, arm, x + ox, y + oy);
    }
}

// =========================================================== presentation
//
// The same stretch as the library's, row by row from maps of which source
// pixel each screen pixel takes, into a memory picture in the screen's depth
// that then goes to the screen in plain copies, one per band of changed
// rows. Screen rows that repeat a source row are copied from the row above.

struct stretch_maps {
    int sw, sh, dw, dh;
    std::vector<int> column, row; // source column of each screen column, row of each row
    std::vector<int> top, bottom; // first screen row from each source row on, last up to it
    std::vector<int> left, right; // the same for the columns
};

// Reads the maps off the library's own stretch of a picture whose pixels
// hold their coordinates, so both paths pick the very same pixels.
static void make_maps(stretch_maps &m, int sw, int sh, int dw, int dh)
{
    BITMAP *coords = create_bitmap_ex(32, sw, sh), *out = create_bitmap_ex(32, dw, dh);
    for (int y = 0; y < sh; y++)
        for (int x = 0; x < sw; x++)
            ((uint32_t *)coords->line[y])[x] = (uint32_t)(y << 12 | x);
    stretch_blit(coords, out, 0, 0, sw, sh, 0, 0, dw, dh);
    m.sw = sw;
    m.sh = sh;
    m.dw = dw;
    m.dh = dh;
    m.column.assign(dw, 0);
    m.row.assign(dh, 0);
    m.top.assign(sh, dh);
    m.bottom.assign(sh, -1);
    m.left.assign(sw, dw);
    m.right.assign(sw, -1);
    for (int x = 0; x < dw; x++)
        m.column[x] = ((uint32_t *)out->line[0])[x] & 0xFFF;
    for (int y = 0; y < dh; y++)
        m.row[y] = ((uint32_t *)out->line[y])[0] >> 12;
    for (int y = dh - 1; y >= 0; y--)
        for (int r = m.row[y]; r >= 0 && m.top[r] > y; r--)
            m.top[r] = y;
    for (int y = 0; y < dh; y++)
        for (int r = m.row[y]; r < sh && m.bottom[r] < y; r++)
            m.bottom[r] = y;
    for (int x = dw - 1; x >= 0; x--)
        for (int c = m.column[x]; c >= 0 && m.left[c] > x; c--)
            m.left[c] = x;
    for (int x = 0; x < dw; x++)
        for (int c = m.column[x]; c < sw && m.right[c] < x; c++)
            m.right[c] = x;
    destroy_bitmap(coords);
    destroy_bitmap(out);
}

HOT_LOOP static void stretch_row(uint32_t *__restrict d, const uint32_t *__restrict s,
                                 const int *__restrict column, int w)
{
    for (int x = 0; x < w; x++)
        d[x] = s[column[x]];
}

// The 16- and 15-bit rows: the library's makecol16/makecol15 of each pixel.
template <int GREEN_BITS>
HOT_LOOP static void stretch_row_hi(uint16_t *__restrict d, const uint32_t *__restrict s,
                                    const int *__restrict column, int w, int rs, int gs, int bs)
{
    for (int x = 0; x < w; x++) {
        uint32_t c = s[column[x]];
        uint32_t r = (c >> _rgb_r_shift_32) & 0xFF, g = (c >> _rgb_g_shift_32) & 0xFF,
                 b = (c >> _rgb_b_shift_32) & 0xFF;
        d[x] = (uint16_t)((r >> 3) << rs | (g >> (8 - GREEN_BITS)) << gs | (b >> 3) << bs);
    }
}

static stretch_maps maps;
static BITMAP *stretched; // the screen's size and depth
static BITMAP *presented; // buffer as last presented: the screen still shows it
static bool presented_valid;
static BITMAP *plain_stretch; // the library's path to a screen of another depth
static scene_handler shown_scene;
static uint64_t shown_state;

void set_memory_depth()
{
    set_color_depth(32);
    if (bitmap_color_depth(screen) != 32)
        set_x_channel_order();
}

void set_x_channel_order()
{
    _rgb_r_shift_32 = 16;
    _rgb_g_shift_32 = 8;
    _rgb_b_shift_32 = 0;
    _rgb_a_shift_32 = 24;
}

void screen_cleared()
{
    presented_valid = false;
    shown_scene = NULL;
}

bool screen_shows(scene_handler scene, uint64_t state)
{
    return fast_drawing && shown_scene == scene && shown_state == state;
}

void now_showing(scene_handler scene, uint64_t state)
{
    shown_scene = scene;
    shown_state = state;
}

screen_area picture_frame()
{
    screen_area f = {0, 0, scrW, scrH};
    if (scrW * 3 > scrH * 4)
        f.w = scrH * 4 / 3;
    else
        f.h = scrW * 3 / 4;
    f.x = (scrW - f.w) / 2;
    f.y = (scrH - f.h) / 2;
    return f;
}

// The screen around the frame, black.
static void blacken_margins(const screen_area &f)
{
    int black = makecol_depth(bitmap_color_depth(screen), 0, 0, 0);
    if (f.y > 0)
        rectfill(screen, 0, 0, scrW - 1, f.y - 1, black);
    if (f.y + f.h < scrH)
        rectfill(screen, 0, f.y + f.h, scrW - 1, scrH - 1, black);
    if (f.x > 0)
        rectfill(screen, 0, f.y, f.x - 1, f.y + f.h - 1, black);
    if (f.x + f.w < scrW)
        rectfill(screen, f.x + f.w, f.y, scrW - 1, f.y + f.h - 1, black);
}

void clear_frame(int colour)
{
    screen_area f = picture_frame();
    rectfill(screen, f.x, f.y, f.x + f.w - 1, f.y + f.h - 1, colour);
    // a recorder sees the frame as it is shown
    int depth = bitmap_color_depth(screen);
    screen_filled(getr_depth(depth, colour), getg_depth(depth, colour), getb_depth(depth, colour));
    screen_cleared();
}

// The library's own calls: one stretch of the whole buffer onto the frame,
// through a picture of the buffer's depth when the screen's differs.
static void present_plainly()
{
    screen_area f = picture_frame();
    blacken_margins(f);
    if (bitmap_color_depth(buffer) == bitmap_color_depth(screen)) {
        stretch_blit(buffer, screen, 0, 0, buffer->w, buffer->h, f.x, f.y, f.w, f.h);
        return;
    }
    if (!plain_stretch || plain_stretch->w != f.w || plain_stretch->h != f.h ||
        bitmap_color_depth(plain_stretch) != bitmap_color_depth(buffer)) {
        if (plain_stretch)
            destroy_bitmap(plain_stretch);
        plain_stretch = create_bitmap_ex(bitmap_color_depth(buffer), f.w, f.h);
    }
    stretch_blit(buffer, plain_stretch, 0, 0, buffer->w, buffer->h, 0, 0, f.w, f.h);
    blit(plain_stretch, screen, 0, 0, f.x, f.y, f.w, f.h);
}

// Buffer rows first..last, columns from..to, onto the pixels they cover of
// the frame at (x0, y0) on the screen.
static void send_band(int first, int last, int from, int to, int x0, int y0)
{
    int top = maps.top[first], bottom = maps.bottom[last];
    int x = maps.left[from], w = maps.right[to] - x + 1;
    if (top > bottom || w <= 0)
        return; // pixels the stretch leaves out
    int depth = bitmap_color_depth(stretched), bytes = BYTES_PER_PIXEL(depth);
    const int *column = maps.column.data() + x;
    for (int y = top; y <= bottom; y++) {
        const uint32_t *s = (const uint32_t *)buffer->line[maps.row[y]];
        unsigned char *d = stretched->line[y] + x * bytes;
        if (y > top && maps.row[y] == maps.row[y - 1])
            memcpy(d, stretched->line[y - 1] + x * bytes, (size_t)w * bytes);
        else if (depth == 16)
            stretch_row_hi<6>((uint16_t *)d, s, column, w, _rgb_r_shift_16, _rgb_g_shift_16,
                              _rgb_b_shift_16);
        else if (depth == 15)
            stretch_row_hi<5>((uint16_t *)d, s, column, w, _rgb_r_shift_15, _rgb_g_shift_15,
                              _rgb_b_shift_15);
        else
            stretch_row((uint32_t *)d, s, column, w);
    }
    // at depths without rows of their own (8, 24 bits) the library converts
    blit(stretched, screen, x, top, x0 + x, y0 + top, w, bottom - top + 1);
}

// Widens from..to to the columns where rows a and b differ (they do somewhere).
static void changed_columns(const uint32_t *a, const uint32_t *b, int w, int &from, int &to)
{
    int l = 0, r = w - 1;
    while (l < r && a[l] == b[l])
        l++;
    while (r > l && a[r] == b[r])
        r--;
    from = std::min(from, l);
    to = std::max(to, r);
}

void (*frame_overlay)(BITMAP *dst);

void present_frame() { present_rows(0, buffer->h - 1); }

void present_rows(int from, int to)
{
    if (frame_overlay) {
        int x1, y1, x2, y2;
        get_clip_rect(buffer, &x1, &y1, &x2, &y2);
        set_clip_rect(buffer, 0, from, buffer->w - 1, to);
        frame_overlay(buffer);
        set_clip_rect(buffer, x1, y1, x2, y2);
    }
    frame_presented();
    shown_scene = NULL;
    if (!fast_drawing || bitmap_color_depth(buffer) != 32) {
        present_plainly();
        presented_valid = false;
        return;
    }
    int screen_depth = bitmap_color_depth(screen);
    int depth = screen_depth == 16 || screen_depth == 15 ? screen_depth : 32;
    screen_area f = picture_frame();
    if (!stretched || maps.sw != buffer->w || maps.sh != buffer->h || maps.dw != f.w ||
        maps.dh != f.h || bitmap_color_depth(stretched) != depth) {
        if (stretched)
            destroy_bitmap(stretched);
        if (presented)
            destroy_bitmap(presented);
        stretched = create_bitmap_ex(depth, f.w, f.h);
        presented = create_bitmap_ex(32, buffer->w, buffer->h);
        make_maps(maps, buffer->w, buffer->h, f.w, f.h);
        presented_valid = false;
    }
    if (!presented_valid)
        blacken_margins(f);

    // each band of rows that changed, on its own, as wide as its changes
    const size_t row_bytes = buffer->w * sizeof(uint32_t);
    if (!presented_valid) {
        from = 0;
        to = buffer->h - 1;
    }
    to = std::min(to, buffer->h - 1);
    for (int y = std::max(from, 0); y <= to;) {
        if (presented_valid && !memcmp(buffer->line[y], presented->line[y], row_bytes)) {
            y++;
            continue;
        }
        int first = y, left = presented_valid ? buffer->w : 0,
            right = presented_valid ? -1 : buffer->w - 1;
        for (; y <= to &&
               !(presented_valid && !memcmp(buffer->line[y], presented->line[y], row_bytes));
             y++) {
            if (presented_valid)
                changed_columns((const uint32_t *)buffer->line[y],
                                (const uint32_t *)presented->line[y], buffer->w, left, right);
            memcpy(presented->line[y], buffer->line[y], row_bytes);
        }
        send_band(first, y - 1, left, right, f.x, f.y);
    }
    presented_valid = true;
}
