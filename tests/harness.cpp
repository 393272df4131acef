// harness.cpp - the test processes' start: Allegro without a display, the
// back buffer, a memory bitmap standing in for the screen, the real packs.
#include "harness.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <unistd.h>
#include "bomb.h"

void unload_packs()
{
    DATAFILE **handles[] = {&data, &data2, &data3, &data4, &data5,
                            &data6, &data7, &data8, &data9, &data10};
    for (DATAFILE **h : handles) {
        if (*h)
            unload_datafile(*h);
        *h = NULL;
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

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(32);
    buffer = create_bitmap(630, 450);
    screen = create_bitmap(scrW, scrH);
    exparticle = create_bitmap(2, 1);
    clear_to_color(exparticle, makecol(255, 200, 0));
    if (!load_real_packs()) {
        std::fprintf(stderr, "cannot load the packs from %s\n", DATA_DIR);
        return 1;
    }
    int result = RUN_ALL_TESTS();
    unload_packs();
    return result;
}
