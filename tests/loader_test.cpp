// The pack loaders: order, refusals, and the objects behind each global.
#include <gtest/gtest.h>
#include "harness.h"
#include "bomb.h"
#include "loader.h"

namespace {

const char *COLOUR_PACKS[] = {"pack1.dat", "pack2.dat", "pack4.dat", "pack5.dat",
                              "pack6.dat", "pack7.dat", "pack8.dat", "pack9.dat"};

class Loader : public testing::Test {
protected:
    void SetUp() override { unload_packs(); }
    void TearDown() override { unload_packs(); }
    ScratchDir dir;
};

TEST_F(Loader, StopsAtTheFirstMissingColourPack)
{
    for (const char *p : COLOUR_PACKS)
        if (std::string(p) != "pack5.dat")
            dir.add_pack(p);
    EXPECT_FALSE(load_detonix_images());
    EXPECT_NE(data, nullptr);
    EXPECT_NE(data2, nullptr);
    EXPECT_NE(data5, nullptr); // pack4.dat
    EXPECT_EQ(data6, nullptr); // pack5.dat is missing
    EXPECT_EQ(data7, nullptr); // pack6.dat and later are not tried
    EXPECT_EQ(data10, nullptr);
    EXPECT_EQ(whitedetonix[0], nullptr);
    EXPECT_EQ(yellowdetonix[19], nullptr);
}

TEST_F(Loader, GeneralPackMissingLeavesItsGlobalsEmpty)
{
    for (const char *p : COLOUR_PACKS)
        dir.add_pack(p);
    EXPECT_TRUE(load_detonix_images());
    EXPECT_NE(whitedetonix[0], nullptr);
    EXPECT_FALSE(load_general_images());
    EXPECT_EQ(data3, nullptr);
    EXPECT_EQ(bombimage, nullptr);
    EXPECT_EQ(font1, nullptr);
    EXPECT_EQ(conversation[5], nullptr);
}

TEST_F(Loader, SoundPackMissingIsRefused)
{
    EXPECT_FALSE(load_sounds());
    EXPECT_EQ(data4, nullptr);
}

// Refused packs: another password, too few objects, an object of another kind.
TEST_F(Loader, DamagedOrForeignPacksCountAsMissing)
{
    struct Case {
        const char *folder, *pack;
        bool (*loader)();
    } cases[] = {
        {"wrongpass", "pack1.dat", load_detonix_images},
        {"short", "pack1.dat", load_detonix_images},
        {"wrongkind", "pack3.dat", load_general_images},
        {"wrongkind", "sfx.dat", load_sounds},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.folder) + "/" + c.pack);
        ScratchDir d;
        for (const char *p : COLOUR_PACKS)
            d.add_pack(p);
        d.add_pack(c.pack, std::string(TEST_PACK_DIR) + "/" + c.folder);
        EXPECT_FALSE(c.loader());
        unload_packs();
    }
}

TEST_F(Loader, EitherLoaderWorksWhenCalledFirst)
{
    dir.add_pack("pack3.dat");
    EXPECT_TRUE(load_general_images());
    unload_packs();
    for (const char *p : COLOUR_PACKS)
        dir.add_pack(p);
    EXPECT_TRUE(load_detonix_images());
}

TEST_F(Loader, PasswordSettingOverridesTheBuildValue)
{
    for (const char *p : COLOUR_PACKS)
        dir.add_pack(p);
    const char *saved = pack_password;
    pack_password = "another7pass9xy";
    EXPECT_FALSE(load_detonix_images());
    pack_password = saved;
}

// Each global points at the object of its index: check what the builder drew.
TEST(LoadedPacks, GlobalsPointAtTheirObjects)
{
    ASSERT_NE(data3, nullptr);
    EXPECT_EQ(bombimage, data3[0].dat);
    EXPECT_EQ(brick[1], data3[1].dat);
    EXPECT_EQ(brick[0], data3[2].dat);
    EXPECT_EQ(brick[2], data3[3].dat);
    EXPECT_EQ((void *)font1, data3[11].dat);
    EXPECT_EQ(BONUS[2].image, data3[13].dat);
    EXPECT_EQ(panel1, data3[21].dat);
    EXPECT_EQ(conversation[5], data3[32].dat);
    EXPECT_EQ(messages[4], data3[31].dat);
    // sizes follow from where the pictures are drawn
    EXPECT_EQ(whitedetonix[0]->w, 40);
    EXPECT_EQ(yellowdetonix[19]->h, 40);
    EXPECT_EQ(intro[0]->w, 330);
    EXPECT_EQ(bombimage->w, 30);
    // the wall tile is not the floor tile, and a set's frames are its own pack's
    EXPECT_FALSE(pixel(brick[0], 15, 15) == pixel(brick[2], 15, 15));
    EXPECT_EQ(whitedetonix[7], data[7].dat);
    EXPECT_EQ(pinkdetonix[3], data5[3].dat);
    EXPECT_EQ(graydetonix[3], data6[3].dat);
    EXPECT_EQ(yellowdetonix[12], data10[12].dat);
    // white and yellow fighters wear their colours on the helmet
    Rgb white = pixel(whitedetonix[5], 20, 8), yellow = pixel(yellowdetonix[5], 20, 8);
    EXPECT_GT(white.b, 180) << white;
    EXPECT_LT(yellow.b, 120) << yellow;
    EXPECT_GE(text_height(font1), 10); // a font big enough to read
    EXPECT_GT(text_length(font1, "Round 1"), 30);
}

// Every picture global against the index of the object it must be: a
// table, so two globals swapped (two sparks, two keyboard pictures) fail.
TEST(LoadedPacks, EveryPictureGlobalTakesItsOwnObject)
{
    ASSERT_NE(data3, nullptr);
    struct Case {
        const char *name;
        void *global;
        int index;
    } cases[] = {
        {"bombimage", bombimage, 0},     {"brick[1]", brick[1], 1},
        {"brick[0]", brick[0], 2},       {"brick[2]", brick[2], 3},
        {"explodeimg", explodeimg, 4},   {"particle", particle, 5},
        {"particle2", particle2, 6},     {"BONUS[0]", BONUS[0].image, 7},
        {"ghost", ghost, 8},             {"intro[0]", intro[0], 9},
        {"intro[1]", intro[1], 10},      {"font1", font1, 11},
        {"BONUS[1]", BONUS[1].image, 12}, {"BONUS[2]", BONUS[2].image, 13},
        {"menu[0]", menu[0], 14},        {"kb_image[0]", kb_image[0], 15},
        {"kb_image[1]", kb_image[1], 16}, {"ticker[0]", ticker[0], 17},
        {"ticker[1]", ticker[1], 18},    {"kb_image[2]", kb_image[2], 19},
        {"kb_image[3]", kb_image[3], 20}, {"panel1", panel1, 21},
        {"conversation[0]", conversation[0], 22}, {"conversation[1]", conversation[1], 23},
        {"conversation[2]", conversation[2], 24}, {"conversation[3]", conversation[3], 25},
        {"conversation[4]", conversation[4], 26}, {"messages[0]", messages[0], 27},
        {"messages[1]", messages[1], 28}, {"messages[2]", messages[2], 29},
        {"messages[3]", messages[3], 30}, {"messages[4]", messages[4], 31},
        {"conversation[5]", conversation[5], 32},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.global, data3[c.index].dat) << c.name << " is object " << c.index;
    // the colour sets, each from its own pack
    const struct {
        const char *name;
        BITMAP **set;
        DATAFILE *pack;
    } sets[] = {{"white", whitedetonix, data},  {"black", blackdetonix, data2},
                {"pink", pinkdetonix, data5},   {"gray", graydetonix, data6},
                {"green", greendetonix, data7}, {"red", reddetonix, data8},
                {"blue", bluedetonix, data9},   {"yellow", yellowdetonix, data10}};
    for (const auto &s : sets)
        for (int k = 0; k < 20; k++)
            ASSERT_EQ(s.set[k], s.pack[k].dat) << s.name << " frame " << k;
}

} // namespace
