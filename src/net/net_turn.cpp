// net_turn.cpp - a small TURN client over UDP and the client's shim in front
// of it (see net_turn.h). Only what the game needs of the standard: an
// allocation, one channel to the host, refreshes, long-term credentials.
#include "net_turn.h"
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

// Gets a game's datagrams to its host through a TURN relay. turn_allocate opens the socket and
// must come first, then turn_bind ties the channel to the host; after that either turn_send and
// turn_receive are called directly, or turn_start_shim gives ENet a loopback address and pump
// carries the traffic. The state they share is the turn_relay: transact stores the relay's realm,
// nonce and key there, and signed_request signs later messages with them. While pump runs, the
// socket and the nonce are its own, so turn_stop joins it before it frees the allocation and
// closes the sockets.
enum : uint16_t {
    ALLOCATE = 0x003, REFRESH = 0x004, CREATE_PERMISSION = 0x008, CHANNEL_BIND = 0x009,
    SUCCESS = 0x100, FAILURE = 0x110,
    A_USERNAME = 0x0006, A_INTEGRITY = 0x0008, A_ERROR = 0x0009, A_CHANNEL = 0x000C,
    A_LIFETIME = 0x000D, A_PEER = 0x0012, A_REALM = 0x0014, A_NONCE = 0x0015,
    A_RELAYED = 0x0016, A_TRANSPORT = 0x0019, A_MAPPED = 0x0020,
};
static const uint32_t MAGIC = 0x2112A442;
// A header is 2 bytes of type, 2 of length, 4 of MAGIC and 12 of transaction id: 20. The integrity
// attribute is its 4-byte head and a 20-byte SHA-1 HMAC: 24.
enum { HEADER = 20, INTEGRITY = 24, RESEND_MS = 300, LIFETIME_S = 600 };

static long clock_ms()
{
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ------------------------------------------------------------ the messages

std::string turn_key(const std::string &user, const std::string &realm,
                     const std::string &password)
{
    // The realm is part of the key, so a new realm needs a new key. The result is the 16 raw bytes
    // of the digest, not their hexadecimal form.
    std::string text = user + ":" + realm + ":" + password;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), md, &n, EVP_md5(), NULL);
    return std::string((const char *)md, n);
}

static void put16(std::vector<uint8_t> &o, uint16_t v)
{
    o.push_back((uint8_t)(v >> 8));
    o.push_back((uint8_t)v);
}

static void put32(std::vector<uint8_t> &o, uint32_t v)
{
    put16(o, (uint16_t)(v >> 16));
    put16(o, (uint16_t)v);
}

// The size written leaves the padding out: a 5-byte value is written with size 5 and followed by 3
// zeros, 12 bytes in all. Padding by the total size works because the 20-byte header and each
// earlier attribute end on a multiple of 4.
static void attribute(std::vector<uint8_t> &o, uint16_t type, const void *data, size_t size)
{
    put16(o, type);
    put16(o, (uint16_t)size);
    const uint8_t *d = (const uint8_t *)data;
    o.insert(o.end(), d, d + size);
    while (o.size() % 4)
        o.push_back(0);
}

// The port is masked with the upper half of MAGIC: 3478 is 0x0D96 and goes out as 0x0D96 ^ 0x2112
// = 0x2C84.
static void xor_address(std::vector<uint8_t> &o, uint16_t type, const sockaddr_in &a)
{
    std::vector<uint8_t> v;
    put16(v, 1); // IPv4
    put16(v, (uint16_t)(ntohs(a.sin_port) ^ (MAGIC >> 16)));
    put32(v, ntohl(a.sin_addr.s_addr) ^ MAGIC);
    attribute(o, type, v.data(), v.size());
}

static void set_length(std::vector<uint8_t> &o, size_t length)
{
    o[2] = (uint8_t)(length >> 8);
    o[3] = (uint8_t)length;
}

std::vector<uint8_t> stun_encode(const turn_request &r)
{
    std::vector<uint8_t> o;
    put16(o, r.method);
    put16(o, 0);
    put32(o, MAGIC);
    o.insert(o.end(), r.transaction, r.transaction + 12);
    if (r.method == ALLOCATE) {
        uint8_t udp[4] = {17, 0, 0, 0};
        attribute(o, A_TRANSPORT, udp, 4);
    }
    // ~0u stands for no lifetime, since 0 is a real one: it frees the allocation.
    if (r.lifetime != ~0u) {
        uint8_t v[4] = {(uint8_t)(r.lifetime >> 24), (uint8_t)(r.lifetime >> 16),
                        (uint8_t)(r.lifetime >> 8), (uint8_t)r.lifetime};
        attribute(o, A_LIFETIME, v, 4);
    }
    if (r.channel) {
        uint8_t v[4] = {(uint8_t)(r.channel >> 8), (uint8_t)r.channel, 0, 0};
        attribute(o, A_CHANNEL, v, 4);
    }
    if (r.peer.sin_port)
        xor_address(o, A_PEER, r.peer);
    // Before the relay has named its nonce there is nothing to sign with, so a first request goes
    // out bare and its refusal brings the realm and nonce.
    bool signing = !r.nonce.empty() && !r.key.empty();
    if (signing) {
        attribute(o, A_USERNAME, r.user.data(), r.user.size());
        attribute(o, A_REALM, r.realm.data(), r.realm.size());
        attribute(o, A_NONCE, r.nonce.data(), r.nonce.size());
        // the integrity covers the message up to itself, its length counted in
        set_length(o, o.size() - HEADER + INTEGRITY);
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        HMAC(EVP_sha1(), r.key.data(), (int)r.key.size(), o.data(), o.size(), mac, &n);
        attribute(o, A_INTEGRITY, mac, 20);
    }
    // When signed, this writes the value already set for the HMAC: at 100 bytes that was 100 - 20
    // + 24 = 104, and with the integrity added the message is 124 bytes, 124 - 20 = 104. Without
    // the early value the relay would compute another HMAC.
    set_length(o, o.size() - HEADER);
    return o;
}

static uint16_t get16(const uint8_t *p) { return (uint16_t)(p[0] << 8 | p[1]); }
static uint32_t get32(const uint8_t *p) { return (uint32_t)get16(p) << 16 | get16(p + 2); }

static bool read_xor_address(const uint8_t *v, size_t n, sockaddr_in &a)
{
    if (n != 8 || v[1] != 1)
        return false;
    a = sockaddr_in();
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)(get16(v + 2) ^ (MAGIC >> 16)));
    a.sin_addr.s_addr = htonl(get32(v + 4) ^ MAGIC);
    return a.sin_port != 0;
}

bool stun_decode(const uint8_t *in, size_t size, stun_message &out)
{
    // The top two bits are 0 in STUN and 01 in channel data, which is how both share one socket.
    if (size < HEADER || (in[0] & 0xC0) || get32(in + 4) != MAGIC)
        return false;
    size_t length = get16(in + 2);
    if (length % 4 || HEADER + length != size)
        return false;
    stun_message m = stun_message();
    m.type = get16(in);
    std::memcpy(m.transaction, in + 8, 12);
    m.lifetime = 0;
    for (size_t at = HEADER; at < size;) {
        if (size - at < 4)
            return false;
        uint16_t type = get16(in + at), n = get16(in + at + 2);
        const uint8_t *v = in + at + 4;
        // Rounds up to a multiple of 4: 5 becomes 8. The unsigned constant makes the sum 32 bits
        // wide, so 65535 becomes 65536 rather than 0. The check below cannot wrap, as at least 4
        // bytes were left.
        size_t padded = (n + 3u) & ~3u;
        if (padded > size - at - 4)
            return false;
        if (type == A_ERROR) {
            if (n < 4)
                return false;
            // The hundreds and the rest come in separate bytes: 4 and 38 make 438.
            m.error = (v[2] & 7) * 100 + v[3];
        } else if (type == A_REALM || type == A_NONCE) {
            if (n > 763)
                return false;
            (type == A_REALM ? m.realm : m.nonce).assign((const char *)v, n);
        } else if (type == A_RELAYED || type == A_MAPPED) {
            if (!read_xor_address(v, n, type == A_RELAYED ? m.relayed : m.mapped))
                return false;
        } else if (type == A_LIFETIME) {
            if (n != 4)
                return false;
            m.lifetime = get32(v);
        }
        at += 4 + padded;
    }
    // Written only here, so a message that fails halfway leaves the caller's `out` as it was.
    out = m;
    return true;
}

size_t channel_wrap(uint16_t channel, const uint8_t *in, size_t size, uint8_t *out, size_t room)
{
    if (size > 0xFFFF || size + 4 > room)
        return 0;
    out[0] = (uint8_t)(channel >> 8);
    out[1] = (uint8_t)channel;
    out[2] = (uint8_t)(size >> 8);
    out[3] = (uint8_t)size;
    std::memcpy(out + 4, in, size);
    return size + 4;
}

bool channel_unwrap(const uint8_t *in, size_t size, uint16_t &channel, const uint8_t *&data,
                    size_t &length)
{
    // 0x4000 to 0x7FFF; the rest of the datagram may be padding
    if (size < 4 || (in[0] & 0xC0) != 0x40 || get16(in + 2) > size - 4)
        return false;
    // `data` points into `in`, so it lasts only as long as that buffer. Bytes 40 00 00 05 followed
    // by 8 more give channel 0x4000 and length 5, and the last 3 bytes are ignored.
    channel = get16(in);
    length = get16(in + 2);
    data = in + 4;
    return true;
}

// ------------------------------------------------------------ an allocation

static void draw(uint8_t *out, size_t n)
{
    if (getrandom(out, n, 0) != (ssize_t)n)
        for (size_t i = 0; i < n; i++)
            out[i] = (uint8_t)(clock_ms() * 2654435761u >> (i % 4 * 8));
}

static std::string error_text(int code)
{
    switch (code) {
    case 401: return "the relay did not take the meeting point's credentials";
    case 403: return "the relay forbids it";
    case 486: return "the relay has no more room for us";
    case 508: return "the relay is out of capacity";
    default: return "the relay refused (error " + std::to_string(code) + ")";
    }
}

// The request's bytes, under a new transaction id, signed with what the
// relay has told us (its realm and nonce) once it has.
static std::vector<uint8_t> signed_request(const turn_relay &r, turn_request &q)
{
    draw(q.transaction, 12);
    q.user = r.user;
    q.realm = r.realm;
    q.nonce = r.nonce;
    q.key = r.key;
    return stun_encode(q);
}

// Sends the request until its answer comes (signed with the relay's realm
// and nonce once known, again with a new nonce when it has gone stale).
static std::string transact(turn_relay &r, turn_request q, stun_message &answer)
{
    long end = clock_ms() + TURN_ANSWER_MS;
    for (int tries = 0;; tries++) {
        std::vector<uint8_t> bytes = signed_request(r, q);
        bool answered = false;
        while (!answered) {
            long now = clock_ms();
            if (now >= end)
                return "the relay does not answer";
            // Resent unchanged, with the same transaction id, so an answer to any of the copies is
            // accepted.
            send(r.socket, bytes.data(), bytes.size(), 0);
            long next = std::min(end, now + RESEND_MS);
            while (!answered && clock_ms() < next) {
                pollfd p = {r.socket, POLLIN, 0};
                if (poll(&p, 1, (int)(next - clock_ms())) <= 0)
                    continue;
                uint8_t in[TURN_MOST_DATAGRAM];
                ssize_t n = recv(r.socket, in, sizeof in, 0);
                stun_message m;
                // 0x3EEF clears the two class bits, 0x110: a success 0x103 and a failure 0x113
                // both give 0x003, ALLOCATE. Late answers to an earlier id and channel data are
                // dropped here.
                if (n > 0 && stun_decode(in, (size_t)n, m) &&
                    !std::memcmp(m.transaction, q.transaction, 12) &&
                    (m.type & 0x3EEF) == q.method) {
                    answer = m;
                    answered = true;
                }
            }
        }
        if ((answer.type & 0x110) == SUCCESS)
            return "";
        // Usually try 0 goes unsigned and gets 401, and try 1 succeeds. With wrong credentials
        // tries 1 and 2 get 401 as well, and the third refusal is returned. An answer without a
        // nonce gives nothing new to sign with, so it is final.
        if ((answer.error == 401 || answer.error == 438) && tries < 2 && !answer.nonce.empty()) {
            // the first answer names the realm and a nonce; a stale nonce is replaced
            if (!answer.realm.empty())
                r.realm = answer.realm;
            r.nonce = answer.nonce;
            r.key = turn_key(r.user, r.realm, r.password);
            continue;
        }
        return error_text(answer.error);
    }
}

static turn_request request(uint16_t method)
{
    turn_request q = turn_request();
    q.method = method;
    q.lifetime = ~0u;
    return q;
}

std::string turn_allocate(turn_relay &r, const sockaddr_in &server, const std::string &user,
                          const std::string &password)
{
    r.server = server;
    r.user = user;
    r.password = password;
    r.socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // connected: only the relay's datagrams come in
    if (r.socket < 0 || connect(r.socket, (const sockaddr *)&server, sizeof server) != 0)
        return "no relay can be reached";
    turn_request q = request(ALLOCATE);
    q.lifetime = LIFETIME_S;
    stun_message a;
    std::string why = transact(r, q, a);
    if (why.empty() && !a.relayed.sin_port)
        why = "the relay gave no address";
    // Set on success alone, as turn_stop takes a nonzero port here to mean that there is an
    // allocation to free.
    if (why.empty())
        r.relayed = a.relayed;
    return why;
}

// Binding a channel also installs the relay's permission for the peer's address, so no separate
// request is sent. The peer is kept because refresh must bind it again.
std::string turn_bind(turn_relay &r, const sockaddr_in &peer)
{
    turn_request q = request(CHANNEL_BIND);
    q.peer = peer;
    q.channel = TURN_CHANNEL;
    stun_message a;
    std::string why = transact(r, q, a);
    if (why.empty())
        r.peer = peer;
    return why;
}

bool turn_send(turn_relay &r, const uint8_t *data, size_t size)
{
    uint8_t out[TURN_MOST_DATAGRAM + 4];
    size_t n = channel_wrap(TURN_CHANNEL, data, size, out, sizeof out);
    if (!n || send(r.socket, out, n, 0) != (ssize_t)n)
        return false;
    r.bytes_out += (long)n;
    return true;
}

// Returns the payload's length, which can be 0, or -1 when the time is up. Other datagrams, such
// as STUN answers, are dropped and the wait goes on. Not for use beside pump, which reads the same
// socket.
int turn_receive(turn_relay &r, uint8_t *out, size_t room, int ms)
{
    long end = clock_ms() + ms;
    do {
        pollfd p = {r.socket, POLLIN, 0};
        if (poll(&p, 1, (int)std::max(0L, end - clock_ms())) <= 0)
            return -1;
        uint8_t in[TURN_MOST_DATAGRAM + 4];
        ssize_t n = recv(r.socket, in, sizeof in, 0);
        uint16_t channel;
        const uint8_t *data;
        size_t length;
        if (n > 0 && channel_unwrap(in, (size_t)n, channel, data, length) &&
            channel == TURN_CHANNEL && length <= room) {
            r.bytes_in += n;
            std::memcpy(out, data, length);
            return (int)length;
        }
    } while (clock_ms() < end);
    return -1;
}

// ------------------------------------------------------------ the shim

static void refresh(turn_relay &r, uint32_t lifetime)
{
    // sent once, unanswered: a lost refresh is sent again at the next turn
    turn_request q = request(REFRESH);
    q.lifetime = lifetime;
    std::vector<uint8_t> bytes = signed_request(r, q);
    send(r.socket, bytes.data(), bytes.size(), 0);
    // Refreshing an allocation extends neither its channel nor its permission, which run out on
    // their own; binding again renews both. With a lifetime of 0 there is nothing left to bind.
    if (lifetime) {
        turn_request b = request(CHANNEL_BIND);
        b.peer = r.peer;
        b.channel = TURN_CHANNEL;
        bytes = signed_request(r, b);
        send(r.socket, bytes.data(), bytes.size(), 0);
    }
}

static void pump(turn_relay *r)
{
    long refreshed = clock_ms();
    bool game_known = false;
    uint8_t in[TURN_MOST_DATAGRAM + 4], out[TURN_MOST_DATAGRAM + 4];
    while (!r->stopping) {
        pollfd p[2] = {{r->local, POLLIN, 0}, {r->socket, POLLIN, 0}};
        // 50 ms bounds how long an idle thread takes to see `stopping` or a refresh that is due.
        // After an interrupted poll revents is still 0, so the loops below are passed over.
        if (poll(p, 2, 50) < 0 && errno != EINTR)
            break;
        // At most 64 datagrams a turn, so a busy game cannot keep the relay's side, the refresh or
        // `stopping` waiting.
        for (int i = 0; i < 64 && (p[0].revents & POLLIN); i++) {
            sockaddr_in from;
            socklen_t size = sizeof from;
            ssize_t n = recvfrom(r->local, in, TURN_MOST_DATAGRAM, MSG_DONTWAIT,
                                 (sockaddr *)&from, &size);
            if (n < 0)
                break;
            // the first sender on this machine's loopback is the game's ENet
            if (!game_known && from.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
                r->game = from;
                game_known = true;
            }
            if (game_known && from.sin_port == r->game.sin_port &&
                from.sin_addr.s_addr == r->game.sin_addr.s_addr)
                turn_send(*r, in, (size_t)n);
        }
        for (int i = 0; i < 64 && (p[1].revents & POLLIN); i++) {
            ssize_t n = recv(r->socket, in, sizeof in, MSG_DONTWAIT);
            if (n < 0)
                break;
            uint16_t channel;
            const uint8_t *data;
            size_t length;
            stun_message m;
            if (channel_unwrap(in, (size_t)n, channel, data, length)) {
                // Until ENet has sent something there is no address to deliver to, so the host's
                // datagrams are dropped.
                if (channel != TURN_CHANNEL || !game_known)
                    continue;
                r->bytes_in += n;
                std::memcpy(out, data, length);
                sendto(r->local, out, length, 0, (const sockaddr *)&r->game, sizeof r->game);
            } else if (stun_decode(in, (size_t)n, m) && m.error == 438 && !m.nonce.empty()) {
                r->nonce = m.nonce; // a refresh with a stale nonce: again, with the new one
                refresh(*r, LIFETIME_S);
            }
        }
        // TURN_REFRESH_MS has to stay below both LIFETIME_S and the standard's shorter life of a
        // permission, five minutes.
        if (clock_ms() - refreshed >= TURN_REFRESH_MS) {
            refresh(*r, LIFETIME_S);
            refreshed = clock_ms();
        }
    }
}

std::string turn_start_shim(turn_relay &r, sockaddr_in &local)
{
    r.local = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = sockaddr_in();
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (r.local < 0 || bind(r.local, (const sockaddr *)&a, sizeof a) != 0 ||
        getsockname(r.local, (sockaddr *)&a, &size) != 0)
        return "no socket for the relay";
    local = a;
    // Cleared before the thread starts, which would otherwise end at once after an earlier
    // turn_stop. The thread keeps the address of r, so r must stay in place until turn_stop has
    // joined it.
    r.stopping = false;
    r.pump = std::thread(pump, &r);
    return "";
}

void turn_stop(turn_relay &r)
{
    // Joined first, because pump uses both sockets and the nonce. The lifetime of 0 is then sent
    // once, while the socket is still open; if it is lost, the allocation ends when its lifetime
    // runs out.
    r.stopping = true;
    if (r.pump.joinable())
        r.pump.join();
    if (r.socket >= 0 && r.relayed.sin_port)
        refresh(r, 0); // the allocation freed at once
    for (int *fd : {&r.socket, &r.local})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    r.relayed = sockaddr_in();
}
