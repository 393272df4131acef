// The match as the game runs it: play_match with the round's handlers on a
// timer thread. Its own steps: the scores reset, ESC abandons the match
// without scoring or cards, the no-winner card and the celebrations between
// rounds, the finale ends it; the round music through each round only.
#include <gtest/gtest.h>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "round_fixture.h"
#include "thread_timer.h"
#include "choices.h"
#include "detonix.h"
#include "main.h"
#include "matris.h"
#include "select_scene.h"
#include "sfx.h"

namespace {

using namespace round_fixture;

using Calls = std::vector<std::string>;

// People in slots 0 and 1, the handlers on a timer thread, the main
// thread's pauses recorded by each test (with what to do at each round card).
class PlayMatch : public RoundTest {
protected:
    void SetUp() override
    {
        RoundTest::SetUp();
        saved_score = winingscore;
        prepare_select_scene();
        player[0] = 0;
        player[1] = 6;
        ASSERT_TRUE(prepare_players(false));
    }
    void TearDown() override
    {
        winingscore = saved_score;
        RoundTest::TearDown();
    }
    // A hook for the main thread's pauses that counts the round cards (their
    // 2.5 s) in `cards` and tells `at_card` each card's number, from 1.
    std::function<void(unsigned)> at_cards(std::function<void(int)> at_card)
    {
        return [this, at_card](unsigned ms) {
            if (ms == 2500)
                at_card(++cards);
        };
    }
    int cards = 0;
    int saved_score;
    ThreadTimer timer;
};

// ESC in a round: nobody scores (the scores of the last match are gone),
// no card or celebration follows, the round music stops, the match is over.
TEST_F(PlayMatch, EscAbandonsTheMatchWithoutScoring)
{
    winingscore = 3;
    detonix[0].myscore = 2; // left from an earlier match
    detonix[1].myscore = 1;
    SoundRecorder sounds;
    WaitRecorder rec(at_cards([&](int card) {
        if (card == 1) {
            EXPECT_EQ(detonix[0].myscore + detonix[1].myscore, 0) << "scores reset first";
            key[KEY_ESC] = 1;
        }
    }));
    play_match();
    key[KEY_ESC] = 0;
    EXPECT_EQ(rec.waits, std::vector<unsigned>({2500})) << "the round card and nothing after";
    EXPECT_EQ(game_round, 1);
    EXPECT_EQ(detonix[0].myscore, 0);
    EXPECT_EQ(detonix[1].myscore, 0);
    EXPECT_EQ(sounds.calls(), Calls({"stop 0", "music 1", "stop 1"}));
}

// With a winning score of 1 the first round won ends the match: the round
// music is off for the 100 ms pause and the celebration, which is the only
// one; no second round.
TEST_F(PlayMatch, RoundWonAtTheWinningScoreEndsTheMatch)
{
    winingscore = 1;
    SoundRecorder sounds;
    WaitRecorder rec(at_cards([&](int card) {
        if (card == 1) // fighter 1 stands in flames in the first frame
            burnedmatris[detonix[1].xr][detonix[1].yr] = true;
        else // a second round: the match did not end; leave it
            key[KEY_ESC] = 1;
    }));
    play_match();
    key[KEY_ESC] = 0;
    std::vector<unsigned> expected = {2500, 100};
    expected.insert(expected.end(), 150, 30);
    EXPECT_EQ(rec.waits, expected) << "card, pause, one celebration";
    EXPECT_EQ(cards, 1);
    EXPECT_EQ(detonix[0].myscore, 1);
    EXPECT_EQ(detonix[1].myscore, 0);
    EXPECT_EQ(sounds.calls(), Calls({"stop 0", "music 1", "stop 1", "sound 2"}));
}

// A round without a winner, then a won round that is not the last: the
// no-winner card, the next round with its music again, the round's
// celebration; ESC in the third round ends the match.
TEST_F(PlayMatch, CardsAndCelebrationsBetweenRounds)
{
    winingscore = 2;
    SoundRecorder sounds;
    WaitRecorder rec(at_cards([](int card) {
        if (card == 1) { // both in flames: nobody wins
            burnedmatris[detonix[0].xr][detonix[0].yr] = true;
            burnedmatris[detonix[1].xr][detonix[1].yr] = true;
        } else if (card == 2) {
            burnedmatris[detonix[1].xr][detonix[1].yr] = true;
        } else {
            key[KEY_ESC] = 1;
        }
    }));
    play_match();
    key[KEY_ESC] = 0;
    std::vector<unsigned> expected = {2500, 1000, 2500};
    expected.insert(expected.end(), 150, 30);
    expected.push_back(2500);
    EXPECT_EQ(rec.waits, expected) << "card, no-winner card, card, celebration, card";
    EXPECT_EQ(game_round, 3);
    EXPECT_EQ(detonix[0].myscore, 1);
    EXPECT_EQ(detonix[1].myscore, 0);
    EXPECT_EQ(sounds.calls(), Calls({"stop 0", "music 1", "stop 1", "music 1", "stop 1",
                                     "sound 2", "music 1", "stop 1"}));
}

// The front end twice round: title menu, side selection (slots 0 and 1 step
// to sides and ENTER confirms), winning score, a match left with ESC. Each
// pass starts the round count again: the second match's card says round 1.
TEST_F(PlayMatch, EachMatchOfTheFrontEndCountsRoundsFromOne)
{
    std::vector<int> rounds_at_card, rounds_at_top;
    std::vector<int> screens, screens_in_sides; // front_screen, as seen on the way
    static std::vector<int> screens_in_title;
    screens_in_title.clear();
    sound_heard = [](sound_call call, int num) {
        if (call == PLAY_MUSIC && num == 0) // just after the title's handler is installed
            screens_in_title.push_back(front_screen);
    };
    std::vector<std::thread> helpers;
    int tops = 0;
    bool scoring = false; // on the winning-score screen, which ends with 1000 ms
    WaitRecorder rec([&](unsigned ms) {
        if (ms == 1000 && scoring) {
            scoring = false;
        } else if (ms == 1000) { // the top of the front-end loop
            rounds_at_top.push_back(game_round);
            key[KEY_ESC] = tops++ == 2; // the third time the menu ends the program
            key[KEY_ENTER] = !key[KEY_ESC];
        } else if (ms == 500) { // the menu is left: the side selection comes
            screens.push_back(front_screen);
            key[KEY_ENTER] = 0;
            key[KEY_RIGHT] = key[KEY_D] = 1;
            helpers.emplace_back([&screens_in_sides] {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                screens_in_sides.push_back(front_screen);
                key[KEY_ENTER] = 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                key[KEY_ENTER] = key[KEY_RIGHT] = key[KEY_D] = 0;
            });
        } else if (ms == 160) { // the winning score: confirmed at once
            screens.push_back(front_screen);
            scoring = true;
            key[KEY_ENTER] = 1;
        } else if (ms == 2500) { // the round card: ESC in the round
            rounds_at_card.push_back(game_round);
            key[KEY_ENTER] = 0;
            key[KEY_ESC] = 1;
        }
    });
    front_end_loop();
    sound_heard = NULL;
    for (std::thread &t : helpers)
        t.join();
    // the side selection's frames are told as such, the title's too, and
    // nothing between them
    EXPECT_EQ(screens, std::vector<int>(4, SCREEN_OTHER));
    EXPECT_EQ(screens_in_sides, std::vector<int>(2, SCREEN_SIDES));
    EXPECT_EQ(screens_in_title, std::vector<int>(3, SCREEN_TITLE));
    release_keys();
    EXPECT_EQ(rounds_at_card, std::vector<int>({1, 1})) << testing::PrintToString(rec.waits);
    EXPECT_EQ(rounds_at_top, std::vector<int>({0, 0, 0}));
    EXPECT_TRUE(quitall);
    // each confirmation is kept for the next selection and the next start:
    // the roster as last confirmed, a person on a side in it
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(kept_choices.side[i], backup_player[i]) << i;
        EXPECT_EQ(kept_choices.computer[i], backup_playertypes[i]) << i;
    }
    EXPECT_TRUE(kept_choices.side[0] != 4 || kept_choices.side[1] != 4);
    std::ifstream kept(choices_folder + "/choices");
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), format_choices(kept_choices));
}

} // namespace
