// round_fixture.h - small arenas built by hand, fighters put on cells, the
// main thread's pauses recorded, and a driver that plays whole rounds tick by
// tick at the real tick ratios while checking what must hold after every tick.
#ifndef TEST_ROUND_FIXTURE_H
#define TEST_ROUND_FIXTURE_H

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include "harness.h"
#include "detonix.h"
#include "AI.h"
#include "inputs.h"
#include "loader.h"
#include "main.h"
#include "matris.h"
#include "select_scene.h"
#include "sfx.h"

namespace round_fixture {

constexpr char WALL = 0, BRICK = 1, FLOOR = 2, BOMBED = 99; // cell codes

// The colour set of a side as the roster knows it (4 has none).
inline BITMAP **colour_set(int side)
{
    switch (side) {
    case 0: return whitedetonix;
    case 1: return blackdetonix;
    case 2: return pinkdetonix;
    case 3: return yellowdetonix;
    case 5: return greendetonix;
    case 6: return reddetonix;
    case 7: return bluedetonix;
    case 8: return graydetonix;
    default: return nullptr;
    }
}

// Wall round the border, `inside` on every inner cell, pillars on the cells
// with even column and even row if asked; no flames, bombs or bonuses; and
// the round's picture of it, as the match draws it at the round start.
inline void build_arena(char inside, bool pillars = false)
{
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++) {
            bool border = x == 0 || y == 0 || x == MAT_W - 1 || y == MAT_H - 1;
            bool pillar = pillars && x % 2 == 0 && y % 2 == 0;
            matris[x][y] = border || pillar ? WALL : inside;
            burnedmatris[x][y] = false;
            bombedmatris[x][y] = false;
            bonusmatris[x][y] = 0;
        }
    matrix_prerender();
}

inline void clear_flames()
{
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++)
            burnedmatris[x][y] = false;
}

inline bool flame_grid_clear()
{
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++)
            if (burnedmatris[x][y])
                return false;
    return true;
}

// Every slot empty: out of the round, no computer, no bombs, no target.
inline void empty_slots()
{
    for (int i = 0; i < 8; i++) {
        DETONIX &f = detonix[i];
        f.dead = true;
        f.deadanim = false;
        f.computer_player = false;
        f.status.currentbomb = 0;
        f.AI_TARGET = i;
        f.AI_WAIT = 0;
        f.AI_LASTX = f.AI_LASTY = -1;
        f.AI_LAST_COUNT = 0;
        f.myscore = 0;
        for (int k = 0; k < 20; k++)
            f.image[k] = whitedetonix[k];
    }
}

// A fresh fighter of `slot` on cell (x, y): a computer, or a person on the
// slot's own controls, dressed in the colour set of `side`.
inline DETONIX &place(int slot, int x, int y, bool computer, int side = 0)
{
    DETONIX &f = detonix[slot];
    f.initialize(x, y, computer, computer ? 0 : slot + 1);
    f.c_L = f.c_R = f.c_U = f.c_D = f.c_B = 0;
    f.space_lock = false;
    for (int k = 0; k < 20; k++)
        f.image[k] = colour_set(side)[k];
    return f;
}

// The fighter releases its bomb control for one control scan and presses it
// for the next.
inline void press_bomb(DETONIX &f)
{
    *f.keymap.key_B = 0;
    f.keyscan();
    *f.keymap.key_B = 1;
    f.keyscan();
    *f.keymap.key_B = 0;
}

inline void release_keys()
{
    for (int k = 0; k < KEY_MAX; k++)
        key[k] = 0;
}

// wait_ms swapped for a recorder while it lives; the hook sees each pause
// (the frame just presented is still in `buffer`).
class WaitRecorder {
public:
    explicit WaitRecorder(std::function<void(unsigned)> hook = {}) : hook(std::move(hook))
    {
        saved = wait_ms;
        current() = this;
        wait_ms = record;
    }
    ~WaitRecorder()
    {
        wait_ms = saved;
        current() = nullptr;
    }
    std::vector<unsigned> waits;

private:
    static WaitRecorder *&current()
    {
        static WaitRecorder *r;
        return r;
    }
    static void record(unsigned ms)
    {
        WaitRecorder *r = current();
        r->waits.push_back(ms);
        if (r->hook)
            r->hook(ms);
    }
    std::function<void(unsigned)> hook;
    void (*saved)(unsigned);
};

// sound_heard set to a recorder while it lives: every call the game makes
// of the sound layer, in order, as "sound 2", "music 1", "stop 1". The
// recorder may be called on the timer thread: the list is guarded.
class SoundRecorder {
public:
    SoundRecorder()
    {
        current() = this;
        sound_heard = record;
    }
    ~SoundRecorder()
    {
        sound_heard = nullptr;
        current() = nullptr;
    }
    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> hold(lock);
        return heard;
    }
    void clear()
    {
        std::lock_guard<std::mutex> hold(lock);
        heard.clear();
    }
    // How many times the call was heard.
    int count(const std::string &call) const
    {
        std::vector<std::string> all = calls();
        return (int)std::count(all.begin(), all.end(), call);
    }

private:
    static SoundRecorder *&current()
    {
        static SoundRecorder *r;
        return r;
    }
    static void record(sound_call call, int num)
    {
        SoundRecorder *r = current();
        const char *what = call == PLAY_SOUND ? "sound " : call == PLAY_MUSIC ? "music " : "stop ";
        std::lock_guard<std::mutex> hold(r->lock);
        r->heard.push_back(what + std::to_string(num));
    }
    mutable std::mutex lock;
    std::vector<std::string> heard;
};

// seed_clock swapped while it lives: it records every value the game seeds
// rand from, and hands out given values in their place when it has them
// (the last one again once they run out).
class ClockRecorder {
public:
    ClockRecorder()
    {
        saved = seed_clock;
        current() = this;
        seed_clock = tell;
    }
    ~ClockRecorder()
    {
        seed_clock = saved;
        current() = nullptr;
    }
    std::vector<time_t> told, given;

    // The values told so far, runs of one value as value*count:
    // "1765870000*3,1765870001".
    std::string told_text() const
    {
        std::ostringstream out;
        for (size_t i = 0; i < told.size();) {
            size_t n = 1;
            while (i + n < told.size() && told[i + n] == told[i])
                n++;
            out << (i ? "," : "") << (long long)told[i];
            if (n > 1)
                out << "*" << n;
            i += n;
        }
        return out.str();
    }
    // Reads told_text's form back into `given`; false on anything else.
    bool give(const std::string &text)
    {
        given.clear();
        std::istringstream in(text);
        std::string item;
        while (std::getline(in, item, ',')) {
            char *end;
            long long v = std::strtoll(item.c_str(), &end, 10);
            long long n = 1;
            if (end == item.c_str())
                return false;
            if (*end == '*')
                n = std::strtoll(end + 1, &end, 10);
            if (*end || n < 1)
                return false;
            given.insert(given.end(), (size_t)n, (time_t)v);
        }
        return !given.empty();
    }

private:
    static ClockRecorder *&current()
    {
        static ClockRecorder *r;
        return r;
    }
    static time_t tell(time_t *t)
    {
        ClockRecorder *r = current();
        time_t now;
        if (r->given.empty())
            now = std::time(NULL);
        else
            now = r->given[std::min(r->told.size(), r->given.size() - 1)];
        r->told.push_back(now);
        if (t)
            *t = now;
        return now;
    }
    time_t (*saved)(time_t *);
};

// A solid, fully opaque picture for drawing checks.
inline BITMAP *solid_bitmap(int w, int h, int r, int g, int b)
{
    BITMAP *bmp = create_bitmap_ex(32, w, h);
    clear_to_color(bmp, makeacol32(r, g, b, 255));
    return bmp;
}

inline int count_colour(BITMAP *bmp, Rgb c, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1)
{
    if (x1 < 0)
        x1 = bmp->w;
    if (y1 < 0)
        y1 = bmp->h;
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            n += pixel(bmp, x, y) == c;
    return n;
}

// Resets the shared round state before and after each test.
class RoundTest : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        release_keys();
        build_arena(FLOOR, true);
        empty_slots();
        quitscene = false;
        quitmaster = false;
        // the blender the front end leaves selected when a match starts
        set_alpha_blender();
    }
};

// ------------------------------------------------------------ round driver

// What a run of simulated rounds came to.
struct SimFigures {
    long rounds = 0, ticks = 0, frames = 0, checks = 0, at_cap = 0;
    long won = 0, no_winner = 0, bombs_laid = 0;
    int most_live_bombs = 0;
};

// Plays rounds the way the three round handlers do, from simulated
// milliseconds: render_ingame every 25, moveeffect every 8, keyboard every
// 30, in the order the match installs them when two fall on the same
// millisecond. After every handler call it checks the round's invariants and
// counts each check; the first broken one fails the test and ends the round.
class RoundDriver {
public:
    // Called right before each keyboard tick with the tick's number in the
    // round: the place for scripted key presses.
    std::function<void(long)> before_keyboard;
    long frame_cap = 12000; // 5 simulated minutes
    SimFigures figures;

    // Plays the round set up in the grids and fighters until the referee
    // decides it (true) or the frame cap is reached (false).
    bool play_round()
    {
        for (int i = 0; i < 8; i++) {
            in_round[i] = !detonix[i].dead;
            bombs_before[i] = 0;
            last_x[i] = detonix[i].xr;
            last_y[i] = detonix[i].yr;
            was_hit[i] = detonix[i].deadanim;
        }
        broken = false;
        quitscene = false;
        quitmaster = false;
        long &frames = round_frames;
        long keyticks = 0;
        frames = 0;
        check("the round start");
        for (long ms = 1; !broken; ms++) {
            if (ms % 25 == 0) {
                render_ingame();
                frames++;
                figures.frames++;
                tick("render_ingame");
                check_true(flame_grid_clear(), "the flame grid is clear", "the frame");
                if (quitscene || quitmaster)
                    break;
                if (frames >= frame_cap) {
                    figures.at_cap++;
                    figures.rounds++;
                    return false;
                }
            }
            if (ms % 8 == 0) {
                moveeffect();
                tick("moveeffect");
            }
            if (ms % 30 == 0) {
                if (before_keyboard)
                    before_keyboard(keyticks);
                keyticks++;
                keyboard();
                tick("keyboard");
            }
        }
        figures.rounds++;
        int w = check_winner();
        check_true(w != 40, "a decided round has an outcome", "the round");
        if (w >= 0 && w <= 7)
            figures.won++;
        else
            figures.no_winner++;
        return !broken;
    }

    bool failed() const { return broken; }

private:
    bool in_round[8];
    int bombs_before[8];
    int last_x[8], last_y[8]; // cell at the previous check
    bool was_hit[8];          // dying or out at the previous check
    bool broken = false;
    long round_frames = 0;    // frames of the round being played

    // Counts one check; the first that fails names what broke, for which
    // fighter (or -1) and after which handler. The message is only made then:
    // the checks run millions of times.
    void check_true(bool ok, const char *what, const char *after, int fighter = -1)
    {
        figures.checks++;
        if (!ok && !broken) {
            broken = true;
            ADD_FAILURE() << (fighter >= 0 ? "fighter " + std::to_string(fighter) + " " : "")
                          << what << " after " << after << " (round " << figures.rounds + 1
                          << ", its frame " << round_frames << ")";
        }
    }

    void tick(const char *handler)
    {
        figures.ticks++;
        check(handler);
    }

    void check(const char *after)
    {
        // the arena: only known codes, the border and the pillars untouched,
        // and a live bomb exactly on every cell of code 99
        int blocked = 0;
        bool codes = true, walls = true, marks = true;
        for (int x = 0; x < MAT_W; x++)
            for (int y = 0; y < MAT_H; y++) {
                char c = matris[x][y];
                codes = codes && (c == WALL || c == BRICK || c == FLOOR || c == BOMBED);
                bool fixed = x == 0 || y == 0 || x == MAT_W - 1 || y == MAT_H - 1 ||
                             (x % 2 == 0 && y % 2 == 0);
                walls = walls && (!fixed || c == WALL);
                marks = marks && ((c == BOMBED) == bombedmatris[x][y]);
                blocked += c == BOMBED;
            }
        check_true(codes, "cell codes only 0, 1, 2 and 99", after);
        check_true(walls, "border and pillars are wall", after);
        check_true(marks, "bomb marks exactly on the cells of code 99", after);

        int live = 0;
        for (int i = 0; i < 8; i++) {
            if (!in_round[i])
                continue;
            const DETONIX &f = detonix[i];
            check_true(f.xr >= 1 && f.xr <= MAT_W - 2 && f.yr >= 1 && f.yr <= MAT_H - 2,
                       "on an inner cell", after, i);
            if (f.xr >= 0 && f.xr < MAT_W && f.yr >= 0 && f.yr < MAT_H)
                check_true(matris[f.xr][f.yr] == FLOOR || matris[f.xr][f.yr] == BOMBED,
                           "on floor or on a bomb", after, i);
            int step = std::abs(f.xr - last_x[i]) + std::abs(f.yr - last_y[i]);
            check_true(step <= 1, "steps one cell at a time", after, i);
            check_true(!was_hit[i] || step == 0, "keeps its cell once hit", after, i);
            last_x[i] = f.xr;
            last_y[i] = f.yr;
            was_hit[i] = f.deadanim || f.dead;
            int n = f.status.currentbomb;
            check_true(n >= 0 && n <= 6, "holds 0 to 6 live bombs", after, i);
            // room for one more in the fifteen slots, so laying never overruns
            check_true(n < 15, "has a free bomb slot", after, i);
            if (n > figures.most_live_bombs)
                figures.most_live_bombs = n;
            if (n > bombs_before[i])
                figures.bombs_laid += n - bombs_before[i];
            bombs_before[i] = n;
            for (int j = 0; j < n && j < 15; j++) {
                int bx = f.bomb[j].xpos / CELL, by = f.bomb[j].ypos / CELL;
                check_true(bx >= 1 && bx <= MAT_W - 2 && by >= 1 && by <= MAT_H - 2 &&
                               bombedmatris[bx][by],
                           "has its live bombs on marked cells", after, i);
            }
            live += n;
        }
        check_true(live == blocked, "one live bomb per cell of code 99", after);
    }
};

// Scripted play for the person of a slot: holds a random direction for a
// while and now and then presses the bomb control; a dodger also runs from
// bombs in reach the way the computer players do. Its own generator, so the
// game's rand() stream is left to the game.
class ScriptedPlayer {
public:
    ScriptedPlayer(int slot, unsigned seed, bool dodger, int up, int down, int left, int right,
                   int bomb)
        : slot(slot), dodger(dodger), gen(seed), keys{up, down, left, right}, bomb(bomb)
    {
    }
    void tick()
    {
        const DETONIX &f = detonix[slot];
        if (dodger && check_nearbomb(const_cast<DETONIX *>(&f)) != NO_THREAT) {
            DETONIX scratch = f; // the escape the steering would press
            scratch.c_L = scratch.c_R = scratch.c_U = scratch.c_D = 0;
            getaway_bomb(&scratch);
            const bool escape[4] = {scratch.c_U != 0, scratch.c_D != 0, scratch.c_L != 0,
                                    scratch.c_R != 0};
            for (int k = 0; k < 4; k++)
                key[keys[k]] = escape[k];
            key[bomb] = 0;
            return;
        }
        if (gen() % 5 == 0)
            held = static_cast<int>(gen() % 5); // 4: no direction
        for (int k = 0; k < 4; k++)
            key[keys[k]] = held == k;
        key[bomb] = gen() % 40 == 0;
    }

private:
    int slot;
    bool dodger;
    std::mt19937 gen;
    int keys[4];
    int bomb;
    int held = 4;
};

// A roster for simulated rounds: persons (slot, side) on the keyboard
// layouts, so in slots 0 and 1, and the computers' slots.
struct LineUp {
    const char *name;
    std::vector<std::pair<int, int>> persons;
    std::vector<int> computers;
    bool random_cells;
};

// Confirms the line-up as the side selection does, then plays `rounds`
// rounds of one match through the match's own setup_round and finish_round,
// with the main thread's pauses skipped and nobody reaching the winning
// score. Slot 0's person dodges bombs, slot 1's walks about regardless.
// Changes randompos and winingscore: the caller restores them.
inline void play_match_rounds(RoundDriver &driver, const LineUp &lu, int rounds, unsigned seed)
{
    SCOPED_TRACE(lu.name);
    prepare_select_scene();
    for (auto p : lu.persons)
        player[p.first] = p.second;
    for (int c : lu.computers)
        playertypes[c] = true;
    ASSERT_TRUE(prepare_players(false));
    randompos = lu.random_cells;
    winingscore = 1000000;
    for (int i = 0; i < 8; i++)
        detonix[i].myscore = 0;
    game_round = 0;

    WaitRecorder no_pauses;
    for (int round = 0; round < rounds && !driver.failed(); round++, seed++) {
        setup_round();
        srand(seed); // the computers' draws from here on
        ScriptedPlayer first(0, seed, true, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_RCONTROL);
        ScriptedPlayer second(1, seed + 7, false, KEY_W, KEY_S, KEY_A, KEY_D, KEY_T);
        driver.before_keyboard = [&](long) {
            first.tick();
            second.tick();
        };
        bool decided = driver.play_round();
        driver.before_keyboard = nullptr;
        release_keys();
        if (decided)
            finish_round();
        EXPECT_FALSE(quitmaster) << "nobody reaches the winning score";
        no_pauses.waits.clear();
    }
}

} // namespace round_fixture

#endif
