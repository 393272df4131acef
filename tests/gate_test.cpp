// The host's gate, datagram by datagram: what a stranger, a peer that has
// not joined and a joined one may send, each verdict taken on a real ENet
// host with a real client connected through it on 127.0.0.1; the tickets;
// the share of every sender, with the kernel dropping one that goes on past
// it; the joins an address may have under way; handshakes left half-open;
// refused joins; bans.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <enet/enet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>
#include "net_link.h"
#include "net_wire.h"
#include "net_gate.h"

namespace {

typedef std::vector<uint8_t> Bytes;

uint32_t loopback(int last = 1) { return htonl(0x7F000000u | (uint32_t)last); }

// A host with its gate, and a client connected through it (each knock,
// handshake and answer pumped by hand, on this one thread).
class Gate : public testing::Test {
protected:
    ENetHost *host = nullptr, *client = nullptr;
    ENetPeer *server = nullptr; // the client's peer: the host
    ENetPeer *peer = nullptr;   // the host's peer: the client
    ENetAddress host_address, client_address;

    void SetUp() override
    {
        ASSERT_TRUE(net_start());
        std::fflush(stdout);
        enet_address_set_host(&host_address, "127.0.0.1");
        host_address.port = 0;
        host = enet_host_create(&host_address, 8, NET_CHANNELS, 0, 0);
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(gate_open(host)) << "the kernel takes the filter";
        ASSERT_EQ(enet_socket_get_address(host->socket, &host_address), 0);
        host_address.host = loopback();
        client = enet_host_create(nullptr, 1, NET_CHANNELS, 0, 0);
        ASSERT_NE(client, nullptr);

        uint32_t ticket = 0;
        knock(client, host_address);
        for (int i = 0; i < 50 && !ticket_in(client, host_address, ticket); i++)
            pump(10);
        ASSERT_NE(ticket, 0u) << "the host answers a knock with a ticket";
        server = enet_host_connect(client, &host_address, NET_CHANNELS, ticket);
        for (int i = 0; i < 100 && !peer; i++)
            pump(5);
        ASSERT_NE(peer, nullptr) << "a handshake with its ticket gets through";
        ASSERT_EQ(server->state, ENET_PEER_STATE_CONNECTED);
        client_address = peer->address; // as the host sees it
        ASSERT_EQ(client_address.host, loopback());
    }
    void TearDown() override
    {
        gate_close();
        if (client)
            enet_host_destroy(client);
        if (host)
            enet_host_destroy(host);
    }
    // Services both ends once (the host for up to ms).
    void pump(int ms)
    {
        ENetEvent ev;
        while (enet_host_service(client, &ev, 0) > 0)
            if (ev.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(ev.packet);
        if (enet_host_service(host, &ev, (enet_uint32)ms) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT)
                peer = ev.peer;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(ev.packet);
        }
    }
    // The verdict on a datagram from the client (or from address:port).
    int verdict(const Bytes &d) { return verdict_from(d, client_address.host, client_address.port); }
    int verdict_from(const Bytes &d, uint32_t address, uint16_t port)
    {
        return gate_datagram(host, address, port, d.data(), d.size(), net_clock());
    }
    // A datagram of the client's, its header and then these commands.
    Bytes datagram(std::initializer_list<Bytes> commands, unsigned id = 0xFFFF)
    {
        unsigned head = (id == 0xFFFF ? server->outgoingPeerID : id) |
                        (unsigned)server->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT;
        Bytes d = {(uint8_t)(head >> 8), (uint8_t)head};
        for (const Bytes &c : commands)
            d.insert(d.end(), c.begin(), c.end());
        return d;
    }
    // What the host's ENet has of the peer's channel.
    unsigned has(int channel) { return peer->channels[channel].incomingReliableSequenceNumber; }
};

Bytes command(unsigned number, unsigned channel, unsigned sequence, Bytes rest = {})
{
    Bytes c = {(uint8_t)number, (uint8_t)channel, (uint8_t)(sequence >> 8), (uint8_t)sequence};
    c.insert(c.end(), rest.begin(), rest.end());
    return c;
}
Bytes ack() { return command(ENET_PROTOCOL_COMMAND_ACKNOWLEDGE, 0xFF, 1, {0, 1, 0, 0}); }
Bytes ping() { return command(ENET_PROTOCOL_COMMAND_PING | 0x80, 0xFF, 7); }
Bytes reliable(unsigned channel, unsigned sequence, size_t bytes)
{
    Bytes c = command(ENET_PROTOCOL_COMMAND_SEND_RELIABLE | 0x80, channel, sequence,
                      {(uint8_t)(bytes >> 8), (uint8_t)bytes});
    c.resize(c.size() + bytes, 1);
    return c;
}
Bytes unreliable(unsigned channel, unsigned sequence, unsigned order, size_t bytes)
{
    Bytes c = command(ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE, channel, sequence,
                      {(uint8_t)(order >> 8), (uint8_t)order, (uint8_t)(bytes >> 8), (uint8_t)bytes});
    c.resize(c.size() + bytes, 1);
    return c;
}
Bytes of_kind(unsigned number, size_t size)
{
    Bytes c = command(number, 1, 1);
    c.resize(size, 0);
    return c;
}
// An ENet handshake carrying this ticket.
Bytes handshake(uint32_t ticket)
{
    Bytes d = {0x8F, 0xFF, 0, 0};
    ENetProtocolConnect c = {};
    c.header.command = ENET_PROTOCOL_COMMAND_CONNECT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
    c.header.channelID = 0xFF;
    c.header.reliableSequenceNumber = htons(1);
    c.mtu = htonl(1400);
    c.windowSize = htonl(32768);
    c.channelCount = htonl(NET_CHANNELS);
    c.connectID = 12345;
    c.data = htonl(ticket);
    d.resize(4 + sizeof c);
    std::memcpy(d.data() + 4, &c, sizeof c);
    return d;
}

TEST(GateTicket, TheKeyedHashIsSipHash)
{
    // the reference vector: key 00..0f, message 00..0e
    uint8_t key[16], message[15];
    for (int i = 0; i < 16; i++)
        key[i] = (uint8_t)i;
    for (int i = 0; i < 15; i++)
        message[i] = (uint8_t)i;
    EXPECT_EQ(siphash24(key, message, sizeof message), 0xa129ca6149be45e5ull);
    EXPECT_EQ(siphash24(key, message, 0), 0x726fdb47dd0e0e31ull);
}

TEST(GateTicket, KnocksAndTicketsComeBackAsTheyWentAndAreNeverLarger)
{
    wire_writer k, t;
    encode_knock(k);
    encode_ticket(t, 0xCAFEF00Du);
    EXPECT_EQ(k.out.size(), (size_t)KNOCK_BYTES);
    EXPECT_EQ(t.out.size(), (size_t)TICKET_BYTES);
    EXPECT_LE(t.out.size(), k.out.size()) << "no answer larger than its knock";
    int version = 0;
    uint32_t ticket = 0;
    ASSERT_TRUE(decode_knock(k.out.data(), k.out.size(), version));
    EXPECT_EQ(version, PROTOCOL_VERSION);
    ASSERT_TRUE(decode_ticket(t.out.data(), t.out.size(), ticket));
    EXPECT_EQ(ticket, 0xCAFEF00Du);
    EXPECT_FALSE(decode_ticket(k.out.data(), k.out.size(), ticket));
    EXPECT_FALSE(decode_knock(t.out.data(), t.out.size(), version));
    Bytes short_knock(k.out.begin(), k.out.end() - 1), long_ticket = t.out;
    long_ticket.push_back(0);
    EXPECT_FALSE(decode_knock(short_knock.data(), short_knock.size(), version));
    EXPECT_FALSE(decode_ticket(long_ticket.data(), long_ticket.size(), ticket));
    EXPECT_TRUE(is_knock_or_ticket(k.out.data(), k.out.size()));
}

// Every kind of datagram, as the client's, and what the gate does with it:
// before the client has joined, and once it has.
TEST_F(Gate, APeerSendsOnlyWhatItMayAndNothingENetWouldKeep)
{
    const struct {
        const char *what;
        Bytes d;
        int before, after; // the verdict before joining, and once joined
    } cases[] = {
        {"an acknowledgement", datagram({ack()}), 0, 0},
        {"a ping", datagram({ping()}), 0, 0},
        {"ENet's own commands together", datagram({ack(), ping(), ack()}), 0, 0},
        {"the join, next on channel 0", datagram({reliable(0, 1, 20)}), 0, 0},
        {"the longest join", datagram({reliable(0, 1, MOST_JOIN_BYTES)}), 0, 0},
        {"a join one byte too long", datagram({reliable(0, 1, MOST_JOIN_BYTES + 1)}), 1, 1},
        {"a reliable message two ahead", datagram({reliable(0, 2, 8)}), 1, 1},
        {"far ahead", datagram({reliable(0, 300, 8)}), 1, 1},
        {"controls", datagram({unreliable(1, 0, 1, MOST_CONTROLS_BYTES)}), 1, 0},
        {"controls too long", datagram({unreliable(1, 0, 1, MOST_CONTROLS_BYTES + 1)}), 1, 1},
        {"empty controls", datagram({unreliable(1, 0, 5, 0)}), 1, 0},
        {"controls told against a message not had", datagram({unreliable(1, 1, 1, 8)}), 1, 1},
        {"controls on channel 0", datagram({unreliable(0, 0, 1, 8)}), 1, 1},
        {"the 65536th controls, sent reliably", datagram({reliable(1, 1, 8)}), 1, 0},
        {"a fragment", datagram({of_kind(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT, 24)}), 1, 1},
        {"an unreliable fragment",
         datagram({of_kind(ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT, 24)}), 1, 1},
        {"an unsequenced message", datagram({of_kind(ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED, 8)}),
         1, 1},
        {"a handshake's answer", datagram({of_kind(ENET_PROTOCOL_COMMAND_VERIFY_CONNECT, 44)}), 1,
         1},
        {"no command at all", datagram({}), 1, 1},
        {"a command of no kind", datagram({command(0, 0, 0)}), 1, 1},
        {"a command of kind 13", datagram({command(13, 0, 0)}), 1, 1},
        {"a peer of another's", datagram({ack()}, 5), 1, 1},
        {"a peer that is no peer", datagram({ack()}, 4000), 1, 1},
    };
    Bytes cut = datagram({reliable(0, 1, 20)});
    cut.pop_back();
    Bytes compressed = datagram({ack()});
    compressed[0] |= ENET_PROTOCOL_HEADER_FLAG_COMPRESSED >> 8;
    Bytes commands32 = datagram({}), commands33;
    for (int i = 0; i < 32; i++) {
        Bytes a = ack();
        commands32.insert(commands32.end(), a.begin(), a.end());
    }
    commands33 = commands32;
    Bytes a = ack();
    commands33.insert(commands33.end(), a.begin(), a.end());

    for (int joined = 0; joined < 2; joined++) {
        gate_joined(peer, joined);
        for (const auto &c : cases)
            EXPECT_EQ(verdict(c.d), joined ? c.after : c.before)
                << c.what << (joined ? ", joined" : ", before joining");
        EXPECT_EQ(verdict(cut), 1) << "a message cut short";
        EXPECT_EQ(verdict(compressed), 1) << "compressed (no client of ours compresses)";
        EXPECT_EQ(verdict(commands32), 0) << "32 commands";
        EXPECT_EQ(verdict(commands33), 1) << "33 commands";
        // another sender with the client's peer id
        EXPECT_EQ(verdict_from(datagram({ack()}), client_address.host,
                               (uint16_t)(client_address.port + 1)),
                  1);
        EXPECT_EQ(verdict_from(datagram({ack()}), loopback(2), client_address.port), 1);
    }
}

// Once the host has the join, a peer that has not joined sends no other
// message; a repeat of the join (its answer lost) is still taken.
TEST_F(Gate, BeforeJoiningOneMessageOnly)
{
    wire_writer w;
    w.bytes("hello", 5);
    send_to(server, CHANNEL_SURE, w);
    enet_host_flush(client);
    for (int i = 0; i < 20 && has(0) == 0; i++)
        pump(5);
    ASSERT_EQ(has(0), 1u);
    EXPECT_EQ(verdict(datagram({reliable(0, 1, 20)})), 0) << "the join again";
    EXPECT_EQ(verdict(datagram({reliable(0, 2, 20)})), 1) << "a second message";
    gate_joined(peer, true);
    EXPECT_EQ(verdict(datagram({reliable(0, 2, 20)})), 0) << "once joined";
}

TEST_F(Gate, AHandshakeNeedsItsSendersTicketStillFresh)
{
    long now = net_clock();
    uint32_t a = loopback(9);
    uint32_t ticket = gate_ticket(a, 4000, now);
    EXPECT_EQ(gate_datagram(host, a, 4000, handshake(ticket).data(), handshake(ticket).size(), now),
              0);
    EXPECT_EQ(gate_datagram(host, a, 4001, handshake(ticket).data(), handshake(ticket).size(), now),
              1)
        << "another port's ticket";
    EXPECT_EQ(gate_datagram(host, loopback(10), 4000, handshake(ticket).data(),
                            handshake(ticket).size(), now),
              1)
        << "another address's ticket";
    EXPECT_EQ(gate_datagram(host, a, 4000, handshake(0).data(), handshake(0).size(), now), 1)
        << "ENet's own handshake, with no ticket";
    EXPECT_EQ(gate_datagram(host, a, 4000, handshake(ticket).data(), handshake(ticket).size(),
                            now + 40000),
              1)
        << "a ticket of 40 s ago";
    EXPECT_EQ(gate_datagram(host, a, 4000, handshake(ticket).data(), handshake(ticket).size(),
                            now + 10000),
              0)
        << "one of 10 s ago";
    Bytes two = handshake(ticket), one = handshake(ticket);
    two.insert(two.end(), one.begin() + 4, one.end());
    EXPECT_EQ(gate_datagram(host, a, 4000, two.data(), two.size(), now), 1) << "two handshakes";
    wire_writer k;
    encode_knock(k);
    EXPECT_EQ(gate_datagram(host, a, 4000, k.out.data(), k.out.size(), now), 2) << "answered";
    Bytes other = k.out;
    other[6] ^= 1;
    EXPECT_EQ(gate_datagram(host, a, 4000, other.data(), other.size(), now), 2)
        << "another version's knock (its join is refused as such)";
    Bytes bad = k.out;
    bad[4] = 'x';
    EXPECT_EQ(gate_datagram(host, a, 4000, bad.data(), bad.size(), now), 1);
    wire_writer t;
    encode_ticket(t, ticket);
    EXPECT_EQ(gate_datagram(host, a, 4000, t.out.data(), t.out.size(), now), 1)
        << "a ticket sent back is no knock";
}

// An address has two handshakes or joins under way at most; another
// address is not held back by it; a joined peer does not count.
TEST_F(Gate, AnAddressHasTwoJoinsUnderWay)
{
    long now = net_clock();
    auto try_from = [&](uint32_t address, uint16_t port) {
        Bytes h = handshake(gate_ticket(address, port, now));
        return gate_datagram(host, address, port, h.data(), h.size(), now);
    };
    // the client is one under way from 127.0.0.1
    EXPECT_EQ(try_from(loopback(), 5001), 0);
    // a second one of 127.0.0.1 in its handshake (a peer of the host's own
    // making, put in that state)
    ENetAddress a = {loopback(), 5001};
    ENetPeer *second = enet_host_connect(host, &a, NET_CHANNELS, 0);
    ASSERT_NE(second, nullptr);
    second->state = ENET_PEER_STATE_ACKNOWLEDGING_CONNECT;
    EXPECT_EQ(try_from(loopback(), 5002), 1) << "a third from 127.0.0.1";
    EXPECT_EQ(try_from(loopback(3), 5002), 0) << "another address";
    gate_joined(peer, true);
    EXPECT_EQ(try_from(loopback(), 5003), 0) << "the joined one does not count";
    enet_peer_reset(second);
}

TEST_F(Gate, AHandshakeLeftHalfOpenIsDropped)
{
    ENetAddress a = {loopback(4), 6000};
    ENetPeer *half = enet_host_connect(host, &a, NET_CHANNELS, 0);
    ASSERT_NE(half, nullptr);
    half->state = ENET_PEER_STATE_ACKNOWLEDGING_CONNECT;
    long now = net_clock();
    gate_tick(now);
    EXPECT_EQ(half->state, ENET_PEER_STATE_ACKNOWLEDGING_CONNECT);
    gate_tick(now + HALF_OPEN_MS - 100);
    EXPECT_EQ(half->state, ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) << "not yet";
    gate_tick(now + HALF_OPEN_MS + 100);
    EXPECT_EQ(half->state, ENET_PEER_STATE_DISCONNECTED);
    EXPECT_EQ(peer->state, ENET_PEER_STATE_CONNECTED) << "a connected peer stays";
}

// Whether a datagram from `from` reaches the host's socket within ms.
bool arrives(ENetHost *host, int from_socket, const ENetAddress &to, int ms)
{
    sockaddr_in dest = {};
    dest.sin_family = AF_INET;
    dest.sin_addr.s_addr = to.host;
    dest.sin_port = htons(to.port);
    uint8_t b[16], junk[3] = {1, 2, 3};
    while (recv(host->socket, b, sizeof b, MSG_DONTWAIT) > 0) {
    }
    sendto(from_socket, junk, sizeof junk, 0, (sockaddr *)&dest, sizeof dest);
    pollfd p = {host->socket, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0)
        return false;
    recv(host->socket, b, sizeof b, 0);
    return true;
}

// A sender that goes on past its share is dropped by the kernel itself (its
// datagrams no longer reach the host's socket), and its peer is let go; a
// sender within its share, and another address, are not touched; the
// block runs out.
TEST_F(Gate, ASenderPastItsShareIsDroppedByTheKernel)
{
    int stranger = socket(AF_INET, SOCK_DGRAM, 0), other = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in me = {};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = loopback(5);
    ASSERT_EQ(bind(stranger, (sockaddr *)&me, sizeof me), 0);
    me.sin_addr.s_addr = loopback(6);
    ASSERT_EQ(bind(other, (sockaddr *)&me, sizeof me), 0);
    socklen_t len = sizeof me;
    getsockname(stranger, (sockaddr *)&me, &len);
    uint16_t port = ntohs(me.sin_port);
    ASSERT_TRUE(arrives(host, stranger, host_address, 500)) << "heard before";

    // the joined client's controls, as a client sends them: always taken
    gate_joined(peer, true);
    long now = net_clock();
    for (int i = 0; i < 40; i++)
        ASSERT_EQ(gate_datagram(host, client_address.host, client_address.port,
                                datagram({unreliable(1, 0, (unsigned)i + 1, 8)}).data(),
                                datagram({unreliable(1, 0, (unsigned)i + 1, 8)}).size(),
                                now + i * 25),
                  0);
    // its share: GATE_SHARE datagrams at once, then a strike each
    Bytes p = datagram({ping()});
    int taken = 0;
    for (int i = 0; i < GATE_SHARE + 10; i++)
        taken += gate_datagram(host, client_address.host, client_address.port, p.data(), p.size(),
                               now + 1000) == 0;
    EXPECT_GE(taken, GATE_SHARE - 2);
    EXPECT_LE(taken, GATE_SHARE);
    EXPECT_EQ(peer->state, ENET_PEER_STATE_CONNECTED) << "a few over its share: still there";

    long blocks = gate_seen.blocks;
    Bytes junk = {9, 9, 9};
    for (int i = 0; i < GATE_STRIKES; i++)
        EXPECT_EQ(verdict_from(junk, loopback(5), port), 1);
    EXPECT_EQ(gate_seen.blocks, blocks + 1);
    EXPECT_FALSE(arrives(host, stranger, host_address, 300)) << "the kernel drops it";
    EXPECT_TRUE(arrives(host, other, host_address, 500)) << "another address is heard";

    for (int i = 0; i < GATE_SHARE + GATE_STRIKES; i++)
        gate_datagram(host, client_address.host, client_address.port, p.data(), p.size(),
                      now + 1500);
    EXPECT_EQ(peer->state, ENET_PEER_STATE_DISCONNECTED) << "a joined peer past its share goes";

    gate_tick(net_clock() + BLOCK_MS + 1000);
    EXPECT_TRUE(arrives(host, stranger, host_address, 500)) << "heard again once it has run out";
    close(stranger);
    close(other);
}

// The senders of one address together: many ports, each within its own
// share, still have the address dropped once they strike past its share.
TEST_F(Gate, AnAddressOfManySendersPastItsShareIsDropped)
{
    long now = net_clock(), blocks = gate_seen.blocks;
    Bytes junk = {9, 9, 9};
    for (int i = 0; i < GATE_ADDRESS_STRIKES; i++)
        gate_datagram(host, loopback(7), (uint16_t)(10000 + i), junk.data(), junk.size(), now);
    EXPECT_EQ(gate_seen.blocks, blocks + 1);
    EXPECT_EQ(verdict_from(junk, loopback(7), 30000), 1);
    wire_writer k;
    encode_knock(k);
    EXPECT_EQ(gate_datagram(host, loopback(7), 30001, k.out.data(), k.out.size(), now), 1)
        << "no ticket for it";
}

TEST_F(Gate, RefusedJoinsAreAFewAMinuteThenTheAddressIsIgnored)
{
    for (int i = 0; i < WRONG_CODES_A_MINUTE; i++)
        EXPECT_TRUE(gate_wrong_code(loopback(8))) << i;
    EXPECT_FALSE(gate_wrong_code(loopback(8)));
    wire_writer k;
    encode_knock(k);
    EXPECT_EQ(gate_datagram(host, loopback(8), 7000, k.out.data(), k.out.size(), net_clock()), 1);
    EXPECT_EQ(gate_datagram(host, loopback(9), 7000, k.out.data(), k.out.size(), net_clock()), 2)
        << "another address";
    gate_tick(net_clock() + IGNORED_MS - 1000);
    EXPECT_EQ(gate_datagram(host, loopback(8), 7000, k.out.data(), k.out.size(), net_clock()), 1)
        << "still ignored";
    gate_tick(net_clock() + IGNORED_MS + 1000);
    EXPECT_EQ(gate_datagram(host, loopback(8), 7001, k.out.data(), k.out.size(), net_clock()), 2)
        << "heard again";
}

TEST_F(Gate, ABannedAddressStaysOutUntilTheGameEnds)
{
    gate_ban(client_address.host);
    EXPECT_NE(peer->state, ENET_PEER_STATE_DISCONNECTED) << "its link stays for the goodbye";
    wire_writer k;
    encode_knock(k);
    gate_tick(net_clock() + 24 * 3600 * 1000L);
    EXPECT_EQ(verdict_from(k.out, client_address.host, 7002), 1);
    EXPECT_EQ(verdict_from(k.out, loopback(9), 7002), 2) << "another address";
    EXPECT_EQ(verdict_from(handshake(gate_ticket(client_address.host, 7003, net_clock())),
                           client_address.host, 7003),
              1)
        << "a ticket from before the ban";
    gate_close();
    gate_open(host);
    EXPECT_EQ(verdict_from(k.out, client_address.host, 7002), 2) << "a new game";
}

} // namespace
