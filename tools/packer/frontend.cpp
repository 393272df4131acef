// frontend.cpp - the pictures of the title, the side selection, the round
// cards and the celebrations.
#include "art.h"
#include "pictures.h"
#include <algorithm>
#include <cmath>

namespace {

const Col WHITE(255, 255, 255), PAPER(250, 246, 232), CREAM(255, 244, 200);

// A star-shaped blast: `spikes` points between the outer and inner radii.
Mask burst(int w, int h, double cx, double cy, double rx, double ry, double inner, int spikes,
           double turn)
{
    std::vector<double> xy;
    for (int i = 0; i < spikes * 2; i++) {
        double a = turn + i * M_PI / spikes;
        double k = (i % 2) ? inner : (i % 4 == 0 ? 1.0 : 0.9);
        xy.push_back(cx + std::cos(a) * rx * k);
        xy.push_back(cy + std::sin(a) * ry * k);
    }
    Mask m(w, h);
    m.poly(xy);
    return m;
}

// A mask of every visible pixel of a picture.
Mask mask_of(BITMAP *b)
{
    Mask m(b->w, b->h);
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++)
            m.set(x, y, get(b, x, y).a > 100);
    return m;
}

// A key on a keyboard: a lit top face over a darker side.
void keycap(BITMAP *b, int x, int y, int w, int h)
{
    Mask side(b->w, b->h);
    side.rrect(x, y, x + w - 1, y + h - 1, 2);
    part(b, side, Ramp(Col(150, 146, 160)), INK, 0, 1);
    Mask top(b->w, b->h);
    top.rrect(x + 1, y + 1, x + w - 2, y + h - 4, 2);
    part(b, top, Ramp(Col(238, 236, 226)), Col(0, 0, 0, 0), 1, 1);
}

void key_label(BITMAP *b, const std::string &s, int x, int y, int w, int h)
{
    Mask t = text_mask(s);
    // find the ink's box to centre it on the key face
    int x1 = t.w, x2 = -1, y1 = t.h, y2 = -1;
    for (int j = 0; j < t.h; j++)
        for (int i = 0; i < t.w; i++)
            if (t(i, j)) {
                x1 = std::min(x1, i);
                x2 = std::max(x2, i);
                y1 = std::min(y1, j);
                y2 = std::max(y2, j);
            }
    int ox = x + (w - (x2 - x1 + 1)) / 2 - x1, oy = y + (h - 3 - (y2 - y1 + 1)) / 2 - y1;
    for (int j = 0; j < t.h; j++)
        for (int i = 0; i < t.w; i++)
            if (t(i, j))
                put(b, ox + i, oy + j, INK);
}

// An arrow on a key: dir 0 up, 1 left, 2 down, 3 right.
void key_arrow(BITMAP *b, int x, int y, int w, int h, int dir)
{
    double cx = x + w / 2.0, cy = y + (h - 3) / 2.0;
    double a = dir * M_PI / 2;
    auto at = [&](double u, double v) { // u along the arrow, v across
        double ux = std::sin(a), uy = -std::cos(a);
        if (dir == 1 || dir == 3)
            ux = dir == 1 ? -1 : 1, uy = 0;
        return std::make_pair(cx + ux * u - uy * v, cy + uy * u + ux * v);
    };
    auto p1 = at(4, 0), p2 = at(-1, 4), p3 = at(-1, -4);
    Mask m(b->w, b->h);
    m.poly({p1.first, p1.second, p2.first, p2.second, p3.first, p3.second});
    auto s1 = at(0, 0), s2 = at(-4, 0);
    m.thick_line(s1.first, s1.second, s2.first, s2.second, 2.2);
    fill(b, m, INK);
}

// Text in the small font with a dark rim, for use on coloured plates.
void rimmed_text(BITMAP *b, const std::string &s, int x, int y, Col face, Col rim)
{
    Mask t(b->w, b->h);
    stamp(t, text_mask(s), x, y);
    Mask r = t.grown(1, true);
    fill(b, r, rim);
    fill(b, t, face);
}

// A ribbon banner: a plate with folded tails at both ends.
void banner(BITMAP *b, int x1, int y1, int x2, int y2, const Ramp &cloth)
{
    int h = y2 - y1, tail = h / 2 + 6;
    Ramp back(cloth[0], cloth[0], cloth[1], cloth[2], cloth[3]);
    for (int side = 0; side < 2; side++) {
        Mask t(b->w, b->h);
        double ty1 = y1 + h * 0.35, ty2 = y2 + 6;
        if (side == 0)
            t.poly({(double)x1 + tail, ty1, (double)x1 + tail, ty2, (double)x1 - tail + 6, ty2,
                    (double)x1 - tail + 14, (ty1 + ty2) / 2, (double)x1 - tail + 6, ty1});
        else
            t.poly({(double)x2 - tail, ty1, (double)x2 - tail, ty2, (double)x2 + tail - 6, ty2,
                    (double)x2 + tail - 14, (ty1 + ty2) / 2, (double)x2 + tail - 6, ty1});
        part(b, t, back, INK, 1, 1);
    }
    Mask plate(b->w, b->h);
    plate.rrect(x1, y1, x2, y2, 4);
    part(b, plate, cloth, INK, 2, 2);
    // a stitched line inside the edge
    for (int x = x1 + 4; x <= x2 - 4; x += 2) {
        put(b, x, y1 + 3, cloth[3]);
        put(b, x, y2 - 3, cloth[1]);
    }
}

// A round podium whose top face is centred at (cx, top): a lit top, a
// shaded drum with a trim band, a shadow on the ground; a star on the front
// of the winner's one.
void podium(BITMAP *b, int cx, int top, const Ramp &face, bool star)
{
    const double rx = 32, ry = 5, height = 26;
    Mask shade(b->w, b->h);
    shade.ellipse(cx + 2, top + height + 3, rx + 6, ry + 1);
    fill(b, shade, Col(20, 16, 40, 70));
    Mask drum(b->w, b->h);
    drum.rect((int)(cx - rx), top, (int)(cx + rx), (int)(top + height))
        .ellipse(cx, top + height, rx, ry);
    part(b, drum, face, INK, 0, 2);
    // a darker trim band round the drum
    Mask band(b->w, b->h);
    band.ellipse(cx, top + height - 2, rx, ry).ellipse(cx, top + height - 5, rx, ry, false)
        .intersect(drum);
    fill(b, band, face[1]);
    Mask lid(b->w, b->h);
    lid.ellipse(cx, top, rx, ry);
    part(b, lid, Ramp(face[1], face[2], face[3], face[4], Col(255, 255, 255)), INK, 1, 0);
    if (star) {
        std::vector<double> pts;
        for (int i = 0; i < 10; i++) {
            double a = -M_PI / 2 + i * M_PI / 5, r = (i % 2) ? 3.0 : 7.0;
            pts.push_back(cx + std::cos(a) * r);
            pts.push_back(top + 14 + std::sin(a) * r);
        }
        Mask st(b->w, b->h);
        st.poly(pts);
        part(b, st, Ramp(Col(255, 250, 214)), Col(170, 100, 20), 0, 0);
    }
}

// A w x h picture filled by a plate of the colour, its corners rounded to the
// radius, inked round.
BITMAP *plate_picture(int w, int h, int radius, Col colour)
{
    BITMAP *b = canvas(w, h);
    Mask plate(w, h);
    plate.rrect(1, 1, w - 2, h - 2, radius);
    part(b, plate, Ramp(colour), INK, 2, 2);
    return b;
}

void glints(BITMAP *b, const std::vector<std::pair<int, int>> &at, Col c)
{
    for (auto p : at) {
        int x = p.first, y = p.second;
        put(b, x, y, WHITE);
        put(b, x - 1, y, c);
        put(b, x + 1, y, c);
        put(b, x, y - 1, c);
        put(b, x, y + 1, c);
        blend(b, x - 2, y, c.alpha(120));
        blend(b, x + 2, y, c.alpha(120));
        blend(b, x, y - 2, c.alpha(120));
        blend(b, x, y + 2, c.alpha(120));
    }
}

} // namespace

// ------------------------------------------------------------- the logo

BITMAP *logo_picture()
{
    const int W = 330, H = 132;
    BITMAP *b = canvas(W, H);
    // the blast behind the name
    Mask outer = burst(W, H, 165, 66, 163, 64, 0.76, 13, -M_PI / 2);
    part(b, outer, Ramp(Col(255, 204, 60)), INK, 2, 2);
    Mask inner = burst(W, H, 165, 66, 152, 58, 0.8, 13, -M_PI / 2 + M_PI / 13);
    part(b, inner, Ramp(Col(248, 128, 40)), Col(0, 0, 0, 0), 2, 0);
    Mask heart(W, H);
    heart.ellipse(165, 66, 142, 38);
    part(b, heart, Ramp(Col(214, 50, 44)), Col(0, 0, 0, 0), 2, 0);

    // the name, each letter bobbing a little; the O is a bomb
    const char *letters[7] = {"D", "E", "T", "O", "N", "I", "X"};
    const int bob[7] = {2, -2, 1, 0, -2, 2, -1};
    const int px = 66;
    const double squeeze = 0.86;
    std::vector<Mask> glyph;
    int total = 0, cap = 0;
    for (int i = 0; i < 7; i++) {
        glyph.push_back(big_text_mask(letters[i], px, 0, squeeze));
        cap = std::max(cap, glyph.back().h);
    }
    const int gap = 3;
    int bomb_w = cap + 12;
    for (int i = 0; i < 7; i++)
        total += (i == 3 ? bomb_w : glyph[i].w) + (i ? gap : 0);
    int x = (W - total) / 2, base = 66 - cap / 2 + 2;
    Mask name(W, H);
    int bomb_x = 0;
    for (int i = 0; i < 7; i++) {
        if (i == 3)
            bomb_x = x;
        else
            stamp(name, glyph[i], x, base + bob[i]);
        x += (i == 3 ? bomb_w : glyph[i].w) + gap;
    }
    paint_title(b, name, Col(255, 252, 236), Col(255, 196, 40), 3);

    // the bomb: drawn big, with the same thick rim as the letters
    int size = (int)std::lround((cap + 8) / 0.7);
    BITMAP *bomb = big_bomb(size);
    int bx = bomb_x + bomb_w / 2 - (int)(14.0 / 30 * size), by = 66 - (int)(17.0 / 30 * size) + 2;
    Mask bm(W, H);
    stamp(bm, mask_of(bomb), bx, by);
    Mask bomb_rim = bm.grown(2, true);
    Mask drop = bomb_rim.shifted(1, 2);
    for (int j = 0; j < H; j++)
        for (int i = 0; i < W; i++)
            if (drop(i, j) && !bomb_rim(i, j) && !name.grown(3)(i, j))
                blend(b, i, j, INK.alpha(140));
    fill(b, bomb_rim, INK);
    over(b, bomb, bx, by);
    destroy_bitmap(bomb);
    // sparks at the fuse
    int fx = bx + (int)(25.0 / 30 * size), fy = by + (int)(1.5 / 30 * size);
    glints(b, {{fx + 1, fy - 1}}, Col(255, 220, 80));
    glints(b, {{fx + 5, fy - 4}, {fx - 3, fy - 5}, {fx + 6, fy + 3}}, Col(255, 170, 40));
    // twinkles on the blast
    glints(b, {{38, 36}, {292, 98}, {300, 34}, {52, 100}}, Col(255, 250, 210));
    return b;
}

// Not shown by the game: a lit bomb on its own.
BITMAP *logo_small_picture()
{
    BITMAP *b = big_bomb(64);
    glints(b, {{54, 4}}, Col(255, 200, 60));
    return b;
}

// Not shown by the game: the name on a small plate.
BITMAP *menu_picture()
{
    BITMAP *b = plate_picture(120, 34, 6, Col(232, 78, 46));
    title_text(b, "DETONIX", 22, 60, 8, Col(255, 252, 236), Col(255, 196, 40), 1.0, 1);
    return b;
}

// The desktop's icon: the lit bomb on the title's blast. Small sizes are
// drawn at their own size (the art stays crisp), the big ones are the 64
// pixel one scaled up whole, so they keep the game's chunky pixels.
BITMAP *icon_picture(int size)
{
    if (size > 64 && size % 64 == 0) {
        BITMAP *base = icon_picture(64);
        BITMAP *b = scaled(base, size / 64);
        destroy_bitmap(base);
        return b;
    }
    BITMAP *b = canvas(size, size);
    double s = size / 64.0, c = size / 2.0 - 0.5;
    Mask outer = burst(size, size, c, c, 31 * s, 31 * s, 0.72, 9, -M_PI / 2);
    part(b, outer, Ramp(Col(255, 204, 60)), INK, size >= 48 ? 2 : 1, size >= 48 ? 2 : 0);
    Mask inner = burst(size, size, c, c, 25 * s, 25 * s, 0.74, 9, -M_PI / 2 + M_PI / 9);
    part(b, inner, Ramp(Col(248, 128, 40)), Col(0, 0, 0, 0), 1, 0);
    Mask heart(size, size);
    heart.circle(c, c, 21 * s);
    part(b, heart, Ramp(Col(214, 50, 44)), Col(0, 0, 0, 0), 1, 0);
    // the bomb a little low and left, so its fuse stays inside the blast
    int bomb_size = (int)std::lround(40 * s);
    BITMAP *bomb = big_bomb(bomb_size);
    int bx = (int)std::lround(c - 14.0 / 30 * bomb_size),
        by = (int)std::lround(c - 15.0 / 30 * bomb_size);
    if (size >= 48) { // the title's thick rim; small, it would swallow the bomb
        Mask rim(size, size);
        stamp(rim, mask_of(bomb), bx, by);
        fill(b, rim.grown(1), INK);
    }
    over(b, bomb, bx, by);
    destroy_bitmap(bomb);
    if (size >= 32) {
        int fx = bx + (int)(25.0 / 30 * bomb_size), fy = by + (int)(1.5 / 30 * bomb_size);
        glints(b, {{fx + 1, fy - 1}}, Col(255, 220, 80));
    }
    return b;
}

// ------------------------------------------------------------- side selection

BITMAP *key_icon(int which)
{
    BITMAP *b = canvas(84, 36);
    const int k = 15, s = 16; // key size, key pitch
    if (which == 0) { // the arrow keys
        int x0 = (84 - (2 * s + k)) / 2, y0 = 2;
        keycap(b, x0 + s, y0, k, k);
        key_arrow(b, x0 + s, y0, k, k, 0);
        const int dirs[3] = {1, 2, 3};
        for (int i = 0; i < 3; i++) {
            keycap(b, x0 + i * s, y0 + s + 2, k, k);
            key_arrow(b, x0 + i * s, y0 + s + 2, k, k, dirs[i]);
        }
    } else if (which == 1) { // W A S D, and T lays a bomb
        int x0 = 4, y0 = 2;
        keycap(b, x0 + s, y0, k, k);
        key_label(b, "W", x0 + s, y0, k, k);
        const char *row[3] = {"A", "S", "D"};
        for (int i = 0; i < 3; i++) {
            keycap(b, x0 + i * s, y0 + s + 2, k, k);
            key_label(b, row[i], x0 + i * s, y0 + s + 2, k, k);
        }
        int tx = x0 + 4 * s;
        keycap(b, tx, y0, k, k);
        key_label(b, "T", tx, y0, k, k);
        // the T key lays a bomb: a small one under it
        BITMAP *bomb = big_bomb(18);
        over(b, bomb, tx - 1, y0 + s + 1);
        destroy_bitmap(bomb);
    } else if (which == 2) { // an arcade joystick
        Mask base(84, 36);
        base.rrect(14, 20, 70, 33, 4);
        part(b, base, Ramp(Col(70, 74, 104)), INK, 1, 2);
        for (int x = 17; x <= 67; x++)
            put(b, x, 22, Col(110, 116, 150));
        Mask shaft(84, 36);
        shaft.rect(29, 9, 31, 23);
        part(b, shaft, Ramp(Col(180, 184, 200)), INK, 1, 0);
        Mask collar(84, 36);
        collar.ellipse(30.5, 23, 5, 2);
        part(b, collar, Ramp(Col(50, 52, 76)), INK, 0, 0);
        Mask ball(84, 36);
        ball.circle(30.5, 7.5, 6);
        part(b, ball, Ramp(Col(226, 56, 50)), INK, 2, 2);
        put(b, 28, 4, WHITE);
        put(b, 27, 5, Col(255, 180, 170));
        Col buttons[2] = {Col(250, 204, 48), Col(64, 176, 255)};
        for (int i = 0; i < 2; i++) {
            Mask btn(84, 36);
            btn.ellipse(48.5 + i * 12, 26, 4.5, 3);
            part(b, btn, Ramp(buttons[i]), INK, 1, 1);
        }
    } else { // a computer with a friendly face
        Mask stand(84, 36);
        stand.rect(36, 26, 47, 31).rrect(28, 31, 55, 35, 2);
        part(b, stand, Ramp(Col(170, 168, 180)), INK, 1, 1);
        Mask body(84, 36);
        body.rrect(22, 1, 61, 28, 3);
        part(b, body, Ramp(Col(214, 210, 196)), INK, 1, 2);
        Mask screen(84, 36);
        screen.rrect(26, 4, 57, 23, 2);
        part(b, screen, Ramp(Col(30, 96, 110)), INK, 0, 0);
        for (int y = 6; y <= 21; y += 2) // scan lines
            for (int x = 27; x <= 56; x++)
                put(b, x, y, Col(36, 108, 122));
        Col face(150, 255, 170);
        for (int ex : {35, 46})
            for (int y = 9; y <= 12; y++) {
                put(b, ex, y, face);
                put(b, ex + 1, y, face);
            }
        for (int x = 36; x <= 46; x++)
            put(b, x, 17, face);
        put(b, 35, 16, face);
        put(b, 47, 16, face);
        put(b, 56, 26, Col(90, 220, 90)); // the power light
    }
    return b;
}

// Markers hang from the slot's line, which the game draws over their top row.
BITMAP *marker_picture(int which)
{
    BITMAP *b = canvas(40, 30);
    if (which == 0) { // taking part: a gold medal on a ring
        Mask ring(40, 30);
        ring.ellipse(20, 3.5, 4, 4).ellipse(20, 3.5, 2, 2, false);
        part(b, ring, Ramp(Col(220, 180, 70)), INK, 0, 1);
        Mask medal(40, 30);
        medal.circle(20, 17, 10.5);
        part(b, medal, Ramp(Col(252, 196, 44)), INK, 2, 2);
        // a five-pointed star
        std::vector<double> star;
        for (int i = 0; i < 10; i++) {
            double a = -M_PI / 2 + i * M_PI / 5, r = (i % 2) ? 2.6 : 6.2;
            star.push_back(20 + std::cos(a) * r);
            star.push_back(17.5 + std::sin(a) * r);
        }
        Mask st(40, 30);
        st.poly(star);
        part(b, st, Ramp(Col(255, 246, 190)), Col(190, 120, 30), 0, 0);
    } else { // not taking part: a small dull tag
        Mask ring(40, 30);
        ring.ellipse(20, 3, 2.6, 2.8).ellipse(20, 3, 1.0, 1.1, false);
        part(b, ring, Ramp(Col(150, 150, 150)), INK, 0, 0);
        Mask tag(40, 30);
        tag.rrect(15, 6, 24, 15, 3);
        part(b, tag, Ramp(Col(176, 178, 170)), INK, 1, 1);
        for (int x = 17; x <= 22; x++)
            put(b, x, 10, Col(100, 102, 110));
    }
    return b;
}

// The game writes on the plate at fixed places: "Wining Score" from 5 pixels
// in, "Round 20" from 25, "Position" from 30. A plate 116 wide puts the
// middle of each of them near its own middle; 44 high holds two lines.
BITMAP *panel_picture()
{
    // a paper plate with a tan rim: dark, green and orange text all read on it
    const int W = 116, H = 44;
    BITMAP *b = canvas(W, H);
    Mask outer(W, H);
    outer.rrect(0, 0, W - 1, H - 1, 5);
    Mask face(W, H);
    face.rrect(2, 2, W - 3, H - 3, 3);
    fill(b, outer, INK);
    Mask rim(W, H);
    rim.rrect(1, 1, W - 2, H - 2, 4);
    fill(b, rim, Col(200, 164, 108));
    fill(b, face, PAPER);
    for (int x = 4; x <= W - 5; x++) {
        put(b, x, 2, WHITE);
        put(b, x, H - 3, Col(232, 222, 196));
        put(b, x, H - 4, Col(242, 236, 218));
    }
    return b;
}

BITMAP *bubble_picture(int which)
{
    if (which == 5) { // over a boxed-in fighter: a small worried "!?"
        BITMAP *b = canvas(30, 22);
        Mask m(30, 22);
        m.rrect(1, 1, 28, 16, 5).poly({6, 14, 12, 14, 4.5, 21});
        part(b, m, Ramp(Col(255, 255, 255)), INK, 0, 1);
        Mask t(30, 22);
        Mask word = big_text_mask("!?", 13, 0);
        stamp(t, word, 15 - word.w / 2, 9 - word.h / 2);
        fill(b, t, Col(210, 40, 40));
        return b;
    }
    // Drawn at y = 25, between the heading's text (down to y = 30) and the
    // fighters' hats (from y = 54): the top rows stay clear, the bubble sits
    // below them and its tail points down left at the fighter's head.
    static const char *lines[5] = {"Pick me!", "Let's go!", "Ready!", "Boom time!", "Hi there!"};
    const int TOP = 6, PX = 12;
    Mask word = big_text_mask(lines[which], PX, 0);
    int w = word.w + 10, body = word.h + 4;
    BITMAP *b = canvas(w, TOP + body + 6);
    Mask m(w, TOP + body + 6);
    int bottom = TOP + body - 1;
    m.rrect(1, TOP, w - 2, bottom, 4).poly({3, bottom - 2.0, 10, bottom - 2.0, 1.5, bottom + 6.0});
    part(b, m, Ramp(Col(255, 255, 255)), INK, 0, 1);
    Mask t(w, TOP + body + 6);
    stamp(t, word, 5, TOP + 2);
    fill(b, t, INK);
    return b;
}

BITMAP *caption_picture(int which)
{
    if (which == 2) { // no winner: a card with a ghost that shrugs it off
        BITMAP *b = plate_picture(110, 150, 8, Col(76, 84, 124));
        Mask inner(110, 150);
        inner.rrect(6, 6, 103, 143, 5).rrect(7, 7, 102, 142, 4, false);
        fill(b, inner, Col(118, 128, 176));
        title_text(b, "DRAW", 24, 55, 15, Col(255, 252, 236), Col(255, 196, 40), 1.0, 2);
        BITMAP *ghost = ghost_picture();
        over_scaled(b, ghost, 15, 46, 80, 80);
        destroy_bitmap(ghost);
        rimmed_text(b, "No winner", 55 - text_width("No winner") / 2, 124, WHITE, INK);
        return b;
    }
    // The captions are drawn at y = 100, centred over the winner, who hops
    // at x = 300 and lands with its feet on y = 396; the confetti settles on
    // y = 400. Each caption reaches down to a podium under the landing spot.
    if (which == 0) { // a round won: a blue ribbon, a blue stage
        BITMAP *b = canvas(182, 340);
        banner(b, 14, 4, 167, 40, Ramp(Col(52, 112, 214)));
        title_text(b, "ROUND WON!", 20, 91, 14, Col(255, 255, 255), Col(255, 220, 90), 0.92, 2);
        glints(b, {{8, 6}, {174, 8}}, Col(255, 240, 150));
        podium(b, 320 - 224, 299, Ramp(Col(64, 124, 222)), false);
        return b;
    }
    // the match won: a red ribbon under a crown, the winner's golden podium
    BITMAP *b = canvas(230, 340);
    podium(b, 320 - 200, 299, Ramp(Col(250, 196, 50)), true);
    banner(b, 22, 18, 207, 56, Ramp(Col(214, 52, 44)));
    Mask crown(230, 66);
    crown.poly({99, 19, 99, 5, 106, 11, 115, 1, 124, 11, 131, 5, 131, 19});
    part(b, crown, Ramp(Col(252, 200, 50)), INK, 1, 1);
    put(b, 115, 11, Col(80, 180, 255));
    put(b, 106, 14, Col(255, 80, 90));
    put(b, 124, 14, Col(255, 80, 90));
    title_text(b, "CHAMPION!", 24, 115, 28, Col(255, 252, 236), Col(255, 196, 40), 1.0, 2);
    glints(b, {{14, 12}, {216, 14}, {84, 6}, {148, 6}}, Col(255, 240, 150));
    return b;
}

BITMAP *prompt_picture()
{
    BITMAP *b = plate_picture(210, 32, 12, Col(44, 82, 170));
    std::string a = "Press", c = "to play";
    int kw = text_width("ENTER") + 12;
    int total = text_width(a) + 8 + kw + 8 + text_width(c);
    int x = (210 - total) / 2, ty = (32 - text_height()) / 2;
    rimmed_text(b, a, x, ty, WHITE, INK);
    x += text_width(a) + 8;
    keycap(b, x, 5, kw, 22);
    key_label(b, "ENTER", x, 5, kw, 22);
    x += kw + 8;
    rimmed_text(b, c, x, ty, WHITE, INK);
    return b;
}

// Bottom left of the title: fighters running from a lit bomb.
BITMAP *corner_picture()
{
    BITMAP *b = canvas(250, 45);
    static const int order[5] = {5, 0, 7, 6, 2};
    for (int i = 0; i < 5; i++) {
        BITMAP *f = fighter_frame(SUITS[order[i]], 10 + (i % 2 ? 2 : 4));
        over(b, f, 40 + i * 40, 3 + (i % 2));
        destroy_bitmap(f);
        // a puff of dust behind each
        Mask dust(250, 45);
        dust.circle(44 + i * 40, 38, 2.5).circle(40 + i * 40, 36, 1.6);
        fill(b, dust, Col(240, 236, 200, 150));
    }
    BITMAP *bomb = big_bomb(30);
    over(b, bomb, 4, 13);
    destroy_bitmap(bomb);
    glints(b, {{30, 13}}, Col(255, 200, 60));
    return b;
}
