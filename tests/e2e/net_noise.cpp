// net_noise - what a hostile or broken peer can throw at a host on
// 127.0.0.1, counted: raw datagrams of random bytes; peers that connect and
// send anything but a join; joins with wrong codes and with damaged bytes;
// a peer that joins with the right code and then sends damaged controls and
// random messages on both channels; and a flood of connection attempts.
//
//   net_noise PORT CODE MESSAGES FLOOD
//   net_noise PORT CODE --hold N SECONDS   (N peers join and stay, quiet)
//
// Run from the game's folder: the right join carries the digest of its
// packs. Ends by itself; prints how many messages of each kind went out.
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <enet/enet.h>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>
#include "main.h"

typedef std::chrono::steady_clock Clock;

static std::mt19937 gen(777);
static unsigned char byte() { return (unsigned char)(gen() & 0xFF); }

static std::vector<unsigned char> random_bytes(size_t most)
{
    std::vector<unsigned char> b(gen() % (most + 1));
    for (unsigned char &c : b)
        c = byte();
    return b;
}

static ENetAddress host_at(int port)
{
    ENetAddress a;
    enet_address_set_host(&a, "127.0.0.1");
    a.port = (enet_uint16)port;
    return a;
}

// A peer connected to the host, or NULL within two seconds.
static ENetPeer *connect_to(ENetHost *link, int port)
{
    ENetAddress a = host_at(port);
    ENetPeer *peer = enet_host_connect(link, &a, 2, 0);
    auto end = Clock::now() + std::chrono::seconds(2);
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

static void send(ENetHost *link, ENetPeer *peer, int channel, const std::vector<unsigned char> &b)
{
    ENetPacket *p =
        enet_packet_create(b.data(), b.size(), channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(peer, (enet_uint8)channel, p) != 0)
        enet_packet_destroy(p);
    ENetEvent ev;
    while (enet_host_service(link, &ev, 0) > 0)
        if (ev.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(ev.packet);
}

// A join as the game writes it: type 1, version, digest, code.
static std::vector<unsigned char> join(const char *code, int version = 1)
{
    std::vector<unsigned char> b = {1, (unsigned char)(version >> 8), (unsigned char)version};
    for (int i = 0; i < 8; i++)
        b.push_back(byte());
    b.push_back((unsigned char)std::strlen(code));
    b.insert(b.end(), code, code + std::strlen(code));
    return b;
}

static std::vector<unsigned char> right_join(const char *code)
{
    join_msg right = join_msg();
    right.version = PROTOCOL_VERSION;
    packs_digest(right.digest);
    std::strncpy(right.code, code, JOIN_CODE_MAX);
    wire_writer w;
    encode_join(w, right);
    return std::vector<unsigned char>(w.out.begin(), w.out.end());
}

// N peers join with the right code and stay, their sticks let go, for a
// while: the host's seats are taken.
static int hold(int port, const char *code, int n, int seconds)
{
    ENetHost *link = enet_host_create(NULL, (size_t)n, 2, 0, 0);
    std::vector<ENetPeer *> peers;
    // sent without looking at what comes back: the welcomes are counted below
    auto put = [&](ENetPeer *p, int channel, const std::vector<unsigned char> &b) {
        ENetPacket *packet =
            enet_packet_create(b.data(), b.size(), channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (enet_peer_send(p, (enet_uint8)channel, packet) != 0)
            enet_packet_destroy(packet);
        enet_host_flush(link);
    };
    for (int i = 0; i < n; i++) {
        ENetPeer *p = link ? connect_to(link, port) : NULL;
        if (!p)
            return 1;
        peers.push_back(p);
    }
    for (ENetPeer *p : peers)
        put(p, 0, right_join(code));
    const std::vector<unsigned char> still = {4, 0, 0, 0, 0, 0, 0, 0};
    auto end = Clock::now() + std::chrono::seconds(seconds);
    int seats = 0;
    while (Clock::now() < end) {
        for (ENetPeer *p : peers)
            put(p, 1, still);
        ENetEvent ev;
        while (enet_host_service(link, &ev, 50) > 0)
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                seats += ev.packet->dataLength == 2 && ev.packet->data[0] == MSG_WELCOME;
                if (seats == n && ev.packet->data[0] == MSG_WELCOME) {
                    std::printf("holding %d seats\n", seats);
                    std::fflush(stdout);
                }
                enet_packet_destroy(ev.packet);
            }
    }
    enet_host_destroy(link);
    return seats == n ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc == 6 && std::strcmp(argv[3], "--hold") == 0)
        return enet_initialize() == 0 ? hold(std::atoi(argv[1]), argv[2], std::atoi(argv[4]),
                                             std::atoi(argv[5]))
                                      : 1;
    if (argc < 5) {
        std::fprintf(stderr, "usage: net_noise PORT CODE MESSAGES FLOOD\n");
        return 2;
    }
    int port = std::atoi(argv[1]);
    const char *code = argv[2];
    long messages = std::atol(argv[3]), flood = std::atol(argv[4]);
    if (enet_initialize() != 0)
        return 1;
    long raw = 0, unjoined = 0, joins = 0, joined = 0, attempts = 0;

    // raw datagrams, a quarter of them
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons((uint16_t)port);
    for (; raw < messages / 4; raw++) {
        std::vector<unsigned char> b = random_bytes(1400);
        sendto(s, b.data(), b.size(), 0, (sockaddr *)&to, sizeof to);
        if (raw % 200 == 0)
            usleep(2000); // the host's socket buffer is not a test
    }
    close(s);

    // peers that never join: anything but a join, and wrong or damaged joins
    for (int round = 0; round < 8; round++) {
        ENetHost *link = enet_host_create(NULL, 1, 2, 0, 0);
        ENetPeer *peer = link ? connect_to(link, port) : NULL;
        if (!peer) {
            std::fprintf(stderr, "net_noise: the host does not answer\n");
            return 1;
        }
        for (int i = 0; i < messages / 64; i++, unjoined++) {
            std::vector<unsigned char> b = random_bytes(64);
            if (!b.empty() && gen() % 2)
                b[0] = (unsigned char)(2 + gen() % 5); // a real type, not a join
            send(link, peer, (int)(gen() % 2), b);
        }
        for (int i = 0; i < 4; i++, joins++) {
            std::vector<unsigned char> j = join(i % 2 ? "WRONG" : code, i == 3 ? 99 : 1);
            if (i == 2)
                j[gen() % j.size()] ^= 0x20;
            send(link, peer, 0, j);
        }
        enet_host_flush(link);
        usleep(50000);
        enet_peer_reset(peer);
        enet_host_destroy(link);
    }

    // a peer with the right code: damaged controls and anything else
    ENetHost *link = enet_host_create(NULL, 1, 2, 0, 0);
    ENetPeer *peer = link ? connect_to(link, port) : NULL;
    if (!peer)
        return 1;
    send(link, peer, 0, right_join(code));
    for (long i = 0; joined < messages - raw - unjoined - joins; i++, joined++) {
        std::vector<unsigned char> b;
        if (i % 3 == 0) {
            b = {4, byte(), byte(), byte(), byte(), byte(), byte(), byte()};
            if (gen() % 2)
                b.resize(gen() % 12);
        } else {
            b = random_bytes(300);
        }
        send(link, peer, (int)(gen() % 2), b);
        if (i % 100 == 0)
            usleep(1000);
    }
    enet_host_flush(link);
    enet_peer_reset(peer);
    enet_host_destroy(link);

    // a flood of connection attempts, none waited for
    ENetHost *many = enet_host_create(NULL, 64, 2, 0, 0);
    auto flood_end = Clock::now() + std::chrono::seconds(20);
    for (; attempts < flood && Clock::now() < flood_end; attempts++) {
        ENetAddress a = host_at(port);
        ENetPeer *p = enet_host_connect(many, &a, 2, 0);
        ENetEvent ev;
        enet_host_service(many, &ev, 0);
        if (ev.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(ev.packet);
        if (p && attempts % 64 == 63) {
            enet_host_flush(many);
            usleep(5000);
            for (size_t k = 0; k < many->peerCount; k++)
                enet_peer_reset(&many->peers[k]);
        }
    }
    enet_host_destroy(many);
    enet_deinitialize();
    std::printf("raw %ld unjoined %ld joins %ld joined %ld flood %ld total %ld\n", raw, unjoined,
                joins, joined, attempts, raw + unjoined + joins + joined);
    return 0;
}
