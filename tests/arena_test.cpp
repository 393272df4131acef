// The arena: generation of walls, bricks and floor, and how the arena and the
// bonuses are drawn into the back buffer.
#include <gtest/gtest.h>
#include <cstring>
#include <ctime>
#include "arena_fixture.h"
#include "loader.h"
#include "matris.h"
#include "main.h"

namespace {

bool is_wall_cell(int x, int y)
{
    return x == 0 || y == 0 || x == MAT_W - 1 || y == MAT_H - 1 || (x % 2 == 0 && y % 2 == 0);
}

void dirty_secondary_grids()
{
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++) {
            burnedmatris[x][y] = true;
            bombedmatris[x][y] = true;
            bonusmatris[x][y] = 3;
        }
}

TEST(ArenaGeneration, WallsWhereTheyBelongBrickOrFloorElsewhereGridsClear)
{
    dirty_secondary_grids();
    prepare_matris();
    int walls = 0, bricks = 0, floors = 0;
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++) {
            SCOPED_TRACE(testing::Message() << (Cell{x, y}));
            if (is_wall_cell(x, y)) {
                EXPECT_EQ(matris[x][y], 0);
                walls++;
            } else {
                EXPECT_TRUE(matris[x][y] == 1 || matris[x][y] == 2) << int(matris[x][y]);
                bricks += matris[x][y] == 1;
                floors += matris[x][y] == 2;
            }
            EXPECT_FALSE(burnedmatris[x][y]);
            EXPECT_FALSE(bombedmatris[x][y]);
            EXPECT_EQ(bonusmatris[x][y], 0);
        }
    EXPECT_EQ(walls, 122);
    EXPECT_EQ(bricks + floors, 193);
}

// The seed is the clock's second: two arenas made within one second match.
TEST(ArenaGeneration, SameSecondSameArena)
{
    for (int attempt = 0; attempt < 5; attempt++) {
        time_t before = time(NULL);
        prepare_matris();
        char first[MAT_W][MAT_H];
        std::memcpy(first, matris, sizeof first);
        for (int x = 0; x < MAT_W; x++)
            for (int y = 0; y < MAT_H; y++)
                matris[x][y] = 2;
        prepare_matris();
        if (time(NULL) != before)
            continue; // the second ticked over in between: try again
        EXPECT_EQ(std::memcmp(first, matris, sizeof first), 0);
        return;
    }
    FAIL() << "the clock's second kept ticking over";
}

TEST(ArenaGeneration, CleanAllLeavesBonusesPrepareWallClearsThem)
{
    dirty_secondary_grids();
    matris[3][3] = 1;
    matris[5][5] = 99;
    clean_all_matrix();
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++) {
            SCOPED_TRACE(testing::Message() << (Cell{x, y}));
            EXPECT_EQ(matris[x][y], 2);
            EXPECT_FALSE(burnedmatris[x][y]);
            EXPECT_FALSE(bombedmatris[x][y]);
            EXPECT_EQ(bonusmatris[x][y], 3);
        }
    dirty_secondary_grids();
    prepare_wall();
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++) {
            SCOPED_TRACE(testing::Message() << (Cell{x, y}));
            EXPECT_EQ(matris[x][y], is_wall_cell(x, y) ? 0 : 2);
            EXPECT_FALSE(burnedmatris[x][y]);
            EXPECT_FALSE(bombedmatris[x][y]);
            EXPECT_EQ(bonusmatris[x][y], 0);
        }
}

// Floor is painted over the round's picture every frame: a brick burnt or
// cleared after the picture was made, and a cell under a bomb, show floor.
TEST(ArenaDrawing, FloorAndBombCellsShowTheFloorTile)
{
    ASSERT_EQ(brick[2]->w, CELL);
    ASSERT_EQ(brick[2]->h, CELL);
    open_arena();
    matris[3][3] = 1;
    matris[5][3] = 1;
    matrix_prerender();
    auto shows_floor = [](int cx, int cy) {
        for (int j = 0; j < CELL; j++)
            for (int i = 0; i < CELL; i++)
                if (!(pixel(buffer, cx * CELL + i, cy * CELL + j) == pixel(brick[2], i, j)))
                    return false;
        return true;
    };
    clear_bitmap(buffer);
    matrix_render(buffer);
    EXPECT_FALSE(shows_floor(3, 3)); // still a brick
    EXPECT_TRUE(shows_floor(1, 1));

    matris[3][3] = 2;  // burnt after the picture was made
    matris[5][3] = 99; // a bomb lies on a cell that was a brick at round start
    matris[7][3] = 99; // and on one that was floor
    clear_bitmap(buffer);
    matrix_render(buffer);
    EXPECT_TRUE(shows_floor(3, 3));
    EXPECT_TRUE(shows_floor(5, 3));
    EXPECT_TRUE(shows_floor(7, 3));
    EXPECT_FALSE(shows_floor(2, 2)); // a pillar
}

// Tiles of any size are stretched onto exactly one cell each.
TEST(ArenaDrawing, TilesOfAnySizeFillExactlyOneCell)
{
    const Rgb wall = {40, 50, 60}, brk = {200, 100, 50}, floor = {90, 160, 70};
    SwapPicture w(brick[0], solid(64, 45, wall.r, wall.g, wall.b));
    SwapPicture b(brick[1], solid(7, 11, brk.r, brk.g, brk.b));
    SwapPicture f(brick[2], solid(1, 50, floor.r, floor.g, floor.b));
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++)
            matris[x][y] = 0;
    matris[5][5] = 1;
    matris[9][5] = 2;
    matris[11][7] = 99;
    matrix_prerender();
    clear_to_color(buffer, makecol(255, 255, 255));
    matrix_render(buffer);
    EXPECT_EQ(count_colour(buffer, brk), CELL * CELL);
    EXPECT_EQ(count_colour(buffer, floor), 2 * CELL * CELL);
    EXPECT_EQ(count_colour(buffer, wall), (MAT_W * MAT_H - 3) * CELL * CELL);
    EXPECT_TRUE(cell_is(buffer, 5, 5, brk));
    EXPECT_TRUE(cell_is(buffer, 9, 5, floor));
    EXPECT_TRUE(cell_is(buffer, 11, 7, floor));
    EXPECT_TRUE(cell_is(buffer, 0, 0, wall));
    EXPECT_TRUE(cell_is(buffer, 20, 14, wall));
}

// Bonuses: codes 1..3 cover their cell with their picture, whatever its size;
// any other code draws nothing.
TEST(BonusDrawing, EachCodeItsPictureOnItsCellOtherCodesNothing)
{
    const Rgb pics[3] = {{250, 60, 20}, {60, 65, 90}, {60, 100, 220}};
    SwapPicture p0(BONUS[0].image, solid(13, 7, pics[0].r, pics[0].g, pics[0].b));
    SwapPicture p1(BONUS[1].image, solid(30, 30, pics[1].r, pics[1].g, pics[1].b));
    SwapPicture p2(BONUS[2].image, solid(41, 64, pics[2].r, pics[2].g, pics[2].b));
    open_arena();
    bonusmatris[1][1] = 1;
    bonusmatris[3][5] = 2;
    bonusmatris[19][13] = 3;
    bonusmatris[5][5] = 4;
    bonusmatris[7][5] = 99;
    bonusmatris[9][5] = -1;
    const Rgb blank = {255, 255, 255};
    clear_to_color(buffer, makecol(blank.r, blank.g, blank.b));
    bonus_render(buffer);
    EXPECT_TRUE(cell_is(buffer, 1, 1, pics[0]));
    EXPECT_TRUE(cell_is(buffer, 3, 5, pics[1]));
    EXPECT_TRUE(cell_is(buffer, 19, 13, pics[2]));
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(count_colour(buffer, pics[k]), CELL * CELL) << "bonus " << k + 1;
    EXPECT_EQ(count_colour(buffer, blank), (MAT_W * MAT_H - 3) * CELL * CELL);
}

} // namespace
