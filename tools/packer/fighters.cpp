// fighters.cpp - the fighters and the ghost of a fallen one.
//
// A fighter is a stout little demolition worker: a hard hat and overalls in
// the colour of the set, a round face, boots and a satchel of bombs on the
// back. Only the suit colour differs between the eight sets.
#include "art.h"
#include "pictures.h"

namespace {

const Ramp SKIN(Col(250, 204, 164)), BOOTS(Col(96, 66, 54)), HAIR(Col(132, 78, 44)),
    SATCHEL(Col(184, 142, 84));
const Col GOLD(255, 212, 84), CHEEK(246, 138, 138), WHITE(255, 255, 255), MOUTH(150, 60, 60);

// The suit ramp; very dark and very light suits keep readable rims.
Ramp suit_ramp(const Suit &s)
{
    Col base(s.r, s.g, s.b);
    Ramp r(base);
    int lum = (s.r * 3 + s.g * 6 + s.b) / 10;
    if (lum < 80) { // a dark suit: lift the lights so the shape reads
        r.c[3] = mix(base, Col(150, 150, 180), 0.45);
        r.c[4] = mix(base, Col(210, 210, 235), 0.6);
        r.c[1] = darker(base, 0.25);
        r.c[0] = darker(base, 0.45);
    }
    return r;
}

struct Pose {
    int facing;  // 0 up, 1 down, 2 right
    int step;    // 0 standing, 1 half stride, 2 full stride
    int lead;    // +1 first leg leads, -1 the other
    int bob;     // body raised by this many pixels
};

Pose pose_of(int frame)
{
    Pose p;
    p.facing = frame / 5;
    int k = frame % 5;
    p.step = k == 0 ? 0 : (k == 1 || k == 3) ? 1 : 2;
    p.lead = k >= 3 ? -1 : 1;
    p.bob = p.step == 2 ? 1 : 0;
    return p;
}

void ground_shadow(BITMAP *b)
{
    Mask m(40, 40);
    m.ellipse(20, 36, 10.5, 2.6);
    fill(b, m, Col(20, 16, 40, 70));
}

// The satchel of bombs in the box from (x1, y1) to (x2, y2), its corners rounded.
void satchel(BITMAP *b, int x1, int y1, int x2, int y2)
{
    Mask bag(40, 40);
    bag.rrect(x1, y1, x2, y2, 2);
    part(b, bag, SATCHEL, INK, 1, 1);
}

void hand(BITMAP *b, double x, double y, bool far_side)
{
    Mask m(40, 40);
    m.circle(x, y, 2.7);
    Ramp r = SKIN;
    if (far_side)
        r = Ramp(r[0], r[0], r[1], r[2], r[3]);
    part(b, m, r, INK, 1, 1);
}

void boot(BITMAP *b, int x1, int y1, int x2, int y2, bool far_side)
{
    Mask m(40, 40);
    m.rrect(x1, y1, x2, y2, 2);
    Ramp r = BOOTS;
    if (far_side)
        r = Ramp(r[0], r[0], r[1], r[1], r[2]);
    part(b, m, r, INK, 1, 1);
}

void leg(BITMAP *b, double x1, double y1, double x2, double y2, const Ramp &suit, bool far_side)
{
    Mask m(40, 40);
    m.thick_line(x1, y1, x2, y2, 4.2);
    Ramp r = far_side ? Ramp(suit[0], suit[0], suit[1], suit[2], suit[3]) : suit;
    part(b, m, r, INK, 0, 1);
}

// Front and back views share the body; the head differs.
void front_or_back(BITMAP *b, const Ramp &suit, const Pose &p)
{
    int up = p.bob;
    bool front = p.facing == 1;
    // feet: the leading foot steps out towards the way we walk, the other
    // pulls back under the body
    int lf = p.lead * p.step, rf = -lf;
    if (!front)
        lf = -lf, rf = -rf;
    leg(b, 15.5, 30 - up, 15.5, 33 + lf, suit, false);
    leg(b, 24.5, 30 - up, 24.5, 33 + rf, suit, false);
    boot(b, 12, 32 + lf, 18, 36 + lf, false);
    boot(b, 21, 32 + rf, 27, 36 + rf, false);

    // body in overalls
    Mask body(40, 40);
    body.rrect(12, 22 - up, 27, 33 - up, 4);
    part(b, body, suit, INK, 1, 2);
    // belt with a buckle
    for (int x = 13; x <= 26; x++)
        put(b, x, 30 - up, suit[0]);
    if (front) {
        put(b, 19, 30 - up, GOLD);
        put(b, 20, 30 - up, GOLD);
        // a bib pocket
        Mask pocket(40, 40);
        pocket.rect(17, 25 - up, 22, 27 - up);
        outline(b, pocket, suit[1]);
        fill(b, pocket, suit[2]);
    } else {
        // straps of the satchel of bombs, and the satchel itself
        for (int y = 22; y <= 25; y++) {
            put(b, 15, y - up, SATCHEL[0]);
            put(b, 24, y - up, SATCHEL[0]);
        }
        satchel(b, 15, 24 - up, 24, 30 - up);
        for (int x = 16; x <= 23; x++)
            put(b, x, 26 - up, SATCHEL[1]);
        put(b, 19, 27 - up, GOLD);
        put(b, 20, 27 - up, GOLD);
    }
    // hands swing against the feet
    int lh = -lf, rh = -rf;
    hand(b, 10.5, 28.5 - up + lh * 0.5, false);
    hand(b, 29.5, 28.5 - up + rh * 0.5, false);

    // head
    Mask head(40, 40);
    head.ellipse(20, 17 - up, 9.5, 8);
    part(b, head, front ? SKIN : HAIR, INK, 1, 1);
    // the hard hat: dome and brim; seen from behind it hides more of the head
    Mask dome(40, 40);
    dome.ellipse(20, 13.5 - up, 10.5, 9.5).keep_rows(0, 12 - up);
    part(b, dome, suit, INK, 1, 0);
    Mask brim(40, 40);
    if (front)
        brim.rrect(8, 11 - up, 31, 14 - up, 1.5);
    else
        brim.rrect(8, 12 - up, 31, 16 - up, 2);
    part(b, brim, suit, INK, 1, 1);
    // a shine on the dome, clear of its middle
    put(b, 14, 7 - up, suit[4]);
    put(b, 15, 6 - up, suit[4]);
    put(b, 14, 8 - up, suit[3]);
    if (front) {
        // a lamp badge on the brim
        put(b, 19, 12 - up, GOLD);
        put(b, 20, 12 - up, GOLD);
        put(b, 19, 13 - up, Col(230, 160, 50));
        put(b, 20, 13 - up, Col(230, 160, 50));
        // eyes with a glint, rosy cheeks and a small smile
        for (int ex : {15, 23}) {
            for (int y = 16; y <= 19; y++) {
                put(b, ex, y - up, INK);
                put(b, ex + 1, y - up, INK);
            }
            put(b, ex, 16 - up, WHITE);
        }
        put(b, 12, 20 - up, CHEEK);
        put(b, 13, 20 - up, CHEEK);
        put(b, 26, 20 - up, CHEEK);
        put(b, 27, 20 - up, CHEEK);
        put(b, 18, 21 - up, MOUTH);
        put(b, 19, 22 - up, MOUTH);
        put(b, 20, 22 - up, MOUTH);
        put(b, 21, 21 - up, MOUTH);
    } else {
        // ears either side and the nape of the neck under the hair
        for (int ex : {10, 29}) {
            put(b, ex, 18 - up, SKIN[2]);
            put(b, ex, 19 - up, SKIN[1]);
        }
        for (int x = 17; x <= 22; x++)
            put(b, x, 24 - up, SKIN[1]);
    }
}

void profile_right(BITMAP *b, const Ramp &suit, const Pose &p)
{
    int up = p.bob;
    int s = p.lead * (p.step == 2 ? 4 : p.step * 2);
    // far leg, far hand, satchel, body, near leg, near hand, head
    leg(b, 19.5, 30 - up, 19.5 - s, 33, suit, true);
    boot(b, 16 - s, 32, 23 - s, 36, true);
    hand(b, 17.5 + s * 0.75, 28.5 - up, true);
    satchel(b, 8, 22 - up, 15, 31 - up);
    for (int y = 23; y <= 30; y++)
        put(b, 11, y - up, SATCHEL[1]);
    Mask body(40, 40);
    body.rrect(13, 22 - up, 26, 33 - up, 4);
    part(b, body, suit, INK, 1, 2);
    for (int x = 14; x <= 25; x++)
        put(b, x, 30 - up, suit[0]);
    put(b, 24, 30 - up, GOLD);
    leg(b, 20.5, 30 - up, 20.5 + s, 33, suit, false);
    boot(b, 17 + s, 32, 24 + s, 36, false);
    hand(b, 21.5 - s * 0.75, 28.5 - up, false);

    Mask head(40, 40);
    head.ellipse(21, 17 - up, 9, 8);
    part(b, head, SKIN, INK, 1, 1);
    // hair at the back of the head
    Mask back(40, 40);
    back.ellipse(21, 17 - up, 9, 8).keep_cols(0, 18);
    back.rect(19, 15 - up, 20, 17 - up); // a sideburn
    back.intersect(Mask(40, 40).ellipse(21, 17 - up, 9, 8));
    part(b, back, HAIR, Col(0, 0, 0, 0), 0, 1);
    // nose
    Mask nose(40, 40);
    nose.circle(30, 18.5 - up, 1.6);
    part(b, nose, SKIN, INK, 0, 0);
    // hard hat: dome and a visor reaching forward
    Mask dome(40, 40);
    dome.ellipse(20, 13.5 - up, 10.5, 9.5).keep_rows(0, 12 - up);
    part(b, dome, suit, INK, 1, 0);
    Mask brim(40, 40);
    brim.rrect(10, 11 - up, 33, 13 - up, 1.5);
    part(b, brim, suit, INK, 1, 1);
    put(b, 14, 7 - up, suit[4]);
    put(b, 15, 6 - up, suit[4]);
    put(b, 14, 8 - up, suit[3]);
    // eye, cheek, mouth
    for (int y = 16; y <= 19; y++) {
        put(b, 25, y - up, INK);
        put(b, 26, y - up, INK);
    }
    put(b, 25, 16 - up, WHITE);
    put(b, 27, 20 - up, CHEEK);
    put(b, 28, 20 - up, CHEEK);
    put(b, 27, 22 - up, MOUTH);
    put(b, 28, 22 - up, MOUTH);
}

} // namespace

const Suit SUITS[8] = {
    {236, 236, 240}, {58, 58, 72},   {250, 120, 180}, {140, 144, 156},
    {70, 190, 70},   {220, 50, 50},  {60, 105, 235},  {245, 210, 40},
};

BITMAP *fighter_frame(const Suit &suit, int frame)
{
    if (frame >= 15) {
        BITMAP *right = fighter_frame(suit, frame - 5);
        BITMAP *left = mirrored(right);
        destroy_bitmap(right);
        return left;
    }
    BITMAP *b = canvas(40, 40);
    Pose p = pose_of(frame);
    Ramp r = suit_ramp(suit);
    ground_shadow(b);
    if (p.facing == 2)
        profile_right(b, r, p);
    else
        front_or_back(b, r, p);
    return b;
}

// The ghost is drawn at one uniform opacity that falls from about three
// quarters to nothing: every pixel is either drawn or left out, and only the
// contrast inside the picture keeps it readable as it fades over floor,
// bricks or walls. So it gets a bold two-tone outline round a bright body.
BITMAP *ghost_picture()
{
    BITMAP *b = canvas(40, 40);
    Ramp spirit(Col(150, 172, 236), Col(186, 204, 248), Col(228, 236, 255), Col(248, 251, 255),
                Col(255, 255, 255));
    const Col ink(34, 36, 92), rim(92, 104, 188);
    // head and body with a wavy hem of three tails
    Mask body(40, 40);
    body.ellipse(20, 15.5, 12, 11.5).rect(8, 15, 31, 31);
    for (int i = 0; i < 4; i++)
        body.circle(10.5 + i * 6.35, 31.5, 3.0);
    body.rect(8, 33, 31, 37, false);
    for (int i = 0; i < 3; i++)
        body.circle(13.7 + i * 6.35, 34, 2.4, false);
    // little arms raised
    Mask arms(40, 40);
    arms.circle(5.5, 19.5, 2.8).circle(34.5, 19.5, 2.8).thick_line(5.5, 19.5, 9, 23, 3)
        .thick_line(34.5, 19.5, 31, 23, 3);
    Mask all = Mask(40, 40).add(body).add(arms);
    fill(b, all.grown(1, true), ink);
    part(b, arms, spirit, Col(0, 0, 0, 0), 1, 1);
    part(b, body, spirit, Col(0, 0, 0, 0), 2, 2);
    // the inner tone of the outline, just inside the dark one
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++)
            if (all(x, y) && !(all(x - 1, y) && all(x + 1, y) && all(x, y - 1) && all(x, y + 1)))
                put(b, x, y, rim);
    // a halo over the head
    Mask halo(40, 40);
    halo.ellipse(20, 2.5, 7, 2.4).ellipse(20, 2.5, 4.5, 1.0, false);
    fill(b, halo, Col(255, 214, 60));
    // closed, peaceful eyes, rosy cheeks and a little "o" mouth
    for (int ex : {14, 23}) {
        put(b, ex - 1, 15, ink);
        put(b, ex, 16, ink);
        put(b, ex + 1, 16, ink);
        put(b, ex + 2, 16, ink);
        put(b, ex + 3, 15, ink);
    }
    Mask mouth(40, 40);
    mouth.ellipse(20, 21.5, 1.6, 2.1);
    fill(b, mouth, ink);
    for (int cx : {11, 27}) {
        put(b, cx, 19, CHEEK);
        put(b, cx + 1, 19, CHEEK);
    }
    return b;
}
