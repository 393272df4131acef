// layout.h - the front end's fixed places and its background: the back
// buffer every screen is drawn into, the side selection's rows and columns.
// The game draws by these values, the packer's mock screens and the tests
// look by them, and the end-to-end scripts read them from `palette
// --layout`. Values alone, so that tools without the game include it too.
#ifndef LAYOUT_H
#define LAYOUT_H

// The back buffer: every screen is drawn into it, then stretched onto the
// frame the picture fills.
enum { BUFFER_W = 630, BUFFER_H = 450 };

// A colour by its channels, before any depth packs it.
struct layout_rgb {
    int r, g, b;
};
// The background of every front-end screen and of the cards between rounds.
constexpr layout_rgb BACKGROUND_RGB = {168, 188, 30};

// The side selection: a row for each of the eight places, from the line
// that heads it down; in it a column for each of the nine sides (side 4, the
// no-side column, among them).
enum { SLOT_ROW_Y = 90, SLOT_ROW_STEP = 40, SIDE_COLUMN_X = 150, SIDE_COLUMN_STEP = 40 };
constexpr int slot_row_y(int slot) { return SLOT_ROW_Y + SLOT_ROW_STEP * slot; }
constexpr int side_column_x(int side) { return SIDE_COLUMN_X + SIDE_COLUMN_STEP * side; }

// In the game (layout.cpp): the background in the current colour depth, and
// the bitmaps every drawing needs besides the packs: `buffer` at its size
// and the explosion's debris piece (`exparticle`). False when either could
// not be made.
int background_colour();
bool make_back_buffers();

#endif
