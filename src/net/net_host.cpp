// net_host.cpp - the host's side of a network game, on a thread of its own.
//
// It sees the game through four doors only: each presented frame, as its
// drawing steps (frame_steps_out); the sound calls (sound_sent); the
// joystick seats it feeds; and the keyboard's key states, for the host's
// keys that send a player away. Every datagram passes the gate (net_gate.h)
// before ENet reads it; every message a peer sends is checked before use; a
// peer that has not passed the join code is read for a join only.
#include <allegro.h>
#include <cerrno>
#include <cstdarg>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <arpa/inet.h>
#include <enet/enet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <unistd.h>
#include "net_host.h"
#include "drawing.h"
#include "joystick.h"
#include "loader.h"
#include "main.h"
#include "net_link.h"
#include "net_wire.h"
#include "sfx.h"
#include "stop.h"
#include "code_letters.h"
#include "net_meet.h"
#include "net_gate.h"
#include "net_router.h"
#include "pack_digest.h"

bool hosting;
const char *hosting_error = "";
int host_port = NET_DEFAULT_PORT;
char host_code[JOIN_CODE_MAX + 1];

enum {
    PEERS = SEATS + 26,   // the seats, and room for those still joining or refused
    JOIN_WITHIN_MS = 3000,
    SILENT_MS = 1500,     // a client heard from less often is gone
    RESEND_MS = 100,      // a frame not confirmed is sent again
    ALIVE_MS = 100,       // an idle host still sends this often
    EVENTS_A_PASS = 64,   // then the deadlines, frames and sounds have their turn
    LEAVING_MS = 1000,    // a client sent away has this long to take its leave
    SEND_AWAY_MS = 3000,  // after K, a place's number sends that player away
};

static long now_ms() { return net_clock(); }

// ------------------------------------------------ what the game hands over

static std::mutex handed; // guards the frames and sounds below
static kept_frame kept[KEPT_FRAMES]; // by number % KEPT_FRAMES
static uint32_t newest;              // 0 before the first frame
static std::vector<sound_msg> sounds_waiting;
static int music_on = -1; // what a client joining now should hear
static int wake_fd = -1;

static void wake()
{
    uint64_t one = 1;
    if (wake_fd >= 0 && write(wake_fd, &one, sizeof one) < 0 && errno != EAGAIN)
        std::perror("detonix: network thread");
}

// A presented frame: kept when it differs from the one before.
static void frame_handed(const uint8_t *steps, size_t n)
{
    int screen = front_screen;
    {
        std::lock_guard<std::mutex> hold(handed);
        const kept_frame &last = kept[newest % KEPT_FRAMES];
        if (newest && last.screen == screen && last.steps.size() == n &&
            std::memcmp(last.steps.data(), steps, n) == 0)
            return;
        newest++;
        kept_frame &k = kept[newest % KEPT_FRAMES];
        k.number = newest;
        k.screen = screen;
        k.steps.assign(steps, steps + n);
    }
    wake();
}

static void sound_handed(sound_call call, int num)
{
    {
        std::lock_guard<std::mutex> hold(handed);
        sounds_waiting.push_back({call, num});
        if (call == PLAY_MUSIC)
            music_on = num;
        else if (call == STOP_MUSIC && music_on == num)
            music_on = -1;
    }
    wake();
}

// ---------------------------------------------------------------- peers

struct peer_state {
    ENetPeer *peer; // NULL: the place is free
    enet_uint32 connect_id; // the connection it is about
    bool joined;
    bool refused;   // told why not, and on its way out
    bool leaving;   // sent away: its seat is free, it has LEAVING_MS to go
    int seat;
    long since;      // connected at (sent away at, when leaving)
    long heard;      // last heard from
    uint32_t seen;   // the newest frame it confirmed
    uint32_t sent;   // the newest frame sent to it
    long sent_at;
};

static ENetHost *port_link;
static peer_state peers[PEERS];
static std::thread worker;
static std::atomic<bool> stopping;

static peer_state *state_of(ENetPeer *peer)
{
    size_t i = (size_t)(peer - port_link->peers);
    return i < PEERS ? &peers[i] : NULL;
}

// One line on standard output: joins, leaves, refusals.
static void note(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void note(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
}

static void let_go(peer_state &p, const char *why)
{
    if (p.joined) {
        free_remote_seat(p.seat);
        note("Place %d left: %s (%s)", place_of_seat(p.seat), address_text(p.peer->address).c_str(), why);
    }
    if (p.peer)
        gate_joined(p.peer, false);
    p = peer_state();
}

static const char *refusal_text(int why)
{
    switch (why) {
    case REFUSED_CODE: return "wrong join code";
    case REFUSED_FULL: return "no place free";
    case REFUSED_PACKS: return "other packs";
    case REFUSED_AWAY: return "sent away";
    default: return "another version of the game";
    }
}

static void refuse(peer_state &p, int why)
{
    p.refused = true;
    note("Refused a join from %s: %s", address_text(p.peer->address).c_str(), refusal_text(why));
    if (!gate_wrong_code(p.peer->address.host)) {
        enet_peer_reset(p.peer); // ignored from now on: told nothing more
        p = peer_state();
        return;
    }
    wire_writer w;
    encode_refuse(w, why);
    send_to(p.peer, CHANNEL_SURE, w);
    enet_peer_disconnect_later(p.peer, 0);
}

static void joining(peer_state &p, const uint8_t *data, size_t n)
{
    static uint8_t ours[DIGEST_BYTES];
    static bool digested;
    if (!digested) {
        packs_digest(ours);
        digested = true;
    }
    join_msg m;
    if (!decode_join(data, n, m))
        return;
    if (m.version != PROTOCOL_VERSION)
        return refuse(p, REFUSED_PROTOCOL);
    if (std::memcmp(m.digest, ours, DIGEST_BYTES) != 0)
        return refuse(p, REFUSED_PACKS);
    if (std::strcmp(m.code, host_code) != 0 && !meet_code_matches(m.code))
        return refuse(p, REFUSED_CODE);
    int seat = take_remote_seat();
    if (seat < 0)
        return refuse(p, REFUSED_FULL);
    p.joined = true;
    p.seat = seat;
    p.seen = 0;
    p.sent = 0;
    gate_joined(p.peer, true);
    note("Place %d joined: %s", place_of_seat(seat), address_text(p.peer->address).c_str());
    wire_writer w;
    encode_welcome(w, seat);
    send_to(p.peer, CHANNEL_SURE, w);
    int music;
    {
        std::lock_guard<std::mutex> hold(handed);
        music = music_on;
    }
    if (music >= 0) {
        wire_writer m2;
        encode_sound(m2, {PLAY_MUSIC, music});
        send_to(p.peer, CHANNEL_SURE, m2);
    }
}

// A message from a peer: a join from one that has not joined, controls
// from one that has; anything else is dropped.
static void received(peer_state &p, const uint8_t *data, size_t n)
{
    if (!p.joined) {
        if (!p.refused && !p.leaving && message_type(data, n) == MSG_JOIN)
            joining(p, data, n);
        return;
    }
    controls_msg m;
    if (!decode_controls(data, n, m))
        return;
    p.heard = now_ms();
    feed_remote_seat(p.seat, m.x, m.y, m.buttons);
    std::lock_guard<std::mutex> hold(handed);
    if (m.seen > p.seen && m.seen <= newest)
        p.seen = m.seen;
}

// ------------------------------------------------------------ frames out

// Sends every joined client the newest frame, if it lacks it, and keeps the
// quiet ones aware that the host is there. Clients that confirmed the same
// frame share one compression. The frames are copied out of the game's
// hands first, so the game never waits on a compression. A frame ENet does
// not take is not counted as sent: it goes again.
static void frames_out(long now)
{
    peer_state *due[PEERS];
    uint32_t base_of[PEERS];
    int n = 0;
    kept_frame frame;
    kept_frame bases[PEERS];
    uint32_t have;
    {
        std::lock_guard<std::mutex> hold(handed);
        have = newest;
        for (peer_state &p : peers) {
            if (!p.peer || !p.joined)
                continue;
            if (!have || p.seen >= have) { // nothing new for it: only word that the host is there
                if (now - p.sent_at >= ALIVE_MS) {
                    wire_writer w;
                    encode_alive(w, have);
                    if (send_to(p.peer, CHANNEL_FAST, w))
                        p.sent_at = now;
                }
                continue;
            }
            if (p.sent == have && now - p.sent_at < RESEND_MS)
                continue;
            uint32_t b = p.seen;
            if (!b || have - b >= KEPT_FRAMES || kept[b % KEPT_FRAMES].number != b)
                b = 0;
            bases[n] = b ? kept[b % KEPT_FRAMES] : kept_frame();
            base_of[n] = b;
            due[n++] = &p;
        }
        if (n)
            frame = kept[have % KEPT_FRAMES];
    }
    std::vector<uint8_t> squeezed;
    for (int i = 0; i < n; i++) {
        if (!due[i])
            continue;
        wire_writer w;
        if (!squeeze_steps(frame.steps, base_of[i] ? &bases[i].steps : NULL, squeezed) ||
            squeezed.size() > MOST_FRAME_PACKET)
            continue;
        encode_frame(w, frame.number, base_of[i], frame.screen, squeezed.data(), squeezed.size());
        for (int j = i; j < n; j++)
            if (due[j] && base_of[j] == base_of[i]) {
                if (send_to(due[j]->peer, CHANNEL_FAST, w)) {
                    due[j]->sent = frame.number;
                    due[j]->sent_at = now;
                }
                due[j] = NULL;
            }
    }
}

static void sounds_out()
{
    std::vector<sound_msg> out;
    {
        std::lock_guard<std::mutex> hold(handed);
        out.swap(sounds_waiting);
    }
    for (const sound_msg &s : out) {
        wire_writer w;
        encode_sound(w, s);
        for (peer_state &p : peers)
            if (p.peer && p.joined)
                send_to(p.peer, CHANNEL_SURE, w);
    }
}

// ------------------------------------------------------- sending away

// The client in the place (3 to 8) is sent away: told so, its seat free at
// once, its address not let in again while this game runs.
static void send_away(int place)
{
    for (peer_state &p : peers) {
        if (!p.peer || !p.joined || p.seat != seat_of_place(place))
            continue;
        free_remote_seat(p.seat);
        gate_joined(p.peer, false);
        gate_ban(p.peer->address.host);
        note("Place %d left: %s (sent away)", place, address_text(p.peer->address).c_str());
        wire_writer w;
        encode_refuse(w, REFUSED_AWAY);
        send_to(p.peer, CHANNEL_SURE, w);
        enet_peer_disconnect_later(p.peer, 0);
        p.joined = false;
        p.leaving = true;
        p.since = now_ms();
    }
}

// The host's keys for it: K, then within a few seconds the place's number
// (3 to 8, on the main keys or the pad). Watched on this thread, so that it
// works at any screen, even one that waits for a stick to let go.
static void watch_keys(long now)
{
    static long armed = -SEND_AWAY_MS;
    static bool was_down[7]; // K, then the places 3 to 8
    bool down[7] = {key[KEY_K] != 0};
    for (int i = 1; i < 7; i++)
        down[i] = key[KEY_3 + i - 1] || key[KEY_3_PAD + i - 1];
    if (down[0] && !was_down[0])
        armed = now;
    for (int i = 1; i < 7; i++)
        if (down[i] && !was_down[i] && now - armed < SEND_AWAY_MS) {
            send_away(place_of_seat(i - 1));
            armed = -SEND_AWAY_MS;
        }
    std::memcpy(was_down, down, sizeof down);
}

// --------------------------------------------------------------- the thread

// Peers past their time: a client gone silent, a peer that has not joined
// in time, one sent away that has not gone, one the gate let go.
static void deadlines(long now)
{
    for (peer_state &p : peers) {
        if (!p.peer)
            continue;
        if (p.peer->state == ENET_PEER_STATE_DISCONNECTED || p.peer->connectID != p.connect_id) {
            let_go(p, "it sent more than a player sends");
            continue;
        }
        const char *why = p.joined && now - p.heard > SILENT_MS      ? "gone silent"
                          : p.leaving && now - p.since > LEAVING_MS  ? "sent away"
                          : !p.joined && !p.leaving && now - p.since > JOIN_WITHIN_MS ? "no join"
                                                                                      : NULL;
        if (why) {
            enet_peer_reset(p.peer);
            let_go(p, why);
        }
    }
}

static void serve()
{
    while (!stopping) {
        wait_on(port_link, wake_fd, 10);
        ENetEvent ev;
        for (int events = 0; events < EVENTS_A_PASS && enet_host_service(port_link, &ev, 0) > 0;
             events++) {
            peer_state *p = state_of(ev.peer);
            if (!p) {
                if (ev.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(ev.packet);
                continue;
            }
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                *p = peer_state();
                p->peer = ev.peer;
                p->connect_id = ev.peer->connectID;
                p->since = p->heard = now_ms();
            } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                if (p->peer == ev.peer)
                    let_go(*p, "it left");
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                if (p->peer == ev.peer)
                    received(*p, ev.packet->data, ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
            }
        }
        long now = now_ms();
        gate_tick(now);
        meet_host_tick(port_link, now);
        watch_keys(now);
        deadlines(now);
        sounds_out();
        frames_out(now);
        enet_host_flush(port_link);
    }
    for (peer_state &p : peers)
        if (p.peer)
            enet_peer_disconnect_now(p.peer, 0);
    enet_host_flush(port_link);
}

// ---------------------------------------------------------- starting, ending

// DEFAULT_CODE_LENGTH of the 32 CODE_LETTERS: 5 bits each.
static void random_code(char *code)
{
    unsigned char bytes[DEFAULT_CODE_LENGTH];
    if (getrandom(bytes, sizeof bytes, 0) != (ssize_t)sizeof bytes)
        for (unsigned char &b : bytes)
            b = (unsigned char)(now_ms() * 131 + (long)&b);
    for (int i = 0; i < DEFAULT_CODE_LENGTH; i++)
        code[i] = CODE_LETTERS[bytes[i] % 32];
    code[DEFAULT_CODE_LENGTH] = 0;
}

static char banner[3][64]; // none while the first is empty

void set_host_banner(const char *address, int port, const char *code)
{
    banner[0][0] = 0;
    if (!address)
        return;
    std::snprintf(banner[0], sizeof banner[0], "%s:%d", address, port);
    std::snprintf(banner[1], sizeof banner[1], "Code: %s", grouped_code(code).c_str());
    // short enough to end left of the side selection's heading
    std::snprintf(banner[2], sizeof banner[2], "K, 3-8: send away");
}

// A stop signal: the router's mapping and the invite end at once.
static void left_by_signal()
{
    router_close();
    meet_host_leave(port_link);
}

static void let_thread_run()
{
    if (worker.joinable())
        worker.detach();
}

bool start_hosting()
{
    if (!host_code[0])
        random_code(host_code);
    errno = 0;
    // (ENet's one limit is for what goes out as well: a whole frame)
    port_link = open_port(host_port, PEERS, MOST_FRAME_MESSAGE);
    if (!port_link) {
        hosting_error = errno ? std::strerror(errno) : "the port cannot be opened";
        std::fprintf(stderr, "detonix: cannot host on port %d: %s\n", host_port, hosting_error);
        return false;
    }
    ENetAddress bound;
    if (enet_socket_get_address(port_link->socket, &bound) == 0)
        host_port = bound.port; // port 0: whichever was free
    if (!gate_open(port_link))
        std::fprintf(stderr, "detonix: the kernel does not filter the game's port: a flood costs more\n");
    wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::vector<std::string> here = lan_addresses();
    std::string code = grouped_code(host_code);
    std::printf("Hosting a network game on port %d, join code %s\n", host_port, code.c_str());
    for (const std::string &ip : here)
        std::printf("Players on this network join with: detonix --join %s:%d --code %s\n",
                    ip.c_str(), host_port, code.c_str());
    std::printf("To send a player away: K, then the place's number (3 to 8)\n");
    std::fflush(stdout);
    set_host_banner(here[0].c_str(), host_port, host_code);
    if (meet_server[0]) {
        std::string why;
        if (meet_host_start(why))
            gate_side_door = meet_host_datagram;
        else
            std::fprintf(stderr, "detonix: no invite: %s\n", why.c_str());
    }
    on_stop_signal = left_by_signal;
    router_open(host_port, code.c_str());
    // a game that ends by exit (its window closed: the library ends it so,
    // from whichever thread it is in) leaves the network thread running
    // rather than wait for it: the thread's object must not end the
    // process with an abort
    static bool at_exit = (std::atexit(let_thread_run), true);
    (void)at_exit;
    frame_steps_out = frame_handed;
    sound_sent = sound_handed;
    recording_steps = true;
    stopping = false;
    worker = std::thread(serve);
    pthread_setname_np(worker.native_handle(), "detonix-net"); // as the bench finds it
    return true;
}

void stop_hosting()
{
    if (!port_link)
        return;
    recording_steps = false;
    frame_steps_out = NULL;
    sound_sent = NULL;
    stopping = true;
    wake();
    worker.join();
    router_close();
    meet_host_stop(port_link);
    gate_side_door = NULL;
    for (peer_state &p : peers)
        if (p.peer)
            let_go(p, "the game is over");
    gate_close();
    enet_host_destroy(port_link);
    port_link = NULL;
    close(wake_fd);
    wake_fd = -1;
    set_host_banner(NULL, 0, NULL);
    std::lock_guard<std::mutex> hold(handed);
    for (kept_frame &k : kept)
        k = kept_frame();
    newest = 0;
    sounds_waiting.clear();
    music_on = -1;
}

void draw_host_banner(BITMAP *dst)
{
    if (!banner[0][0])
        return;
    // the public address once the router gave it, else the one on this network
    std::string outside = router_public();
    if (!outside.empty())
        std::snprintf(banner[0], sizeof banner[0], "%s", outside.c_str());
    // the invite, once the meeting point gave it, stands for the address
    // and the code (on a line of its own: it would run into the side
    // selection's heading beside a label)
    std::string invite = meet_invite();
    if (!invite.empty()) {
        std::snprintf(banner[0], sizeof banner[0], "Invite:");
        std::snprintf(banner[1], sizeof banner[1], "%s", invite.c_str());
    }
    for (int line = 0; line < 3; line++)
        text(dst, font1, banner[line], 5, 3 + 16 * line, makecol(0, 0, 100));
}
