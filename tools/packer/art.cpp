// art.cpp - drawing helpers of the asset builder.
#include "art.h"
#include "font.h"

BITMAP *canvas(int w, int h)
{
    BITMAP *bmp = create_bitmap_ex(32, w, h);
    clear_to_color(bmp, makeacol32(0, 0, 0, 0));
    return bmp;
}

int rgba(int r, int g, int b, int a) { return makeacol32(r, g, b, a); }

static int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

int shade(int colour, int amount)
{
    return makeacol32(clamp255(getr32(colour) + amount), clamp255(getg32(colour) + amount),
                      clamp255(getb32(colour) + amount), geta32(colour));
}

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

void round_box(BITMAP *bmp, int x1, int y1, int x2, int y2, int r, int fill, int outline)
{
    // outline first, then the fill one pixel inside it
    for (int pass = 0; pass < 2; pass++) {
        int c = pass ? fill : outline, d = pass;
        int rr = r - d > 0 ? r - d : 0;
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
