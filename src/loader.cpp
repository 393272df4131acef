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
// library decodes (bitmaps, sprites, fonts, samples, music, palettes and
// nested datafiles) add up exactly to the bytes the pack holds, so the library
// never reads past an object or allocates more than the object expands to.
// Objects the library compresses one by one are expanded here as it expands
// them, and must give exactly the size they claim. Objects of other kinds are
// kept as raw blocks.

enum {
    MOST_OBJECTS = 4096,
    MOST_NESTING = 32, // datafiles inside datafiles, deeper than any tool makes
    RING = 4096,       // the library's compression window
    MOST_EXPANSION = 9 // a compressed byte gives at most this many
};

// The bytes of one object (or of the whole pack) as the library reads them:
// straight from the layer below, or expanded from a compressed stream that
// owns exactly `raw` bytes of it. Reading past the end fails, and so does
// every read after a failure.
class object_bytes {
public:
    explicit object_bytes(PACKFILE *pack) : left(-1), pack(pack), from(NULL), raw(-1), packed(false)
    {
    }
    object_bytes(object_bytes &from, long stored, long size, bool packed)
        : left(size), pack(NULL), from(&from), raw(stored), packed(packed)
    {
    }
    long left; // bytes the object still holds (-1: up to the end of the pack)

    int getc()
    {
        if (failed || left == 0) {
            failed = true;
            return EOF;
        }
        int c = packed ? expand() : below();
        if (c == EOF)
            failed = true;
        else if (left > 0)
            left--;
        return c;
    }
    long mgetw()
    {
        int a = getc(), b = getc();
        return failed ? EOF : a << 8 | b; // EOF: the object ended, never shifted
    }
    long mgetl()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v = v << 8 | (uint32_t)getc();
        return (int32_t)v; // read as the library reads them: 32-bit signed
    }
    bool skip(long n)
    {
        if (n < 0 || (left >= 0 && n > left))
            return fail();
        if (!packed && pack == NULL && from->pack) {
            // a plain object straight from the pack: read in blocks
            char scratch[4096];
            while (n > 0) {
                long step = n < (long)sizeof scratch ? n : (long)sizeof scratch;
                if (raw < step || pack_fread(scratch, step, from->pack) != step)
                    return fail();
                raw -= step;
                left -= step;
                n -= step;
            }
            return true;
        }
        while (n-- > 0)
            getc();
        return !failed;
    }
    // The object was read to its last byte and its stream to its end.
    bool finished() const { return !failed && left == 0 && raw == 0 && copy == 0; }
    bool ok() const { return !failed; }
    // Some stream this object lies in is compressed on its own.
    bool in_compressed() const { return packed || (from && from->in_compressed()); }
    bool at_pack_end() { return pack_getc(pack) == EOF; }

private:
    PACKFILE *pack;     // the pack itself, for the outermost reader
    object_bytes *from; // the bytes this object is stored in
    long raw;           // stored bytes of this object not read yet
    bool packed;
    bool failed = false;
    bool fail()
    {
        failed = true;
        return false;
    }
    // the expansion: flag bits of the current group, the window, a copy under way
    unsigned flags = 0;
    unsigned char ring[RING] = {};
    int at = RING - 18, copy = 0, copy_from = 0;

    // One stored byte of this object.
    int below()
    {
        if (pack)
            return pack_getc(pack);
        if (raw <= 0)
            return EOF;
        raw--;
        return from->getc();
    }
    int expand()
    {
        if (copy == 0) {
            if (!(flags & 0x100)) {
                int c = below();
                if (c == EOF)
                    return EOF;
                flags = (unsigned)c | 0xFF00;
            }
            bool literal = flags & 1;
            flags >>= 1;
            int a = below();
            if (a == EOF)
                return EOF;
            if (literal)
                return ring[at++ & (RING - 1)] = (unsigned char)a;
            int b = below();
            if (b == EOF)
                return EOF;
            copy_from = a | (b & 0xF0) << 4;
            copy = (b & 0x0F) + 3;
        }
        copy--;
        unsigned char c = ring[copy_from++ & (RING - 1)];
        return ring[at++ & (RING - 1)] = c;
    }
};

static bool whole_objects(object_bytes &in, long count, int depth);

// Bytes per pixel of a stored depth, 0 for none the library knows.
static long bytes_per_pixel(int bits)
{
    return bits == 8 ? 1 : bits == 15 || bits == 16 ? 2 : bits == 24 || bits == 32 ? 3
         : bits == -32 ? 4 : 0;
}

// A bitmap (and the compiled sprites, stored the same way): depth, width,
// height, then the pixels, which fill the object.
static bool whole_bitmap(object_bytes &in)
{
    long size = in.left;
    long per_pixel = bytes_per_pixel((short)in.mgetw());
    long w = in.mgetw(), h = in.mgetw();
    return in.ok() && per_pixel && w > 0 && h > 0 && w * h * per_pixel == size - 6 &&
           in.skip(size - 6);
}

// A run-length sprite: depth, width, height, then a block of its stated size.
static bool whole_rle_sprite(object_bytes &in)
{
    long size = in.left;
    long per_pixel = bytes_per_pixel((short)in.mgetw());
    in.mgetw();
    in.mgetw();
    long block = in.mgetl();
    return in.ok() && per_pixel && block >= 0 && block == size - 10 && in.skip(block);
}

// One glyph: width, height, then its rows, one bit a pixel (per_pixel 0) or
// per_pixel bytes a pixel.
static bool whole_glyph(object_bytes &in, long per_pixel)
{
    long w = in.mgetw(), h = in.mgetw();
    return in.ok() && in.skip(per_pixel ? w * h * per_pixel : (w + 7) / 8 * h);
}

// A font: the current format (ranges of glyphs, one-bit or in colour), or one of
// the older ones: 95 glyphs 8 pixels wide and `height` rows high, or 95
// proportional 8-bit glyphs. The library crashes reading an older font from
// an object compressed on its own: such a font is refused.
static bool whole_font(object_bytes &in)
{
    enum { OLD_GLYPHS = 95 };
    long height = (short)in.mgetw();
    if (height != 0 && in.in_compressed())
        return false;
    if (height > 0)
        return in.ok() && in.skip(OLD_GLYPHS * height) && in.left == 0;
    if (height == -1) {
        for (int c = 0; c < OLD_GLYPHS; c++)
            if (!whole_glyph(in, 1))
                return false;
        return in.left == 0;
    }
    long ranges = in.mgetw();
    if (height != 0 || ranges <= 0)
        return false;
    while (ranges-- > 0) {
        int mono = in.getc();
        long begin = in.mgetl(), end = in.mgetl();
        // 1: one bit a pixel; else the glyphs' colour depth, 0 for 8
        long per_pixel = mono == 1 ? 0 : bytes_per_pixel(mono == 0 ? 8 : mono);
        if (!in.ok() || (mono != 1 && per_pixel == 0) || begin < 0 || end < begin)
            return false;
        // every glyph takes 4 bytes at least: a range cannot outgrow the object
        for (long c = begin; c <= end; c++)
            if (!whole_glyph(in, per_pixel))
                return false;
    }
    return in.left == 0;
}

// A sample: bits (negative for stereo), frequency, length in frames, data.
static bool whole_sample(object_bytes &in)
{
    long size = in.left;
    long bits = (short)in.mgetw();
    in.mgetw();
    long frames = in.mgetl();
    long channels = bits < 0 ? 2 : 1;
    bits = bits < 0 ? -bits : bits;
    return in.ok() && (bits == 8 || bits == 16) && frames >= 0 &&
           frames <= (size - 8) / channels / (bits / 8) &&
           frames * channels * (bits / 8) == size - 8 && in.skip(size - 8);
}

// A MIDI piece: divisions, then 32 tracks, each its length and its bytes.
static bool whole_midi(object_bytes &in)
{
    in.mgetw();
    for (int t = 0; t < 32; t++) {
        long len = in.mgetl();
        if (!in.ok() || !in.skip(len))
            return false;
    }
    return in.left == 0;
}

// One object of the given type, its contents in `in`.
static bool whole_object(object_bytes &in, long type, int depth)
{
    switch (type) {
    case DAT_BITMAP:
    case DAT_C_SPRITE:
    case DAT_XC_SPRITE:
        return whole_bitmap(in);
    case DAT_RLE_SPRITE:
        return whole_rle_sprite(in);
    case DAT_FONT:
        return whole_font(in);
    case DAT_SAMPLE:
        return whole_sample(in);
    case DAT_MIDI:
        return whole_midi(in);
    case DAT_PALETTE:
        return in.left == PAL_SIZE * 4 && in.skip(in.left);
    case DAT_FILE: {
        long count = in.mgetl();
        return in.ok() && depth < MOST_NESTING && whole_objects(in, count, depth + 1) &&
               in.left == 0;
    }
    case DAT_END:
        return false; // it would end the pack where objects still follow
    default:
        return in.skip(in.left); // a raw block of exactly its size
    }
}

// `count` objects (each with any properties) in `in`, each whole; a
// compressed one expands to exactly its size.
static bool whole_objects(object_bytes &in, long count, int depth)
{
    if (count < 0 || count > MOST_OBJECTS)
        return false;
    for (long c = 0; c < count;) {
        long type = in.mgetl();
        if (!in.ok())
            return false;
        if (type == DAT_PROPERTY) {
            in.mgetl(); // which property
            long size = in.mgetl();
            if (!in.ok() || !in.skip(size))
                return false;
            continue;
        }
        long stored = in.mgetl(), size = in.mgetl();
        bool packed = size < 0;
        size = packed ? -size : size;
        if (!in.ok() || stored < 0 || (in.left >= 0 && stored > in.left) ||
            (packed ? size > stored * MOST_EXPANSION : size != stored))
            return false;
        object_bytes object(in, stored, size, packed);
        if (!whole_object(object, type, depth) || !object.finished())
            return false;
        c++;
    }
    return true;
}

// The whole pack under the current password: "ALL.", a count of at least
// `needed` objects, then every object whole, and the pack ends with the last.
static bool pack_is_whole(const char *file, int needed)
{
    PACKFILE *f = pack_fopen(file, F_READ_PACKED);
    if (!f)
        return false;
    object_bytes pack(f);
    bool ok = pack.mgetl() == DAT_MAGIC;
    long count = ok ? pack.mgetl() : 0;
    ok = ok && count >= needed && whole_objects(pack, count, 0) && pack.at_pack_end();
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
