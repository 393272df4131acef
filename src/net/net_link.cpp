// net_link.cpp - the transport: one UDP port through ENet, with two
// channels (one reliable and ordered, one unreliable and sequenced).
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <enet/enet.h>
#include <poll.h>
#include <unistd.h>
#include "net_link.h"
#include "net_wire.h"

// Wraps ENet and its one UDP socket for both ends of a game: opening it with small limits, sending
// messages, and the raw exchange that comes before ENet's handshake. open_port and open_link start
// ENet through net_start, then cap what a link may hold, and send_to queues messages on a
// connected peer. knock, ticket_in and get_ticket use the link's socket directly, so a client must
// be done with them before ENet reads that socket. Deadlines are counted on the steady clock, so a
// change of the wall clock moves none of them.
long net_clock()
{
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string address_text(const ENetAddress &a)
{
    char ip[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &a.host, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(a.port);
}

bool net_start()
{
    static std::once_flag once;
    static bool started;
    // The first call's result is kept for good: after a failed start, later calls return false
    // without trying again.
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

bool send_to(ENetPeer *peer, int channel, const wire_writer &w)
{
    // Without the unreliable flag, ENet would send a message larger than one datagram as reliable
    // fragments, even on the fast channel.
    enet_uint32 flags =
        channel == CHANNEL_SURE ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
    ENetPacket *packet = enet_packet_create(w.out.data(), w.out.size(), flags);
    if (!packet)
        return false;
    // Once ENet takes the packet it owns and frees it; a refused one is still ours to destroy.
    if (enet_peer_send(peer, (enet_uint8)channel, packet) == 0)
        return true;
    enet_packet_destroy(packet);
    return false;
}

void knock(ENetHost *link, const ENetAddress &host)
{
    wire_writer w;
    encode_knock(w);
    ENetBuffer b = {w.out.data(), w.out.size()};
    enet_socket_send(link->socket, &host, &b, 1);
}

bool ticket_in(ENetHost *link, const ENetAddress &host, uint32_t &ticket)
{
    uint8_t data[64];
    ENetAddress from;
    // a few datagrams at most: anything else that came is not for us yet
    for (int i = 0; i < 16; i++) {
        ENetBuffer b = {data, sizeof data};
        int n = enet_socket_receive(link->socket, &from, &b, 1);
        if (n <= 0)
            return false;
        if (from.host == host.host && from.port == host.port &&
            decode_ticket(data, (size_t)n, ticket))
            return true;
    }
    return false;
}

bool get_ticket(ENetHost *link, const ENetAddress &host, int ms, uint32_t &ticket)
{
    long end = net_clock() + ms;
    while (net_clock() < end) {
        knock(link, host);
        // The last round is cut to end. With ms = 600, knocks go out at about 0, 250 and 500, and
        // the last wait is 100 ms.
        long next = std::min(end, net_clock() + KNOCK_AGAIN_MS);
        while (net_clock() < next) {
            wait_on(link, -1, (int)(next - net_clock()));
            if (ticket_in(link, host, ticket))
                return true;
        }
    }
    return false;
}

void wait_on(ENetHost *link, int wake, int ms)
{
    pollfd fds[2] = {{link->socket, POLLIN, 0}, {wake, POLLIN, 0}};
    if (poll(fds, wake >= 0 ? 2 : 1, ms) > 0 && wake >= 0 && (fds[1].revents & POLLIN)) {
        char drain[64];
        // An eventfd stays readable until read, so an undrained one would end every later wait at
        // once. The loop ends when a read fails, so wake must be non-blocking.
        while (read(wake, drain, sizeof drain) > 0) {
        }
    }
}
