// The round frame and its referee: who is hit, who picks up what, when the
// round is decided and how, what ESC does, and bombs of a fighter who is out.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "round_fixture.h"
#include "probe.h"
#include "bomb.h"
#include "detonix.h"
#include "inputs.h"
#include "main.h"
#include "matris.h"

namespace {

using namespace round_fixture;

class Referee : public RoundTest {};

// Puts the roster of a row on the top row of the arena: H a person, C a
// computer, '.' an empty slot; slot i stands on column 1 + 2i.
void line_up(const char *roster)
{
    empty_slots();
    for (int i = 0; i < 8; i++)
        if (roster[i] != '.')
            place(i, 1 + 2 * i, 1, roster[i] == 'C', i == 4 ? 0 : i);
}

void burn_cell_of(int slot) { burnedmatris[detonix[slot].xr][detonix[slot].yr] = true; }

// Two people alone in the roster, far apart: fighter 0 (returned) at (3, 1)
// on the top row, fighter 1 in the opposite corner at (19, 13).
DETONIX &far_apart()
{
    empty_slots();
    DETONIX &f = place(0, 3, 1, false);
    place(1, 19, 13, false);
    return f;
}

// Whole rounds frame by frame: flames set on the fighters' cells at given
// frames, ESC held from a given frame. A fighter hit in phase 0 is out 125
// frames later, so a hit in frame 1 ends its sequence in frame 126.
TEST_F(Referee, RoundsAreDecidedAndStayDecided)
{
    struct Hit {
        int frame, slot;
    };
    struct Row {
        const char *name;
        const char *roster;
        std::vector<Hit> hits;
        int esc_frame;     // 0: never held
        int decided_frame; // first frame that sets quitscene; 0: none in the run
        int outcome;       // check_winner() in that frame
        int final_outcome; // check_winner() at the end of the run
    } rows[] = {
        {"two persons hit together", "HH......", {{1, 0}, {1, 1}}, 0, 126, 50, 50},
        {"person and computer, the computer hit (twice)", "HC......", {{1, 1}, {50, 1}}, 0, 126,
         0, 0},
        {"person and computer, the person hit while the computer dies", "HC......",
         {{1, 1}, {11, 0}}, 0, 126, 50, 50},
        {"person and computer hit together", "C..H....", {{1, 0}, {1, 3}}, 0, 126, 50, 50},
        {"person and computer, the person hit", "HC......", {{1, 0}}, 0, 126, 50, 50},
        {"no person at all", ".CC.C...", {}, 0, 1, 50, 50},
        {"the last person dying", "H.H.....", {{1, 0}, {40, 2}}, 0, 126, 50, 50},
        {"three persons, two hit", "HHH.....", {{1, 0}, {1, 2}}, 0, 126, 1, 1},
        {"a person alone wins at once", ".....H..", {}, 0, 1, 5, 5},
        {"the winner hit after the round was decided", "HH......", {{1, 1}, {130, 0}}, 0, 126,
         0, 50},
        {"two persons and computers, nobody hit", "HHCCCCCC", {}, 0, 0, 40, 40},
        {"ESC in an undecided round", "HH......", {}, 5, 0, 40, 40},
        {"ESC in the deciding frame", "H.......", {}, 1, 1, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        build_arena(FLOOR, true);
        line_up(row.roster);
        release_keys();
        quitscene = quitmaster = false;
        int decided = 0, outcome = 40;
        for (int frame = 1; frame <= 300; frame++) {
            for (const Hit &h : row.hits)
                if (h.frame == frame)
                    burn_cell_of(h.slot);
            key[KEY_ESC] = row.esc_frame && frame >= row.esc_frame;
            int before = check_winner();
            render_ingame();
            int now = check_winner();
            ASSERT_TRUE(flame_grid_clear()) << "frame " << frame;
            ASSERT_EQ(quitmaster.load(), row.esc_frame && frame >= row.esc_frame)
                << "frame " << frame;
            ASSERT_EQ(quitscene.load(), now != 40 || decided != 0) << "frame " << frame;
            if (!decided && now != 40) {
                decided = frame;
                outcome = now;
            }
            if (decided && before != 40) {
                // decided: a winner may only turn into no winner
                ASSERT_NE(now, 40) << "frame " << frame;
                ASSERT_TRUE(now == before || now == 50) << "frame " << frame;
            }
        }
        EXPECT_EQ(decided, row.decided_frame);
        EXPECT_EQ(outcome, row.outcome);
        EXPECT_EQ(check_winner(), row.final_outcome);
    }
    release_keys();
}

// A bonus raises its field at once and is gone from the cell; the cap of the
// next draw cuts the field back. The fighter takes it in the first frame
// after it starts the step onto the bonus cell.
TEST_F(Referee, BonusesAreTakenAndCappedAtTheNextDraw)
{
    struct Row {
        const char *name;
        char bonus;
        int maxbomb, bombskill;
        double moveskill;
        int maxbomb_raised, bombskill_raised;
        double moveskill_raised;
    } rows[] = {
        {"one more bomb at the cap", 2, 5, 1, 1.0, 6, 1, 1.0},
        {"faster walking at the cap", 3, 1, 1, 3.0, 1, 1, 3.2},
        {"longer flames at the cap", 1, 1, 4, 1.0, 1, 5, 1.0},
        {"one more bomb below the cap", 2, 2, 1, 1.0, 3, 1, 1.0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        build_arena(FLOOR, true);
        DETONIX &f = far_apart();
        f.status.maxbomb = row.maxbomb;
        f.status.bombskill = row.bombskill;
        f.status.moveskill = row.moveskill;
        bonusmatris[4][1] = row.bonus;
        key[KEY_RIGHT] = 1;
        keyboard();
        key[KEY_RIGHT] = 0;
        ASSERT_EQ(f.xr, 4);
        render_ingame();
        EXPECT_EQ(bonusmatris[4][1], 0);
        EXPECT_EQ(f.status.maxbomb, row.maxbomb_raised);
        EXPECT_EQ(f.status.bombskill, row.bombskill_raised);
        EXPECT_DOUBLE_EQ(f.status.moveskill, row.moveskill_raised);
        // the move ticks before the next draw walk at the raised speed
        double bx = f.bx;
        moveeffect();
        EXPECT_NEAR(f.bx - bx, row.moveskill_raised, 1e-9);
        render_ingame();
        EXPECT_EQ(f.status.maxbomb, row.maxbomb_raised > 5 ? 5 : row.maxbomb_raised);
        EXPECT_EQ(f.status.bombskill, row.bombskill_raised > 4 ? 4 : row.bombskill_raised);
        EXPECT_DOUBLE_EQ(f.status.moveskill, row.moveskill_raised > 3.0 ? 3.0
                                                                          : row.moveskill_raised);
        bx = f.bx;
        moveeffect();
        EXPECT_NEAR(f.bx - bx, f.status.moveskill, 1e-9);
    }
}

// In the window before the cap, the sixth bomb may be laid.
TEST_F(Referee, SixthBombInTheWindowAfterTheBonus)
{
    DETONIX &f = place(0, 1, 1, false);
    place(1, 19, 13, false);
    f.status.maxbomb = 5;
    const int cells[5][2] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}};
    for (auto c : cells) {
        f.xr = c[0];
        f.yr = c[1];
        press_bomb(f);
    }
    ASSERT_EQ(f.status.currentbomb, 5);
    f.xr = 6;
    bonusmatris[6][1] = 2;
    render_ingame();
    ASSERT_EQ(f.status.maxbomb, 6);
    press_bomb(f);
    EXPECT_EQ(f.status.currentbomb, 6);
    EXPECT_EQ(matris[6][1], BOMBED);
    render_ingame();
    EXPECT_EQ(f.status.maxbomb, 5);
    EXPECT_EQ(f.status.currentbomb, 6);
}

// The cell that counts is the one the fighter walks to from the moment the
// step is requested: stepping into flames kills before the fighter is seen
// to enter, stepping out of them spares it.
TEST_F(Referee, StepIntoFlamesIsDeadlyStepOutIsNot)
{
    struct Row {
        const char *name;
        bool step;
        int burning_x;
        bool hit;
    } rows[] = {
        {"standing in flames", false, 3, true},
        {"stepping into flames", true, 4, true},
        {"stepping out of flames", true, 3, false},
        {"flames on the next cell, standing", false, 4, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        DETONIX &f = far_apart();
        key[KEY_RIGHT] = row.step;
        keyboard();
        key[KEY_RIGHT] = 0;
        moveeffect();
        ASSERT_LT(f.bx, 3 * CELL + 2) << "still on its first cell's picture";
        burnedmatris[row.burning_x][1] = true;
        render_ingame();
        EXPECT_EQ(f.deadanim, row.hit);
        EXPECT_FALSE(f.dead);
    }
}

// A bomb advances only when its owner is drawn: once the owner's death
// sequence has ended, its bomb is frozen where it is, fuse or explosion, its
// cell stays blocked and marked, and its flames burn nothing.
TEST_F(Referee, BombOfAFighterWhoIsOutStaysFrozen)
{
    struct Row {
        const char *name;
        int death_counter; // set right after the hit; -1: the full sequence
        bool on_fuse;      // what the bomb is doing when its owner is out
    } rows[] = {
        {"hit right after laying: out while its bomb explodes", -1, false},
        {"out while its bomb burns its fuse", 200, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        build_arena(FLOOR, true);
        DETONIX &f = far_apart();
        press_bomb(f);
        ASSERT_EQ(matris[3][1], BOMBED);
        burn_cell_of(0);
        render_ingame();
        ASSERT_TRUE(f.deadanim);
        if (row.death_counter >= 0)
            detonix_probe::imagecount(f) = row.death_counter;
        int frame = 1;
        while (!f.dead && frame < 400) {
            render_ingame();
            frame++;
        }
        ASSERT_TRUE(f.dead);
        const BOMB frozen = f.bomb[0];
        EXPECT_EQ(frozen.countdown > 0, row.on_fuse);
        EXPECT_EQ(frozen.explode_count > 0 && frozen.explode_count < 40, !row.on_fuse);
        DETONIX &by = place(2, 4, 1, true); // a bystander on the bomb's arm
        for (int k = 0; k < 200; k++)
            render_ingame();
        EXPECT_EQ(f.bomb[0].countdown, frozen.countdown);
        EXPECT_EQ(f.bomb[0].explode_count, frozen.explode_count);
        EXPECT_EQ(matris[3][1], BOMBED);
        EXPECT_TRUE(bombedmatris[3][1]);
        EXPECT_EQ(f.status.currentbomb, 1);
        EXPECT_FALSE(by.deadanim);
    }
}

} // namespace
