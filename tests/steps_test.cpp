// The drawing steps: every frame the game presents, drawn again from its
// steps alone on a back buffer that knows nothing of the game, is the very
// picture that was presented; a frame with a step that is not sound is
// refused whole, before anything of it is drawn.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "front_end_fixture.h"
#include "round_fixture.h"
#include "drawing.h"
#include "loader.h"
#include "main.h"
#include "matris.h"
#include "select_scene.h"
#include "steps.h"

namespace {

using namespace round_fixture;

// A digest of every pixel of a bitmap.
uint64_t digest(BITMAP *b)
{
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < b->h; y++) {
        const unsigned char *row = b->line[y];
        for (size_t i = 0; i < (size_t)b->w * 4; i++)
            h = (h ^ row[i]) * 1099511628211ull;
    }
    return h;
}

// The frames a recording host presented: their steps, and what the back
// buffer (or the screen, for a frame that clears it) held.
struct Presented {
    std::vector<uint8_t> steps;
    uint64_t picture;
};

class Steps : public RoundTest {
protected:
    void SetUp() override
    {
        RoundTest::SetUp();
        name_pictures();
        current() = this;
        frame_steps_out = keep;
        recording_steps = true;
    }
    void TearDown() override
    {
        recording_steps = false;
        frame_steps_out = nullptr;
        current() = nullptr;
        RoundTest::TearDown();
    }
    std::vector<Presented> frames;

    // Each presented frame drawn again on a back buffer cleared to another
    // colour first, with no arena picture of the host's: the same picture.
    void draw_every_frame_again()
    {
        recording_steps = false;
        if (PR_matris)
            destroy_bitmap(PR_matris);
        PR_matris = nullptr;
        for (size_t i = 0; i < frames.size(); i++) {
            clear_to_color(buffer, makecol(1, 2, 3));
            ASSERT_TRUE(show_frame(frames[i].steps.data(), frames[i].steps.size()))
                << "frame " << i << " of " << frames.size();
            BITMAP *shows = frames[i].steps[0] == 13 ? screen : buffer;
            ASSERT_EQ(digest(shows), frames[i].picture) << "frame " << i << " of " << frames.size();
        }
    }

private:
    static Steps *&current()
    {
        static Steps *s;
        return s;
    }
    static void keep(const uint8_t *steps, size_t n)
    {
        std::vector<uint8_t> kept(steps, steps + n);
        // a frame that clears the screen is seen after it has been cleared
        bool whole_screen = n == 4 && steps[0] == 13;
        current()->frames.push_back({kept, digest(whole_screen ? screen : buffer)});
    }
};

TEST_F(Steps, EveryFrameOfAFrontEndAndAMatchIsDrawnAgainPixelForPixel)
{
    // the title: fading in and sliding in a new process, the prompt blinking
    for (int tick = 0; tick < 130; tick++)
        render_menu();
    size_t title_frames = frames.size();
    EXPECT_GE(title_frames, 6u) << "the prompt blinks about once a second";

    // the side selection: only the preview row is drawn again between
    // changes; sides taken, a computer player added
    prepare_select_scene();
    for (int tick = 0; tick < 40; tick++) {
        key[KEY_RIGHT] = tick == 3 || tick == 4;
        key[KEY_D] = tick == 9;
        key[KEY_F1] = tick == 15;
        side_select_scene();
    }
    release_controls();

    // the winning score, raised twice, then confirmed: the screen cleared
    size_t before_score = frames.size();
    {
        int shown = 0;
        WaitRecorder score([&](unsigned ms) {
            if (ms != 160)
                return;
            shown++;
            key[KEY_RIGHT] = shown < 3;
            key[KEY_ENTER] = shown == 4;
        });
        select_winingscore();
        release_controls();
    }
    ASSERT_GE(frames.size(), before_score + 5);
    EXPECT_EQ(frames.back().steps.size(), 4u) << "the last: the screen cleared";

    // rounds of a match with computer players: bombs on their fuses,
    // explosions, debris, ghosts, round cards, a card or a celebration
    int saved_score = winingscore;
    bool saved_random = randompos;
    RoundDriver driver;
    driver.frame_cap = 1500;
    play_match_rounds(driver, {"two persons and two computers", {{0, 0}, {1, 6}}, {5, 6}, false},
                      2, 41);
    winingscore = saved_score;
    randompos = saved_random;
    EXPECT_GT(frames.size(), title_frames + 200);

    // the match won: the celebration with its confetti
    {
        WaitRecorder no_pauses;
        size_t before = frames.size();
        render_winner(0);
        EXPECT_EQ(frames.size(), before + 150);
    }

    draw_every_frame_again();
}

// While the side selection draws only its preview row again, the frame's
// steps stay those of one whole picture and one band: they do not pile up.
TEST_F(Steps, ABandDrawnAgainReplacesItsEarlierSteps)
{
    prepare_select_scene();
    for (int tick = 0; tick < 3; tick++)
        side_select_scene();
    size_t after_three = frames.back().steps.size();
    for (int tick = 0; tick < 60; tick++)
        side_select_scene();
    EXPECT_LE(frames.back().steps.size(), after_three + 16);
    draw_every_frame_again();
}

// A frame is drawn only when every one of its steps is sound; one that is
// not leaves the back buffer as it was.
TEST_F(Steps, AFrameWithABadStepIsRefusedWhole)
{
    // a frame of a fill and a text: the text step names the font
    fill(buffer, background_colour());
    text(buffer, font1, "A", 5, 5, makecol(0, 0, 100));
    present_frame();
    recording_steps = false;
    ASSERT_EQ(frames.size(), 1u);
    const std::vector<uint8_t> good = frames.back().steps;
    ASSERT_EQ(good[5], 7) << "the text's step";
    const uint8_t f0 = good[6], f1 = good[7]; // the font's name
    ASSERT_TRUE(show_frame(good.data(), good.size()));

    auto with = [&](std::vector<uint8_t> tail) {
        std::vector<uint8_t> steps = good;
        steps.insert(steps.end(), tail.begin(), tail.end());
        return steps;
    };
    // a text step of `len` letters, and a sprite of the picture named `pic`
    auto text_of = [&](size_t len) {
        std::vector<uint8_t> t = {7, f0, f1, 0, 1, 0, 1, 0, 0, 0, 0, (uint8_t)len};
        t.insert(t.end(), len, 'a');
        return t;
    };
    auto sprite_of = [](size_t pic) {
        return std::vector<uint8_t>{3, (uint8_t)(pic >> 8), (uint8_t)pic, 0, 10, 0, 10};
    };
    ASSERT_TRUE(show_frame(with(text_of(120)).data(), with(text_of(120)).size()))
        << "the longest text there is";
    const struct {
        const char *what;
        std::vector<uint8_t> steps;
    } bad[] = {
        {"a picture just past the last", with(sprite_of(picture_count()))},
        {"a text longer than any", with(text_of(121))},
        {"an unknown step", with({0x7F})},
        {"a step cut short", with({3, 0, 5, 0})},
        {"a picture past the last", with({3, 0x7F, 0xFF, 0, 10, 0, 10})},
        {"the font drawn as a sprite", with({3, f0, f1, 0, 10, 0, 10})},
        {"a picture drawn as text", with({7, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1, 'a'})},
        {"text with a control character", with({7, f0, f1, 0, 1, 0, 1, 0, 0, 0, 0, 2, 'a', 10})},
        {"text longer than it says", with({7, f0, f1, 0, 1, 0, 1, 0, 0, 0, 0, 9, 'a'})},
        {"a sprite far off", with({3, 0, 1, 0x7F, 0, 0, 0})},
        {"a tile of no width", with({5, 0, 1, 0, 0, 0, 0, 0, 0, 0, 30})},
        {"a tile wider than any", with({5, 0, 1, 0, 0, 0, 0, 0x10, 0, 0, 30})},
        {"a line that ends far off", with({10, 0, 1, 0, 1, 0x7F, 0, 0, 0, 0, 0})},
        {"a clipping rectangle far off", with({2, 0, 0, 0, 0, 0x7F, 0, 0, 10})},
        {"a screen clearing among the steps", with({13, 1, 2, 3})},
        {"the arena copied without its steps", with({6, 0, 0})},
        {"arena steps longer than the frame", with({12, 0, 0, 1, 0, 1})},
        {"arena steps inside arena steps", with({12, 0, 0, 0, 5, 12, 0, 0, 0, 0})},
        {"a cross of eight passes", with({11, 0, 5, 0, 0, 0, 0, 1, 1, 1, 1, 8})},
        {"a cross of no pass", with({11, 0, 5, 0, 0, 0, 0, 1, 1, 1, 1, 0})},
        {"an arm longer than any", with({11, 0, 5, 0, 0, 0, 0, 1, 21, 1, 1, 3})},
        {"a flake of four colours", with({9, 0, 0, 0, 0, 8})},
        {"a screen clearing with more after it", {13, 1, 2, 3, 1}},
        {"nothing at all but a step's name", {5}},
    };
    for (const auto &b : bad) {
        clear_to_color(buffer, makecol(9, 9, 9));
        uint64_t before = digest(buffer);
        EXPECT_FALSE(show_frame(b.steps.data(), b.steps.size())) << b.what;
        EXPECT_EQ(digest(buffer), before) << b.what << ": something was drawn";
    }
}

// Each step reads back as it was written: every value it carries in its
// place, nothing left over, and nothing it does not carry.
TEST(StepCodec, EachStepReadsBackAsWritten)
{
    static const uint8_t chars[] = {'H', 'i', '!'};
    auto make = [](unsigned kind) {
        step s = {};
        s.kind = kind;
        return s;
    };
    std::vector<step> cases;
    step s = make(STEP_FILL);
    s.color = 0x11223344;
    cases.push_back(s);
    s = make(STEP_CLIP);
    s.x = 1, s.y = -2, s.x2 = 600, s.y2 = 440;
    cases.push_back(s);
    s = make(STEP_SPRITE);
    s.pic = 3, s.x = -5, s.y = 7;
    cases.push_back(s);
    s = make(STEP_SPRITE_AT);
    s.pic = 300, s.x = 5, s.y = -7, s.opacity = 200;
    cases.push_back(s);
    s = make(STEP_TILE);
    s.pic = 4, s.x = 30, s.y = 60, s.w = 30, s.h = 45;
    cases.push_back(s);
    s = make(STEP_COPY);
    s.pic = 258;
    cases.push_back(s);
    s = make(STEP_TEXT);
    s.pic = 2, s.x = 5, s.y = 6, s.color = 0x64, s.bytes = chars, s.length = 3;
    cases.push_back(s);
    s = make(STEP_DOT);
    s.x = -1, s.y = 449, s.color = 0xFF0000;
    cases.push_back(s);
    s = make(STEP_FLAKE);
    s.x = 10, s.y = 11, s.whites = 5;
    cases.push_back(s);
    s = make(STEP_LINE);
    s.x = 145, s.y = 90, s.x2 = 505, s.color = 0xA8A81E;
    cases.push_back(s);
    s = make(STEP_CROSS);
    s.pic = 5, s.x = 30, s.y = 60, s.arms[0] = 1, s.arms[1] = 2, s.arms[2] = 3,
    s.arms[3] = 20, s.passes = 7;
    cases.push_back(s);
    s = make(STEP_ARENA);
    s.bytes = chars, s.length = 3;
    cases.push_back(s);
    s = make(STEP_SCREEN);
    s.r = 1, s.g = 2, s.b = 3;
    cases.push_back(s);
    ASSERT_EQ(cases.size(), (size_t)STEP_KINDS - 1) << "a case for every kind of step";
    for (const step &in : cases) {
        wire_writer w;
        put_step(w, in);
        wire_reader r(w.out.data(), w.out.size());
        step out = {};
        ASSERT_TRUE(get_step(r, out)) << "step " << in.kind;
        EXPECT_EQ(r.left, 0u) << "step " << in.kind;
        const unsigned got[] = {out.kind, out.pic, (unsigned)out.x, (unsigned)out.y,
                                (unsigned)out.x2, (unsigned)out.y2, out.w, out.h, out.color,
                                out.opacity, out.arms[0], out.arms[1], out.arms[2], out.arms[3],
                                out.passes, out.whites, out.r, out.g, out.b, (unsigned)out.length};
        const unsigned want[] = {in.kind, in.pic, (unsigned)in.x, (unsigned)in.y,
                                 (unsigned)in.x2, (unsigned)in.y2, in.w, in.h, in.color,
                                 in.opacity, in.arms[0], in.arms[1], in.arms[2], in.arms[3],
                                 in.passes, in.whites, in.r, in.g, in.b, (unsigned)in.length};
        for (size_t i = 0; i < sizeof got / sizeof got[0]; i++)
            EXPECT_EQ(got[i], want[i]) << "step " << in.kind << ", value " << i;
        if (in.length) {
            EXPECT_EQ(0, std::memcmp(out.bytes, in.bytes, in.length)) << "step " << in.kind;
        }
    }
}

} // namespace
