// What a bomb shows besides its flames' reach: the fuse sparks' start, the
// explosion's fade by repeated passes, the debris opacity, and how often a
// burnt brick leaves a bonus.
#include "arena_fixture.h"
#include "bomb.h"
#include "drawing.h"
#include "main.h"
#include "matris.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace
{

class BombEffects : public testing::Test
{
  protected:
    void SetUp() override
    {
        open_arena();
        only_fighter(0);
        clear_to_color(buffer, makecol(0, 0, 0));
        set_alpha_blender();
    }
    void TearDown() override { fast_drawing = true; }
    int count = 1;
};

// Laid at (4, 5): all thirty sparks start on the fuse tip, 25 pixels right
// of the cell's left edge and 5 above its top, with speeds of whole 80ths
// between -0.625 and 0.625; pieces 30 to 49 are left as they were.
TEST_F(BombEffects, SparksStartOnTheFuseTip)
{
    BOMB b = BOMB();
    b.bombpower = 2;
    b.initialize(4, 5, &count);
    bool moving = false;
    for (int i = 0; i < 30; i++) {
        EXPECT_EQ(b.particles[i].xpos, 4 * CELL + 25) << "spark " << i;
        EXPECT_EQ(b.particles[i].ypos, 5 * CELL - 5) << "spark " << i;
        for (double v : {b.particles[i].xspeed, b.particles[i].yspeed}) {
            EXPECT_GE(v, -0.625);
            EXPECT_LE(v, 0.625);
            EXPECT_DOUBLE_EQ(v * 80, (double)(long)std::lround(v * 80)) << "spark " << i;
            moving = moving || v != 0;
        }
    }
    EXPECT_TRUE(moving);
    for (int i = 30; i < 50; i++)
        EXPECT_EQ(b.particles[i].xpos + b.particles[i].ypos + b.particles[i].xspeed, 0.0);
}

// The cross is drawn explode_count / 5 times over in each explosion frame:
// seven passes at first, then fewer. A flame piece of one colour at alpha 60
// over black shows how many passes a frame drew on the centre cell.
TEST_F(BombEffects, ExplosionFadesByItsPasses)
{
    BITMAP *flame = solid(30, 30, 255, 255, 255, 60);
    SwapPicture swap(explodeimg, flame);
    // debris of the mask colour: never drawn
    BITMAP *no_debris = create_bitmap_ex(32, 2, 1);
    clear_to_color(no_debris, MASK_COLOR_32);
    SwapPicture swap_debris(exparticle, no_debris);
    // what n passes of the piece over black give
    auto after_passes = [](int n) {
        uint32_t c = 0;
        for (int k = 0; k < n; k++)
            c = blend32(0xFFFFFF, c, 60);
        return (int)(c & 0xFF);
    };
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast drawing" : "the library's drawing");
        fast_drawing = fast;
        BOMB b = BOMB();
        b.bombpower = 1; // no arms: the centre piece alone
        b.initialize(5, 5, &count);
        b.countdown = 0;
        for (int frame = 1; frame <= 40; frame++) {
            clear_to_color(buffer, makecol(0, 0, 0));
            b.render(buffer);
            clear_flames();
            int passes = (40 - frame) / 5;
            Rgb got = pixel(buffer, 5 * CELL + 20, 5 * CELL + 20);
            EXPECT_NEAR(got.r, after_passes(passes), fast ? 3 : 0)
                << "frame " << frame << ": " << passes << " passes";
        }
    }
}

// Debris: opacity 225 while more than 20 explosion frames are left, then
// five times the frames left. Pieces placed apart, white over black.
TEST_F(BombEffects, DebrisOpacityFollowsTheFramesLeft)
{
    BITMAP *white = solid(2, 1, 255, 255, 255);
    SwapPicture swap(exparticle, white);
    const int frames_left[] = {40, 39, 21, 20, 19, 10, 1, 0};
    for (int left : frames_left) {
        BOMB b = BOMB();
        b.bombpower = 1;
        b.initialize(2, 2, &count);
        b.particle_start = true;
        for (int i = 0; i < 50; i++) {
            b.particles[i].xpos = 3 * i;
            b.particles[i].ypos = 100;
            b.particles[i].xspeed = b.particles[i].yspeed = 0;
        }
        b.explode_count = left;
        clear_to_color(buffer, makecol(0, 0, 0));
        b.explode_particle(buffer);
        int alpha = left > 20 ? 225 : left * 5;
        int want = (int)(blend32(0xFFFFFF, 0, alpha) & 0xFF);
        for (int i = 0; i < 50; i += 7)
            EXPECT_EQ(pixel(buffer, 3 * i + 13, 110).r, want)
                << left << " frames left, piece " << i;
        EXPECT_TRUE(alpha_blender_in_force()) << "the alpha blender is selected again";
    }
}

// A burnt brick leaves a bonus one time in four: over every inner cell and a
// hundred clock seconds, about a quarter of the bricks, of all three kinds.
TEST_F(BombEffects, BrickLeavesABonusOneTimeInFour)
{
    static time_t now;
    time_t (*saved)(time_t *) = seed_clock;
    seed_clock = [](time_t *) { return now; };
    int bricks = 0;
    std::map<int, int> kinds;
    for (now = 1700000000; now < 1700000100; now++)
        for (int x = 1; x < MAT_W - 1; x++)
            for (int y = 1; y < MAT_H - 1; y++) {
                bonusmatris[x][y] = 0;
                place_bonus(x, y);
                bricks++;
                kinds[bonusmatris[x][y]]++;
            }
    seed_clock = saved;
    double share = 1.0 - (double)kinds[0] / bricks;
    EXPECT_GT(share, 0.20) << kinds[0] << " of " << bricks << " left nothing";
    EXPECT_LT(share, 0.30) << kinds[0] << " of " << bricks << " left nothing";
    // each kind is drawn with the seeded generator's second number, whose
    // spread over neighbouring seeds is the library's: every kind comes often
    for (int kind = 1; kind <= 3; kind++)
        EXPECT_GT(kinds[kind], (bricks - kinds[0]) / 10) << "kind " << kind;
    EXPECT_EQ(kinds.size(), 4u) << "no other codes";
}

// Where one pass puts its flame pieces: one on the bomb's cell, and on each
// cell of each arm one piece and another half a cell back towards the bomb.
// A flame of one opaque pixel marks each piece's corner; drawn both ways.
TEST_F(BombEffects, FlamePiecesLieOnEachCellAndHalfACellBack)
{
    BITMAP *dot = solid(1, 1, 255, 255, 255);
    SwapPicture swap(explodeimg, dot);
    matris[5][3] = 0; // the up arm: one cell, then a wall
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast drawing" : "the library's drawing");
        fast_drawing = fast;
        BOMB b = BOMB();
        b.bombpower = 3; // two cells an arm where free
        b.initialize(5, 5, &count);
        b.countdown = 0;
        clear_to_color(buffer, makecol(0, 0, 0));
        b.explode(buffer);
        clear_flames();
        std::set<std::pair<int, int>> lit, want = {{0, 0}};
        for (int y = 0; y < buffer->h; y++)
            for (int x = 0; x < buffer->w; x++)
                if (pixel(buffer, x, y).r > 128)
                    lit.insert({x - 5 * CELL, y - 5 * CELL});
        const int reach[4][3] = {{1, 0, 2}, {-1, 0, 2}, {0, 1, 2}, {0, -1, 1}};
        for (const auto &arm : reach)
            for (int j = 1; j <= arm[2]; j++) {
                want.insert({CELL * j * arm[0], CELL * j * arm[1]});
                want.insert({(CELL * j - 15) * arm[0], (CELL * j - 15) * arm[1]});
            }
        EXPECT_EQ(lit, want);
    }
    matris[5][3] = 2;
}

// A flame picture of any size gives the explosion the library's own drawing
// gives it, pass by pass: exactly where it is larger than a cell (its pieces
// overlap from one part of the cross into the next), and within a few levels
// where the fast path folds the passes. The arms end at a wall and a brick.
TEST_F(BombEffects, FlamesOfAnySizeLookAsTheLibraryDrawsThem)
{
    const struct {
        int w, h;
        bool exact;
    } sizes[] = {{30, 30, false}, {12, 10, false}, {45, 40, true}, {31, 30, true}, {30, 64, true}};
    BITMAP *plain = create_bitmap(buffer->w, buffer->h);
    for (const auto &size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        BITMAP *flame = create_bitmap_ex(32, size.w, size.h);
        for (int y = 0; y < size.h; y++)
            for (int x = 0; x < size.w; x++)
                putpixel(flame, x, y,
                         (x + 2 * y) % 11 == 0
                             ? MASK_COLOR_32
                             : makeacol32(x * 37 % 256, y * 53 % 256, (x + y) * 11 % 256,
                                          (x * 7 + y * 13) % 256));
        SwapPicture swap(explodeimg, flame);
        matris[7][5] = 1; // a brick two cells right of the bomb
        matris[5][4] = 0; // a wall right above it
        BOMB b = BOMB();
        b.bombpower = 4;
        b.initialize(5, 5, &count);
        b.countdown = 0;
        int worst = 0;
        for (int frame = 1; frame <= 40; frame++) {
            // the frame drawn the library's way from a copy of the state
            BOMB copy = b;
            char cells[MAT_W][MAT_H];
            memcpy(cells, matris, sizeof cells);
            fast_drawing = false;
            clear_to_color(buffer, makecol(20, 40, 60));
            copy.explode(buffer);
            clear_flames();
            blit(buffer, plain, 0, 0, 0, 0, buffer->w, buffer->h);
            memcpy(matris, cells, sizeof cells);
            // and the fast way, from the state itself
            fast_drawing = true;
            clear_to_color(buffer, makecol(20, 40, 60));
            b.explode(buffer);
            clear_flames();
            for (int y = 0; y < buffer->h; y++)
                for (int x = 0; x < buffer->w; x++) {
                    Rgb p = pixel(buffer, x, y), q = pixel(plain, x, y);
                    worst = std::max(
                        {worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
                }
        }
        EXPECT_EQ(b.explodestop.stopxp, 3) << "the brick ended the right arm";
        EXPECT_EQ(matris[7][5], 2) << "and burnt";
        if (size.exact)
            EXPECT_EQ(worst, 0);
        else
            EXPECT_LE(worst, 16);
        matris[5][4] = 2;
    }
    destroy_bitmap(plain);
}

} // namespace
