// palette - what the end-to-end tests look for on the screen, read off the
// real packs with the game's own loaders, so the checks follow the art:
// for each picture a colour as it lands on the screen (blended over the
// front-end background exactly as the game blends it) that no other picture
// of the same screen shows, and how many pixels of the picture have it.
// Prints shell assignments:
//
//   NAME="r,g,b"   the colour
//   NAME_N=count   pixels of that colour in the picture (on the buffer)
//   NAME_W, NAME_H the picture's size where a check needs its box
//
// and TEXT_<name>_N / _W for the game's texts in font1. Usage: palette DATA_DIR
//
// `palette --layout` prints the front end's fixed places and its background
// instead (layout.h), without the packs: BUFFER_W, BUFFER_H, BACKGROUND,
// SLOT_ROW_Y, SLOT_ROW_STEP, SIDE_COLUMN_X, SIDE_COLUMN_STEP.
#include <allegro.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>
#include "bonus.h"
#include "drawing.h"
#include "headless.h"
#include "loader.h"
#include "bomb.h"
#include "layout.h"

namespace {

typedef std::map<uint32_t, int> Histogram; // 0xRRGGBB -> pixels

uint32_t rgb_of(uint32_t c) { return getr32(c) << 16 | getg32(c) << 8 | getb32(c); }

uint32_t background()
{
    return (uint32_t)makecol32(BACKGROUND_RGB.r, BACKGROUND_RGB.g, BACKGROUND_RGB.b);
}

enum { PER_PIXEL = -1, OPAQUE = -2 };

// The picture as the game leaves it on the background: under the alpha
// blender (PER_PIXEL), at a uniform opacity (0..255), or copied (OPAQUE).
// Mask-colour pixels are skipped, as the game's drawing skips them.
Histogram drawn(BITMAP *pic, int opacity, uint32_t under = background())
{
    Histogram h;
    for (int y = 0; y < pic->h; y++)
        for (int x = 0; x < pic->w; x++) {
            uint32_t c = (uint32_t)getpixel(pic, x, y);
            if (opacity != OPAQUE && c == (uint32_t)MASK_COLOR_32)
                continue;
            uint32_t out = c;
            if (opacity == PER_PIXEL)
                out = blend32(c, under, (c >> _rgb_a_shift_32) & 0xFF);
            else if (opacity >= 0)
                out = blend32(c, under, (uint32_t)opacity);
            h[rgb_of(out)]++;
        }
    return h;
}

struct Choice {
    uint32_t colour = 0;
    int count = 0;
};

// The commonest colour of `h` that none of `others` shows, nor `also`.
Choice distinct(const Histogram &h, const std::vector<Histogram> &others,
                const std::set<uint32_t> &also = {})
{
    Choice best;
    for (const auto &e : h) {
        bool shared = also.count(e.first) > 0;
        for (const Histogram &o : others)
            shared = shared || o.count(e.first) > 0;
        if (!shared && e.second > best.count)
            best = {e.first, e.second};
    }
    return best;
}

bool failed;

void colour(const char *name, const Choice &c)
{
    if (c.count == 0) {
        std::fprintf(stderr, "palette: no colour of its own for %s\n", name);
        failed = true;
    }
    std::printf("%s=\"%u,%u,%u\"\n%s_N=%d\n", name, c.colour >> 16, c.colour >> 8 & 0xFF,
                c.colour & 0xFF, name, c.count);
}

void size(const char *name, BITMAP *b) { std::printf("%s_W=%d\n%s_H=%d\n", name, b->w, name, b->h); }

// Pixels a text sets in font1, and its width.
void text(const char *name, const char *s)
{
    BITMAP *b = create_bitmap_ex(32, text_length(font1, s) + 8, text_height(font1));
    clear_to_color(b, makecol32(0, 0, 0));
    textout_ex(b, font1, s, 0, 0, makecol32(255, 255, 255), -1);
    int n = 0;
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++)
            n += getpixel(b, x, y) == makecol32(255, 255, 255);
    std::printf("TEXT_%s_N=%d\nTEXT_%s_W=%d\n", name, n, name, text_length(font1, s));
    destroy_bitmap(b);
}

Histogram sum(const std::vector<Histogram> &hs)
{
    Histogram all;
    for (const Histogram &h : hs)
        for (const auto &e : h)
            all[e.first] += e.second;
    return all;
}

void layout()
{
    std::printf("BUFFER_W=%d\nBUFFER_H=%d\n", BUFFER_W, BUFFER_H);
    std::printf("BACKGROUND=\"%d,%d,%d\"\n", BACKGROUND_RGB.r, BACKGROUND_RGB.g, BACKGROUND_RGB.b);
    std::printf("SLOT_ROW_Y=%d\nSLOT_ROW_STEP=%d\n", SLOT_ROW_Y, SLOT_ROW_STEP);
    std::printf("SIDE_COLUMN_X=%d\nSIDE_COLUMN_STEP=%d\n", SIDE_COLUMN_X, SIDE_COLUMN_STEP);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: palette DATA_DIR | palette --layout\n");
        return 2;
    }
    if (std::string(argv[1]) == "--layout") {
        layout();
        return 0;
    }
    // the packs loaded into the pixel order of the game on an X display
    start_as_on_x();
    if (chdir(argv[1]) != 0 || !load_detonix_images() || !load_general_images()) {
        std::fprintf(stderr, "palette: cannot load the packs from %s\n", argv[1]);
        return 1;
    }
    const uint32_t BG = rgb_of(background());
    const uint32_t HINT_GREEN = 0x006400, TEXT_BLUE = 0x000064, LINE = 0xA8A81E;
    const std::set<uint32_t> front_end = {BG, HINT_GREEN, TEXT_BLUE, LINE, 0xFA9600, 0x009600};

    // the title menu: everything at the opacity 250 the fade ends on
    Histogram logo = drawn(intro[0], 250), prompt = drawn(messages[3], 250),
              corner = drawn(messages[4], 250);
    colour("LOGO", distinct(logo, {prompt, corner}, front_end));
    size("LOGO", intro[0]);
    colour("PROMPT", distinct(prompt, {logo, corner}, front_end));
    size("PROMPT", messages[3]);

    // the side selection: markers against each other, the icons, the row
    // of fighters and the bubbles
    BITMAP **sets[8] = {whitedetonix, blackdetonix, pinkdetonix, graydetonix,
                        greendetonix, reddetonix, bluedetonix, yellowdetonix};
    std::vector<Histogram> scenery;
    for (BITMAP *icon : kb_image)
        scenery.push_back(drawn(icon, PER_PIXEL));
    for (BITMAP **set : sets)
        for (int f = 5; f <= 9; f++)
            scenery.push_back(drawn(set[f], PER_PIXEL));
    for (int i = 0; i < 5; i++)
        scenery.push_back(drawn(conversation[i], PER_PIXEL));
    Histogram sided = drawn(ticker[0], PER_PIXEL), unsided = drawn(ticker[1], PER_PIXEL);
    Histogram others = sum(scenery);
    colour("SIDE_MARKER", distinct(sided, {unsided, others}, front_end));
    colour("NONE_MARKER", distinct(unsided, {sided, others}, front_end));
    size("MARKER", ticker[0]);

    // the round card: the panel unscaled, the people standing below it
    std::vector<Histogram> standing;
    for (BITMAP **set : sets)
        standing.push_back(drawn(set[5], PER_PIXEL));
    Histogram panel = drawn(panel1, PER_PIXEL);
    colour("PANEL", distinct(panel, {sum(standing)}, front_end));
    size("PANEL", panel1);

    // the arena: the three tiles against each other and the fighters
    Histogram wall = drawn(brick[0], OPAQUE), brick_tile = drawn(brick[1], OPAQUE),
              floor_tile = drawn(brick[2], OPAQUE);
    Histogram fighters = sum(standing);
    colour("WALL", distinct(wall, {brick_tile, floor_tile, fighters}, {BG}));
    colour("BRICK", distinct(brick_tile, {wall, floor_tile, fighters}, {BG}));
    colour("FLOOR", distinct(floor_tile, {wall, brick_tile, fighters}, {BG}));

    // a colour every set shows, opaque, in its standing frame (so it is the
    // same over any ground) and that nothing it stands on shows
    Choice skin;
    std::vector<Histogram> grounds = {wall, brick_tile, floor_tile, panel};
    for (const BONUS_FRAME &b : BONUS)
        if (b.image)
            grounds.push_back(drawn(b.image, OPAQUE));
    Histogram first_set;
    for (int y = 0; y < whitedetonix[5]->h; y++)
        for (int x = 0; x < whitedetonix[5]->w; x++) {
            uint32_t c = (uint32_t)getpixel(whitedetonix[5], x, y);
            if (c != (uint32_t)MASK_COLOR_32 && geta32(c) == 255)
                first_set[rgb_of(c)]++;
        }
    for (const auto &e : first_set) {
        int least = e.second;
        for (const Histogram &h : standing) {
            auto it = h.find(e.first);
            least = std::min(least, it == h.end() ? 0 : it->second);
        }
        bool on_ground = front_end.count(e.first) > 0;
        for (const Histogram &g : grounds)
            on_ground = on_ground || g.count(e.first) > 0;
        if (!on_ground && least > skin.count)
            skin = {e.first, least};
    }
    colour("SKIN", skin);
    size("FIGHTER", whitedetonix[5]);

    // the texts the front end writes
    std::printf("TEXT_H=%d\n", text_height(font1));
    text("HEADING", "Select Your Detonix!");
    text("HINT", "Use function keys (F1-F8) for add Computer players.");
    text("WINING", "Wining Score");
    text("SCORE", "3");
    text("POSITION", "Position");
    text("REGULAR", "Regular");
    text("ROUND", "Round 1");
    return failed ? 1 : 0;
}
