// main.cpp - start-up and shutdown, the back buffer and its presentation,
// the scene flags, the round frame and referee, the match and the title menu.
#include <cstdio>
#include <cstdlib>
#include "main.h"
#include "bomb.h"
#include "detonix.h"

int scrW = 1024;
int scrH = 768;

std::atomic<bool> quitscene(false);
std::atomic<bool> quitmaster(false);
std::atomic<bool> quitall(false);
int game_round = 0;

BITMAP *buffer;

static void rest_ms(unsigned int ms) { rest(ms); }
void (*wait_ms)(unsigned int ms) = rest_ms;

static const char GFX_ERROR[] = "Gfx error! \nGrafik Hatasi!";
static const char FILE_ERROR[] =
    "File Error\nPlease Reinstall Game \nDoysa hatasi! \nLutfen oyunu yeniden kurun...";

// The main thread's side of the scene pattern: poll the flag(s) afresh,
// yielding the processor between polls.
static void wait_for(const std::atomic<bool> &flag,
                     const std::atomic<bool> *other = NULL)
{
    while (!flag && !(other && *other))
        rest(1);
}

void present_frame()
{
    stretch_blit(buffer, screen, 0, 0, buffer->w, buffer->h, 0, 0, scrW, scrH);
}

void init()
{
    int depth, res;

    // Without any system driver (no display at all) the library cannot even
    // report the desktop depth, so this is the graphics error already.
    if (allegro_init() != 0) {
        std::fputs(GFX_ERROR, stderr);
        std::fputc('\n', stderr);
        std::exit(-1);
    }
    depth = desktop_color_depth();
    if (depth == 0)
        depth = 32;
    set_color_depth(depth);
    res = set_gfx_mode(GFX_XWINDOWS_FULLSCREEN, scrW, scrH, 0, 0);
    if (res != 0)
        res = set_gfx_mode(GFX_AUTODETECT, scrW, scrH, 0, 0);
    if (res != 0) {
        allegro_message(GFX_ERROR);
        std::exit(-1);
    }
    enable_triple_buffer();
    install_timer();
    install_keyboard();
    install_mouse();
    remove_sound();
    install_joystick(JOY_TYPE_AUTODETECT);
}

void deinit()
{
    stop_music(0);
    stop_music(1);
    clear_keybuf();
}

// ------------------------------------------------------------- front end

// Stand-in first screen until the title menu exists: ESC ends it.
static void standin_scene()
{
    clear_to_color(buffer, makecol(168, 188, 30));
    set_alpha_blender();
    draw_trans_sprite(buffer, intro[0], 150, 60);
    draw_trans_sprite(buffer, messages[3], 210, 275);
    quitscene = key[KEY_ESC] != 0;
    present_frame();
}

void front_end_loop()
{
    quitscene = false;
    install_int(standin_scene, 25);
    play_music(0);
    wait_for(quitscene);
    remove_int(standin_scene);
}

// ---------------------------------------------------------------- start-up

int _mangled_main()
{
    init();
    three_finger_flag = 0;
    buffer = create_bitmap(630, 450);
    exparticle = create_bitmap(2, 1);
    if (!buffer || !exparticle) {
        allegro_message(GFX_ERROR);
        std::exit(-1);
    }
    clear_to_color(exparticle, makecol(255, 200, 0));
    fmod_initialize();

    bool loaded = load_detonix_images() && load_general_images() && load_sounds();
    if (loaded)
        front_end_loop();
    else
        allegro_message(FILE_ERROR);

    deinit();
    // A start that could not load the game reports failure.
    return loaded ? 0 : 1;
}
