// Packs the library's own tools write in every valid way load as the game's
// do: objects compressed one by one, fonts in the older fixed formats or in
// colour, objects of other kinds after the game's own. Damaged copies of
// those ways are still refused: a compressed object that expands to more or
// less than it claims, a stream cut short, a font that claims more than it
// holds.
#include "bomb.h"
#include "fuzz/pack_case.h"
#include "harness.h"
#include "loader.h"
#include "pack_check.h"
#include "main.h"
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const char *COLOUR_PACKS[] = {"pack1.dat", "pack2.dat", "pack4.dat", "pack5.dat",
                              "pack6.dat", "pack7.dat", "pack8.dat", "pack9.dat"};

// Each pack's loader.
bool (*loader_of(const std::string &pack))()
{
    if (pack == "pack3.dat")
        return load_general_images;
    if (pack == "sfx.dat")
        return load_sounds;
    return load_detonix_images;
}

// Scratch folder with every pack of the game, one of them replaced.
struct PacksWith : ScratchDir {
    PacksWith()
    {
        for (const char *p : COLOUR_PACKS)
            add_pack(p);
        add_pack("pack3.dat");
        add_pack("sfx.dat");
    }
};

class PackFormats : public testing::Test
{
  protected:
    void SetUp() override { unload_packs(); }
    void TearDown() override { unload_packs(); }
};

// ------------------------------------------- packs written by the dat tool

// What a loaded pack gives the game, object by object, for comparing a
// pack written another way with the game's own.
struct Contents {
    std::vector<std::string> objects;
};

Contents contents_of(DATAFILE *pack, int count)
{
    Contents c;
    for (int i = 0; i < count; i++) {
        std::ostringstream o;
        o << pack[i].type << ":";
        if (pack[i].type == DAT_BITMAP) {
            BITMAP *b = (BITMAP *)pack[i].dat;
            o << b->w << "x" << b->h << ":";
            for (int y = 0; y < b->h; y++)
                for (int x = 0; x < b->w; x++)
                    o << getpixel(b, x, y) << ",";
        } else if (pack[i].type == DAT_FONT) {
            FONT *f = (FONT *)pack[i].dat;
            o << text_height(f) << ":" << text_length(f, "Round 12 Wining Score");
        } else {
            o << std::string((const char *)pack[i].dat, pack[i].size);
        }
        c.objects.push_back(o.str());
    }
    return c;
}

// The pack's objects the game uses, loaded from DATA_DIR.
Contents game_contents(const std::string &pack, int count)
{
    ScratchDir d;
    d.add_pack(pack);
    packfile_password(pack_password);
    DATAFILE *dat = load_datafile(pack.c_str());
    packfile_password(NULL);
    Contents c;
    if (dat) {
        c = contents_of(dat, count);
        unload_datafile(dat);
    }
    return c;
}

int count_of(const std::string &pack)
{
    return pack == "pack3.dat" ? 33 : pack == "sfx.dat" ? 6 : 20;
}

DATAFILE *handle_of(const std::string &pack)
{
    static const std::pair<const char *, DATAFILE **> handles[] = {
        {"pack1.dat", &data},   {"pack2.dat", &data2}, {"pack3.dat", &data3}, {"pack4.dat", &data5},
        {"pack5.dat", &data6},  {"pack6.dat", &data7}, {"pack7.dat", &data8}, {"pack8.dat", &data9},
        {"pack9.dat", &data10}, {"sfx.dat", &data4}};
    for (auto &h : handles)
        if (pack == h.first)
            return *h.second;
    return NULL;
}

// Every pack with its objects compressed one by one, pack3 with a colour
// font, and pack3 and the sound pack with objects of every other kind after
// the game's: each loads, and gives the game what its own pack gives (the
// colour font apart, whose glyphs are other pictures).
TEST_F(PackFormats, PacksTheDatToolWritesLoad)
{
    struct Case {
        const char *folder, *pack;
        bool same_font;
    } cases[] = {
        {"objects", "pack1.dat", true},     {"objects", "pack2.dat", true},
        {"objects", "pack3.dat", true},     {"objects", "pack4.dat", true},
        {"objects", "pack5.dat", true},     {"objects", "pack6.dat", true},
        {"objects", "pack7.dat", true},     {"objects", "pack8.dat", true},
        {"objects", "pack9.dat", true},     {"objects", "sfx.dat", true},
        {"colourfont", "pack3.dat", false}, {"morekinds", "pack3.dat", true},
        {"morekinds", "sfx.dat", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.folder) + "/" + c.pack);
        Contents want = game_contents(c.pack, count_of(c.pack));
        ASSERT_EQ(want.objects.size(), (size_t)count_of(c.pack));
        {
            PacksWith d;
            d.add_pack(c.pack, std::string(TEST_PACK_DIR) + "/" + c.folder);
            ASSERT_TRUE(loader_of(c.pack)()) << "refused";
            Contents got = contents_of(handle_of(c.pack), count_of(c.pack));
            for (int i = 0; i < count_of(c.pack); i++) {
                if (i == 11 && !c.same_font && std::string(c.pack) == "pack3.dat") {
                    EXPECT_EQ(((DATAFILE *)handle_of(c.pack))[i].type, (uint32_t)DAT_FONT);
                    continue;
                }
                EXPECT_EQ(got.objects[i], want.objects[i]) << "object " << i;
            }
        }
        unload_packs();
    }
}

// The extra objects really are of the other kinds (the tool wrote what the
// test packs say), so the check above saw each kind.
TEST_F(PackFormats, ExtraKindsAreThere)
{
    PacksWith d;
    d.add_pack("pack3.dat", std::string(TEST_PACK_DIR) + "/morekinds");
    ASSERT_TRUE(load_general_images());
    std::vector<int> kinds;
    for (DATAFILE *o = data3 + 33; o->type != DAT_END; o++)
        kinds.push_back((int)o->type);
    for (int kind : {DAT_SAMPLE, DAT_MIDI, DAT_PALETTE, DAT_RLE_SPRITE, DAT_C_SPRITE, DAT_BITMAP,
                     DAT_DATA, DAT_FILE})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end())
            << "kind " << std::string((const char *)&kind, 4);
    unload_packs();
    d.add_pack("pack3.dat", std::string(TEST_PACK_DIR) + "/colourfont");
    ASSERT_TRUE(load_general_images());
    EXPECT_TRUE(is_color_font(font1)) << "a colour font";
}

// ----------------------------------- packs written with the library's calls

// Big-endian fields, as datafiles hold them.
std::string be16(int v)
{
    return {(char)(v >> 8), (char)v};
}
std::string be32(uint32_t v)
{
    return {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
}

uint32_t get_be32(const std::string &s, size_t at)
{
    return (uint32_t)(unsigned char)s[at] << 24 | (uint32_t)(unsigned char)s[at + 1] << 16 |
           (uint32_t)(unsigned char)s[at + 2] << 8 | (uint32_t)(unsigned char)s[at + 3];
}

struct Object {
    uint32_t type;
    std::string bytes;
    bool compressed;
};

// The objects of one of the game's packs (written uncompressed).
std::vector<Object> objects_of(const std::string &pack)
{
    std::string raw = decoded_pack(std::string(DATA_DIR) + "/" + pack, pack_password);
    std::vector<Object> objects;
    size_t at = 8;
    for (uint32_t i = 0, n = get_be32(raw, 4); i < n; i++) {
        uint32_t size = get_be32(raw, at + 8);
        objects.push_back({get_be32(raw, at), raw.substr(at + 12, size), false});
        at += 12 + size;
    }
    return objects;
}

// Writes a datafile with the library's packfile calls, each object in a
// chunk of its own, compressed or not, as the tools write them.
void write_pack(const std::string &path, const std::vector<Object> &objects)
{
    packfile_password(pack_password);
    PACKFILE *f = pack_fopen(path.c_str(), F_WRITE_NOPACK);
    ASSERT_NE(f, nullptr);
    pack_mputl(DAT_MAGIC, f);
    pack_mputl((long)objects.size(), f);
    for (const Object &o : objects) {
        pack_mputl((long)o.type, f);
        PACKFILE *chunk = pack_fopen_chunk(f, o.compressed);
        pack_fwrite(o.bytes.data(), (long)o.bytes.size(), chunk);
        pack_fclose_chunk(chunk);
    }
    pack_fclose(f);
    packfile_password(NULL);
}

// The pack written with the library's calls, decoded under the password:
// for editing the sizes the chunks were given.
std::string decoded(const std::string &path)
{
    return decoded_pack(path, pack_password);
}

void encode(const std::string &path, const std::string &raw)
{
    packfile_password(pack_password);
    PACKFILE *f = pack_fopen(path.c_str(), F_WRITE_NOPACK);
    pack_fwrite(raw.data(), (long)raw.size(), f);
    pack_fclose(f);
    packfile_password(NULL);
}

// Where the headers of the objects lie in decoded contents.
std::vector<size_t> headers_of(const std::string &raw)
{
    std::vector<size_t> at;
    size_t p = 8;
    for (uint32_t i = 0, n = get_be32(raw, 4); i < n && p + 12 <= raw.size(); i++) {
        at.push_back(p);
        p += 12 + get_be32(raw, p + 4);
    }
    return at;
}

// The glyphs the library reads of an older font: 224, from the space.
const int OLD_GLYPHS = 224;

// A font of fixed 8-pixel glyphs `height` rows high: a box round each.
std::string fixed_font(int height, int glyphs = OLD_GLYPHS)
{
    std::string s = be16(height);
    for (int c = 0; c < glyphs; c++)
        for (int r = 0; r < height; r++)
            s += (char)(r == 0 || r == height - 1 ? 0xFF : 0x81);
    return s;
}

// A font of proportional 8-bit glyphs, glyph c (c + 1) % 9 + 2 pixels wide;
// the library gives the glyphs it does not hold blank ones.
std::string proportional_font(int height, int glyphs = 95)
{
    std::string s = be16(-1);
    for (int c = 0; c < glyphs; c++) {
        int w = (c + 1) % 9 + 2;
        s += be16(w) + be16(height) + std::string(w * height, (char)1);
    }
    return s;
}

// The current format with two colour ranges (their depth in the byte that
// says 1 for mono; 0 is the older way to say 8), glyphs 6 and 9 pixels wide.
std::string colour_font(int depth = 0)
{
    int per_pixel = depth == 16 ? 2 : depth == 32 ? 3 : 1;
    std::string s = be16(0) + be16(2);
    s += std::string(1, (char)depth) + be32(32) + be32(79);
    for (int c = 32; c <= 79; c++)
        s += be16(6) + be16(12) + std::string(6 * 12 * per_pixel, (char)(c % 200 + 1));
    s += std::string(1, (char)depth) + be32(80) + be32(126);
    for (int c = 80; c <= 126; c++)
        s += be16(9) + be16(12) + std::string(9 * 12 * per_pixel, (char)0xA5);
    return s;
}

// pack3 with its font replaced, the others as the game's; every object
// compressed one by one if asked.
void write_pack3(const std::string &font, bool compressed)
{
    std::vector<Object> objects = objects_of("pack3.dat");
    objects[11].bytes = font;
    for (Object &o : objects)
        o.compressed = compressed;
    write_pack("pack3.dat", objects);
}

// How a pack is written: objects as they are, each compressed on its own,
// or the whole pack compressed.
enum Writing { PLAIN, OBJECTS_COMPRESSED, PACK_COMPRESSED };

void write_pack3(const std::string &font, Writing how)
{
    write_pack3(font, how == OBJECTS_COMPRESSED);
    if (how == PACK_COMPRESSED) {
        std::string raw = decoded("pack3.dat");
        packfile_password(pack_password);
        PACKFILE *f = pack_fopen("pack3.dat", F_WRITE_PACKED);
        pack_fwrite(raw.data(), (long)raw.size(), f);
        pack_fclose(f);
        packfile_password(NULL);
    }
}

// Every font format loads and is what it says, written every way; except
// that an older font in an object compressed on its own is refused: the
// library crashes on it.
TEST_F(PackFormats, FontsInEveryFormatLoad)
{
    int round = 0; // "Round 1" in proportional glyphs: R o u n d space 1
    for (char ch : std::string("Round 1"))
        round += (ch - 32 + 1) % 9 + 2;
    const struct {
        const char *name;
        std::string bytes;
        bool older;
        int height, round_width; // of "Round 1"
    } cases[] = {
        {"8 x 8", fixed_font(8), true, 8, 7 * 8},
        {"8 x 16", fixed_font(16), true, 16, 7 * 8},
        {"8 x 8 and a byte the library skips", fixed_font(8) + "x", true, 8, 7 * 8},
        {"proportional", proportional_font(14), true, 14, round},
        {"proportional, every glyph", proportional_font(14, OLD_GLYPHS), true, 14, round},
        // R, o, u, n and d in the second range, the space and 1 in the first
        {"colour", colour_font(), false, 12, 5 * 9 + 2 * 6},
        {"8-bit colour", colour_font(8), false, 12, 5 * 9 + 2 * 6},
        {"16-bit colour", colour_font(16), false, 12, 5 * 9 + 2 * 6},
        {"32-bit colour", colour_font(32), false, 12, 5 * 9 + 2 * 6},
    };
    const char *ways[] = {"plain", "objects compressed", "pack compressed"};
    for (Writing how : {PLAIN, OBJECTS_COMPRESSED, PACK_COMPRESSED})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + ways[how]);
            {
                PacksWith d;
                write_pack3(c.bytes, how);
                if (c.older && how == OBJECTS_COMPRESSED) {
                    EXPECT_FALSE(load_general_images());
                    EXPECT_EQ(data3, nullptr);
                    continue;
                }
                ASSERT_TRUE(load_general_images()) << "refused";
                EXPECT_EQ(text_height(font1), c.height);
                EXPECT_EQ(text_length(font1, "Round 1"), c.round_width);
                // the game writes with it
                textout_ex(buffer, font1, "Round 1", 275, 198, makecol(0, 0, 100), -1);
            }
            unload_packs();
        }
}

// Cut or stretched fonts of each format are refused.
TEST_F(PackFormats, FontsClaimingMoreOrLessThanTheyHoldAreRefused)
{
    std::string fixed = fixed_font(8), prop = proportional_font(14), colour = colour_font();
    std::string wide_glyph = prop, tall_range = colour, odd_mono = colour;
    wide_glyph.replace(2, 2, be16(4000)); // first glyph 4000 pixels wide
    tall_range.replace(4 + 1 + 4, 4, be32(0x7FFFFFF0));
    odd_mono[4] = 7;
    const std::pair<const char *, std::string> cases[] = {
        {"8 x 8 one byte short", fixed.substr(0, fixed.size() - 1)},
        {"8 x 8 of 95 glyphs", fixed_font(8, 95)},
        {"height 0 with no ranges", be16(0) + be16(0)},
        {"proportional one byte short", prop.substr(0, prop.size() - 1)},
        {"proportional glyph wider than the font", wide_glyph},
        {"range running to the end of numbers", tall_range},
        {"range neither mono nor colour", odd_mono},
        {"colour one byte short", colour.substr(0, colour.size() - 1)},
        {"proportional glyphs that run past the font", be16(-2) + fixed.substr(2)},
    };
    for (bool compressed : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.first) + (compressed ? ", compressed" : ""));
            {
                PacksWith d;
                write_pack3(c.second, compressed);
                EXPECT_FALSE(load_general_images());
                EXPECT_EQ(data3, nullptr);
            }
            unload_packs();
        }
}

// Compressed objects whose sizes do not match what they expand to, or whose
// stream is cut or runs on, are refused before the library sees them. The
// bytes the object says it stores the library never reads: whatever they
// say, the pack loads.
TEST_F(PackFormats, CompressedObjectsMustExpandToTheirSize)
{
    {
        PacksWith d;
        write_pack3(objects_of("pack3.dat")[11].bytes, true);
        ASSERT_TRUE(load_general_images()) << "the compressed pack itself loads";
    }
    unload_packs();
    ScratchDir made;
    write_pack3(objects_of("pack3.dat")[11].bytes, true);
    const std::string good = decoded("pack3.dat");
    const std::vector<size_t> at = headers_of(good);
    ASSERT_EQ(at.size(), 33u);
    ASSERT_LT((int32_t)get_be32(good, at[0] + 8), 0) << "written compressed";

    struct Case {
        const char *name;
        size_t object;
        std::function<void(std::string &, size_t)> edit;
        bool loads;
    };
    auto claim = [](int64_t delta) {
        return [delta](std::string &s, size_t h) {
            int32_t size = (int32_t)get_be32(s, h + 8);
            s.replace(h + 8, 4, be32((uint32_t)(int32_t)(size - delta)));
        };
    };
    const Case cases[] = {
        {"bitmap claims one byte more", 0, claim(1), false},
        {"bitmap claims one byte less", 0, claim(-1), false},
        {"bitmap claims a gigabyte", 0, claim(1 << 30), false},
        {"font claims one byte more", 11, claim(1), false},
        {"last object claims a megabyte more", 32, claim(1 << 20), false},
        {"stream cut by a byte", 5,
         [](std::string &s, size_t h) {
             uint32_t stored = get_be32(s, h + 4);
             s.replace(h + 4, 4, be32(stored - 1));
             s.erase(h + 12 + stored - 1, 1);
         },
         false},
        {"stream runs on by a byte", 5,
         [](std::string &s, size_t h) {
             uint32_t stored = get_be32(s, h + 4);
             s.replace(h + 4, 4, be32(stored + 1));
             s.insert(h + 12 + stored, 1, '\0');
         },
         false},
        {"stored size past the pack", 32,
         [](std::string &s, size_t h) { s.replace(h + 4, 4, be32(get_be32(s, h + 4) + 100)); },
         true},
        {"stored size negative", 3,
         [](std::string &s, size_t h) { s.replace(h + 4, 4, be32(0xFFFFFFF0u)); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = good;
        c.edit(bad, at[c.object]);
        {
            PacksWith d;
            encode("pack3.dat", bad);
            EXPECT_EQ(load_general_images(), c.loads) << pack_refusal;
            EXPECT_EQ(data3 != nullptr, c.loads);
        }
        unload_packs();
    }
}

// Nested datafiles: objects inside are checked as the outer ones, and
// nesting past 32 levels is refused.
TEST_F(PackFormats, NestedDatafilesAreCheckedInside)
{
    std::vector<Object> game = objects_of("pack3.dat");
    auto nested = [&](const std::string &inner_object, uint32_t inner_count) {
        return Object{DAT_FILE, be32(inner_count) + inner_object, false};
    };
    std::string sound = std::string("DATA") + be32(5) + be32(5) + "sound";
    std::string cut = std::string("DATA") + be32(5) + be32(9) + "sound";
    auto nest = [](int levels) {
        std::string deep = be32(0);
        for (int level = 1; level < levels; level++)
            deep =
                be32(1) + "FILE" + be32((uint32_t)deep.size()) + be32((uint32_t)deep.size()) + deep;
        return deep;
    };
    const struct {
        const char *name;
        Object extra;
        bool loads;
    } cases[] = {
        {"one sound inside", nested(sound, 1), true},
        {"inner sizes that disagree", nested(cut, 1), false},
        {"one object more counted than held", nested(sound, 2), false},
        {"twenty levels deep", Object{DAT_FILE, nest(20), false}, true},
        // deeper than any tool writes: refused before the library recurses
        {"forty levels deep", Object{DAT_FILE, nest(40), false}, false},
    };
    for (const auto &c : cases)
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (compressed ? ", compressed" : ""));
            {
                PacksWith d;
                std::vector<Object> objects = game;
                objects.push_back(c.extra);
                objects.back().compressed = compressed;
                write_pack("pack3.dat", objects);
                EXPECT_EQ(load_general_images(), c.loads);
            }
            unload_packs();
        }
}

// ------------------------------------- the check against the library's bounds

// A run-length sprite as the library's grabber writes it: depth (-32 with
// alpha), width, height, the block's size in memory, then each row's runs
// (little-endian counts, solid runs positive with their pixels, skips
// negative) and the row's end mark. `rows` holds the runs of each row: a
// positive count n takes the next n pixels of `colours`, a negative one
// skips.
std::string rle_sprite(int depth, int w, const std::vector<std::vector<int>> &rows,
                       const std::vector<uint32_t> &colours, int slack = 0)
{
    bool alpha = depth == -32, wide = depth == 24 || depth == 32 || alpha;
    int word = wide ? 4 : 2, eight = depth == 8;
    auto count = [&](int32_t v) {
        std::string s;
        for (int i = 0; i < (eight ? 1 : word); i++)
            s += (char)(v >> (8 * i));
        return s;
    };
    std::string runs;
    size_t next = 0;
    int block = 0;
    for (const auto &row : rows) {
        for (int n : row) {
            runs += count(n);
            block += eight ? 1 : word;
            for (int i = 0; i < n; i++, next++) {
                uint32_t c = colours[next % colours.size()];
                if (eight)
                    runs += (char)c;
                else if (!wide)
                    runs += {(char)c, (char)(c >> 8)};
                else {
                    runs += {(char)(c >> 16), (char)(c >> 8), (char)c};
                    if (alpha)
                        runs += (char)(c >> 24);
                }
                block += eight ? 1 : word;
            }
        }
        runs += eight ? std::string(1, '\0') : count(wide ? 0x00FF00FF : 0xF81F);
        block += eight ? 1 : word;
    }
    return be16(depth) + be16(w) + be16((int)rows.size()) + be32(block + slack) + runs;
}

// Cases of the issue: pack3 with one object more after its layout, or with
// one of its objects edited, and whether the library can load it as the
// check reads it. Refused packs are checked alone (the library may crash on
// them); packs that load go to the library and must give what they hold.
TEST_F(PackFormats, PacksAreCheckedAsTheLibraryReadsThem)
{
    const uint32_t RED = 0xFF2010, BLUE = 0x1020F0;
    auto big = [](uint32_t v) { return be32(v); };
    struct Case {
        const char *name;
        Object extra;
        bool loads;
        const char *why; // part of the refusal
    };
    // rows enough that a picture 65535 wide is larger than pack3 could fill
    const std::vector<std::vector<int>> tall(64, {1});
    // what pack3 as it is could fill: a sprite more than a few bytes larger
    // is refused whatever it holds
    int64_t could_fill;
    {
        PacksWith d;
        write_pack("pack3.dat", objects_of("pack3.dat"));
        packfile_password(pack_password);
        ASSERT_TRUE(pack_is_whole("pack3.dat", 33)) << pack_refusal;
        packfile_password(NULL);
        could_fill = pack_largest_block;
    }
    std::string font = objects_of("pack3.dat")[11].bytes;
    // a font of one range holding one one-bit glyph of w x h
    auto one_bit_glyph = [&](int w, int h) {
        return Object{DAT_FONT,
                      be16(0) + be16(1) + "\x01" + big(87) + big(87) + be16(w) + be16(h) +
                          std::string((size_t)(w + 7) / 8 * h, '\x55'),
                      false};
    };
    std::string mixed = be16(0) + be16(2) + std::string(1, '\1') + big(32) + big(32) + be16(8) +
                        be16(1) + "\xff" + std::string(1, '\0') + big(33) + big(33) + be16(1) +
                        be16(1) + "\x07";
    const Case cases[] = {
        // the crash the old check let through: four zero bytes of runs, none
        // of them ending a row
        {"16-bit run-length sprite of four zero bytes",
         {DAT_RLE_SPRITE, be16(16) + be16(1) + be16(1) + be32(4) + std::string(4, '\0'), false},
         false,
         "run"},
        {"32-bit run-length sprite without alpha, 3 bytes a pixel",
         {DAT_RLE_SPRITE, rle_sprite(32, 4, {{-1, 2, -1}, {3}}, {RED, BLUE}), false},
         true,
         ""},
        {"24-bit run-length sprite",
         {DAT_RLE_SPRITE, rle_sprite(24, 3, {{2}, {-1, 1}}, {RED, BLUE}), false},
         true,
         ""},
        {"32-bit run-length sprite with alpha",
         {DAT_RLE_SPRITE, rle_sprite(-32, 2, {{2}}, {0x80FF2010u}), false},
         true,
         ""},
        {"16-bit run-length sprite",
         {DAT_RLE_SPRITE, rle_sprite(16, 3, {{3}, {-2, 1}}, {0xF800, 0x001F}), false},
         true,
         ""},
        {"8-bit run-length sprite",
         {DAT_RLE_SPRITE, rle_sprite(8, 3, {{3}, {-2, 1}}, {7, 9}), false},
         true,
         ""},
        {"run-length sprite with a block larger than its runs",
         {DAT_RLE_SPRITE, rle_sprite(32, 2, {{2}}, {RED}, 64), false},
         true,
         ""},
        {"run-length sprite whose runs outgrow its block",
         {DAT_RLE_SPRITE, rle_sprite(32, 2, {{2}}, {RED}, -4), false},
         false,
         "block"},
        {"16-bit run-length sprite whose runs outgrow its block by a word",
         {DAT_RLE_SPRITE, rle_sprite(16, 2, {{2}}, {0xF800}, -2), false},
         false,
         "block"},
        {"run-length sprite asking half as much again as the pack could fill",
         {DAT_RLE_SPRITE, rle_sprite(32, 2, {{2}}, {RED}, (int)(could_fill * 3 / 2)), false},
         false,
         "larger"},
        {"8-bit run-length sprite whose last row has no end",
         {DAT_RLE_SPRITE, be16(8) + be16(2) + be16(2) + be32(3) + "\x01\x05" + std::string(1, '\0'),
          false},
         false,
         "block"},
        // the library writes the sprite's header past a block of 16 - 1 bytes
        {"run-length sprite with a block of -1 bytes and no width",
         {DAT_RLE_SPRITE, be16(8) + be16(0) + be16(1) + big(0xFFFFFFFFu), false},
         false,
         "no room for its header"},
        {"run-length sprite of depth 0, whose block the library never fills",
         {DAT_RLE_SPRITE, be16(0) + be16(3) + be16(2) + big(12), false},
         true,
         ""},
        // no picture of their size is made: only the header and block are kept
        {"run-length sprite of depth 0, 65535 x 65535",
         {DAT_RLE_SPRITE, be16(0) + be16(65535) + be16(65535) + big(12), false},
         true,
         ""},
        {"32-bit run-length sprite 65535 wide",
         {DAT_RLE_SPRITE, rle_sprite(32, 65535, tall, {RED}), false},
         true,
         ""},
        // converted through a picture of its size, which the pack cannot fill
        {"16-bit run-length sprite 65535 wide",
         {DAT_RLE_SPRITE, rle_sprite(16, 65535, tall, {0xF800}), false},
         false,
         "larger"},
        {"8-bit run-length sprite with no width, whose rows the library never walks",
         {DAT_RLE_SPRITE, be16(8) + be16(0) + be16(31) + big(0), false},
         true,
         ""},
        {"run-length sprite cut inside its runs",
         {DAT_RLE_SPRITE, rle_sprite(16, 3, {{3}}, {1}).substr(0, 16), false},
         false,
         "run"},
        {"15-bit run-length sprite with a count that reads as a row's end",
         {DAT_RLE_SPRITE, be16(15) + be16(1) + be16(1) + be32(4) + "\x1f\x7c\x1f\xf8", false},
         false,
         "end"},
        {"property claiming 0x7FFFFFFF bytes",
         {DAT_PROPERTY, big(0x7FFFFFFF), false},
         false,
         "property"},
        // the library writes the end of its text at the size
        {"property of size -1", {DAT_PROPERTY, big(0xFFFFFFFFu), false}, false, "before its block"},
        {"font with a one-bit and a colour range", {DAT_FONT, mixed, false}, false, "mixes"},
        {"font with no range", {DAT_FONT, be16(0) + be16(0), false}, false, "no ranges"},
        // the library loads it, but draws its glyph on without end
        {"font with a one-bit glyph of no width", one_bit_glyph(0, 20), false, "no width"},
        {"font with a one-bit glyph of no width and one row", one_bit_glyph(0, 1), false,
         "no width"},
        {"font with a one-bit glyph of no size", one_bit_glyph(0, 0), true, ""},
        // the library keeps a one-bit glyph's size as 16-bit signed numbers
        {"font with a one-bit glyph 65535 wide and one row", one_bit_glyph(65535, 1), false,
         "past 32767"},
        {"font with a one-bit glyph 8 wide and 32768 rows", one_bit_glyph(8, 32768), false,
         "past 32767"},
        // kept as its rows, a bit a pixel: four bytes a pixel of it would be
        // more than the pack could fill
        {"font with a one-bit glyph 32767 wide and 120 rows", one_bit_glyph(32767, 120), true, ""},
        {"second copy of the game's font", {DAT_FONT, font, false}, true, ""},
        {"object of the type that ends a list",
         {(uint32_t)DAT_END, "abcd", false},
         false,
         "ends a list"},
        {"picture of no pixels", {DAT_BITMAP, be16(32) + be16(0) + be16(0), false}, true, ""},
        {"picture and bytes the library skips",
         {DAT_BITMAP, be16(-32) + be16(1) + be16(1) + "rgba" + "more", false},
         true,
         ""},
        {"picture of depth 0, whose pixels the library never reads",
         {DAT_BITMAP, be16(0) + be16(2) + be16(2), false},
         true,
         ""},
        {"picture of 4 bits a pixel",
         {DAT_BITMAP, be16(4) + be16(2) + be16(2) + "ab", false},
         false,
         "depth"},
        {"picture of 65535 x 65535 pixels",
         {DAT_BITMAP, be16(32) + be16(65535) + be16(65535) + "rgb", false},
         false,
         "larger"},
        {"8-bit stereo sample",
         {DAT_SAMPLE, be16(-8) + be16(22050) + big(3) + "lrlrlr", false},
         true,
         ""},
        {"sample claiming 2^31 frames",
         {DAT_SAMPLE, be16(8) + be16(22050) + big(1u << 31), false},
         false,
         "sample"},
        {"MIDI piece whose tracks are all empty or negative",
         {DAT_MIDI,
          be16(96) + big(0xFFFFFFFFu) +
              [&] {
                  std::string t;
                  for (int i = 1; i < 32; i++)
                      t += big(0);
                  return t;
              }(),
          false},
         true,
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            PacksWith d;
            std::vector<Object> objects = objects_of("pack3.dat");
            if (c.extra.type == DAT_PROPERTY) {
                // a property's header then its size (the case's bytes), before
                // the last object
                write_pack("pack3.dat", objects);
                std::string raw = decoded("pack3.dat");
                size_t last = headers_of(raw).back();
                raw.insert(last, "prop" + std::string("NAME") + c.extra.bytes + "x");
                encode("pack3.dat", raw);
            } else {
                objects.push_back(c.extra);
                write_pack("pack3.dat", objects);
            }
            packfile_password(pack_password);
            bool whole = pack_is_whole("pack3.dat", 33);
            packfile_password(NULL);
            ASSERT_EQ(whole, c.loads) << pack_refusal;
            if (!c.loads) {
                EXPECT_NE(std::string(pack_refusal).find(c.why), std::string::npos)
                    << "refused for another reason: " << pack_refusal;
                continue;
            }
            ASSERT_TRUE(load_general_images());
            DATAFILE &extra = data3[33];
            ASSERT_EQ(extra.type, c.extra.type);
            draw_as_the_game(&extra, buffer); // what the game does with it
            RLE_SPRITE *rle = (RLE_SPRITE *)extra.dat;
            if (extra.type == DAT_RLE_SPRITE && (rle->color_depth == 0 || rle->w == 0)) {
                // nothing to draw, but the size its header gives
                const std::string &b = c.extra.bytes;
                EXPECT_EQ(rle->w, (unsigned char)b[2] << 8 | (unsigned char)b[3]);
                EXPECT_EQ(rle->h, (unsigned char)b[4] << 8 | (unsigned char)b[5]);
            } else if (extra.type == DAT_RLE_SPRITE) {
                // what it holds, drawn as the library draws it
                RLE_SPRITE *s = (RLE_SPRITE *)extra.dat;
                BITMAP *b = create_bitmap_ex(32, s->w, s->h);
                clear_to_color(b, makecol32(1, 2, 3));
                draw_rle_sprite(b, s, 0, 0);
                int solid = 0;
                for (int y = 0; y < b->h; y++)
                    for (int x = 0; x < b->w; x++)
                        solid += getpixel(b, x, y) != makecol32(1, 2, 3);
                EXPECT_GT(solid, 0);
                if (std::string(c.name).find("3 bytes") != std::string::npos) {
                    EXPECT_EQ(pixel(b, 1, 0), (Rgb{0xFF, 0x20, 0x10}));
                    EXPECT_EQ(pixel(b, 2, 0), (Rgb{0x10, 0x20, 0xF0}));
                    EXPECT_EQ(getpixel(b, 0, 0), makecol32(1, 2, 3));
                    EXPECT_EQ(solid, 5);
                }
                destroy_bitmap(b);
            }
        }
        unload_packs();
    }
}

// The library's expansion leaves the last 18 bytes of its window unset until
// it writes them: a stream that copies from them expands to whatever memory
// held, so it is refused, in an object compressed on its own and in a pack
// compressed as a whole; a copy from the window's zeros is fine.
TEST_F(PackFormats, CompressedStreamsCopyOnlyWhatTheyWrote)
{
    // a group of flags (0: every item a copy), then copies of 3 from 4090
    // (unset) or from 0 (zeros)
    const std::string unset = std::string("\0\xfa\xf0", 3), zeros = std::string(3, '\0');
    for (const auto &stream : {unset, zeros}) {
        bool loads = stream == zeros;
        SCOPED_TRACE(loads ? "copies zeros" : "copies unset bytes");
        {
            PacksWith d;
            write_pack("pack3.dat", objects_of("pack3.dat"));
            std::string raw = decoded("pack3.dat");
            raw += "DATA" + be32(3) + be32((uint32_t)-3) + stream;
            raw.replace(4, 4, be32(34));
            encode("pack3.dat", raw);
            EXPECT_EQ(load_general_images(), loads) << pack_refusal;
            if (loads)
                EXPECT_EQ(std::string((const char *)data3[33].dat, 3), zeros);
            else
                EXPECT_STREQ(pack_refusal, "a compressed stream that copies bytes it never wrote");
        }
        unload_packs();
        // a pack compressed as a whole, without a password: "ALL." and the
        // count's first byte as they are (a group of five literals), then
        // the count's last three bytes copied
        ScratchDir d;
        std::string file = "slh!" + std::string("\x1f", 1) + "ALL." + std::string(1, '\0') +
                           (loads ? zeros.substr(1) : std::string("\xf3\xf0", 2));
        std::ofstream("whole.dat", std::ios::binary) << file;
        packfile_password(NULL);
        EXPECT_EQ(pack_is_whole("whole.dat", 0), loads) << pack_refusal;
        if (loads) {
            DATAFILE *dat = load_datafile("whole.dat");
            ASSERT_NE(dat, nullptr);
            EXPECT_EQ(dat[0].type, (uint32_t)DAT_END) << "an empty datafile";
            unload_datafile(dat);
        }
    }
}

// Layout pictures the library loads but the game cannot draw: one with no
// pixels (the game stretches its tiles onto cells), and the 8-bit picture
// the library makes of depth 0 (its stretch reads such a picture as 32-bit).
TEST_F(PackFormats, LayoutPicturesAreThirtyTwoBitsWithAPixelAtLeast)
{
    const std::pair<const char *, std::string> cases[] = {
        {"no pixels", be16(32) + be16(0) + be16(30)},
        {"depth 0", be16(0) + be16(30) + be16(30)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        {
            PacksWith d;
            std::vector<Object> objects = objects_of("pack3.dat");
            objects[3].bytes = c.second;
            write_pack("pack3.dat", objects);
            packfile_password(pack_password);
            EXPECT_TRUE(pack_is_whole("pack3.dat", 33)) << pack_refusal;
            packfile_password(NULL);
            EXPECT_FALSE(load_general_images());
            EXPECT_EQ(data3, nullptr);
        }
        unload_packs();
    }
}

} // namespace
