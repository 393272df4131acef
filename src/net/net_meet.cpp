// net_meet.cpp - invites on the game's side (net_meet.h): the host's
// registration and its probes, on its network thread; the client's look-up
// and its race of paths, before it connects.
#include "net_meet.h"
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <atomic>
#include <mutex>
#include <sys/random.h>
#include "net_link.h"
#include "net_wire.h"
#include "meet_wire.h"
#include "net_router.h"

// Brings a client to a host by invite, with the help of a meeting point that both talk to from the
// game's own socket. On the host, meet_host_start resolves the server and resets the state,
// meet_host_tick sends registrations and probes when due, and meet_host_datagram takes the replies
// that set the cookie, the invite and the probe targets. On the client, meet_find_path does all in
// one blocking call: the look-up, probes to the host's addresses, then the relay. The invite's
// text is read by other threads, so it is kept under invite_lock.
char meet_server[256];
uint64_t join_invite;

static const char *const SETTINGS_FILE = "settings";

// HOST or HOST:PORT: a name or an IPv4 address, printable, not empty.
bool take_meet_server(const char *value)
{
    size_t n = std::strlen(value);
    if (n == 0 || n >= sizeof meet_server || value[0] == ':' || value[0] == '[')
        return false;
    for (size_t i = 0; i < n; i++)
        if (value[i] <= ' ' || value[i] > '~')
            return false;
    const char *colon = std::strchr(value, ':');
    // The colon's tail must be a whole number from 1 to 65535: "host:" and "host:80x" are both
    // refused. meet_server is written only after the last check, so a refused value leaves the
    // former one in place.
    if (colon) {
        if (std::strchr(colon + 1, ':'))
            return false;
        char *end;
        long port = std::strtol(colon + 1, &end, 10);
        if (!colon[1] || *end || port < 1 || port > 65535)
            return false;
    }
    std::memcpy(meet_server, value, n + 1);
    return true;
}

void find_meet_server(const std::string &settings_folder)
{
    // A server already set wins over the environment, and the environment over the settings file.
    // A malformed DETONIX_MEET does not fall back to the file: there is then no meeting point.
    if (meet_server[0])
        return;
    const char *env = std::getenv("DETONIX_MEET");
    if (env && *env) {
        if (!take_meet_server(env))
            std::fprintf(stderr, "detonix: DETONIX_MEET is not HOST[:PORT]: left out\n");
        return;
    }
    if (settings_folder.empty())
        return;
    // "meet = HOST[:PORT]"; other lines, and comments, are for other settings
    std::ifstream in(settings_folder + "/" + SETTINGS_FILE);
    std::string line;
    // Reading goes on after a match, so the last well-formed meet line among the first 100 lines
    // counts.
    for (int lines = 0; lines < 100 && std::getline(in, line); lines++) {
        size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        auto trim = [](std::string &s) {
            s.erase(0, s.find_first_not_of(" \t"));
            // In a blank string nothing is found, and npos + 1 wraps to 0, which erases it all.
            // The \r is for files with Windows line ends.
            s.erase(s.find_last_not_of(" \t\r") + 1);
        };
        trim(key);
        trim(value);
        if (key == "meet" && !take_meet_server(value.c_str()))
            std::fprintf(stderr, "detonix: the settings' meet is not HOST[:PORT]: left out\n");
    }
}

// The meeting point's address, and as it was given with its port.
static bool resolve(ENetAddress &at, std::string &shown)
{
    std::string host = meet_server;
    int port = MEET_PORT;
    // "host:4000" gives host and 4000; without a colon the port is MEET_PORT. The name look-up
    // below can block, and start_hosting has it done before the network thread runs.
    size_t colon = host.find(':');
    if (colon != std::string::npos) {
        port = std::atoi(host.c_str() + colon + 1);
        host.resize(colon);
    }
    shown = host + ":" + std::to_string(port);
    at.port = (enet_uint16)port;
    return !host.empty() && enet_address_set_host(&at, host.c_str()) == 0;
}

static uint32_t draw32()
{
    uint32_t v = 0;
    if (getrandom(&v, sizeof v, 0) != (ssize_t)sizeof v)
        v = (uint32_t)net_clock() * 2654435761u;
    // The low bit is forced on, so the result is never 0: a draw of 6 becomes 7.
    return v | 1;
}

// ENet keeps the host in network byte order but the port in the machine's, so only the ip is
// turned. Turning the port as well would make 258 (0x0102) into 513 (0x0201).
static meet_address to_meet(uint32_t network_ip, uint16_t port)
{
    return meet_address{ntohl(network_ip), port};
}

static ENetAddress to_enet(const meet_address &a)
{
    ENetAddress e;
    e.host = htonl(a.ip);
    e.port = a.port;
    return e;
}

static void send_meet(ENetHost *link, const ENetAddress &to, const meet_message &m)
{
    uint8_t out[MEET_MOST_BYTES];
    int n = meet_encode(m, out, sizeof out);
    if (n <= 0)
        return;
    ENetBuffer b = {out, (size_t)n};
    enet_socket_send(link->socket, &to, &b, 1);
}

static void send_probe(ENetHost *link, const ENetAddress &to, bool answer, uint32_t nonce)
{
    wire_writer w;
    encode_probe(w, answer, nonce);
    ENetBuffer b = {w.out.data(), w.out.size()};
    enet_socket_send(link->socket, &to, &b, 1);
}

// This machine's LAN addresses, with the game's port.
static int own_lans(ENetHost *link, meet_address *lans)
{
    ENetAddress bound;
    if (enet_socket_get_address(link->socket, &bound) != 0)
        return 0;
    int n = 0;
    for (const std::string &ip : lan_addresses()) {
        in_addr a;
        // Loopback addresses (first byte 127) lead nowhere from another machine. Addresses past
        // MEET_MOST_LANS are dropped, so lans needs room for exactly that many.
        if (n < MEET_MOST_LANS && inet_pton(AF_INET, ip.c_str(), &a) == 1 &&
            (ntohl(a.s_addr) >> 24) != 127)
            lans[n++] = to_meet(a.s_addr, bound.port);
    }
    return n;
}

// ------------------------------------------------------------------ the host

static ENetAddress meet_at;
static std::string meet_shown;
static std::atomic<bool> meeting;   // (a stop signal's thread reads these three)
static std::atomic<uint64_t> cookie;
static std::atomic<uint32_t> nonce;
static uint64_t invite;             // 0 until registered
// When the tick registers next. 0 means at once; an ask moves it on by MEET_ASK_AGAIN_MS, a
// confirmed registration by MEET_RENEW_MS.
static long next_ask;
static std::mutex invite_lock;   // the banner reads it on the main thread
static std::string invite_shown;
static char invite_code[16];     // as a join code: no dashes

// An address being probed; until is the net_clock time when that ends, and 0 marks a free slot.
struct target {
    ENetAddress to;
    long until;
};
// A client can take MEET_MOST_LANS + 2 slots: its LAN addresses, the one it was seen at, and its
// relay's.
static target targets[PUNCH_TARGETS * (MEET_MOST_LANS + 2)];
static long probed_at;

bool meet_host_start(std::string &why)
{
    if (!resolve(meet_at, meet_shown)) {
        why = "the meeting point " + std::string(meet_server) + " cannot be found";
        return false;
    }
    meeting = true;
    cookie = invite = 0;
    // Replies must carry this nonce, so a late one to an earlier registration does not set the
    // cookie or the invite.
    nonce = draw32();
    next_ask = 0;
    for (target &t : targets)
        t.until = 0;
    std::lock_guard<std::mutex> hold(invite_lock);
    invite_shown.clear();
    invite_code[0] = 0;
    return true;
}

// The first registration goes out with cookie 0; the reply brings the cookie that the next one
// carries. next_ask moves on whether or not the datagram arrives, so a lost one is simply asked
// again.
static void ask(ENetHost *link, uint8_t kind, long now)
{
    meet_message m = meet_message();
    m.kind = kind;
    m.nonce = nonce;
    m.cookie = cookie;
    if (kind == MEET_REGISTER)
        m.lan_count = own_lans(link, m.lans);
    send_meet(link, meet_at, m);
    next_ask = now + MEET_ASK_AGAIN_MS;
}

// Starts probing an address, or prolongs it when the address is already listed, so that repeated
// notices of one client do not use up the slots. An ip of 0 means no address was given; with no
// slot free, the address is dropped.
static void aim(const meet_address &a, long until)
{
    if (!a.ip)
        return;
    ENetAddress to = to_enet(a);
    target *free_one = NULL;
    for (target &t : targets) {
        if (t.until && t.to.host == to.host && t.to.port == to.port) {
            t.until = until;
            return;
        }
        if (!free_one && !t.until)
            free_one = &t;
    }
    if (free_one)
        *free_one = target{to, until};
}

void meet_host_tick(ENetHost *link, long now)
{
    if (!meeting)
        return;
    // This comes before the probes' rate check, which returns early and would otherwise hold
    // registrations back.
    if (now >= next_ask)
        ask(link, MEET_REGISTER, now);
    if (now - probed_at < PUNCH_EVERY_MS)
        return;
    probed_at = now;
    for (target &t : targets) {
        if (t.until && now >= t.until)
            t.until = 0;
        if (t.until)
            send_probe(link, t.to, false, nonce);
    }
}

// start_hosting installs this as gate_side_door. True means the datagram was dealt with here;
// false leaves it to the caller.
bool meet_host_datagram(ENetHost *link, uint32_t address, uint16_t port, const uint8_t *data,
                        size_t n)
{
    bool answer;
    uint32_t probe;
    ENetAddress from = {address, port};
    // Probes are taken from whatever address they come, since a client's may differ from those
    // announced. The answer carries the sender's own nonce back; an answer that arrives here needs
    // nothing more.
    if (decode_probe(data, n, answer, probe)) {
        if (!answer) // no larger than it came
            send_probe(link, from, true, probe);
        return true;
    }
    meet_message m;
    if (!meeting || address != meet_at.host || port != meet_at.port ||
        !meet_decode(data, (int)n, m))
        return false;
    long now = net_clock();
    if (m.kind == MEET_COOKIE && m.nonce == nonce) {
        cookie = m.cookie;
        // Asked again at once rather than at the next due time: register with cookie 0, receive
        // the cookie, register with it, receive the invite.
        ask(link, MEET_REGISTER, now);
    } else if (m.kind == MEET_REGISTERED && m.nonce == nonce) {
        next_ask = now + MEET_RENEW_MS;
        // A renewal normally brings the same invite, which is then not printed again.
        if (m.invite != invite) {
            invite = m.invite;
            std::string text = invite_text(invite);
            {
                std::lock_guard<std::mutex> hold(invite_lock);
                invite_shown = text;
                // Both forms change under one lock, so the invite shown and the code accepted
                // always belong together.
                read_join_code(text.c_str(), invite_code);
            }
            std::printf("Players join with: detonix --invite %s --meet %s\n", text.c_str(),
                        meet_shown.c_str());
            std::fflush(stdout);
        }
    } else if (m.kind == MEET_PEER) {
        // a client is on its way: punch towards every address it may have
        long until = now + PUNCH_FOR_MS;
        aim(m.seen, until);
        for (int i = 0; i < m.lan_count; i++)
            aim(m.lans[i], until);
        aim(m.relayed, until);
    }
    return true;
}

void meet_host_leave(ENetHost *link)
{
    // Without a cookie the meeting point has not answered yet, so there is no registration to end.
    if (!meeting || !cookie)
        return;
    meet_message m = meet_message();
    m.kind = MEET_LEAVE;
    m.nonce = nonce;
    m.cookie = cookie;
    send_meet(link, meet_at, m);
}

void meet_host_stop(ENetHost *link)
{
    // The leave must go first, as it does nothing once meeting is false. stop_hosting calls this
    // after joining the network thread, so the plain variables have no other user by then.
    meet_host_leave(link);
    meeting = false;
    invite = 0;
    std::lock_guard<std::mutex> hold(invite_lock);
    invite_shown.clear();
    invite_code[0] = 0;
}

std::string meet_invite()
{
    std::lock_guard<std::mutex> hold(invite_lock);
    return invite_shown;
}

// The invite serves as a second join code beside host_code. Until one is registered nothing
// matches, not even an empty code.
bool meet_code_matches(const char *code)
{
    std::lock_guard<std::mutex> hold(invite_lock);
    return invite_code[0] && std::strcmp(code, invite_code) == 0;
}

// ---------------------------------------------------------------- the client

static bool same(const ENetAddress &a, const ENetAddress &b)
{
    return a.host == b.host && a.port == b.port;
}

// The next datagram on the link's socket within ms, or 0.
static int next_datagram(ENetHost *link, ENetAddress &from, uint8_t *in, size_t room, int ms)
{
    wait_on(link, -1, ms);
    ENetBuffer b = {in, room};
    // ENet's sockets do not block, so a wait that ran out gives 0 here. Errors become 0 too:
    // callers just try again until their deadline.
    int n = enet_socket_receive(link->socket, &from, &b, 1);
    return n > 0 ? n : 0;
}

// The look-up: the cookie first, then the answer.
static std::string look_up(ENetHost *link, const ENetAddress &at, meet_message &ask_msg,
                           meet_message &found)
{
    // again = 0 makes the first pass send at once, and the cookie's arrival sets it back to 0 for
    // the same reason.
    long end = net_clock() + MEET_ANSWER_MS, again = 0;
    while (net_clock() < end) {
        if (net_clock() >= again) {
            send_meet(link, at, ask_msg);
            again = net_clock() + MEET_ASK_AGAIN_MS;
        }
        // One byte more than the longest message, so that an oversized datagram cannot pass for
        // one of full length.
        uint8_t in[MEET_MOST_BYTES + 1];
        ENetAddress from;
        int n = next_datagram(link, from, in, sizeof in, 10);
        meet_message m;
        if (!n || !same(from, at) || !meet_decode(in, n, m) || m.nonce != ask_msg.nonce)
            continue;
        if (m.kind == MEET_COOKIE) {
            // Kept in the caller's message, because meet_find_path sends it again when it comes to
            // the relay.
            ask_msg.cookie = m.cookie;
            again = 0;
        } else if (m.kind == MEET_UNKNOWN) {
            return "This invite is unknown, or its game has ended:\n" +
                   invite_text(ask_msg.invite);
        } else if (m.kind == MEET_FOUND) {
            found = m;
            return "";
        }
    }
    // Silence also returns an empty string; the caller tells it from success by found.kind.
    return "";
}

// Returns an empty string once path is filled in, else the text that says what failed.
std::string meet_find_path(ENetHost *link, uint64_t wanted, meet_path &path, turn_relay &relay)
{
    long started = net_clock();
    ENetAddress at;
    std::string shown;
    if (!resolve(at, shown))
        return std::string("The meeting point cannot be found:\n") + meet_server;
    meet_message ask_msg = meet_message();
    ask_msg.kind = MEET_LOOKUP;
    ask_msg.nonce = draw32();
    ask_msg.invite = wanted;
    ask_msg.lan_count = own_lans(link, ask_msg.lans);
    meet_message found = meet_message();
    std::string why = look_up(link, at, ask_msg, found);
    if (!why.empty())
        return why;
    if (found.kind != MEET_FOUND)
        return "The meeting point does not answer:\n" + shown;

    // every path at once: the host's LANs, and its address as seen (the
    // host sends towards ours meanwhile, so both routers let the other in)
    ENetAddress paths[MEET_MOST_LANS + 1];
    // The LAN addresses go in first: with a lan_count of 2, indexes 0 and 1 are the same network
    // and index 2 is the internet. The search below relies on this order.
    int count = 0;
    for (int i = 0; i < found.lan_count; i++)
        paths[count++] = to_enet(found.lans[i]);
    paths[count++] = to_enet(found.seen);
    uint32_t probe_nonce = draw32();
    long end = net_clock() + PUNCH_MS, again = 0;
    while (net_clock() < end) {
        if (net_clock() >= again) {
            for (int i = 0; i < count; i++)
                send_probe(link, paths[i], false, probe_nonce);
            again = net_clock() + PUNCH_EVERY_MS;
        }
        uint8_t in[64];
        ENetAddress from;
        int n = next_datagram(link, from, in, sizeof in, 10);
        bool answer;
        uint32_t got;
        if (!n || !decode_probe(in, (size_t)n, answer, got))
            continue;
        for (int i = 0; i < count; i++)
            if (same(from, paths[i])) {
                // A question from the host proves the path as well as an answer does, so the first
                // probe of either kind from a listed address decides.
                if (!answer)
                    send_probe(link, from, true, got);
                path.to = from;
                path.how = i < found.lan_count ? "the same network" : "the internet";
                path.took_ms = net_clock() - started;
                return "";
            }
    }

    // nothing answered: the relay, if the meeting point offers one
    if (!found.turn.ip || !found.turn_user[0])
        return "No path to the host answers,\nand the meeting point offers no relay.";
    // A sockaddr_in holds both ip and port in network byte order, unlike an ENetAddress, so here
    // the port is turned too.
    sockaddr_in server = sockaddr_in();
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(found.turn.ip);
    server.sin_port = htons(found.turn.port);
    sockaddr_in host = sockaddr_in();
    host.sin_family = AF_INET;
    host.sin_addr.s_addr = htonl(found.seen.ip);
    host.sin_port = htons(found.seen.port);
    why = turn_allocate(relay, server, found.turn_user, found.turn_password);
    if (why.empty())
        why = turn_bind(relay, host);
    if (!why.empty())
        return "The relay refused:\n" + why;
    // the host is told the relay's address, and probes towards it
    ask_msg.relayed = meet_address{ntohl(relay.relayed.sin_addr.s_addr),
                                   ntohs(relay.relayed.sin_port)};
    end = net_clock() + MEET_ANSWER_MS;
    again = 0;
    while (net_clock() < end) {
        if (net_clock() >= again) {
            // The look-up is repeated with the relay's address in it, which reaches the host as
            // MEET_PEER's relayed and becomes a probe target there. Only the relay is read in this
            // loop, so a reply from the meeting point is not waited for.
            send_meet(link, at, ask_msg);
            wire_writer w;
            encode_probe(w, false, probe_nonce);
            turn_send(relay, w.out.data(), w.out.size());
            again = net_clock() + MEET_ASK_AGAIN_MS;
        }
        uint8_t in[64];
        int n = turn_receive(relay, in, sizeof in, 10);
        bool answer;
        uint32_t got;
        if (n <= 0 || !decode_probe(in, (size_t)n, answer, got))
            continue;
        sockaddr_in local;
        // Started only after a probe has come through the relay. The path then leads to the shim's
        // local address, which ENet can connect to like any other host.
        why = turn_start_shim(relay, local);
        if (!why.empty())
            return "The relay refused:\n" + why;
        path.to.host = local.sin_addr.s_addr;
        path.to.port = ntohs(local.sin_port);
        path.how = "the relay";
        path.took_ms = net_clock() - started;
        return "";
    }
    return "The host does not answer through the relay:\n" + address_text(to_enet(found.seen));
}
