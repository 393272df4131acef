// The match: rounds set up and finished on the main thread, scoring, the
// cards, the end of the match, and what the round card and the celebration
// put on the screen.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "round_fixture.h"
#include "detonix.h"
#include "loader.h"
#include "main.h"
#include "matris.h"
#include "select_scene.h"

namespace {

using namespace round_fixture;

// The roster as the side selection confirms it: persons with their sides,
// computers held at side 4.
void confirm_roster(const std::vector<std::pair<int, int>> &persons,
                    const std::vector<int> &computers)
{
    prepare_select_scene();
    for (auto p : persons)
        player[p.first] = p.second;
    for (int c : computers)
        playertypes[c] = true;
    ASSERT_TRUE(prepare_players(false));
}

// Pixels of `bmp` inside the rectangle that differ from `picture` drawn at
// (x, y) over the background with the alpha blender.
int differences(BITMAP *bmp, BITMAP *picture, int x, int y)
{
    BITMAP *ref = create_bitmap(bmp->w, bmp->h);
    clear_to_color(ref, background_colour());
    set_alpha_blender();
    draw_trans_sprite(ref, picture, x, y);
    int n = 0;
    for (int yy = y; yy < y + picture->h; yy++)
        for (int xx = x; xx < x + picture->w; xx++)
            n += !(pixel(bmp, xx, yy) == pixel(ref, xx, yy));
    destroy_bitmap(ref);
    return n;
}

// Frames until the referee decides the round, at most `cap`.
int play_until_decided(int cap = 400)
{
    int frames = 0;
    while (!quitscene && frames < cap) {
        render_ingame();
        frames++;
    }
    return frames;
}

class Match : public RoundTest {
protected:
    void SetUp() override
    {
        RoundTest::SetUp();
        game_round = 0;
        saved_score = winingscore;
    }
    void TearDown() override
    {
        winingscore = saved_score;
        RoundTest::TearDown();
    }
    int saved_score;
};

// The two celebration captions swapped for small plain pictures while it
// lives, so what the game draws there is told from the winner and the flakes
// whatever the finished captions look like.
struct SwapCaptions {
    BITMAP *saved[2] = {messages[0], messages[1]};
    BITMAP *plain[2] = {solid_bitmap(60, 30, 10, 20, 30), solid_bitmap(60, 30, 30, 20, 10)};
    SwapCaptions()
    {
        messages[0] = plain[0];
        messages[1] = plain[1];
    }
    ~SwapCaptions()
    {
        messages[0] = saved[0];
        messages[1] = saved[1];
        destroy_bitmap(plain[0]);
        destroy_bitmap(plain[1]);
    }
};

TEST_F(Match, WinningScoreOneEndsWithTheMatchCelebrationOnly)
{
    confirm_roster({{0, 0}, {1, 6}}, {});
    winingscore = 1;
    // plain stand-ins for the two captions, clear of the winner and confetti
    SwapCaptions captions;
    BITMAP *first = create_bitmap(630, 450);
    int celebration_frames = 0;
    WaitRecorder rec([&](unsigned ms) {
        if (ms == 30 && celebration_frames++ == 0)
            blit(buffer, first, 0, 0, 0, 0, 630, 450);
    });
    setup_round();
    EXPECT_EQ(rec.waits, std::vector<unsigned>({2500}));
    EXPECT_EQ(game_round, 1);
    burnedmatris[detonix[1].xr][detonix[1].yr] = true;
    EXPECT_EQ(play_until_decided(), 126);
    ASSERT_EQ(check_winner(), 0);
    finish_round();
    EXPECT_EQ(detonix[0].myscore, 1);
    EXPECT_EQ(detonix[1].myscore, 0);
    EXPECT_TRUE(quitmaster) << "the match is over";
    std::vector<unsigned> expected = {2500, 100};
    expected.insert(expected.end(), 150, 30);
    EXPECT_EQ(rec.waits, expected) << "a 100 ms pause, then one celebration of 150 frames";
    EXPECT_EQ(differences(first, messages[1], 200, 100), 0) << "the match caption";
    EXPECT_GT(differences(first, messages[0], 224, 100), 0) << "not the round caption";
    destroy_bitmap(first);
}

// Nobody left: the no-winner card for 1000 ms, no score, no celebration, and
// the next round comes with the next number.
TEST_F(Match, RoundWithoutWinnerShowsTheCardOnly)
{
    confirm_roster({{0, 0}, {1, 6}}, {});
    winingscore = 3;
    BITMAP *card = create_bitmap(630, 450);
    WaitRecorder rec([&](unsigned ms) {
        if (ms == 1000)
            blit(buffer, card, 0, 0, 0, 0, 630, 450);
    });
    setup_round();
    burnedmatris[detonix[0].xr][detonix[0].yr] = true;
    burnedmatris[detonix[1].xr][detonix[1].yr] = true;
    EXPECT_EQ(play_until_decided(), 126);
    ASSERT_EQ(check_winner(), 50);
    finish_round();
    EXPECT_EQ(rec.waits, std::vector<unsigned>({2500, 1000}));
    EXPECT_EQ(detonix[0].myscore + detonix[1].myscore, 0);
    EXPECT_FALSE(quitmaster);
    EXPECT_EQ(differences(card, messages[2], 260, 140), 0);
    EXPECT_EQ(count_colour(card, BACKGROUND),
              630 * 450 - messages[2]->w * messages[2]->h +
                  count_colour(card, BACKGROUND, 260, 140, 260 + messages[2]->w,
                               140 + messages[2]->h))
        << "nothing but the message on the background";
    quitscene = false;
    setup_round();
    EXPECT_EQ(game_round, 2);
    EXPECT_FALSE(detonix[0].dead || detonix[1].dead) << "both back for the next round";
    destroy_bitmap(card);
}

TEST_F(Match, FinaleTakesTheFirstSlotInOrder)
{
    struct Case {
        int scores[8];
        int winning;
        int slot;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, 3, 50},
        {{2, 2, 2, 2, 2, 2, 2, 2}, 3, 50},
        {{0, 0, 3, 0, 0, 0, 0, 0}, 3, 2},
        {{0, 0, 2, 0, 0, 4, 0, 3}, 3, 5},
        {{0, 0, 3, 0, 0, 0, 3, 0}, 3, 2},
        {{1, 0, 0, 0, 0, 0, 0, 1}, 1, 0},
        {{0, 0, 0, 0, 0, 0, 0, 20}, 20, 7},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < 8; i++)
            detonix[i].myscore = c.scores[i];
        winingscore = c.winning;
        EXPECT_EQ(check_finale(), c.slot);
    }
}

// Colour sets whose walking-down frame is a solid test picture while it lives.
class PatchedSets {
public:
    PatchedSets(int frame_from, int frame_to, BITMAP *(*pick)(int side))
    {
        for (int side = 0; side <= 8; side++) {
            BITMAP **set = colour_set(side);
            if (!set)
                continue;
            for (int k = frame_from; k <= frame_to; k++) {
                saved.push_back({&set[k], set[k]});
                set[k] = pick(side);
            }
        }
    }
    ~PatchedSets()
    {
        for (auto &s : saved)
            *s.first = s.second;
    }

private:
    std::vector<std::pair<BITMAP **, BITMAP *>> saved;
};

BITMAP *person_a, *person_b, *computer_pic;

// People in slots 0 and 3, computers elsewhere: two pictures in the slots'
// columns, their scores 50 pixels further right, nothing for the computers.
TEST_F(Match, RoundCardShowsThePeopleInTheirColumns)
{
    person_a = solid_bitmap(20, 20, 255, 0, 255);
    person_b = solid_bitmap(20, 20, 0, 255, 255);
    computer_pic = solid_bitmap(20, 20, 0, 255, 0);
    PatchedSets patch(5, 5, [](int side) {
        return side == 0 ? person_a : side == 7 ? person_b : computer_pic;
    });
    confirm_roster({{0, 0}, {3, 7}}, {1, 2, 4, 5, 6, 7});
    detonix[0].myscore = 1;
    detonix[3].myscore = 2;
    BITMAP *card = create_bitmap(630, 450);
    WaitRecorder rec([&](unsigned ms) {
        if (ms == 2500)
            blit(buffer, card, 0, 0, 0, 0, 630, 450);
    });
    setup_round();
    ASSERT_EQ(rec.waits, std::vector<unsigned>({2500}));
    const Rgb a = {255, 0, 255}, b = {0, 255, 255}, c = {0, 255, 0}, text = {0, 0, 100};
    EXPECT_EQ(count_colour(card, a), 400);
    EXPECT_EQ(count_colour(card, a, 20, 360, 40, 380), 400);
    EXPECT_EQ(count_colour(card, b), 400);
    EXPECT_EQ(count_colour(card, b, 230, 360, 250, 380), 400);
    EXPECT_EQ(count_colour(card, c), 0) << "computers are not shown";
    int h = text_height(font1);
    for (int i = 0; i < 8; i++) {
        int n = count_colour(card, text, 70 + 70 * i, 360, 90 + 70 * i, 360 + h);
        if (i == 0 || i == 3)
            EXPECT_GT(n, 0) << "score of slot " << i;
        else
            EXPECT_EQ(n, 0) << "no score in the column of slot " << i;
    }
    EXPECT_GT(count_colour(card, text, 275, 198, 400, 198 + h), 0) << "the round number";
    destroy_bitmap(card);
    destroy_bitmap(person_a);
    destroy_bitmap(person_b);
    destroy_bitmap(computer_pic);
}

// The round winner's celebration: the round caption, the winner at x = 300
// standing at y = 360 for 15 frames and then hopping up to 100 pixels, the
// confetti settling on rows 400 and 401 and never lower.
TEST_F(Match, CelebrationStandsHopsAndKeepsTheConfettiAboveRow402)
{
    BITMAP *winner = solid_bitmap(30, 30, 255, 0, 255);
    const Rgb w = {255, 0, 255};
    DETONIX &f = place(2, 5, 5, false);
    for (int k = 5; k <= 9; k++)
        f.image[k] = winner;
    ASSERT_EQ(check_winner(), 2);
    SwapCaptions captions;
    BITMAP *first = create_bitmap(630, 450);
    std::vector<int> tops, lefts;
    int frames = 0, low_confetti = 0, landed = 0;
    WaitRecorder rec([&](unsigned) {
        if (frames++ == 0)
            blit(buffer, first, 0, 0, 0, 0, 630, 450);
        int top = -1, left = -1;
        for (int y = 200; y < 450 && top < 0; y++)
            if (count_colour(buffer, w, 280, y, 350, y + 1) >= 15)
                top = y;
        for (int x = 250; x < 400 && left < 0 && top >= 0; x++)
            if (count_colour(buffer, w, x, top, x + 1, top + 30) >= 15)
                left = x;
        tops.push_back(top);
        lefts.push_back(left);
        low_confetti += 630 * 48 - count_colour(buffer, BACKGROUND, 0, 402, 630, 450);
        landed = 630 * 2 - count_colour(buffer, BACKGROUND, 0, 400, 630, 402);
    });
    render_winner(50);
    ASSERT_EQ(frames, 150);
    EXPECT_EQ(rec.waits, std::vector<unsigned>(150, 30));
    EXPECT_EQ(low_confetti, 0) << "nothing below row 401 in any frame";
    EXPECT_GT(landed, 50) << "flakes lie on rows 400 and 401 at the end";
    for (int i = 0; i < 150; i++) {
        ASSERT_EQ(lefts[i], 300) << "frame " << i + 1;
        if (i < 15) {
            ASSERT_EQ(tops[i], 360) << "frame " << i + 1;
        }
        ASSERT_GE(tops[i], 260) << "frame " << i + 1;
        ASSERT_LE(tops[i], 360) << "frame " << i + 1;
    }
    EXPECT_LT(tops[15], 360) << "the first hop starts in frame 16";
    EXPECT_LE(*std::min_element(tops.begin(), tops.end()), 262);
    EXPECT_EQ(differences(first, messages[0], 224, 100), 0) << "the round caption";
    destroy_bitmap(first);
    destroy_bitmap(winner);
}

// A round without winner has no celebration at all.
TEST_F(Match, NoCelebrationWithoutAWinner)
{
    place(2, 5, 5, false).deadanim = true;
    ASSERT_EQ(check_winner(), 50);
    WaitRecorder rec;
    clear_to_color(buffer, makecol(1, 2, 3));
    render_winner(50);
    EXPECT_TRUE(rec.waits.empty());
    EXPECT_EQ(pixel(buffer, 315, 200), (Rgb{1, 2, 3})) << "nothing drawn";
}

} // namespace
