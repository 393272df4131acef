// render_screens - every screen of the game, drawn from the real packs by the
// game's own code without a display: the tick handlers are called tick by
// tick with the controls set as players would set them, and the main
// thread's pauses (wait_ms) are where the pictures are taken. Each picture
// is the stretched 1024 x 768 screen, written as OUT_DIR/<screen>.bmp.
//
//   render_screens OUT_DIR [DATA_DIR]
//
// The random generator is seeded with fixed values wherever the game would
// take the clock, so the same packs give the same pictures.
#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include "drawing.h"
#include "headless.h"
#include "inputs.h"
#include "loader.h"
#include "main.h"
#include "matris.h"
#include "net_client.h"
#include "net_host.h"
#include "net_link.h"
#include "net_wire.h"
#include "select_scene.h"
#include "bomb.h"
#include "detonix.h"
#include "layout.h"

namespace {

std::string out_dir;
bool failed;

void take(const char *name)
{
    std::string path = out_dir + "/" + name + ".bmp";
    if (save_bmp(path.c_str(), screen, NULL) != 0) {
        std::fprintf(stderr, "render_screens: cannot write %s\n", path.c_str());
        failed = true;
    }
}

// The main thread's pauses: each one hands its length to `on_wait`.
std::function<void(unsigned)> on_wait;
void pause_hook(unsigned ms)
{
    if (on_wait)
        on_wait(ms);
}

// ------------------------------------------------------------- front end

void title_menu()
{
    // the first visit: 1.25 s of fade, 0.7 s of slide, then the prompt blinks
    for (int tick = 0; tick < 90; tick++)
        render_menu();
    take("title");
}

void side_selection()
{
    prepare_select_scene();
    mi = 1;
    mx = 1;
    // slot 0 steps left to white, slot 1 right to green, joystick 0 (slot 2)
    // right past green and red to blue, joystick 1 (slot 3) left past the
    // side slot 0 holds to pink; F1 makes slot 7 a computer player; slots 4
    // to 6 stay without a side
    for (int tick = 0; tick < 6; tick++) {
        release_controls();
        key[KEY_LEFT] = tick < 3;
        key[KEY_D] = tick < 1;
        joy[0].stick[0].axis[0].d2 = tick < 2;
        joy[1].stick[0].axis[0].d1 = tick < 1;
        key[KEY_F1] = tick == 2;
        side_select_scene();
    }
    release_controls();
    side_select_scene();
    take("side_selection");
    // ENTER: the roster is taken for the match
    key[KEY_ENTER] = 1;
    side_select_scene();
    release_controls();
}

// The side selection as a network client in place 3 shows it: the host's
// frame, under the host's banner, with the client's own lines over it: the
// host's arrow keys, the client (its first stick's place) and a second stick
// on sides.
std::vector<uint8_t> hosts_frame;
void keep_frame(const uint8_t *steps, size_t n) { hosts_frame.assign(steps, steps + n); }

void client_side_selection()
{
    name_pictures();
    set_host_banner("192.168.1.20", NET_DEFAULT_PORT, "K7Q2X9AB");
    frame_overlay = draw_host_banner;
    recording_steps = true;
    frame_steps_out = keep_frame;
    prepare_select_scene();
    mi = 3;
    mx = 6;
    for (int tick = 0; tick < 3; tick++) {
        release_controls();
        key[KEY_LEFT] = tick < 3;
        joy[0].stick[0].axis[0].d2 = tick < 2;
        joy[1].stick[0].axis[0].d1 = tick < 1;
        side_select_scene();
    }
    release_controls();
    side_select_scene();
    recording_steps = false;
    frame_steps_out = nullptr;
    set_host_banner(NULL, 0, NULL);
    frame_overlay = NULL;
    std::vector<uint8_t> squeezed;
    wire_writer w;
    client_seat = 0;
    forget_frames();
    if (!squeeze_steps(hosts_frame, nullptr, squeezed))
        failed = true;
    encode_frame(w, 1, 0, SCREEN_SIDES, squeezed.data(), squeezed.size());
    if (!host_message_in(w.out.data(), w.out.size())) {
        std::fprintf(stderr, "render_screens: the client does not take the host's frame\n");
        failed = true;
    }
    take("client_side_selection");
    client_seat = -1;
}

void winning_score()
{
    // right held over two frames: the third frame shows 5, then ENTER
    int frame = 0;
    on_wait = [&frame](unsigned ms) {
        if (ms != 160)
            return;
        frame++;
        key[KEY_RIGHT] = frame < 2;
        if (frame == 3) {
            take("winning_score");
            key[KEY_ENTER] = 1;
        }
    };
    key[KEY_RIGHT] = 1;
    select_winingscore();
    release_controls();
    on_wait = nullptr;
}

// ------------------------------------------------------------------ match

void round_card()
{
    // the roster of the side selection, a few rounds into the match
    detonix[0].myscore = 1;
    detonix[2].myscore = 2;
    game_round = 3;
    on_wait = [](unsigned ms) {
        if (ms == 2500)
            take("round_card");
    };
    setup_round();
    on_wait = nullptr;
}

void place(DETONIX &f, int x, int y)
{
    f.xr = x;
    f.yr = y;
    f.bx = x * CELL;
    f.by = y * CELL;
}

// The fighter lays a bomb of the given reach on cell (x, y) with its own
// bomb control, and is back at (hx, hy) before the frame is drawn.
void lay(DETONIX &f, int x, int y, int reach, int hx, int hy)
{
    place(f, x, y);
    f.status.bombskill = reach;
    f.status.maxbomb = 5;
    *f.keymap.key_B = 1;
    keyboard();
    *f.keymap.key_B = 0;
    place(f, hx, hy);
}

// One round frame with the ticks that fall into it. The generator is seeded
// afresh every frame: the game re-seeds it from the clock when a brick
// burns, and the picture must not depend on the clock.
void frame(int n)
{
    srand(1000 + n);
    keyboard();
    for (int i = 0; i < 3; i++)
        moveeffect();
    render_ingame();
}

void floor_at(std::initializer_list<std::pair<int, int>> cells)
{
    for (auto c : cells)
        matris[c.first][c.second] = 2;
}

// A round 160 frames (4 s) in: one bomb just gone off at full heat, one a
// little older with its debris flying, one fading out, one on its fuse; a
// fighter caught by its own bomb rising as a ghost, one walking, one boxed in
// by bricks; bonuses on the ground.
void round_in_progress()
{
    const int player_sides[8] = {0, 5, 6, 3, 2, 7, 4, 4};
    for (int i = 0; i < 8; i++) {
        player[i] = player_sides[i];
        playertypes[i] = false;
        detonix[i].computer_player = false;
    }
    randompos = false;
    // the arena as prepare_matris makes it, from a fixed seed
    srand(42);
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++)
            matris[x][y] = rand() % 2 + 1;
    prepare_wall();
    prepare_players(false);
    // room for the blasts: the crosses reach no brick, so none is burnt
    for (int d = -3; d <= 3; d++)
        floor_at({{9 + d, 7}, {9, 7 + d}});
    for (int d = -2; d <= 2; d++)
        floor_at({{5 + d, 3}, {5, 3 + d}, {13 + d, 5}, {13, 5 + d}});
    floor_at({{15, 9}, {16, 9}, {14, 9}, {15, 10}, {15, 8}});
    // a bomb's cell, the walk, the bonuses
    floor_at({{13, 11}, {6, 11}, {7, 11}, {8, 11}, {3, 9}, {11, 3}, {17, 5}});
    // slot 2 in its corner, boxed in by two bricks
    matris[2][13] = 1;
    matris[1][12] = 1;
    matrix_prerender();
    bonusmatris[3][9] = 1;
    bonusmatris[11][3] = 2;
    bonusmatris[17][5] = 3;

    DETONIX *f = detonix;
    const int T = 160;
    for (int n = 0; n <= T; n++) {
        if (n == T - 140) // catches its owner beside it 40 frames before the end
            lay(f[4], 15, 9, 1, 16, 9);
        if (n == T - 131) // in its 32nd explosion frame at the end: one pass
            lay(f[3], 5, 3, 2, 19, 1);
        if (n == T - 113) // in its 14th: five passes, the debris flown out
            lay(f[1], 13, 5, 2, 19, 13);
        if (n == T - 101) // in its 2nd: seven passes
            lay(f[5], 9, 7, 3, 11, 9);
        if (n == T - 60)
            lay(f[1], 13, 11, 2, 19, 13);
        if (n == T - 14)
            place(f[0], 6, 11);
        key[KEY_RIGHT] = n >= T - 14; // slot 0 walks along row 11
        frame(n);
    }
    release_controls();
    take("round");
}

void no_winner()
{
    for (int i = 0; i < 8; i++)
        detonix[i].dead = true;
    on_wait = [](unsigned ms) {
        if (ms == 1000)
            take("no_winner");
    };
    finish_round();
    on_wait = nullptr;
}

// Only `slot` is left standing; the celebration is taken in its frame `at`.
void celebration(int slot, int score_before, int at, const char *name)
{
    for (int i = 0; i < 8; i++) {
        detonix[i].dead = i != slot;
        detonix[i].deadanim = false;
        detonix[i].computer_player = false;
    }
    detonix[slot].myscore = score_before;
    winingscore = 3;
    int shown = 0;
    on_wait = [&](unsigned ms) {
        if (ms == 30 && ++shown == at)
            take(name);
    };
    srand(7);
    finish_round();
    on_wait = nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: render_screens OUT_DIR [DATA_DIR]\n");
        return 2;
    }
    out_dir = argv[1];
    const char *data_dir = argc == 3 ? argv[2] : DATA_DIR;
    start_as_on_x();
    make_back_buffers();
    screen = create_bitmap(scrW, scrH);
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || chdir(data_dir) != 0 || !load_detonix_images() ||
        !load_general_images() || chdir(cwd) != 0) {
        std::fprintf(stderr, "render_screens: cannot load the packs from %s\n", data_dir);
        return 1;
    }
    wait_ms = pause_hook;

    title_menu();
    side_selection();
    winning_score();
    round_card();
    round_in_progress();
    no_winner();
    celebration(1, 0, 80, "round_won");
    celebration(0, 2, 55, "match_won");
    client_side_selection();
    return failed ? 1 : 0;
}
