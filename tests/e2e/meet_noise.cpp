// meet_noise - a hostile peer, and honest ones, against the real meeting
// point (detonix-meet), which it starts on 127.0.0.1 itself. Every address
// of 127/8 is this machine's: one socket speaks from as many of them as it
// likes (IP_PKTINFO), as many machines would. Every loop is bounded in
// count and in time.
//
//   meet_noise attack DETONIX_MEET   each attack in turn: random datagrams,
//       damaged messages, requests without cookies from ever new addresses
//       (the answers never larger), a look-up flood, a guesser of invites,
//       a flood of registrations from ever new addresses; after each, an
//       honest host registers and an honest friend finds it, the server's
//       resident memory stays under 16 MB. Prints a line per attack; status
//       0 when every one held.
//   meet_noise bench DETONIX_MEET   prints "meet FIGURE VALUE" lines:
//       registrations a second (each with its cookie), look-ups a second,
//       and the server's resident memory (now and at its peak, kB) after a
//       million registrations attempted from a million addresses.
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "meet_wire.h"

typedef std::chrono::steady_clock Clock;
typedef std::vector<uint8_t> Bytes;

static std::mt19937 gen(4242); // (32 bits a draw)
static int sock = -1;   // ours, on 0.0.0.0:port
static int our_port;
static sockaddr_in server_at;
static pid_t server_pid;
static long stray_found; // found answers that came while waiting for another
static char server_log[64] = "/tmp/meet-noise-XXXXXX";
static const char SECRET[] = "hostile-test-secret-7f3a";

static long ms_since(Clock::time_point t0)
{
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// 127.b.x.y, the n-th address from block b (blocks of 2^16 addresses, one
// after another for a larger n)
static uint32_t address_of(int block, uint32_t n)
{
    return 0x7F000000u | ((uint32_t)(block + (n >> 16)) & 0xFF) << 16 | (n & 0xFFFF);
}

static void send_from(uint32_t src, const uint8_t *b, size_t n)
{
    iovec io = {(void *)b, n};
    char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr h = {};
    h.msg_name = &server_at;
    h.msg_namelen = sizeof server_at;
    h.msg_iov = &io;
    h.msg_iovlen = 1;
    h.msg_control = control;
    h.msg_controllen = sizeof control;
    cmsghdr *c = CMSG_FIRSTHDR(&h);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info = {};
    info.ipi_spec_dst.s_addr = htonl(src);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    // a full buffer: wait for room, briefly
    for (int tries = 0; tries < 100; tries++) {
        if (sendmsg(sock, &h, MSG_DONTWAIT) >= 0 || (errno != EAGAIN && errno != ENOBUFS))
            return;
        pollfd p = {sock, POLLOUT, 0};
        poll(&p, 1, 10);
    }
}

static void send_message(uint32_t src, const meet_message &m)
{
    uint8_t b[MEET_MOST_BYTES];
    int n = meet_encode(m, b, sizeof b);
    if (n > 0)
        send_from(src, b, (size_t)n);
}

// One datagram that came to us, within ms: its size (-1: none), to whom.
struct got {
    int size;
    uint32_t to;
    meet_message m;
    bool decoded;
};

static got receive(int ms)
{
    got g = {-1, 0, {}, false};
    pollfd p = {sock, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0)
        return g;
    uint8_t b[2048];
    char control[CMSG_SPACE(sizeof(in_pktinfo))];
    iovec io = {b, sizeof b};
    msghdr h = {};
    h.msg_iov = &io;
    h.msg_iovlen = 1;
    h.msg_control = control;
    h.msg_controllen = sizeof control;
    ssize_t n = recvmsg(sock, &h, MSG_DONTWAIT);
    if (n < 0)
        return g;
    g.size = (int)n;
    for (cmsghdr *c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            g.to = ntohl(info.ipi_addr.s_addr);
        }
    g.decoded = meet_decode(b, (int)n, g.m);
    return g;
}

static long tail; // the datagrams still coming at the end of a stage (bounded)

static void drain()
{
    tail = 0;
    for (int i = 0; i < 1000000 && receive(0).size >= 0; i++) {
    }
}

static meet_message request(uint8_t kind, uint32_t nonce, uint64_t cookie)
{
    meet_message m;
    std::memset(&m, 0, sizeof m);
    m.kind = kind;
    m.nonce = nonce;
    m.cookie = cookie;
    return m;
}

// The reply to src's request of this nonce and kind, within ms (others are
// dropped on the way).
static bool await(uint32_t src, uint32_t nonce, uint8_t kind, int ms, meet_message &out)
{
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < 100000 && ms_since(t0) < ms; i++) {
        got g = receive(10);
        if (g.size >= 0 && g.decoded && g.to == src && g.m.nonce == nonce && g.m.kind == kind) {
            out = g.m;
            return true;
        }
        stray_found += g.size >= 0 && g.decoded && g.m.kind == MEET_FOUND;
    }
    return false;
}

// An honest request: sent again every 250 ms, as a client does (UDP loses
// datagrams, a flood more of them), four times at most.
static bool ask(uint32_t src, const meet_message &m, uint8_t kind, meet_message &reply)
{
    for (int attempt = 0; attempt < 4; attempt++) {
        send_message(src, m);
        if (await(src, m.nonce, kind, 250, reply))
            return true;
    }
    return false;
}

static uint64_t cookie_for(uint32_t src)
{
    meet_message reply;
    return ask(src, request(MEET_LEAVE, gen(), 0), MEET_COOKIE, reply) ? reply.cookie : 0;
}

static long server_kb(const char *field)
{
    char path[64], line[256];
    std::snprintf(path, sizeof path, "/proc/%d/status", (int)server_pid);
    FILE *f = std::fopen(path, "r");
    long kb = -1;
    size_t n = std::strlen(field);
    while (f && std::fgets(line, sizeof line, f))
        if (!std::strncmp(line, field, n) && line[n] == ':')
            kb = std::atol(line + n + 1);
    if (f)
        std::fclose(f);
    return kb;
}

static bool server_alive() { return server_pid > 0 && waitpid(server_pid, nullptr, WNOHANG) == 0; }

// The server on a free port of 127.0.0.1, with a relay; false when it does
// not answer within 5 s.
static bool start_server(const char *program)
{
    int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (bind(probe, (sockaddr *)&a, sizeof a) != 0 || getsockname(probe, (sockaddr *)&a, &size) != 0)
        return false;
    close(probe);
    server_at = a;
    char port[16], secret_file[64] = "/tmp/meet-noise-secret-XXXXXX";
    std::snprintf(port, sizeof port, "%d", ntohs(a.sin_port));
    int sf = mkstemp(secret_file);
    int lf = mkstemp(server_log);
    if (sf < 0 || lf < 0 || write(sf, SECRET, sizeof SECRET - 1) < 0 || write(sf, "\n", 1) < 0)
        return false;
    close(sf);
    server_pid = fork();
    if (server_pid == 0) {
        dup2(lf, 1);
        dup2(lf, 2);
        execl(program, program, "--address", "127.0.0.1", "--port", port, "--turn", "127.0.0.1:3478",
              "--turn-secret-file", secret_file, (char *)nullptr);
        _exit(127);
    }
    close(lf);
    // ours: every address of 127/8, a port of its own
    sock = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1, room = 8 << 20;
    setsockopt(sock, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    sockaddr_in me = {};
    me.sin_family = AF_INET;
    size = sizeof me;
    if (bind(sock, (sockaddr *)&me, sizeof me) != 0 || getsockname(sock, (sockaddr *)&me, &size) != 0)
        return false;
    our_port = ntohs(me.sin_port);
    Clock::time_point t0 = Clock::now();
    bool up = false;
    for (int i = 0; i < 5 && !up && ms_since(t0) < 5000; i++)
        up = cookie_for(0x7F000001) != 0;
    unlink(secret_file);
    return up;
}

static void stop_server()
{
    if (server_pid > 0) {
        kill(server_pid, SIGTERM);
        for (int i = 0; i < 50 && waitpid(server_pid, nullptr, WNOHANG) == 0; i++)
            usleep(20000);
        kill(server_pid, SIGKILL);
        waitpid(server_pid, nullptr, 0);
        server_pid = 0;
    }
}

// ----------------------------------------------------------- honest ones

static uint32_t honest_n;
static uint32_t honest_host; // its address, kept and renewed
static uint64_t honest_invite;

// The honest host renews (registers at first) and a friend from a new
// address finds it, with the relay and its credentials.
static bool honest_round(std::string &why)
{
    drain();
    if (!honest_host)
        honest_host = address_of(2, 1);
    uint64_t cookie = cookie_for(honest_host);
    if (!cookie)
        return why = "the host got no cookie", false;
    meet_message reg = request(MEET_REGISTER, 11, cookie), reply;
    reg.lan_count = 1;
    reg.lans[0] = {0xC0A80002, 24380};
    if (!ask(honest_host, reg, MEET_REGISTERED, reply))
        return why = "the host was not registered", false;
    if (honest_invite && reply.invite != honest_invite)
        return why = "the host's renewal gave another invite", false;
    honest_invite = reply.invite;
    uint32_t friend_at = address_of(3, ++honest_n);
    cookie = cookie_for(friend_at);
    if (!cookie)
        return why = "the friend got no cookie", false;
    meet_message look = request(MEET_LOOKUP, 22, cookie);
    look.invite = honest_invite;
    if (!ask(friend_at, look, MEET_FOUND, reply))
        return why = "the friend found nothing", false;
    if (reply.turn.port != 3478 || reply.turn_password[0] == 0 || reply.lan_count != 1)
        return why = "the friend found no relay or no LAN address", false;
    return true;
}

// ---------------------------------------------------------------- attacks

static meet_message some_message()
{
    meet_message m = request(MEET_REGISTER, gen(), ((uint64_t)gen() << 32) | gen());
    const uint8_t kinds[] = {MEET_REGISTER, MEET_LOOKUP, MEET_LEAVE, MEET_COOKIE, MEET_REGISTERED,
                             MEET_FOUND, MEET_PEER, MEET_UNKNOWN};
    m.kind = kinds[gen() % 8];
    m.invite = (((uint64_t)gen() << 32) | gen()) & MEET_INVITE_MASK;
    m.invite |= 1;
    m.seen = {0x7F000001, 9};
    m.lan_count = (int)(gen() % (MEET_MOST_LANS + 1));
    for (int i = 0; i < m.lan_count; i++)
        m.lans[i] = {(uint32_t)gen() | 1, (uint16_t)(gen() | 1)};
    if (m.kind == MEET_FOUND) {
        m.turn = {0x7F000001, 3478};
        std::strcpy(m.turn_user, "1:abc");
    }
    return m;
}

// Each attack: what it sends, bounded; false with why when the server did
// what it must not.
static bool random_datagrams(std::string &)
{
    for (int i = 0; i < 200000; i++) {
        Bytes b(gen() % 600);
        for (uint8_t &x : b)
            x = (uint8_t)gen();
        if (b.size() >= 6 && i % 2)
            std::memcpy(b.data(), "DTNM\x01", 5);
        send_from(address_of(10, (uint32_t)i % 5000), b.data(), b.size());
        if (i % 512 == 0)
            drain();
    }
    return true;
}

static bool damaged_messages(std::string &)
{
    for (int i = 0; i < 200000; i++) {
        uint8_t b[MEET_MOST_BYTES + 8];
        int n = meet_encode(some_message(), b, MEET_MOST_BYTES);
        if (n <= 0)
            continue;
        int flips = 1 + (int)(gen() % 3);
        for (int f = 0; f < flips; f++)
            b[gen() % (unsigned)n] ^= (uint8_t)(1u << (gen() % 8));
        if (i % 7 == 0)
            n += (int)(gen() % 8) - 4; // short or long
        send_from(address_of(11, (uint32_t)i % 5000), b, (size_t)std::max(n, 0));
        if (i % 512 == 0)
            drain();
    }
    return true;
}

// Requests without cookies from 50,000 addresses: one answer each at most,
// never larger than what came.
static bool no_cookies(std::string &why)
{
    const int n = 50000;
    std::vector<int> sizes(n);
    long sent = 0, received = 0, answers = 0;
    drain();
    // an answer to one of ours: to its address, of its nonce
    auto take = [&](const got &g) {
        if (g.size < 0 || !g.decoded || g.m.nonce >= (uint32_t)n || g.to != address_of(20, g.m.nonce))
            return true;
        answers++;
        received += g.size;
        return g.size <= sizes[g.m.nonce] && g.m.kind == MEET_COOKIE;
    };
    for (int i = 0; i < n; i++) {
        meet_message m = request(i % 3 == 0 ? MEET_LEAVE : i % 3 == 1 ? MEET_REGISTER : MEET_LOOKUP,
                                 (uint32_t)i, 0);
        m.invite = 5;
        uint8_t b[MEET_MOST_BYTES];
        sizes[i] = meet_encode(m, b, sizeof b);
        send_from(address_of(20, (uint32_t)i), b, (size_t)sizes[i]);
        sent += sizes[i];
        for (int k = 0; k < 64; k++) {
            got g = receive(i % 64 == 63 ? 5 : 0);
            if (g.size < 0)
                break;
            if (!take(g))
                return why = "an answer other than the cookie, or larger than the request", false;
        }
    }
    for (got g = receive(200); g.size >= 0 && ++tail < 1000000; g = receive(200))
        if (!take(g))
            return why = "an answer other than the cookie, or larger than the request", false;
    std::printf("  without cookies: %d sent (%ld bytes), %ld answered (%ld bytes)\n", n, sent, answers,
                received);
    if (received > sent || answers > n)
        return why = "more came back than went", false;
    if (answers < n * 9 / 10)
        return why = "most requests without a cookie got no cookie", false;
    return true;
}

static bool lookup_flood(std::string &why)
{
    uint32_t src = address_of(30, 1);
    uint64_t cookie = cookie_for(src);
    if (!cookie || !honest_invite)
        return why = "no cookie", false;
    Clock::time_point t0 = Clock::now();
    int sent = 0, found = 0;
    for (; sent < 20000 && ms_since(t0) < 2000; sent++) {
        meet_message m = request(MEET_LOOKUP, (uint32_t)sent, cookie);
        m.invite = honest_invite;
        send_message(src, m);
        for (got g = receive(0); g.size >= 0; g = receive(0))
            found += g.decoded && g.m.kind == MEET_FOUND;
    }
    for (got g = receive(200); g.size >= 0 && ++tail < 1000000; g = receive(200))
        found += g.decoded && g.m.kind == MEET_FOUND;
    long most = 20 + 10 * (ms_since(t0) / 1000 + 1);
    std::printf("  look-up flood: %d sent, %d found (at most %ld)\n", sent, found, most);
    if (found > most)
        return why = "the flood was not limited", false;
    return true;
}

static bool guesser(std::string &why)
{
    uint32_t src = address_of(31, 1);
    uint64_t cookie = cookie_for(src);
    int unknown = 0;
    for (int i = 0; i < 100; i++) {
        meet_message m = request(MEET_LOOKUP, (uint32_t)i, cookie);
        m.invite = (((uint64_t)gen() << 32) | gen()) & MEET_INVITE_MASK;
        m.invite |= 1;
        send_message(src, m);
        meet_message reply;
        unknown += await(src, (uint32_t)i, MEET_UNKNOWN, 30, reply);
    }
    usleep(2100 * 1000); // its share of requests back: only its penalty keeps it out
    meet_message m = request(MEET_LOOKUP, 999, cookie), reply;
    m.invite = honest_invite;
    send_message(src, m);
    bool found = await(src, 999, MEET_FOUND, 300, reply);
    std::printf("  guesser: %d of 100 answered unknown; then a live invite %s\n", unknown,
                found ? "found" : "not answered");
    if (unknown > 10 || found)
        return why = "the guesser was not ignored", false;
    return true;
}

// Registrations from ever new addresses, batch by batch: the cookies
// answered, then the registrations; counts those registered.
static long registrations(int block, long count, long ms, std::vector<uint64_t> *invites,
                          std::vector<uint32_t> *hosts)
{
    const int BATCH = 128;
    Clock::time_point t0 = Clock::now();
    long registered = 0;
    uint64_t cookies[BATCH];
    for (long first = 0; first < count && ms_since(t0) < ms; first += BATCH) {
        int n = (int)std::min<long>(BATCH, count - first);
        for (int i = 0; i < n; i++) {
            cookies[i] = 0;
            send_message(address_of(block, (uint32_t)(first + i)),
                         request(MEET_LEAVE, (uint32_t)(first + i), 0));
        }
        int have = 0;
        Clock::time_point b0 = Clock::now();
        for (int k = 0; k < 10 * BATCH && have < n && ms_since(b0) < 500; k++) {
            got g = receive(20);
            if (g.size < 0 || !g.decoded)
                continue;
            if (g.m.kind == MEET_REGISTERED) {
                registered++;
                if (invites) {
                    invites->push_back(g.m.invite);
                    hosts->push_back(g.to);
                }
            } else if (g.m.kind == MEET_COOKIE && g.m.nonce - first < (uint32_t)n &&
                       !cookies[g.m.nonce - first]) {
                cookies[g.m.nonce - first] = g.m.cookie;
                have++;
            }
        }
        for (int i = 0; i < n; i++)
            if (cookies[i])
                send_message(address_of(block, (uint32_t)(first + i)),
                             request(MEET_REGISTER, (uint32_t)(first + i), cookies[i]));
    }
    for (got g = receive(200); g.size >= 0 && ++tail < 1000000; g = receive(200))
        if (g.decoded && g.m.kind == MEET_REGISTERED) {
            registered++;
            if (invites) {
                invites->push_back(g.m.invite);
                hosts->push_back(g.to);
            }
        }
    return registered;
}

static bool registration_flood(std::string &why)
{
    long registered = registrations(40, 300000, 60000, nullptr, nullptr);
    std::printf("  registration flood: 300000 addresses, %ld registered\n", registered);
    if (registered > 65536)
        return why = "more registrations than the table holds", false;
    return true;
}

static int attack(const char *program)
{
    if (!start_server(program)) {
        std::printf("the meeting point did not start\n");
        stop_server();
        return 1;
    }
    struct {
        const char *name;
        bool (*run)(std::string &);
    } attacks[] = {
        {"random datagrams", random_datagrams}, {"damaged messages", damaged_messages},
        {"requests without cookies", no_cookies}, {"a look-up flood", lookup_flood},
        {"a guesser of invites", guesser},        {"a flood of registrations", registration_flood},
    };
    int failed = 0;
    std::string why;
    if (!honest_round(why)) {
        std::printf("before any attack: %s\n", why.c_str());
        failed++;
    }
    for (auto &a : attacks) {
        why = "";
        Clock::time_point t0 = Clock::now();
        bool held = a.run(why);
        long ms = ms_since(t0);
        if (held && !server_alive())
            held = false, why = "the meeting point has ended";
        if (held && !honest_round(why))
            held = false;
        long rss = server_kb("VmRSS");
        if (held && (rss < 0 || rss > 16 * 1024))
            held = false, why = "its resident memory is " + std::to_string(rss) + " kB";
        std::printf("%-28s %s (%ld ms, resident %ld kB)%s%s\n", a.name, held ? "held" : "FAILED", ms,
                    rss, held ? "" : ": ", why.c_str());
        failed += !held;
    }
    stop_server();
    // the relay's secret is never printed
    FILE *f = std::fopen(server_log, "r");
    char line[512];
    int lines = 0;
    bool secret = false;
    while (f && std::fgets(line, sizeof line, f)) {
        lines++;
        secret = secret || std::strstr(line, SECRET);
    }
    if (f)
        std::fclose(f);
    unlink(server_log);
    std::printf("its output: %d lines, %s\n", lines, secret ? "the SECRET among them" : "no secret");
    failed += secret || lines == 0;
    return failed ? 1 : 0;
}

static int bench(const char *program)
{
    if (!start_server(program)) {
        std::printf("the meeting point did not start\n");
        stop_server();
        return 1;
    }
    // registrations a second, cookies and all, below the table's size
    std::vector<uint64_t> invites;
    std::vector<uint32_t> hosts;
    Clock::time_point t0 = Clock::now();
    long registered = registrations(40, 60000, 60000, &invites, &hosts);
    long ms = ms_since(t0);
    std::printf("meet registrations %ld\n", registered);
    std::printf("meet registrations_a_second %.0f\n", registered * 1000.0 / std::max(ms, 1L));
    // look-ups a second: friends from their own addresses, ten each (their
    // share), in batches of 128 answered before the next
    t0 = Clock::now();
    long found = 0, friends = 0;
    stray_found = 0;
    const int EACH = 10, BATCH = 128;
    for (; friends < 20000 && ms_since(t0) < 20000 && !invites.empty(); friends++) {
        uint32_t src = address_of(80, (uint32_t)friends);
        uint64_t cookie = cookie_for(src);
        for (int k = 0; k < EACH; k++) {
            meet_message m = request(MEET_LOOKUP, (uint32_t)k, cookie);
            m.invite = invites[gen() % invites.size()];
            send_message(src, m);
        }
        if (friends % (BATCH / EACH) == 0)
            for (got g = receive(0); g.size >= 0; g = receive(0))
                found += g.decoded && g.m.kind == MEET_FOUND;
    }
    for (got g = receive(200); g.size >= 0 && ++tail < 1000000; g = receive(200))
        found += g.decoded && g.m.kind == MEET_FOUND;
    ms = ms_since(t0);
    found += stray_found;
    std::printf("meet lookups %ld\n", found);
    std::printf("meet lookups_a_second %.0f\n", found * 1000.0 / std::max(ms, 1L));
    // a million registrations attempted
    long more = registrations(100, 1000000, 300000, nullptr, nullptr);
    std::printf("meet million_registered %ld\n", more);
    std::printf("meet rss_kb %ld\n", server_kb("VmRSS"));
    std::printf("meet peak_rss_kb %ld\n", server_kb("VmHWM"));
    bool alive = server_alive();
    std::printf("meet alive %d\n", alive ? 1 : 0);
    stop_server();
    unlink(server_log);
    return alive ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "attack") && std::strcmp(argv[1], "bench"))) {
        std::fprintf(stderr, "usage: meet_noise attack|bench DETONIX_MEET\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return !std::strcmp(argv[1], "attack") ? attack(argv[2]) : bench(argv[2]);
}
