// Round frames, the presentation step, start-up and the joystick poll, timed.
#include <allegro.h>
#include <benchmark/benchmark.h>
#include <SDL_mixer.h>
#include <cstdlib>
#include <cstdio>
#include <unistd.h>
#include "detonix.h"
#include "bomb.h"
#include "drawing.h"
#include "joystick.h"
#include "loader.h"
#include "pack_layout.h"
#include "layout.h"
#include "main.h"
#include "matris.h"
#include "select_scene.h"
#include "sfx.h"

namespace {

// An open arena: wall border and pillars, floor everywhere else.
void open_arena()
{
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++)
            matris[x][y] = 2;
    prepare_wall();
    matrix_prerender();
}

// Fighters in the given slots, humans on the regular start cells.
void fighters(int count)
{
    static const int cells[8][2] = {{1, 1}, {19, 13}, {1, 13}, {19, 1},
                                    {9, 7}, {9, 1},   {9, 13}, {19, 7}};
    for (int i = 0; i < 8; i++) {
        detonix[i].dead = i >= count;
        detonix[i].deadanim = false;
        if (i < count) {
            detonix[i].initialize(cells[i][0], cells[i][1], false, i + 1);
            for (int f = 0; f < 20; f++)
                detonix[i].image[f] = whitedetonix[f];
        }
    }
}

// The heaviest frame planned for: eight fighters, five bombs each at the
// highest flame strength, all about to draw their first explosion frame.
void upper_bound_setup()
{
    open_arena();
    fighters(8);
    // forty bombs on forty cells where columns and rows are odd
    for (int i = 0; i < 8; i++) {
        DETONIX &f = detonix[i];
        for (int b = 0; b < 5; b++) {
            int k = i * 5 + b;
            f.bomb[b].bombpower = 5;
            f.bomb[b].initialize(1 + 2 * (k % 10), 1 + 2 * (k / 10), &f.status.currentbomb);
            matris[1 + 2 * (k % 10)][1 + 2 * (k / 10)] = 99;
            f.bomb[b].countdown = 0;
        }
        f.status.currentbomb = 5;
        f.status.maxbomb = 5;
    }
}

void restore_bombs(const DETONIX (&saved)[8])
{
    for (int i = 0; i < 8; i++) {
        for (int b = 0; b < 5; b++)
            detonix[i].bomb[b] = saved[i].bomb[b];
        detonix[i].status.currentbomb = saved[i].status.currentbomb;
        detonix[i].deadanim = false;
    }
}

// Arg 1: the game's drawing; arg 0: the library's plain calls, pass by pass.
void BM_UpperBoundFrame(benchmark::State &state)
{
    fast_drawing = state.range(0) != 0;
    upper_bound_setup();
    static DETONIX saved[8];
    for (int i = 0; i < 8; i++)
        saved[i] = detonix[i];
    for (auto _ : state) {
        restore_bombs(saved);
        round_frame();
    }
    fast_drawing = true;
}
BENCHMARK(BM_UpperBoundFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_TwoFighterFrame(benchmark::State &state)
{
    prepare_matris();
    matrix_prerender();
    fighters(2);
    for (auto _ : state)
        round_frame();
}
BENCHMARK(BM_TwoFighterFrame)->Unit(benchmark::kMicrosecond);

// A whole frame to the screen (one that changed from the last in every row),
// on a screen of the depth given: 32 bits, or 16 where every pixel is
// converted on the way.
void BM_Presentation(benchmark::State &state)
{
    BITMAP *own = screen;
    screen = create_bitmap_ex((int)state.range(0), scrW, scrH);
    for (auto _ : state) {
        screen_cleared();
        present_frame();
    }
    destroy_bitmap(screen);
    screen = own;
    screen_cleared();
}
BENCHMARK(BM_Presentation)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);

// A title tick once the logo stands, between the prompt's blinks, and one
// that draws (the prompt goes on or off), taken in turn as the blink runs.
void BM_TitleTick(benchmark::State &state)
{
    for (int t = 0; t < 80; t++)
        render_menu(); // the fade and the slide
    for (auto _ : state)
        render_menu();
}
BENCHMARK(BM_TitleTick)->Unit(benchmark::kMicrosecond);

// A side-selection tick between changes: the preview row walks a step.
void BM_SideSelectionTick(benchmark::State &state)
{
    prepare_select_scene();
    screen_cleared();
    for (auto _ : state)
        side_select_scene();
}
BENCHMARK(BM_SideSelectionTick)->Unit(benchmark::kMicrosecond);

// A joystick poll of the game's driver, six seats and no stick (arg 0), and
// one that also looks for new sticks in /dev/input and /dev, as one poll in
// every half second does (arg 1).
long long bench_now;
long long bench_clock() { return bench_now; }
void BM_PollSticks(benchmark::State &state)
{
    stick_clock = bench_clock;
    install_sticks();
    for (auto _ : state) {
        bench_now += state.range(0) ? 1000 : 0;
        poll_joystick();
    }
    remove_joystick();
}
BENCHMARK(BM_PollSticks)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Start-up: the nine image packs and the sound pack, as the game loads
// them, samples and music included (the audio runs on SDL's dummy driver).
// Runs last: it leaves the globals pointing at released packs.
void BM_LoadPacks(benchmark::State &state)
{
    for (auto _ : state) {
        if (!(load_detonix_images() && load_general_images() && load_sounds()))
            state.SkipWithError("a pack did not load");
        state.PauseTiming();
        for (const pack_file &p : packs) {
            unload_datafile(*p.handle);
            *p.handle = NULL;
        }
        for (int i = 0; i < 10; i++) {
            if (sample[i])
                Mix_FreeChunk(sample[i]);
            if (music[i])
                Mix_FreeMusic(music[i]);
            sample[i] = NULL;
            music[i] = NULL;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadPacks)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(32);
    make_back_buffers();
    screen = create_bitmap(scrW, scrH);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    fmod_initialize();
    if (chdir(DATA_DIR) != 0 || !load_detonix_images() || !load_general_images()) {
        std::fprintf(stderr, "cannot load the packs from %s\n", DATA_DIR);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
