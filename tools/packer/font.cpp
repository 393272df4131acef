// font.cpp - glyphs from a TrueType font, rendered monochrome with FreeType.
#include "font.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <string>
#include <vector>

namespace {

// Glyphs are rasterised once by font_open into a table indexed by character code, which measuring,
// drawing and the glyph grid then read, so font_open has to succeed before them. font_render works
// apart from the table: it takes only the remembered file path and loads the face again at its own
// size.
struct Glyph {
    int advance = 0;
    int left = 0, top = 0; // bitmap offset from the pen and the baseline
    int w = 0, h = 0;
    std::vector<unsigned char> ink; // w * h, 1 = set
};

Glyph glyphs[128];
int ascent, line_height;
std::string font_file;

} // namespace

bool font_open(const char *ttf, int pixel_size)
{
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, ttf, 0, &face))
        return false;
    font_file = ttf;
    FT_Set_Pixel_Sizes(face, 0, pixel_size);
    ascent = (int)(face->size->metrics.ascender >> 6);
    // FreeType gives these metrics in 1/64 pixel and the descender is negative, so subtracting it
    // adds the part below the baseline: 768 and -192 give 960 >> 6 = 15.
    line_height = (int)((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    for (int c = 32; c < 127; c++) {
        // A character that fails to load leaves its table entry untouched; a blank entry still
        // gets a cell one pixel wide.
        if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
            continue;
        FT_GlyphSlot g = face->glyph;
        Glyph &out = glyphs[c];
        out.advance = (int)(g->advance.x >> 6);
        out.left = g->bitmap_left;
        out.top = g->bitmap_top;
        out.w = (int)g->bitmap.width;
        out.h = (int)g->bitmap.rows;
        out.ink.assign(out.w * out.h, 0);
        // Monochrome bitmaps pack eight pixels to a byte, leftmost in the highest bit, with rows
        // pitch bytes apart: x = 10 reads bit 5 of byte 1.
        for (int y = 0; y < out.h; y++)
            for (int x = 0; x < out.w; x++)
                out.ink[y * out.w + x] =
                    (g->bitmap.buffer[y * g->bitmap.pitch + x / 8] >> (7 - x % 8)) & 1;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return true;
}

int font_height() { return line_height; }

// Width of a character cell: its advance, widened to hold all of its ink.
static int cell_width(int c)
{
    const Glyph &g = glyphs[c];
    int w = g.advance;
    if (g.left + g.w > w)
        w = g.left + g.w;
    return w < 1 ? 1 : w;
}

static void put_glyph(BITMAP *bmp, int c, int x, int y, int colour)
{
    const Glyph &g = glyphs[c];
    // A negative left offset would put ink into the previous character's cell, so such a glyph
    // starts at x instead.
    int left = g.left < 0 ? 0 : g.left;
    for (int gy = 0; gy < g.h; gy++)
        for (int gx = 0; gx < g.w; gx++)
            if (g.ink[gy * g.w + gx])
                putpixel(bmp, x + left + gx, y + ascent - g.top + gy, colour);
}

int font_width(const char *s)
{
    int w = 0;
    // Bytes from 127 up count as '?', the same substitution font_draw makes, so the measured width
    // equals the distance its pen travels.
    for (; *s; s++)
        w += cell_width((unsigned char)*s < 127 ? (unsigned char)*s : '?');
    return w;
}

void font_draw(BITMAP *bmp, const char *s, int x, int y, int colour)
{
    for (; *s; s++) {
        int c = (unsigned char)*s < 127 ? (unsigned char)*s : '?';
        put_glyph(bmp, c, x, y, colour);
        x += cell_width(c);
    }
}

BITMAP *font_grid()
{
    // Rounded up so a part-filled last row counts: 95 characters at 16 a row give 110 / 16 = 6.
    const int per_row = 16, rows = (127 - 32 + per_row - 1) / per_row;
    int widest = 0;
    for (int c = 32; c < 127; c++)
        if (cell_width(c) > widest)
            widest = cell_width(c);
    // The extra pixel per cell and at the start keeps a line of 255 between neighbouring boxes,
    // even at the widest character.
    BITMAP *grid = create_bitmap_ex(8, 1 + per_row * (widest + 1), 1 + rows * (line_height + 1));
    clear_to_color(grid, 255);
    for (int c = 32; c < 127; c++) {
        int col = (c - 32) % per_row, row = (c - 32) / per_row;
        int x = 1 + col * (widest + 1), y = 1 + row * (line_height + 1);
        // Only the character's own width is cleared to 0; the rest of the column stays 255, so the
        // box itself records the cell width.
        rectfill(grid, x, y, x + cell_width(c) - 1, y + line_height - 1, 0);
        put_glyph(grid, c, x, y, 1);
    }
    return grid;
}

// The outputs are written only on success; a failed call leaves w, h and ink as they were.
bool font_render(const char *s, int pixel_size, int &w, int &h, std::vector<unsigned char> &ink)
{
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib))
        return false;
    if (FT_New_Face(lib, font_file.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, pixel_size);
    int asc = (int)(face->size->metrics.ascender >> 6);
    int desc = (int)(-face->size->metrics.descender >> 6);
    // first pass: the extent; second pass: the ink
    struct Placed {
        int x, y, gw, gh;
        std::vector<unsigned char> bits;
    };
    std::vector<Placed> placed;
    int pen = 0, left = 0, right = 0, top = 0, bottom = asc + desc;
    FT_UInt previous = 0;
    for (const char *p = s; *p; p++) {
        FT_UInt index = FT_Get_Char_Index(face, (unsigned char)*p);
        // Kerning moves the pen before the glyph is placed. Index 0 means the font lacks the
        // character, so no pair is looked up after one.
        if (previous && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k);
            pen += (int)(k.x >> 6);
        }
        previous = index;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
            continue;
        FT_GlyphSlot g = face->glyph;
        Placed pl;
        pl.x = pen + g->bitmap_left;
        pl.y = asc - g->bitmap_top;
        pl.gw = (int)g->bitmap.width;
        pl.gh = (int)g->bitmap.rows;
        // The bits are copied because the next load reuses the face's single glyph slot.
        pl.bits.assign((size_t)pl.gw * pl.gh, 0);
        for (int y = 0; y < pl.gh; y++)
            for (int x = 0; x < pl.gw; x++)
                pl.bits[(size_t)y * pl.gw + x] =
                    (g->bitmap.buffer[y * g->bitmap.pitch + x / 8] >> (7 - x % 8)) & 1;
        // A space has no bitmap, so it must not stretch the box, yet it still advances the pen
        // below.
        if (pl.gw > 0) {
            left = std::min(left, pl.x);
            right = std::max(right, pl.x + pl.gw);
            top = std::min(top, pl.y);
            bottom = std::max(bottom, pl.y + pl.gh);
        }
        pen += (int)(g->advance.x >> 6);
        placed.push_back(std::move(pl));
    }
    // Trailing spaces count towards the width, since the pen may end beyond the last ink.
    right = std::max(right, pen);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    // trim to the ink rows so callers can place the lettering exactly
    int ink_top = bottom, ink_bottom = top;
    // The limits start crossed, top at the bottom and bottom at the top, so any set pixel pulls
    // them into order.
    for (const Placed &pl : placed)
        for (int y = 0; y < pl.gh; y++)
            for (int x = 0; x < pl.gw; x++)
                if (pl.bits[(size_t)y * pl.gw + x]) {
                    ink_top = std::min(ink_top, pl.y + y);
                    ink_bottom = std::max(ink_bottom, pl.y + y + 1);
                }
    // Still crossed means no ink at all, as with a text of spaces; the untrimmed line height is
    // kept.
    if (ink_bottom <= ink_top)
        ink_top = top, ink_bottom = bottom;
    w = right - left;
    h = ink_bottom - ink_top;
    ink.assign((size_t)w * h, 0);
    for (const Placed &pl : placed)
        for (int y = 0; y < pl.gh; y++)
            for (int x = 0; x < pl.gw; x++) {
                // Moves line coordinates into the trimmed box: with left = -1, a glyph at x = -1
                // lands in column 0.
                int tx = pl.x + x - left, ty = pl.y + y - ink_top;
                if (pl.bits[(size_t)y * pl.gw + x] && tx >= 0 && ty >= 0 && tx < w && ty < h)
                    ink[(size_t)ty * w + tx] = 1;
            }
    return true;
}
