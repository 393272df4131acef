// Fighters: which controls each scheme reads, spawning, walking tick by tick,
// bomb laying, the sprite frame drawn, the caps, the death sequence and the
// boxed-in bubble.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "arena_fixture.h"
#include "probe.h"
#include "bomb.h"
#include "detonix.h"
#include "inputs.h"
#include "loader.h"
#include "main.h"
#include "matris.h"

namespace {

using probe = detonix_probe;

// Sets (1) or releases (0) one control source.
using Source = std::function<void(int)>;

Source keyboard_key(int k)
{
    return [k](int v) { key[k] = v; };
}
Source joy_axis(int n, int axis, bool second)
{
    return [=](int v) {
        JOYSTICK_AXIS_INFO &a = joy[n].stick[0].axis[axis];
        (second ? a.d2 : a.d1) = v;
    };
}
Source joy_stick1(int n)
{
    return [=](int v) { joy[n].stick[1].axis[0].d1 = v; };
}
Source joy_button(int n, int b)
{
    return [=](int v) { joy[n].button[b].b = v; };
}
Source virtual_control(int slot, volatile char DETONIX::*field)
{
    return [=](int v) { detonix[slot].*field = v; };
}

enum Effect { UP, DOWN, LEFT, RIGHT, LAYS_BOMB };

// Each control scheme reads its five controls and nothing else.
TEST(Controls, EachSchemeReadsItsOwnFiveControls)
{
    const int slot = 2, other = 3;
    struct Scheme {
        std::string name;
        char keytype;
        std::vector<std::pair<Source, Effect>> reads;
        std::vector<Source> ignores;
    };
    std::vector<Scheme> schemes = {
        {"computer", 0,
         {{virtual_control(slot, &DETONIX::c_U), UP},
          {virtual_control(slot, &DETONIX::c_D), DOWN},
          {virtual_control(slot, &DETONIX::c_L), LEFT},
          {virtual_control(slot, &DETONIX::c_R), RIGHT},
          {virtual_control(slot, &DETONIX::c_B), LAYS_BOMB}},
         {virtual_control(other, &DETONIX::c_U), virtual_control(other, &DETONIX::c_B),
          keyboard_key(KEY_UP), keyboard_key(KEY_RCONTROL)}},
        {"first keyboard layout", 1,
         {{keyboard_key(KEY_UP), UP},
          {keyboard_key(KEY_DOWN), DOWN},
          {keyboard_key(KEY_LEFT), LEFT},
          {keyboard_key(KEY_RIGHT), RIGHT},
          {keyboard_key(KEY_RCONTROL), LAYS_BOMB}},
         {keyboard_key(KEY_W), keyboard_key(KEY_D), keyboard_key(KEY_T),
          keyboard_key(KEY_LCONTROL), joy_axis(0, 1, false)}},
        {"second keyboard layout", 2,
         {{keyboard_key(KEY_W), UP},
          {keyboard_key(KEY_S), DOWN},
          {keyboard_key(KEY_A), LEFT},
          {keyboard_key(KEY_D), RIGHT},
          {keyboard_key(KEY_T), LAYS_BOMB}},
         {keyboard_key(KEY_UP), keyboard_key(KEY_RIGHT), keyboard_key(KEY_RCONTROL),
          keyboard_key(KEY_LCONTROL)}},
    };
    for (int n : {0, 2, 5}) {
        Scheme s{"joystick " + std::to_string(n), char(3 + n),
                 {{joy_axis(n, 1, false), UP},
                  {joy_axis(n, 1, true), DOWN},
                  {joy_axis(n, 0, false), LEFT},
                  {joy_axis(n, 0, true), RIGHT},
                  {joy_button(n, 3), LAYS_BOMB}},
                 {joy_stick1(n), joy_button(n, 0), joy_button(n, 2), keyboard_key(KEY_UP)}};
        for (int m : {1, 4})
            if (m != n) {
                s.ignores.push_back(joy_axis(m, 1, false));
                s.ignores.push_back(joy_axis(m, 0, true));
                s.ignores.push_back(joy_button(m, 3));
            }
        schemes.push_back(s);
    }

    DETONIX &f = detonix[slot];
    // a fresh fighter on (3, 3) with open floor round it, one control scan
    auto press = [&](const Scheme &s, const Source &src) {
        open_arena();
        f.initialize(3, 3, s.keytype == 0, s.keytype);
        src(1);
        f.keyscan();
        src(0);
    };
    for (const Scheme &s : schemes) {
        SCOPED_TRACE(s.name);
        for (size_t i = 0; i < s.reads.size(); i++) {
            SCOPED_TRACE(testing::Message() << "control " << i);
            press(s, s.reads[i].first);
            Effect e = s.reads[i].second;
            EXPECT_EQ(f.xr, 3 + (e == RIGHT) - (e == LEFT));
            EXPECT_EQ(f.yr, 3 + (e == DOWN) - (e == UP));
            EXPECT_EQ(f.status.currentbomb, e == LAYS_BOMB);
            EXPECT_EQ(matris[3][3], e == LAYS_BOMB ? 99 : 2);
        }
        for (size_t i = 0; i < s.ignores.size(); i++) {
            SCOPED_TRACE(testing::Message() << "foreign control " << i);
            press(s, s.ignores[i]);
            EXPECT_EQ(f.xr, 3);
            EXPECT_EQ(f.yr, 3);
            EXPECT_EQ(f.status.currentbomb, 0);
        }
    }
}

class Fighters : public testing::Test {
protected:
    void SetUp() override
    {
        open_arena();
        only_fighter(0);
        frames.dress(f);
    }
    void TearDown() override
    {
        for (int k = 0; k < KEY_MAX; k++)
            key[k] = 0;
    }
    // The sprite frame the fighter is drawn with, read back from the buffer.
    int drawn_frame()
    {
        clear_bitmap(buffer);
        f.render(buffer);
        return PaintedFrames::which(pixel(buffer, (int)f.bx, (int)f.by));
    }
    // `n` control ticks, four move ticks after each (as many as fit in its 30 ms)
    void control_ticks(int n)
    {
        for (int t = 0; t < n; t++) {
            keyboard();
            for (int m = 0; m < 4; m++)
                moveeffect();
        }
    }
    DETONIX &f = detonix[0];
    PaintedFrames frames;
};

TEST_F(Fighters, SpawnClearsBricksOnAndBesideTheCellNotWalls)
{
    matris[1][1] = matris[2][1] = matris[1][2] = 1;
    matris[3][1] = matris[1][3] = 1; // two cells away: not touched
    f.initialize(1, 1, false, 1);
    EXPECT_EQ(matris[1][1], 2);
    EXPECT_EQ(matris[2][1], 2);
    EXPECT_EQ(matris[1][2], 2);
    EXPECT_EQ(matris[0][1], 0);
    EXPECT_EQ(matris[1][0], 0);
    EXPECT_EQ(matris[3][1], 1);
    EXPECT_EQ(matris[1][3], 1);
}

// A new round starts from the cell exactly; what the round set-up owns, and
// the facing, carry over.
TEST_F(Fighters, InitializeResetsTheRoundAndKeepsTheRest)
{
    f.initialize(5, 5, false, 1);
    key[KEY_LEFT] = 1;
    keyboard();
    for (int t = 0; t < 13; t++)
        moveeffect(); // stopped mid-step, facing left
    key[KEY_LEFT] = 0;
    f.deadanim = true;
    f.dead = true;
    f.status = {4, 3, 4, 2.6};
    f.AI_TARGET = 6;
    f.AI_WAIT = 9;
    f.myscore = 2;
    f.space_lock = true;
    f.c_B = 1;

    f.initialize(3, 7, true, 0);
    EXPECT_EQ(f.bx, 90.0);
    EXPECT_EQ(f.by, 210.0);
    EXPECT_EQ(f.xr, 3);
    EXPECT_EQ(f.yr, 7);
    EXPECT_FALSE(f.dead);
    EXPECT_FALSE(f.deadanim);
    EXPECT_TRUE(f.enable_key);
    EXPECT_TRUE(f.computer_player);
    EXPECT_EQ(f.status.maxbomb, 1);
    EXPECT_EQ(f.status.currentbomb, 0);
    EXPECT_EQ(f.status.bombskill, 1);
    EXPECT_EQ(f.status.moveskill, 1.0);
    EXPECT_EQ(probe::imagecount(f), 0);
    EXPECT_EQ(probe::imageway(f), 2);
    EXPECT_EQ(f.AI_TARGET, 6);
    EXPECT_EQ(f.AI_WAIT, 9);
    EXPECT_EQ(f.myscore, 2);
    EXPECT_TRUE(f.space_lock);
    EXPECT_EQ(f.c_B, 1);
    EXPECT_EQ(drawn_frame(), 15); // standing, facing left
}

// At speed 1.0 a step right from bx = 30 rests at 59 after 29 move ticks,
// the next at 89 after 30 more; a held direction is taken up again only on
// the control tick after the fighter has come to rest.
TEST_F(Fighters, WalksTickByTickAndRestsShortOfTheCell)
{
    f.initialize(1, 1, false, 1);
    key[KEY_RIGHT] = 1;
    keyboard();
    ASSERT_EQ(f.xr, 2);
    int tick = 0;
    std::vector<int> steps_at; // move ticks after which a step was taken
    while (tick < 61) {
        moveeffect();
        tick++;
        if (tick == 29) {
            EXPECT_EQ(f.bx, 59.0);
        }
        if (tick == 60) {
            EXPECT_EQ(f.bx, 89.0);
        }
        int before = f.xr;
        keyboard(); // more often than in a round: must change nothing mid-step
        if (f.xr != before)
            steps_at.push_back(tick);
    }
    EXPECT_EQ(steps_at, (std::vector<int>{30, 61}));
    EXPECT_EQ(f.bx, 89.0);
    EXPECT_EQ(f.by, 30.0);
    key[KEY_RIGHT] = 0;
    for (int t = 0; t < 40; t++) {
        moveeffect();
        keyboard();
    }
    EXPECT_EQ(f.xr, 4);
    EXPECT_EQ(f.bx, 119.0);
}

TEST_F(Fighters, UpAndRightHeldWithTheCellAboveBlockedGoesNowhere)
{
    f.initialize(5, 5, false, 2);
    matris[5][4] = 1;
    key[KEY_W] = 1;
    key[KEY_D] = 1;
    control_ticks(10);
    EXPECT_EQ(f.xr, 5);
    EXPECT_EQ(f.yr, 5);
    EXPECT_EQ(f.bx, 150.0);
    EXPECT_EQ(f.by, 150.0);
}

// Picking up the speed bonus mid-step speeds up the very next move tick.
TEST_F(Fighters, SpeedBonusMidStepCountsFromTheNextMoveTick)
{
    f.initialize(3, 3, false, 1);
    bonusmatris[4][3] = 3;
    key[KEY_RIGHT] = 1;
    keyboard();
    key[KEY_RIGHT] = 0;
    for (int t = 0; t < 10; t++)
        moveeffect();
    ASSERT_EQ(f.bx, 100.0);
    check_bonus(0); // the bonus lies on the cell it walks to
    EXPECT_EQ(bonusmatris[4][3], 0);
    moveeffect();
    EXPECT_NEAR(f.bx, 101.2, 1e-9);
    moveeffect();
    EXPECT_NEAR(f.bx, 102.4, 1e-9);
}

// Held down, even while walking on to other cells, the bomb control lays one
// bomb; the next needs a release and a new press, and never on a bomb.
TEST_F(Fighters, HeldBombControlLaysOneBomb)
{
    f.initialize(3, 3, false, 1);
    f.status.maxbomb = 3;
    key[KEY_RCONTROL] = 1;
    key[KEY_RIGHT] = 1;
    control_ticks(40);
    key[KEY_RIGHT] = 0;
    ASSERT_GE(f.xr, 6);
    EXPECT_EQ(f.status.currentbomb, 1);
    EXPECT_EQ(matris[3][3], 99);
    EXPECT_TRUE(bombedmatris[3][3]);
    EXPECT_EQ(f.bomb[0].xpos, 90);
    EXPECT_EQ(f.bomb[0].ypos, 90);
    EXPECT_EQ(f.bomb[0].countdown, 100);
    EXPECT_EQ(f.bomb[0].bombpower, 2);
    const int x = f.xr;
    key[KEY_RCONTROL] = 0;
    keyboard();
    key[KEY_RCONTROL] = 1;
    keyboard();
    EXPECT_EQ(f.status.currentbomb, 2);
    EXPECT_EQ(matris[x][3], 99);
    // released and pressed again on the same cell: it already holds a bomb
    key[KEY_RCONTROL] = 0;
    keyboard();
    key[KEY_RCONTROL] = 1;
    keyboard();
    EXPECT_EQ(f.status.currentbomb, 2);
}

// A press while all bombs are out lays nothing and still counts as a press:
// after the bomb is back, only a new press lays the next one.
TEST_F(Fighters, PressAtFullAllowanceNeedsReleaseAfterTheBombIsBack)
{
    f.initialize(3, 3, false, 1);
    key[KEY_RCONTROL] = 1;
    keyboard();
    key[KEY_RCONTROL] = 0;
    key[KEY_DOWN] = 1;
    moveeffect();
    keyboard(); // steps off the bomb to (3, 4)
    key[KEY_DOWN] = 0;
    ASSERT_EQ(f.yr, 4);
    key[KEY_RCONTROL] = 1;
    keyboard(); // all bombs out: nothing
    EXPECT_EQ(f.status.currentbomb, 1);
    EXPECT_EQ(matris[3][4], 2);
    for (int frame = 1; frame <= 141; frame++) {
        render_detonix(0);
        keyboard(); // still held
        clear_flames();
    }
    EXPECT_EQ(f.status.currentbomb, 0);
    EXPECT_EQ(matris[3][4], 2);
    key[KEY_RCONTROL] = 0;
    keyboard();
    key[KEY_RCONTROL] = 1;
    keyboard();
    EXPECT_EQ(f.status.currentbomb, 1);
    EXPECT_EQ(matris[3][4], 99);
}

// Mid-step the cell is already the destination: the bomb lands there. The
// newer bomb takes slot 0, the older moves to slot 1 as it was.
TEST_F(Fighters, BombMidStepLandsOnTheDestinationNewestInSlotZero)
{
    f.initialize(3, 3, false, 1);
    f.status.maxbomb = 2;
    key[KEY_RCONTROL] = 1;
    keyboard();
    key[KEY_RCONTROL] = 0;
    for (int frame = 0; frame < 30; frame++)
        render_detonix(0);
    BOMB older = f.bomb[0];
    key[KEY_RIGHT] = 1;
    moveeffect();
    keyboard();
    key[KEY_RIGHT] = 0;
    for (int t = 0; t < 8; t++)
        moveeffect();
    ASSERT_EQ(f.xr, 4);
    ASSERT_LT(f.bx, 100.0); // still nearer the cell it left
    key[KEY_RCONTROL] = 1;
    keyboard();
    EXPECT_EQ(f.status.currentbomb, 2);
    EXPECT_EQ(matris[4][3], 99);
    EXPECT_EQ(matris[3][3], 99);
    EXPECT_EQ(f.bomb[0].xpos, 4 * CELL);
    EXPECT_EQ(f.bomb[0].countdown, 100);
    EXPECT_EQ(f.bomb[0].owner_count, &f.status.currentbomb);
    const BOMB &moved = f.bomb[1];
    EXPECT_EQ(moved.xpos, older.xpos);
    EXPECT_EQ(moved.ypos, older.ypos);
    EXPECT_EQ(moved.countdown, 70);
    EXPECT_EQ(moved.countdown, older.countdown);
    EXPECT_EQ(moved.explode_count, older.explode_count);
    EXPECT_EQ(moved.bombpower, older.bombpower);
    EXPECT_EQ(moved.owner_count, older.owner_count);
    for (int i = 0; i < 30; i++) {
        EXPECT_EQ(moved.particles[i].xpos, older.particles[i].xpos);
        EXPECT_EQ(moved.particles[i].yspeed, older.particles[i].yspeed);
    }
}

// Facing and walking phase pick the frame: groups up 0, down 5, right 10,
// left 15; within a group phases 0..7 show 0 1 2 1 0 3 4 3.
TEST_F(Fighters, FacingAndPhasePickTheFrame)
{
    f.initialize(5, 5, false, 1);
    struct Row {
        int imageway;
        int frames[8];
    } table[] = {
        {0, {5, 6, 7, 6, 5, 8, 9, 8}},
        {1, {0, 1, 2, 1, 0, 3, 4, 3}},
        {2, {15, 16, 17, 16, 15, 18, 19, 18}},
        {3, {10, 11, 12, 11, 10, 13, 14, 13}},
    };
    for (const Row &r : table)
        for (int phase = 0; phase < 8; phase++) {
            probe::imageway(f) = r.imageway;
            probe::imagecount(f) = phase;
            EXPECT_EQ(drawn_frame(), r.frames[phase])
                << "facing " << r.imageway << ", phase " << phase;
        }
}

// The two poses reached by walking: left in phase 6, and at rest after a step
// down that ends in phase 0.
TEST_F(Fighters, WalkingPosesAreDrawnWithTheirFrames)
{
    f.initialize(9, 5, false, 1);
    probe::imagecount(f) = 0;
    probe::count(f) = 0;
    key[KEY_LEFT] = 1;
    int ticks = 0;
    while (probe::imagecount(f) != 6 && ticks < 200) {
        moveeffect();
        keyboard();
        ticks++;
    }
    key[KEY_LEFT] = 0;
    ASSERT_EQ(probe::imagecount(f), 6);
    EXPECT_EQ(probe::imageway(f), 2);
    EXPECT_EQ(drawn_frame(), 19);

    f.initialize(5, 5, false, 1);
    probe::imagecount(f) = 4; // four phase changes on one cell's walk: back to 0
    probe::count(f) = 0;
    key[KEY_DOWN] = 1;
    keyboard();
    key[KEY_DOWN] = 0;
    for (int t = 0; t < 35; t++)
        moveeffect();
    ASSERT_TRUE(f.enable_key);
    ASSERT_EQ(probe::imagecount(f), 0);
    EXPECT_EQ(probe::imageway(f), 0);
    EXPECT_EQ(drawn_frame(), 5);
}

// Raised abilities stay in force until the next draw, which cuts them back.
TEST_F(Fighters, CapsApplyAtTheNextDraw)
{
    f.initialize(3, 3, false, 1);
    f.status.moveskill = 3.2;
    f.status.maxbomb = 6;
    f.status.bombskill = 5;
    f.status.currentbomb = 5;
    key[KEY_RIGHT] = 1;
    key[KEY_RCONTROL] = 1;
    keyboard();
    key[KEY_RIGHT] = 0;
    moveeffect();
    EXPECT_NEAR(f.bx, 93.2, 1e-9);
    EXPECT_EQ(f.status.currentbomb, 6); // a sixth bomb in the window
    EXPECT_EQ(f.bomb[0].bombpower, 6);
    f.render(buffer);
    EXPECT_EQ(f.status.moveskill, 3.0);
    EXPECT_EQ(f.status.maxbomb, 5);
    EXPECT_EQ(f.status.bombskill, 4);
    moveeffect();
    EXPECT_NEAR(f.bx, 96.2, 1e-9);
}

// Hit in phase 5: 24 frames of the walking-down cycle, then 96 ghost frames
// rising 2 px and fading from 189 by 2, then out of the round.
TEST_F(Fighters, DeathSequenceFlailsThenFadesAndRises)
{
    const Rgb grey = {200, 200, 200};
    SwapPicture g(ghost, solid(30, 30, grey.r, grey.g, grey.b));
    BITMAP *scratch = create_bitmap(4, 4);
    // the ghost's colour over black at opacity a
    auto ghost_at = [&](int a) {
        clear_bitmap(scratch);
        set_trans_blender(255, 255, 255, a);
        draw_trans_sprite(scratch, ghost, 0, 0);
        return pixel(scratch, 1, 1);
    };
    set_trans_blender(255, 255, 255, 0);
    ASSERT_FALSE(alpha_blender_in_force()); // the check can tell the blenders apart

    f.initialize(5, 7, false, 1);
    probe::imagecount(f) = 5;
    probe::imageway(f) = 3;
    f.deadanim = true;
    const int cycle[8] = {5, 6, 7, 6, 5, 8, 9, 8};
    int frame = 0;
    for (int counter = 6; counter <= 29; counter++) {
        SCOPED_TRACE(testing::Message() << "flailing, counter " << counter);
        frame++;
        EXPECT_EQ(drawn_frame(), cycle[counter % 8]);
        EXPECT_EQ(probe::imagecount(f), counter);
        EXPECT_EQ(f.by, 210.0);
        EXPECT_FALSE(f.dead);
        EXPECT_TRUE(alpha_blender_in_force());
    }
    EXPECT_EQ(frame, 24);
    for (int k = 0; k < 96; k++) {
        SCOPED_TRACE(testing::Message() << "ghost frame " << k + 1);
        frame++;
        double by = f.by;
        Rgb expect = ghost_at(189 - 2 * k < 0 ? 0 : 189 - 2 * k);
        clear_bitmap(buffer);
        f.render(buffer);
        EXPECT_EQ(pixel(buffer, (int)f.bx - 4, (int)(by - 5) + 1), expect);
        EXPECT_EQ(probe::imagecount(f), 31 + 2 * k);
        EXPECT_EQ(f.by, by - 2);
        EXPECT_EQ(f.dead, k == 95);
        EXPECT_TRUE(alpha_blender_in_force());
    }
    EXPECT_EQ(f.by, 210.0 - 192);
    destroy_bitmap(scratch);
}

// The bubble shows while no neighbour is floor; the fighter's own cell does
// not count.
TEST_F(Fighters, BoxedInBubble)
{
    const Rgb colour = {250, 250, 120};
    SwapPicture b(conversation[5], solid(8, 8, colour.r, colour.g, colour.b));
    auto bubble = [&]() {
        clear_bitmap(buffer);
        f.render(buffer);
        return pixel(buffer, (int)f.bx + 14, (int)f.by - 22) == colour;
    };
    f.initialize(3, 3, false, 1);
    EXPECT_FALSE(bubble());
    matris[3][2] = 1;
    matris[3][4] = 1;
    matris[2][3] = 1;
    EXPECT_FALSE(bubble()); // (4, 3) is still floor
    matris[4][3] = 99;
    EXPECT_TRUE(bubble());
    matris[2][3] = 2; // blown away
    EXPECT_FALSE(bubble());

    // on its own bomb, one floor neighbour; another fighter's bomb there boxes it in
    f.initialize(1, 1, false, 1); // walls above and to the left
    matris[2][1] = 1;
    key[KEY_RCONTROL] = 1;
    keyboard();
    key[KEY_RCONTROL] = 0;
    ASSERT_EQ(matris[1][1], 99);
    EXPECT_FALSE(bubble()); // (1, 2) is floor
    matris[1][2] = 99;
    EXPECT_TRUE(bubble());
}

} // namespace
