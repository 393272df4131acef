// net_link.cpp - the transport: one UDP port through ENet, with two
// channels (one reliable and ordered, one unreliable and sequenced), and
// the digest of the packs that both ends of a link must share.
#include <cstdio>
#include <mutex>
#include <enet/enet.h>
#include <poll.h>
#include <unistd.h>
#include "main.h"

bool net_start()
{
    static std::once_flag once;
    static bool started;
    std::call_once(once, [] {
        started = enet_initialize() == 0;
        if (started)
            atexit(enet_deinitialize);
    });
    return started;
}

// ENet's limits, made small: a peer cannot make it keep more than this.
static void limit(ENetHost *link, size_t most_packet)
{
    link->maximumPacketSize = most_packet;
    link->maximumWaitingData = 4 * most_packet;
}

ENetHost *open_port(int port, int peers, size_t most_packet)
{
    if (!net_start())
        return NULL;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = (enet_uint16)port;
    ENetHost *link = enet_host_create(&address, (size_t)peers, NET_CHANNELS, 0, 0);
    if (link)
        limit(link, most_packet);
    return link;
}

ENetHost *open_link(size_t most_packet)
{
    if (!net_start())
        return NULL;
    ENetHost *link = enet_host_create(NULL, 1, NET_CHANNELS, 0, 0);
    if (link)
        limit(link, most_packet);
    return link;
}

void send_to(ENetPeer *peer, int channel, const wire_writer &w)
{
    enet_uint32 flags =
        channel == CHANNEL_SURE ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
    ENetPacket *packet = enet_packet_create(w.out.data(), w.out.size(), flags);
    if (packet && enet_peer_send(peer, (enet_uint8)channel, packet) != 0)
        enet_packet_destroy(packet);
}

void wait_on(ENetHost *link, int wake, int ms)
{
    pollfd fds[2] = {{link->socket, POLLIN, 0}, {wake, POLLIN, 0}};
    if (poll(fds, wake >= 0 ? 2 : 1, ms) > 0 && wake >= 0 && (fds[1].revents & POLLIN)) {
        char drain[64];
        while (read(wake, drain, sizeof drain) > 0) {
        }
    }
}

// The packs' bytes as the game reads them from its folder.
void packs_digest(uint8_t digest[DIGEST_BYTES])
{
    static const char *files[10] = {"pack1.dat", "pack2.dat", "pack3.dat", "pack4.dat",
                                    "pack5.dat", "pack6.dat", "pack7.dat", "pack8.dat",
                                    "pack9.dat", "sfx.dat"};
    uint64_t h = 1469598103934665603ull; // FNV-1a, over every file in turn
    for (const char *name : files) {
        FILE *f = std::fopen(name, "rb");
        unsigned char chunk[65536];
        size_t n;
        while (f && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            for (size_t i = 0; i < n; i++)
                h = (h ^ chunk[i]) * 1099511628211ull;
        if (f)
            std::fclose(f);
        h = (h ^ 0xFF) * 1099511628211ull; // where one file ends
    }
    for (int i = 0; i < DIGEST_BYTES; i++)
        digest[i] = (uint8_t)(h >> (8 * i));
}
