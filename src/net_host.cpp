// net_host.cpp - the host's side of a network game, on a thread of its own.
//
// It sees the game through three doors only: each presented frame, as its
// drawing steps (frame_steps_out); the sound calls (sound_sent); and the
// joystick seats it feeds. Everything a peer sends is checked before use; a
// peer that has not passed the join code is read for a join only.
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <arpa/inet.h>
#include <enet/enet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <unistd.h>
#include "main.h"

bool hosting;
const char *hosting_error = "";
int host_port = NET_DEFAULT_PORT;
char host_code[JOIN_CODE_MAX + 1];

enum {
    PEERS = SEATS + 6,    // the seats, and room for those still joining or refused
    KEPT_FRAMES = 32,     // frames a client may be told against
    JOIN_WITHIN_MS = 3000,
    SILENT_MS = 1500,     // a client heard from less often is gone
    RESEND_MS = 100,      // a frame not confirmed is sent again
    ALIVE_MS = 100,       // an idle host still sends this often
};

typedef std::chrono::steady_clock clock_type;
static long now_ms()
{
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(
               clock_type::now().time_since_epoch())
        .count();
}

// ------------------------------------------------ what the game hands over

struct kept_frame {
    uint32_t number;
    std::vector<uint8_t> steps;
};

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
    {
        std::lock_guard<std::mutex> hold(handed);
        const kept_frame &last = kept[newest % KEPT_FRAMES];
        if (newest && last.steps.size() == n && std::memcmp(last.steps.data(), steps, n) == 0)
            return;
        newest++;
        kept_frame &k = kept[newest % KEPT_FRAMES];
        k.number = newest;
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
    bool joined;
    bool refused;   // told why not, and on its way out
    int seat;
    long since;      // connected at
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

static void let_go(peer_state &p)
{
    if (p.joined)
        free_remote_seat(p.seat);
    p = peer_state();
}

static void refuse(peer_state &p, int why)
{
    p.refused = true;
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
    if (std::strcmp(m.code, host_code) != 0)
        return refuse(p, REFUSED_CODE);
    int seat = take_remote_seat();
    if (seat < 0)
        return refuse(p, REFUSED_FULL);
    p.joined = true;
    p.seat = seat;
    p.seen = 0;
    p.sent = 0;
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
        if (!p.refused && message_type(data, n) == MSG_JOIN)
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
// hands first, so the game never waits on a compression.
static void frames_out(long now)
{
    peer_state *due[PEERS];
    uint32_t base_of[PEERS];
    int n = 0;
    kept_frame frame;
    kept_frame bases[PEERS];
    {
        std::lock_guard<std::mutex> hold(handed);
        if (!newest)
            return;
        for (peer_state &p : peers) {
            if (!p.peer || !p.joined)
                continue;
            bool lacks = p.seen < newest;
            if (lacks ? p.sent == newest && now - p.sent_at < RESEND_MS
                      : now - p.sent_at < ALIVE_MS)
                continue;
            uint32_t b = p.seen;
            if (!b || newest - b >= KEPT_FRAMES || kept[b % KEPT_FRAMES].number != b)
                b = 0;
            bases[n] = b ? kept[b % KEPT_FRAMES] : kept_frame();
            base_of[n] = b;
            due[n++] = &p;
        }
        frame = kept[newest % KEPT_FRAMES];
    }
    std::vector<uint8_t> squeezed;
    for (int i = 0; i < n; i++) {
        if (!due[i])
            continue;
        wire_writer w;
        if (!squeeze_steps(frame.steps, base_of[i] ? &bases[i].steps : NULL, squeezed))
            continue;
        encode_frame(w, frame.number, base_of[i], squeezed.data(), squeezed.size());
        for (int j = i; j < n; j++)
            if (due[j] && base_of[j] == base_of[i]) {
                send_to(due[j]->peer, CHANNEL_FAST, w);
                due[j]->sent = frame.number;
                due[j]->sent_at = now;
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

// --------------------------------------------------------------- the thread

static void serve()
{
    while (!stopping) {
        wait_on(port_link, wake_fd, 10);
        ENetEvent ev;
        while (enet_host_service(port_link, &ev, 0) > 0) {
            peer_state *p = state_of(ev.peer);
            if (!p)
                continue;
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                *p = peer_state();
                p->peer = ev.peer;
                p->since = p->heard = now_ms();
            } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                let_go(*p);
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                if (p->peer == ev.peer)
                    received(*p, ev.packet->data, ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
            }
        }
        long now = now_ms();
        for (peer_state &p : peers) {
            if (!p.peer)
                continue;
            bool gone = p.joined ? now - p.heard > SILENT_MS : now - p.since > JOIN_WITHIN_MS;
            if (gone) {
                enet_peer_reset(p.peer);
                let_go(p);
            }
        }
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

static void random_code(char *code)
{
    static const char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    unsigned char bytes[5];
    if (getrandom(bytes, sizeof bytes, 0) != (ssize_t)sizeof bytes)
        for (unsigned char &b : bytes)
            b = (unsigned char)(now_ms() * 131 + (long)&b);
    for (int i = 0; i < 5; i++)
        code[i] = letters[bytes[i] % 32];
    code[5] = 0;
}

// The machine's own addresses (or the loopback one), for the banner and
// for standard output.
static std::vector<std::string> addresses()
{
    std::vector<std::string> out;
    ifaddrs *all;
    if (getifaddrs(&all) == 0) {
        for (ifaddrs *a = all; a; a = a->ifa_next) {
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK))
                continue;
            char ip[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &((sockaddr_in *)a->ifa_addr)->sin_addr, ip, sizeof ip);
            out.push_back(ip);
        }
        freeifaddrs(all);
    }
    if (out.empty())
        out.push_back("127.0.0.1");
    return out;
}

static char banner[2][64];

bool start_hosting()
{
    if (!host_code[0])
        random_code(host_code);
    errno = 0;
    // (ENet's one limit is for what goes out as well: a whole frame)
    port_link = open_port(host_port, PEERS, MOST_FRAME_PACKET + 64);
    if (!port_link) {
        hosting_error = errno ? std::strerror(errno) : "the port cannot be opened";
        std::fprintf(stderr, "detonix: cannot host on port %d: %s\n", host_port, hosting_error);
        return false;
    }
    ENetAddress bound;
    if (enet_socket_get_address(port_link->socket, &bound) == 0)
        host_port = bound.port; // port 0: whichever was free
    wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::vector<std::string> here = addresses();
    std::printf("Hosting a network game on port %d, join code %s\n", host_port, host_code);
    for (const std::string &ip : here)
        std::printf("Players join with: detonix --join %s:%d --code %s\n", ip.c_str(), host_port,
                    host_code);
    std::fflush(stdout);
    std::snprintf(banner[0], sizeof banner[0], "%s:%d", here[0].c_str(), host_port);
    std::snprintf(banner[1], sizeof banner[1], "Code: %s", host_code);
    frame_steps_out = frame_handed;
    sound_sent = sound_handed;
    recording_steps = true;
    stopping = false;
    worker = std::thread(serve);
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
    for (peer_state &p : peers)
        let_go(p);
    enet_host_destroy(port_link);
    port_link = NULL;
    close(wake_fd);
    wake_fd = -1;
    std::lock_guard<std::mutex> hold(handed);
    for (kept_frame &k : kept)
        k = kept_frame();
    newest = 0;
    sounds_waiting.clear();
    music_on = -1;
}

void draw_host_banner(BITMAP *dst)
{
    if (!port_link)
        return;
    text(dst, font1, banner[0], 5, 3, makecol(0, 0, 100));
    text(dst, font1, banner[1], 5, 19, makecol(0, 0, 100));
}
