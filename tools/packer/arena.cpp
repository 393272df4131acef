// arena.cpp - what lies on the arena: tiles, bombs, sparks, flames, bonuses.
#include "art.h"
#include "pictures.h"
#include <cmath>

namespace {

const Ramp &bomb_ramp()
{
    static const Ramp r(Col(22, 20, 38), Col(36, 38, 62), Col(56, 62, 96), Col(92, 104, 150),
                        Col(190, 202, 240));
    return r;
}

// The round bomb body, centred at (cx, cy), into a picture of any size.
void bomb_body(BITMAP *b, double cx, double cy, double r)
{
    Mask m(b->w, b->h);
    m.circle(cx, cy, r);
    part(b, m, bomb_ramp(), INK, 2, 2);
    // a reflected rim light low on the right, a big soft shine up left
    Mask rim(b->w, b->h);
    rim.circle(cx, cy, r - 1.5).circle(cx - 1.5, cy - 1.5, r - 1.5, false).intersect(m);
    fill(b, rim, Col(76, 86, 128));
    Mask shine(b->w, b->h);
    shine.ellipse(cx - r * 0.38, cy - r * 0.42, r * 0.34, r * 0.24);
    fill(b, shine, bomb_ramp()[3]);
    Mask spot(b->w, b->h);
    spot.ellipse(cx - r * 0.42, cy - r * 0.48, r * 0.16, r * 0.11);
    fill(b, spot, bomb_ramp()[4]);
}

// The cap and fuse: the fuse curls from the cap to (fx, fy), lit at its end.
void bomb_fuse(BITMAP *b, double cx, double cy, double r, double fx, double fy, double scale)
{
    double ang = -0.8; // the cap sits up and to the right
    double kx = cx + std::cos(ang) * (r - 1), ky = cy + std::sin(ang) * (r - 1);
    // a cord bending one way and back: a quadratic curve through a side point
    double mx = (kx + fx) / 2 + 2.2 * scale, my = (ky + fy) / 2 + 0.8 * scale;
    double width = 1.4 + 0.8 * scale;
    Mask cord(b->w, b->h);
    double px = kx, py = ky;
    for (int i = 1; i <= 12; i++) {
        double t = i / 12.0, u = 1 - t;
        double qx = u * u * kx + 2 * u * t * mx + t * t * fx;
        double qy = u * u * ky + 2 * u * t * my + t * t * fy;
        cord.thick_line(px, py, qx, qy, width);
        px = qx, py = qy;
    }
    part(b, cord, Ramp(Col(206, 176, 120)), INK, 1, 1);
    // the metal cap
    Mask cap(b->w, b->h);
    double ux = std::cos(ang), uy = std::sin(ang), vx = -uy, vy = ux;
    double hw = 3.4 * scale, hl = 2.4 * scale;
    cap.poly({kx - vx * hw - ux * hl * 0.3, ky - vy * hw - uy * hl * 0.3,
              kx + vx * hw - ux * hl * 0.3, ky + vy * hw - uy * hl * 0.3,
              kx + vx * hw + ux * hl, ky + vy * hw + uy * hl,
              kx - vx * hw + ux * hl, ky - vy * hw + uy * hl});
    part(b, cap, Ramp(Col(150, 156, 178)), INK, 1, 1);
    // the glowing tip
    put(b, (int)fx, (int)fy, Col(255, 236, 140));
    put(b, (int)fx - 1, (int)fy, Col(255, 150, 40));
    put(b, (int)fx, (int)fy + 1, Col(255, 120, 30));
}

const Ramp &grass()
{
    static const Ramp r(Col(52, 96, 52), Col(72, 124, 60), Col(96, 152, 72), Col(120, 174, 84),
                        Col(150, 196, 98));
    return r;
}

void floor_into(BITMAP *b)
{
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 30; x++)
            put(b, x, y, grass()[2]);
    // a faint seam between the cells and a gentle lighter middle
    for (int i = 0; i < 30; i++) {
        put(b, i, 29, grass()[1]);
        put(b, 29, i, grass()[1]);
    }
    Mask mid(30, 30);
    mid.rrect(3, 3, 26, 26, 6).rrect(6, 6, 23, 23, 4, false);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 30; x++)
            if (mid(x, y) && ((x + y) % 4 == 0))
                put(b, x, y, Col(102, 158, 76));
    // grass tufts: a dark blade under a light one
    static const int tufts[][2] = {{5, 7}, {19, 4}, {11, 17}, {23, 20}, {4, 24}, {16, 26}};
    for (auto &t : tufts) {
        put(b, t[0], t[1] + 1, grass()[1]);
        put(b, t[0] + 2, t[1] + 1, grass()[1]);
        put(b, t[0] + 1, t[1], grass()[3]);
        put(b, t[0], t[1], grass()[3]);
        put(b, t[0] + 2, t[1] - 1, grass()[4]);
    }
}

} // namespace

// --------------------------------------------------------------- bombs

BITMAP *bomb_picture()
{
    BITMAP *b = canvas(30, 30);
    Mask shade(30, 30);
    shade.ellipse(14, 27.5, 10, 2.5);
    fill(b, shade, Col(20, 16, 40, 80));
    // the fuse ends at the top right, where the game starts its sparks
    bomb_fuse(b, 14, 17, 10.5, 25, 1, 1.0);
    bomb_body(b, 14, 17, 10.5);
    return b;
}

BITMAP *spark_picture(int kind)
{
    if (kind == 0) {
        BITMAP *b = canvas(3, 3);
        put(b, 1, 0, Col(255, 210, 60, 210));
        put(b, 0, 1, Col(255, 210, 60, 210));
        put(b, 2, 1, Col(255, 210, 60, 210));
        put(b, 1, 2, Col(255, 210, 60, 210));
        put(b, 1, 1, Col(255, 255, 220));
        return b;
    }
    BITMAP *b = canvas(4, 4);
    put(b, 1, 1, Col(255, 240, 170));
    put(b, 2, 1, Col(255, 160, 40));
    put(b, 1, 2, Col(255, 160, 40));
    put(b, 2, 2, Col(240, 90, 30));
    put(b, 0, 1, Col(240, 90, 30, 150));
    put(b, 1, 0, Col(240, 90, 30, 150));
    put(b, 3, 2, Col(200, 60, 30, 110));
    put(b, 2, 3, Col(200, 60, 30, 110));
    return b;
}

// One flame piece: a fireball, white hot in the middle, through yellow and
// orange to a red rim. The explosion lays copies every 15 pixels along its
// arms, so the fireballs overlap by half and billow along each arm, and lays
// the whole cross up to seven times over as it fades. The opacity is a
// density that builds up with every layer: seven passes make a solid beam of
// fire nearly a cell wide, a single pass still shows the hot chain with a
// faint red glow round it.
BITMAP *flame_picture()
{
    BITMAP *b = canvas(30, 30);
    const Col stops[5] = {Col(200, 34, 14), Col(244, 96, 20), Col(255, 176, 40),
                          Col(255, 232, 110), Col(255, 252, 220)};
    const double at[5] = {0.0, 0.2, 0.45, 0.7, 1.0}; // heat of each stop
    const double DENSITY = 1.6;                       // in the middle, per layer
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 30; x++) {
            double r = std::hypot(x - 14.5, y - 14.5) / 15.0;
            if (r >= 1.0)
                continue;
            double heat = 1.0 - r, fall = 1.0 - r * r;
            int k = 0;
            while (k < 3 && heat > at[k + 1])
                k++;
            Col c = mix(stops[k], stops[k + 1], (heat - at[k]) / (at[k + 1] - at[k]));
            c.a = (int)std::lround(255 * (1.0 - std::exp(-DENSITY * fall * fall)));
            if (c.a > 0)
                put(b, x, y, c);
        }
    return b;
}

// --------------------------------------------------------------- tiles

BITMAP *wall_tile()
{
    // a riveted steel block with a bevel: it never breaks
    BITMAP *b = canvas(30, 30);
    Ramp steel(Col(46, 48, 70), Col(78, 84, 110), Col(122, 130, 156), Col(168, 176, 200),
               Col(210, 216, 234));
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 30; x++) {
            Col c = steel[2];
            if (x == 0 || y == 0)
                c = steel[3];
            if (x == 29 || y == 29)
                c = steel[0];
            else if (x >= 27 || y >= 27)
                c = steel[1];
            else if (x <= 2 || y <= 2)
                c = steel[3];
            put(b, x, y, c);
        }
    put(b, 0, 0, steel[4]);
    put(b, 1, 1, steel[4]);
    // the inner face, a touch darker, with a soft diagonal sheen
    for (int y = 5; y <= 24; y++)
        for (int x = 5; x <= 24; x++) {
            Col c = steel[2];
            if (x == 5 || y == 5)
                c = steel[1];
            else if (x == 24 || y == 24)
                c = steel[3];
            else if (x + y < 22)
                c = lighter(steel[2], 0.12);
            put(b, x, y, c);
        }
    // rivets in the corners
    for (int i = 0; i < 4; i++) {
        int rx = (i & 1) ? 26 : 3, ry = (i & 2) ? 26 : 3;
        put(b, rx, ry, steel[0]);
        put(b, rx - 1, ry - 1, steel[4]);
        put(b, rx, ry - 1, steel[3]);
        put(b, rx - 1, ry, steel[3]);
    }
    return b;
}

BITMAP *brick_tile()
{
    // a stack of clay bricks: it crumbles in a blast
    BITMAP *b = canvas(30, 30);
    Ramp clay(Col(92, 36, 30), Col(150, 62, 42), Col(198, 96, 60), Col(228, 140, 90),
              Col(246, 184, 130));
    Col mortar(118, 74, 66);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 30; x++)
            put(b, x, y, mortar);
    const int row_h = 7;
    for (int row = 0; row < 4; row++) {
        int y1 = row * row_h, y2 = y1 + row_h - 2;
        if (row == 3)
            y2 = 27;
        int off = (row & 1) ? 8 : 0;
        for (int bx = off - 16; bx < 30; bx += 16) {
            int x1 = bx, x2 = bx + 14;
            for (int y = y1; y <= y2; y++)
                for (int x = x1; x <= x2; x++) {
                    if (x < 0 || x > 29)
                        continue;
                    Col c = clay[2];
                    if (y == y1)
                        c = clay[3];
                    else if (y == y2)
                        c = clay[1];
                    else if (x == x1)
                        c = clay[3];
                    else if (x == x2)
                        c = clay[1];
                    put(b, x, y, c);
                }
            // speckles in the clay
            int sx = x1 + 4 + row % 3, sy = y1 + 2;
            if (sx >= 0 && sx < 30)
                put(b, sx, sy, clay[1]);
            if (sx + 6 >= 0 && sx + 6 < 30)
                put(b, sx + 6, sy + 2, clay[4]);
        }
    }
    // the stack casts a little shadow at its foot
    for (int x = 0; x < 30; x++) {
        put(b, x, 28, clay[0]);
        put(b, x, 29, Col(60, 28, 30));
    }
    return b;
}

BITMAP *floor_tile()
{
    BITMAP *b = canvas(30, 30);
    floor_into(b);
    return b;
}

// A bonus lies on the floor: the floor tile with a glossy badge on it.
BITMAP *bonus_picture(int code)
{
    BITMAP *b = canvas(30, 30);
    floor_into(b);
    Col tints[4] = {Col(0, 0, 0), Col(226, 66, 40), Col(60, 110, 220), Col(40, 168, 90)};
    Ramp badge(tints[code]);
    Mask shade(30, 30);
    shade.rrect(3, 4, 28, 29, 6);
    fill(b, shade, Col(20, 30, 20, 90));
    Mask m(30, 30);
    m.rrect(2, 2, 27, 27, 6);
    part(b, m, badge, INK, 2, 2);
    // a gloss across the top half
    Mask gloss(30, 30);
    gloss.rrect(5, 4, 24, 9, 3);
    fill(b, gloss, badge[3]);
    Ramp white(Col(246, 244, 236));
    if (code == 1) { // longer flames: a flame with a hot heart
        Mask outer(30, 30);
        outer.circle(15, 18.5, 6.5).poly({8.6, 17.5, 21.4, 17.5, 17.5, 5.0, 15.5, 11.0, 12.5, 7.5});
        part(b, outer, Ramp(Col(255, 200, 60)), INK, 1, 1);
        Mask inner(30, 30);
        inner.circle(15, 20, 3.6).poly({11.4, 19.5, 18.6, 19.5, 15.0, 11.5});
        fill(b, inner, Col(255, 246, 196));
    } else if (code == 2) { // one more bomb: a bomb and a plus
        BITMAP *bomb = canvas(30, 30);
        bomb_fuse(bomb, 12.5, 17.5, 6.5, 18, 8, 0.7);
        bomb_body(bomb, 12.5, 17.5, 6.5);
        over(b, bomb, 0, 0);
        destroy_bitmap(bomb);
        Mask plus(30, 30);
        plus.rect(18, 17, 26, 19).rect(21, 14, 23, 22);
        part(b, plus, white, INK, 0, 0);
    } else { // faster walking: a running shoe with speed lines
        Mask shoe(30, 30);
        shoe.rrect(11, 10, 17, 19, 2).rrect(11, 15, 24, 21, 3);
        part(b, shoe, white, INK, 1, 1);
        Mask sole(30, 30);
        sole.rect(11, 21, 24, 22);
        part(b, sole, Ramp(Col(230, 70, 50)), INK, 0, 0);
        // laces and a wing flash
        put(b, 17, 15, INK);
        put(b, 19, 16, INK);
        put(b, 15, 12, Col(230, 70, 50));
        put(b, 15, 13, Col(230, 70, 50));
        put(b, 14, 14, Col(230, 70, 50));
        Col streak = white[3];
        for (int x = 4; x <= 8; x++)
            put(b, x, 13, streak);
        for (int x = 5; x <= 9; x++)
            put(b, x, 17, streak);
        for (int x = 4; x <= 8; x++)
            put(b, x, 21, streak);
    }
    return b;
}

// The bomb on its own at any size, for the front end.
BITMAP *big_bomb(int size)
{
    BITMAP *b = canvas(size, size);
    double s = size / 30.0;
    bomb_fuse(b, 14 * s, 17 * s, 10.5 * s, 25 * s, 1.5 * s, s);
    bomb_body(b, 14 * s, 17 * s, 10.5 * s);
    return b;
}
