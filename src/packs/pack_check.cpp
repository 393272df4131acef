// pack_check.cpp - a pack read once, as the library will read it, before the
// library does.
//
// The library trusts every count and size inside a datafile: a pack cut
// short makes it read on past the end and release objects it never made, a
// damaged size makes it ask for gigabytes, and a run-length sprite whose runs
// never end makes it write on past its block. So every pack goes through the
// same packfile layer, under the password, once, and the library gets only a
// pack it can read: every read it will make lies inside the object it reads
// (or, for the pack itself, inside the file), no block it will allocate is
// larger than the file could fill, nothing it decodes makes it write outside
// what it allocated, and what it loads it can draw as the game draws its
// pictures and fonts. What the library reads safely is accepted as it is,
// trailing bytes it skips included, with three exceptions: a compressed
// stream that copies bytes it never wrote (which the library expands from
// whatever its memory held), an older font in an object compressed on its
// own (the library reads such a font on past its object), and datafiles
// nested deeper than any tool makes them.
//
// The library's rules, from its datafile and packfile code, are kept here
// next to each object kind.
#include "pack_check.h"
#include <allegro.h>
#include <cstdint>

const char *pack_refusal = "";

enum {
    MOST_NESTING = 32,  // datafiles inside datafiles, deeper than any tool makes
    RING = 4096,        // the library's compression window
    MOST_EXPANSION = 9, // a compressed byte gives at most this many
    // what the library allocates for itself whatever the pack holds (its
    // buffers, a font's table of 224 glyphs): a block the file cannot have
    // asked for is larger than this plus what the file could fill
    OWN_BLOCKS = 65536,
    OLD_GLYPHS = 224, // an older font's glyphs, from the space on
    RLE_EOL_16 = 0xF81F,
    RLE_EOL_15 = 0x7C1F,
    RLE_EOL_32 = 0x00FF00FF,
};

// Why the pack is refused; false, so a check can end with `return refuse(...)`.
static bool refuse(const char *why)
{
    if (!*pack_refusal)
        pack_refusal = why;
    return false;
}

int64_t pack_largest_block;

static bool fits(int64_t bytes)
{
    return bytes >= 0 && bytes <= pack_largest_block;
}

// The bytes of one object (or of the whole pack) as the library reads them:
// from the layer below, or expanded from a compressed stream. `todo` bytes
// are left: a read past them fails, and so does every read after a failure.
// The library takes an object's size from its second size field, and reads
// a compressed object until it has expanded that many bytes; the first
// field (the bytes stored) it never reads, and neither does this.
class pack_bytes
{
  public:
    // The pack itself: at most `most` bytes.
    pack_bytes(PACKFILE *pack, int64_t most) : todo(most), pack(pack) {}
    // An object of `size` bytes in `from`, compressed on its own or not
    // (or, `whole`, the pack itself expanded from the file's bytes).
    pack_bytes(pack_bytes &from, int64_t size, bool packed, bool whole = false)
        : todo(size), from(&from), packed(packed), object_packed(packed && !whole)
    {
    }
    int64_t todo;

    int getc()
    {
        if (failed || todo <= 0) {
            failed = true;
            return EOF;
        }
        int c = pack ? pack_getc(pack) : packed ? expand() : from->getc();
        if (c == EOF)
            failed = true;
        else
            todo--;
        return c;
    }
    // Big-endian words and longs (a long as the library's 32 bits, unsigned
    // here: each caller reads it as the library's field does), and the
    // little-endian ones of the run-length sprites and samples.
    uint32_t mgetw() { return bytes(2, true); }
    uint32_t mgetl() { return bytes(4, true); }
    uint32_t igetw() { return bytes(2, false); }
    uint32_t igetl() { return bytes(4, false); }
    // Reads n bytes the library reads (or skips) and does not look at.
    bool skip(int64_t n)
    {
        if (n < 0 || n > todo)
            return fail();
        if (!packed && from && from->pack) {
            // a plain object straight from the pack: in blocks
            char scratch[4096];
            while (n > 0 && !failed) {
                long step = n < (int64_t)sizeof scratch ? (long)n : (long)sizeof scratch;
                if (pack_fread(scratch, step, from->pack) != step)
                    return fail();
                from->todo -= step;
                todo -= step;
                n -= step;
            }
            return !failed;
        }
        while (n-- > 0 && !failed)
            getc();
        return !failed;
    }
    bool ok() const { return !failed; }
    // As pack_feof: the object's last byte has been read.
    bool at_end() const { return todo == 0; }
    // Some stream this object lies in is compressed on its own.
    bool in_compressed() const { return object_packed || (from && from->in_compressed()); }
    bool fail()
    {
        failed = true;
        return false;
    }

  private:
    PACKFILE *pack = NULL;   // the pack itself, for the outermost reader
    pack_bytes *from = NULL; // the bytes this object is stored in
    bool packed = false, object_packed = false;
    bool failed = false;
    // the expansion: flag bits of the current group, the window, a copy under
    // way, and how many bytes it has written (the library leaves the window's
    // last 18 bytes unset until it writes them: a copy from one of those
    // gives what its memory held, so such a stream is refused)
    unsigned flags = 0;
    unsigned char ring[RING] = {};
    int at = RING - 18, copy = 0, copy_from = 0, written = 0;

    uint32_t bytes(int n, bool big_endian)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; i++) {
            uint32_t c = (uint32_t)getc() & 0xFF;
            v = big_endian ? v << 8 | c : v | c << (8 * i);
        }
        return failed ? 0 : v;
    }
    int expand()
    {
        if (copy == 0) {
            if (!(flags & 0x100)) {
                int c = from->getc();
                if (c == EOF)
                    return EOF;
                flags = (unsigned)c | 0xFF00;
            }
            bool literal = flags & 1;
            flags >>= 1;
            int a = from->getc();
            if (a == EOF)
                return EOF;
            if (literal) {
                written += written < RING;
                return ring[at++ & (RING - 1)] = (unsigned char)a;
            }
            int b = from->getc();
            if (b == EOF)
                return EOF;
            copy_from = a | (b & 0xF0) << 4;
            copy = (b & 0x0F) + 3;
        }
        copy--;
        int from_at = copy_from++ & (RING - 1);
        if (from_at >= RING - 18 && from_at - (RING - 18) >= written)
            return refuse("a compressed stream that copies bytes it never wrote"), EOF;
        written += written < RING;
        unsigned char c = ring[from_at];
        return ring[at++ & (RING - 1)] = c;
    }
};

static bool whole_objects(pack_bytes &in, int depth, int64_t needed = 0);

// ------------------------------------------------------------- pictures

// What the library makes of a stored depth (negative: with alpha) at the
// game's depth of 32 bits: the bytes it reads a pixel, or -1 for a depth it
// cannot convert (it gives up on those, leaking the picture). Depth 0 it
// "converts" to itself: an 8-bit picture whose pixels it never reads.
static int stored_pixel_bytes(int bits)
{
    switch (bits) {
    case 0:
        return 0;
    case 8:
        return 1;
    case 15:
    case 16:
        return 2;
    case 24:
    case 32:
        return 3;
    case -32:
        return 4;
    default:
        return -1;
    }
}

// The blocks the library allocates for a w x h picture of the given bytes
// a pixel: its header with the table of its rows (at least two), and its
// pixels.
static bool picture_fits(int64_t w, int64_t h, int64_t per_pixel)
{
    return fits((int64_t)sizeof(BITMAP) + (int64_t)sizeof(unsigned char *) * (h > 2 ? h : 2)) &&
           fits(w * h * per_pixel);
}

// The blocks of the run-length copy the library makes of a w x h picture at
// 32 bits: at most a count and a pixel for each pixel and an end mark for
// each row, a long each, built in a scratch block that grows in steps of
// 1 kB, then copied behind the sprite's header.
static bool run_length_copy_fits(int64_t w, int64_t h)
{
    int64_t bytes = (2 * w + 1) * h * 4;
    return fits(bytes + 1023) && fits((int64_t)sizeof(RLE_SPRITE) + bytes);
}

// A bitmap (and a compiled sprite, stored the same way and kept as a
// run-length copy): depth, width, height, then its pixels. The library
// reads it into a picture of the stored depth, then converts that to one of
// the game's. Any size loads, none at all included.
static bool whole_bitmap(pack_bytes &in, bool compiled)
{
    int per_pixel = stored_pixel_bytes((int16_t)in.mgetw());
    int64_t w = in.mgetw(), h = in.mgetw();
    if (!in.ok())
        return refuse("a picture's header lies past its object");
    if (per_pixel < 0)
        return refuse("a picture of a depth the library cannot convert");
    if (!picture_fits(w, h, 4) || (compiled && !run_length_copy_fits(w, h)))
        return refuse("a picture larger than the pack could fill");
    return in.skip(w * h * per_pixel) || refuse("a picture's pixels run past its object");
}

// A run-length sprite: depth, width, height, the size of its block in
// memory, then its rows of runs, each row ending in the end mark. The library
// copies an 8-bit block as it is; the other depths it reads run by run into
// the block until each row's end mark, with no bound but the mark. Every
// depth but 0 and 32 it then converts by drawing the sprite into a picture
// of its width and height: the drawing walks the rows of the block and reads
// a mark where it expects one. A sprite it does not convert it keeps as its
// header and block, whatever its width and height.
static bool whole_rle_sprite(pack_bytes &in)
{
    int bits = (int16_t)in.mgetw();
    int64_t w = in.mgetw(), h = in.mgetw();
    int64_t block = (int32_t)in.mgetl();
    if (!in.ok())
        return refuse("a run-length sprite's header lies past its object");
    bool alpha = bits < 0;
    int depth = alpha ? -bits : bits;
    // depth 0 it "converts" to itself, reading nothing: a block it never fills
    if (!(depth == 0 || depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32) ||
        (alpha && depth != 32))
        return refuse("a run-length sprite of a depth the library cannot convert");
    // the library allocates the sprite's header and the block together: a
    // negative block leaves the header without room, and it writes it anyway
    if (block < 0)
        return refuse("a run-length sprite with a negative block, no room for its header");
    bool converted = depth != 0 && depth != 32;
    // (converted: drawn into a picture of its own depth, copied to one of
    // the game's, and made a run-length sprite again)
    if (!fits((int64_t)sizeof(RLE_SPRITE) + block) ||
        (converted && !(picture_fits(w, h, 4) && run_length_copy_fits(w, h))))
        return refuse("a run-length sprite larger than the pack could fill");
    if (depth == 0)
        return true;
    if (depth == 8) {
        // the block as stored; the conversion then walks its rows (unless
        // the sprite has no width or height: then it draws nothing): a count
        // byte, then as many pixels when it is positive, 0 ending the row
        int64_t used = 0;
        for (int64_t y = 0; w > 0 && y < h; y++)
            for (;;) {
                if (used >= block)
                    return refuse("a run-length sprite's rows run past its block");
                int c = (int8_t)in.getc();
                used++;
                if (c == 0)
                    break;
                if (c > 0 && (used + c > block || !in.skip(c)))
                    return refuse("a run-length sprite's rows run past its block");
                used += c > 0 ? c : 0;
            }
        return (in.ok() && in.skip(block - used)) ||
               refuse("a run-length sprite's block runs past its object");
    }
    // one word (or long) of the block for each count, pixel and end mark
    const int64_t word = depth <= 16 ? 2 : 4;
    const int64_t per_pixel = depth <= 16 ? 2 : alpha ? 4 : 3;
    int64_t used = 0;
    for (int64_t y = 0; y < h; y++)
        for (;;) {
            int64_t c;
            bool eol;
            if (word == 2) {
                uint32_t v = in.igetw();
                c = (int16_t)v;
                eol = v == RLE_EOL_16;
                // a 15-bit block ends its rows with another mark: a count
                // that equals it would end the row for the drawing
                if (depth == 15 && v == RLE_EOL_15)
                    return refuse("a 15-bit run-length sprite's count reads as a row's end");
            } else {
                uint32_t v = in.igetl();
                c = (int32_t)v;
                eol = v == RLE_EOL_32;
            }
            used += word;
            if (!in.ok() || used > block)
                return refuse("a run-length sprite's runs run past its block or object");
            if (eol)
                break;
            if (c > 0) {
                used += c * word;
                if (used > block || !in.skip(c * per_pixel))
                    return refuse("a run-length sprite's runs run past its block or object");
            }
        }
    return true;
}

// ---------------------------------------------------------------- fonts

// A font's glyph in colour (bytes_a_pixel 1 for 8-bit) or one bit a pixel
// (0): width, height, then its rows. The library keeps a one-bit glyph as
// its header (its size) and its rows, an 8-bit one as a picture, and
// converts one of any other depth to the game's.
static bool whole_glyph(pack_bytes &in, int per_pixel)
{
    int64_t w = in.mgetw(), h = in.mgetw();
    if (!in.ok())
        return refuse("a glyph's size lies past its font");
    // the library keeps a one-bit glyph's width and height as 16-bit signed
    // numbers, and draws it row by row until it has drawn its height, each
    // row pixel by pixel until it has drawn its width: one with no width
    // but some height, or a size past 32767 (negative there), it draws on
    // without end
    int16_t kept_w = (int16_t)w, kept_h = (int16_t)h;
    if (per_pixel == 0 && (kept_h < 0 || (kept_h > 0 && kept_w <= 0)))
        return refuse("a one-bit glyph of no width or of a size past 32767, "
                      "which the library draws without end");
    int64_t bytes = per_pixel ? w * h * per_pixel : (w + 7) / 8 * h;
    if (per_pixel ? !picture_fits(w, h, per_pixel == 1 ? 1 : 4)
                  : !fits((int64_t)sizeof(FONT_GLYPH) + bytes))
        return refuse("a glyph larger than the pack could fill");
    return in.skip(bytes) || refuse("a glyph runs past its font");
}

// A font in the current format: ranges of glyphs, one bit a pixel (mark 1
// or 255) or in colour (mark 0 or 8 for 8 bits, else the depth). The library
// mixes up the glyphs of a font with ranges of both kinds (it draws and
// releases all of them as the last range's kind), and leaves the font with
// no kind at all when there is no range: both are refused.
static bool whole_ranges(pack_bytes &in)
{
    int64_t ranges = in.mgetw();
    if (!in.ok() || ranges == 0)
        return refuse("a font with no ranges of glyphs");
    int kind = -1;
    while (ranges-- > 0) {
        int mark = in.getc();
        // the library keeps the range's ends, and their distance, as ints
        int32_t begin = (int32_t)in.mgetl();
        int32_t end = (int32_t)(in.mgetl() + 1u);
        int64_t count = (int32_t)((uint32_t)end - (uint32_t)begin);
        if (!in.ok())
            return refuse("a font's range lies past its object");
        bool mono = mark == 1 || mark == 255;
        int per_pixel = mono ? 0 : mark == 0 ? 1 : stored_pixel_bytes(mark);
        if (!mono && per_pixel <= 0)
            return refuse("a font's range of a depth the library cannot read");
        if (kind >= 0 && kind != mono)
            return refuse("a font that mixes one-bit and colour ranges");
        kind = mono;
        if (count < 0 || !fits(8 * count))
            return refuse("a font's range larger than the pack could fill");
        for (int64_t c = 0; c < count; c++)
            if (!whole_glyph(in, mono ? 0 : per_pixel))
                return false;
    }
    return true;
}

// A font: the current format (height 0), or an older one: 224 glyphs 8
// pixels wide and `height` rows high (a positive height), or up to 224
// 8-bit glyphs one after another (a negative height), as many as the object
// holds; the library gives the missing ones blank glyphs 8 pixels wide and
// as tall as the tallest. The library reads an older font in an object
// compressed on its own past the object's end: such a font is refused.
static bool whole_font(pack_bytes &in)
{
    int height = (int16_t)in.mgetw();
    if (!in.ok())
        return refuse("a font's height lies past its object");
    if (height == 0)
        return whole_ranges(in);
    if (in.in_compressed())
        return refuse("an older font in an object compressed on its own");
    if (height > 0)
        return in.skip((int64_t)OLD_GLYPHS * height) ||
               refuse("an older font shorter than its 224 glyphs");
    int64_t tallest = 0;
    int glyphs = 0;
    for (; glyphs < OLD_GLYPHS && !in.at_end(); glyphs++) {
        int64_t w = in.mgetw(), h = in.mgetw();
        if (!in.ok())
            return refuse("a glyph's size lies past its font");
        if (!picture_fits(w, h, 1) || !in.skip(w * h))
            return refuse("a glyph runs past its font");
        tallest = h > tallest ? h : tallest;
    }
    return glyphs == OLD_GLYPHS || picture_fits(8, tallest, 1) ||
           refuse("an older font's blank glyphs larger than the pack could fill");
}

// --------------------------------------------------------- sound and data

// A sample: bits (negative for stereo), frequency, length in frames, data:
// one byte a value at 8 bits, two at any other.
static bool whole_sample(pack_bytes &in)
{
    int bits = (int16_t)in.mgetw();
    in.mgetw();
    int64_t frames = in.mgetl();
    if (!in.ok())
        return refuse("a sample's header lies past its object");
    int64_t values = frames * (bits < 0 ? 2 : 1),
            bytes = values * (bits == 8 || bits == -8 ? 1 : 2);
    if (!fits(bytes))
        return refuse("a sample larger than the pack could fill");
    return in.skip(bytes) || refuse("a sample's data runs past its object");
}

// A MIDI piece: divisions, then 32 tracks, each its length and its bytes (a
// length not above 0 holds none).
static bool whole_midi(pack_bytes &in)
{
    in.mgetw();
    for (int t = 0; t < 32; t++) {
        int64_t len = (int32_t)in.mgetl();
        if (!in.ok())
            return refuse("a MIDI track lies past its object");
        if (len > 0 && !in.skip(len))
            return refuse("a MIDI track runs past its object");
    }
    return true;
}

// One object of the given type, its contents in `in`. Kinds the library
// does not decode (data, palettes, anything else) it reads as a block of the
// object's size, and so does the caller.
static bool whole_object(pack_bytes &in, int32_t type, int depth)
{
    switch (type) {
    case DAT_BITMAP:
        return whole_bitmap(in, false);
    case DAT_C_SPRITE:
    case DAT_XC_SPRITE:
        return whole_bitmap(in, true);
    case DAT_RLE_SPRITE:
        return whole_rle_sprite(in);
    case DAT_FONT:
        return whole_font(in);
    case DAT_SAMPLE:
        return whole_sample(in);
    case DAT_MIDI:
        return whole_midi(in);
    case DAT_FILE:
        if (depth >= MOST_NESTING)
            return refuse("datafiles nested deeper than any tool makes them");
        return whole_objects(in, depth + 1);
    case DAT_END:
        // the library looks for a reader of this type among its free
        // slots, which have it, and calls the empty one
        return refuse("an object of the type that ends a list");
    default:
        return fits(in.todo) || refuse("a block larger than the pack could fill");
    }
}

// A datafile's objects: the count, then each object with any properties
// before it. Each object's bytes are read (and the rest skipped) as the
// library reads them; what follows the last object it never reads.
static bool whole_objects(pack_bytes &in, int depth, int64_t needed)
{
    int64_t count = (int32_t)in.mgetl();
    if (!in.ok())
        return refuse("a datafile's count lies past its end");
    if (count < needed)
        return refuse("fewer objects than the layout needs");
    if (count < 0 || !fits((int64_t)sizeof(DATAFILE) * (count + 1)))
        return refuse("a datafile's count beyond what the pack could hold");
    for (int64_t c = 0; c < count;) {
        int32_t type = (int32_t)in.mgetl();
        if (!in.ok())
            return refuse("an object's header lies past the datafile's end");
        if (type == DAT_PROPERTY) {
            in.mgetl(); // which property
            int64_t size = (int32_t)in.mgetl();
            // the library allocates a property's bytes and one more for the
            // end of its text, and writes that end at the size: with a
            // size of -1, one byte before a block of none
            if (in.ok() && size == -1)
                return refuse(
                    "a property of size -1, whose end the library writes before its block");
            if (!in.ok() || size < 0 || size > in.todo || !fits(size + 1))
                return refuse("a property that claims more than the pack holds");
            if (!in.skip(size))
                return refuse("a property runs past the datafile's end");
            continue;
        }
        in.mgetl(); // the bytes stored, which the library does not read
        int64_t size = (int32_t)in.mgetl();
        bool packed = size < 0;
        size = packed ? -size : size;
        // a claim past what the stream can still give is refused at once
        if (!in.ok() || size > (packed ? MOST_EXPANSION : 1) * in.todo || size > (int64_t)INT32_MAX)
            return refuse("an object that claims more than the pack holds");
        pack_bytes object(in, size, packed);
        if (!whole_object(object, type, depth))
            return false;
        // the library skips what the object's reader left
        if (!object.skip(object.todo))
            return refuse("an object runs past the datafile's end");
        c++;
    }
    return true;
}

bool pack_is_whole(const char *file, int needed)
{
    pack_refusal = "";
    int64_t file_bytes = file_size_ex(file);
    PACKFILE *f = pack_fopen(file, F_READ_PACKED);
    if (!f)
        return refuse("no pack, or another password");
    // a pack compressed as a whole expands at most this much; it is
    // expanded here from the file's bytes (the layer below the library's
    // expansion), so that a stream that copies bytes it never wrote is seen
    pack_largest_block = MOST_EXPANSION * file_bytes + OWN_BLOCKS;
    bool whole_packed = (f->normal.flags & PACKFILE_FLAG_PACK) && f->normal.parent;
    pack_bytes file_itself(whole_packed ? f->normal.parent : f, MOST_EXPANSION * file_bytes);
    pack_bytes expanded(file_itself, MOST_EXPANSION * file_bytes, true, true);
    pack_bytes &pack = whole_packed ? expanded : file_itself;
    bool ok = pack.mgetl() == (uint32_t)DAT_MAGIC || refuse("not a datafile");
    ok = ok && whole_objects(pack, 0, needed);
    pack_fclose(f);
    return ok;
}
