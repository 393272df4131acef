// harness.h - what every test process shares: Allegro without a display,
// memory bitmaps for the back buffer and the screen, and the real packs.
#ifndef TEST_HARNESS_H
#define TEST_HARNESS_H

#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "headless.h"
#include "layout.h"
#include "main.h"

// Releases every loaded pack and empties the globals the loaders fill.
void unload_packs();
// Loads the game's own packs from the build's data folder; true on success.
bool load_real_packs();

// Puts back the state every test starts from (the harness runs it before
// each test): the game's globals as a new test process has them, the real
// packs loaded, every control released, rand unseeded.
void restore_fresh_state();

// Runs `body` in a new process of the test program started for this one
// test, for what only a new process has (counters that last the whole run,
// a sound device never opened); the child's failures fail the test.
#define IN_NEW_PROCESS(body)                                                          \
    do {                                                                              \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                               \
        EXPECT_EXIT(                                                                  \
            {                                                                         \
                body;                                                                 \
                std::fflush(stdout);                                                  \
                std::_Exit(testing::Test::HasFailure() ? 1 : 0);                      \
            },                                                                        \
            testing::ExitedWithCode(0), "");                                          \
    } while (0)

// A scratch folder that becomes the working directory while it lives.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string &path() const { return dir; }
    // Copies a pack from the build's data folder (or from `from`) into it.
    void add_pack(const std::string &name, const std::string &from = DATA_DIR);
private:
    std::string dir, old_cwd;
};

// Colour of a pixel as r, g, b, independent of the channel order.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};
Rgb pixel(BITMAP *bmp, int x, int y);
// The background of every front-end screen.
const Rgb BACKGROUND = {BACKGROUND_RGB.r, BACKGROUND_RGB.g, BACKGROUND_RGB.b};
std::ostream &operator<<(std::ostream &os, const Rgb &c);

#endif
