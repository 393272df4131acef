// loader.cpp - the image packs and the sound pack.
//
// Objects are addressed by their place in a pack, never by name. A pack that
// is missing, written with another password, too short or holding an object
// of the wrong kind counts as unreadable: it is released and the loader
// refuses, so nothing later trips over a half-filled global.
#include <cstdint>
#include <cstdlib>
#include "main.h"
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

enum { COLOUR_FRAMES = 20, GENERAL_OBJECTS = 33, GENERAL_FONT = 11, SOUNDS = 6 };

// ------------------------------------------------------- checking a pack
//
// The library trusts every count and size inside a datafile. A pack cut short
// makes load_datafile fail half way and then release objects it never made (a
// crash), and a damaged size makes it ask for gigabytes. So a pack is read
// once through the same packfile layer, under the password, before it is
// handed over, and only a pack whose every object is whole goes to the
// library: the count, each object's sizes, and the contents of the kinds the
// library decodes itself (bitmaps and the font) add up exactly to the bytes
// the pack holds, so the library never reads past an object or allocates more
// than the pack's own size. Objects of other kinds are kept as raw blocks.

enum { MOST_OBJECTS = 4096 };

// Reads n bytes and drops them; false when the pack ends first.
static bool skip_bytes(PACKFILE *f, long n)
{
    char scratch[4096];
    while (n > 0) {
        long step = n < (long)sizeof scratch ? n : (long)sizeof scratch;
        if (pack_fread(scratch, step, f) != step)
            return false;
        n -= step;
    }
    return n == 0;
}

// A bitmap: depth, width, height, then the pixels, which fill the object.
static bool whole_bitmap(PACKFILE *f, long size)
{
    int bits = (short)pack_mgetw(f);
    long w = pack_mgetw(f), h = pack_mgetw(f);
    long per_pixel = bits == 8 ? 1 : bits == 15 || bits == 16 ? 2 : bits == 24 || bits == 32 ? 3
                     : bits == -32 ? 4 : 0;
    return per_pixel && w > 0 && h > 0 && size >= 6 && w * h * per_pixel == size - 6 &&
           skip_bytes(f, size - 6);
}

// A font in the library's current format with one-bit glyphs (the game's
// font): ranges of characters, each glyph its width, height and rows.
static bool whole_font(PACKFILE *f, long size)
{
    long left = size - 4;
    if (pack_mgetw(f) != 0)
        return false; // the older formats are not used
    long ranges = pack_mgetw(f);
    if (ranges <= 0)
        return false;
    while (ranges-- > 0) {
        int mono = pack_getc(f);
        long begin = (int32_t)pack_mgetl(f), end = (int32_t)pack_mgetl(f);
        left -= 9;
        if (mono != 1 || begin < 0 || end < begin)
            return false;
        for (long c = begin; c <= end; c++) {
            long w = pack_mgetw(f), h = pack_mgetw(f);
            left -= 4;
            if (w < 0 || h < 0 || left < 0)
                return false;
            long rows = (w + 7) / 8 * h;
            if (rows > left || !skip_bytes(f, rows))
                return false;
            left -= rows;
        }
    }
    return left == 0;
}

// One object of the given type and size (after its sizes).
static bool whole_object(PACKFILE *f, long type, long size)
{
    switch (type) {
    case DAT_BITMAP:
        return whole_bitmap(f, size);
    case DAT_FONT:
        return whole_font(f, size);
    case DAT_END:
    case DAT_FILE:
    case DAT_SAMPLE:
    case DAT_MIDI:
    case DAT_PATCH:
    case DAT_FLI:
    case DAT_RLE_SPRITE:
    case DAT_C_SPRITE:
    case DAT_XC_SPRITE:
    case DAT_PALETTE:
        return false; // kinds the game's packs never hold
    default:
        return skip_bytes(f, size); // a raw block of exactly its size
    }
}

// The whole pack under the current password: "ALL.", a count of at least
// `needed` objects, then every object (with any properties) whole and
// uncompressed, and the pack ends with the last one; properties are kept as
// raw blocks too.
static bool pack_is_whole(const char *file, int needed)
{
    PACKFILE *f = pack_fopen(file, F_READ_PACKED);
    if (!f)
        return false;
    bool ok = pack_mgetl(f) == DAT_MAGIC;
    long count = ok ? (int32_t)pack_mgetl(f) : 0;
    ok = ok && count >= needed && count <= MOST_OBJECTS;
    for (long c = 0; ok && c < count;) {
        // read as the library reads them: 32-bit signed
        long type = (int32_t)pack_mgetl(f);
        if (type == DAT_PROPERTY) {
            pack_mgetl(f); // which property
            long size = (int32_t)pack_mgetl(f);
            ok = size >= 0 && skip_bytes(f, size);
            continue;
        }
        long stored = (int32_t)pack_mgetl(f), size = (int32_t)pack_mgetl(f);
        ok = stored == size && size >= 0 && whole_object(f, type, size);
        c++;
    }
    ok = ok && pack_getc(f) == EOF; // and nothing after the last object
    pack_fclose(f);
    return ok;
}

// Loads one pack under the password and checks that its first `count`
// objects are of the expected kinds (kind_of(i) gives object i's type).
// The password is handed over only for the load and taken back after it.
static DATAFILE *load_pack(const char *file, int count, int (*kind_of)(int))
{
    packfile_password(pack_password);
    DATAFILE *pack = pack_is_whole(file, count) ? load_datafile(file) : NULL;
    packfile_password(NULL);
    if (!pack)
        return NULL;
    for (int i = 0; i < count; i++) {
        if (pack[i].type == DAT_END || (int)pack[i].type != kind_of(i) ||
            !pack[i].dat || (kind_of(i) == DAT_DATA && pack[i].size <= 0)) {
            unload_datafile(pack);
            return NULL;
        }
    }
    return pack;
}

static int bitmap_kind(int) { return DAT_BITMAP; }
static int general_kind(int i) { return i == GENERAL_FONT ? DAT_FONT : DAT_BITMAP; }
static int sound_kind(int) { return DAT_DATA; }

static BITMAP *bmp(DATAFILE *pack, int i) { return (BITMAP *)pack[i].dat; }

bool load_detonix_images()
{
    static const char *files[8] = {"pack1.dat", "pack2.dat", "pack4.dat",
                                   "pack5.dat", "pack6.dat", "pack7.dat",
                                   "pack8.dat", "pack9.dat"};
    DATAFILE **handles[8] = {&data, &data2, &data5, &data6,
                             &data7, &data8, &data9, &data10};
    for (int p = 0; p < 8; p++) {
        *handles[p] = load_pack(files[p], COLOUR_FRAMES, bitmap_kind);
        if (!*handles[p])
            return false;
    }
    BITMAP **sets[8] = {whitedetonix, blackdetonix, pinkdetonix, graydetonix,
                        greendetonix, reddetonix, bluedetonix, yellowdetonix};
    for (int p = 0; p < 8; p++)
        for (int i = 0; i < COLOUR_FRAMES; i++)
            sets[p][i] = bmp(*handles[p], i);
    return true;
}

bool load_general_images()
{
    data3 = load_pack("pack3.dat", GENERAL_OBJECTS, general_kind);
    if (!data3)
        return false;
    bombimage = bmp(data3, 0);
    brick[1] = bmp(data3, 1);
    brick[0] = bmp(data3, 2);
    brick[2] = bmp(data3, 3);
    explodeimg = bmp(data3, 4);
    particle = bmp(data3, 5);
    particle2 = bmp(data3, 6);
    BONUS[0].image = bmp(data3, 7);
    ghost = bmp(data3, 8);
    intro[0] = bmp(data3, 9);
    intro[1] = bmp(data3, 10);
    font1 = (FONT *)data3[11].dat;
    BONUS[1].image = bmp(data3, 12);
    BONUS[2].image = bmp(data3, 13);
    menu[0] = bmp(data3, 14);
    kb_image[0] = bmp(data3, 15);
    kb_image[1] = bmp(data3, 16);
    ticker[0] = bmp(data3, 17);
    ticker[1] = bmp(data3, 18);
    kb_image[2] = bmp(data3, 19);
    kb_image[3] = bmp(data3, 20);
    panel1 = bmp(data3, 21);
    for (int i = 0; i < 5; i++)
        conversation[i] = bmp(data3, 22 + i);
    for (int i = 0; i < 5; i++)
        messages[i] = bmp(data3, 27 + i);
    conversation[5] = bmp(data3, 32);
    return true;
}

bool load_sounds()
{
    data4 = load_pack("sfx.dat", SOUNDS, sound_kind);
    if (!data4)
        return false;
    create_sounds(data4);
    return true;
}
