// main.cpp - start-up and shutdown, the back buffer and its presentation,
// the scene flags, the round frame and referee, the match and the title menu.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <vector>
#include "main.h"
#include <allegro/internal/aintern.h>
#include "bomb.h"
#include "detonix.h"

int scrW = 1024;
int scrH = 768;

std::atomic<bool> quitscene(false);
std::atomic<bool> quitmaster(false);
std::atomic<bool> quitall(false);
int game_round = 0;

BITMAP *buffer;

static void rest_ms(unsigned int ms) { rest(ms); }
void (*wait_ms)(unsigned int ms) = rest_ms;
time_t (*seed_clock)(time_t *t) = time;

static const char GFX_ERROR[] = "Gfx error! \nGrafik Hatasi!";
static const char FILE_ERROR[] =
    "File Error\nPlease Reinstall Game \nDoysa hatasi! \nLutfen oyunu yeniden kurun...";

// The main thread's side of the scene pattern: poll the flag(s) afresh,
// sleeping between polls. A handler's flag stays set for at least a tick
// (25 ms or more), so a few milliseconds between polls never miss it and
// keep a waiting game almost idle.
enum { POLL_MS = 5 };

static void wait_for(const std::atomic<bool> &flag,
                     const std::atomic<bool> *other = NULL)
{
    while (!flag && !(other && *other))
        rest(POLL_MS);
}

// The fast presentation: the same stretch as the library's, row by row from
// maps of which source pixel each screen pixel takes, into a memory picture
// that then goes to the screen in one plain copy. Screen rows that repeat a
// source row are copied from the row above.
struct stretch_maps {
    int sw, sh, dw, dh;
    std::vector<int> column, row; // source column of each screen column, row of each row
};

// Reads the maps off the library's own stretch of a picture whose pixels
// hold their coordinates, so both paths pick the very same pixels.
static void make_maps(stretch_maps &m, int sw, int sh, int dw, int dh)
{
    BITMAP *coords = create_bitmap_ex(32, sw, sh), *out = create_bitmap_ex(32, dw, dh);
    for (int y = 0; y < sh; y++)
        for (int x = 0; x < sw; x++)
            ((uint32_t *)coords->line[y])[x] = (uint32_t)(y << 12 | x);
    stretch_blit(coords, out, 0, 0, sw, sh, 0, 0, dw, dh);
    m = {sw, sh, dw, dh, std::vector<int>(dw), std::vector<int>(dh)};
    for (int x = 0; x < dw; x++)
        m.column[x] = ((uint32_t *)out->line[0])[x] & 0xFFF;
    for (int y = 0; y < dh; y++)
        m.row[y] = ((uint32_t *)out->line[y])[0] >> 12;
    destroy_bitmap(coords);
    destroy_bitmap(out);
}

HOT_LOOP static void
stretch_row(uint32_t *__restrict d, const uint32_t *__restrict s, const int *__restrict column,
            int w)
{
    for (int x = 0; x < w; x++)
        d[x] = s[column[x]];
}

// The buffer as last presented: rows that have not changed since are not
// sent to the screen again (the screen still shows them).
static BITMAP *presented;
static bool presented_valid;

void screen_cleared() { presented_valid = false; }

void present_frame()
{
    static stretch_maps maps;
    static BITMAP *stretched;
    if (!fast_drawing || bitmap_color_depth(buffer) != 32 || bitmap_color_depth(screen) != 32) {
        stretch_blit(buffer, screen, 0, 0, buffer->w, buffer->h, 0, 0, scrW, scrH);
        presented_valid = false;
        return;
    }
    if (!stretched || maps.sw != buffer->w || maps.sh != buffer->h || maps.dw != scrW ||
        maps.dh != scrH) {
        if (stretched)
            destroy_bitmap(stretched);
        if (presented)
            destroy_bitmap(presented);
        stretched = create_bitmap_ex(32, scrW, scrH);
        presented = create_bitmap_ex(32, buffer->w, buffer->h);
        make_maps(maps, buffer->w, buffer->h, scrW, scrH);
        presented_valid = false;
    }

    // the band of buffer rows that changed
    const size_t row_bytes = buffer->w * sizeof(uint32_t);
    int first = 0, last = buffer->h - 1;
    if (presented_valid) {
        while (first <= last && !memcmp(buffer->line[first], presented->line[first], row_bytes))
            first++;
        if (first > last)
            return; // the screen shows this frame already
        while (!memcmp(buffer->line[last], presented->line[last], row_bytes))
            last--;
    }
    for (int y = first; y <= last; y++)
        memcpy(presented->line[y], buffer->line[y], row_bytes);
    presented_valid = true;

    int top = -1, bottom = -1;
    for (int y = 0; y < scrH; y++) {
        if (maps.row[y] < first || maps.row[y] > last)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        uint32_t *d = (uint32_t *)stretched->line[y];
        if (y > top && maps.row[y] == maps.row[y - 1])
            memcpy(d, stretched->line[y - 1], scrW * sizeof(uint32_t));
        else
            stretch_row(d, (const uint32_t *)buffer->line[maps.row[y]], maps.column.data(), scrW);
    }
    if (top >= 0)
        blit(stretched, screen, 0, top, 0, top, scrW, bottom - top + 1);
}

void init()
{
    int depth, res;

    // Without any system driver (no display at all) the library cannot even
    // report the desktop depth, so this is the graphics error already.
    if (allegro_init() != 0) {
        std::fputs(GFX_ERROR, stderr);
        std::fputc('\n', stderr);
        std::exit(-1);
    }
    depth = desktop_color_depth();
    if (depth == 0)
        depth = 32;
    set_color_depth(depth);
    res = set_gfx_mode(GFX_XWINDOWS_FULLSCREEN, scrW, scrH, 0, 0);
    if (res != 0)
        res = set_gfx_mode(GFX_AUTODETECT, scrW, scrH, 0, 0);
    if (res != 0) {
        allegro_message(GFX_ERROR);
        std::exit(-1);
    }
    enable_triple_buffer();
    install_timer();
    install_keyboard();
    install_mouse();
    remove_sound();
    install_joystick(JOY_TYPE_AUTODETECT);
}

void deinit()
{
    stop_music(0);
    stop_music(1);
    clear_keybuf();
}

// ================================================================ drawing

bool fast_drawing = true;

// One clipped row; PER_PIXEL takes each pixel's weight from its alpha.
// Written so that the compiler can blend several pixels at once; the AVX2
// copy is picked at run time where the processor has it.
template <bool PER_PIXEL>
HOT_LOOP static void blend_row(uint32_t *__restrict d, const uint32_t *__restrict s, int w, int ashift,
                      uint32_t opacity)
{
    for (int i = 0; i < w; i++) {
        uint32_t c = s[i], old = d[i];
        uint32_t n = PER_PIXEL ? (c >> ashift) & 0xFF : opacity;
        uint32_t mixed = blend32(c, old, n);
        d[i] = c == MASK_COLOR_32 ? old : mixed;
    }
}

bool clip_sprite(BITMAP *dst, int &x, int &y, int &w, int &h, int &sx, int &sy)
{
    sx = sy = 0;
    if (dst->clip) {
        if (x < dst->cl) {
            sx = dst->cl - x;
            w -= sx;
            x = dst->cl;
        }
        if (y < dst->ct) {
            sy = dst->ct - y;
            h -= sy;
            y = dst->ct;
        }
        if (x + w > dst->cr)
            w = dst->cr - x;
        if (y + h > dst->cb)
            h = dst->cb - y;
    }
    return w > 0 && h > 0;
}

void trans_sprite(BITMAP *dst, BITMAP *src, int x, int y)
{
    bool per_pixel = _blender_func32 == _blender_alpha32;
    bool uniform = _blender_func32 == _blender_trans24;
    if (!fast_drawing || !(per_pixel || uniform) || bitmap_color_depth(dst) != 32 ||
        bitmap_color_depth(src) != 32 || !is_memory_bitmap(dst) || !is_memory_bitmap(src)) {
        draw_trans_sprite(dst, src, x, y);
        return;
    }
    int sx, sy, w = src->w, h = src->h;
    if (!clip_sprite(dst, x, y, w, h, sx, sy))
        return;
    for (int row = 0; row < h; row++) {
        const uint32_t *s = (const uint32_t *)src->line[sy + row] + sx;
        uint32_t *d = (uint32_t *)dst->line[y + row] + x;
        if (per_pixel)
            blend_row<true>(d, s, w, _rgb_a_shift_32, 0);
        else
            blend_row<false>(d, s, w, 0, (uint32_t)_blender_alpha);
    }
}

// ============================================================ round frame

void render_ingame()
{
    render_round();
    present_frame();
    if (check_winner() != 40)
        quitscene = true;
    if (key[KEY_ESC])
        quitmaster = true;
}

void render_round()
{
    clear_bitmap(buffer);
    matrix_render(buffer);
    bonus_render(buffer);
    for (int i = 0; i < 8; i++)
        if (!detonix[i].dead)
            render_detonix(i);
    for (int i = 0; i < 8; i++)
        if (!detonix[i].dead)
            check_dead(i);
    for (int i = 0; i < 8; i++)
        if (!detonix[i].dead)
            check_bonus(i);
    // flames mark their cells while drawn: the marks last one frame
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++)
            burnedmatris[x][y] = false;
}

void render_detonix(int slot)
{
    DETONIX &f = detonix[slot];
    // a bomb that finishes lowers the count, so it is read afresh each time
    for (int j = 0; j < f.status.currentbomb; j++)
        f.bomb[j].render(buffer);
    f.render(buffer);
}

bool check_dead(int slot)
{
    DETONIX &f = detonix[slot];
    if (burnedmatris[f.xr][f.yr]) {
        f.deadanim = true;
        return true;
    }
    return false;
}

void check_bonus(int slot)
{
    DETONIX &f = detonix[slot];
    char &c = bonusmatris[f.xr][f.yr];
    if (c == 0)
        return;
    // raised without bound here; the caps apply at the fighter's next draw
    if (c == 1)
        f.status.bombskill += 1;
    else if (c == 2)
        f.status.maxbomb += 1;
    else if (c == 3)
        f.status.moveskill += 0.2;
    c = 0;
    play_sound(3);
}

int check_winner()
{
    int deads = 0;
    bool computer_ingame = false;
    for (int i = 0; i < 8; i++) {
        if (detonix[i].dead)
            deads++;
        if (detonix[i].computer_player && !detonix[i].dead) {
            deads++;
            computer_ingame = true;
        }
    }
    // a computer never wins: no person left in play means no winner
    if (deads == 8)
        return 50;
    if (deads == 7 && !computer_ingame)
        for (int i = 0; i < 8; i++)
            if (!detonix[i].computer_player && !detonix[i].dead)
                return detonix[i].deadanim ? 50 : i;
    return 40;
}

// ================================================================== match

void show_round()
{
    clear_to_color(buffer, makecol(168, 188, 30));
    trans_sprite(buffer, panel1, 250, 187);
    textprintf_ex(buffer, font1, 275, 198, makecol(0, 0, 100), -1, "Round %d", game_round);
    for (int i = 0; i < 8; i++) {
        set_alpha_blender();
        if (!detonix[i].dead && !detonix[i].computer_player) {
            trans_sprite(buffer, detonix[i].image[5], 20 + 70 * i, 360);
            textprintf_ex(buffer, font1, 70 + 70 * i, 360, makecol(0, 0, 100), -1, "%d",
                          detonix[i].myscore);
        }
    }
    present_frame();
    wait_ms(2500);
}

int check_finale()
{
    for (int i = 0; i < 8; i++)
        if (detonix[i].myscore >= winingscore)
            return i;
    return 50;
}

void render_winner(int type)
{
    struct particle {
        int x, y;
    } particle[200];
    double position = 0.0;
    int repeat = 0;
    static const int walk[8] = {5, 6, 7, 6, 5, 8, 9, 8};

    int winner = type == 50 ? check_winner() : type;
    if (winner > 8)
        return;
    play_sound(2);
    for (int k = 0; k < 200; k++) {
        particle[k].x = rand() % buffer->w;
        particle[k].y = -(rand() % 500);
    }
    for (int frame = 0; frame < 150; frame++) {
        repeat++;
        int img = walk[repeat % 8];
        position += 0.01;
        clear_to_color(buffer, makecol(168, 188, 30));
        set_alpha_blender();
        double yp = std::sin(position * 20.0) * 100.0;
        if (yp > 0)
            yp = 0;
        yp += 360.0;
        if (type == 50)
            trans_sprite(buffer, messages[0], 224, 100);
        else
            trans_sprite(buffer, messages[1], 200, 100);
        trans_sprite(buffer, detonix[winner].image[img], 300, (int)yp);
        for (int k = 0; k < 200; k++) {
            int x = particle[k].x, y = particle[k].y;
            putpixel(buffer, x, y, makecol(255, 0, 0));
            int color = rand() % 2;
            putpixel(buffer, x + 1, y, makecol(255, color * 255, color * 255));
            color = rand() % 2;
            putpixel(buffer, x, y + 1, makecol(255, color * 255, color * 255));
            color = rand() % 2;
            putpixel(buffer, x + 1, y + 1, makecol(255, color * 255, color * 255));
            putpixel(buffer, x - 1, y, makecol(255, 255, 255));
            particle[k].y += 5;
            if (particle[k].y > 400)
                particle[k].y = 400;
        }
        present_frame();
        wait_ms(30);
    }
}

void setup_round()
{
    play_music(1);
    game_round += 1;
    prepare_matris();
    matrix_prerender();
    prepare_players(true);
    for (int i = 0; i < 8; i++)
        if (!detonix[i].dead)
            detonix[i].clear_nearmatris();
    show_round();
}

bool run_round()
{
    quitscene = false;
    quitmaster = false;
    install_int(render_ingame, 25);
    install_int(moveeffect, 8);
    install_int(keyboard, 30);
    wait_for(quitscene, &quitmaster);
    remove_int(render_ingame);
    remove_int(moveeffect);
    remove_int(keyboard);
    stop_music(1);
    return !quitmaster;
}

void finish_round()
{
    int w = check_winner();
    if (w >= 0 && w <= 7) {
        detonix[w].myscore += 1;
    } else {
        clear_to_color(buffer, makecol(168, 188, 30));
        trans_sprite(buffer, messages[2], 260, 140);
        present_frame();
        wait_ms(1000);
    }
    int f = check_finale();
    if (f >= 0 && f <= 7) {
        wait_ms(100);
        render_winner(f);
        quitmaster = true;
    } else {
        render_winner(50);
    }
}

void play_match()
{
    for (int i = 0; i < 8; i++)
        detonix[i].myscore = 0;
    quitmaster = false;
    stop_music(0);
    while (!quitmaster) {
        setup_round();
        if (!run_round())
            return; // ESC: abandoned, nobody scores, nothing more is shown
        finish_round();
    }
}

// ============================================================= title menu

void render_menu()
{
    // these last the whole run: later visits find the logo in place
    static int q = 0;
    static int y = 150;
    static char b = 0;

    clear_to_color(buffer, makecol(168, 188, 30));
    if (q > 249)
        q = 250;
    else
        q += 5;
    if (q == 250 && y > 60)
        y -= 3;
    set_trans_blender(255, 255, 255, q);
    trans_sprite(buffer, intro[0], 150, y);
    trans_sprite(buffer, messages[4], 10, 400);
    quitscene = false;
    if (y <= 60) {
        if (key[KEY_ENTER])
            quitscene = true;
        poll_joystick();
        if (joy[0].button[3].b)
            quitscene = true;
        b += 1;
        if (b <= 33)
            trans_sprite(buffer, messages[3], 210, 275);
        if (b > 40)
            b = 0;
        set_alpha_blender();
    }
    if (key[KEY_ESC]) {
        quitall = true;
        quitscene = true;
    }
    set_alpha_blender();
    present_frame();
}

void front_end_loop()
{
    for (;;) {
        quitall = false;
        game_round = 0;
        wait_ms(1000);
        clean_all_matrix();

        quitscene = false;
        install_int(render_menu, 25);
        play_music(0);
        wait_for(quitscene);
        remove_int(render_menu);
        if (quitall)
            break;
        wait_ms(500);

        quitscene = false;
        prepare_select_scene();
        install_int(side_select_scene, 80);
        wait_for(quitscene);
        quitscene = false;
        remove_int(side_select_scene);

        select_winingscore();
        play_match();
    }
}

// ---------------------------------------------------------------- start-up

int _mangled_main()
{
    init();
    three_finger_flag = 0;
    buffer = create_bitmap(630, 450);
    exparticle = create_bitmap(2, 1);
    if (!buffer || !exparticle) {
        allegro_message(GFX_ERROR);
        std::exit(-1);
    }
    clear_to_color(exparticle, makecol(255, 200, 0));
    fmod_initialize();

    bool loaded = load_detonix_images() && load_general_images() && load_sounds();
    if (loaded)
        front_end_loop();
    else
        allegro_message(FILE_ERROR);

    deinit();
    // A start that could not load the game reports failure.
    return loaded ? 0 : 1;
}
