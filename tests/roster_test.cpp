// The roster: stepping a slot through the sides, the check that enough
// fighters take part, the computer players' sides and targets, start cells,
// colour sets, and the confirmed roster coming back every round.
#include <gtest/gtest.h>
#include <array>
#include <string>
#include <vector>
#include "round_fixture.h"
#include "bomb.h"
#include "detonix.h"
#include "matris.h"
#include "select_scene.h"

namespace {

using namespace round_fixture;

using Sides = std::array<int, 8>;
using Types = std::array<bool, 8>;

// Side 4 means a slot holds no side, so several slots may share it, unlike the other sides.
const Sides NOBODY = {4, 4, 4, 4, 4, 4, 4, 4};
// The empty braces make all eight flags false; shorter lists such as {false, true} below likewise
// leave the remaining slots as persons.
const Types NO_COMPUTERS = {};

// Writes only the live roster arrays; the backups and the fighters change when prepare_players
// runs.
void set_roster(const Sides &sides, const Types &types)
{
    for (int i = 0; i < 8; i++) {
        player[i] = sides[i];
        playertypes[i] = types[i];
    }
}

Sides sides_now()
{
    Sides s;
    for (int i = 0; i < 8; i++)
        s[i] = player[i];
    return s;
}

// Every side is followed by a space, the last one too, so compare the result only with another
// string made here.
std::string str(const Sides &s)
{
    std::string out;
    for (int v : s)
        out += std::to_string(v) + " ";
    return out;
}

// Marks a fighter so that any initialisation shows.
void mark_untouched(DETONIX &f)
{
    // These values cannot come from a real start: -3 lies off the grid, and the controls handed
    // out are 0 for a computer and 1 to 8 for persons.
    f.xr = f.yr = -3;
    f.keytype = 77;
    f.status.maxbomb = 42;
    // Set to the opposite of what the tests expect from preparation: slots left out must turn
    // dead, and deadanim must be cleared even on slots that are not initialised.
    f.dead = false;
    f.deadanim = true;
    for (int k = 0; k < 20; k++)
        f.image[k] = bombimage;
}

bool untouched(const DETONIX &f)
{
    // Leaves out dead and deadanim on purpose, since prepare_players sets those on slots it does
    // not initialise. One picture stands for all twenty.
    return f.xr == -3 && f.yr == -3 && f.keytype == 77 && f.status.maxbomb == 42 &&
           f.image[5] == bombimage;
}

// Gives each test an empty roster, regular start cells and marked fighters, so a test needs to set
// only what differs.
class Roster : public RoundTest {
protected:
    void SetUp() override
    {
        // Must come before the marking below: the base reset empties the slots and so overwrites
        // dead, deadanim and the pictures.
        RoundTest::SetUp();
        // Neither the base reset nor prepare_select_scene puts randompos back, so it would leak
        // into later tests unless saved here.
        saved_random = randompos;
        randompos = false;
        prepare_select_scene();
        for (int i = 0; i < 8; i++)
            mark_untouched(detonix[i]);
    }
    void TearDown() override
    {
        // Runs even when a failed ASSERT has ended the test body, so the saved mode comes back in
        // that case too.
        randompos = saved_random;
        RoundTest::TearDown();
    }
    bool saved_random;
};

TEST_F(Roster, SelectionStartsFromAnEmptyRoster)
{
    // No slot starts at side 4 and two are computers, so every side and both set flags have to
    // change for the checks below to pass.
    set_roster({0, 1, 2, 3, 5, 6, 7, 8}, {false, true, true});
    winingscore = 9;
    randompos = true;
    prepare_select_scene();
    EXPECT_EQ(str(sides_now()), str(NOBODY));
    for (int i = 0; i < 8; i++)
        EXPECT_FALSE(playertypes[i]);
    EXPECT_EQ(winingscore, 3);
    EXPECT_TRUE(randompos) << "the start-position mode lasts from match to match";
    // The order matters, as regular starts hand these cells out from the front. All coordinates
    // are odd, which keeps them off the pillars on even columns and rows.
    const int cells[8][2] = {{1, 1}, {19, 13}, {1, 13}, {19, 1}, {9, 7}, {9, 1}, {9, 13}, {19, 7}};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(position[i].x, cells[i][0]) << i;
        EXPECT_EQ(position[i].y, cells[i][1]) << i;
    }
}

// Successive steps of slot 0; side 4 is always a stop, held sides are
// skipped, and the cycle wraps between 8 and 0.
TEST_F(Roster, StepsToTheNextFreeSide)
{
    // The steps of a row build on each other. In the last row slot 0 goes from 0 past the held 1,
    // 2 and 3 to 4, then past 5 to 8 and round to 0, which is free again because slot 0 itself
    // left it.
    struct Case {
        const char *name;
        Sides start;
        bool plus;
        std::vector<int> steps; // slot 0's side after each call
    } cases[] = {
        {"up from no side", NOBODY, true, {5, 6, 7, 8, 0, 1, 2, 3, 4}},
        {"down from no side", NOBODY, false, {3, 2, 1, 0, 8, 7, 6, 5, 4}},
        {"up stops at 4 and skips a held 5", {3, 5, 4, 4, 4, 4, 4, 4}, true, {4, 6}},
        {"down stops at 4 and skips a held 3", {5, 3, 4, 4, 4, 4, 4, 4}, false, {4, 2}},
        {"up from 8 wraps to 0", {8, 4, 4, 4, 4, 4, 4, 4}, true, {0}},
        {"up from 8 wraps past a held 0", {8, 0, 4, 4, 4, 4, 4, 4}, true, {1}},
        {"down from 0 wraps to 8", {0, 4, 4, 4, 4, 4, 4, 4}, false, {8}},
        {"down from 0 wraps past a held 8", {0, 8, 4, 4, 4, 4, 4, 4}, false, {7}},
        {"up past three held sides and the wrap", {5, 6, 7, 8, 4, 4, 4, 4}, true, {0}},
        {"down past three held sides", {3, 4, 2, 1, 4, 4, 4, 0}, false, {8}},
        {"every other side held", {0, 1, 2, 3, 5, 6, 7, 8}, true, {4, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        set_roster(c.start, NO_COMPUTERS);
        // Follows slot 0 alone, so a step that moved any other slot shows up as a difference.
        Sides others = c.start;
        for (int expected : c.steps) {
            if (c.plus)
                try_select_plus(0);
            else
                try_select_minus(0);
            EXPECT_EQ(player[0], expected);
            others[0] = player[0];
            EXPECT_EQ(str(sides_now()), str(others)) << "other slots keep their sides";
        }
    }
}

// Enough participants or not; the computer players, held at side 4 by the
// selection, take the free sides downwards from 3.
TEST_F(Roster, PreparationAcceptsOrRefusesAndDressesTheComputers)
{
    // The rows pin down two conditions: at least two participants, and at least one person among
    // them, which is why seven computers are refused.
    struct Case {
        const char *name;
        Sides sides;
        Types computers;
        bool accepted;
        // Not read in refused rows, where {} would mean side 0 for all slots rather than no side.
        Sides after; // sides once the computers have theirs
    } cases[] = {
        {"nobody", NOBODY, NO_COMPUTERS, false, NOBODY},
        {"one person alone", {0, 4, 4, 4, 4, 4, 4, 4}, NO_COMPUTERS, false, {}},
        {"one computer alone", NOBODY, {false, false, false, true}, false, {}},
        {"seven computers", NOBODY, {false, true, true, true, true, true, true, true}, false, {}},
        {"two persons", {0, 4, 4, 4, 4, 8, 4, 4}, NO_COMPUTERS, true, {0, 4, 4, 4, 4, 8, 4, 4}},
        {"a person and a computer", {0, 4, 4, 4, 4, 4, 4, 4}, {false, true}, true,
         {0, 3, 4, 4, 4, 4, 4, 4}},
        {"the computer takes the next free side below 3", {3, 4, 4, 4, 4, 4, 4, 4},
         {false, false, true}, true, {3, 4, 2, 4, 4, 4, 4, 4}},
        {"persons on 3 and 0, computers in slots 6 and 7", {3, 0, 4, 4, 4, 4, 4, 4},
         {false, false, false, false, false, false, true, true}, true,
         {3, 0, 4, 4, 4, 4, 2, 1}},
        {"computers wrap from 0 to 8", {3, 2, 1, 0, 4, 4, 4, 4},
         {false, false, false, false, true, true}, true, {3, 2, 1, 0, 8, 7, 4, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted row initialises fighters, so the marks have to be renewed for each row.
        for (int i = 0; i < 8; i++)
            mark_untouched(detonix[i]);
        set_roster(c.sides, c.computers);
        EXPECT_EQ(prepare_players(false), c.accepted);
        for (int i = 0; i < 8; i++) {
            // The backup holds the sides from before the computers are dressed. With a person on 0
            // and a computer in slot 1, player[1] becomes 3 while backup_player[1] stays 4.
            // Refused rosters are backed up as well.
            EXPECT_EQ(backup_player[i], c.sides[i]) << "backup of slot " << i;
            EXPECT_EQ(backup_playertypes[i], c.computers[i]) << "backup of slot " << i;
            EXPECT_FALSE(detonix[i].deadanim);
        }
        if (!c.accepted) {
            EXPECT_EQ(str(sides_now()), str(c.sides));
            for (int i = 0; i < 8; i++)
                EXPECT_TRUE(untouched(detonix[i])) << "slot " << i;
            continue;
        }
        EXPECT_EQ(str(sides_now()), str(c.after));
        for (int i = 0; i < 8; i++) {
            // Judged by the sides afterwards, because a computer that takes part still stood at
            // side 4 in c.sides.
            bool playing = c.after[i] != 4;
            EXPECT_EQ(detonix[i].dead, !playing) << "slot " << i;
            if (playing) {
                EXPECT_EQ(detonix[i].computer_player, c.computers[i]) << "slot " << i;
                EXPECT_EQ(detonix[i].keytype, c.computers[i] ? 0 : i + 1) << "slot " << i;
                // Compares pointers, so the fighter must use the side's own pictures. This belongs
                // in the playing branch: colour_set returns null for side 4, and indexing that
                // would crash.
                for (int k = 0; k < 20; k++)
                    ASSERT_EQ(detonix[i].image[k], colour_set(c.after[i])[k])
                        << "slot " << i << " frame " << k;
            } else {
                EXPECT_TRUE(untouched(detonix[i])) << "slot " << i;
            }
        }
    }
}

// Regular starts: participants take the table's cells in slot order; the
// other slots are out and not initialised.
TEST_F(Roster, RegularStartCellsInSlotOrder)
{
    // With brick on every open inner cell, floor at a start cell can only come from the
    // preparation.
    build_arena(BRICK, true);
    set_roster({4, 4, 5, 4, 4, 4, 4, 8}, {false, false, false, false, false, true});
    ASSERT_TRUE(prepare_players(false));
    // Slots 2, 5 and 7 take table entries 0, 1 and 2. The two persons get keytype slot + 1, so 3
    // and 8, and the computer gets 0.
    struct Expect {
        int slot, x, y, keytype;
    } expect[] = {{2, 1, 1, 3}, {5, 19, 13, 0}, {7, 1, 13, 8}};
    for (const Expect &e : expect) {
        const DETONIX &f = detonix[e.slot];
        EXPECT_EQ(f.xr, e.x) << "slot " << e.slot;
        EXPECT_EQ(f.yr, e.y) << "slot " << e.slot;
        EXPECT_EQ(f.bx, e.x * CELL);
        EXPECT_EQ(f.by, e.y * CELL);
        EXPECT_EQ(f.keytype, e.keytype) << "slot " << e.slot;
        EXPECT_FALSE(f.dead);
        EXPECT_EQ(matris[e.x][e.y], FLOOR) << "bricks cleared round the start";
    }
    // Sides 5 and 8 are held by persons, so the computer gets 3, the first side it tries.
    EXPECT_EQ(player[5], 3);
    EXPECT_TRUE(detonix[5].computer_player);
    for (int i : {0, 1, 3, 4, 6}) {
        EXPECT_TRUE(detonix[i].dead) << "slot " << i;
        EXPECT_TRUE(untouched(detonix[i])) << "slot " << i;
    }
    // nothing else was cleared: the cells of unused table entries keep bricks
    EXPECT_EQ(matris[19][1], BRICK);
    // Cells (19, 1) and (9, 7) are table entries 3 and 4, the first two beyond the three
    // participants.
    EXPECT_EQ(matris[9][7], BRICK);
}

// Random starts: every slot is initialised on a cell with odd column and
// row, taking part or not, and the empty ones are out.
TEST_F(Roster, RandomStartCellsAreOddForEverySlot)
{
    randompos = true;
    // Repeated because the cells are drawn at random and a single draw could be odd by luck.
    for (int round = 0; round < 5; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        build_arena(BRICK, true);
        for (int i = 0; i < 8; i++)
            mark_untouched(detonix[i]);
        set_roster({0, 4, 4, 7, 4, 4, 4, 4}, {false, true, false, false, false, false, true});
        // Round 0 confirms the roster and fills the backups; the later rounds restore from them,
        // so both paths are covered.
        ASSERT_TRUE(prepare_players(round > 0));
        for (int i = 0; i < 8; i++) {
            const DETONIX &f = detonix[i];
            EXPECT_FALSE(untouched(f)) << "slot " << i << " initialised";
            // A leftover mark fails here too, since -3 % 2 is -1 in C++.
            EXPECT_EQ(f.xr % 2, 1) << "slot " << i;
            EXPECT_EQ(f.yr % 2, 1) << "slot " << i;
            EXPECT_TRUE(f.xr >= 1 && f.xr <= 19 && f.yr >= 1 && f.yr <= 13) << "slot " << i;
            EXPECT_EQ(matris[f.xr][f.yr], FLOOR);
            // Empty slots get a person's controls as well, because the choice depends on the
            // computer flag alone.
            EXPECT_EQ(f.keytype, playertypes[i] ? 0 : i + 1) << "slot " << i;
            // Slots 0 and 3 are persons and 1 and 6 computers; the other four are initialised yet
            // out.
            EXPECT_EQ(f.dead, i != 0 && i != 1 && i != 3 && i != 6) << "slot " << i;
        }
    }
}

// The roster confirmed at the selection comes back at every round start:
// the computers get their sides anew from side 4, and each computer hunts a
// slot that held a side when the targets were drawn.
TEST_F(Roster, BackupsRestoreTheConfirmedRosterEachRound)
{
    const Sides confirmed = {0, 5, 4, 4, 4, 4, 4, 4};
    const Types computers = {false, false, true, true};
    set_roster(confirmed, computers);
    ASSERT_TRUE(prepare_players(false));
    // Sides 0 and 5 are held, so the computers in slots 2 and 3 take 3 and 2.
    const Sides dressed = {0, 5, 3, 2, 4, 4, 4, 4};
    EXPECT_EQ(str(sides_now()), str(dressed));
    // More than one round is needed to show that restoring leaves the backups themselves
    // unchanged.
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        // whatever the roster arrays hold by now
        player[1] = 8;
        // Gives an empty slot a side, while the next two lines move a computer flag from slot 2 to
        // slot 4. Had the roster not been restored, the comparisons below would differ.
        player[6] = 1;
        playertypes[4] = true;
        playertypes[2] = false;
        for (int q = 1; q < 8; q++)
            detonix[q].AI_TARGET = 7;
        ASSERT_TRUE(prepare_players(true));
        EXPECT_EQ(str(sides_now()), str(dressed));
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(playertypes[i], computers[i]) << "slot " << i;
            EXPECT_EQ(backup_player[i], confirmed[i]) << "slot " << i;
            EXPECT_EQ(backup_playertypes[i], computers[i]) << "slot " << i;
        }
        // Only slots 0 and 1 hold a side before the computers are dressed, so no computer can be a
        // target. A stale 7 fails, and slots that are out are checked as well.
        for (int q = 1; q < 8; q++)
            EXPECT_TRUE(detonix[q].AI_TARGET == 0 || detonix[q].AI_TARGET == 1)
                << "target of slot " << q << ": " << detonix[q].AI_TARGET;
        EXPECT_TRUE(detonix[2].computer_player);
        EXPECT_TRUE(detonix[4].dead);
    }
}

} // namespace
