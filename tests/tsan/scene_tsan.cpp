// scene_tsan - rounds played through the real scene pattern, for the thread
// sanitizer: the game's own start-up on an X display (timer, keyboard and
// joystick services, the 1024 x 768 mode), the real packs and sound, then
// round after round with render_ingame, moveeffect and keyboard installed as
// timer handlers on the library's timer thread while the main thread polls
// the scene flags, exactly as a match does.
//
//   scene_tsan DATA_DIR SECONDS
//
// Two people (who stand still unless keys come from the X server), a
// network player on the first joystick seat and five computer players, who
// walk and lay bombs, so bombs explode, bricks burn and fighters die. A
// round that is not decided within 6 s is ended as ESC ends it (quitmaster).
// Meanwhile another thread starts sound effects, as the main thread's
// celebrations do, against the timer thread's, and feeds the network
// player's controls, as a network thread does, while the timer thread's
// keyboard tick polls them. After each round the main thread scores it and
// shows its cards (pauses skipped). The game also hosts a network game all
// along, and a client made of bare ENet calls on a thread of its own joins
// it: it sends its controls (which the host's network thread feeds to the
// next seat) and takes the frames the host's thread hands on from the
// drawing.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <enet/enet.h>
#include <unistd.h>
#include "drawing.h"
#include "joystick.h"
#include "loader.h"
#include "main.h"
#include "matris.h"
#include "net_host.h"
#include "net_link.h"
#include "net_wire.h"
#include "select_scene.h"
#include "sfx.h"
#include "bomb.h"
#include "detonix.h"
#include "layout.h"
#include "net_router.h"
#include "pack_digest.h"

namespace {

int bricks()
{
    int n = 0;
    for (int x = 0; x < MAT_W; x++)
        for (int y = 0; y < MAT_H; y++)
            n += matris[x][y] == 1;
    return n;
}

void no_pause(unsigned int) {}

// A client on 127.0.0.1 until `done`: joins, then sends its stick pushed one
// way and the other, and takes every frame; counts the frames it could undo.
void client(const std::atomic<bool> &done, int &frames)
{
    ENetHost *link = enet_host_create(nullptr, 1, NET_CHANNELS, 0, 0);
    ENetAddress a;
    enet_address_set_host(&a, "127.0.0.1");
    a.port = (enet_uint16)host_port;
    uint32_t ticket = 0;
    ENetPeer *host = link && get_ticket(link, a, 5000, ticket)
                         ? enet_host_connect(link, &a, NET_CHANNELS, ticket)
                         : nullptr;
    if (!host) {
        if (link)
            enet_host_destroy(link);
        return;
    }
    join_msg join = join_msg();
    join.version = PROTOCOL_VERSION;
    packs_digest(join.digest);
    std::strcpy(join.code, host_code);
    std::vector<uint8_t> steps;
    bool joined = false;
    for (int tick = 0; !done; tick++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        ENetEvent ev;
        while (enet_host_service(link, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                wire_writer w;
                encode_join(w, join);
                send_to(host, CHANNEL_SURE, w);
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                frame_msg f;
                int seat;
                if (decode_welcome(ev.packet->data, ev.packet->dataLength, seat))
                    joined = true;
                if (decode_frame(ev.packet->data, ev.packet->dataLength, f) && f.base == 0 &&
                    unsqueeze_steps(f.data, f.size, nullptr, steps))
                    frames++;
                enet_packet_destroy(ev.packet);
            }
        }
        if (!joined) // (the host reads nothing else before)
            continue;
        wire_writer w;
        encode_controls(w, {tick / 20 % 2 ? 1 : -1, 0, 0, 0}); // seen: none, so frames come whole
        send_to(host, CHANNEL_FAST, w);
    }
    enet_peer_disconnect_now(host, 0);
    enet_host_destroy(link);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: scene_tsan DATA_DIR SECONDS\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);

    init(); // the game's own: ends the process without a display
    make_back_buffers();
    fmod_initialize();
    if (!load_detonix_images() || !load_general_images() || !load_sounds()) {
        std::fprintf(stderr, "scene_tsan: cannot load the packs from %s\n", argv[1]);
        return 2;
    }
    wait_ms = no_pause;
    set_alpha_blender(); // as the title menu leaves it

    // the roster as the side selection leaves it: slots 0 and 1 people with
    // sides, slot 2 a network player on the first joystick seat, the other
    // five computer players that take free sides themselves
    int seat = take_remote_seat();
    if (seat != 0) {
        std::fprintf(stderr, "scene_tsan: the first seat is taken (%d)\n", seat);
        return 2;
    }
    name_pictures();
    host_port = 0;
    std::strcpy(host_code, "TSAN1X");
    ask_router = false; // (its traffic stays on 127.0.0.1)
    if (!start_hosting())
        return 2;
    std::atomic<bool> done(false);
    int frames = 0;
    std::thread remote([&] { client(done, frames); });
    prepare_select_scene(); // start cells, an empty roster
    for (int i = 0; i < 8; i++) {
        backup_player[i] = i < 3 ? i : 4;
        backup_playertypes[i] = i >= 3;
        detonix[i].myscore = 0;
    }
    winingscore = 1000; // no match ends here
    randompos = false;

    int rounds = 0, decided = 0, burnt = 0, deaths = 0;
    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    while (elapsed() < seconds) {
        setup_round();
        int before = bricks();
        std::atomic<bool> round_over(false);
        std::thread other([&] {
            // sound from a second thread, the network player's controls
            // from it as a network thread feeds them, and ESC's end after 6 s
            auto round_start = std::chrono::steady_clock::now();
            for (int n = 0; !round_over; n++) {
                play_sound(2);
                feed_remote_seat(seat, n % 3 - 1, n / 3 % 3 - 1, n % 4 == 0 ? 1u << 3 : 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (std::chrono::steady_clock::now() - round_start > std::chrono::seconds(6))
                    quitmaster = true;
            }
        });
        bool won = run_round();
        round_over = true;
        other.join();
        rounds++;
        burnt += before - bricks();
        for (int i = 0; i < 8; i++)
            deaths += detonix[i].dead || detonix[i].deadanim;
        if (won) {
            decided++;
            finish_round();
        }
    }
    done = true;
    remote.join();
    stop_hosting();
    std::printf("scene_tsan: %d rounds in %.1f s, %d decided, %d bricks burnt, %d fighters "
                "dead or dying at the ends; %d frames to a network client\n",
                rounds, elapsed(), decided, burnt, deaths, frames);
    deinit();
    // bombs must have gone off, or the handlers did not run the round; the
    // client must have had the frames
    return burnt > 0 && frames > 100 ? 0 : 1;
}
