// The winning-score screen. It runs on the main thread with its own pauses,
// so the test runs it on a thread of its own and holds it in every frame's
// pause: the controls are set between frames, as a player's would be.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include "front_end_fixture.h"
#include "drawing.h"
#include "main.h"
#include "select_scene.h"

namespace {

const Rgb SELECTED = {250, 150, 0}, OTHER = {0, 150, 0}, VALUE = {0, 0, 100};
const Rgb SENTINEL = {0, 0, 0};
const unsigned FRAME_PAUSE = 160;

std::mutex gate;
std::condition_variable gate_moved;
int frames_done;    // frames that reached their pause
int frames_allowed; // frames allowed past their pause
std::vector<unsigned> pauses;

// The screen's pauses: a frame pause waits for the test; the joystick's
// release wait sleeps briefly; the closing second passes at once.
void gated_wait(unsigned ms)
{
    std::unique_lock<std::mutex> lock(gate);
    pauses.push_back(ms);
    if (ms == FRAME_PAUSE) {
        frames_done++;
        gate_moved.notify_all();
        gate_moved.wait(lock, [] { return frames_allowed >= frames_done; });
    } else if (ms == 100) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void hold_right() { key[KEY_RIGHT] = 1; }
void hold_left() { key[KEY_LEFT] = 1; }
void hold_up() { key[KEY_UP] = 1; }
void hold_down() { key[KEY_DOWN] = 1; }
void stick_right() { joy[0].stick[0].axis[0].d2 = 1; }
void stick_left() { joy[0].stick[0].axis[0].d1 = 1; }
void stick_up() { joy[0].stick[0].axis[1].d1 = 1; }
void stick_down() { joy[0].stick[0].axis[1].d2 = 1; }

class WiningScore : public testing::Test {
protected:
    void SetUp() override
    {
        release_controls();
        prepare_select_scene(); // the score opens on 3
        randompos = false;
        frames_done = frames_allowed = 0;
        pauses.clear();
        saved_wait = wait_ms;
        wait_ms = gated_wait;
        clear_to_color(buffer, makecol(SENTINEL.r, SENTINEL.g, SENTINEL.b));
        clear_to_color(screen, makecol(SENTINEL.r, SENTINEL.g, SENTINEL.b));
        screen_cleared();
    }
    void TearDown() override
    {
        if (scene.joinable()) {
            // whatever it waits for: a release, a frame, or ENTER
            {
                std::lock_guard<std::mutex> lock(gate);
                frames_allowed = INT_MAX;
            }
            gate_moved.notify_all();
            release_controls();
            for (int n = 0; !finished; n++) {
                key[KEY_ENTER] = n % 2;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            scene.join();
        }
        release_controls();
        wait_ms = saved_wait;
    }

    void start()
    {
        finished = false;
        scene = std::thread([this] {
            select_winingscore();
            finished = true;
        });
    }
    static int frames()
    {
        std::lock_guard<std::mutex> lock(gate);
        return frames_done;
    }
    // Waits until frame n stands in its pause (the buffer and the screen
    // then hold that frame and nothing draws).
    static testing::AssertionResult frame_shown(int n)
    {
        std::unique_lock<std::mutex> lock(gate);
        if (gate_moved.wait_for(lock, std::chrono::seconds(10), [n] { return frames_done >= n; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "frame " << n << " never came";
    }
    // Lets the paused frame go on.
    static void let_go()
    {
        {
            std::lock_guard<std::mutex> lock(gate);
            frames_allowed = frames_done;
        }
        gate_moved.notify_all();
    }
    // One more frame with the controls as they are now held.
    static testing::AssertionResult next_frame()
    {
        int n = frames() + 1;
        let_go();
        return frame_shown(n);
    }
    // ENTER in the paused frame: the screen ends after that frame.
    void confirm()
    {
        key[KEY_ENTER] = 1;
        let_go();
        scene.join();
        key[KEY_ENTER] = 0;
    }
    static testing::AssertionResult score_item_selected()
    {
        if (text_at(buffer, 250, 120, "Wining Score", SELECTED) &&
            text_at(buffer, 275, 220, "Position", OTHER))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the winning score is not the selected item";
    }
    static testing::AssertionResult position_item_selected()
    {
        if (text_at(buffer, 250, 120, "Wining Score", OTHER) &&
            text_at(buffer, 275, 220, "Position", SELECTED))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the position is not the selected item";
    }
    // The screen holds the buffer stretched over it: screen pixel (x, y)
    // shows buffer pixel (x * 630 / 1024, y * 450 / 768).
    static bool screen_shows_buffer()
    {
        for (int sy = 0; sy < scrH; sy += 5)
            for (int sx = 0; sx < scrW; sx += 5)
                if (!(pixel(screen, sx, sy) ==
                      pixel(buffer, sx * buffer->w / scrW, sy * buffer->h / scrH)))
                    return false;
        return true;
    }
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

    std::thread scene;
    std::atomic<bool> finished{false};
    void (*saved_wait)(unsigned);
};

// ENTER still held from the side selection shows nothing and confirms
// nothing; once released, the first frame shows the settings; pressed again,
// it confirms, and the screen (not the buffer) is cleared.
TEST_F(WiningScore, OpensOnceEnterIsReleasedAndClosesOnTheNextPress)
{
    key[KEY_ENTER] = 1;
    start();
    settle();
    EXPECT_EQ(frames(), 0);
    EXPECT_EQ(pixel(buffer, 0, 0), SENTINEL);
    key[KEY_ENTER] = 0;
    ASSERT_TRUE(frame_shown(1));
    EXPECT_EQ(pixel(buffer, 0, 0), BACKGROUND);
    EXPECT_TRUE(score_item_selected());
    EXPECT_TRUE(text_at(buffer, 300, 140, "3", VALUE));
    EXPECT_TRUE(text_at(buffer, 275, 240, "Regular", VALUE));
    EXPECT_TRUE(screen_shows_buffer());

    confirm();
    EXPECT_EQ(frames(), 1) << "no frame after the confirmation";
    EXPECT_EQ(count_colour(screen, 0, 0, screen->w, screen->h, BACKGROUND), screen->w * screen->h);
    EXPECT_TRUE(score_item_selected()) << "the buffer keeps the last frame";
    ASSERT_FALSE(pauses.empty());
    EXPECT_EQ(pauses.back(), 1000u);
    EXPECT_EQ(winingscore, 3);
    EXPECT_FALSE(randompos);
}

TEST_F(WiningScore, JoystickButtonHeldOverWaitsThenConfirms)
{
    joy[0].button[3].b = 1;
    start();
    settle();
    EXPECT_EQ(frames(), 0);
    joy[0].button[3].b = 0;
    ASSERT_TRUE(frame_shown(1));
    ASSERT_TRUE(next_frame());
    joy[0].button[3].b = 1;
    let_go();
    scene.join();
    EXPECT_EQ(frames(), 2);
    EXPECT_EQ(pixel(screen, 500, 400), BACKGROUND);
}

// Left and right on the winning score, from keys and joystick 0's stick;
// each held input counts once per frame, and the score wraps within 1..20.
TEST_F(WiningScore, ScoreStepsAndWraps)
{
    struct Step {
        const char *what;
        int before;
        std::vector<void (*)()> held;
        int after;
    } steps[] = {
        {"right from 20", 20, {hold_right}, 1},
        {"left from 1", 1, {hold_left}, 20},
        {"right", 3, {hold_right}, 4},
        {"stick right", 5, {stick_right}, 6},
        {"stick left", 5, {stick_left}, 4},
        {"key and stick right from 19", 19, {hold_right, stick_right}, 1},
        {"key and stick left from 2", 2, {hold_left, stick_left}, 20},
        {"left and right cancel", 7, {hold_left, hold_right}, 7},
    };
    start();
    ASSERT_TRUE(frame_shown(1));
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        winingscore = s.before;
        for (auto hold : s.held)
            hold();
        ASSERT_TRUE(next_frame());
        EXPECT_EQ(winingscore, s.after);
        EXPECT_FALSE(randompos);
        release_controls();
    }

    // held: one step per frame; each frame shows the score before its input
    winingscore = 19;
    key[KEY_RIGHT] = 1;
    const char *shown[] = {"19", "20", "1", "2"};
    for (int f = 0; f < 3; f++) {
        ASSERT_TRUE(next_frame());
        EXPECT_TRUE(text_at(buffer, 300, 140, shown[f], VALUE)) << "frame " << f;
        EXPECT_EQ(winingscore, std::atoi(shown[f + 1])) << "frame " << f;
    }
}

// Up and down switch to the other item once per press, and the screen is not
// refreshed until the key is let go; on "Position", left and right flip the
// mode every frame and leave the score alone.
TEST_F(WiningScore, UpAndDownSwitchItemsAndRightFlipsThePosition)
{
    start();
    ASSERT_TRUE(frame_shown(1));

    auto press = [&](void (*hold)()) {
        clear_to_color(screen, makecol(SENTINEL.r, SENTINEL.g, SENTINEL.b));
        screen_cleared();
        int n = frames() + 1;
        hold();
        let_go();
        settle();
        EXPECT_EQ(frames(), n - 1) << "the screen goes on while the key is held";
        EXPECT_EQ(pixel(screen, 500, 400), SENTINEL);
        release_controls();
        ASSERT_TRUE(frame_shown(n));
        EXPECT_TRUE(screen_shows_buffer());
        ASSERT_TRUE(next_frame()); // drawn with the new selection
    };

    press(hold_up);
    EXPECT_TRUE(position_item_selected());
    press(hold_up);
    EXPECT_TRUE(score_item_selected());
    press(hold_down);
    EXPECT_TRUE(position_item_selected());
    press(stick_down);
    EXPECT_TRUE(score_item_selected());
    press(stick_up);
    EXPECT_TRUE(position_item_selected());

    key[KEY_RIGHT] = 1;
    const bool mode[] = {false, true, false, true};
    for (int f = 0; f < 3; f++) {
        ASSERT_TRUE(next_frame());
        EXPECT_EQ(randompos, mode[f + 1]) << "frame " << f;
        const char *shown = mode[f] ? "Random" : "Regular";
        EXPECT_TRUE(text_at(buffer, 275, 240, shown, VALUE)) << "frame " << f;
    }
    release_controls();

    struct Step {
        const char *what;
        std::vector<void (*)()> held;
        bool flips;
    } steps[] = {
        {"left", {hold_left}, true},
        {"stick right", {stick_right}, true},
        {"stick left", {stick_left}, true},
        {"left and right", {hold_left, hold_right}, false},
        {"three at once", {hold_left, hold_right, stick_left}, true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        bool before = randompos;
        for (auto hold : s.held)
            hold();
        ASSERT_TRUE(next_frame());
        EXPECT_EQ(randompos, before != s.flips);
        release_controls();
    }
    EXPECT_EQ(winingscore, 3);
}

} // namespace
