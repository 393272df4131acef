// The side selection, tick by tick: function keys, confirmation, stepping
// through the sides, and what each tick draws. The scene's counters last the
// whole run: a test that depends on one waits for a point it knows.
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <vector>
#include "front_end_fixture.h"
#include "detonix.h"
#include "choices.h"
#include "drawing.h"
#include "loader.h"
#include "main.h"
#include "net_host.h"
#include "net_link.h"
#include "select_scene.h"

namespace {

const char HEADING[] = "Select Your Detonix!";
const char HINT[] = "Use function keys (F1-F8) for add Computer players.";

const int NO_SIDE_X = 310; // the column of side 4

int row_y(int slot) { return 90 + 40 * slot; }
int column_x(int side) { return 150 + 40 * side; }

class SideSelection : public testing::Test {
protected:
    void SetUp() override
    {
        release_controls();
        prepare_select_scene();
        quitscene = false;
        screen_cleared(); // another screen showed last: the first tick draws it all
    }
    void TearDown() override
    {
        release_controls();
        quitscene = false;
    }
    // One tick of the scene; true when it ended the scene.
    static bool tick()
    {
        side_select_scene();
        return quitscene;
    }
    // The tick (from 1) in which the scene ended, 0 when it did not end in
    // `most` ticks.
    static int tick_that_ends(int most)
    {
        for (int t = 1; t <= most; t++)
            if (tick())
                return t;
        return 0;
    }
    // A fresh roster, every control released and the function-key latch open.
    static void fresh_roster()
    {
        release_controls();
        tick();
        prepare_select_scene();
    }
};

TEST_F(SideSelection, FunctionKeyTogglesItsSlotOncePerPress)
{
    player[7] = 2; // slot 7's person has a side
    key[KEY_F1] = 1;
    for (int t = 0; t < 5; t++) {
        tick();
        EXPECT_TRUE(playertypes[7]) << "tick " << t;
        EXPECT_EQ(player[7], 4) << "a computer slot holds no side";
    }
    // another key pressed while F1 is still down is not taken either
    key[KEY_F2] = 1;
    tick();
    EXPECT_FALSE(playertypes[6]);
    key[KEY_F1] = key[KEY_F2] = 0;
    tick();
    EXPECT_TRUE(playertypes[7]);
    key[KEY_F1] = 1;
    for (int t = 0; t < 3; t++) {
        tick();
        EXPECT_FALSE(playertypes[7]) << "tick " << t;
    }
}

TEST_F(SideSelection, EachFunctionKeyTogglesOneSlot)
{
    struct Case {
        std::vector<int> keys;
        std::set<int> slots;
    } cases[] = {
        {{KEY_F1}, {7}}, {{KEY_F2}, {6}}, {{KEY_F3}, {5}}, {{KEY_F4}, {4}},
        {{KEY_F5}, {3}}, {{KEY_F6}, {2}}, {{KEY_F7}, {1}},
        {{KEY_F8}, {}},              // no slot of its own, whatever the hint says
        {{KEY_F1, KEY_F2}, {7, 6}},  // pressed in the same tick: both toggle
        {{KEY_F7, KEY_F3, KEY_F5}, {1, 5, 3}},
    };
    for (const Case &c : cases) {
        fresh_roster();
        for (int k : c.keys)
            key[k] = 1;
        tick();
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(playertypes[i], c.slots.count(i) == 1)
                << "slot " << i << " after " << c.keys.size() << " key(s), first " << c.keys[0];
    }
}

// Each place's row is headed by a line of its own, 40 pixels below the last,
// from 5 pixels left of the first side's column to x = 505.
TEST_F(SideSelection, EachPlaceHasItsRowLine)
{
    const Rgb LINE = {168, 168, 30};
    tick();
    for (int slot = 0; slot < 8; slot++) {
        int y = 90 + 40 * slot;
        for (int x : {145, 300, 505})
            EXPECT_EQ(pixel(buffer, x, y), LINE) << "slot " << slot << ", x " << x;
        EXPECT_EQ(pixel(buffer, 144, y), BACKGROUND) << "slot " << slot;
        EXPECT_EQ(pixel(buffer, 506, y), BACKGROUND) << "slot " << slot;
        EXPECT_EQ(pixel(buffer, 146, y - 1), BACKGROUND) << "slot " << slot;
        EXPECT_EQ(pixel(buffer, 146, y + 1), BACKGROUND) << "slot " << slot;
    }
}

// Slot 3 takes side 5 with its joystick, then F5 makes it a computer player:
// in that same tick its marker moves to the no-side column and its icon
// becomes the computer's.
TEST_F(SideSelection, SlotMadeComputerLosesItsSideAtOnce)
{
    const Rgb MARKER = {250, 0, 0}, NO_SIDE_MARKER = {0, 0, 250};
    const Rgb JOYSTICK_ICON = {0, 250, 0}, COMPUTER_ICON = {250, 0, 250};
    SolidSprite m0(ticker[0], MARKER, 20, 20), m1(ticker[1], NO_SIDE_MARKER, 20, 20);
    SolidSprite k2(kb_image[2], JOYSTICK_ICON, 20, 20), k3(kb_image[3], COMPUTER_ICON, 20, 20);
    const int y = row_y(3) + 10; // below the row's line

    joy[1].stick[0].axis[0].d2 = 1;
    tick();
    joy[1].stick[0].axis[0].d2 = 0;
    ASSERT_EQ(player[3], 5);
    EXPECT_EQ(pixel(buffer, column_x(5) + 10, y), MARKER);
    EXPECT_EQ(pixel(buffer, NO_SIDE_X + 10, y), BACKGROUND);
    EXPECT_EQ(pixel(buffer, 60, y), JOYSTICK_ICON); // at x = 55
    EXPECT_EQ(pixel(buffer, 80, y), BACKGROUND);
    // a person without a side
    EXPECT_EQ(pixel(buffer, NO_SIDE_X + 10, row_y(4) + 10), NO_SIDE_MARKER);

    key[KEY_F5] = 1;
    tick();
    EXPECT_TRUE(playertypes[3]);
    EXPECT_EQ(player[3], 4);
    EXPECT_EQ(pixel(buffer, NO_SIDE_X + 10, y), MARKER);
    EXPECT_EQ(pixel(buffer, column_x(5) + 10, y), BACKGROUND);
    EXPECT_EQ(pixel(buffer, 80, y), COMPUTER_ICON); // at x = 65
    EXPECT_EQ(pixel(buffer, 60, y), BACKGROUND);
    // its joystick cannot take a side back while it is a computer player
    key[KEY_F5] = 0;
    joy[1].stick[0].axis[0].d2 = 1;
    tick();
    EXPECT_EQ(player[3], 4);
    EXPECT_EQ(pixel(buffer, NO_SIDE_X + 10, y), MARKER);
}

void hold_enter() { key[KEY_ENTER] = 1; }
void hold_button3() { joy[0].button[3].b = 1; }
void hold_other_buttons()
{
    for (int b = 0; b < 3; b++)
        joy[0].button[b].b = 1;
    for (int j = 1; j < 6; j++)
        for (int b = 0; b < 4; b++)
            joy[j].button[b].b = 1;
}

// Confirmation by ENTER or joystick 0's fourth button, for rosters that can
// and cannot play a match; `ends` is the tick that ends the scene, 0 never.
TEST_F(SideSelection, ConfirmationNeedsTwoParticipants)
{
    const bool NONE[8] = {}, SLOT4[8] = {false, false, false, false, true},
               SLOTS_1_TO_3[8] = {false, true, true, true};
    struct Case {
        const char *what;
        int sides[8];
        const bool *computers;
        void (*hold)();
        int ends;
        bool slot7_computer;
    } cases[] = {
        {"two people on sides", {0, 1, 4, 4, 4, 4, 4, 4}, NONE, hold_enter, 1, false},
        {"one person and a computer", {4, 4, 6, 4, 4, 4, 4, 4}, SLOT4, hold_enter, 1, false},
        {"one person: slot 7 joins as computer", {2, 4, 4, 4, 4, 4, 4, 4}, NONE, hold_enter, 2,
         true},
        {"nobody on a side", {4, 4, 4, 4, 4, 4, 4, 4}, NONE, hold_enter, 0, true},
        {"computers only", {4, 4, 4, 4, 4, 4, 4, 4}, SLOTS_1_TO_3, hold_enter, 0, true},
        {"the only person is slot 7", {4, 4, 4, 4, 4, 4, 4, 8}, NONE, hold_enter, 0, true},
        {"joystick 0's fourth button", {0, 1, 4, 4, 4, 4, 4, 4}, NONE, hold_button3, 1, false},
        {"any other joystick button", {0, 1, 4, 4, 4, 4, 4, 4}, NONE, hold_other_buttons, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_roster();
        for (int i = 0; i < 8; i++) {
            player[i] = c.sides[i];
            playertypes[i] = c.computers[i];
        }
        c.hold();
        int ended = tick_that_ends(40);
        EXPECT_EQ(ended, c.ends);
        EXPECT_EQ(playertypes[7], c.slot7_computer || c.computers[7]);
        if (ended) {
            // the confirmed roster is kept for the rounds, computers without side
            for (int i = 0; i < 8; i++) {
                EXPECT_EQ(backup_playertypes[i], playertypes[i]) << "slot " << i;
                EXPECT_EQ(backup_player[i], playertypes[i] ? 4 : c.sides[i]) << "slot " << i;
                EXPECT_EQ(detonix[i].dead, !playertypes[i] && c.sides[i] == 4) << "slot " << i;
            }
        }
    }
}

// A computer slot's own controls still step its side during the tick; the
// confirmation must count it as having none, or computer players alone would
// start a match that can never end.
TEST_F(SideSelection, ComputerSlotsOwnControlsDoNotMakeItAParticipant)
{
    struct Case {
        const char *what;
        int fkey, slot;
        void (*hold)();
    } cases[] = {
        {"slot 1, D", KEY_F7, 1, [] { key[KEY_D] = 1; }},
        {"slot 1, A", KEY_F7, 1, [] { key[KEY_A] = 1; }},
        {"slot 2, joystick 0 right", KEY_F6, 2, [] { joy[0].stick[0].axis[0].d2 = 1; }},
        {"slot 6, joystick 4 left", KEY_F2, 6, [] { joy[4].stick[0].axis[0].d1 = 1; }},
        {"slot 7, joystick 5 right", KEY_F1, 7, [] { joy[5].stick[0].axis[0].d2 = 1; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_roster();
        key[c.fkey] = 1;
        tick();
        key[c.fkey] = 0;
        ASSERT_TRUE(playertypes[c.slot]);
        key[KEY_ENTER] = 1;
        c.hold();
        for (int t = 1; t <= 20; t++) {
            EXPECT_FALSE(tick()) << "tick " << t;
            EXPECT_EQ(player[c.slot], 4) << "tick " << t;
        }
    }
}

// ENTER, or joystick 0's fourth button, still down from the title menu
// confirms nothing, however long it stays down: the sides kept from the last
// match stay on the screen until it is let go and pressed again. Held with
// nobody on a side, it makes no computer player either.
TEST_F(SideSelection, ConfirmationHeldSinceTheTitleWaitsForARelease)
{
    struct Case {
        const char *what;
        void (*hold)();
        int kept[8];
        bool slot7_computer; // once pressed again
        int ends;            // ticks after the new press
    } cases[] = {
        {"ENTER, kept sides", hold_enter, {0, 1, 4, 4, 4, 4, 4, 4}, false, 1},
        {"the fourth button, kept sides", hold_button3, {0, 1, 4, 4, 4, 4, 4, 4}, false, 1},
        {"ENTER, one person kept", hold_enter, {2, 4, 4, 4, 4, 4, 4, 4}, true, 2},
        {"ENTER, nobody on a side", hold_enter, {4, 4, 4, 4, 4, 4, 4, 4}, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        release_controls();
        for (int i = 0; i < 8; i++)
            kept_choices.side[i] = c.kept[i];
        c.hold(); // from the title on
        prepare_select_scene();
        for (int t = 1; t <= 25; t++)
            ASSERT_FALSE(tick()) << "held, tick " << t;
        EXPECT_FALSE(playertypes[7]) << "nothing was confirmed";
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(player[i], c.kept[i]) << "slot " << i;
        release_controls();
        EXPECT_FALSE(tick()) << "let go";
        c.hold();
        EXPECT_EQ(tick_that_ends(10), c.ends);
        EXPECT_EQ(playertypes[7], c.slot7_computer);
    }
}

// ENTER let go before the side selection begins: the first press confirms at
// once, in the first tick; and one held from the title while a person steps
// a side, let go and pressed again, confirms then.
TEST_F(SideSelection, ConfirmationAfterTheTitlesKeyWasLetGo)
{
    kept_choices.side[0] = 0;
    kept_choices.side[1] = 1;
    prepare_select_scene(); // the title's ENTER let go in the pause before
    key[KEY_ENTER] = 1;
    EXPECT_TRUE(tick()) << "a press of its own";

    release_controls();
    key[KEY_ENTER] = 1;
    prepare_select_scene();
    key[KEY_RIGHT] = 1;
    EXPECT_FALSE(tick());
    EXPECT_EQ(player[0], 2) << "past side 1, which place 2 holds";
    key[KEY_RIGHT] = 0;
    key[KEY_ENTER] = 0;
    EXPECT_FALSE(tick());
    key[KEY_ENTER] = 1;
    EXPECT_TRUE(tick()) << "pressed again";
    EXPECT_EQ(backup_player[0], 2);
}

TEST_F(SideSelection, HeldDirectionStepsEveryTickSkippingTakenSides)
{
    player[1] = 6;
    player[2] = 1;
    key[KEY_RIGHT] = 1;
    std::vector<int> seen;
    for (int t = 0; t < 12; t++) { // 12 ticks of 80 ms, about a second
        tick();
        seen.push_back(player[0]);
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 7, 8, 0, 2, 3, 4, 5, 7, 8, 0, 2}));
    key[KEY_RIGHT] = 0;
    key[KEY_LEFT] = 1;
    tick();
    tick();
    EXPECT_EQ(player[0], 8); // 1 is taken: 0, then round to 8
    EXPECT_EQ(player[1], 6);
    EXPECT_EQ(player[2], 1);
}

// The bubble floats over the column mx, 20 pixels in, but never over the
// no-side column: an mx of 4 becomes 5.
TEST_F(SideSelection, BubbleNeverFloatsOverTheNoSideColumn)
{
    const Rgb colours[5] = {{250, 0, 0}, {0, 250, 0}, {0, 0, 250}, {250, 250, 0}, {0, 250, 250}};
    SolidSprite b0(conversation[0], colours[0], 10, 10), b1(conversation[1], colours[1], 10, 10),
        b2(conversation[2], colours[2], 10, 10), b3(conversation[3], colours[3], 10, 10),
        b4(conversation[4], colours[4], 10, 10);
    auto bubble_at = [&](int x) {
        Rgb c = pixel(buffer, x + 5, 30);
        for (const Rgb &b : colours)
            if (c == b)
                return true;
        return false;
    };
    // the bubble jumps every 30 ticks or fewer, from a count that lasts the
    // whole run: once it has jumped, the next jump is at least 11 ticks away
    mx = 99;
    for (int t = 0; t < 31 && mx == 99; t++)
        tick();
    ASSERT_NE(mx, 99) << "the bubble jumps within 31 ticks";
    for (int column = 0; column < 9; column++) {
        mx = column;
        mi = column % 5;
        tick();
        int shown = column == 4 ? 5 : column;
        EXPECT_EQ(mx, shown);
        EXPECT_EQ(pixel(buffer, 170 + 40 * shown + 5, 30), colours[column % 5]) << "mx " << column;
        EXPECT_FALSE(bubble_at(330)) << "mx " << column;
    }
    // the bubbles the scene draws itself, over many changes
    for (int t = 0; t < 400; t++) {
        tick();
        EXPECT_NE(mx, 4);
        EXPECT_FALSE(bubble_at(330)) << "tick " << t;
        ASSERT_TRUE(bubble_at(170 + 40 * mx)) << "tick " << t;
    }
}

TEST_F(SideSelection, HeadingAndHintAreWritten)
{
    mx = 8; // the bubble clear of the heading
    tick();
    EXPECT_TRUE(text_at(buffer, 200, 13, HEADING, {0, 0, 100}));
    EXPECT_TRUE(text_at(buffer, 70, 420, HINT, {0, 100, 0}));
}

// Frames 5 to 9 (the walking-down frames the preview shows) of every side's
// colour set swapped for one solid colour of that side while it lives.
class PaintedSides {
public:
    static Rgb colour(int side) { return {30 + 25 * side, 200 - 20 * side, 90 + 15 * side}; }
    PaintedSides()
    {
        BITMAP **sets[9] = {whitedetonix, blackdetonix, pinkdetonix, yellowdetonix, NULL,
                            greendetonix, reddetonix,   bluedetonix, graydetonix};
        for (int side = 0; side < 9; side++) {
            if (!sets[side])
                continue;
            Rgb c = colour(side);
            pictures[side] = create_bitmap_ex(32, 40, 40);
            clear_to_color(pictures[side], makeacol32(c.r, c.g, c.b, 255));
            for (int k = 5; k <= 9; k++) {
                saved.push_back({&sets[side][k], sets[side][k]});
                sets[side][k] = pictures[side];
            }
        }
    }
    ~PaintedSides()
    {
        for (auto &s : saved)
            *s.first = s.second;
        for (BITMAP *b : pictures)
            if (b)
                destroy_bitmap(b);
    }

private:
    BITMAP *pictures[9] = {};
    std::vector<std::pair<BITMAP **, BITMAP *>> saved;
};

// The preview row: each side's fighter in its own colour above its column,
// at x = 150 + 40 * side, y = 50, whatever step of the walk; none above the
// no-side column.
TEST_F(SideSelection, PreviewRowShowsEachSideInItsColours)
{
    PaintedSides painted;
    for (int t = 0; t < 8; t++) {
        tick();
        for (int side = 0; side < 9; side++) {
            int x = 150 + 40 * side + 20, y = 50 + 20;
            if (side == 4) {
                for (int other = 0; other < 9; other++)
                    EXPECT_FALSE(pixel(buffer, x, y) == PaintedSides::colour(other))
                        << "no fighter above the no-side column, tick " << t;
                continue;
            }
            EXPECT_EQ(pixel(buffer, x, y), PaintedSides::colour(side))
                << "side " << side << ", tick " << t;
        }
    }
}

// Each side dresses its person in its own pack's frames: sides 5 and 6 are
// the green and red fighters, and the helmets show it.
TEST_F(SideSelection, EachSideDressesItsPersonFromItsPack)
{
    const struct {
        int side;
        DATAFILE *pack;
    } sides[] = {{0, data}, {1, data2}, {2, data5}, {3, data10},
                 {5, data7}, {6, data8}, {7, data9}, {8, data6}};
    for (const auto &c : sides) {
        SCOPED_TRACE("side " + std::to_string(c.side));
        prepare_select_scene();
        player[0] = c.side;
        player[1] = c.side == 0 ? 1 : 0;
        ASSERT_TRUE(prepare_players(false));
        for (int k = 0; k < 20; k++)
            ASSERT_EQ(detonix[0].image[k], c.pack[k].dat) << "frame " << k;
    }
    // the helmets of the green and red fighters
    Rgb green = pixel((BITMAP *)data7[5].dat, 20, 8), red = pixel((BITMAP *)data8[5].dat, 20, 8);
    EXPECT_GT(green.g, green.r) << green;
    EXPECT_GT(green.g, green.b) << green;
    EXPECT_GT(red.r, red.g) << red;
    EXPECT_GT(red.r, red.b) << red;
}

// The preview fighters walk: over eight ticks each shows several of the
// walking-down frames in turn.
TEST_F(SideSelection, PreviewRowWalks)
{
    std::vector<std::set<std::vector<int>>> looks(9);
    for (int t = 0; t < 8; t++) {
        tick();
        for (int side = 0; side < 9; side++) {
            if (side == 4)
                continue;
            std::vector<int> look;
            for (int y = 50; y < 90; y += 2)
                for (int x = 150 + 40 * side; x < 190 + 40 * side; x += 2)
                    look.push_back(getpixel(buffer, x, y));
            looks[side].insert(look);
        }
    }
    for (int side = 0; side < 9; side++) {
        if (side != 4) {
            EXPECT_GE(looks[side].size(), 4u) << "side " << side << " walks";
        }
    }
}

TEST(ImageSelector, WalkingCycleOverTheDownFrames)
{
    const int frames[14] = {5, 6, 7, 6, 5, 8, 9, 8, 5, 6, 7, 6, 5, 8};
    for (int count = 0; count < 14; count++)
        EXPECT_EQ(image_selector(count), frames[count]) << "count " << count;
}

// Between changes of the roster or the bubble a tick draws only the rows of
// the walking preview; every tick still leaves the whole picture in the
// buffer, as a fresh drawing of the same state makes it, and on the screen.
TEST_F(SideSelection, TicksBetweenChangesDrawOnlyThePreviewRow)
{
    const int SENTINEL = makecol(1, 2, 3);
    BITMAP *got = create_bitmap(buffer->w, buffer->h);
    BITMAP *expected = create_bitmap(scrW, scrH);
    int band_ticks = 0, full_ticks = 0;
    for (int t = 0; t < 60; t++) {
        // a change of the roster now and then, a key held over a few ticks
        key[KEY_F3] = t >= 10 && t < 13;
        key[KEY_RIGHT] = t == 20;
        key[KEY_D] = t == 30 || t == 31;
        key[KEY_F7] = t == 40;
        // a row far from the preview: drawn again only when the picture changed
        putpixel(buffer, 5, 300, SENTINEL);
        tick();
        bool full = getpixel(buffer, 5, 300) != SENTINEL;
        putpixel(buffer, 5, 300, makecol(BACKGROUND.r, BACKGROUND.g, BACKGROUND.b));
        (full ? full_ticks : band_ticks)++;
        // only the preview's rows were looked at: the mark was not sent
        stretch_blit(buffer, expected, 0, 0, buffer->w, buffer->h, 0, 0, scrW, scrH);
        for (int y = 0; y < scrH; y++)
            ASSERT_EQ(0, memcmp(expected->line[y], screen->line[y], scrW * 4))
                << "tick " << t << ", screen row " << y;
        blit(buffer, got, 0, 0, 0, 0, buffer->w, buffer->h);
        draw_sides(); // the whole picture afresh, from the same state
        for (int y = 0; y < buffer->h; y++)
            ASSERT_EQ(0, memcmp(got->line[y], buffer->line[y], buffer->w * 4))
                << "tick " << t << ", row " << y;
    }
    // the first tick, the four changes and the bubble's moves draw it all
    EXPECT_GE(full_ticks, 5);
    EXPECT_LE(full_ticks, 5 + 60 / 20 + 1);
    EXPECT_GE(band_ticks, 60 - full_ticks);
    destroy_bitmap(got);
    destroy_bitmap(expected);
}

// A host's banner, laid over the side selection by the shell, stays whole as
// the preview's rows are drawn again: where it reaches into them, the band
// drawn again gets its part of it too.
TEST_F(SideSelection, TheShellsOverlayStaysWholeAsThePreviewWalks)
{
    struct Banner {
        Banner()
        {
            set_host_banner("192.168.1.20", NET_DEFAULT_PORT, "K7Q2X9AB");
            frame_overlay = draw_host_banner;
        }
        ~Banner()
        {
            frame_overlay = NULL;
            set_host_banner(NULL, 0, NULL);
        }
    } banner;
    BITMAP *got = create_bitmap(buffer->w, buffer->h);
    for (int t = 0; t < 12; t++) {
        tick();
        blit(buffer, got, 0, 0, 0, 0, buffer->w, buffer->h);
        draw_sides(); // the whole picture afresh, the banner over it
        draw_host_banner(buffer);
        for (int y = 0; y < buffer->h; y++)
            ASSERT_EQ(0, memcmp(got->line[y], buffer->line[y], buffer->w * 4))
                << "tick " << t << ", row " << y;
    }
    destroy_bitmap(got);
}

} // namespace
