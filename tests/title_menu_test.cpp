// The title menu tick by tick. Its fade, slide and blink counters last the
// whole run, so a test of the first visit after program start runs in a new
// process of its own.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "front_end_fixture.h"
#include "drawing.h"
#include "main.h"

namespace {

const Rgb LOGO = {0, 0, 250}, PROMPT = {250, 0, 0};

class TitleMenu : public testing::Test {
protected:
    void SetUp() override
    {
        release_controls();
        quitscene = false;
        quitall = false;
        screen_cleared(); // another screen showed last: the first tick draws it all
    }
    void TearDown() override
    {
        release_controls();
        quitscene = false;
        quitall = false;
    }
    // One tick; true when it ended the menu.
    static bool tick()
    {
        render_menu();
        return quitscene;
    }
    // Where the logo's top edge stands in the buffer: the first row that is
    // not background in a column that only the logo crosses up there.
    static int logo_top()
    {
        for (int y = 0; y < 300; y++)
            if (!(pixel(buffer, 160, y) == BACKGROUND))
                return y;
        return -1;
    }
    void first_visit_accepts_enter_only_once_the_logo_has_arrived();
    void only_joystick_zeros_fourth_button_confirms();
    void prompt_blinks();
    void ticks_between_blinks_draw_and_send_nothing();
    // Solid stand-ins, small enough not to overlap each other.
    SolidSprite logo{intro[0], LOGO, 20, 20};
    SolidSprite prompt{messages[3], PROMPT, 20, 20};
};

TEST_F(TitleMenu, FirstVisitAcceptsEnterOnlyOnceTheLogoHasArrived)
{
    IN_NEW_PROCESS(first_visit_accepts_enter_only_once_the_logo_has_arrived());
}

void TitleMenu::first_visit_accepts_enter_only_once_the_logo_has_arrived()
{
    key[KEY_ENTER] = 1;
    std::vector<int> top(80);
    for (int t = 1; t <= 79; t++) {
        EXPECT_EQ(tick(), t == 79) << "tick " << t;
        top[t] = logo_top();
    }
    EXPECT_EQ(top[1], 150);
    EXPECT_EQ(top[49], 150); // fading in
    EXPECT_EQ(top[50], 147); // fully faded: the slide starts in the same tick
    EXPECT_EQ(top[78], 63);
    EXPECT_EQ(top[79], 60);

    // the menu stays; the logo does not move again
    key[KEY_ENTER] = 0;
    for (int t = 0; t < 20; t++) {
        EXPECT_FALSE(tick());
        EXPECT_EQ(logo_top(), 60);
    }
    // a later visit finds the logo in place: ENTER is taken in its first tick
    quitscene = false;
    key[KEY_ENTER] = 1;
    EXPECT_TRUE(tick());
    EXPECT_EQ(logo_top(), 60);
    EXPECT_FALSE(quitall);
}

TEST_F(TitleMenu, EscEndsTheProgramAtAnyMoment)
{
    const int esc_ticks[] = {1, 30, 60, 79, 120};
    int next = 0;
    for (int t = 1; t <= 120; t++) {
        key[KEY_ESC] = t == esc_ticks[next];
        bool ended = tick();
        if (key[KEY_ESC]) {
            EXPECT_TRUE(ended) << "tick " << t;
            EXPECT_TRUE(quitall) << "tick " << t;
            quitall = false; // the front end's next pass starts afresh
            next++;
        } else {
            EXPECT_FALSE(ended) << "tick " << t;
            EXPECT_FALSE(quitall) << "tick " << t;
        }
    }
}

TEST_F(TitleMenu, OnlyJoystickZerosFourthButtonConfirms)
{
    IN_NEW_PROCESS(only_joystick_zeros_fourth_button_confirms());
}

void TitleMenu::only_joystick_zeros_fourth_button_confirms()
{
    joy[0].button[3].b = 1;
    for (int t = 1; t <= 79; t++)
        EXPECT_EQ(tick(), t == 79) << "tick " << t;
    joy[0].button[3].b = 0;
    EXPECT_FALSE(tick());
    for (int b = 0; b < 3; b++)
        joy[0].button[b].b = 1;
    for (int j = 1; j < 6; j++)
        for (int b = 0; b < 4; b++)
            joy[j].button[b].b = 1;
    for (int t = 0; t < 5; t++)
        EXPECT_FALSE(tick());
    EXPECT_FALSE(quitall);
}

// Hidden until the logo has arrived, then 33 ticks on and 8 off.
TEST_F(TitleMenu, PromptBlinks)
{
    IN_NEW_PROCESS(prompt_blinks());
}

void TitleMenu::prompt_blinks()
{
    std::vector<std::pair<bool, int>> runs; // shown?, ticks
    for (int t = 1; t <= 78 + 3 * 41; t++) {
        tick();
        bool shown = !(pixel(buffer, 215, 280) == BACKGROUND);
        if (runs.empty() || runs.back().first != shown)
            runs.push_back({shown, 0});
        runs.back().second++;
    }
    std::vector<std::pair<bool, int>> want = {{false, 78}, {true, 33}, {false, 8}, {true, 33},
                                              {false, 8},  {true, 33}, {false, 8}};
    EXPECT_EQ(runs, want);
}

// Once the logo stands, the picture only changes when the prompt blinks: the
// ticks between draw nothing and send nothing, and after every tick the
// screen shows the buffer the rules drew, stretched.
TEST_F(TitleMenu, TicksBetweenBlinksDrawAndSendNothing)
{
    IN_NEW_PROCESS(ticks_between_blinks_draw_and_send_nothing());
}

void TitleMenu::ticks_between_blinks_draw_and_send_nothing()
{
    const int SENTINEL = makecol(1, 2, 3);
    BITMAP *expected = create_bitmap(scrW, scrH);
    std::vector<int> drawn, want;
    for (int t = 1; t <= 79; t++)
        want.push_back(t); // fading in, then sliding up
    for (int k = 0; k < 3; k++) {
        want.push_back(112 + 41 * k); // the prompt goes off
        want.push_back(120 + 41 * k); // and comes back
    }
    for (int t = 1; t <= 79 + 3 * 41; t++) {
        putpixel(buffer, 0, 0, SENTINEL); // background wherever the title is drawn
        tick();
        if (getpixel(buffer, 0, 0) != SENTINEL)
            drawn.push_back(t);
        putpixel(buffer, 0, 0, background_colour());
        stretch_blit(buffer, expected, 0, 0, buffer->w, buffer->h, 0, 0, scrW, scrH);
        for (int y = 0; y < scrH; y++)
            ASSERT_EQ(0, memcmp(expected->line[y], screen->line[y], scrW * 4))
                << "tick " << t << ", screen row " << y;
    }
    EXPECT_EQ(drawn, want);

    // a skipped tick sends nothing either: the screen keeps what it holds
    clear_to_color(screen, SENTINEL);
    tick();
    EXPECT_EQ(getpixel(screen, 500, 400), SENTINEL);
    // something else shown in between: the next tick shows the title again
    screen_cleared();
    tick();
    // (the background's channels written out here alone: every other test
    // takes them from the layout header, which this holds to its colour)
    EXPECT_EQ(pixel(screen, 5, 5), (Rgb{168, 188, 30}));
    destroy_bitmap(expected);
}

// Once faded in, the logo and the corner picture stay a touch translucent:
// opacity 250, never 255. Opaque white stand-ins over the background show it.
TEST_F(TitleMenu, LogoAndCornerPictureStayAtOpacity250)
{
    const Rgb white = {255, 255, 255};
    SolidSprite logo_white{intro[0], white, 20, 20};
    SolidSprite corner{messages[4], white, 20, 20};
    for (int t = 0; t < 120; t++) // long enough for any visit to have faded in
        tick();
    uint32_t bg = (uint32_t)makecol32(BACKGROUND.r, BACKGROUND.g, BACKGROUND.b);
    uint32_t at250 = blend32(0xFFFFFF, bg, 250);
    const Rgb want = {getr32((int)at250), getg32((int)at250), getb32((int)at250)};
    EXPECT_EQ(pixel(buffer, 150 + 10, 60 + 10), want) << "the logo, in place at (150, 60)";
    EXPECT_EQ(pixel(buffer, 10 + 10, 400 + 10), want) << "the corner picture at (10, 400)";
    EXPECT_EQ(pixel(buffer, 10 + 25, 400 + 10), BACKGROUND) << "only the picture's own box";
    EXPECT_EQ(pixel(buffer, 5, 395), BACKGROUND);
}

} // namespace
