// art.h - drawing helpers of the asset builder. Every picture is made here,
// in code, as a 32-bit image with an alpha channel.
//
// The house style: shapes are built as pixel masks, then painted as "parts":
// a one-pixel dark outline around the mask, a flat base colour, a light rim
// towards the top left and a shadow rim towards the bottom right, taken from
// a five-step colour ramp. Parts painted later overlap earlier ones, so the
// outline of a front part separates it from what lies behind it.
#ifndef PACKER_ART_H
#define PACKER_ART_H

#include <allegro.h>
#include <string>
#include <vector>

// ------------------------------------------------------------- colours

struct Col {
    int r = 0, g = 0, b = 0, a = 255;
    Col() = default;
    Col(int r_, int g_, int b_, int a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}
    int packed() const; // for Allegro's 32-bit pictures
    Col alpha(int a_) const { return Col(r, g, b, a_); }
};

Col mix(Col a, Col b, double t); // t = 0 gives a, 1 gives b; alpha mixed too
Col lighter(Col c, double t);    // towards a warm white
Col darker(Col c, double t);     // towards a cool deep purple

// Five tones of one material: 0 deep shadow, 1 shadow, 2 base, 3 light, 4 shine.
struct Ramp {
    Col c[5];
    Ramp() = default;
    explicit Ramp(Col base);
    Ramp(Col deep, Col dark, Col base, Col light, Col shine);
    const Col &operator[](int i) const { return c[i]; }
};

// The outline colour shared by every picture.
extern const Col INK;

// ------------------------------------------------------------- canvas

BITMAP *canvas(int w, int h);
// An opaque or translucent colour for the 32-bit pictures.
int rgba(int r, int g, int b, int a = 255);
// A colour lightened (amount > 0) or darkened (amount < 0), alpha kept.
int shade(int colour, int amount);

Col get(BITMAP *bmp, int x, int y);
// Sets a pixel outright (clipped).
void put(BITMAP *bmp, int x, int y, Col c);
// Lays a pixel over what is there ("over" compositing, keeps alpha right).
void blend(BITMAP *bmp, int x, int y, Col c);
// Lays a whole picture over another at (x, y).
void over(BITMAP *dst, BITMAP *src, int x, int y);
// Nearest-neighbour scaled copy laid over dst.
void over_scaled(BITMAP *dst, BITMAP *src, int x, int y, int w, int h);
// A new picture: src scaled by an integer factor.
BITMAP *scaled(BITMAP *src, int factor);
BITMAP *mirrored(BITMAP *src);

// ------------------------------------------------------------- masks

struct Mask {
    int w, h;
    std::vector<unsigned char> v;
    Mask(int w_, int h_) : w(w_), h(h_), v((size_t)w_ * h_, 0) {}
    bool operator()(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < w && y < h && v[(size_t)y * w + x];
    }
    void set(int x, int y, bool on = true)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            v[(size_t)y * w + x] = on;
    }
    // Shapes add to the mask (on) or cut from it (off). Centres and radii
    // are in pixel units: a pixel counts when its centre is inside.
    Mask &ellipse(double cx, double cy, double rx, double ry, bool on = true);
    Mask &circle(double cx, double cy, double r, bool on = true) { return ellipse(cx, cy, r, r, on); }
    Mask &rect(int x1, int y1, int x2, int y2, bool on = true);
    Mask &rrect(int x1, int y1, int x2, int y2, double r, bool on = true);
    Mask &poly(const std::vector<double> &xy, bool on = true);
    Mask &thick_line(double x1, double y1, double x2, double y2, double width, bool on = true);
    Mask &keep_rows(int y1, int y2); // clears everything outside the rows
    Mask &keep_cols(int x1, int x2);
    Mask &add(const Mask &m, bool on = true);
    Mask &intersect(const Mask &m);
    Mask grown(int by, bool diagonal = true) const;
    Mask shifted(int dx, int dy) const;
    int count() const;
};

// Paints a mask: outline (if ink.a > 0), then the shaded fill. `light` and
// `dark` are the rim widths of the lit and the shadowed side (0 for none).
void part(BITMAP *bmp, const Mask &m, const Ramp &r, Col ink = INK, int light = 1, int dark = 2);
void fill(BITMAP *bmp, const Mask &m, Col c);
void outline(BITMAP *bmp, const Mask &m, Col c, bool diagonal = false);
// Drop shadow: the mask shifted, blended in c, under everything already drawn
// only where the picture is still clear.
void shadow_under(BITMAP *bmp, const Mask &m, int dx, int dy, Col c);

// ------------------------------------------------------------- text

// Text of the builder's own font (the same one that becomes font1).
void text(BITMAP *bmp, const std::string &s, int x, int y, int colour);
void text_centre(BITMAP *bmp, const std::string &s, int cx, int y, int colour);
int text_width(const std::string &s);
int text_height();
// Text in the small font as a mask (ink pixels) of the text's size.
Mask text_mask(const std::string &s);
// Big lettering: the TrueType font at `px` pixels, monochrome, as a mask
// with `pad` clear pixels on every side. `squeeze` narrows it (1 = none).
Mask big_text_mask(const std::string &s, int px, int pad, double squeeze = 1.0);
// Big lettering painted in the title style: outline, gradient fill from
// `top` to `bottom`, a light rim and a drop shadow. Returns the mask used.
void title_text(BITMAP *bmp, const std::string &s, int px, int cx, int y, Col top, Col bottom,
                double squeeze = 1.0, int outline_width = 2);
// The same painting for a lettering mask already placed on the picture.
void paint_title(BITMAP *bmp, const Mask &m, Col top, Col bottom, int outline_width);
// Places a mask onto a bigger one with its top left at (x, y).
void stamp(Mask &into, const Mask &m, int x, int y);

// A rounded box with an outline.
void round_box(BITMAP *bmp, int x1, int y1, int x2, int y2, int r, int fill,
               int outline);

#endif
