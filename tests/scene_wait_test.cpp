// The main thread's wait for a scene's flags: it sleeps, and a handler that
// raises a flag wakes it at once rather than at its next look.
#include <gtest/gtest.h>
#include <chrono>
#include <thread>
#include "main.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Milliseconds from raising `raised` on another thread, 50 ms after the
// wait began, to the wait's return.
long wake_ms(const scene_flag &waited, const scene_flag *other, scene_flag &raised)
{
    clock_type::time_point at;
    std::thread handler([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        at = clock_type::now();
        raised = true;
    });
    wait_for(waited, other);
    long ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - at).count();
    handler.join();
    return ms;
}

TEST(SceneWait, ARaisedFlagEndsTheWaitAtOnce)
{
    // the wait's own sleep lasts 250 ms: anything near that is a missed wake
    quitscene = false;
    quitmaster = false;
    EXPECT_LT(wake_ms(quitscene, NULL, quitscene), 100);
    quitscene = false;
    EXPECT_LT(wake_ms(quitscene, &quitmaster, quitmaster), 100) << "the other flag";
    quitmaster = false;

    // a flag already up never waits
    quitall = true;
    auto t0 = clock_type::now();
    wait_for(quitall);
    EXPECT_LT(clock_type::now() - t0, std::chrono::milliseconds(100));
    quitall = false;
}

} // namespace
