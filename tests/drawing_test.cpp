// The game's own sprite drawing against the library's: the same pixels for
// single sprites, and the same picture to the eye for whole round frames.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>
#include "harness.h"
#include "bomb.h"
#include "detonix.h"
#include "drawing.h"
#include "loader.h"
#include "main.h"
#include "matris.h"

namespace {

// Pixels further apart than this in some channel count as far off.
const int NEAR = 16;

// The largest difference in any colour channel between two pictures; adds
// the pixels further apart than NEAR to *far_off when given.
int largest_difference(BITMAP *a, BITMAP *b, long *far_off = NULL)
{
    int worst = 0;
    for (int y = 0; y < a->h; y++)
        for (int x = 0; x < a->w; x++) {
            int p = getpixel(a, x, y), q = getpixel(b, x, y);
            int d = std::max({std::abs(getr32(p) - getr32(q)), std::abs(getg32(p) - getg32(q)),
                              std::abs(getb32(p) - getb32(q))});
            worst = std::max(worst, d);
            if (far_off && d > NEAR)
                (*far_off)++;
        }
    return worst;
}

BITMAP *random_sprite(int w, int h)
{
    BITMAP *s = create_bitmap_ex(32, w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int r = rand() % 8;
            int c = r == 0 ? MASK_COLOR_32
                           : makeacol32(rand() % 256, rand() % 256, rand() % 256,
                                        r == 1 ? 0 : r == 2 ? 255 : rand() % 256);
            putpixel(s, x, y, c);
        }
    return s;
}

void random_background(BITMAP *b)
{
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++)
            putpixel(b, x, y, makeacol32(rand() % 256, rand() % 256, rand() % 256, rand() % 256));
}

// Every pixel, the alpha byte included, under both blenders and at the edges.
TEST(Drawing, SpritesMatchTheLibraryBitForBit)
{
    srand(7);
    BITMAP *fast = create_bitmap(64, 48), *plain = create_bitmap(64, 48);
    random_background(fast);
    blit(fast, plain, 0, 0, 0, 0, 64, 48);
    for (int round = 0; round < 200; round++) {
        BITMAP *s = random_sprite(1 + rand() % 40, 1 + rand() % 40);
        int x = rand() % 90 - 30, y = rand() % 70 - 25;
        int opacity = round % 2 ? -1 : rand() % 256; // -1: the per-pixel alpha
        fast_drawing = true;
        opacity < 0 ? trans_sprite(fast, s, x, y) : faded_sprite(fast, s, x, y, opacity);
        fast_drawing = false;
        opacity < 0 ? trans_sprite(plain, s, x, y) : faded_sprite(plain, s, x, y, opacity);
        destroy_bitmap(s);
    }
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            ASSERT_EQ(getpixel(fast, x, y), getpixel(plain, x, y)) << "at " << x << ", " << y;
    fast_drawing = true;
    set_alpha_blender();
    destroy_bitmap(fast);
    destroy_bitmap(plain);
}

// The presentation step picks the same pixels as the library's stretch.
TEST(Drawing, PresentationMatchesTheLibrarysStretch)
{
    srand(3);
    random_background(buffer);
    fast_drawing = true;
    present_frame();
    BITMAP *fast = create_bitmap(scrW, scrH);
    blit(screen, fast, 0, 0, 0, 0, scrW, scrH);
    fast_drawing = false;
    clear_bitmap(screen);
    present_frame();
    fast_drawing = true;
    for (int y = 0; y < scrH; y++)
        for (int x = 0; x < scrW; x++)
            ASSERT_EQ(pixel(fast, x, y), pixel(screen, x, y)) << "at " << x << ", " << y;
    destroy_bitmap(fast);
}

// Frames that change in a band, or not at all, leave the screen as a full
// stretch would; so does a frame after the screen was cleared directly.
TEST(Drawing, PresentationSendsOnlyWhatChangedAndStillShowsEveryFrame)
{
    srand(5);
    BITMAP *expected = create_bitmap(scrW, scrH);
    auto check = [&](const char *what) {
        stretch_blit(buffer, expected, 0, 0, buffer->w, buffer->h, 0, 0, scrW, scrH);
        for (int y = 0; y < scrH; y++)
            for (int x = 0; x < scrW; x++)
                ASSERT_EQ(pixel(expected, x, y), pixel(screen, x, y))
                    << what << " at " << x << ", " << y;
    };
    random_background(buffer);
    present_frame();
    check("first frame");
    rectfill(buffer, 100, 200, 300, 240, makecol(1, 2, 3));
    present_frame();
    check("a band changed");
    present_frame();
    check("nothing changed");
    clear_to_color(screen, background_colour());
    screen_cleared();
    present_frame();
    check("after the screen was cleared");
    destroy_bitmap(expected);
}

// A stand-in screen of another depth (and size) while it lives; the
// presentation starts afresh on it, and on the screen it gives back.
class ScreenOfDepth {
public:
    explicit ScreenOfDepth(int depth, int w = scrW, int h = scrH)
        : old(screen), old_w(scrW), old_h(scrH)
    {
        screen = create_bitmap_ex(depth, w, h);
        scrW = w;
        scrH = h;
        screen_cleared();
    }
    ~ScreenOfDepth()
    {
        destroy_bitmap(screen);
        screen = old;
        scrW = old_w;
        scrH = old_h;
        screen_cleared();
    }
    ScreenOfDepth(const ScreenOfDepth &) = delete;
    ScreenOfDepth &operator=(const ScreenOfDepth &) = delete;

private:
    BITMAP *old;
    int old_w, old_h;
};

// The screen shows buffer as the library shows it at the screen's depth:
// its own stretch in the buffer's depth, converted by its own blit.
void expect_library_picture(const char *what)
{
    BITMAP *stretched = create_bitmap_ex(32, scrW, scrH);
    BITMAP *expected = create_bitmap_ex(bitmap_color_depth(screen), scrW, scrH);
    stretch_blit(buffer, stretched, 0, 0, buffer->w, buffer->h, 0, 0, scrW, scrH);
    blit(stretched, expected, 0, 0, 0, 0, scrW, scrH);
    for (int y = 0; y < scrH; y++)
        for (int x = 0; x < scrW; x++)
            if (!(pixel(expected, x, y) == pixel(screen, x, y))) {
                ADD_FAILURE() << what << ": at " << x << ", " << y << " "
                              << pixel(screen, x, y) << " instead of " << pixel(expected, x, y);
                y = scrH;
                break;
            }
    destroy_bitmap(stretched);
    destroy_bitmap(expected);
}

// Pictures stay 32-bit in memory whatever the desktop's depth; the screen
// gets every pixel as the library would convert it, at each depth a desktop
// may have, for a whole frame and for one that changed in a band.
TEST(Drawing, PresentationConvertsToEveryScreenDepthAsTheLibraryDoes)
{
    for (int depth : {32, 24, 16, 15}) {
        SCOPED_TRACE(depth);
        ScreenOfDepth deep(depth);
        srand(11);
        random_background(buffer);
        present_frame();
        expect_library_picture("a whole frame");
        rectfill(buffer, 30, 100, 600, 140, makecol(250, 120, 7));
        present_frame();
        expect_library_picture("a band changed");
        // the slow path the same, converted by the library
        fast_drawing = false;
        rectfill(buffer, 0, 0, 40, 40, makecol(3, 250, 90));
        present_frame();
        fast_drawing = true;
        expect_library_picture("the library's path");
    }
}

// The 32-bit screen shows `picture` in frame f and black around it; false
// with the first pixel that differs added to the test's failures.
bool screen_shows_in_frame(BITMAP *picture, const screen_area &f, const char *what)
{
    for (int y = 0; y < scrH; y++)
        for (int x = 0; x < scrW; x++) {
            bool inside = x >= f.x && x < f.x + f.w && y >= f.y && y < f.y + f.h;
            uint32_t got = ((uint32_t *)screen->line[y])[x];
            uint32_t want = inside ? ((uint32_t *)picture->line[y - f.y])[x - f.x] : 0;
            if (got != want) {
                ADD_FAILURE() << what << ": at " << x << ", " << y << (inside ? "" : " (outside)")
                              << " " << pixel(screen, x, y) << " instead of "
                              << (inside ? pixel(picture, x - f.x, y - f.y) : Rgb{0, 0, 0});
                return false;
            }
        }
    return true;
}

// On a screen of any shape the picture fills the largest 4 : 3 frame,
// centred, black around it (the desktop that was there is painted over):
// the library's own stretch onto that frame, by both paths; a frame cleared
// directly is cleared alone and drawn whole again.
TEST(Drawing, PresentationFillsTheLargestFourByThreeFrameCentred)
{
    struct {
        int w, h;
        screen_area frame;
    } cases[] = {
        {1024, 768, {0, 0, 1024, 768}},     // the whole of a 4 : 3 screen
        {1920, 1080, {240, 0, 1440, 1080}}, // a wide one's height
        {1280, 1024, {0, 32, 1280, 960}},   // a narrow one's width
        {1366, 768, {171, 0, 1024, 768}},   // margins of an odd size
        {1000, 1000, {0, 125, 1000, 750}},
    };
    const int DESKTOP = makecol32(255, 255, 255);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ScreenOfDepth shaped(32, c.w, c.h);
        screen_area f = picture_frame();
        EXPECT_EQ(f.x, c.frame.x);
        EXPECT_EQ(f.y, c.frame.y);
        EXPECT_EQ(f.w, c.frame.w);
        EXPECT_EQ(f.h, c.frame.h);
        srand(13);
        random_background(buffer);
        BITMAP *expected = create_bitmap_ex(32, c.frame.w, c.frame.h);
        stretch_blit(buffer, expected, 0, 0, buffer->w, buffer->h, 0, 0, c.frame.w, c.frame.h);
        for (bool fast : {true, false}) {
            clear_to_color(screen, DESKTOP);
            screen_cleared();
            fast_drawing = fast;
            present_frame();
            fast_drawing = true;
            screen_shows_in_frame(expected, c.frame, fast ? "fast path" : "library's path");
        }
        BITMAP *cleared = create_bitmap_ex(32, c.frame.w, c.frame.h);
        const int bg = makecol32(BACKGROUND.r, BACKGROUND.g, BACKGROUND.b);
        clear_to_color(cleared, bg);
        clear_frame(bg);
        screen_shows_in_frame(cleared, c.frame, "cleared");
        present_frame();
        screen_shows_in_frame(expected, c.frame, "after the clearing");
        destroy_bitmap(cleared);
        destroy_bitmap(expected);
    }
}

// Once the screen mode is set the drawing layer works at 32 bits, its
// channels in a 32-bit desktop's order on a screen of any other depth (red
// high, alpha on top), and in the screen's own order on a 32-bit one.
TEST(Drawing, MemoryDepthIsThirtyTwoBitsInTheDesktopsOrder)
{
    const int shifts[4] = {_rgb_r_shift_32, _rgb_g_shift_32, _rgb_b_shift_32, _rgb_a_shift_32};
    for (int depth : {16, 15, 24, 32}) {
        SCOPED_TRACE(depth);
        _rgb_r_shift_32 = 0; // an order no desktop has, to see it set
        _rgb_g_shift_32 = 8;
        _rgb_b_shift_32 = 16;
        _rgb_a_shift_32 = 24;
        set_color_depth(8);
        {
            ScreenOfDepth deep(depth);
            set_memory_depth();
            EXPECT_EQ(get_color_depth(), 32);
            if (depth == 32) {
                EXPECT_EQ(_rgb_r_shift_32, 0) << "a 32-bit screen keeps its own order";
                EXPECT_EQ(_rgb_b_shift_32, 16);
            } else {
                EXPECT_EQ(_rgb_r_shift_32, 16);
                EXPECT_EQ(_rgb_g_shift_32, 8);
                EXPECT_EQ(_rgb_b_shift_32, 0);
                EXPECT_EQ(_rgb_a_shift_32, 24);
            }
        }
    }
    _rgb_r_shift_32 = shifts[0];
    _rgb_g_shift_32 = shifts[1];
    _rgb_b_shift_32 = shifts[2];
    _rgb_a_shift_32 = shifts[3];
    set_color_depth(32);
}

// Only the bands of rows that changed reach the screen, each on its own and
// as wide as its changes: the rows between two bands are not sent again, and
// a frame equal to the last one sends nothing.
TEST(Drawing, PresentationSendsExactlyTheChangedBands)
{
    srand(9);
    random_background(buffer);
    screen_cleared();
    present_frame();
    const int SENTINEL = makecol(1, 2, 3);
    auto sent_rows = [&]() {
        std::vector<int> rows;
        for (int y = 0; y < scrH; y++)
            for (int x = 0; x < scrW; x++)
                if (getpixel(screen, x, y) != SENTINEL) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    };
    clear_to_color(screen, SENTINEL); // whatever is sent again shows
    present_frame();
    EXPECT_TRUE(sent_rows().empty()) << "an unchanged frame was sent";

    // two bands: rows 100..109 across, and a few pixels of rows 300..304
    rectfill(buffer, 0, 100, buffer->w - 1, 109, makecol(200, 0, 0));
    rectfill(buffer, 300, 300, 310, 304, makecol(0, 200, 0));
    present_frame();
    // the screen pixels that show them, by the library's own stretch: those
    // and no others were sent, and they show the frame
    BITMAP *marks = create_bitmap_ex(32, buffer->w, buffer->h);
    BITMAP *marks_shown = create_bitmap_ex(32, scrW, scrH);
    clear_bitmap(marks);
    rectfill(marks, 0, 100, buffer->w - 1, 109, makecol32(255, 255, 255));
    rectfill(marks, 300, 300, 310, 304, makecol32(255, 255, 255));
    stretch_blit(marks, marks_shown, 0, 0, buffer->w, buffer->h, 0, 0, scrW, scrH);
    BITMAP *expected = create_bitmap(scrW, scrH);
    stretch_blit(buffer, expected, 0, 0, buffer->w, buffer->h, 0, 0, scrW, scrH);
    std::vector<int> want;
    long marked = 0;
    for (int y = 0; y < scrH; y++) {
        bool row_marked = false;
        for (int x = 0; x < scrW; x++) {
            bool mark = getpixel(marks_shown, x, y) != makecol32(0, 0, 0);
            marked += mark;
            row_marked = row_marked || mark;
            if (mark)
                ASSERT_EQ(pixel(expected, x, y), pixel(screen, x, y)) << "at " << x << ", " << y;
            else
                ASSERT_EQ(getpixel(screen, x, y), SENTINEL) << "sent: " << x << ", " << y;
        }
        if (row_marked)
            want.push_back(y);
    }
    EXPECT_GE(want.size(), 20u);
    EXPECT_LT(marked, (long)want.size() * scrW) << "the narrow band went out across";
    destroy_bitmap(marks);
    destroy_bitmap(marks_shown);

    // told which rows may have changed, it looks at those alone
    clear_to_color(screen, SENTINEL);
    rectfill(buffer, 0, 100, buffer->w - 1, 109, makecol(0, 0, 200));
    rectfill(buffer, 0, 300, buffer->w - 1, 304, makecol(0, 0, 200));
    present_rows(95, 200);
    std::vector<int> rows = sent_rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), want.front());
    EXPECT_LT(rows.back(), 200 * scrH / buffer->h);
    present_frame(); // the rest follows with the next whole look
    rows = sent_rows();
    EXPECT_EQ(rows.back(), want.back());
    destroy_bitmap(expected);
    screen_cleared();
}

// Everything a round frame reads and writes, to play one stretch twice.
struct RoundState {
    char cells[MAT_W][MAT_H], bonuses[MAT_W][MAT_H];
    bool bombed[MAT_W][MAT_H];
    DETONIX fighters[8];

    void save()
    {
        memcpy(cells, matris, sizeof cells);
        memcpy(bonuses, bonusmatris, sizeof bonuses);
        memcpy(bombed, bombedmatris, sizeof bombed);
        for (int i = 0; i < 8; i++)
            fighters[i] = detonix[i];
    }
    void restore() const
    {
        memcpy(matris, cells, sizeof cells);
        memcpy(bonusmatris, bonuses, sizeof bonuses);
        memcpy(bombedmatris, bombed, sizeof bombed);
        for (int i = 0; i < 8; i++) {
            detonix[i] = fighters[i];
            // the bombs point at their owner's count: point them at the copy
            for (BOMB &b : detonix[i].bomb)
                b.owner_count = &detonix[i].status.currentbomb;
        }
    }
};

// Plays `frames` round frames; each frame is drawn once with each drawing
// path from the same state, then the round goes on from the plain one.
// Returns the largest channel difference seen and, in *far_off, the largest
// share of a frame's pixels further apart than NEAR; the grids must agree.
int play_both_ways(int frames, double *far_share)
{
    *far_share = 0;
    BITMAP *fast_shot = create_bitmap(buffer->w, buffer->h);
    int worst = 0;
    for (int f = 0; f < frames; f++) {
        RoundState before;
        before.save();
        time_t second = time(NULL); // bonus drops depend on the clock's second
        fast_drawing = true;
        srand(99 + f);
        render_ingame();
        blit(buffer, fast_shot, 0, 0, 0, 0, buffer->w, buffer->h);
        std::vector<char> fast_cells(&matris[0][0], &matris[0][0] + sizeof matris);
        std::vector<char> fast_bonus(&bonusmatris[0][0], &bonusmatris[0][0] + sizeof bonusmatris);
        before.restore();
        fast_drawing = false;
        srand(99 + f);
        render_ingame();
        fast_drawing = true;
        if (time(NULL) != second)
            continue;
        EXPECT_EQ(fast_cells, std::vector<char>(&matris[0][0], &matris[0][0] + sizeof matris))
            << "frame " << f;
        EXPECT_EQ(fast_bonus,
                  std::vector<char>(&bonusmatris[0][0], &bonusmatris[0][0] + sizeof bonusmatris))
            << "frame " << f;
        long far_off = 0;
        int d = largest_difference(fast_shot, buffer, &far_off);
        *far_share = std::max(*far_share, (double)far_off / (buffer->w * buffer->h));
        worst = std::max(worst, d);
    }
    destroy_bitmap(fast_shot);
    return worst;
}

void dress(DETONIX &f, int x, int y, int slot)
{
    f.initialize(x, y, false, slot + 1);
    for (int i = 0; i < 20; i++)
        f.image[i] = whitedetonix[i];
}

// Lays a bomb for f on (x, y) that goes off after `fuse` frames.
void lay(DETONIX &f, int x, int y, int power, int fuse)
{
    int n = f.status.currentbomb;
    for (int k = n; k >= 1; k--)
        f.bomb[k] = f.bomb[k - 1];
    f.bomb[0].bombpower = power;
    f.bomb[0].initialize(x, y, &f.status.currentbomb);
    f.bomb[0].countdown = fuse;
    matris[x][y] = 99;
    f.status.currentbomb = n + 1;
    f.status.maxbomb = 5;
}

// What the fast path may change: a folded cross is exact where its passes
// cover a pixel thickly and within about ten levels elsewhere (the library
// rounds each of its many blends down, which stalls pale flame colours a few
// levels short); where the crosses of several bombs overlap those small
// differences can add up. So in a frame no channel may be off by more than
// ALLOWED levels, and no more than FAR_SHARE of the pixels by more than NEAR.
const int ALLOWED = 24;
const double FAR_SHARE = 0.005;

TEST(Drawing, HeaviestFrameLooksTheSameBothWays)
{
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++)
            matris[x][y] = 2;
    prepare_wall();
    matrix_prerender();
    // forty bombs on forty cells where columns and rows are odd
    for (int i = 0; i < 8; i++) {
        dress(detonix[i], 1 + 2 * (i % 4), 1 + 12 * (i / 4), i);
        detonix[i].status.bombskill = 4;
        for (int b = 0; b < 5; b++) {
            int k = i * 5 + b;
            lay(detonix[i], 1 + 2 * (k % 10), 1 + 2 * (k / 10), 5, 0);
        }
    }
    double far_share;
    int worst = play_both_ways(42, &far_share);
    RecordProperty("largest_channel_difference", worst);
    EXPECT_LE(worst, ALLOWED);
    EXPECT_LE(far_share, FAR_SHARE);
}

TEST(Drawing, BricksWallsAndOverlappingBombsLookTheSameBothWays)
{
    prepare_matris();
    matrix_prerender();
    for (int i = 0; i < 8; i++)
        detonix[i].dead = true;
    dress(detonix[0], 3, 3, 0);
    dress(detonix[1], 5, 3, 1);
    dress(detonix[2], 3, 7, 2);
    lay(detonix[0], 3, 3, 5, 2);
    lay(detonix[0], 3, 5, 3, 6);
    lay(detonix[1], 5, 3, 4, 4);
    lay(detonix[2], 3, 7, 2, 0);
    lay(detonix[2], 4, 7, 5, 9);
    double far_share;
    int worst = play_both_ways(60, &far_share);
    RecordProperty("largest_channel_difference", worst);
    EXPECT_LE(worst, ALLOWED);
    EXPECT_LE(far_share, FAR_SHARE);
}

} // namespace
