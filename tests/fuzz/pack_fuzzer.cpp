// pack_fuzzer - libFuzzer over the pack check, then the library's own loader
// for every pack the check accepts (tests/fuzz/run builds and runs it).
//
// A case is one byte of flags (CASE_PACKED: the pack compressed as a whole)
// and then a datafile, written to a file in /dev/shm without a password. It
// stops (a finding) when:
//  - the check accepts a pack and the library's loader then crashes, fails,
//    reads past an end of what it reads (a sanitizer or the watch on its
//    reads below says so) or asks for a larger block than the check allowed,
//    or the game's drawing of what it loaded crashes;
//  - the check refuses a pack that the library loads safely (the same watch,
//    in a child process, for every FUZZ_REFUSED_EVERY-th refused pack;
//    default 512: a child costs as much as a few hundred cases), except for
//    the refusals the check makes on purpose (see on_purpose below).
//
// With DETONIX_NAME_CASES=DIR it names the cases in DIR by the check's
// verdict (tests/fuzz/keep). With DETONIX_MAKE_SEEDS=DIR it writes its seeds
// instead: each object of the packs named in DETONIX_SEED_PACKS (read under
// DETONIX_PACK_PASSWORD) as a datafile of its own, plain and compressed as a
// whole, and the older fonts no pack holds.
#include "pack_check.h"
#include "pack_case.h"
#include <allegro.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// ------------------------------------------------ the watch on the library

// While `watching`, every read the library makes through its packfile calls
// is looked at before it is served: a read from a stream that has given its
// last byte (or, for an object, its declared size) is past an end. The
// library calls these through its own symbol table, so the definitions here
// come first; each then calls the library's own.
static bool watching, read_past_end;
static size_t largest_block;
static PACKFILE *raw_layer; // below a pack compressed as a whole: read ahead freely

static bool past_end(PACKFILE *f)
{
    if (f == raw_layer || !f->is_normal_packfile)
        return false;
    if (pack_feof(f))
        return true;
    return (f->normal.flags & PACKFILE_FLAG_CHUNK) && f->normal.todo <= 0 &&
           f->normal.buf_size <= 0;
}

template <typename F> static F real(const char *name)
{
    return (F)dlsym(RTLD_NEXT, name);
}

extern "C" int pack_getc(PACKFILE *f)
{
    static auto next = real<int (*)(PACKFILE *)>("pack_getc");
    if (watching && past_end(f))
        read_past_end = true;
    return next(f);
}

extern "C" long pack_fread(void *p, long n, PACKFILE *f)
{
    static auto next = real<long (*)(void *, long, PACKFILE *)>("pack_fread");
    if (watching && n > 0 && past_end(f))
        read_past_end = true;
    long got = next(p, n, f);
    if (watching && got < n && f != raw_layer)
        read_past_end = true;
    return got;
}

extern "C" PACKFILE *pack_fopen(const char *name, const char *mode)
{
    static auto next = real<PACKFILE *(*)(const char *, const char *)>("pack_fopen");
    PACKFILE *f = next(name, mode);
    if (watching && f && (f->normal.flags & PACKFILE_FLAG_PACK))
        raw_layer = f->normal.parent;
    return f;
}

static void on_malloc(const volatile void *, size_t size)
{
    if (watching && size > largest_block)
        largest_block = size;
}

static void on_free(const volatile void *) {}

// The library's loader on `path`, watched, then the game's drawing of what
// it loaded. Returns the loaded datafile's verdict: safe or not, and why.
static bool library_loads_safely(const char *path, std::string &why)
{
    static BITMAP *frame = create_bitmap_ex(32, 630, 450);
    read_past_end = false;
    largest_block = 0;
    raw_layer = NULL;
    watching = true;
    DATAFILE *dat = load_datafile(path);
    watching = false;
    if (!dat)
        why = "the library's loader failed";
    else if (read_past_end)
        why = "the library read past an end";
    else if ((int64_t)largest_block > pack_largest_block)
        why = "the library asked for a block of " + std::to_string(largest_block) +
              " bytes, more than the pack could fill";
    if (dat) {
        draw_as_the_game(dat, frame);
        unload_datafile(dat);
    }
    return why.empty();
}

// ----------------------------------------------------------------- seeds

static void write_seed(const std::string &dir, const std::string &datafile, int n)
{
    for (int flags : {0, (int)CASE_PACKED}) {
        std::string name = dir + "/seed-" + std::to_string(n) + (flags ? "-packed" : "");
        FILE *f = std::fopen(name.c_str(), "wb");
        if (!f)
            return;
        std::fputc(flags, f);
        std::fwrite(datafile.data(), 1, datafile.size(), f);
        std::fclose(f);
    }
}

static std::string be(uint32_t v, int bytes)
{
    std::string s;
    for (int i = bytes - 1; i >= 0; i--)
        s += (char)(v >> (8 * i));
    return s;
}

static std::string one_object(uint32_t type, const std::string &bytes)
{
    return "ALL." + be(1, 4) + be(type, 4) + be(bytes.size(), 4) + be(bytes.size(), 4) + bytes;
}

// Every object (with the properties before it) of each pack as a datafile
// of its own, those up to `most` bytes; and the older fonts.
static void make_seeds(const std::string &dir, const char *packs)
{
    enum { MOST = 60000 };
    int n = 0;
    const char *password = std::getenv("DETONIX_PACK_PASSWORD");
    std::string list = packs;
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find(' ', at);
        std::string file = list.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? list.size() : end + 1;
        std::string raw = decoded_pack(file, password);
        auto get = [&](size_t p) {
            return p + 4 <= raw.size() ? (uint32_t)(unsigned char)raw[p] << 24 |
                                             (uint32_t)(unsigned char)raw[p + 1] << 16 |
                                             (uint32_t)(unsigned char)raw[p + 2] << 8 |
                                             (uint32_t)(unsigned char)raw[p + 3]
                                       : 0u;
        };
        size_t p = 8, first = 8;
        for (uint32_t i = 0, count = get(4); i < count && p + 12 <= raw.size();) {
            if (get(p) == (uint32_t)DAT_PROPERTY) {
                p += 12 + get(p + 8);
                continue;
            }
            size_t stored = get(p + 4), next = p + 12 + stored;
            if (next > raw.size())
                break;
            if (next - first <= MOST)
                write_seed(dir, "ALL." + be(1, 4) + raw.substr(first, next - first), n++);
            p = first = next;
            i++;
        }
    }
    std::string fixed = be(8, 2), prop = be(0xFFFF, 2);
    for (int c = 0; c < 224; c++)
        fixed += std::string(8, (char)(c * 37));
    for (int c = 0; c < 40; c++)
        prop += be(c % 7 + 1, 2) + be(9, 2) + std::string((c % 7 + 1) * 9, (char)c);
    write_seed(dir, one_object(DAT_FONT, fixed), n++);
    write_seed(dir, one_object(DAT_FONT, prop), n++);
    std::printf("%d seeds in %s\n", 2 * n, dir.c_str());
}

// Names each case in `dir` by the check's verdict: accepts-* or refuses-*,
// as the unit test that replays the corpus expects them.
static void name_cases(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.' && std::strncmp(e->d_name, "accepts-", 8) != 0 &&
                std::strncmp(e->d_name, "refuses-", 8) != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    for (const std::string &name : names) {
        std::string from = dir + "/" + name;
        FILE *f = std::fopen(from.c_str(), "rb");
        std::vector<uint8_t> bytes;
        for (int c; f && (c = std::fgetc(f)) != EOF;)
            bytes.push_back((uint8_t)c);
        if (f)
            std::fclose(f);
        bool whole = write_case(bytes.data(), bytes.size(), "/dev/shm/detonix-fuzz-name.dat") &&
                     pack_is_whole("/dev/shm/detonix-fuzz-name.dat", 0);
        std::rename(from.c_str(), (dir + (whole ? "/accepts-" : "/refuses-") + name).c_str());
    }
    std::remove("/dev/shm/detonix-fuzz-name.dat");
}

// ---------------------------------------------------------------- cases

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    set_color_depth(32);
    set_color_conversion(COLORCONV_TOTAL);
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
    if (const char *dir = std::getenv("DETONIX_NAME_CASES")) {
        name_cases(dir);
        std::exit(0);
    }
    if (const char *dir = std::getenv("DETONIX_MAKE_SEEDS")) {
        const char *packs = std::getenv("DETONIX_SEED_PACKS");
        make_seeds(dir, packs ? packs : "");
        std::exit(0);
    }
    return 0;
}

// The refusals made on purpose, where the library may still load the pack;
// four where it goes where the watch cannot see, the library not being
// built with the sanitizer: it writes a run-length sprite's header past a
// negative block, reads the rows of an 8-bit block past its end as it
// converts the sprite, expands a stream that copies from window bytes it
// never set (whatever its memory held), and writes the end of a property
// of size -1 before its block; and a font with a glyph the
// library draws without end, which loads but which the game's own text may
// never reach.
static bool on_purpose(const char *why)
{
    return std::strstr(why, "older font in an object compressed") ||
           std::strstr(why, "nested deeper") || std::strstr(why, "no room for its header") ||
           std::strstr(why, "rows run past its block") || std::strstr(why, "draws without end") ||
           std::strstr(why, "copies bytes it never wrote") ||
           std::strstr(why, "writes before its block");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    static const std::string path = "/dev/shm/detonix-fuzz-" + std::to_string(getpid()) + ".dat";
    static const char *every = std::getenv("FUZZ_REFUSED_EVERY");
    static const unsigned refused_every = every ? (unsigned)std::atoi(every) : 512;
    static unsigned refused;
    if (!write_case(bytes, size, path.c_str()))
        return 0;
    packfile_password(NULL);
    bool whole = pack_is_whole(path.c_str(), 0);
    std::string why;
    if (whole) {
        if (!library_loads_safely(path.c_str(), why)) {
            std::fprintf(stderr, "FINDING: the check accepted a pack, but %s\n", why.c_str());
            std::abort();
        }
        return 0;
    }
    if (refused_every == 0 || refused++ % refused_every != 0 || on_purpose(pack_refusal))
        return 0;
    // the library on a refused pack may crash: in a child of its own
    std::string reason = pack_refusal;
    std::fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        // the child's end is no finding of the fuzzer's: the library may
        // crash here, so no handler of the fuzzer's or the sanitizer's runs
        __sanitizer_set_death_callback(NULL);
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGALRM})
            signal(sig, SIG_DFL);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        alarm(2);
        _exit(library_loads_safely(path.c_str(), why) ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        // libFuzzer's own timer interrupts the wait every second
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        std::fprintf(stderr, "FINDING: the check refused (%s) a pack the library loads safely\n",
                     reason.c_str());
        std::abort();
    }
    return 0;
}
