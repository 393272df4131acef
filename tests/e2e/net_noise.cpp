// net_noise - a hostile peer, and a few honest ones, against a host on
// 127.0.0.1. Strangers send from 127.0.0.2 and beyond (every address of
// 127/8 is this machine's), as another machine would: what the host does
// to a stranger's address never touches the honest peers of 127.0.0.1.
// Every mode ends by itself: each loop is bounded in count and in time.
//
//   net_noise PORT CODE MESSAGES FLOOD   the noise: raw datagrams of random
//       bytes; peers that send anything but a join; wrong, damaged and
//       other-protocol joins; a joined peer's damaged controls and random
//       messages on both channels; a flood of connection attempts
//   net_noise PORT CODE --hold N SECONDS [BUTTONS]   N peers join (one
//       after another) and stay, their sticks let go or BUTTONS held
//   net_noise PORT CODE --attack KIND SECONDS   one attack, as fast as it
//       goes, for SECONDS:
//       held         a peer that never gives the code sends datagrams full
//                    of empty commands sequenced ahead of what the host has
//       held-joined  the same from a peer that has joined
//       tiny         a joined peer sends the smallest datagrams there are
//       half-open    handshakes from ever new ports of one address, each
//                    with its ticket, none finished
//       forged       handshakes without a ticket, from ever new addresses
//       guess        join codes guessed from one address, ever new ports;
//                    prints how many codes a second the host answered
//   net_noise PORT CODE --watch SECONDS   an honest player: joins, answers
//       every frame, and prints the frames it got a second
//   net_noise PORT CODE --join-time   an honest player's join: prints the
//       milliseconds from its first knock to the welcome (status 1: none
//       within 5 s)
//
// Run from the game's folder: a right join carries the digest of its packs.
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <enet/enet.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>
#include "net_link.h"
#include "net_wire.h"
#include "net_gate.h"
#include "pack_digest.h"

typedef std::chrono::steady_clock Clock;
typedef std::vector<unsigned char> Bytes;

static std::mt19937 gen(777);
static unsigned char byte() { return (unsigned char)(gen() & 0xFF); }
static int port;
static const char *code;

static Bytes random_bytes(size_t most)
{
    Bytes b(gen() % (most + 1));
    for (unsigned char &c : b)
        c = byte();
    return b;
}

static double seconds_since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

static ENetAddress host_at()
{
    ENetAddress a;
    enet_address_set_host(&a, "127.0.0.1");
    a.port = (enet_uint16)port;
    return a;
}

// An ENet link of one peer, sending from `from` (a stranger's address
// unless told).
static ENetHost *link_from(const char *from = "127.0.0.2")
{
    ENetAddress me;
    enet_address_set_host(&me, from);
    me.port = 0;
    return enet_host_create(&me, 1, NET_CHANNELS, 0, 0);
}

// A peer connected to the host (knock, ticket, handshake), or NULL within
// ms.
static ENetPeer *connect_to(ENetHost *link, int ms = 2000)
{
    ENetAddress a = host_at();
    uint32_t ticket = 0;
    // (NET_NOISE_NO_KNOCK: against a host of before the knock, for its figures)
    if (!std::getenv("NET_NOISE_NO_KNOCK") && !get_ticket(link, a, ms, ticket))
        return NULL;
    ENetPeer *peer = enet_host_connect(link, &a, NET_CHANNELS, ticket);
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    ENetEvent ev;
    while (peer && Clock::now() < end)
        if (enet_host_service(link, &ev, 10) > 0) {
            if (ev.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(ev.packet);
            if (ev.type == ENET_EVENT_TYPE_CONNECT)
                return peer;
        }
    return NULL;
}

static void put(ENetHost *link, ENetPeer *peer, int channel, const Bytes &b)
{
    ENetPacket *p =
        enet_packet_create(b.data(), b.size(), channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(peer, (enet_uint8)channel, p) != 0)
        enet_packet_destroy(p);
    enet_host_flush(link);
}

static void drain(ENetHost *link)
{
    ENetEvent ev;
    while (enet_host_service(link, &ev, 0) > 0)
        if (ev.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(ev.packet);
}

// A join as the game writes it, with this game's digest unless `damaged`.
static Bytes join(const char *with, int version = PROTOCOL_VERSION)
{
    join_msg m = join_msg();
    m.version = version;
    // (NET_NOISE_VERSION: the version of an older host, for its figures)
    if (version == PROTOCOL_VERSION && std::getenv("NET_NOISE_VERSION"))
        m.version = std::atoi(std::getenv("NET_NOISE_VERSION"));
    packs_digest(m.digest);
    std::strncpy(m.code, with, JOIN_CODE_MAX);
    wire_writer w;
    encode_join(w, m);
    return w.out;
}

// The next message from the host within ms: its bytes, or none.
static bool next_message(ENetHost *link, Bytes &out, int ms)
{
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    ENetEvent ev;
    while (Clock::now() < end) {
        int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now())
                       .count();
        if (enet_host_service(link, &ev, (enet_uint32)std::max(0, std::min(left, 10))) <= 0)
            continue;
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
            out.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
            enet_packet_destroy(ev.packet);
            return true;
        }
        if (ev.type == ENET_EVENT_TYPE_DISCONNECT)
            return false;
    }
    return false;
}

// Joins with the right code: the seat, or -1.
static int join_right(ENetHost *link, ENetPeer *peer, int ms = 2000)
{
    put(link, peer, 0, join(code));
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    Bytes b;
    while (Clock::now() < end)
        if (next_message(link, b, 50)) {
            int seat;
            if (decode_welcome(b.data(), b.size(), seat))
                return seat;
            if (message_type(b.data(), b.size()) == MSG_REFUSE)
                return -1;
        }
    return -1;
}

// ------------------------------------------------------------- the noise

// A socket sending from address (host order), from a port of its own.
static int bound_socket(uint32_t address)
{
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in me = {};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = htonl(address);
    bind(s, (sockaddr *)&me, sizeof me);
    return s;
}


static int noise(long messages, long flood)
{
    long raw = 0, unjoined = 0, joins = 0, joined = 0, attempts = 0;

    // raw datagrams, a quarter of them, 200 from each of many addresses (the
    // host stops hearing a sender that goes on past its share)
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons((uint16_t)port);
    int s = -1;
    for (; raw < messages / 4; raw++) {
        if (raw % 200 == 0) {
            if (s >= 0)
                close(s);
            s = bound_socket(0x7F000064 + (uint32_t)(raw / 200));
            usleep(2000); // the host's socket buffer is not a test
        }
        Bytes b = random_bytes(1400);
        sendto(s, b.data(), b.size(), 0, (sockaddr *)&to, sizeof to);
    }
    close(s);

    // peers that never join: anything but a join, and wrong or damaged
    // joins; each from an address of its own
    for (int round = 0; round < 8; round++) {
        char from[32];
        std::snprintf(from, sizeof from, "127.0.0.%d", 20 + round);
        ENetHost *link = link_from(from);
        ENetPeer *peer = link ? connect_to(link) : NULL;
        if (!peer) {
            std::fprintf(stderr, "net_noise: the host does not answer\n");
            return 1;
        }
        for (int i = 0; i < messages / 64; i++, unjoined++) {
            Bytes b = random_bytes(64);
            if (!b.empty() && gen() % 2)
                b[0] = (unsigned char)(2 + gen() % 6); // a real type, not a join
            put(link, peer, (int)(gen() % 2), b);
            drain(link);
        }
        for (int i = 0; i < 4; i++, joins++) {
            Bytes j = join(i % 2 ? "WRONG9" : code, i == 3 ? 99 : PROTOCOL_VERSION);
            if (i == 2)
                j[gen() % j.size()] ^= 0x20;
            put(link, peer, 0, j);
            drain(link);
        }
        usleep(50000);
        enet_peer_reset(peer);
        enet_host_destroy(link);
    }

    // a peer with the right code: damaged controls and anything else
    ENetHost *link = link_from("127.0.0.4");
    ENetPeer *peer = link ? connect_to(link) : NULL;
    if (!peer)
        return 1;
    put(link, peer, 0, join(code));
    for (long i = 0; joined < messages - raw - unjoined - joins; i++, joined++) {
        Bytes b;
        if (i % 3 == 0) {
            b = {MSG_CONTROLS, byte(), byte(), byte(), byte(), byte(), byte(), byte()};
            if (gen() % 2)
                b.resize(gen() % 12);
        } else {
            b = random_bytes(300);
        }
        put(link, peer, (int)(gen() % 2), b);
        drain(link);
        if (i % 100 == 0)
            usleep(1000);
    }
    enet_peer_reset(peer);
    enet_host_destroy(link);

    // a flood of connection attempts with no ticket, none waited for
    ENetAddress them;
    enet_address_set_host(&them, "127.0.0.6");
    them.port = 0;
    ENetHost *many = enet_host_create(&them, 64, 2, 0, 0);
    auto flood_end = Clock::now() + std::chrono::seconds(20);
    for (; attempts < flood && Clock::now() < flood_end; attempts++) {
        ENetAddress a = host_at();
        ENetPeer *p = enet_host_connect(many, &a, 2, 0);
        drain(many);
        if (p && attempts % 64 == 63) {
            enet_host_flush(many);
            usleep(5000);
            for (size_t k = 0; k < many->peerCount; k++)
                enet_peer_reset(&many->peers[k]);
        }
    }
    enet_host_destroy(many);
    std::printf("raw %ld unjoined %ld joins %ld joined %ld flood %ld total %ld\n", raw, unjoined,
                joins, joined, attempts, raw + unjoined + joins + joined);
    return 0;
}

// ------------------------------------------------------------- honest ones

// N peers join one after another and stay, sending their controls (sticks
// let go, or `buttons` held) for a while: the host's seats are taken.
static int hold(int n, int seconds, unsigned buttons)
{
    std::vector<ENetHost *> links;
    std::vector<ENetPeer *> peers;
    int seats = 0;
    for (int i = 0; i < n; i++) {
        ENetHost *link = link_from("127.0.0.1");
        ENetPeer *p = link ? connect_to(link) : NULL;
        if (!p || join_right(link, p) < 0)
            return 1;
        links.push_back(link);
        peers.push_back(p);
        seats++;
    }
    std::printf("holding %d seats\n", seats);
    std::fflush(stdout);
    wire_writer still;
    encode_controls(still, {0, 0, buttons, 0});
    auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        for (size_t i = 0; i < peers.size(); i++) {
            put(links[i], peers[i], 1, still.out);
            drain(links[i]);
        }
        usleep(40000);
    }
    for (ENetHost *link : links)
        enet_host_destroy(link);
    return 0;
}

// Joins and answers every frame as a client does (its newest frame in its
// controls): prints the frames it got each second, then their mean.
static int watch(int seconds)
{
    ENetHost *link = link_from("127.0.0.1");
    ENetPeer *peer = link ? connect_to(link) : NULL;
    if (!peer || join_right(link, peer) < 0) {
        std::fprintf(stderr, "net_noise: could not join\n");
        return 1;
    }
    uint32_t newest = 0;
    long frames = 0, this_second = 0;
    auto start = Clock::now(), last_controls = start;
    int second = 0;
    while (seconds_since(start) < seconds) {
        ENetEvent ev;
        if (enet_host_service(link, &ev, 5) > 0) {
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                std::fprintf(stderr, "net_noise: the host let go after %.1f s\n",
                             seconds_since(start));
                return 1;
            }
            frame_msg f;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE &&
                decode_frame(ev.packet->data, ev.packet->dataLength, f) && f.number > newest) {
                newest = f.number;
                frames++;
                this_second++;
            }
            if (ev.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(ev.packet);
        }
        if (seconds_since(last_controls) > 0.05) {
            wire_writer w;
            encode_controls(w, {0, 0, 0, newest});
            put(link, peer, 1, w.out);
            last_controls = Clock::now();
        }
        if ((int)seconds_since(start) > second) {
            std::printf("second %d: %ld frames\n", ++second, this_second);
            this_second = 0;
        }
    }
    std::printf("frames a second: %.1f\n", frames / (double)seconds);
    enet_host_destroy(link);
    return 0;
}

static int join_time()
{
    auto start = Clock::now();
    ENetHost *link = link_from("127.0.0.1");
    ENetPeer *peer = link ? connect_to(link, 5000) : NULL;
    int seat = peer ? join_right(link, peer, 5000 - (int)(seconds_since(start) * 1000)) : -1;
    if (seat < 0) {
        std::printf("not joined within 5 s\n");
        return 1;
    }
    std::printf("joined in %.0f ms\n", seconds_since(start) * 1000);
    enet_host_destroy(link);
    return 0;
}

// ------------------------------------------------------------- attacks

// A datagram of `count` empty unreliable commands on channel 1, each told
// against a reliable message the host has not had (a different one for
// each, and all of them within ENet's windows): ENet would keep every one
// until that message came, and sort each new one in among them.
static Bytes held_commands(ENetPeer *peer, int count, uint32_t &sequence)
{
    Bytes b;
    unsigned head = peer->outgoingPeerID | (unsigned)peer->outgoingSessionID << 12;
    b.push_back((unsigned char)(head >> 8));
    b.push_back((unsigned char)head);
    for (int i = 0; i < count; i++) {
        sequence++;
        unsigned reliable = 1 + sequence % 28000, unreliable = 1 + sequence / 28000;
        unsigned char c[8] = {ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE, 1,
                              (unsigned char)(reliable >> 8), (unsigned char)reliable,
                              (unsigned char)(unreliable >> 8), (unsigned char)unreliable, 0, 0};
        b.insert(b.end(), c, c + 8);
    }
    return b;
}

// The smallest datagram a peer can send: one ping.
static Bytes ping(ENetPeer *peer, uint32_t &sequence)
{
    unsigned head = peer->outgoingPeerID | (unsigned)peer->outgoingSessionID << 12;
    sequence = (sequence + 1) & 0xFFFF;
    return {(unsigned char)(head >> 8), (unsigned char)head,
            ENET_PROTOCOL_COMMAND_PING | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE, 0xFF,
            (unsigned char)(sequence >> 8), (unsigned char)sequence};
}

// An ENet handshake for the host, as ENet writes it, with this ticket.
static Bytes handshake(uint32_t ticket)
{
    Bytes b = {0x8F, 0xFF, 0, 0}; // for no peer yet, with its time
    ENetProtocolConnect c = {};
    c.header.command = ENET_PROTOCOL_COMMAND_CONNECT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
    c.header.channelID = 0xFF;
    c.header.reliableSequenceNumber = htons(1);
    c.incomingSessionID = c.outgoingSessionID = 0xFF;
    c.mtu = htonl(1400);
    c.windowSize = htonl(32768);
    c.channelCount = htonl(NET_CHANNELS);
    c.packetThrottleInterval = htonl(5000);
    c.packetThrottleAcceleration = htonl(2);
    c.packetThrottleDeceleration = htonl(2);
    c.connectID = gen();
    c.data = htonl(ticket);
    b.resize(4 + sizeof c);
    std::memcpy(b.data() + 4, &c, sizeof c);
    return b;
}

static int attack(const char *kind, int seconds)
{
    auto start = Clock::now();
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons((uint16_t)port);
    long sent = 0, answered = 0;
    std::string what = kind;
    if (what == "held" || what == "held-joined" || what == "tiny") {
        ENetHost *link = link_from();
        ENetPeer *peer = link ? connect_to(link) : NULL;
        if (!peer || (what != "held" && join_right(link, peer) < 0)) {
            std::fprintf(stderr, "net_noise: could not %s\n", peer ? "join" : "connect");
            return 1;
        }
        uint32_t sequence = 0;
        while (seconds_since(start) < seconds)
            for (int i = 0; i < 1000; i++, sent++) {
                Bytes b = what == "tiny" ? ping(peer, sequence) : held_commands(peer, 170, sequence);
                sendto(link->socket, b.data(), b.size(), 0, (sockaddr *)&to, sizeof to);
            }
        enet_host_destroy(link);
    } else if (what == "half-open") {
        // each port knocks, and with its ticket begins a handshake it never
        // finishes; 64 ports at a time, each used once
        bool knocks = !std::getenv("NET_NOISE_NO_KNOCK");
        while (seconds_since(start) < seconds) {
            int s[64];
            for (int &one : s) {
                one = bound_socket(0x7F000002);
                wire_writer k;
                encode_knock(k);
                if (knocks)
                    sendto(one, k.out.data(), k.out.size(), 0, (sockaddr *)&to, sizeof to);
            }
            if (knocks)
                usleep(2000);
            for (int one : s) {
                unsigned char b[64];
                ssize_t n = knocks ? recv(one, b, sizeof b, 0) : 0;
                uint32_t ticket = 0;
                if (!knocks || (n > 0 && decode_ticket(b, (size_t)n, ticket))) {
                    Bytes h = handshake(ticket);
                    sendto(one, h.data(), h.size(), 0, (sockaddr *)&to, sizeof to);
                    answered += knocks;
                }
                sent++;
                close(one);
            }
        }
    } else if (what == "forged") {
        // handshakes with made-up tickets from ever other addresses
        int s[64];
        for (int i = 0; i < 64; i++)
            s[i] = bound_socket(0x7F000010 + (uint32_t)i);
        while (seconds_since(start) < seconds)
            for (int i = 0; i < 1000; i++, sent++) {
                Bytes h = handshake(gen());
                sendto(s[i % 64], h.data(), h.size(), 0, (sockaddr *)&to, sizeof to);
            }
        for (int one : s)
            close(one);
    } else if (what == "guess") {
        // codes guessed from one address, as many at a time as the host lets
        // one address join, each from a port of its own
        while (seconds_since(start) < seconds) {
            ENetHost *links[GATE_JOINING_PER_ADDRESS];
            ENetPeer *peers[GATE_JOINING_PER_ADDRESS];
            for (int k = 0; k < GATE_JOINING_PER_ADDRESS; k++) {
                links[k] = link_from("127.0.0.3");
                peers[k] = links[k] ? connect_to(links[k], 300) : NULL;
                sent++;
            }
            for (int k = 0; k < GATE_JOINING_PER_ADDRESS; k++)
                if (peers[k]) {
                    char guess[JOIN_CODE_MAX + 1];
                    for (int i = 0; i < DEFAULT_CODE_LENGTH; i++)
                        guess[i] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"[gen() % 32];
                    guess[DEFAULT_CODE_LENGTH] = 0;
                    put(links[k], peers[k], 0, join(guess));
                }
            for (int k = 0; k < GATE_JOINING_PER_ADDRESS; k++) {
                Bytes b;
                int why;
                if (peers[k] && next_message(links[k], b, 300) &&
                    decode_refuse(b.data(), b.size(), why))
                    answered++;
                if (links[k])
                    enet_host_destroy(links[k]);
            }
        }
    } else {
        std::fprintf(stderr, "net_noise: no attack %s\n", kind);
        return 2;
    }
    double took = seconds_since(start);
    std::printf("%s: %ld sent, %ld answered in %.1f s: %.2f answers a second\n", kind, sent,
                answered, took, answered / took);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: net_noise PORT CODE MESSAGES FLOOD | --hold N SECONDS "
                             "[BUTTONS] | --attack KIND SECONDS | --watch SECONDS | --join-time\n");
        return 2;
    }
    port = std::atoi(argv[1]);
    code = argv[2];
    if (enet_initialize() != 0)
        return 1;
    std::string mode = argv[3];
    if (mode == "--hold" && argc >= 6)
        return hold(std::atoi(argv[4]), std::atoi(argv[5]), argc > 6 ? (unsigned)std::atoi(argv[6]) : 0);
    if (mode == "--attack" && argc == 6)
        return attack(argv[4], std::atoi(argv[5]));
    if (mode == "--watch" && argc == 5)
        return watch(std::atoi(argv[4]));
    if (mode == "--join-time")
        return join_time();
    if (argc == 5)
        return noise(std::atol(argv[3]), std::atol(argv[4]));
    std::fprintf(stderr, "net_noise: what is %s?\n", argv[3]);
    return 2;
}
