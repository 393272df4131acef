// loader.cpp - the image packs and the sound pack.
//
// Objects are addressed by their place in a pack, never by name. A pack that
// is missing, written with another password, too short or holding an object
// of the wrong kind counts as unreadable: it is released and the loader
// refuses, so nothing later trips over a half-filled global.
#include <allegro.h>
#include <cstdlib>
#include "loader.h"
#include "pack_layout.h"
#include "bonus.h"
#include "pack_check.h"
#include "sfx.h"
#include "bomb.h"

#ifndef PACK_PASSWORD_DEFAULT
#error "PACK_PASSWORD_DEFAULT comes from the build (option PACK_PASSWORD)"
#endif

// The setting: the build's value unless DETONIX_PACK_PASSWORD overrides it.
static const char *password_setting()
{
    const char *env = std::getenv("DETONIX_PACK_PASSWORD");
    return (env && *env) ? env : PACK_PASSWORD_DEFAULT;
}

const char *pack_password = password_setting();

DATAFILE *data, *data2, *data3, *data4, *data5, *data6, *data7, *data8, *data9,
    *data10;

BITMAP *whitedetonix[20], *blackdetonix[20], *pinkdetonix[20],
    *graydetonix[20], *greendetonix[20], *reddetonix[20], *bluedetonix[20],
    *yellowdetonix[20];

BITMAP *brick[10];
BONUS_FRAME BONUS[10];
BITMAP *ghost;
BITMAP *intro[3];
BITMAP *menu[4];
FONT *font1;
BITMAP *kb_image[4];
BITMAP *ticker[3];
BITMAP *panel1;
BITMAP *conversation[10];
BITMAP *messages[5];

enum { SOUNDS = SOUND_EFFECTS + MUSIC_PIECES };

#define PACK_ENTRY(file, handle, kind) {#file ".dat", &handle, kind},
const pack_file packs[PACK_FILES] = {PACK_TABLE(PACK_ENTRY)};
#undef PACK_ENTRY

const pack_file &first_pack(pack_kind kind)
{
    const pack_file *p = packs;
    while (p->kind != kind)
        p++;
    return *p;
}

static BITMAP *bmp(DATAFILE *pack, int i) { return (BITMAP *)pack[i].dat; }

// Loads one pack under the password, once the check has read it (see
// pack_check.cpp), and checks that its first `count` objects are of the
// expected kinds (kind_of(i) gives object i's type): a 32-bit picture (the
// library converts every stored depth but one to it) at least one pixel wide
// and high, sound data of at least one byte. The password is
// handed over only for the load and taken back after it.
static DATAFILE *load_pack(const char *file, int count, int (*kind_of)(int))
{
    packfile_password(pack_password);
    DATAFILE *pack = pack_is_whole(file, count) ? load_datafile(file) : NULL;
    packfile_password(NULL);
    if (!pack)
        return NULL;
    for (int i = 0; i < count; i++) {
        int kind = kind_of(i);
        if (pack[i].type == DAT_END || (int)pack[i].type != kind || !pack[i].dat ||
            (kind == DAT_DATA && pack[i].size <= 0) ||
            (kind == DAT_BITMAP && (bitmap_color_depth(bmp(pack, i)) != 32 ||
                                    bmp(pack, i)->w < 1 || bmp(pack, i)->h < 1))) {
            unload_datafile(pack);
            return NULL;
        }
    }
    return pack;
}

static int bitmap_kind(int) { return DAT_BITMAP; }
static int general_kind(int i) { return i == OBJ_FONT ? DAT_FONT : DAT_BITMAP; }
static int sound_kind(int) { return DAT_DATA; }

bool load_detonix_images()
{
    BITMAP **sets[8] = {whitedetonix, blackdetonix, pinkdetonix, graydetonix,
                        greendetonix, reddetonix, bluedetonix, yellowdetonix};
    const pack_file *colour[8];
    int n = 0;
    for (const pack_file &p : packs)
        if (p.kind == COLOUR_PACK)
            colour[n++] = &p;
    for (const pack_file *p : colour) {
        *p->handle = load_pack(p->file, COLOUR_FRAMES, bitmap_kind);
        if (!*p->handle)
            return false;
    }
    for (int p = 0; p < 8; p++)
        for (int i = 0; i < COLOUR_FRAMES; i++)
            sets[p][i] = bmp(*colour[p]->handle, i);
    return true;
}

bool load_general_images()
{
    data3 = load_pack(first_pack(GENERAL_PACK).file, GENERAL_OBJECTS, general_kind);
    if (!data3)
        return false;
    // each picture global, and the object it takes
    const struct {
        BITMAP **global;
        int object;
    } pictures[] = {
        {&bombimage, OBJ_BOMB},
        {&brick[1], OBJ_BRICK},
        {&brick[0], OBJ_WALL},
        {&brick[2], OBJ_FLOOR},
        {&explodeimg, OBJ_FLAME},
        {&particle, OBJ_SPARK},
        {&particle2, OBJ_SPARK2},
        {&BONUS[0].image, OBJ_BONUS_FLAMES},
        {&ghost, OBJ_GHOST},
        {&intro[0], OBJ_LOGO},
        {&intro[1], OBJ_LOGO_SMALL},
        {&BONUS[1].image, OBJ_BONUS_BOMB},
        {&BONUS[2].image, OBJ_BONUS_SPEED},
        {&menu[0], OBJ_MENU},
        {&kb_image[0], OBJ_KEYS_ARROWS},
        {&kb_image[1], OBJ_KEYS_WASD},
        {&ticker[0], OBJ_MARKER_SIDE},
        {&ticker[1], OBJ_MARKER_NONE},
        {&kb_image[2], OBJ_JOYSTICK},
        {&kb_image[3], OBJ_COMPUTER},
        {&panel1, OBJ_PANEL},
        {&conversation[0], OBJ_BUBBLE0},
        {&conversation[1], OBJ_BUBBLE1},
        {&conversation[2], OBJ_BUBBLE2},
        {&conversation[3], OBJ_BUBBLE3},
        {&conversation[4], OBJ_BUBBLE4},
        {&messages[0], OBJ_CAPTION_ROUND},
        {&messages[1], OBJ_CAPTION_MATCH},
        {&messages[2], OBJ_NO_WINNER},
        {&messages[3], OBJ_PROMPT},
        {&messages[4], OBJ_CORNER},
        {&conversation[5], OBJ_BUBBLE_HELP},
    };
    for (const auto &p : pictures)
        *p.global = bmp(data3, p.object);
    font1 = (FONT *)data3[OBJ_FONT].dat;
    return true;
}

bool load_sounds()
{
    data4 = load_pack(first_pack(SOUND_PACK).file, SOUNDS, sound_kind);
    if (!data4)
        return false;
    create_sounds(data4);
    return true;
}
