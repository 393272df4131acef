// The pack loaders: order, refusals, and the objects behind each global.
#include <gtest/gtest.h>
#include "harness.h"
#include "bomb.h"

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

} // namespace
