// front_end_fixture.h - what the front-end tests share: released controls,
// solid stand-in sprites whose colour shows where a picture was drawn, and a
// check that a text stands in a bitmap exactly as written.
#ifndef TEST_FRONT_END_FIXTURE_H
#define TEST_FRONT_END_FIXTURE_H

#include <gtest/gtest.h>
#include "harness.h"
#include "loader.h"

// Puts an opaque one-colour picture in place of an image global while it
// lives; the colour then marks every place the game drew that image.
class SolidSprite {
public:
    SolidSprite(BITMAP *&slot, Rgb colour, int w, int h) : slot(slot), old(slot)
    {
        bmp = create_bitmap_ex(32, w, h);
        clear_to_color(bmp, makeacol32(colour.r, colour.g, colour.b, 255));
        slot = bmp;
    }
    ~SolidSprite()
    {
        slot = old;
        destroy_bitmap(bmp);
    }
    SolidSprite(const SolidSprite &) = delete;
    SolidSprite &operator=(const SolidSprite &) = delete;

private:
    BITMAP *&slot;
    BITMAP *old;
    BITMAP *bmp;
};

// Pixels of exactly `colour` in the box (x, y, w, h) of `bmp`.
inline int count_colour(BITMAP *bmp, int x, int y, int w, int h, Rgb colour)
{
    int n = 0;
    for (int j = y; j < y + h && j < bmp->h; j++)
        for (int i = x; i < x + w && i < bmp->w; i++)
            n += pixel(bmp, i, j) == colour;
    return n;
}

// `text` written in font1 at (x, y) in `colour`: every pixel of the string as
// the font draws it is there, and no other pixel of that colour stands in its
// box or a little past its end (a longer or misspelt text fails both ways).
inline testing::AssertionResult text_at(BITMAP *bmp, int x, int y, const char *text, Rgb colour)
{
    const int tail = 30;
    int w = text_length(font1, text) + tail, h = text_height(font1);
    BITMAP *ref = create_bitmap_ex(32, w, h);
    Rgb other = {colour.r ^ 0x80, colour.g, colour.b};
    clear_to_color(ref, makecol32(other.r, other.g, other.b));
    textout_ex(ref, font1, text, 0, 0, makecol32(colour.r, colour.g, colour.b), -1);
    int glyph = 0, missing = 0, extra = 0;
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            if (x + i >= bmp->w || y + j >= bmp->h)
                continue;
            bool want = pixel(ref, i, j) == colour;
            bool got = pixel(bmp, x + i, y + j) == colour;
            glyph += want;
            missing += want && !got;
            extra += got && !want;
        }
    destroy_bitmap(ref);
    if (glyph == 0)
        return testing::AssertionFailure() << "\"" << text << "\" draws no pixel";
    if (missing || extra)
        return testing::AssertionFailure()
               << "\"" << text << "\" in " << colour << " at (" << x << ", " << y << "): "
               << missing << " of " << glyph << " glyph pixels missing, " << extra
               << " stray pixels of that colour";
    return testing::AssertionSuccess();
}

#endif
