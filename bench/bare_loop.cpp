// bare_loop [idle] - the baselines bench/run measures the game against: a
// bare program of the library, set up as the game sets itself up, with one
// 25 ms handler. Idle, the handler draws nothing (the floor); otherwise it
// clears a 630 x 450 back buffer and stretches it onto the whole screen
// every tick (the bare loop). Runs until a signal ends it.
#include <allegro.h>
#include <cstring>

static BITMAP *back;

static void nothing() {}

static void clear_and_stretch()
{
    clear_bitmap(back);
    stretch_blit(back, screen, 0, 0, back->w, back->h, 0, 0, SCREEN_W, SCREEN_H);
}

int main(int argc, char **argv)
{
    bool idle = argc > 1 && std::strcmp(argv[1], "idle") == 0;
    if (allegro_init() != 0)
        return 1;
    int depth = desktop_color_depth();
    set_color_depth(depth ? depth : 32);
    // a window of the screen's size: full screen would grab the keyboard
    // that the game beside it under the same X server is played with
    if (set_gfx_mode(GFX_XWINDOWS, 1024, 768, 0, 0) != 0)
        return 1;
    install_timer();
    back = create_bitmap(630, 450);
    install_int(idle ? nothing : clear_and_stretch, 25);
    for (;;)
        rest(5); // the game's main thread polls its scene flags as often
}
END_OF_MAIN()
