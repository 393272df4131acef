// Whole rounds played headless at the real tick ratios, computer players
// against persons on scripted random input, from the match's own round set-up
// to its scoring, with the round's invariants checked after every tick.
#include <gtest/gtest.h>
#include <cstdio>
#include <vector>
#include "round_fixture.h"

namespace {

using namespace round_fixture;

struct Line_up {
    const char *name;
    std::vector<std::pair<int, int>> persons; // slot, side
    std::vector<int> computers;
    bool random_cells;
};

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
        randompos = saved_random;
        winingscore = saved_score;
        RoundTest::TearDown();
    }
    bool saved_random;
    int saved_score;
};

TEST_F(Simulation, WholeRoundsKeepTheArenaAndTheFightersSound)
{
    const Line_up line_ups[] = {
        {"one person against seven computers", {{0, 0}}, {1, 2, 3, 4, 5, 6, 7}, false},
        {"one person against seven computers, random cells", {{0, 0}}, {1, 2, 3, 4, 5, 6, 7},
         true},
        {"two persons and three computers", {{0, 7}, {1, 5}}, {2, 3, 6}, false},
    };
    const int rounds_per_line_up = 6;

    WaitRecorder no_pauses;
    RoundDriver driver;
    for (const Line_up &lu : line_ups) {
        SCOPED_TRACE(lu.name);
        prepare_select_scene();
        for (auto p : lu.persons)
            player[p.first] = p.second;
        for (int c : lu.computers)
            playertypes[c] = true;
        ASSERT_TRUE(prepare_players(false));
        randompos = lu.random_cells;
        winingscore = 1000; // a match that never ends by score
        for (int i = 0; i < 8; i++)
            detonix[i].myscore = 0;
        game_round = 0;

        for (int round = 0; round < rounds_per_line_up && !driver.failed(); round++) {
            unsigned seed = 1000u * (&lu - line_ups) + round;
            setup_round();
            srand(seed); // the computers' draws from here on
            // slot 0 dodges bombs, slot 1 walks about regardless
            ScriptedPlayer first(0, seed, true, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT,
                                 KEY_RCONTROL);
            ScriptedPlayer second(1, seed + 7, false, KEY_W, KEY_S, KEY_A, KEY_D, KEY_T);
            driver.before_keyboard = [&](long) {
                first.tick();
                second.tick();
            };
            bool decided = driver.play_round();
            release_keys();
            if (decided)
                finish_round();
            EXPECT_FALSE(quitmaster) << "nobody reaches the winning score";
        }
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
    EXPECT_EQ(s.rounds, 3 * rounds_per_line_up);
    EXPECT_GT(s.bombs_laid, 0) << "the rounds were fought";
    EXPECT_EQ(s.at_cap, 0) << "every round was decided within the cap";
}

} // namespace
