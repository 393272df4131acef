// Computer steering: the threat scan, the escape table, the wait after
// fleeing, the bomb of a fighter stuck on one cell, and the hunt's choice of
// target and direction, each on a small arena built for the case.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "round_fixture.h"
#include "AI.h"
#include "detonix.h"
#include "matris.h"

namespace {

using namespace round_fixture;

enum Control { NONE, LEFT, RIGHT, UP, DOWN };

// The one direction a fighter presses, NONE if none, -1 if several.
int pressed(const DETONIX &f)
{
    int n = (f.c_L != 0) + (f.c_R != 0) + (f.c_U != 0) + (f.c_D != 0);
    if (n > 1)
        return -1;
    return f.c_L ? LEFT : f.c_R ? RIGHT : f.c_U ? UP : f.c_D ? DOWN : NONE;
}

const char *control_name(int c)
{
    static const char *names[] = {"none", "left", "right", "up", "down"};
    return c < 0 ? "several" : names[c];
}

void lay_bomb_mark(int x, int y)
{
    bombedmatris[x][y] = true;
    matris[x][y] = BOMBED;
}

// Bricks everywhere inside but on the fighter's own cell (placing a fighter
// clears the bricks round it, so this comes after).
void hem_in(int x, int y)
{
    build_arena(BRICK);
    matris[x][y] = FLOOR;
}

class Steering : public RoundTest {};

TEST_F(Steering, ThreatScanTakesTheNearestBombRightLeftBelowAbove)
{
    struct Case {
        const char *name;
        std::vector<std::pair<int, int>> bombs; // offsets from the fighter
        std::vector<std::pair<int, int>> walls;
        int threat;
    } cases[] = {
        {"nothing near", {}, {}, NO_THREAT},
        {"on its own cell, more all round", {{0, 0}, {1, 0}, {0, -1}}, {}, INSIDE},
        {"two to the right behind a pillar", {{2, 0}}, {{1, 0}}, INRIGHT},
        {"one left beats two right", {{-1, 0}, {2, 0}}, {}, INLEFT},
        {"one left and one right: right", {{-1, 0}, {1, 0}}, {}, INRIGHT},
        {"one left, below and above: left", {{-1, 0}, {0, 1}, {0, -1}}, {}, INLEFT},
        {"one below and one above: below", {{0, 1}, {0, -1}}, {}, INDOWN},
        {"two left and two right: right", {{-2, 0}, {2, 0}}, {}, INRIGHT},
        {"two below and two above: below", {{0, 2}, {0, -2}}, {}, INDOWN},
        {"one above beats two right", {{2, 0}, {0, -1}}, {}, INUP},
        {"two above behind a wall", {{0, -2}}, {{0, -1}}, INUP},
        {"three to the right is out of reach", {{3, 0}, {0, 3}, {-3, 0}, {0, -3}}, {}, NO_THREAT},
        {"diagonal neighbours do not count", {{1, 1}, {-1, -1}, {2, 2}}, {}, NO_THREAT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        build_arena(FLOOR);
        DETONIX &f = place(1, 10, 7, true);
        for (auto w : c.walls)
            matris[10 + w.first][7 + w.second] = WALL;
        for (auto b : c.bombs)
            bombedmatris[10 + b.first][7 + b.second] = true;
        EXPECT_EQ(check_nearbomb(&f), c.threat);
    }
}

// Each escape option wins when its cells are floor and the options before it
// are blocked, whatever the options after it offer; with no option floor the
// fighter presses nothing. In every case it sets its wait and lays no bomb.
TEST_F(Steering, EscapeTableRowsTriedInOrder)
{
    struct Option {
        int control;
        std::vector<std::pair<int, int>> cells;
    };
    struct Row {
        const char *name;
        std::pair<int, int> bomb;
        std::vector<Option> options;
    } rows[] = {
        {"inside", {0, 0},
         {{RIGHT, {{1, 0}, {2, 0}}},
          {UP, {{0, -1}, {0, -2}}},
          {DOWN, {{0, 1}, {0, 2}}},
          {LEFT, {{-1, 0}, {-2, 0}}},
          {RIGHT, {{1, 0}}},
          {UP, {{0, -1}}},
          {DOWN, {{0, 1}}},
          {LEFT, {{-1, 0}}}}},
        {"inleft", {-1, 0}, {{DOWN, {{0, 1}}}, {UP, {{0, -1}}}, {RIGHT, {{1, 0}}}}},
        {"inright", {1, 0}, {{UP, {{0, -1}}}, {LEFT, {{-1, 0}}}, {DOWN, {{0, 1}}}}},
        {"inup", {0, -1}, {{RIGHT, {{1, 0}}}, {LEFT, {{-1, 0}}}, {DOWN, {{0, 1}}}}},
        {"indown", {0, 1}, {{RIGHT, {{1, 0}}}, {LEFT, {{-1, 0}}}, {UP, {{0, -1}}}}},
    };
    for (const Row &row : rows) {
        // option k open together with every later one; k = size: none open
        for (size_t k = 0; k <= row.options.size(); k++) {
            SCOPED_TRACE(std::string(row.name) + ", option " + std::to_string(k + 1));
            DETONIX &f = place(1, 10, 7, true);
            hem_in(10, 7);
            lay_bomb_mark(10 + row.bomb.first, 7 + row.bomb.second);
            for (size_t o = k; o < row.options.size(); o++)
                for (auto cell : row.options[o].cells)
                    matris[10 + cell.first][7 + cell.second] = FLOOR;
            f.AI_WAIT = 0;
            AI_calculation(&f);
            int expected = k < row.options.size() ? row.options[k].control : NONE;
            EXPECT_STREQ(control_name(pressed(f)), control_name(expected));
            EXPECT_EQ(f.c_B, 0);
            EXPECT_EQ(f.AI_WAIT, 120);
        }
    }
}

TEST_F(Steering, TwoFreeCellsUpBeatOneFreeCellRight)
{
    DETONIX &f = place(1, 10, 7, true);
    hem_in(10, 7);
    lay_bomb_mark(10, 7);
    matris[11][7] = FLOOR;
    matris[10][6] = matris[10][5] = FLOOR;
    AI_calculation(&f);
    EXPECT_STREQ(control_name(pressed(f)), "up");
    // a free cell beyond a brick is no way out: right needs (11, 7) first
    hem_in(10, 7);
    lay_bomb_mark(10, 7);
    matris[12][7] = FLOOR;
    matris[10][8] = FLOOR;
    AI_calculation(&f);
    EXPECT_STREQ(control_name(pressed(f)), "down");
}

TEST_F(Steering, BombTwoCellsAwayWithOnlyTheCellTowardsItFree)
{
    DETONIX &f = place(1, 10, 7, true);
    hem_in(10, 7);
    lay_bomb_mark(12, 7);
    matris[11][7] = FLOOR;
    AI_calculation(&f);
    EXPECT_STREQ(control_name(pressed(f)), "none");
    EXPECT_EQ(f.AI_WAIT, 120);
}

// After the last tick that saw a threat: 119 ticks standing, hunting on the
// 120th; a new threat in the wait is fled at once and restarts it.
TEST_F(Steering, StandsFor119TicksAfterTheLastThreat)
{
    build_arena(FLOOR);
    place(0, 15, 7, false);
    DETONIX &f = place(1, 10, 7, true);
    f.AI_TARGET = 0;
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        srand(seed);
        bombedmatris[11][7] = true;
        AI_calculation(&f);
        EXPECT_STREQ(control_name(pressed(f)), "up");
        bombedmatris[11][7] = false; // gone off and finished
        f.AI_LASTX = f.AI_LASTY = -1;
        bool second_bomb = seed == 2;
        for (int tick = 1; tick <= 119; tick++) {
            wantleft = true;
            AI_calculation(&f);
            ASSERT_EQ(pressed(f), NONE) << "tick " << tick;
            ASSERT_EQ(f.c_B, 0) << "tick " << tick;
            ASSERT_FALSE(wantleft) << "wishes are cleared every tick";
            ASSERT_EQ(f.AI_LASTX, -1) << "no hunting in tick " << tick;
            if (second_bomb && tick == 60) {
                second_bomb = false;
                bombedmatris[10][8] = true; // a new bomb below
                AI_calculation(&f);
                EXPECT_STREQ(control_name(pressed(f)), "right");
                EXPECT_EQ(f.AI_WAIT, 120);
                bombedmatris[10][8] = false;
                tick = 0; // the wait starts over
            }
        }
        AI_calculation(&f);
        EXPECT_EQ(f.AI_WAIT, 0);
        EXPECT_EQ(f.AI_LASTX, 10) << "the 120th tick hunts";
        EXPECT_EQ(f.AI_LASTY, 7);
    }
}

// A fighter boxed in by bricks keeps its cell: the bomb control is pressed on
// the 18th hunting tick after the tick that noticed the cell, and not again
// until the cell changes; the bomb laid then is fled at once.
TEST_F(Steering, StuckOnOneCellLaysABombOnce)
{
    for (unsigned seed = 1; seed <= 20; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        srand(seed);
        place(0, 15, 7, false);
        DETONIX &f = place(1, 10, 7, true);
        hem_in(10, 7);
        matris[9][7] = matris[8][7] = FLOOR; // a way out, away from the target
        f.AI_TARGET = 0;
        f.AI_WAIT = 0;
        f.AI_LASTX = f.AI_LASTY = -1;
        std::vector<int> bomb_ticks;
        for (int tick = 0; tick <= 60; tick++) {
            AI_calculation(&f);
            if (f.c_B)
                bomb_ticks.push_back(tick);
            if (tick == 18) {
                f.enable_key = false; // a bomb only, no step
                f.space_lock = false;
                f.keyscan();
                ASSERT_EQ(matris[10][7], BOMBED);
                AI_calculation(&f);
                EXPECT_STREQ(control_name(pressed(f)), "left") << "flees its own bomb";
                bombedmatris[10][7] = false;
                matris[10][7] = FLOOR;
                f.status.currentbomb = 0;
                f.AI_WAIT = 0;
            }
        }
        EXPECT_EQ(bomb_ticks, std::vector<int>({18}));
    }
}

// Re-targeting draws at most 49 times and keeps the last draw when nobody
// fits: the only living person stands in the hunter's column, the rest are
// out or computers. Whatever the seed, the 49th draw is the target and the
// hunt makes exactly one more draw, the coin for the vertical wish.
TEST_F(Steering, RetargetingNeverTakesAPersonInTheHuntersColumn)
{
    build_arena(FLOOR);
    place(0, 3, 3, false).dead = true;
    DETONIX &f = place(1, 5, 5, true);
    place(2, 5, 9, false);      // a person in the hunter's column
    place(3, 9, 5, true);       // a computer in its row
    place(4, 11, 11, false).dead = true;
    for (unsigned seed = 1; seed <= 300; seed++) {
        f.AI_TARGET = 0;
        srand(seed);
        std::vector<int> draws;
        for (int k = 0; k < 49; k++)
            draws.push_back(rand() % 8);
        rand(); // the coin
        int after = rand();
        srand(seed);
        follower(&f);
        ASSERT_EQ(f.AI_TARGET, draws.back()) << "seed " << seed;
        ASSERT_EQ(rand(), after) << "seed " << seed << ": 49 draws and a coin";
    }
}

// A person in the hunter's row may be taken: the first draw naming it is
// accepted. If the 49 draws never name it, the last draw stays.
TEST_F(Steering, RetargetingTakesAPersonInTheHuntersRow)
{
    build_arena(FLOOR);
    place(0, 3, 3, false).dead = true;
    DETONIX &f = place(1, 5, 5, true);
    place(2, 9, 5, false); // a person in the hunter's row
    int taken = 0;
    for (unsigned seed = 1; seed <= 300; seed++) {
        f.AI_TARGET = 0;
        srand(seed);
        int expected = -1;
        for (int k = 0; k < 49 && expected != 2; k++)
            expected = rand() % 8;
        srand(seed);
        follower(&f);
        ASSERT_EQ(f.AI_TARGET, expected) << "seed " << seed;
        taken += f.AI_TARGET == 2;
    }
    EXPECT_GT(taken, 290);
}

// Wishes point from the hunter to its target; the vertical one survives a
// coin flip, the horizontal one always. A target that is the hunter itself,
// or stands on its cell, gives no wish and presses nothing.
TEST_F(Steering, HuntWishesPointAtTheTarget)
{
    struct Case {
        const char *name;
        int dx, dy;     // target's offset; 99: the hunter is its own target
        int horizontal; // LEFT, RIGHT or NONE, always
        int vertical;   // UP, DOWN or NONE, in some ticks
    } cases[] = {
        {"itself", 99, 99, NONE, NONE},
        {"same cell", 0, 0, NONE, NONE},
        {"to the right", 3, 0, RIGHT, NONE},
        {"to the left", -2, 0, LEFT, NONE},
        {"below", 0, 4, NONE, DOWN},
        {"up and right", 2, -3, RIGHT, UP},
        {"down and left", -4, 1, LEFT, DOWN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        build_arena(FLOOR);
        DETONIX &f = place(1, 10, 7, true);
        if (c.dx == 99) {
            f.AI_TARGET = 1;
        } else {
            place(0, 10 + c.dx, 7 + c.dy, false);
            f.AI_TARGET = 0;
        }
        int with_vertical = 0;
        for (unsigned seed = 1; seed <= 100; seed++) {
            srand(seed);
            f.c_L = f.c_R = f.c_U = f.c_D = 0;
            wantleft = wantright = wantup = wantdown = false;
            follower(&f);
            ASSERT_EQ(f.AI_TARGET, c.dx == 99 ? 1 : 0);
            ASSERT_EQ(wantleft, c.horizontal == LEFT);
            ASSERT_EQ(wantright, c.horizontal == RIGHT);
            ASSERT_FALSE(wantup && c.vertical != UP);
            ASSERT_FALSE(wantdown && c.vertical != DOWN);
            bool vertical = wantup || wantdown;
            with_vertical += vertical;
            // open floor: every wish is pressed
            ASSERT_EQ(f.c_L != 0, wantleft);
            ASSERT_EQ(f.c_R != 0, wantright);
            ASSERT_EQ(f.c_U != 0, wantup);
            ASSERT_EQ(f.c_D != 0, wantdown);
        }
        if (c.vertical != NONE) {
            EXPECT_GT(with_vertical, 20);
            EXPECT_LT(with_vertical, 80);
        } else {
            EXPECT_EQ(with_vertical, 0);
        }
    }
}

// A wish into a brick is not pressed, and a random direction that is blocked
// presses nothing: a fighter hemmed in by bricks never presses a direction.
TEST_F(Steering, BlockedWishesAndRandomStepsPressNothing)
{
    place(0, 15, 9, false);
    DETONIX &f = place(1, 10, 7, true);
    hem_in(10, 7);
    f.AI_TARGET = 0;
    matris[9][7] = FLOOR; // away from the target: only a random step goes there
    int left = 0;
    for (unsigned seed = 1; seed <= 3000; seed++) {
        srand(seed);
        f.AI_WAIT = 0;
        AI_calculation(&f);
        ASSERT_NE(pressed(f), -1);
        ASSERT_TRUE(pressed(f) == NONE || pressed(f) == LEFT) << "seed " << seed;
        left += pressed(f) == LEFT;
    }
    // the random left step comes in about 1 of 30 ticks
    EXPECT_GT(left, 3000 / 30 / 2);
    EXPECT_LT(left, 3000 / 30 * 2);
}

} // namespace
