// net_client_fuzzer - libFuzzer over what a host (or anyone who can send to
// a client's port) can send a client: messages, and frames made of any
// steps (the case: net_case.h). It stops at whatever a sanitizer reports
// and at any case that does not hold. tests/fuzz/run net_client builds and
// runs it, from the game's packs (DETONIX_DATA, the folder they are in).
//
// With DETONIX_MAKE_SEEDS=DIR it writes its seeds instead: every message the
// host sends, the real frames as steps and as messages.
#include "fuzz_entry.h"
#include "bomb.h"
#include "drawing.h"
#include "layout.h"
#include "net_case.h"
#include "loader.h"
#include "main.h"
#include "net_wire.h"
#include "sfx.h"
#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static void make_seeds(const char *dir)
{
    const std::vector<std::vector<uint8_t>> &frames = client_case_frames();
    for (size_t i = 0; i < frames.size(); i += 8) {
        write_seed(dir, "steps-" + std::to_string(i), CLIENT_CASE_STEPS, frames[i]);
        write_seed(dir, "against-" + std::to_string(i), CLIENT_CASE_STEPS | CLIENT_CASE_BASE,
                   frames[i]);
        std::vector<uint8_t> squeezed;
        wire_writer w;
        if (squeeze_steps(frames[i], NULL, squeezed)) {
            encode_frame(w, 2, 0, SCREEN_OTHER, squeezed.data(), squeezed.size());
            write_seed(dir, "frame-" + std::to_string(i), 0, w.out);
        }
    }
    wire_writer w;
    encode_welcome(w, 2);
    write_seed(dir, "welcome", 0, w.out);
    w.out.clear();
    encode_refuse(w, REFUSED_AWAY);
    write_seed(dir, "refuse", 0, w.out);
    w.out.clear();
    encode_sound(w, {PLAY_SOUND, 1});
    write_seed(dir, "sound", 0, w.out);
    w.out.clear();
    encode_alive(w, 1);
    write_seed(dir, "alive", 0, w.out);
    w.out.clear();
    encode_ticket(w, 0x12345678u);
    write_seed(dir, "ticket", 0, w.out);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(32);
    make_back_buffers();
    // the screen as small as the picture: a case's cost is the check and
    // the drawing, not a stretch
    scrW = BUFFER_W;
    scrH = BUFFER_H;
    screen = create_bitmap(scrW, scrH);
    const char *packs = getenv("DETONIX_DATA");
    if (!packs || chdir(packs) != 0 || !load_detonix_images() || !load_general_images()) {
        std::fprintf(stderr, "net_client_fuzzer: no packs in DETONIX_DATA (%s)\n",
                     packs ? packs : "not set");
        std::exit(1);
    }
    client_case_setup();
    seeds_if_asked(make_seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t n)
{
    return stop_unless_held("net_client_fuzzer", client_case(data, n));
}
