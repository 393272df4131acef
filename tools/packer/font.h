// font.h - the game font, rendered from a free TrueType font of the system.
#ifndef PACKER_FONT_H
#define PACKER_FONT_H

#include <allegro.h>
#include <vector>

// Renders characters 32..126; returns false when the TrueType file is missing.
bool font_open(const char *ttf, int pixel_size);
// The glyph grid that the datafile tool turns into a mono font: an 8-bit
// picture, ink 1 on 0, every character boxed by colour 255.
BITMAP *font_grid();
// Draws one line of text with the same glyphs into a 32-bit picture.
void font_draw(BITMAP *bmp, const char *s, int x, int y, int colour);
int font_width(const char *s);
int font_height();
// Renders a line of text from the same TrueType file at another size,
// monochrome: ink is w * h bytes, 1 where a pixel is set. The box holds
// every glyph's ink; false when the font cannot be read.
bool font_render(const char *s, int pixel_size, int &w, int &h, std::vector<unsigned char> &ink);

#endif
