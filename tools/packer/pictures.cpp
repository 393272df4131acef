// pictures.cpp - the game's pictures, drawn in code in one pixel style:
// dark outlines, flat colours with one light and one dark shade.
#include "pictures.h"
#include "art.h"
#include <cmath>

// Draws the sprites, tiles and front end pieces in code, each into a bitmap from canvas() that the
// caller has to destroy. Later shapes cover earlier ones, so the order of the drawing calls is the
// layering. Most outlines come from a shape in the outline colour with a slightly smaller one in
// the fill colour on top. Coordinates are fixed pixels tied to the canvas size, so the two have to
// change together.
static int outline() { return rgba(30, 24, 40); }

// ----------------------------------------------------------------- fighters

// facing: 0 up, 1 down, 2 right, 3 left; pose 0 stands, 1..4 walk.
BITMAP *fighter_frame(const Suit &suit, int frame)
{
    // Five poses to a facing: frame 13 is facing 2, pose 3.
    int facing = frame / 5, pose = frame % 5;
    if (facing == 3) {
        // the left profile is the right profile mirrored
        BITMAP *right = fighter_frame(suit, 10 + pose);
        // Frames 15..19 draw 10..14 and flip them, so the call nests only once. Column x lands on
        // 39 - x: the light stripe at 13..15 of the body ends up at 24..26.
        BITMAP *b = canvas(40, 40);
        draw_sprite_h_flip(b, right, 0, 0);
        destroy_bitmap(right);
        return b;
    }
    BITMAP *b = canvas(40, 40);
    int body = rgba(suit.r, suit.g, suit.b);
    int light = shade(body, 45), dark = shade(body, -55);
    int ol = outline(), skin = rgba(250, 205, 160), boot = rgba(60, 45, 40);

    // walking: legs and arms swing; frames 1,2 one foot forward, 3,4 the other
    int swing = pose == 0 ? 0 : (pose == 1 || pose == 3) ? 2 : 4;
    // side picks the leading foot and swing how far it goes: pose 2 gives swing 4 and side 1, pose
    // 4 gives 4 and -1. bob sinks body, arms and head by one pixel at the widest stride, while the
    // feet ignore it.
    int side = (pose >= 3) ? -1 : 1;
    int bob = (pose == 2 || pose == 4) ? 1 : 0;

    // feet
    if (facing <= 1) {
        // Seen from the front or back, a step lifts one foot by half the swing: in pose 2 lf is 29
        // and rf stays at 31.
        int lf = 31 - (side > 0 ? swing / 2 : 0), rf = 31 - (side < 0 ? swing / 2 : 0);
        rectfill(b, 13, lf, 18, lf + 4, ol);
        rectfill(b, 14, lf + 1, 17, lf + 3, boot);
        rectfill(b, 22, rf, 27, rf + 4, ol);
        rectfill(b, 23, rf + 1, 26, rf + 3, boot);
    } else {
        // In profile the feet slide apart in opposite directions: facing right, pose 2 puts the
        // first at 19..25 and the second at 15..21. The second is drawn last with a lighter boot,
        // so it lies in front where they overlap.
        int dir = facing == 2 ? 1 : -1;
        rectfill(b, 15 + dir * swing * side, 31, 21 + dir * swing * side, 35, ol);
        rectfill(b, 16 + dir * swing * side, 32, 20 + dir * swing * side, 34, boot);
        rectfill(b, 19 - dir * swing * side, 31, 25 - dir * swing * side, 35, ol);
        rectfill(b, 20 - dir * swing * side, 32, 24 - dir * swing * side, 34, shade(boot, 25));
    }
    // body
    int y0 = 19 + bob;
    // Drawn after the feet, so the body hides the tops of the boots, also when one is lifted.
    round_box(b, 11, y0, 28, 32 + bob, 4, body, ol);
    rectfill(b, 13, y0 + 2, 15, y0 + 9, light);
    rectfill(b, 12, y0 + 8, 27, y0 + 9, dark); // belt
    rectfill(b, 18, y0 + 8, 21, y0 + 9, rgba(250, 200, 60));
    // arms
    int arm = facing <= 1 ? swing : 0;
    // The hand rises together with the foot on its own side. In profile arm is 0, so the hands
    // move only with bob.
    circlefill(b, 9, 25 + bob - (side > 0 ? arm / 2 : 0), 3, ol);
    circlefill(b, 9, 25 + bob - (side > 0 ? arm / 2 : 0), 2, skin);
    circlefill(b, 30, 25 + bob - (side < 0 ? arm / 2 : 0), 3, ol);
    circlefill(b, 30, 25 + bob - (side < 0 ? arm / 2 : 0), 2, skin);
    // head: a round helmet in the suit colour with a face window
    int hy = 12 + bob;
    // The helmet comes after the body and overlaps it: standing, it reaches down to row 22 while
    // the body starts at 19.
    circlefill(b, 20, hy, 10, ol);
    circlefill(b, 20, hy, 9, body);
    circlefill(b, 17, hy - 4, 3, light);
    putpixel(b, 20, hy - 10, ol);
    rectfill(b, 19, hy - 13, 21, hy - 11, ol); // antenna
    circlefill(b, 20, hy - 14, 2, rgba(250, 90, 60));
    if (facing == 1) { // down: the face
        round_box(b, 13, hy - 3, 27, hy + 6, 3, skin, ol);
        rectfill(b, 16, hy - 1, 17, hy + 2, ol);
        rectfill(b, 23, hy - 1, 24, hy + 2, ol);
        putpixel(b, 16, hy - 1, rgba(255, 255, 255));
        putpixel(b, 23, hy - 1, rgba(255, 255, 255));
        hline(b, 19, hy + 4, 21, rgba(190, 90, 80));
    } else if (facing == 0) { // up: the back of the helmet
        // Allegro counts 256 angle units to a circle, anticlockwise from the right, so 150..230 is
        // the lower arc, a seam at the bottom of the helmet.
        arc(b, 20, hy + 2, itofix(150), itofix(230), 6, dark);
        rectfill(b, 14, hy + 4, 26, hy + 6, dark);
    } else { // profile
        // The window and the single eye shift from the helmet's centre at x 20 towards the way the
        // fighter looks: facing right, the window spans 19..29 and the eye 26..27.
        int dir = facing == 2 ? 1 : -1;
        int fx = 20 + dir * 3;
        round_box(b, fx - 4, hy - 3, fx + 6 > 30 ? 30 : fx + 6, hy + 6, 3, skin, ol);
        int ex = 20 + dir * 6;
        rectfill(b, ex, hy - 1, ex + 1, hy + 2, ol);
        putpixel(b, ex, hy - 1, rgba(255, 255, 255));
    }
    return b;
}

BITMAP *ghost_picture()
{
    BITMAP *b = canvas(40, 40);
    int ol = rgba(60, 60, 110), body = rgba(235, 240, 255), dim = rgba(190, 200, 235);
    // Head and body are first laid down as one silhouette in the outline colour, then filled one
    // pixel smaller. Filling the circle before the outline rectangle would leave a dark bar across
    // the ghost.
    circlefill(b, 20, 15, 12, ol);
    rectfill(b, 8, 15, 32, 32, ol);
    circlefill(b, 20, 15, 11, body);
    rectfill(b, 9, 15, 31, 31, body);
    for (int i = 0; i < 4; i++) { // wavy hem
        // The circles centre on x 11, 17, 23 and 29 and paint over the outline along the bottom;
        // the pixels cleared at 14, 20, 26 and 32 keep the gaps between the waves open.
        circlefill(b, 11 + i * 6, 32, 3, body);
        putpixel(b, 14 + i * 6, 34, rgba(0, 0, 0, 0));
    }
    rectfill(b, 10, 26, 13, 31, dim);
    circlefill(b, 16, 15, 2, ol);
    circlefill(b, 24, 15, 2, ol);
    ellipsefill(b, 20, 22, 2, 3, ol);
    return b;
}

// ------------------------------------------------------------------- bombs

BITMAP *bomb_picture()
{
    BITMAP *b = canvas(30, 30);
    int ol = outline();
    // fuse from the top right of the bomb up to the corner, where sparks start
    for (int i = 0; i < 7; i++) {
        // Two strokes side by side, light and dark, run from (20, 7) up to (26, 1). They are drawn
        // first so that the cap below covers their lower end.
        putpixel(b, 20 + i, 7 - i, rgba(200, 170, 110));
        putpixel(b, 21 + i, 7 - i, rgba(150, 120, 70));
    }
    circlefill(b, 14, 17, 11, ol);
    circlefill(b, 14, 17, 10, rgba(50, 55, 75));
    // The lighter circles shrink and move up and left, from centre (14, 17) to (10, 13), which
    // makes the ball look lit from that side.
    circlefill(b, 13, 16, 7, rgba(70, 78, 105));
    circlefill(b, 10, 13, 3, rgba(140, 150, 190));
    putpixel(b, 9, 12, rgba(230, 235, 255));
    rectfill(b, 17, 5, 22, 9, ol);
    rectfill(b, 18, 6, 21, 8, rgba(120, 125, 150));
    return b;
}

// Kind 0 is a symmetric yellow cross with a solid centre; other kinds are a red dot with two
// fainter pixels above and to the left.
BITMAP *spark_picture(int kind)
{
    BITMAP *b = canvas(3, 3);
    if (kind == 0) {
        putpixel(b, 1, 0, rgba(255, 200, 40, 200));
        putpixel(b, 0, 1, rgba(255, 200, 40, 200));
        putpixel(b, 2, 1, rgba(255, 200, 40, 200));
        putpixel(b, 1, 2, rgba(255, 200, 40, 200));
        putpixel(b, 1, 1, rgba(255, 255, 200));
    } else {
        putpixel(b, 1, 1, rgba(255, 90, 30));
        putpixel(b, 0, 1, rgba(255, 60, 20, 140));
        putpixel(b, 1, 0, rgba(255, 60, 20, 140));
    }
    return b;
}

// One flame piece: soft-edged, so copies every 15 pixels merge into a beam.
BITMAP *flame_picture()
{
    BITMAP *b = canvas(30, 30);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 30; x++) {
            // The middle of 30 pixels lies between 14 and 15, hence 14.5: the piece is symmetric
            // and looks the same in a beam of either direction.
            double dx = (x - 14.5) / 15.0, dy = (y - 14.5) / 15.0;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d > 1.0)
                continue;
            // d runs from about 0 in the middle to 1 at the rim, which keeps the values within
            // 0..255. At d = 0.5 green is 160, blue 50 and alpha 67; at the rim the colour is red
            // and alpha is 0.
            int r = 255, g = (int)(255 - 190 * d), bl = (int)(200 * (1 - d) * (1 - d));
            int a = (int)(90 * (1.0 - d * d));
            putpixel(b, x, y, rgba(r, g, bl, a));
        }
    return b;
}

// ------------------------------------------------------------------- tiles

BITMAP *wall_tile()
{
    BITMAP *b = canvas(30, 30);
    rectfill(b, 0, 0, 29, 29, rgba(70, 75, 95));
    rectfill(b, 1, 1, 28, 28, rgba(120, 128, 150));
    rectfill(b, 3, 3, 26, 26, rgba(100, 107, 128));
    hline(b, 1, 1, 28, rgba(170, 178, 200));
    vline(b, 1, 1, 28, rgba(170, 178, 200));
    // The dark edges start at 2, so the light ones keep the corner pixels (28, 1) and (1, 28) and
    // the tile looks raised.
    hline(b, 2, 28, 28, rgba(55, 58, 75));
    vline(b, 28, 2, 28, rgba(55, 58, 75));
    // Bit 0 of i picks the column and bit 1 the row, giving one stud near each corner.
    for (int i = 0; i < 4; i++)
        putpixel(b, (i & 1) ? 24 : 5, (i & 2) ? 24 : 5, rgba(60, 64, 80));
    return b;
}

BITMAP *brick_tile()
{
    BITMAP *b = canvas(30, 30);
    int mortar = rgba(120, 70, 50), face = rgba(200, 110, 70), hi = rgba(232, 150, 100);
    rectfill(b, 0, 0, 29, 29, mortar);
    for (int row = 0; row < 4; row++) {
        int y = row * 7 + 1;
        // Odd rows start half a brick to the left, so the joints are staggered. Their first brick
        // is cut to 0..5, the next is 7..19 and the last is cut to 21..29.
        int off = (row & 1) ? -7 : 0;
        for (int x = off; x < 30; x += 14) {
            int x1 = x < 0 ? 0 : x, x2 = x + 12 > 29 ? 29 : x + 12;
            rectfill(b, x1, y, x2, y + 5, face);
            hline(b, x1, y, x2, hi);
        }
    }
    return b;
}

BITMAP *floor_tile()
{
    BITMAP *b = canvas(30, 30);
    rectfill(b, 0, 0, 29, 29, rgba(96, 150, 72));
    // Only the top and left edges are darker; neighbouring tiles then share a grid line one pixel
    // wide instead of two.
    rectfill(b, 0, 0, 29, 0, rgba(84, 134, 62));
    rectfill(b, 0, 0, 0, 29, rgba(84, 134, 62));
    static const int tufts[][2] = {{6, 8}, {20, 5}, {12, 20}, {24, 22}, {4, 25}};
    for (auto &t : tufts) {
        // Three pixels make a small peak: the tuft at (6, 8) also sets (7, 7) and (8, 8).
        putpixel(b, t[0], t[1], rgba(120, 176, 88));
        putpixel(b, t[0] + 1, t[1] - 1, rgba(120, 176, 88));
        putpixel(b, t[0] + 2, t[1], rgba(120, 176, 88));
    }
    return b;
}

BITMAP *bonus_picture(int code)
{
    BITMAP *b = canvas(30, 30);
    int ol = outline();
    round_box(b, 1, 1, 28, 28, 5, rgba(250, 240, 200), ol);
    rectfill(b, 4, 4, 25, 6, rgba(255, 255, 240));
    if (code == 1) { // longer flames: a flame
        // A circle with a triangle on top makes the drop shape; the same pair, smaller and yellow,
        // goes inside it.
        circlefill(b, 15, 18, 7, rgba(230, 60, 20));
        triangle(b, 8, 17, 22, 17, 15, 4, rgba(230, 60, 20));
        circlefill(b, 15, 19, 4, rgba(255, 190, 40));
        triangle(b, 11, 19, 19, 19, 15, 10, rgba(255, 190, 40));
    } else if (code == 2) { // one more bomb: a bomb with a plus
        circlefill(b, 13, 17, 7, ol);
        circlefill(b, 13, 17, 6, rgba(60, 65, 90));
        putpixel(b, 11, 15, rgba(200, 210, 240));
        line(b, 17, 11, 20, 7, rgba(150, 120, 70));
        rectfill(b, 20, 17, 26, 19, rgba(40, 150, 40));
        rectfill(b, 22, 15, 24, 21, rgba(40, 150, 40));
    } else { // faster walking: a winged boot
        rectfill(b, 10, 9, 16, 20, rgba(60, 100, 220));
        rectfill(b, 10, 18, 23, 22, rgba(60, 100, 220));
        hline(b, 10, 23, 23, ol);
        triangle(b, 17, 10, 25, 7, 22, 13, rgba(255, 255, 255));
        line(b, 4, 12, 8, 12, ol);
        line(b, 3, 16, 8, 16, ol);
    }
    return b;
}

// --------------------------------------------------------------- front end

static void caption(BITMAP *b, const char *s, int fill, int rim)
{
    // The box fills the whole bitmap, so the caller's canvas size is the caption's size and has to
    // leave room for the text.
    round_box(b, 0, 0, b->w - 1, b->h - 1, 8, fill, rim);
    int y = (b->h - text_height()) / 2;
    // The shadow, one pixel right and down, goes first so that the white letters stay on top.
    text_centre(b, s, b->w / 2 + 1, y + 1, rgba(0, 0, 0, 120));
    text_centre(b, s, b->w / 2, y, rgba(255, 255, 255));
}

BITMAP *logo_picture()
{
    BITMAP *b = canvas(330, 120);
    round_box(b, 4, 10, 325, 110, 16, rgba(250, 180, 40), outline());
    round_box(b, 12, 18, 317, 102, 12, rgba(220, 70, 40), rgba(255, 230, 150));
    // big letters: the builder's font scaled up
    BITMAP *word = canvas(text_width("DETONIX") + 2, text_height() + 2);
    text(word, "DETONIX", 1, 1, rgba(30, 24, 40));
    text(word, "DETONIX", 0, 0, rgba(255, 245, 220));
    // The word is stretched to a fixed 250 by 70 whatever the font measures, which keeps it inside
    // the inner panel.
    masked_stretch_blit(word, b, 0, 0, word->w, word->h, 40, 26, 250, 70);
    destroy_bitmap(word);
    return b;
}

BITMAP *logo_small_picture() { return caption_picture(0); }
BITMAP *menu_picture() { return caption_picture(1); }

BITMAP *prompt_picture()
{
    BITMAP *b = canvas(210, 28);
    caption(b, "Press ENTER to play", rgba(40, 90, 160), rgba(255, 255, 255));
    return b;
}

BITMAP *corner_picture()
{
    BITMAP *b = canvas(200, 40);
    text(b, "ESC quits", 2, 12, rgba(40, 70, 10));
    return b;
}

BITMAP *key_icon(int which)
{
    BITMAP *b = canvas(80, 36);
    int key = rgba(240, 240, 230), ol = outline();
    // A key cap is 16 by 16. The calls place caps 18 apart, leaving a gap of two pixels, and the
    // lower row ends at 34 within the canvas height of 36.
    auto cap = [&](int x, int y, const char *label) {
        round_box(b, x, y, x + 15, y + 15, 3, key, ol);
        text_centre(b, label, x + 8, y + (16 - text_height()) / 2, ol);
    };
    if (which == 0) {
        cap(32, 1, "^");
        cap(14, 19, "<");
        cap(32, 19, "v");
        cap(50, 19, ">");
    } else if (which == 1) {
        cap(32, 1, "W");
        cap(14, 19, "A");
        cap(32, 19, "S");
        cap(50, 19, "D");
    } else if (which == 2) {
        round_box(b, 10, 14, 70, 34, 8, rgba(70, 70, 90), ol);
        // Drawn after the base, so the stick seems to stand on it.
        rectfill(b, 21, 3, 24, 20, ol);
        circlefill(b, 22, 4, 4, rgba(220, 50, 50));
        circlefill(b, 52, 24, 3, rgba(250, 200, 40));
        circlefill(b, 61, 21, 3, rgba(60, 180, 60));
    } else {
        round_box(b, 8, 2, 52, 28, 3, rgba(200, 200, 210), ol);
        rectfill(b, 12, 6, 48, 24, rgba(40, 120, 150));
        text(b, "CPU", 18, 8, rgba(200, 255, 200));
        rectfill(b, 24, 29, 36, 33, ol);
    }
    return b;
}

BITMAP *marker_picture(int which)
{
    BITMAP *b = canvas(20, 20);
    int ol = outline();
    if (which == 0) {
        circlefill(b, 10, 10, 8, ol);
        circlefill(b, 10, 10, 7, rgba(250, 200, 40));
        circlefill(b, 8, 8, 2, rgba(255, 250, 200));
    } else {
        circlefill(b, 10, 10, 6, ol);
        circlefill(b, 10, 10, 5, rgba(200, 200, 200));
    }
    return b;
}

BITMAP *panel_picture()
{
    BITMAP *b = canvas(140, 44);
    round_box(b, 0, 0, 139, 43, 8, rgba(250, 240, 200, 235), rgba(90, 70, 40));
    // The light line runs from 8 to 131, stopping short of the rounded corners of radius 8.
    hline(b, 8, 3, 131, rgba(255, 255, 240, 240));
    return b;
}

BITMAP *bubble_picture(int which)
{
    // which has to be 0..5: 5 is picked out below, and the rest index this table directly.
    static const char *lines[5] = {"Hi there!", "Let's go!", "Boom!", "Pick me!", "Ready?"};
    const char *s = which == 5 ? "Help!" : lines[which];
    // The bubble grows with its text, with 6 pixels free at the sides and 4 above and below. The
    // canvas gets 5 more rows for the tail.
    int w = text_width(s) + 12, h = text_height() + 8;
    BITMAP *b = canvas(w, h + 5);
    round_box(b, 0, 0, w - 1, h - 1, 5, rgba(255, 255, 255), outline());
    triangle(b, 6, h - 2, 12, h - 2, 6, h + 4, outline());
    // The white triangle starts at h - 2, above the border row h - 1, and so wipes out the border
    // there and opens the tail into the bubble.
    triangle(b, 7, h - 2, 11, h - 2, 7, h + 2, rgba(255, 255, 255));
    text(b, s, 6, 4, outline());
    return b;
}

BITMAP *caption_picture(int which)
{
    // The draw notice needs two lines, so it has a larger box of its own instead of going through
    // caption().
    if (which == 2) {
        BITMAP *b = canvas(110, 90);
        round_box(b, 0, 0, 109, 89, 10, rgba(80, 80, 100), rgba(255, 255, 255));
        text_centre(b, "No winner", 55, 16, rgba(255, 255, 255));
        text_centre(b, "this round", 55, 36, rgba(220, 220, 240));
        return b;
    }
    BITMAP *b = canvas(which == 0 ? 182 : 230, 40);
    caption(b, which == 0 ? "Round won!" : "Match winner!",
            which == 0 ? rgba(40, 120, 200) : rgba(220, 60, 40), rgba(255, 230, 120));
    return b;
}
