// harness.cpp - the test processes' start: Allegro without a display, the
// back buffer, a memory bitmap standing in for the screen, the real packs.
#include "harness.h"
#include "net_router.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <unistd.h>
#include <SDL_mixer.h>
#include <allegro/internal/aintern.h>
#include <cstring>
#include <filesystem>
#include "bomb.h"
#include "detonix.h"
#include "AI.h"
#include "choices.h"
#include "drawing.h"
#include "joystick.h"
#include "loader.h"
#include "pack_layout.h"
#include "main.h"
#include "matris.h"
#include "net_client.h"
#include "net_host.h"
#include "net_link.h"
#include "options.h"
#include "select_scene.h"
#include "sfx.h"
#include "layout.h"

// Stops every sound and the music, if a device is open: before the packs
// they play from are released (not in unload_packs, which the damaged-pack
// tests call in a forked child, where the device's lock may be held by a
// thread the child does not have).
static void silence()
{
    int frequency, channels;
    Uint16 format;
    if (Mix_QuerySpec(&frequency, &format, &channels)) {
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
    }
}

void unload_packs()
{
    for (const pack_file &p : packs) {
        if (*p.handle)
            unload_datafile(*p.handle);
        *p.handle = NULL;
    }
    BITMAP **sets[] = {whitedetonix, blackdetonix, pinkdetonix, graydetonix,
                       greendetonix, reddetonix, bluedetonix, yellowdetonix};
    for (BITMAP **set : sets)
        for (int i = 0; i < 20; i++)
            set[i] = NULL;
    bombimage = particle = particle2 = explodeimg = ghost = panel1 = NULL;
    font1 = NULL;
    for (int i = 0; i < 10; i++) {
        brick[i] = NULL;
        BONUS[i].image = NULL;
        conversation[i] = NULL;
    }
    for (int i = 0; i < 3; i++)
        intro[i] = ticker[i] = NULL;
    for (int i = 0; i < 4; i++)
        menu[i] = kb_image[i] = NULL;
    for (int i = 0; i < 5; i++)
        messages[i] = NULL;
}

bool load_real_packs()
{
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || chdir(DATA_DIR) != 0)
        return false;
    bool ok = load_detonix_images() && load_general_images() && load_sounds();
    return chdir(cwd) == 0 && ok;
}

ScratchDir::ScratchDir()
{
    char tmpl[] = "/tmp/detonix-test-XXXXXX";
    dir = mkdtemp(tmpl);
    char cwd[4096];
    old_cwd = getcwd(cwd, sizeof cwd) ? cwd : "/";
    if (chdir(dir.c_str()) != 0)
        ADD_FAILURE() << "cannot enter " << dir;
}

ScratchDir::~ScratchDir()
{
    if (chdir(old_cwd.c_str()) != 0)
        ADD_FAILURE() << "cannot go back to " << old_cwd;
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0)
        ADD_FAILURE() << "cannot remove " << dir;
}

void ScratchDir::add_pack(const std::string &name, const std::string &from)
{
    std::string cmd = "cp '" + from + "/" + name + "' '" + dir + "/'";
    if (std::system(cmd.c_str()) != 0)
        ADD_FAILURE() << "cannot copy " << name << " from " << from;
}

Rgb pixel(BITMAP *bmp, int x, int y)
{
    int c = getpixel(bmp, x, y);
    int depth = bitmap_color_depth(bmp);
    return {getr_depth(depth, c), getg_depth(depth, c), getb_depth(depth, c)};
}

std::ostream &operator<<(std::ostream &os, const Rgb &c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// ------------------------------------------------------------ fresh state
//
// Every test starts from the state a test process has when its first test
// begins, whatever the tests before it left behind: the game's globals as
// the harness set them up, the packs loaded, controls released, the random
// generator unseeded and the main thread's pauses real.

namespace {

struct Snapshot {
    DETONIX fighters[8];
    char grid[MAT_W][MAT_H], bonuses[MAT_W][MAT_H];
    bool burned[MAT_W][MAT_H], bombed[MAT_W][MAT_H];
    int players[8], backup_players[8], score, w, h, round, mx, mi;
    bool types[8], backup_types[8], random_cells, fast;
    positions cells[8];
    void (*wait)(unsigned);
    time_t (*clock)(time_t *);
    const char *password;
    const char *folders[STICK_FOLDERS];
    int (*ioctl)(int, unsigned long, void *);
    long long (*stick_clock)();
    BITMAP *prerendered;
    BLENDER_FUNC blenders[4];
    int blend_alpha;
    DATAFILE *packs[PACK_FILES];
};

Snapshot fresh;

// A folder of the test process's own standing in for the player's home: the
// choices are kept in it and sticks looked for in it, never in the real
// ~/.config or /dev.
std::string test_home;
std::string test_choices, test_sticks;

void take_snapshot(Snapshot &s)
{
    for (int i = 0; i < 8; i++)
        s.fighters[i] = detonix[i];
    std::memcpy(s.grid, matris, sizeof matris);
    std::memcpy(s.bonuses, bonusmatris, sizeof bonusmatris);
    std::memcpy(s.burned, burnedmatris, sizeof burnedmatris);
    std::memcpy(s.bombed, bombedmatris, sizeof bombedmatris);
    std::memcpy(s.players, player, sizeof player);
    std::memcpy(s.backup_players, backup_player, sizeof backup_player);
    std::memcpy(s.types, playertypes, sizeof playertypes);
    std::memcpy(s.backup_types, backup_playertypes, sizeof backup_playertypes);
    std::memcpy(s.cells, position, sizeof position);
    s.score = winingscore;
    s.random_cells = randompos;
    s.w = scrW;
    s.h = scrH;
    s.round = game_round;
    s.mx = mx;
    s.mi = mi;
    s.fast = fast_drawing;
    s.wait = wait_ms;
    s.clock = seed_clock;
    s.password = pack_password;
    for (int i = 0; i < STICK_FOLDERS; i++)
        s.folders[i] = stick_folders[i];
    s.ioctl = stick_ioctl;
    s.stick_clock = stick_clock;
    s.prerendered = PR_matris;
    s.blenders[0] = _blender_func15;
    s.blenders[1] = _blender_func16;
    s.blenders[2] = _blender_func24;
    s.blenders[3] = _blender_func32;
    s.blend_alpha = _blender_alpha;
    for (int i = 0; i < PACK_FILES; i++)
        s.packs[i] = *::packs[i].handle;
}

} // namespace

void restore_fresh_state()
{
    silence(); // nothing playing, as in a new process
    // packs released or replaced by a test are loaded again
    bool same = true;
    for (int i = 0; i < PACK_FILES; i++)
        same = same && *packs[i].handle == fresh.packs[i];
    if (!same) {
        unload_packs();
        if (!load_real_packs())
            ADD_FAILURE() << "cannot load the packs again from " << DATA_DIR;
        for (int i = 0; i < PACK_FILES; i++)
            fresh.packs[i] = *packs[i].handle;
    }
    for (int i = 0; i < 8; i++)
        detonix[i] = fresh.fighters[i];
    std::memcpy(matris, fresh.grid, sizeof matris);
    std::memcpy(bonusmatris, fresh.bonuses, sizeof bonusmatris);
    std::memcpy(burnedmatris, fresh.burned, sizeof burnedmatris);
    std::memcpy(bombedmatris, fresh.bombed, sizeof bombedmatris);
    std::memcpy(player, fresh.players, sizeof player);
    std::memcpy(backup_player, fresh.backup_players, sizeof backup_player);
    std::memcpy(playertypes, fresh.types, sizeof playertypes);
    std::memcpy(backup_playertypes, fresh.backup_types, sizeof backup_playertypes);
    std::memcpy(position, fresh.cells, sizeof position);
    winingscore = fresh.score;
    randompos = fresh.random_cells;
    scrW = fresh.w;
    scrH = fresh.h;
    game_round = fresh.round;
    mx = fresh.mx;
    mi = fresh.mi;
    fast_drawing = fresh.fast;
    recording_steps = false;
    frame_steps_out = NULL;
    hosting = false; // no network game
    port_given = no_router_given = false;
    ask_router = false; // (a test's host asks no router: its traffic stays on 127.0.0.1)
    host_port = join_port = NET_DEFAULT_PORT;
    host_code[0] = join_code[0] = join_host[0] = 0;
    join_ipv6 = false;
    client_seat = -1; // no client has joined
    front_screen = SCREEN_OTHER;
    windowed = false; // no option given
    wait_ms = fresh.wait;
    seed_clock = fresh.clock;
    pack_password = fresh.password;
    // no stick driver, no seat taken, sticks looked for in an empty folder
    remove_joystick();
    for (int seat = 0; seat < SEATS; seat++)
        free_remote_seat(seat);
    for (int i = 0; i < STICK_FOLDERS; i++)
        stick_folders[i] = fresh.folders[i];
    stick_ioctl = fresh.ioctl;
    stick_clock = fresh.stick_clock;
    // nothing kept yet, as at the first start
    choices_folder = test_choices;
    kept_choices = default_choices;
    std::error_code ignored;
    std::filesystem::remove_all(test_home + "/config", ignored);
    if (PR_matris != fresh.prerendered) {
        if (PR_matris)
            destroy_bitmap(PR_matris);
        PR_matris = NULL;
    }
    _blender_func15 = fresh.blenders[0];
    _blender_func16 = fresh.blenders[1];
    _blender_func24 = fresh.blenders[2];
    _blender_func32 = fresh.blenders[3];
    _blender_alpha = fresh.blend_alpha;
    sound_heard = NULL;
    quitscene = quitmaster = quitall = false;
    wantleft = wantright = wantup = wantdown = false;
    release_controls();
    clear_bitmap(buffer);
    clear_bitmap(screen);
    screen_cleared();
    srand(1); // as the C library starts
}

namespace {

class FreshStateForEachTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { restore_fresh_state(); }
};

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // a test started again in a process of its own (IN_NEW_PROCESS) uses
    // the folder of the process that started it, which removes it
    const char *parents = getenv("DETONIX_TEST_HOME");
    char home[] = "/tmp/detonix-home-XXXXXX";
    if (parents) {
        test_home = parents;
    } else if (mkdtemp(home)) {
        test_home = home;
        setenv("DETONIX_TEST_HOME", home, 1);
    } else {
        std::perror("mkdtemp");
        return 1;
    }
    test_choices = test_home + "/config/detonix";
    test_sticks = test_home + "/sticks";
    choices_folder = test_choices;
    stick_folders[0] = test_sticks.c_str();
    stick_folders[1] = NULL;
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(32);
    make_back_buffers();
    screen = create_bitmap(scrW, scrH);
    if (!load_real_packs()) {
        std::fprintf(stderr, "cannot load the packs from %s\n", DATA_DIR);
        return 1;
    }
    take_snapshot(fresh);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshStateForEachTest);
    int result = RUN_ALL_TESTS();
    silence();
    unload_packs();
    remove_joystick();
    std::error_code ignored;
    if (!parents)
        std::filesystem::remove_all(test_home, ignored);
    return result;
}
