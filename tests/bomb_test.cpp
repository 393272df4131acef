// Bombs: the fuse, the explosion frame by frame, flame arms against walls,
// bricks, other bombs and bonuses, the explosion sound, the finishing frame,
// the debris and the bonus drop. A frame is one BOMB::render call, with the
// flame grid wiped after it as the round frame does.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include "arena_fixture.h"
#include "bomb.h"
#include "detonix.h"
#include "inputs.h"
#include "main.h"
#include "matris.h"
#include "sfx.h"

namespace {

// What the fighter's bomb laying does around BOMB::initialize.
void lay(BOMB &b, int x, int y, int power, int *owned)
{
    b.bombpower = power;
    b.initialize(x, y, owned);
    matris[x][y] = 99;
    ++*owned;
}

std::vector<Cell> sorted(std::vector<Cell> cells)
{
    std::sort(cells.begin(), cells.end());
    return cells;
}

bool black_at(int x, int y)
{
    return pixel(buffer, x, y) == Rgb{0, 0, 0};
}

class Bombs : public testing::Test {
protected:
    void SetUp() override { open_arena(); }
    // Runs the 100 fuse frames; nothing may burn in any of them.
    void burn_fuse(BOMB &b)
    {
        for (int f = 1; f <= 100; f++) {
            b.render(buffer);
            EXPECT_TRUE(burning_cells().empty()) << "fuse frame " << f;
            clear_flames();
        }
    }
};

// The whole life of one bomb: 100 fuse frames, then explosion frames 1..41.
TEST_F(Bombs, FuseAndExplosionTimeline)
{
    // black debris leaves a black buffer black: only flames show
    SwapPicture debris(exparticle, solid(2, 1, 0, 0, 0));
    static BOMB b; // zero like every fighter's records
    int owned = 0;
    lay(b, 5, 5, 3, &owned);
    const Cell centre = {5, 5};
    const std::vector<Cell> arms = {{6, 5}, {7, 5}, {4, 5}, {3, 5}, {5, 6}, {5, 7}, {5, 4}, {5, 3}};

    for (int f = 1; f <= 100; f++) {
        b.render(buffer);
        SCOPED_TRACE(testing::Message() << "fuse frame " << f);
        EXPECT_TRUE(burning_cells().empty());
        EXPECT_EQ(matris[5][5], 99);
        EXPECT_TRUE(bombedmatris[5][5]);
        EXPECT_EQ(owned, 1);
        clear_flames();
    }

    struct Span {
        int first, last;
        bool centre, arms; // burning
        bool drawn;        // flames on the buffer
        bool finished;     // cell free, mark cleared, bomb given back
    } timeline[] = {
        {1, 29, true, true, true, false},
        {30, 35, true, false, true, false},
        {36, 40, false, false, false, false},
        {41, 41, false, false, false, true},
    };
    int frame = 0;
    for (const Span &s : timeline)
        for (int f = s.first; f <= s.last; f++) {
            SCOPED_TRACE(testing::Message() << "explosion frame " << f);
            ASSERT_EQ(++frame, f);
            clear_bitmap(buffer);
            b.render(buffer);
            std::vector<Cell> expect;
            if (s.centre)
                expect.push_back(centre);
            if (s.arms)
                expect.insert(expect.end(), arms.begin(), arms.end());
            EXPECT_EQ(burning_cells(), sorted(expect));
            EXPECT_EQ(!black_at(5 * CELL + 15, 5 * CELL + 15), s.drawn);
            EXPECT_EQ(!black_at(7 * CELL + 15, 5 * CELL + 15), s.drawn);
            EXPECT_EQ(matris[5][5], s.finished ? 2 : 99);
            EXPECT_EQ(bombedmatris[5][5], !s.finished);
            EXPECT_EQ(owned, s.finished ? 0 : 1);
            clear_flames();
        }
}

// Arms end before a wall and on the first brick; the brick burns in the first
// explosion frame and the arm reaches no further in any later frame.
TEST_F(Bombs, ArmsStopBeforeWallsAndOnTheFirstBrick)
{
    struct Case {
        const char *what;
        Cell bomb;
        int power;
        std::vector<Cell> bricks;
        std::vector<Cell> burning; // in every frame 1..29
        std::vector<Cell> burnt;   // bricks that are floor after frame 1
        std::vector<Cell> unburnt; // bricks left standing
    } cases[] = {
        {"walls above, below and two to the left", {2, 1}, 4, {},
         {{2, 1}, {1, 1}, {3, 1}, {4, 1}, {5, 1}}, {}, {}},
        {"brick two to the right", {3, 3}, 4, {{5, 3}},
         {{3, 3}, {4, 3}, {5, 3}, {2, 3}, {1, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 2}, {3, 1}},
         {{5, 3}}, {}},
        {"two bricks in a row", {3, 3}, 4, {{4, 3}, {5, 3}},
         {{3, 3}, {4, 3}, {2, 3}, {1, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 2}, {3, 1}},
         {{4, 3}}, {{5, 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open_arena();
        for (const Cell &k : c.bricks)
            matris[k.x][k.y] = 1;
        static BOMB b;
        int owned = 0;
        lay(b, c.bomb.x, c.bomb.y, c.power, &owned);
        burn_fuse(b);
        for (int f = 1; f <= 29; f++) {
            SCOPED_TRACE(testing::Message() << "explosion frame " << f);
            b.render(buffer);
            EXPECT_EQ(burning_cells(), sorted(c.burning));
            for (const Cell &k : c.burnt)
                EXPECT_EQ(matris[k.x][k.y], 2) << k;
            for (const Cell &k : c.unburnt)
                EXPECT_EQ(matris[k.x][k.y], 1) << k;
            clear_flames();
        }
        for (int f = 30; f <= 41; f++)
            b.render(buffer);
        clear_flames();
    }
}

// A flame passes over another bomb's cell and over bonuses: the other bomb
// keeps its own fuse, the bonuses stay.
TEST_F(Bombs, FlamesPassOverBombsAndBonuses)
{
    static BOMB first, second;
    int owner1 = 0, owner2 = 0;
    bonusmatris[5][3] = 2;
    bonusmatris[3][3] = 1; // under the bomb itself
    lay(first, 3, 3, 4, &owner1);
    for (int f = 1; f <= 50; f++)
        first.render(buffer);
    lay(second, 4, 3, 2, &owner2);
    clear_flames();
    for (int f = 51; f <= 141; f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f << " of the first bomb");
        first.render(buffer);
        if (f == 101) { // the first bomb's explosion frame 1
            EXPECT_TRUE(burnedmatris[4][3]);
            EXPECT_TRUE(burnedmatris[5][3]); // beyond the other bomb
            EXPECT_TRUE(burnedmatris[6][3]);
        }
        second.render(buffer);
        int own_frames = f - 50;
        EXPECT_EQ(second.countdown, std::max(100 - own_frames, 0));
        EXPECT_EQ(second.explode_count, own_frames <= 100 ? 40 : 40 - (own_frames - 100));
        EXPECT_EQ(matris[4][3], 99);
        EXPECT_EQ(owner2, 1);
        clear_flames();
    }
    EXPECT_EQ(owner1, 0);
    EXPECT_EQ(bonusmatris[5][3], 2);
    EXPECT_EQ(bonusmatris[3][3], 1);
}

// Sparks fly from the fuse tip; pieces 30..49 have no speed of their own, so
// they stay where the debris starts and fade there.
TEST_F(Bombs, DebrisPiecesWithoutSpeedStayAtTheStartPoint)
{
    static BOMB b;
    int owned = 0;
    lay(b, 7, 5, 2, &owned);
    // every spark has its own speed, in steps of 1/80 up to 5/8 either way
    bool sideways = false, vertical = false;
    for (int i = 0; i < 30; i++) {
        for (double v : {b.particles[i].xspeed, b.particles[i].yspeed}) {
            EXPECT_LE(std::fabs(v), 0.625);
            EXPECT_NEAR(v * 80, std::round(v * 80), 1e-9);
        }
        sideways |= b.particles[i].xspeed != 0;
        vertical |= b.particles[i].yspeed != 0;
    }
    EXPECT_TRUE(sideways);
    EXPECT_TRUE(vertical);
    for (int i = 30; i < 50; i++)
        EXPECT_EQ(b.particles[i].xspeed, 0.0);
    burn_fuse(b);
    BOMB laid = b;
    for (int f = 1; f <= 41; f++) {
        SCOPED_TRACE(testing::Message() << "explosion frame " << f);
        clear_bitmap(buffer);
        b.render(buffer);
        for (int i = 30; i < 50; i++) {
            EXPECT_EQ(b.particles[i].xpos, b.xpos) << "piece " << i;
            EXPECT_EQ(b.particles[i].ypos, b.ypos) << "piece " << i;
        }
        for (int i = 0; i < 30; i++) {
            EXPECT_NEAR(b.particles[i].xpos, b.xpos + 4 * f * laid.particles[i].xspeed, 1e-9);
            EXPECT_NEAR(b.particles[i].ypos, b.ypos + 4 * f * laid.particles[i].yspeed, 1e-9);
        }
        if (f >= 36 && f <= 39) { // no flames any more, the still pieces fade
            EXPECT_FALSE(black_at(b.xpos + 13, b.ypos + 10));
            EXPECT_FALSE(black_at(b.xpos + 14, b.ypos + 10));
        }
        clear_flames();
    }
    EXPECT_TRUE(alpha_blender_in_force());
}

// A fighter's two bombs: the older one finishes first and gives one bomb
// back; the newer one, in slot 0, keeps its own schedule.
TEST_F(Bombs, OlderBombFinishesFirstNewerKeepsItsSchedule)
{
    PaintedFrames frames;
    only_fighter(0);
    DETONIX &f = detonix[0];
    frames.dress(f);
    f.initialize(3, 3, false, 1);
    f.status.maxbomb = 2;
    key[KEY_RCONTROL] = 1;
    keyboard(); // first bomb on (3, 3), before frame 1
    key[KEY_RCONTROL] = 0;
    key[KEY_RIGHT] = 1;
    int frame = 0;
    while (f.xr != 5) { // two cells to the right, frames running meanwhile
        for (int t = 0; t < 3; t++)
            moveeffect();
        keyboard();
        render_detonix(0);
        frame++;
        clear_flames();
    }
    key[KEY_RIGHT] = 0;
    keyboard();
    key[KEY_RCONTROL] = 1;
    keyboard(); // second bomb on (5, 3), after frame `laid`
    key[KEY_RCONTROL] = 0;
    const int laid = frame;
    ASSERT_EQ(f.status.currentbomb, 2);
    ASSERT_LT(laid, 100);
    for (frame = laid + 1; frame <= laid + 141; frame++) {
        SCOPED_TRACE(testing::Message() << "frame " << frame << ", second laid after " << laid);
        render_detonix(0);
        bool first_live = frame < 141, second_live = frame < laid + 141;
        EXPECT_EQ(f.status.currentbomb, first_live + second_live);
        EXPECT_EQ(matris[3][3], first_live ? 99 : 2);
        EXPECT_EQ(bombedmatris[3][3], first_live);
        EXPECT_EQ(matris[5][3], second_live ? 99 : 2);
        EXPECT_EQ(bombedmatris[5][3], second_live);
        int own = frame - laid; // the second bomb's own frame
        EXPECT_EQ(burnedmatris[5][3], own >= 101 && own <= 135);
        if (second_live) {
            EXPECT_EQ(f.bomb[0].xpos, 5 * CELL);
        }
        clear_flames();
    }
}

// Stops the mixer for as long as it lives, so that no sound ends while the
// playing ones are counted.
class FrozenMixer {
public:
    FrozenMixer()
    {
        for (SDL_AudioDeviceID id = 1; id < 16; id++)
            if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) {
                SDL_LockAudioDevice(id);
                locked.push_back(id);
            }
    }
    ~FrozenMixer()
    {
        for (SDL_AudioDeviceID id : locked)
            SDL_UnlockAudioDevice(id);
    }
    std::vector<SDL_AudioDeviceID> locked;
};

int explosions_playing()
{
    int n = 0;
    for (int ch = 0; ch < 16; ch++)
        n += Mix_Playing(ch) && Mix_GetChunk(ch) == sample[0];
    return n;
}

TEST(BombSound, ExplosionStartsOncePerBombInItsFirstFrame)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fmod_initialize();
    unload_packs();
    ASSERT_TRUE(load_real_packs());
    ASSERT_NE(sample[0], nullptr);
    open_arena();
    FrozenMixer frozen;
    ASSERT_FALSE(frozen.locked.empty());
    static BOMB a, b;
    int owner_a = 0, owner_b = 0;
    lay(a, 3, 3, 2, &owner_a);
    for (int f = 1; f <= 10; f++)
        a.render(buffer);
    lay(b, 9, 9, 2, &owner_b);
    for (int f = 11; f <= 160; f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        if (owner_a)
            a.render(buffer);
        if (owner_b)
            b.render(buffer);
        clear_flames();
        EXPECT_EQ(explosions_playing(), (f >= 101) + (f >= 111));
    }
    EXPECT_EQ(owner_a + owner_b, 0);
}

// The drop re-seeds with the clock's second plus column + 2 * row: within one
// second, cells with equal column + 2 * row get the same outcome.
TEST(BonusDrop, SameSecondSameColumnPlusTwoRowsSameOutcome)
{
    for (int attempt = 0; attempt < 5; attempt++) {
        open_arena();
        time_t before = time(NULL);
        for (int x = 1; x < MAT_W - 1; x++)
            for (int y = 1; y < MAT_H - 1; y++)
                place_bonus(x, y);
        if (time(NULL) != before)
            continue; // the second ticked over: try again
        for (int x = 1; x < MAT_W - 1; x++)
            for (int y = 1; y < MAT_H - 1; y++) {
                SCOPED_TRACE(testing::Message() << (Cell{x, y}));
                EXPECT_GE(bonusmatris[x][y], 0);
                EXPECT_LE(bonusmatris[x][y], 3);
                // two columns on and one row up: the same column + 2 * row
                if (x + 2 < MAT_W - 1 && y - 1 >= 1) {
                    EXPECT_EQ(bonusmatris[x][y], bonusmatris[x + 2][y - 1]);
                }
            }
        return;
    }
    FAIL() << "the clock's second kept ticking over";
}

} // namespace
