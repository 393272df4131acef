// art.h - drawing helpers of the asset builder. Every picture is made here,
// in code, as a 32-bit image with an alpha channel.
#ifndef PACKER_ART_H
#define PACKER_ART_H

#include <allegro.h>
#include <string>

// A new fully transparent 32-bit picture.
BITMAP *canvas(int w, int h);
// An opaque or translucent colour for the 32-bit pictures.
int rgba(int r, int g, int b, int a = 255);
// A colour lightened (amount > 0) or darkened (amount < 0), alpha kept.
int shade(int colour, int amount);
// Text of the builder's own font (the same one that becomes font1).
void text(BITMAP *bmp, const std::string &s, int x, int y, int colour);
void text_centre(BITMAP *bmp, const std::string &s, int cx, int y, int colour);
int text_width(const std::string &s);
int text_height();
// A rounded box with an outline.
void round_box(BITMAP *bmp, int x1, int y1, int x2, int y2, int r, int fill,
               int outline);

#endif
