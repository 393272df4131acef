// loader.h - the nine image packs and the sound pack, addressed by object
// index.
#ifndef LOADER_H
#define LOADER_H

#include <allegro.h>
#include "bonus.h"

extern const char *pack_password; // build setting, overridable at run time

extern DATAFILE *data, *data2, *data3, *data4, *data5, *data6, *data7, *data8,
    *data9, *data10;

extern BITMAP *whitedetonix[20], *blackdetonix[20], *pinkdetonix[20],
    *graydetonix[20], *greendetonix[20], *reddetonix[20], *bluedetonix[20],
    *yellowdetonix[20];

extern BITMAP *brick[10];
extern BONUS_FRAME BONUS[10];
extern BITMAP *ghost;
extern BITMAP *intro[3];
extern BITMAP *menu[4];
extern FONT *font1;
extern BITMAP *kb_image[4];
extern BITMAP *ticker[3];
extern BITMAP *panel1;
extern BITMAP *conversation[10];
extern BITMAP *messages[5];

bool load_detonix_images(); // the eight colour packs
bool load_general_images(); // pack3.dat: every other picture and the font
bool load_sounds();         // sfx.dat

#endif
