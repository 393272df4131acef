// The soak: thousands of headless rounds at the real tick ratios, each with a
// line-up drawn at random from every roster the side selection accepts:
// people in any slot on scripted random input (keyboards in slots 0 and 1,
// joysticks in the rest), computer players, regular and random start cells.
// The round driver checks the round's invariants after every handler call.
// The rounds are split into shards that ctest runs side by side; SOAK_ROUNDS
// sets the total (2000 by default). A round that fails prints what plays it
// again: its seed and the clock values the game seeded rand from, as
// SOAK_REPLAY=seed:clocks, which makes SoakReplay play that one round.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include "round_fixture.h"
#include "detonix.h"
#include "main.h"
#include "select_scene.h"

namespace {

using namespace round_fixture;

const int SHARDS = 8;

int total_rounds()
{
    const char *env = std::getenv("SOAK_ROUNDS");
    return env && std::atoi(env) > 0 ? std::atoi(env) : 2000;
}

// A person steered at random through the fighter's own controls, whatever
// they are bound to: it holds a direction for a while, sometimes stands, and
// now and then presses its bomb control.
struct RandomPerson {
    int slot;
    int held = 4; // 0 up, 1 down, 2 left, 3 right, 4 none

    void tick(std::mt19937 &gen)
    {
        DETONIX &f = detonix[slot];
        if (gen() % 6 == 0)
            held = static_cast<int>(gen() % 5);
        volatile char *dirs[4] = {f.keymap.key_U, f.keymap.key_D, f.keymap.key_L, f.keymap.key_R};
        for (int k = 0; k < 4; k++)
            *dirs[k] = held == k;
        *f.keymap.key_B = gen() % 30 == 0;
    }
};

// A roster the side selection accepts: slot 0 a person or empty, the others
// a person, a computer or empty; people on distinct sides; at least two
// people, or one person and a computer.
void draw_line_up(std::mt19937 &gen, std::vector<int> &people)
{
    for (;;) {
        prepare_select_scene();
        people.clear();
        int computers = 0;
        int sides[8] = {0, 1, 2, 3, 5, 6, 7, 8};
        std::shuffle(sides, sides + 8, gen);
        for (int slot = 0; slot < 8; slot++) {
            int kind = static_cast<int>(gen() % 3); // 0 empty, 1 person, 2 computer
            if (slot == 0 && kind == 2)
                kind = 1;
            if (kind == 1) {
                player[slot] = sides[people.size()];
                people.push_back(slot);
            } else if (kind == 2) {
                playertypes[slot] = true;
                computers++;
            }
        }
        if (people.size() >= 2 || (people.size() == 1 && computers > 0))
            return;
    }
}

class Soak : public RoundTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        RoundTest::SetUp();
        saved = {randompos, winingscore, scrW, scrH};
        // the frames go to a thumbnail of the screen: the presentation is
        // not what this looks at, and a full one each frame would be most
        // of the time spent
        scrW = 63;
        scrH = 45;
    }
    void TearDown() override
    {
        randompos = saved.randompos;
        winingscore = saved.winingscore;
        scrW = saved.w;
        scrH = saved.h;
        release_controls();
        RoundTest::TearDown();
    }
    struct {
        bool randompos;
        int winingscore, w, h;
    } saved;
};

// One round from its own seed: the line-up, the start cells, the persons'
// input. The fighters start as new, so nothing of the rounds before plays a
// part; with the clock values it seeded rand from, the round plays the same
// again. Adds the round's line-up to the tallies.
struct Tallies {
    long people_rounds[8] = {}, computer_rounds[8] = {}, random_rounds = 0;
};

void soak_round(RoundDriver &driver, unsigned seed, Tallies &tally)
{
    std::mt19937 gen(seed);
    for (int i = 0; i < 8; i++)
        detonix[i] = DETONIX();
    std::vector<int> people;
    draw_line_up(gen, people);
    ASSERT_TRUE(prepare_players(false));
    randompos = gen() % 2 == 1;
    tally.random_rounds += randompos;
    winingscore = 1000000;
    game_round = 0;
    for (int slot : people)
        tally.people_rounds[slot]++;
    for (int slot = 0; slot < 8; slot++)
        tally.computer_rounds[slot] += playertypes[slot];

    setup_round();
    std::vector<RandomPerson> persons;
    for (int slot : people)
        persons.push_back({slot});
    driver.before_keyboard = [&](long) {
        for (RandomPerson &p : persons)
            p.tick(gen);
    };
    bool decided = driver.play_round();
    driver.before_keyboard = nullptr;
    release_controls();
    if (decided)
        finish_round();
}

// The seed of round r of a shard.
unsigned round_seed(int shard, int r) { return 1000u + 100003u * (unsigned)shard + (unsigned)r; }

TEST_P(Soak, RoundsOfEveryLineUpKeepTheirInvariants)
{
    const int shard = GetParam();
    const int rounds = (total_rounds() + SHARDS - 1 - shard) / SHARDS;
    RoundDriver driver;
    WaitRecorder no_pauses;
    Tallies tally;

    for (int r = 0; r < rounds && !driver.failed(); r++) {
        ClockRecorder clock;
        unsigned seed = round_seed(shard, r);
        soak_round(driver, seed, tally);
        if (driver.failed() || HasFatalFailure())
            std::printf("[ SOAK ] replay: SOAK_REPLAY=%u:%s build/tests/detonix_tests "
                        "--gtest_filter=SoakReplay.*\n",
                        seed, clock.told_text().c_str());
        no_pauses.waits.clear();
    }

    const SimFigures &s = driver.figures;
    std::printf("[ SOAK ] shard %d: rounds %ld, ticks %ld, frames %ld, invariants checked %ld, "
                "rounds at cap %ld, random starts %ld, bombs laid %ld, most live bombs %d\n",
                shard, s.rounds, s.ticks, s.frames, s.checks, s.at_cap, tally.random_rounds,
                s.bombs_laid, s.most_live_bombs);
    std::printf("[ SOAK ] shard %d: rounds with a person in slots 0..7:", shard);
    for (long n : tally.people_rounds)
        std::printf(" %ld", n);
    std::printf("; with a computer:");
    for (long n : tally.computer_rounds)
        std::printf(" %ld", n);
    std::printf("\n");
    RecordProperty("rounds", static_cast<int>(s.rounds));
    RecordProperty("invariants_checked", static_cast<int>(s.checks));
    RecordProperty("rounds_at_cap", static_cast<int>(s.at_cap));
    EXPECT_EQ(s.rounds, rounds);
    EXPECT_EQ(s.at_cap, 0) << "every round was decided within five simulated minutes";
}

INSTANTIATE_TEST_SUITE_P(Shards, Soak, testing::Range(0, SHARDS));

// SOAK_REPLAY=seed:clocks (as a failed soak round prints it) plays that round
// again with the same checks, and fails the same way.
class SoakReplay : public Soak {};

TEST_F(SoakReplay, PlaysTheRoundAgain)
{
    const char *replay = std::getenv("SOAK_REPLAY");
    if (!replay || !*replay)
        GTEST_SKIP() << "SOAK_REPLAY is not set";
    std::string text = replay;
    size_t colon = text.find(':');
    ASSERT_NE(colon, std::string::npos) << "SOAK_REPLAY is seed:clocks";
    ClockRecorder clock;
    ASSERT_TRUE(clock.give(text.substr(colon + 1))) << "clock values: " << text.substr(colon + 1);
    RoundDriver driver;
    WaitRecorder no_pauses;
    Tallies tally;
    soak_round(driver, (unsigned)std::strtoul(text.c_str(), NULL, 10), tally);
    std::printf("[ SOAK ] replayed: %ld frames, clock read %zu times (%zu given)\n",
                driver.figures.frames, clock.told.size(), clock.given.size());
    EXPECT_EQ(clock.told.size(), clock.given.size()) << "the round read the clock as often";
    EXPECT_EQ(driver.figures.at_cap, 0);
}

} // namespace
