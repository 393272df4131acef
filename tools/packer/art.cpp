// art.cpp - drawing helpers of the asset builder.
#include "art.h"
#include "font.h"
#include <algorithm>
#include <cmath>

// The extern declaration in art.h gives this const external linkage; without that include it would
// be private to one source file.
const Col INK(34, 24, 44);

static int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Clamping happens only here, so colour arithmetic may leave 0..255 on the way without one channel
// spilling into the next.
int Col::packed() const { return makeacol32(clamp255(r), clamp255(g), clamp255(b), clamp255(a)); }

// Rounds to the nearest step: from 200 to 100 at t = 0.25 gives 175. t is not clamped, so values
// outside 0..1 extrapolate.
Col mix(Col a, Col b, double t)
{
    auto m = [t](int x, int y) { return (int)std::lround(x + (y - x) * t); };
    return Col(m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a));
}

// The target colour borrows c's own alpha, so mixing leaves the opacity as it was.
Col lighter(Col c, double t) { return mix(c, Col(255, 250, 226, c.a), t); }
Col darker(Col c, double t)
{
    // shadows lean towards violet, as painted shadows do
    Col d = mix(c, Col(44, 28, 86, c.a), t * 0.55);
    // After the violet shift the channels are scaled down as well. With t = 0.32, (200, 100, 100)
    // is first mixed to (173, 87, 98), then multiplied by 0.856 and cut to (148, 74, 83).
    double k = 1.0 - t * 0.45;
    return Col((int)(d.r * k), (int)(d.g * k), (int)(d.b * k), c.a);
}

Ramp::Ramp(Col base)
{
    c[0] = darker(base, 0.62);
    c[1] = darker(base, 0.32);
    c[2] = base;
    c[3] = lighter(base, 0.35);
    c[4] = lighter(base, 0.72);
}

Ramp::Ramp(Col deep, Col dark, Col base, Col light, Col shine)
{
    c[0] = deep;
    c[1] = dark;
    c[2] = base;
    c[3] = light;
    c[4] = shine;
}

// ------------------------------------------------------------- canvas

BITMAP *canvas(int w, int h)
{
    // The depth is fixed at 32 because get and put use the raw 32-bit pixel calls. A new bitmap
    // holds undefined pixels, hence the clear. The caller owns the result and must destroy it.
    BITMAP *bmp = create_bitmap_ex(32, w, h);
    clear_to_color(bmp, makeacol32(0, 0, 0, 0));
    return bmp;
}

int rgba(int r, int g, int b, int a) { return makeacol32(r, g, b, a); }

int shade(int colour, int amount)
{
    return makeacol32(clamp255(getr32(colour) + amount), clamp255(getg32(colour) + amount),
                      clamp255(getb32(colour) + amount), geta32(colour));
}

Col get(BITMAP *bmp, int x, int y)
{
    // The raw read below does no clipping, so this test protects memory; outside the picture
    // counts as fully transparent.
    if (x < 0 || y < 0 || x >= bmp->w || y >= bmp->h)
        return Col(0, 0, 0, 0);
    int p = _getpixel32(bmp, x, y);
    return Col(getr32(p), getg32(p), getb32(p), geta32(p));
}

// Replaces the alpha too, so a translucent c overwrites an opaque pixel instead of tinting it.
void put(BITMAP *bmp, int x, int y, Col c)
{
    if (x < 0 || y < 0 || x >= bmp->w || y >= bmp->h)
        return;
    _putpixel32(bmp, x, y, c.packed());
}

void blend(BITMAP *bmp, int x, int y, Col c)
{
    if (c.a <= 0 || x < 0 || y < 0 || x >= bmp->w || y >= bmp->h)
        return;
    if (c.a >= 255) {
        put(bmp, x, y, c);
        return;
    }
    Col d = get(bmp, x, y);
    // Colours are weighted by their alpha and divided by the joint alpha, so a clear pixel's black
    // never darkens the result. Alpha 128 over alpha 128 gives 192, with the new colour counting
    // for about two thirds.
    double sa = c.a / 255.0, da = d.a / 255.0;
    double oa = sa + da * (1 - sa);
    if (oa <= 0)
        return;
    auto ch = [&](int s, int t) { return (int)std::lround((s * sa + t * da * (1 - sa)) / oa); };
    put(bmp, x, y, Col(ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), (int)std::lround(oa * 255)));
}

void over(BITMAP *dst, BITMAP *src, int x, int y)
{
    for (int j = 0; j < src->h; j++)
        for (int i = 0; i < src->w; i++)
            blend(dst, x + i, y + j, get(src, i, j));
}

void over_scaled(BITMAP *dst, BITMAP *src, int x, int y, int w, int h)
{
    // Multiplying before dividing keeps the index inside src: for a 30-pixel source drawn 60 wide,
    // the last column is 59 * 30 / 60 = 29.
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
            blend(dst, x + i, y + j, get(src, i * src->w / w, j * src->h / h));
}

BITMAP *scaled(BITMAP *src, int factor)
{
    BITMAP *b = canvas(src->w * factor, src->h * factor);
    // Integer division repeats each source pixel as a factor by factor block: at factor 3, columns
    // 6 to 8 all read column 2.
    for (int j = 0; j < b->h; j++)
        for (int i = 0; i < b->w; i++)
            put(b, i, j, get(src, i / factor, j / factor));
    return b;
}

// Returns an independent copy owned by the caller, so src may be destroyed straight afterwards, as
// fighter_frame does.
BITMAP *mirrored(BITMAP *src)
{
    BITMAP *b = canvas(src->w, src->h);
    for (int j = 0; j < b->h; j++)
        for (int i = 0; i < b->w; i++)
            put(b, i, j, get(src, src->w - 1 - i, j));
    return b;
}

// ------------------------------------------------------------- masks

Mask &Mask::ellipse(double cx, double cy, double rx, double ry, bool on)
{
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // The 0.5 moves to the pixel's centre. A shape centred on a whole number is therefore
            // symmetric about a pixel boundary: with cx = 14, columns 13 and 14 lie equally far
            // out.
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0)
                set(x, y, on);
        }
    return *this;
}

// Both corners are included, so 18..26 by 17..19 is 9 by 3 pixels; set drops whatever falls
// outside the mask.
Mask &Mask::rect(int x1, int y1, int x2, int y2, bool on)
{
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            set(x, y, on);
    return *this;
}

Mask &Mask::rrect(int x1, int y1, int x2, int y2, double r, bool on)
{
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) {
            double px = x + 0.5, py = y + 0.5;
            // Measures to the nearest point of the box shrunk by r, so only corners are rounded.
            // For 2..27 with r = 6 that box is 8..22: pixel (2, 2) is 5.5 off both ways, 60.5 >
            // 36, and stays out, while (2, 15) is 5.5 off one way, 30.25, and is in.
            double cx = std::min(std::max(px, x1 + r), x2 + 1 - r);
            double cy = std::min(std::max(py, y1 + r), y2 + 1 - r);
            double dx = px - cx, dy = py - cy;
            if (dx * dx + dy * dy <= r * r)
                set(x, y, on);
        }
    return *this;
}

Mask &Mask::poly(const std::vector<double> &xy, bool on)
{
    size_t n = xy.size() / 2;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double px = x + 0.5, py = y + 0.5;
            bool in = false;
            // Even-odd rule: each edge crossed to the right of the point flips the state. j trails
            // i and starts at the last vertex, which closes the outline. With no vertices the loop
            // never runs.
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
                double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
                // The one-sided comparison counts a shared vertex once and skips horizontal edges,
                // so the division never meets yj == yi.
                if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                    in = !in;
            }
            if (in)
                set(x, y, on);
        }
    return *this;
}

Mask &Mask::thick_line(double x1, double y1, double x2, double y2, double width, bool on)
{
    double dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double px = x + 0.5, py = y + 0.5;
            // Position of the closest point along the segment. Clamping it to 0..1 rounds the
            // ends, which closes the joints when bomb_fuse chains short pieces; a zero-length line
            // becomes a dot.
            double t = len2 > 0 ? ((px - x1) * dx + (py - y1) * dy) / len2 : 0;
            t = std::max(0.0, std::min(1.0, t));
            double ex = px - (x1 + t * dx), ey = py - (y1 + t * dy);
            if (ex * ex + ey * ey <= width * width / 4)
                set(x, y, on);
        }
    return *this;
}

Mask &Mask::keep_rows(int y1, int y2)
{
    for (int y = 0; y < h; y++)
        if (y < y1 || y > y2)
            for (int x = 0; x < w; x++)
                set(x, y, false);
    return *this;
}

Mask &Mask::keep_cols(int x1, int x2)
{
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (x < x1 || x > x2)
                set(x, y, false);
    return *this;
}

Mask &Mask::add(const Mask &m, bool on)
{
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (m(x, y))
                set(x, y, on);
    return *this;
}

// Beyond m's own edges it reads as clear, so a smaller m also wipes everything outside its size.
Mask &Mask::intersect(const Mask &m)
{
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (!m(x, y))
                set(x, y, false);
    return *this;
}

Mask Mask::grown(int by, bool diagonal) const
{
    Mask out = *this;
    for (int step = 0; step < by; step++) {
        // Each step reads a frozen copy; otherwise pixels just set would spread again in the same
        // scan. Two steps turn one pixel into a 5 by 5 square with diagonals, or a 13-pixel
        // diamond without.
        Mask prev = out;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                if (prev(x, y))
                    continue;
                bool near = prev(x - 1, y) || prev(x + 1, y) || prev(x, y - 1) || prev(x, y + 1);
                if (!near && diagonal)
                    near = prev(x - 1, y - 1) || prev(x + 1, y - 1) || prev(x - 1, y + 1) ||
                           prev(x + 1, y + 1);
                if (near)
                    out.set(x, y);
            }
    }
    return out;
}

Mask Mask::shifted(int dx, int dy) const
{
    // The result keeps the same size, so pixels moved past an edge are lost.
    Mask out(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if ((*this)(x - dx, y - dy))
                out.set(x, y);
    return out;
}

int Mask::count() const
{
    int n = 0;
    for (unsigned char c : v)
        n += c != 0;
    return n;
}

void fill(BITMAP *bmp, const Mask &m, Col c)
{
    for (int y = 0; y < m.h; y++)
        for (int x = 0; x < m.w; x++)
            if (m(x, y))
                blend(bmp, x, y, c);
}

void outline(BITMAP *bmp, const Mask &m, Col c, bool diagonal)
{
    // The ring lies outside the shape but within the mask's bounds, so a shape touching the mask's
    // edge gets no outline there.
    Mask ring = m.grown(1, diagonal);
    for (int y = 0; y < m.h; y++)
        for (int x = 0; x < m.w; x++)
            if (ring(x, y) && !m(x, y))
                blend(bmp, x, y, c);
}

void part(BITMAP *bmp, const Mask &m, const Ramp &r, Col ink, int light, int dark)
{
    if (ink.a > 0)
        outline(bmp, m, ink, false);
    for (int y = 0; y < m.h; y++)
        for (int x = 0; x < m.w; x++) {
            if (!m(x, y))
                continue;
            Col c = r[2];
            bool lit = false, dim = false;
            // Looks up and diagonally up-left for a gap within `light` pixels; the diagonal is
            // what catches a plain left edge.
            for (int k = 1; k <= light && !lit; k++)
                lit = !m(x - k, y - k) || !m(x, y - k);
            for (int k = 1; k <= dark && !dim; k++)
                dim = !m(x + k, y + k) || !m(x, y + k);
            // Shadow wins over light where both apply. With dark = 2, the bottom row of a box gets
            // r[0] and the row above it r[1]. The shine tone r[4] is not used here; callers place
            // it themselves.
            if (dim)
                c = (!m(x, y + 1) || !m(x + 1, y + 1)) && dark > 1 ? r[0] : r[1];
            else if (lit)
                c = r[3];
            blend(bmp, x, y, c);
        }
}

void shadow_under(BITMAP *bmp, const Mask &m, int dx, int dy, Col c)
{
    // Must run after the shapes are drawn, since it skips every pixel that already has some alpha.
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++)
            if (m(x - dx, y - dy) && get(bmp, x, y).a == 0)
                put(bmp, x, y, c);
}

// ------------------------------------------------------------- text

void text(BITMAP *bmp, const std::string &s, int x, int y, int colour)
{
    font_draw(bmp, s.c_str(), x, y, colour);
}

int text_width(const std::string &s) { return font_width(s.c_str()); }
int text_height() { return font_height(); }

void text_centre(BITMAP *bmp, const std::string &s, int cx, int y, int colour)
{
    text(bmp, s, cx - text_width(s) / 2, y, colour);
}

Mask text_mask(const std::string &s)
{
    BITMAP *b = canvas(text_width(s) + 1, text_height() + 1);
    text(b, s, 0, 0, rgba(255, 255, 255));
    Mask m(b->w, b->h);
    // Ink is recognised by alpha alone, which relies on the canvas starting out clear.
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++)
            m.set(x, y, get(b, x, y).a > 0);
    destroy_bitmap(b);
    return m;
}

Mask big_text_mask(const std::string &s, int px, int pad, double squeeze)
{
    int w = 0, h = 0;
    std::vector<unsigned char> ink;
    // A failed render yields one clear pixel, so callers simply draw no lettering.
    if (!font_render(s.c_str(), px, w, h, ink))
        return Mask(1, 1);
    int sw = (int)std::ceil(w * squeeze);
    Mask m(sw + 2 * pad, h + 2 * pad);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < sw; x++) {
            // Samples the source column under the middle of each narrowed one. At width 10 and
            // squeeze 0.75 there are 8 columns, and the last computes 7.5 / 0.75 = 10, which the
            // limit pulls back to 9.
            int from = std::min(w - 1, (int)((x + 0.5) / squeeze));
            if (ink[(size_t)y * w + from])
                m.set(x + pad, y + pad);
        }
    return m;
}

void stamp(Mask &into, const Mask &m, int x, int y)
{
    // Only sets pixels, so overlapping stamps join up and clear parts of m erase nothing.
    for (int j = 0; j < m.h; j++)
        for (int i = 0; i < m.w; i++)
            if (m(i, j))
                into.set(x + i, y + j);
}

void title_text(BITMAP *bmp, const std::string &s, int px, int cx, int y, Col top, Col bottom,
                double squeeze, int outline_width)
{
    Mask local = big_text_mask(s, px, 0, squeeze);
    // The mask takes the picture's size, not the lettering's, to leave room for the outline and
    // shadow to grow.
    Mask m(bmp->w, bmp->h);
    stamp(m, local, cx - local.w / 2, y);
    paint_title(bmp, m, top, bottom, outline_width);
}

void paint_title(BITMAP *bmp, const Mask &m, Col top, Col bottom, int outline_width)
{
    Mask rim = m.grown(outline_width, true);
    // a drop shadow, the outline, then the gradient face with a lit top rim
    Mask drop = rim.shifted(1, 2);
    for (int j = 0; j < bmp->h; j++)
        for (int i = 0; i < bmp->w; i++)
            if (drop(i, j) && !rim(i, j))
                blend(bmp, i, j, INK.alpha(140));
    fill(bmp, rim, INK);
    // The range starts inverted so the first ink row sets both ends. It spans the whole mask, so
    // all letters share one gradient.
    int y1 = bmp->h, y2 = 0;
    for (int j = 0; j < bmp->h; j++)
        for (int i = 0; i < bmp->w; i++)
            if (m(i, j)) {
                y1 = std::min(y1, j);
                y2 = std::max(y2, j);
            }
    for (int j = 0; j < bmp->h; j++)
        for (int i = 0; i < bmp->w; i++) {
            if (!m(i, j))
                continue;
            // The step below makes four flat bands at 0, 1/3, 2/3 and 1. For letters 9 rows high,
            // rows 0-1, 2-3, 4-5 and 6-8 share a tone; the last row would reach 4/3 and is capped.
            double t = y2 > y1 ? (double)(j - y1) / (y2 - y1) : 0;
            // banded, not smooth: flat steps read as pixel art
            t = std::min(1.0, std::floor(t * 4) / 3.0);
            Col c = mix(top, bottom, t);
            if (!m(i, j - 1))
                c = lighter(c, 0.6);
            else if (!m(i, j + 1) || !m(i + 1, j))
                c = darker(c, 0.28);
            // The face replaces the ink that filled the whole rim, letters included.
            put(bmp, i, j, c);
        }
}

void round_box(BITMAP *bmp, int x1, int y1, int x2, int y2, int r, int fill,
               int outline)
{
    // outline first, then the fill one pixel inside it
    for (int pass = 0; pass < 2; pass++) {
        int c = pass ? fill : outline, d = pass;
        // The radius shrinks with the inset, so both passes share corner centres: with r = 4 they
        // sit 4 pixels in each time, and the border follows the curve.
        int rr = r - d > 0 ? r - d : 0;
        // Two overlapping bars form a cross and the circles fill its corners. At radius 0 both
        // bars cover the full box, so no circles are needed.
        rectfill(bmp, x1 + d + rr, y1 + d, x2 - d - rr, y2 - d, c);
        rectfill(bmp, x1 + d, y1 + d + rr, x2 - d, y2 - d - rr, c);
        if (rr > 0) {
            circlefill(bmp, x1 + d + rr, y1 + d + rr, rr, c);
            circlefill(bmp, x2 - d - rr, y1 + d + rr, rr, c);
            circlefill(bmp, x1 + d + rr, y2 - d - rr, rr, c);
            circlefill(bmp, x2 - d - rr, y2 - d - rr, rr, c);
        }
    }
}
