// Damaged packs: every pack of the game, cut short, with bytes flipped, written
// with another password, missing objects, holding objects of the wrong kind,
// an empty file or a folder in its place. The real loader runs on each copy in
// a process of its own, so that a crash, a hang or a sanitizer report counts
// as one failed copy and the others still run. Each copy must end refused; a
// byte flipped inside pixel or sound data, or in a header where it leaves
// bytes the library skips (a smaller picture), may still load (a valid pack
// with a different picture) and is counted apart, but the loaded pack must
// draw.
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "harness.h"
#include "bomb.h"
#include "loader.h"
#include "sfx.h"
#include "main.h"

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ASAN 1
#include <sanitizer/lsan_interface.h>
// A damaged size must not make the library ask for gigabytes: under the
// sanitizer such a request is reported (and fails the copy) instead of
// being served.
extern "C" const char *__asan_default_options() { return "max_allocation_size_mb=1024"; }
#else
#define UNDER_ASAN 0
#endif

namespace {

const char *COLOUR_PACKS[] = {"pack1.dat", "pack2.dat", "pack4.dat", "pack5.dat",
                              "pack6.dat", "pack7.dat", "pack8.dat", "pack9.dat"};

struct Pack {
    const char *file;
    bool (*loader)();
    bool colour; // one of the eight colour packs (all are put in place)
};

const Pack PACKS[] = {
    {"pack1.dat", load_detonix_images, true}, {"pack2.dat", load_detonix_images, true},
    {"pack3.dat", load_general_images, false}, {"pack4.dat", load_detonix_images, true},
    {"pack5.dat", load_detonix_images, true},  {"pack6.dat", load_detonix_images, true},
    {"pack7.dat", load_detonix_images, true},  {"pack8.dat", load_detonix_images, true},
    {"pack9.dat", load_detonix_images, true},  {"sfx.dat", load_sounds, false},
};

void PrintTo(const Pack &p, std::ostream *os) { *os << p.file; }

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void spill(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

// The pack's contents after the packfile header, as the library decodes them
// under the password.
std::string decoded(const std::string &path, const char *password)
{
    packfile_password(password);
    PACKFILE *f = pack_fopen(path.c_str(), F_READ_PACKED);
    std::string raw;
    if (f) {
        for (int c; (c = pack_getc(f)) != EOF;)
            raw += (char)c;
        pack_fclose(f);
    }
    packfile_password(NULL);
    return raw;
}

// Writes decoded contents as a pack with the library's own writer.
void encode(const std::string &path, const std::string &raw, const char *password,
            bool compressed = false)
{
    packfile_password(password);
    PACKFILE *f = pack_fopen(path.c_str(), compressed ? F_WRITE_PACKED : F_WRITE_NOPACK);
    if (f) {
        pack_fwrite(raw.data(), (long)raw.size(), f);
        pack_fclose(f);
    }
    packfile_password(NULL);
}

uint32_t be32(const std::string &s, size_t at)
{
    return (uint32_t)(unsigned char)s[at] << 24 | (uint32_t)(unsigned char)s[at + 1] << 16 |
           (uint32_t)(unsigned char)s[at + 2] << 8 | (uint32_t)(unsigned char)s[at + 3];
}

void put_be32(std::string &s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        s[at + i] = (char)(v >> (24 - 8 * i));
}

std::string be32_bytes(uint32_t v)
{
    std::string s(4, '\0');
    put_be32(s, 0, v);
    return s;
}

// Where each object lies in the decoded contents: "ALL.", the count, then
// per object its type, two sizes and its data (the packs have no properties).
struct Object {
    size_t header, data, end; // offsets into the decoded contents
    uint32_t type;
};

std::vector<Object> objects_of(const std::string &raw)
{
    std::vector<Object> objects;
    size_t at = 8;
    for (uint32_t i = 0, n = be32(raw, 4); i < n; i++) {
        Object o;
        o.header = at;
        o.type = be32(raw, at);
        o.data = at + 12;
        o.end = o.data + be32(raw, at + 8);
        objects.push_back(o);
        at = o.end;
    }
    return objects;
}

// What the copy did, as the process running the loader reports it.
enum Outcome { REFUSED, LOADED, FAILED };

const int EXIT_REFUSED = 10, EXIT_LOADED = 11, EXIT_LEAKED = 12, EXIT_OUT_OF_MEMORY = 13;

// Every picture and the font of the loaded packs go through the drawing calls.
void draw_everything()
{
    BITMAP **colour[] = {whitedetonix, blackdetonix, pinkdetonix, graydetonix,
                         greendetonix, reddetonix, bluedetonix, yellowdetonix};
    set_alpha_blender();
    for (BITMAP **set : colour)
        for (int i = 0; i < 20; i++)
            if (set[i])
                draw_trans_sprite(buffer, set[i], 10, 10);
    if (data3)
        for (int i = 0; i < 33; i++)
            if (i != 11)
                draw_trans_sprite(buffer, (BITMAP *)data3[i].dat, 0, 0);
    if (font1)
        textout_ex(buffer, font1, "Round 12 Wining Score", 5, 5, makecol(0, 0, 100), -1);
}

class BadPacks : public testing::TestWithParam<Pack> {
protected:
    void SetUp() override
    {
        unload_packs();
        // the other colour packs the loader opens stand in as packs of 20
        // one-pixel frames: valid, and quick to load for every copy
        std::string tiny = "ALL." + be32_bytes(20);
        for (int i = 0; i < 20; i++)
            tiny += "BMP " + be32_bytes(10) + be32_bytes(10) + std::string("\xff\xe0\0\1\0\1", 6) +
                    "\x10\x20\x30\xff";
        for (const char *p : COLOUR_PACKS)
            encode(p, tiny, pack_password);
        good = slurp(std::string(DATA_DIR) + "/" + pack().file);
        raw = decoded(std::string(DATA_DIR) + "/" + pack().file, pack_password);
        ASSERT_GT(raw.size(), 12u);
        objects = objects_of(raw);
        ASSERT_EQ(objects.back().end, raw.size());
        // the library's writer makes the very same file from the contents,
        // so copies rebuilt from edited contents differ only in the edit
        encode("roundtrip.dat", raw, pack_password);
        ASSERT_EQ(slurp("roundtrip.dat"), good);
        // the sound pack's objects are also decoded as sounds, on a device
        // that plays into nothing
        with_sound = std::string(pack().file) == "sfx.dat";
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override
    {
        unload_packs();
        std::printf("%s: %d copies tried, %d refused, %d loaded (harmless), %d failed\n",
                    pack().file, tried, refused, harmless, (int)failures.size());
        RecordProperty("copies_tried", tried);
        RecordProperty("refused", refused);
        RecordProperty("loaded_harmless", harmless);
        RecordProperty("failed", (int)failures.size());
    }

    const Pack &pack() const { return GetParam(); }

    // Runs the loader in a child process on whatever lies at the pack's
    // place now; the child reports what happened through its exit status.
    Outcome run_loader(std::string &report)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        pid_t pid = fork();
        if (pid == 0) {
            int log = open("child.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(log, 1);
            dup2(log, 2);
            alarm(30); // a copy that hangs the loader ends here
#if !UNDER_ASAN
            // no sanitizer to report a huge request: cap the address space,
            // and a request the cap refuses shows as ENOMEM
            rlimit cap = {(rlim_t)3 << 30, (rlim_t)3 << 30};
            setrlimit(RLIMIT_AS, &cap);
#endif
            unload_packs();
            if (with_sound)
                fmod_initialize();
            *allegro_errno = 0;
            bool ok = pack().loader();
            int code = ok ? EXIT_LOADED : EXIT_REFUSED;
            if (!ok && *allegro_errno == ENOMEM)
                code = EXIT_OUT_OF_MEMORY;
            if (ok)
                draw_everything();
            unload_packs();
#if UNDER_ASAN
            if (check_leaks && __lsan_do_recoverable_leak_check())
                code = EXIT_LEAKED;
#endif
            _exit(code);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
            report = "still loading after 30 s";
            return FAILED;
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == EXIT_REFUSED)
            return REFUSED;
        if (WIFEXITED(status) && WEXITSTATUS(status) == EXIT_LOADED)
            return LOADED;
        std::ostringstream why;
        if (WIFSIGNALED(status))
            why << "killed by signal " << WTERMSIG(status);
        else if (WEXITSTATUS(status) == EXIT_OUT_OF_MEMORY)
            why << "refused only because a huge allocation failed";
        else if (WEXITSTATUS(status) == EXIT_LEAKED)
            why << "leaked memory";
        else
            why << "exit status " << WEXITSTATUS(status);
        std::string log = slurp("child.log");
        if (!log.empty())
            why << "\n" << log.substr(0, 1500);
        report = why.str();
        return FAILED;
    }

    // One copy: `place` puts it at the pack's place. must_refuse: a copy
    // whose damage no valid pack shows (every cut, every header byte).
    void attempt(const std::string &name, bool must_refuse,
                 const std::function<void()> &place)
    {
        // clear the place: a file, or a folder holding the pack
        std::string target = pack().file;
        unlink((target + "/" + target).c_str());
        rmdir(target.c_str());
        unlink(target.c_str());
        place();
        tried++;
        check_leaks = tried % 16 == 1; // the leak scan is slow: every 16th copy
        std::string report;
        Outcome outcome = run_loader(report);
        if (outcome == REFUSED) {
            refused++;
        } else if (outcome == LOADED && !must_refuse) {
            harmless++;
        } else {
            if (outcome == LOADED)
                report = "loaded";
            failures.push_back(name + ": " + report);
        }
    }

    // The cuts and flips: under the address sanitizer, whose processes
    // start several times slower, every third of them, to keep the
    // sanitized suite's time in bounds.
    void bytes(const std::string &name, bool must_refuse, const std::string &content)
    {
        if (UNDER_ASAN && offered++ % 3 != 0)
            return;
        attempt(name, must_refuse, [&] { spill(pack().file, content); });
    }

    void rebuilt(const std::string &name, bool must_refuse, const std::string &contents,
                 const char *password = NULL, bool compressed = false)
    {
        attempt(name, must_refuse, [&] {
            encode(pack().file, contents, password ? password : pack_password, compressed);
        });
    }

    // Offsets in the file of decoded offset `at`: the header comes first.
    static size_t in_file(size_t at) { return at + 4; }

    void report_failures()
    {
        std::string all;
        for (size_t i = 0; i < failures.size() && i < 8; i++)
            all += "  " + failures[i] + "\n";
        EXPECT_TRUE(failures.empty())
            << failures.size() << " of " << tried << " damaged copies of " << pack().file
            << " were not refused cleanly, the first:\n"
            << all;
    }

    ScratchDir dir;
    std::string good, raw;
    std::vector<Object> objects;
    bool with_sound = false, check_leaks = false;
    int tried = 0, refused = 0, harmless = 0, offered = 0;
    std::vector<std::string> failures;
};

// The object kinds the layouts need: the font is object 11 of pack3, the
// sound pack holds raw data, everything else is a bitmap.
uint32_t kind_at(const char *file, size_t i)
{
    if (std::string(file) == "sfx.dat")
        return DAT_DATA;
    if (std::string(file) == "pack3.dat" && i == 11)
        return DAT_FONT;
    return DAT_BITMAP;
}

TEST_P(BadPacks, CutShortAnywhereIsRefused)
{
    std::set<size_t> cuts;
    for (size_t n = 1; n <= 64; n++)
        cuts.insert(n);
    for (size_t n = 256; n < 4096; n += 256)
        cuts.insert(n);
    size_t stride = std::max<size_t>(257, good.size() / 60) | 1;
    for (size_t n = 4096; n < good.size(); n += stride)
        cuts.insert(n);
    // at and inside every object's type, sizes and own header
    for (const Object &o : objects)
        for (size_t d : {0, 8, 14})
            cuts.insert(in_file(o.header) + d);
    cuts.insert(good.size() - 1);
    for (size_t n : cuts)
        if (n < good.size())
            bytes("cut at " + std::to_string(n), true, good.substr(0, n));
    report_failures();
}

TEST_P(BadPacks, FlippedBytesAreRefusedOrHarmless)
{
    // file offset -> (flipping it must refuse, flipped all three ways)
    struct Spot {
        bool must_refuse, all_masks;
    };
    std::map<size_t, Spot> spots;
    // the packfile header, "ALL." and the count
    for (size_t at = 0; at < 12; at++)
        spots[at] = {true, true};
    for (const Object &o : objects) {
        bool first = &o == &objects[0];
        // its type and both sizes, then its own header: a bitmap's depth,
        // width and height, the font's format, ranges and first range; every
        // byte of the first object's and the font's, every second byte of
        // the others' (the same fields over again)
        size_t own = o.type == DAT_BITMAP ? 6 : o.type == DAT_FONT ? 13 : 0;
        bool every = first || o.type == DAT_FONT;
        // (the bytes it says it stores, 4 to 7, the library never reads; a
        // picture or font header that claims less than the object holds
        // leaves bytes the library skips: those may load, and must draw)
        for (size_t d = every ? 0 : 1; d < 12 + own; d += every ? 1 : 2)
            spots[in_file(o.header + d)] = {d < 4 || (d >= 8 && d < 12), every};
        // what follows: the font's first glyphs, a sound file's header
        size_t more = o.type == DAT_FONT ? 60 : o.type == DAT_DATA ? 44 : 1;
        for (size_t d = own; d < own + more && o.data + d < o.end; d += o.type == DAT_DATA ? 2 : 1)
            spots.emplace(in_file(o.data + d), Spot{false, false});
    }
    // and the data, evenly over the file
    for (size_t at = 64; at < good.size(); at += good.size() / 31)
        spots.emplace(at, Spot{false, false});
    const unsigned masks[] = {0x01, 0x80, 0xFF};
    for (const auto &spot : spots)
        for (int m = 0; m < 3; m++) {
            // one mask where all three are not asked for, in turn by offset
            if (!spot.second.all_masks && m != (int)(spot.first % 3))
                continue;
            std::string copy = good;
            copy[spot.first] = (char)(copy[spot.first] ^ masks[m]);
            bytes("byte " + std::to_string(spot.first) + " ^ " + std::to_string(masks[m]),
                  spot.second.must_refuse, copy);
        }
    report_failures();
}

TEST_P(BadPacks, ForeignEmptyMissingObjectsOrWrongKindsAreRefused)
{
    attempt("empty file", true, [&] { spill(pack().file, ""); });
    attempt("a folder", true, [&] { mkdir(pack().file, 0755); });
    attempt("a folder holding the pack", true, [&] {
        mkdir(pack().file, 0755);
        spill(std::string(pack().file) + "/" + pack().file, good);
    });
    rebuilt("another password", true, raw, "another7pass9xy");
    rebuilt("another password, compressed", true, raw, "another7pass9xy", true);
    rebuilt("no password", true, raw, "");
    bytes("only the header", true, good.substr(0, 4));

    // fewer objects than the layout: the count lowered with the objects gone
    uint32_t count = (uint32_t)objects.size();
    for (uint32_t keep : {count - 1, count / 2, 1u, 0u}) {
        std::string fewer = raw.substr(0, objects[keep].header);
        put_be32(fewer, 4, keep);
        rebuilt("only " + std::to_string(keep) + " objects", true, fewer);
    }
    // or only the count lowered, or raised past the objects there are
    for (uint32_t n : {count - 1, count + 1, count * 2, 0x7FFFFFFFu, 0xFFFFFFF0u}) {
        std::string wrong = raw;
        put_be32(wrong, 4, n);
        rebuilt("count " + std::to_string(n), true, wrong);
    }

    // each object of the layout under another kind, its contents unchanged
    for (size_t i = 0; i < objects.size(); i++)
        for (uint32_t kind : {(uint32_t)DAT_BITMAP, (uint32_t)DAT_FONT, (uint32_t)DAT_DATA,
                              (uint32_t)DAT_SAMPLE, (uint32_t)DAT_FILE}) {
            if (kind == kind_at(pack().file, i))
                continue;
            std::string wrong = raw;
            put_be32(wrong, objects[i].header, kind);
            rebuilt("object " + std::to_string(i) + " as another kind", true, wrong);
        }
    // the font and the picture after it swapped
    if (kind_at(pack().file, 11) == DAT_FONT) {
        const Object &a = objects[11], &b = objects[12];
        std::string swapped = raw.substr(0, a.header) + raw.substr(b.header, b.end - b.header) +
                              raw.substr(a.header, a.end - a.header) + raw.substr(b.end);
        rebuilt("objects 11 and 12 swapped", true, swapped);
    }
    // a sizes field that claims more (or less) than the object holds
    for (size_t i : {(size_t)0, objects.size() - 1}) {
        for (int32_t delta : {1, -1, 1 << 20, -(1 << 20)}) {
            std::string wrong = raw;
            uint32_t fs = be32(raw, objects[i].header + 4);
            put_be32(wrong, objects[i].header + 4, fs + delta);
            put_be32(wrong, objects[i].header + 8, fs + delta);
            // sound data of the last object a byte short is sound data still
            bool shorter_data = i == objects.size() - 1 && objects[i].type == DAT_DATA &&
                                delta == -1;
            rebuilt("object " + std::to_string(i) + " sized " + std::to_string(delta),
                    !shorter_data, wrong);
        }
    }
    report_failures();
}

// Packs the library writes in other valid ways still load: the checks that
// refuse the copies above refuse nothing a valid pack holds.
TEST_P(BadPacks, ValidVariantsStillLoad)
{
    rebuilt("as it is", false, raw);
    rebuilt("compressed as a whole", false, raw, NULL, true);
    // a name property before every object
    std::string named = raw.substr(0, 8);
    for (const Object &o : objects)
        named += "prop" + std::string("NAME") + be32_bytes(4) + "obj" + (char)('0' + o.header % 10) +
                 raw.substr(o.header, o.end - o.header);
    rebuilt("with names", false, named);
    // one more object after the layout's
    std::string more = raw + "DATA" + be32_bytes(5) + be32_bytes(5) + "extra";
    put_be32(more, 4, (uint32_t)objects.size() + 1);
    rebuilt("one more object", false, more);
    EXPECT_EQ(refused, 0) << "a valid pack was refused";
    EXPECT_EQ(harmless, tried);
    report_failures();
}

std::string pack_name(const testing::TestParamInfo<Pack> &info)
{
    std::string name = info.param.file;
    return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(EveryPack, BadPacks, testing::ValuesIn(PACKS), pack_name);

} // namespace
