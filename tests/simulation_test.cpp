// Whole rounds played headless at the real tick ratios, computer players
// against persons on scripted random input, from the match's own round set-up
// to its scoring, with the round's invariants checked after every tick.
#include <gtest/gtest.h>
#include <cstdio>
#include "round_fixture.h"
#include "select_scene.h"

namespace {

using namespace round_fixture;

// Runs under the shared round fixture and additionally guards two globals that outlive a test,
// randompos and winingscore, so values left behind by the rounds don't reach later tests.
class Simulation : public RoundTest {
protected:
    void SetUp() override
    {
        RoundTest::SetUp();
        saved_random = randompos;
        saved_score = winingscore;
    }
    void TearDown() override
    {
        // Put back before the base fixture tears down, the reverse of the order in SetUp.
        // GoogleTest calls TearDown even after a fatal failure in the test body, so the restore
        // doesn't depend on the rounds passing.
        randompos = saved_random;
        winingscore = saved_score;
        RoundTest::TearDown();
    }
    bool saved_random;
    int saved_score;
};

TEST_F(Simulation, WholeRoundsKeepTheArenaAndTheFightersSound)
{
    const LineUp line_ups[] = {
        {"one person against seven computers", {{0, 0}}, {1, 2, 3, 4, 5, 6, 7}, false},
        {"one person against seven computers, random cells", {{0, 0}}, {1, 2, 3, 4, 5, 6, 7},
         true},
        {"two persons and three computers", {{0, 7}, {1, 5}}, {2, 3, 6}, false},
    };
    const int rounds_per_line_up = 6;

    // One driver serves all the line-ups, so its figures add up over the whole test and the totals
    // below cover every round.
    RoundDriver driver;
    unsigned seed = 1;
    for (const LineUp &lu : line_ups) {
        play_match_rounds(driver, lu, rounds_per_line_up, seed);
        // Moves the starting seed on by the rounds just played: the three line-ups start from 1, 7
        // and 13.
        seed += rounds_per_line_up;
    }

    const SimFigures &s = driver.figures;
    std::printf("[ SIMULATION ] rounds %ld, ticks %ld, frames %ld, invariants checked %ld, "
                "rounds at cap %ld (won %ld, no winner %ld, bombs laid %ld, most live bombs "
                "of one fighter %d)\n",
                s.rounds, s.ticks, s.frames, s.checks, s.at_cap, s.won, s.no_winner,
                s.bombs_laid, s.most_live_bombs);
    RecordProperty("rounds", static_cast<int>(s.rounds));
    RecordProperty("ticks", static_cast<int>(s.ticks));
    RecordProperty("invariants_checked", static_cast<int>(s.checks));
    RecordProperty("rounds_at_cap", static_cast<int>(s.at_cap));
    // The 3 is the number of entries in line_ups, giving 18 rounds in all; a line-up added to the
    // table needs this factor raised too.
    EXPECT_EQ(s.rounds, 3 * rounds_per_line_up);
    EXPECT_GT(s.bombs_laid, 0) << "the rounds were fought";
    EXPECT_EQ(s.at_cap, 0) << "every round was decided within the cap";
}

} // namespace
