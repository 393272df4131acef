// What the game asks of the sound layer and when: each effect at its trigger
// and nowhere else.
#include "round_fixture.h"
#include "detonix.h"
#include "inputs.h"
#include "main.h"
#include "matris.h"
#include "select_scene.h"
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using namespace round_fixture;

using Calls = std::vector<std::string>;

class Sounds : public RoundTest
{
};

// Each trigger makes its one sound, once.
TEST_F(Sounds, EachTriggerMakesItsSoundOnce)
{
    // Each case pairs an action with the complete list of calls expected from it, in order; an
    // empty list demands silence.
    struct Case {
        const char *name;
        std::function<void()> act;
        Calls heard;
    } cases[] = {
        {"a bomb laid",
         [] {
             DETONIX &f = place(0, 3, 3, false);
             press_bomb(f);
             press_bomb(f); // the cell holds a bomb already: nothing more
         },
         {"sound 1"}},
        {"a bonus taken",
         [] {
             place(0, 3, 3, false);
             bonusmatris[3][3] = 2;
             check_bonus(0);
             check_bonus(0); // taken: the cell is empty now
         },
         {"sound 3"}},
        {"a bomb's whole life",
         [] {
             DETONIX &f = place(0, 3, 3, false);
             press_bomb(f);
             // Each pass draws the fighter and then clears the flames, as separate frames would.
             // The run must be long enough to reach the explosion, and the expected list allows
             // just one explosion sound after the laying sound.
             for (int frame = 0; frame < 142; frame++) {
                 render_detonix(0);
                 clear_flames();
             }
         },
         {"sound 1", "sound 0"}},
        {"a round winner celebrated",
         [] {
             place(2, 5, 5, false);
             // 50 is outside the fighter slots 0 to 7, so it names no match winner; the sound then
             // depends on a fighter still standing. The case without a winner makes the same call
             // with deadanim set and expects silence.
             render_winner(50);
         },
         {"sound 2"}},
        {"the match winner celebrated",
         [] {
             place(2, 5, 5, false);
             render_winner(2);
         },
         {"sound 2"}},
        {"a round without winner",
         [] {
             place(2, 5, 5, false).deadanim = true;
             render_winner(50);
         },
         {}},
        {"a round set up: its music starts",
         [] {
             // The selection is prepared first, then two sides are taken, then the players are
             // made from them; setup_round comes last because it needs that line-up.
             prepare_select_scene();
             player[0] = 0;
             player[1] = 6;
             prepare_players(false);
             setup_round();
         },
         {"music 1"}},
        {"a round scored and celebrated: no music",
         [] {
             place(0, 3, 3, false);
             // With 5 points needed, a single round win can't end the match, so this covers the
             // celebration between rounds. The value goes back to 3 afterwards because the cases
             // share the global.
             winingscore = 5;
             finish_round();
             winingscore = 3;
         },
         {"sound 2"}},
        {"a round without winner: no music, no sound",
         [] {
             place(0, 3, 3, false).deadanim = true;
             finish_round();
         },
         {}},
        {"the match won: no music",
         [] {
             // Two points with a winning score of 3: winning this round brings the third point and
             // ends the match.
             place(0, 3, 3, false).myscore = 2;
             winingscore = 3;
             finish_round();
         },
         {"sound 2"}},
        {"walking and standing",
         [] {
             place(0, 3, 3, false);
             key[KEY_RIGHT] = 1;
             for (int t = 0; t < 20; t++) {
                 keyboard();
                 moveeffect();
             }
             // Key state is global, so a key left down would still be held after this case.
             release_keys();
         },
         {}},
    };
    // The recorders are created after reset() and live for one pass of the loop, so a case is
    // judged on its own calls alone. Comparing whole lists catches a missing, repeated, extra or
    // misordered sound.
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        WaitRecorder no_pauses;
        SoundRecorder sounds;
        c.act();
        EXPECT_EQ(sounds.calls(), c.heard);
    }
}

} // namespace
