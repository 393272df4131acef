// drawing.h - the drawing layer the game adds to the library: sprite
// blending and clipping, the folded explosion cross, and the presentation
// of the back buffer on the screen.
//
// Every picture in memory is 32-bit with its alpha (the packs, the back
// buffer, the pre-rendered arena), whatever the desktop's depth; the
// presentation converts to the screen's depth once, as it stretches.
#ifndef DRAWING_H
#define DRAWING_H

#include <allegro.h>
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- sprites

// Every translucent sprite goes through trans_sprite (under the per-pixel
// alpha blender, which it selects) or faded_sprite (under a uniform opacity
// of 0..255, which it selects, then the alpha blender again): each does what
// draw_trans_sprite does under that blender, with the game's own loops for
// 32-bit memory bitmaps, and tells the recording which it was. With
// fast_drawing false it is the library's call, unchanged, the explosion
// draws its cross pass by pass instead of folding the passes, and every
// presentation is the library's stretch of the whole buffer.
extern bool fast_drawing;
void trans_sprite(BITMAP *dst, BITMAP *src, int x, int y);
void faded_sprite(BITMAP *dst, BITMAP *src, int x, int y, int opacity);
// Clips a w x h picture placed at (x, y) to dst's clipping rectangle: moves
// the place and shrinks the size to what shows, and gives the first picture
// pixel that shows in (sx, sy). False when none of it shows.
bool clip_sprite(BITMAP *dst, int &x, int &y, int &w, int &h, int &sx, int &sy);

// Draws n passes of an explosion cross of `flame` pieces (bomb.h says which)
// at the cell corner (x, y), arms[] cells long (right, left, down, up). The
// fast path folds the passes into one go where they look the same as drawn
// pass by pass: on a 32-bit memory bitmap, with two passes or more and a
// flame no larger than a cell (so no piece reaches from one arm into
// another). Otherwise, and with fast_drawing false, it draws pass by pass.
void draw_cross(BITMAP *dst, BITMAP *flame, int x, int y, const int arms[4], int n);

// The hot pixel loops: built for speed, with an AVX2 copy that is picked when
// the program loads. The thread sanitizer cannot run that picking (it runs
// before the sanitizer itself is up), so its build keeps the plain copy, and
// so does clang's (the pack fuzzer's), which cannot pick among templates.
#if defined(__clang__)
#define HOT_LOOP
#elif defined(__SANITIZE_THREAD__)
#define HOT_LOOP __attribute__((optimize("O3")))
#else
#define HOT_LOOP __attribute__((optimize("O3"), target_clones("avx2", "default")))
#endif

// The library's 32-bit blend of colour c over d with weight n (0..255),
// reproduced bit for bit. The kept bits (0..23) come out the same in 32-bit
// arithmetic as in the library's 64-bit.
inline uint32_t blend32(uint32_t c, uint32_t d, uint32_t n)
{
    n += n != 0;
    uint32_t rb = ((((c & 0xFF00FF) - (d & 0xFF00FF)) * n) >> 8) + d;
    uint32_t g = ((((c & 0xFF00) - (d & 0xFF00)) * n) >> 8) + (d & 0xFF00);
    return (rb & 0xFF00FF) | (g & 0xFF00);
}

// ----------------------------------------------------------- presentation

// A rectangle of the screen (or of the X desktop), in pixels.
struct screen_area {
    int x, y, w, h;
};

// The frame the picture fills: the largest 4 : 3 rectangle of the scrW x
// scrH screen, centred, black around it. On a 1024 x 768 screen it is the
// whole screen.
screen_area picture_frame();
// Fills the frame on the screen itself with colour (of the screen's depth);
// the next presentation sends the whole frame again.
void clear_frame(int colour);

// The presentation step: buffer stretched onto the frame, in the screen's
// depth. Only the bands of rows that changed since the last
// presentation are sent, each as wide as its changes; a frame equal to the
// last one sends nothing.
void present_frame();
// What the shell lays over the screens it is set around (a host's banner on
// the title and the side selection): drawn into buffer, as a scene draws,
// within the rows each presentation sends, just before it sends them. NULL:
// nothing.
extern void (*frame_overlay)(BITMAP *dst);
// The same for a frame whose rows outside from..to are known to be as last
// presented: only those rows are looked at.
void present_rows(int from, int to);
// Something drew on the screen itself: the next presentation sends it all.
void screen_cleared();

// ------------------------------------------------------------------ steps
//
// Every drawing into the back buffer, and into the arena picture it starts
// from, goes through trans_sprite, draw_cross or these, so that it
// can be written down as a step: while recording_steps is set (a host),
// each presented frame goes to frame_steps_out as the steps drawn since the
// buffer was last cleared whole, and show_frame (a client) draws and
// presents such a frame again with the same functions: the same pixels.

void fill(BITMAP *dst, int color); // clear_to_color, within the clipping rectangle
// The whole of src stretched onto w x h at (x, y) (copied when of that size).
void tile(BITMAP *dst, BITMAP *src, int x, int y, int w, int h);
void copy_picture(BITMAP *dst, BITMAP *src); // the whole of src at (0, 0)
void text(BITMAP *dst, FONT *f, const char *s, int x, int y, int color); // no background
void textf(BITMAP *dst, FONT *f, int x, int y, int color, const char *format, ...)
    __attribute__((format(printf, 6, 7)));
void dot(BITMAP *dst, int x, int y, int color);
void line_across(BITMAP *dst, int x1, int y, int x2, int color);
// A confetti flake: red at (x, y) and white at (x - 1, y); the pixels right,
// below and right below it white where white[] says, else red.
void flake(BITMAP *dst, int x, int y, const bool white[3]);

enum { MOST_FRAME_STEPS = 1 << 18 }; // bytes of one frame's steps
extern bool recording_steps;
extern void (*frame_steps_out)(const uint8_t *steps, size_t n);
// The pictures a step may name, given once the packs are loaded, in the same
// order on both sides (the shell's name_pictures): forget_pictures first,
// which keeps name 0 for the arena picture (whatever *arena is when it is
// drawn; a client makes it w x h when it draws it), then each picture and
// every picture and font of each pack.
void forget_pictures();
void name_arena(BITMAP **arena, int w, int h);
void name_picture(BITMAP *picture);
void name_pack(DATAFILE *pack);
size_t picture_count(); // the names run from 0 to one below this
// Checks a frame's steps; draws and presents it if every one is sound, with
// `over` (when given) drawn over it before it is presented, as no step of it.
bool show_frame(const uint8_t *steps, size_t n, void (*over)(BITMAP *dst) = NULL);
// What the layer tells the recording: a sprite drawn (at a uniform opacity,
// or -1 under the per-pixel alpha blender), a folded cross, a presentation,
// the screen cleared.
void record_sprite(BITMAP *dst, BITMAP *src, int x, int y, int opacity);
void record_cross(BITMAP *dst, BITMAP *flame, int x, int y, const int arms[4], int n);
void frame_presented();
void screen_filled(int r, int g, int b);

// Scenes whose picture follows from a few values name it by them: a tick
// whose picture the screen shows already draws and sends nothing. A scene is
// named by its handler. Any presentation or clearing of the screen forgets
// the name.
typedef void (*scene_handler)();
bool screen_shows(scene_handler scene, uint64_t state);
void now_showing(scene_handler scene, uint64_t state); // after the scene's present_frame

// The drawing layer's depth, set once the screen mode is set: every picture
// in memory is 32-bit from then on, its channels in the order of a 32-bit
// desktop's whatever the screen's, so the blends come out as they do there.
void set_memory_depth();
// The channels of a 32-bit picture in a 32-bit X desktop's order (red, green,
// blue from the high byte down); set_memory_depth's order, and the headless
// tools' (headless.h).
void set_x_channel_order();

#endif
