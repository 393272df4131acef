// What the image packs hold, against what the game indexes and where it
// draws each picture: the objects of each pack, their kinds and depth, every
// picture's size against the room its place leaves, the texts against their
// panels, and the eight colour sets as one set of poses in eight colours.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "harness.h"
#include "bomb.h"
#include "loader.h"
#include "matris.h"

namespace {

int objects_in(DATAFILE *pack)
{
    int n = 0;
    while (pack[n].type != DAT_END)
        n++;
    return n;
}

struct ColourSet {
    const char *name;
    DATAFILE *const *pack;
    BITMAP **frames;
};
const ColourSet SETS[8] = {
    {"white", &data, whitedetonix},  {"black", &data2, blackdetonix},
    {"pink", &data5, pinkdetonix},   {"gray", &data6, graydetonix},
    {"green", &data7, greendetonix}, {"red", &data8, reddetonix},
    {"blue", &data9, bluedetonix},   {"yellow", &data10, yellowdetonix},
};

int alpha_at(BITMAP *b, int x, int y) { return geta32(getpixel(b, x, y)); }
bool clear_at(BITMAP *b, int x, int y) { return getpixel(b, x, y) == MASK_COLOR_32; }

// A picture drawn with its own alpha shows: some pixel at least half opaque.
bool shows(BITMAP *b)
{
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++)
            if (!clear_at(b, x, y) && alpha_at(b, x, y) >= 128)
                return true;
    return false;
}

TEST(Packs, ColourPacksHoldTwentyFramesForTheFighterPlacement)
{
    for (const ColourSet &set : SETS) {
        SCOPED_TRACE(set.name);
        DATAFILE *pack = *set.pack;
        ASSERT_NE(pack, nullptr);
        ASSERT_GE(objects_in(pack), 20);
        for (int f = 0; f < 20; f++) {
            SCOPED_TRACE("frame " + std::to_string(f));
            ASSERT_EQ(pack[f].type, (unsigned)DAT_BITMAP);
            BITMAP *b = (BITMAP *)pack[f].dat;
            EXPECT_EQ(bitmap_color_depth(b), 32);
            // drawn at (bx - 5, by - 5): a 40 x 40 box round the fighter's cell
            EXPECT_LE(b->w, 40);
            EXPECT_LE(b->h, 40);
            EXPECT_TRUE(shows(b));
        }
    }
}

// The game picks frames by index whatever the colour: every set has the same
// shape with the same opacity in each frame, and any two sets tell apart in
// every frame.
TEST(Packs, ColourSetsDifferOnlyInColour)
{
    for (int f = 0; f < 20; f++) {
        SCOPED_TRACE("frame " + std::to_string(f));
        BITMAP *first = SETS[0].frames[f];
        for (const ColourSet &set : SETS) {
            SCOPED_TRACE(set.name);
            BITMAP *b = set.frames[f];
            ASSERT_EQ(b->w, first->w);
            ASSERT_EQ(b->h, first->h);
            int shape_differs = 0;
            for (int y = 0; y < b->h; y++)
                for (int x = 0; x < b->w; x++)
                    shape_differs += clear_at(b, x, y) != clear_at(first, x, y) ||
                                     alpha_at(b, x, y) != alpha_at(first, x, y);
            EXPECT_EQ(shape_differs, 0);
        }
        for (int i = 0; i < 8; i++)
            for (int j = i + 1; j < 8; j++) {
                BITMAP *a = SETS[i].frames[f], *b = SETS[j].frames[f];
                int colour_differs = 0;
                for (int y = 0; y < a->h; y++)
                    for (int x = 0; x < a->w; x++)
                        colour_differs += !(pixel(a, x, y) == pixel(b, x, y));
                EXPECT_GT(colour_differs, 0) << SETS[i].name << " and " << SETS[j].name;
            }
    }
}

TEST(Packs, GeneralPackHoldsTheFontAtElevenAndBitmapsElsewhere)
{
    ASSERT_NE(data3, nullptr);
    ASSERT_EQ(objects_in(data3), 33);
    for (int i = 0; i < 33; i++) {
        SCOPED_TRACE("object " + std::to_string(i));
        if (i == 11) {
            EXPECT_EQ(data3[i].type, (unsigned)DAT_FONT);
            continue;
        }
        ASSERT_EQ(data3[i].type, (unsigned)DAT_BITMAP);
        EXPECT_EQ(bitmap_color_depth((BITMAP *)data3[i].dat), 32);
    }
}

// Each picture, drawn where the game draws it, stays within the room there.
TEST(Packs, PicturesFitWhereTheyAreDrawn)
{
    struct Place {
        const char *what;
        BITMAP *picture;
        int x, y;         // where its top left goes
        int right, bottom; // what it must stay inside (exclusive)
    } places[] = {
        {"bomb on its cell", bombimage, 0, 0, CELL, CELL},
        // the fast explosion folds each cell's pieces within the cell's box
        {"flame piece on its cell", explodeimg, 0, 0, CELL, CELL},
        {"ghost round its fighter's cell", ghost, -5, -5, CELL + 5, CELL + 5},
        {"logo where it arrives", intro[0], 150, 60, 630, 275},
        {"logo where it starts", intro[0], 150, 150, 630, 450},
        {"prompt under the logo", messages[3], 210, 275, 630, 400},
        {"picture at the lower left", messages[4], 10, 400, 630, 450},
        {"round caption", messages[0], 224, 100, 630, 450},
        {"match caption", messages[1], 200, 100, 630, 450},
        {"no-winner card", messages[2], 260, 140, 630, 450},
        {"round card panel", panel1, 250, 187, 630, 360},
        {"arrow keys, left of the columns", kb_image[0], 60, 90, 150, 130},
        {"second layout, left of the columns", kb_image[1], 60, 130, 150, 170},
        {"joystick, left of the columns", kb_image[2], 55, 170, 150, 210},
        {"computer, left of the columns", kb_image[3], 65, 370, 150, 410},
        {"marker in the last column of the last row", ticker[0], 470, 370, 510, 410},
        {"no-side marker in its row", ticker[1], 310, 370, 350, 410},
        // at (bx + 12, by - 24): over the fighter's head, within two cells' width
        {"boxed-in bubble over its fighter", conversation[5], 12, -24, 2 * CELL, 0},
    };
    for (const Place &p : places) {
        SCOPED_TRACE(p.what);
        ASSERT_NE(p.picture, nullptr);
        EXPECT_LE(p.x + p.picture->w, p.right);
        EXPECT_LE(p.y + p.picture->h, p.bottom);
    }
    // the bubbles over the preview row, up to the last column (mx = 8),
    // ending above the first slot's row
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE("bubble " + std::to_string(i));
        EXPECT_LE(170 + 40 * 8 + conversation[i]->w, 630);
        EXPECT_LE(25 + conversation[i]->h, 50 + 40);
    }
}

// Every sprite drawn with its own alpha shows something; the logo, the
// prompt, the lower-left picture and the ghost are drawn at one opacity
// and the tiles copied, so their pixels are either drawn or clear.
TEST(Packs, SpritesShowAndOneOpacityPicturesHaveNoHalfTones)
{
    for (int i = 0; i < 33; i++) {
        if (i == 11)
            continue;
        SCOPED_TRACE("object " + std::to_string(i));
        EXPECT_TRUE(shows((BITMAP *)data3[i].dat));
    }
    BITMAP *whole[] = {intro[0], messages[3], messages[4], ghost, brick[0], brick[1], brick[2]};
    for (BITMAP *b : whole) {
        int half = 0;
        for (int y = 0; y < b->h; y++)
            for (int x = 0; x < b->w; x++)
                half += !clear_at(b, x, y) && alpha_at(b, x, y) != 255;
        EXPECT_EQ(half, 0);
    }
}

// The texts in font1 against the panels behind them.
TEST(Packs, TextsFitTheirPanels)
{
    struct Text {
        const char *text;
        int x, y;               // where the game writes it
        int px, py, pw, ph;     // the panel behind it
    } texts[] = {
        {"Round 20", 275, 198, 250, 187, panel1->w, panel1->h},
        {"Wining Score", 250, 120, 245, 118, panel1->w, panel1->h},
        {"20", 300, 140, 245, 118, panel1->w, panel1->h},
        {"Position", 275, 220, 245, 218, panel1->w, panel1->h},
        {"Regular", 275, 240, 245, 218, panel1->w, panel1->h},
        {"Random", 275, 240, 245, 218, panel1->w, panel1->h},
        {"Select Your Detonix!", 200, 13, 180, 7, 250, 40}, // panel1 stretched
        {"Use function keys (F1-F8) for add Computer players.", 70, 420, 0, 0, 630, 450},
    };
    const int rim = 2; // the panel's frame
    for (const Text &t : texts) {
        SCOPED_TRACE(t.text);
        EXPECT_GE(t.x, t.px + rim);
        EXPECT_GE(t.y, t.py);
        EXPECT_LE(t.x + text_length(font1, t.text), t.px + t.pw - rim);
        EXPECT_LE(t.y + text_height(font1), t.py + t.ph);
    }
}

} // namespace
