// main.cpp - start-up and shutdown, the back buffer, the scene flags, the
// round frame and referee, the match and the title menu.
#include <allegro.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <semaphore.h>
#include "main.h"
#include "choices.h"
#include "desktop.h"
#include "drawing.h"
#include "inputs.h"
#include "joystick.h"
#include "loader.h"
#include "matris.h"
#include "net_client.h"
#include "net_host.h"
#include "pack_layout.h"
#include "options.h"
#include "select_scene.h"
#include "sfx.h"
#include "stop.h"
#include "net_meet.h"
#include "bomb.h"
#include "detonix.h"
#include "layout.h"

enum { WINDOW_W = 1024, WINDOW_H = 768 }; // --window, and the fall-back
int scrW = WINDOW_W;
int scrH = WINDOW_H;

scene_flag quitscene;
scene_flag quitmaster;
scene_flag quitall;
int game_round = 0;

BITMAP *buffer;

static void rest_ms(unsigned int ms) { rest(ms); }
void (*wait_ms)(unsigned int ms) = rest_ms;
time_t (*seed_clock)(time_t *t) = time;

static const char GFX_ERROR[] = "Gfx error! \nGrafik Hatasi!";
static const char FILE_ERROR[] =
    "File Error\nPlease Reinstall Game \nDoysa hatasi! \nLutfen oyunu yeniden kurun...";

// The main thread's side of the scene pattern: read the flag(s) afresh,
// sleeping in between until a handler raises a flag. Polling every few
// milliseconds would wake an idle game hundreds of times a second; the
// timeout only bounds the sleep.
static sem_t flag_raised; // posted each time a scene flag is raised
static const bool flag_raised_ready = sem_init(&flag_raised, 0, 0) == 0;

bool scene_flag::operator=(bool raised)
{
    store(raised);
    if (raised && flag_raised_ready)
        sem_post(&flag_raised);
    return raised;
}

enum { WAIT_MS = 250 };

void wait_for(const scene_flag &flag, const scene_flag *other)
{
    while (!flag && !(other && *other)) {
        if (!flag_raised_ready) {
            rest(5);
            continue;
        }
        timespec until;
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_nsec += WAIT_MS * 1000000L;
        until.tv_sec += until.tv_nsec / 1000000000L;
        until.tv_nsec %= 1000000000L;
        sem_timedwait(&flag_raised, &until);
    }
}

void init()
{
    int depth, res;

    catch_stop_signals();
    // Without any system driver (no display at all) the library cannot even
    // report the desktop depth, so this is the graphics error already.
    if (allegro_init() != 0) {
        std::fputs(GFX_ERROR, stderr);
        std::fputc('\n', stderr);
        std::exit(-1);
    }
    leave_crashes_to_the_system();
    depth = desktop_color_depth();
    if (depth == 0)
        depth = 32;
    set_color_depth(depth);
    // Full screen is a window over the primary monitor at its own size: the
    // monitor keeps its mode, however the game ends. The second attempt is a
    // plain window of the game's own size, never a mode switch.
    screen_area monitor = {0, 0, WINDOW_W, WINDOW_H};
    bool full = !windowed && primary_monitor(monitor);
    res = set_gfx_mode(GFX_XWINDOWS, monitor.w, monitor.h, 0, 0);
    if (res != 0) {
        full = false;
        res = set_gfx_mode(GFX_AUTODETECT_WINDOWED, WINDOW_W, WINDOW_H, 0, 0);
    }
    if (res != 0) {
        allegro_message(GFX_ERROR);
        std::exit(-1);
    }
    // Every picture in memory is 32-bit with its alpha whatever the desktop's
    // depth (the packs load, and the buffers are made, at this depth); the
    // presentation converts to the screen's.
    set_memory_depth();
    enable_triple_buffer();
    install_timer();
    install_keyboard();
    install_mouse();
    remove_sound();
    install_sticks(); // sticks plugged in and pulled out while the game runs
    scrW = SCREEN_W;
    scrH = SCREEN_H;
    take_the_desktop(full ? &monitor : NULL);
}

void deinit()
{
    stop_music(0);
    stop_music(1);
    clear_keybuf();
}

// ============================================================ round frame

void render_ingame()
{
    round_frame();
    present_frame();
    if (check_winner() != 40)
        quitscene = true;
    if (key[KEY_ESC])
        quitmaster = true;
}

void round_frame()
{
    fill(buffer, 0);
    matrix_render(buffer);
    bonus_render(buffer);
    for (int i = 0; i < 8; i++)
        if (!detonix[i].dead)
            render_detonix(i);
    for (int i = 0; i < 8; i++)
        if (!detonix[i].dead)
            check_dead(i);
    for (int i = 0; i < 8; i++)
        if (!detonix[i].dead)
            check_bonus(i);
    // flames mark their cells while drawn: the marks last one frame
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++)
            burnedmatris[x][y] = false;
}

void render_detonix(int slot)
{
    DETONIX &f = detonix[slot];
    // a bomb that finishes lowers the count, so it is read afresh each time
    for (int j = 0; j < f.status.currentbomb; j++)
        f.bomb[j].render(buffer);
    f.render(buffer);
}

bool check_dead(int slot)
{
    DETONIX &f = detonix[slot];
    if (burnedmatris[f.xr][f.yr]) {
        f.deadanim = true;
        return true;
    }
    return false;
}

void check_bonus(int slot)
{
    DETONIX &f = detonix[slot];
    char &c = bonusmatris[f.xr][f.yr];
    if (c == 0)
        return;
    // raised without bound here; the caps apply at the fighter's next draw
    if (c == 1)
        f.status.bombskill += 1;
    else if (c == 2)
        f.status.maxbomb += 1;
    else if (c == 3)
        f.status.moveskill += 0.2;
    c = 0;
    play_sound(3);
}

int check_winner()
{
    int deads = 0;
    bool computer_ingame = false;
    for (int i = 0; i < 8; i++) {
        if (detonix[i].dead)
            deads++;
        if (detonix[i].computer_player && !detonix[i].dead) {
            deads++;
            computer_ingame = true;
        }
    }
    // a computer never wins: no person left in play means no winner
    if (deads == 8)
        return 50;
    if (deads == 7 && !computer_ingame)
        for (int i = 0; i < 8; i++)
            if (!detonix[i].computer_player && !detonix[i].dead)
                return detonix[i].deadanim ? 50 : i;
    return 40;
}

// ================================================================== match

void show_round()
{
    fill(buffer, background_colour());
    trans_sprite(buffer, panel1, 250, 187);
    textf(buffer, font1, 275, 198, makecol(0, 0, 100), "Round %d", game_round);
    for (int i = 0; i < 8; i++) {
        set_alpha_blender();
        if (!detonix[i].dead && !detonix[i].computer_player) {
            trans_sprite(buffer, detonix[i].image[5], 20 + 70 * i, 360);
            textf(buffer, font1, 70 + 70 * i, 360, makecol(0, 0, 100), "%d", detonix[i].myscore);
        }
    }
    present_frame();
    wait_ms(2500);
}

int check_finale()
{
    for (int i = 0; i < 8; i++)
        if (detonix[i].myscore >= winingscore)
            return i;
    return 50;
}

void render_winner(int type)
{
    struct particle {
        int x, y;
    } particle[200];
    double position = 0.0;
    int repeat = 0;
    static const int walk[8] = {5, 6, 7, 6, 5, 8, 9, 8};

    int winner = type == 50 ? check_winner() : type;
    if (winner > 8)
        return;
    play_sound(2);
    for (int k = 0; k < 200; k++) {
        particle[k].x = rand() % buffer->w;
        particle[k].y = -(rand() % 500);
    }
    for (int frame = 0; frame < 150; frame++) {
        repeat++;
        int img = walk[repeat % 8];
        position += 0.01;
        fill(buffer, background_colour());
        set_alpha_blender();
        double yp = std::sin(position * 20.0) * 100.0;
        if (yp > 0)
            yp = 0;
        yp += 360.0;
        if (type == 50)
            trans_sprite(buffer, messages[0], 224, 100);
        else
            trans_sprite(buffer, messages[1], 200, 100);
        trans_sprite(buffer, detonix[winner].image[img], 300, (int)yp);
        for (int k = 0; k < 200; k++) {
            // red or white at random: right of it, below it, right below it
            bool white[3];
            for (bool &w : white)
                w = rand() % 2;
            flake(buffer, particle[k].x, particle[k].y, white);
            particle[k].y += 5;
            if (particle[k].y > 400)
                particle[k].y = 400;
        }
        present_frame();
        wait_ms(30);
    }
}

void setup_round()
{
    play_music(1);
    game_round += 1;
    prepare_matris();
    matrix_prerender();
    prepare_players(true);
    for (int i = 0; i < 8; i++)
        if (!detonix[i].dead)
            detonix[i].clear_nearmatris();
    show_round();
}

bool run_round()
{
    quitscene = false;
    quitmaster = false;
    install_int(render_ingame, 25);
    install_int(moveeffect, 8);
    install_int(keyboard, 30);
    wait_for(quitscene, &quitmaster);
    remove_int(render_ingame);
    remove_int(moveeffect);
    remove_int(keyboard);
    stop_music(1);
    return !quitmaster;
}

void finish_round()
{
    int w = check_winner();
    if (w >= 0 && w <= 7) {
        detonix[w].myscore += 1;
    } else {
        fill(buffer, background_colour());
        trans_sprite(buffer, messages[2], 260, 140);
        present_frame();
        wait_ms(1000);
    }
    int f = check_finale();
    if (f >= 0 && f <= 7) {
        wait_ms(100);
        render_winner(f);
        quitmaster = true;
    } else {
        render_winner(50);
    }
}

void play_match()
{
    for (int i = 0; i < 8; i++)
        detonix[i].myscore = 0;
    quitmaster = false;
    stop_music(0);
    while (!quitmaster) {
        setup_round();
        if (!run_round())
            return; // ESC: abandoned, nobody scores, nothing more is shown
        finish_round();
    }
}

// ============================================================= title menu

void render_menu()
{
    // these last the whole run: later visits find the logo in place
    static int q = 0;
    static int y = 150;
    static char b = 0;

    if (q > 249)
        q = 250;
    else
        q += 5;
    if (q == 250 && y > 60)
        y -= 3;
    quitscene = false;
    bool prompt = false;
    if (y <= 60) {
        if (key[KEY_ENTER])
            quitscene = true;
        poll_joystick();
        if (joy[0].button[3].b)
            quitscene = true;
        b += 1;
        prompt = b <= 33;
        if (b > 40)
            b = 0;
    }
    if (key[KEY_ESC]) {
        quitall = true;
        quitscene = true;
    }
    // the picture is the fade, the slide and the prompt's blink: a tick that
    // changes none of them leaves the screen as it is
    uint64_t state = (uint64_t)q << 32 | (uint64_t)(uint32_t)y << 1 | prompt;
    if (screen_shows(render_menu, state))
        return;
    fill(buffer, background_colour());
    faded_sprite(buffer, intro[0], 150, y, q);
    faded_sprite(buffer, messages[4], 10, 400, q);
    if (prompt)
        faded_sprite(buffer, messages[3], 210, 275, q);
    present_frame();
    now_showing(render_menu, state);
}

std::atomic<int> front_screen(SCREEN_OTHER);

void front_end_loop()
{
    for (;;) {
        quitall = false;
        game_round = 0;
        wait_ms(1000);
        clean_all_matrix();

        quitscene = false;
        front_screen = SCREEN_TITLE;
        frame_overlay = hosting ? draw_host_banner : NULL;
        install_int(render_menu, 25);
        play_music(0);
        wait_for(quitscene);
        remove_int(render_menu);
        front_screen = SCREEN_OTHER;
        frame_overlay = NULL;
        if (quitall)
            break;
        wait_ms(500);

        quitscene = false;
        prepare_select_scene();
        front_screen = SCREEN_SIDES;
        frame_overlay = hosting ? draw_host_banner : NULL;
        install_int(side_select_scene, 80);
        wait_for(quitscene);
        quitscene = false;
        remove_int(side_select_scene);
        front_screen = SCREEN_OTHER;
        frame_overlay = NULL;

        select_winingscore();
        keep_choices(); // offered again at the next selection, and the next start
        play_match();
    }
}

// ---------------------------------------------------------------- start-up

// The pictures the drawing steps may name, in the same order on both sides:
// the arena picture, the debris' spark and the heading's panel (made alike
// by host and client), then the image packs in the layout's order.
void name_pictures()
{
    forget_pictures();
    name_arena(&PR_matris, MAT_W * CELL, MAT_H * CELL);
    name_picture(exparticle);
    name_picture(heading_panel());
    for (const pack_file &p : packs)
        if (p.kind != SOUND_PACK)
            name_pack(*p.handle);
}

int _mangled_main()
{
    init();
    three_finger_flag = 0;
    if (!make_back_buffers()) {
        allegro_message(GFX_ERROR);
        std::exit(-1);
    }
    fmod_initialize();

    bool loaded = load_detonix_images() && load_general_images() && load_sounds();
    int status = loaded ? 0 : 1; // a start that could not load the game reports failure
    if (loaded)
        name_pictures();
    if (!loaded) {
        allegro_message(FILE_ERROR);
    } else if (join_host[0] || join_invite) {
        status = play_as_client();
    } else if (hosting && !start_hosting()) {
        allegro_message("Cannot host a network game on port %d:\n%s", host_port,
                        hosting_error);
        status = 1;
    } else {
        choices_folder = find_choices_folder();
        load_choices();
        randompos = kept_choices.randompos; // the last match's start positions
        front_end_loop();
        stop_hosting();
    }

    deinit();
    return status;
}
