// net_gate.cpp - the host's gate (net_gate.h says what it lets through).
// Every table here is of a fixed size: a flood of new senders replaces the
// oldest ones, it never grows the host.
#include "net_gate.h"
#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <enet/enet.h>
#include <linux/filter.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <vector>
#include "net_link.h"
#include "net_wire.h"

gate_counts gate_seen;

static ENetHost *gated;
static uint8_t secret[16]; // the tickets' key, new for every game hosted

// ------------------------------------------------------------ the tickets

enum { TICKET_EPOCH_MS = 16000 }; // a ticket holds for one or two of these

static uint32_t ticket_of(uint32_t address, uint16_t port, long epoch)
{
    uint8_t m[10];
    std::memcpy(m, &address, 4);
    m[4] = (uint8_t)(port >> 8);
    m[5] = (uint8_t)port;
    for (int i = 0; i < 4; i++)
        m[6 + i] = (uint8_t)(epoch >> (8 * i));
    uint32_t t = (uint32_t)siphash24(secret, m, sizeof m);
    return t ? t : 1; // 0 is what ENet's own handshake carries
}

uint32_t gate_ticket(uint32_t address, uint16_t port, long now)
{
    return ticket_of(address, port, now / TICKET_EPOCH_MS);
}

static bool ticket_holds(uint32_t ticket, uint32_t address, uint16_t port, long now)
{
    long epoch = now / TICKET_EPOCH_MS;
    return ticket == ticket_of(address, port, epoch) || ticket == ticket_of(address, port, epoch - 1);
}

// ------------------------------------------------------ senders, addresses

// A sender (address and port): its share of datagrams, as tokens that come
// back at GATE_SHARE a second, and the datagrams dropped in the current
// second.
struct sender {
    uint32_t address;
    uint16_t port;
    bool used;
    long last;
    double tokens;
    int strikes;
    long second;
    int knocks; // answered in that second
};
enum { SENDER_SETS = 128, SENDER_WAYS = 4, ADDRESSES = 256 };
static sender senders[SENDER_SETS][SENDER_WAYS];

struct address_state {
    uint32_t address;
    bool used;
    long last;
    int strikes;
    long second;
    int knocks;
    int wrong; // wrong join codes in the minute since wrong_since
    long wrong_since;
};
static address_state addresses[ADDRESSES];

static uint32_t mix(uint32_t a, uint32_t b)
{
    uint64_t h = ((uint64_t)a << 16 ^ b) * 0x9E3779B97F4A7C15ull;
    return (uint32_t)(h >> 32);
}

// The sender's entry: its own, or the one least recently heard from in its
// set, made new.
static sender &sender_of(uint32_t address, uint16_t port, long now)
{
    sender *set = senders[mix(address, port) % SENDER_SETS];
    sender *oldest = &set[0];
    for (int i = 0; i < SENDER_WAYS; i++) {
        if (set[i].used && set[i].address == address && set[i].port == port)
            return set[i];
        if (!set[i].used || (oldest->used && set[i].last < oldest->last))
            oldest = &set[i];
    }
    *oldest = sender();
    oldest->used = true;
    oldest->address = address;
    oldest->port = port;
    oldest->last = now;
    oldest->tokens = GATE_SHARE;
    oldest->second = now / 1000;
    return *oldest;
}

static address_state &address_of(uint32_t address, long now)
{
    uint32_t at = mix(address, 0) % ADDRESSES;
    // a few places along from its own, then the oldest of them is taken
    address_state *oldest = NULL;
    for (int i = 0; i < 8; i++) {
        address_state &a = addresses[(at + i) % ADDRESSES];
        if (a.used && a.address == address)
            return a;
        if (!oldest || !a.used || (oldest->used && a.last < oldest->last))
            oldest = &a;
    }
    *oldest = address_state();
    oldest->used = true;
    oldest->address = address;
    oldest->last = now;
    oldest->second = now / 1000;
    return *oldest;
}

static std::string shown(uint32_t address, uint16_t port = 0)
{
    char ip[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &address, ip, sizeof ip);
    if (!port)
        return ip;
    return std::string(ip) + ":" + std::to_string(port);
}

// --------------------------------------------- what the kernel drops for us

struct block {
    uint32_t address;
    uint16_t port; // 0: every port of the address
    long until;    // 0: until the game ends
};
static block blocks[GATE_BLOCKS];
static int block_count;

// The filter: a sender or an address of the list is dropped, anything else
// taken whole. A UDP socket's filter reads the datagram from its UDP header
// on; the IP header lies at SKF_NET_OFF.
static void refilter()
{
    if (!gated)
        return;
    std::vector<sock_filter> code = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, (uint32_t)(SKF_NET_OFF + 12)), // source address
        BPF_STMT(BPF_ST, 0),
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 0), // source port
        BPF_STMT(BPF_ST, 1),
    };
    for (int i = 0; i < block_count; i++) {
        uint32_t ip = ntohl(blocks[i].address);
        code.push_back(BPF_STMT(BPF_LD | BPF_MEM, 0));
        if (blocks[i].port) {
            code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ip, 0, 3));
            code.push_back(BPF_STMT(BPF_LD | BPF_MEM, 1));
            code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, blocks[i].port, 0, 1));
        } else {
            code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ip, 0, 1));
        }
        code.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
    }
    code.push_back(BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu));
    sock_fprog program = {(unsigned short)code.size(), code.data()};
    if (setsockopt(gated->socket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0)
        std::perror("detonix: the kernel's filter of the game's port");
}

static bool blocked(uint32_t address, uint16_t port)
{
    for (int i = 0; i < block_count; i++)
        if (blocks[i].address == address && (!blocks[i].port || blocks[i].port == port))
            return true;
    return false;
}

// Addresses the host sent away: no ticket and no handshake for them until
// the game ends, while the peers they have here take their leave.
static uint32_t bans[GATE_BANS];
static int ban_count;

static bool banned(uint32_t address)
{
    for (int i = 0; i < ban_count; i++)
        if (bans[i] == address)
            return true;
    return false;
}

// Lets go of every ENet peer the block covers.
static void let_go_of(uint32_t address, uint16_t port)
{
    for (size_t i = 0; i < gated->peerCount; i++) {
        ENetPeer &p = gated->peers[i];
        if (p.state != ENET_PEER_STATE_DISCONNECTED && p.address.host == address &&
            (!port || p.address.port == port))
            enet_peer_reset(&p);
    }
}

// Hands the sender (or with port 0 the address) to the kernel to drop, for
// ms (0: until the game ends); a full list gives up the block that ends
// first.
static void add_block(uint32_t address, uint16_t port, long now, long ms)
{
    int at = block_count;
    if (block_count == GATE_BLOCKS) {
        at = -1;
        for (int i = 0; i < GATE_BLOCKS; i++)
            if (blocks[i].until && (at < 0 || blocks[i].until < blocks[at].until))
                at = i;
        if (at < 0)
            return; // every place holds a ban: nothing gives way to a flood
    } else {
        block_count++;
    }
    blocks[at] = {address, port, ms ? now + ms : 0};
    gate_seen.blocks++;
    refilter();
    if (gated)
        let_go_of(address, port);
}

// The counts of a second start again with the next.
static void new_second(sender &s, address_state &a, long now)
{
    long second = now / 1000;
    if (s.second != second) {
        s.second = second;
        s.strikes = 0;
        s.knocks = 0;
    }
    if (a.second != second) {
        a.second = second;
        a.strikes = 0;
        a.knocks = 0;
    }
}

// One line for the first sender blocked, and then at most one a second
// for all those blocked since: a flood from many senders is a line or two.
static long said_at = -1000000;
static int unsaid; // senders and addresses blocked since the last line

static void say_blocked(const std::string &who, long now)
{
    if (now - said_at < 1000) {
        unsaid++;
        return;
    }
    said_at = now;
    std::printf("Ignoring %s for %d s: it sent more than a player sends\n", who.c_str(),
                BLOCK_MS / 1000);
    std::fflush(stdout);
}

static void say_unsaid(long now)
{
    if (!unsaid || now - said_at < 1000)
        return;
    std::printf("Ignoring %d more senders for %d s: they sent more than players send\n", unsaid,
                BLOCK_MS / 1000);
    std::fflush(stdout);
    unsaid = 0;
    said_at = now;
}

// A datagram dropped: past a sender's (or its address's) strikes in a
// second, the kernel drops the rest.
static int strike(sender &s, address_state &a, long now)
{
    gate_seen.dropped++;
    if (++s.strikes == GATE_STRIKES && !blocked(s.address, s.port)) {
        add_block(s.address, s.port, now, BLOCK_MS);
        say_blocked(shown(s.address, s.port), now);
    }
    if (++a.strikes == GATE_ADDRESS_STRIKES && !blocked(a.address, 0)) {
        add_block(a.address, 0, now, BLOCK_MS);
        say_blocked(shown(a.address) + " (every port)", now);
    }
    return 1;
}

// ------------------------------------------------------------- the peers

struct slot {
    bool joined;
    enet_uint32 connect_id; // the connection the slot is about
    long since;             // its handshake began
};
static std::vector<slot> slots;


static bool handshaking(const ENetPeer &p)
{
    return p.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
           p.state == ENET_PEER_STATE_CONNECTION_PENDING ||
           p.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

// The address's handshakes and joins under way: peers connecting or
// connected that have not joined (one refused is on its way out).
static int joining_from(ENetHost *link, uint32_t address)
{
    int n = 0;
    for (size_t i = 0; i < link->peerCount; i++) {
        const ENetPeer &p = link->peers[i];
        if ((handshaking(p) || p.state == ENET_PEER_STATE_CONNECTED) && p.address.host == address &&
            !(i < slots.size() && slots[i].joined))
            n++;
    }
    return n;
}

static unsigned be16(const uint8_t *p) { return (unsigned)p[0] << 8 | p[1]; }
static uint32_t be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// How far a reliable sequence number stands ahead of what the channel has
// (0: the same; behind it: negative), as ENet counts round its 16 bits.
static int ahead_of(unsigned number, unsigned has)
{
    return (int16_t)(uint16_t)(number - has);
}

// The commands of an ENet datagram for a peer (NULL: for none, a
// handshake), each checked against what the peer may send. False at the
// first that it may not, or that does not fit the datagram.
static bool commands_fit(ENetHost *link, ENetPeer *peer, bool joined, const uint8_t *data,
                         size_t n, size_t at, uint32_t address, uint16_t port, long now,
                         int &commands)
{
    commands = 0;
    while (at < n) {
        if (n - at < sizeof(ENetProtocolCommandHeader) ||
            ++commands > GATE_COMMANDS_PER_DATAGRAM)
            return false;
        unsigned command = data[at] & ENET_PROTOCOL_COMMAND_MASK, channel = data[at + 1];
        unsigned number = be16(data + at + 2);
        if (command == ENET_PROTOCOL_COMMAND_NONE || command >= ENET_PROTOCOL_COMMAND_COUNT)
            return false;
        size_t size = enet_protocol_command_size((enet_uint8)command), payload = 0;
        if (n - at < size)
            return false;
        if (!peer && command != ENET_PROTOCOL_COMMAND_CONNECT)
            return false;
        switch (command) {
        case ENET_PROTOCOL_COMMAND_CONNECT:
            // alone in its datagram, with the sender's ticket, and within
            // what its address may have under way
            if (peer || commands != 1 || at + size != n ||
                !ticket_holds(be32(data + at + offsetof(ENetProtocolConnect, data)), address, port,
                              now) ||
                joining_from(link, address) >= GATE_JOINING_PER_ADDRESS)
                return false;
            break;
        case ENET_PROTOCOL_COMMAND_ACKNOWLEDGE:
        case ENET_PROTOCOL_COMMAND_PING:
        case ENET_PROTOCOL_COMMAND_DISCONNECT:
        case ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT:
        case ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE:
            break;
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: {
            // the join on channel 0 (before joining, only the first message
            // there); controls on channel 1 once joined (ENet sends one of
            // every 65536 reliably). Never ahead of the next one in order:
            // ENet would keep it until the gap is filled.
            payload = be16(data + at + offsetof(ENetProtocolSendReliable, dataLength));
            if (channel >= peer->channelCount || channel > 1 || (channel == 1 && !joined))
                return false;
            unsigned has = peer->channels[channel].incomingReliableSequenceNumber;
            int ahead = ahead_of(number, has);
            if (ahead > 1 || (!joined && has + ahead > 1) ||
                payload > (channel == 0 ? (size_t)MOST_JOIN_BYTES : (size_t)MOST_CONTROLS_BYTES))
                return false;
            break;
        }
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE: {
            // controls, once joined, told against the reliable message ENet
            // has on that channel: one told against a later one would be kept
            payload = be16(data + at + offsetof(ENetProtocolSendUnreliable, dataLength));
            if (!joined || channel != 1 || channel >= peer->channelCount ||
                ahead_of(number, peer->channels[channel].incomingReliableSequenceNumber) > 0 ||
                payload > MOST_CONTROLS_BYTES)
                return false;
            break;
        }
        default: // handshake answers, fragments, unsequenced: never from a client
            return false;
        }
        at += size;
        if (n - at < payload)
            return false;
        at += payload;
    }
    return commands > 0;
}

bool (*gate_side_door)(ENetHost *, uint32_t, uint16_t, const uint8_t *, size_t);

int gate_datagram(ENetHost *link, uint32_t address, uint16_t port, const uint8_t *data, size_t n,
                  long now)
{
    if (blocked(address, port)) { // (the kernel's filter may not have it yet)
        gate_seen.dropped++;
        return 1;
    }
    sender &s = sender_of(address, port, now);
    address_state &a = address_of(address, now);
    // the sender's share comes back with the time since it was last heard
    if (now > s.last)
        s.tokens = std::min((double)GATE_SHARE, s.tokens + (now - s.last) * (GATE_SHARE / 1000.0));
    s.last = std::max(s.last, now);
    a.last = std::max(a.last, now);
    new_second(s, a, now);

    if (gate_side_door && n >= 4 && std::memcmp(data, "DTN", 3) == 0 && s.tokens >= 1 &&
        gate_side_door(link, address, port, data, n)) {
        s.tokens -= 1;
        return 1;
    }
    if (is_knock_or_ticket(data, n)) {
        if (banned(address))
            return 1;
        int version;
        if (!decode_knock(data, n, version) || s.knocks >= 8 || a.knocks >= 32 || s.tokens < 1)
            return strike(s, a, now);
        s.tokens -= 1;
        s.knocks++;
        a.knocks++;
        gate_seen.tickets++;
        return 2;
    }

    if (n < 2)
        return strike(s, a, now);
    unsigned head = be16(data);
    unsigned id = head & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (head & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED)
        return strike(s, a, now);
    size_t at = head & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? 4 : 2;
    if (n < at)
        return strike(s, a, now);
    ENetPeer *peer = NULL;
    if (id == ENET_PROTOCOL_MAXIMUM_PEER_ID && banned(address))
        return 1; // (a ticket from before the ban)
    if (id != ENET_PROTOCOL_MAXIMUM_PEER_ID) {
        if (id >= link->peerCount)
            return strike(s, a, now);
        peer = &link->peers[id];
        if (peer->state == ENET_PEER_STATE_DISCONNECTED || peer->state == ENET_PEER_STATE_ZOMBIE ||
            peer->address.host != address || peer->address.port != port)
            return strike(s, a, now);
    }
    bool joined = peer && (size_t)id < slots.size() && slots[id].joined;
    int commands;
    if (!commands_fit(link, peer, joined, data, n, at, address, port, now, commands)) {
        return strike(s, a, now);
    }
    // a datagram of many commands costs more of the share
    double cost = 1 + commands / 4;
    if (s.tokens < cost)
        return strike(s, a, now);
    s.tokens -= cost;
    return 0;
}

// ------------------------------------------------------------ the hook

static int ENET_CALLBACK intercept(ENetHost *link, ENetEvent *)
{
    long now = net_clock();
    uint32_t address = link->receivedAddress.host;
    uint16_t port = link->receivedAddress.port;
    int verdict = gate_datagram(link, address, port, link->receivedData,
                                link->receivedDataLength, now);
    if (verdict == 0) {
        gate_seen.passed++;
        return 0;
    }
    if (verdict == 2) {
        wire_writer w;
        encode_ticket(w, gate_ticket(address, port, now));
        ENetBuffer b = {w.out.data(), w.out.size()};
        enet_socket_send(link->socket, &link->receivedAddress, &b, 1);
    }
    return 1;
}

bool gate_open(ENetHost *link)
{
    gated = link;
    gate_seen = gate_counts();
    if (getrandom(secret, sizeof secret, 0) != (ssize_t)sizeof secret)
        for (size_t i = 0; i < sizeof secret; i++)
            secret[i] = (uint8_t)(net_clock() * 2654435761u >> (i % 4 * 8)) ^ (uint8_t)i;
    for (auto &set : senders)
        for (sender &s : set)
            s = sender();
    for (address_state &a : addresses)
        a = address_state();
    block_count = 0;
    ban_count = 0;
    said_at = -1000000;
    unsaid = 0;
    slots.assign(link->peerCount, slot());
    link->intercept = intercept;
    sock_filter all = BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu);
    sock_fprog program = {1, &all};
    return setsockopt(link->socket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

void gate_close()
{
    if (gated)
        gated->intercept = NULL;
    gated = NULL;
    block_count = 0;
    slots.clear();
}

void gate_joined(ENetPeer *peer, bool joined)
{
    if (!gated)
        return;
    size_t i = (size_t)(peer - gated->peers);
    if (i >= slots.size())
        return;
    if (slots[i].connect_id != peer->connectID || !slots[i].since) {
        slots[i].connect_id = peer->connectID;
        slots[i].since = net_clock();
    }
    slots[i].joined = joined;
}

bool gate_wrong_code(uint32_t address)
{
    long now = net_clock();
    address_state &a = address_of(address, now);
    if (now - a.wrong_since > 60000) {
        a.wrong_since = now;
        a.wrong = 0;
    }
    if (++a.wrong <= WRONG_CODES_A_MINUTE)
        return true;
    if (!blocked(address, 0)) {
        add_block(address, 0, now, IGNORED_MS);
        std::printf("Ignoring %s for %d min: %d refused joins within a minute\n",
                    shown(address).c_str(), IGNORED_MS / 60000, a.wrong);
        std::fflush(stdout);
    }
    return false;
}

void gate_ban(uint32_t address)
{
    if (banned(address))
        return;
    if (ban_count == GATE_BANS) // the oldest ban gives way
        std::memmove(bans, bans + 1, sizeof bans - sizeof bans[0]);
    else
        ban_count++;
    bans[ban_count - 1] = address;
}

void gate_tick(long now)
{
    if (!gated)
        return;
    for (size_t i = 0; i < gated->peerCount && i < slots.size(); i++) {
        ENetPeer &p = gated->peers[i];
        slot &s = slots[i];
        if (p.state == ENET_PEER_STATE_DISCONNECTED) {
            s = slot();
            continue;
        }
        if (s.connect_id != p.connectID || !s.since) {
            s.connect_id = p.connectID;
            s.since = now;
            s.joined = false;
        }
        if (handshaking(p) && now - s.since > HALF_OPEN_MS) {
            enet_peer_reset(&p);
            s = slot();
        }
    }
    say_unsaid(now);
    bool lifted = false;
    for (int i = 0; i < block_count; i++)
        if (blocks[i].until && blocks[i].until <= now) {
            blocks[i--] = blocks[--block_count];
            lifted = true;
        }
    if (lifted)
        refilter();
}
