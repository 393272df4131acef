// select_scene.h - roster, side selection, winning score and start positions.
#ifndef SELECT_SCENE_H
#define SELECT_SCENE_H

#include <allegro.h>

struct positions {
    int x;
    int y;
};

extern int player[8];        // side of each slot, 0..8; 4 = no side
extern bool playertypes[8];  // the computer steers the slot
extern int backup_player[8]; // the roster at the last prepare_players
extern bool backup_playertypes[8];
extern positions position[8]; // regular start cells
extern int winingscore;       // round wins that end the match, 1..20
extern bool randompos;        // random start cells instead of the table
extern int mx, mi;            // side-selection bubble: column and picture

void prepare_select_scene();
void try_select_plus(int pl);
void try_select_minus(int pl);
bool prepare_players(bool frombackup);

void side_select_scene(); // 80 ms handler
// The side selection's picture as the roster, the bubble and the preview
// step stand, drawn within buffer's clipping rectangle.
void draw_sides();
void scan_sides();
int image_selector(int count);
void select_winingscore(); // main thread
BITMAP *heading_panel();   // panel1 squeezed under the side selection's heading

#endif
