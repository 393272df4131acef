// meet_main.cpp - detonix-meet, the meeting point: its options, its UDP
// socket and its loop. Everything it decides is meet_server's.
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include "meet_server.h"

namespace {

// Parses the options, binds one UDP socket and runs a single-threaded loop until a signal sets the
// flag below. Each round waits up to 100 ms, hands the waiting datagrams to meet_server_datagram,
// sends the replies it wrote, prints its note and then calls meet_server_tick for expiry. The
// relay is resolved and its secret read before the socket opens, and meet_server_start comes
// before the first datagram because it draws the keys. The exit status is 2 for bad options, 1
// when the socket cannot be had and 0 after a stop or --help.
volatile sig_atomic_t stopping;

// Does no more than set the flag, since printf may not be called from a signal handler; main
// prints the closing line once its loop has ended.
void on_stop(int) { stopping = 1; }

long clock_ms()
{
    timespec ts;
    // The monotonic clock does not jump when the system's date is set, so expiry times and token
    // buckets keep their pace. 12 s and 345678901 ns give 12345.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000;
}

const char USAGE[] =
    "Usage: detonix-meet [--port N] [--address A] [--turn HOST:PORT --turn-secret-file FILE]\n"
    "The meeting point of network games: hosts register and get an invite,\n"
    "friends look the invite up and learn where the host is.\n"
    "  --port N               the UDP port to listen on (24381)\n"
    "  --address A            the IPv4 address to listen on (0.0.0.0: all)\n"
    "  --turn HOST:PORT       the relay (coturn with use-auth-secret) to hand out\n"
    "  --turn-secret-file F   the relay's static-auth-secret, its first line\n"
    "  --help                 this text\n";

bool port_of(const char *text, int &port)
{
    char *end;
    long v = std::strtol(text, &end, 10);
    // The end pointer must reach the terminator, so "80x" is refused, and an empty text is caught
    // by its first byte. An overflowing number comes back from strtol as LONG_MAX or LONG_MIN and
    // fails the range; port is left untouched on failure.
    if (*text == 0 || *end != 0 || v < 1 || v > 65535)
        return false;
    port = (int)v;
    return true;
}

bool resolve(const char *host_port, meet_address &out)
{
    // The last colon splits host from port; a text that starts with its only colon has no host and
    // is refused.
    const char *colon = std::strrchr(host_port, ':');
    int port;
    if (!colon || colon == host_port || !port_of(colon + 1, port))
        return false;
    std::string host(host_port, (size_t)(colon - host_port));
    addrinfo hints = {}, *found = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    // Addresses are kept in host byte order throughout the server; main converts at the socket on
    // the way in and out.
    out.ip = ntohl(((sockaddr_in *)found->ai_addr)->sin_addr.s_addr);
    out.port = (uint16_t)port;
    freeaddrinfo(found);
    return out.ip != 0;
}

// The secret's first line, without its end of line: false when there is
// none or it is too long. Never printed.
bool read_secret(const char *path, char *secret, size_t room)
{
    FILE *f = std::fopen(path, "r");
    if (!f)
        return false;
    bool ok = std::fgets(secret, (int)room, f) != nullptr;
    std::fclose(f);
    if (!ok)
        return false;
    size_t n = std::strcspn(secret, "\r\n");
    // fgets stores at most room - 1 bytes. With 256, a line of 254 bytes and its newline just
    // fits; 255 bytes without an end of line may have been cut, so they are refused even when the
    // file ends there.
    if (secret[n] == 0 && n == room - 1) // no end within room: too long
        return false;
    secret[n] = 0;
    return n > 0;
}

} // namespace

int main(int argc, char **argv)
{
    int port = MEET_PORT;
    const char *address = "0.0.0.0", *turn_text = nullptr, *secret_file = nullptr;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        // An option that needs a value but comes last fails its own branch and ends up reported as
        // unknown.
        bool more = i + 1 < argc;
        if (!std::strcmp(a, "--help")) {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (!std::strcmp(a, "--port") && more) {
            if (!port_of(argv[++i], port)) {
                std::fprintf(stderr, "detonix-meet: --port wants a port, 1 to 65535\n");
                return 2;
            }
        } else if (!std::strcmp(a, "--address") && more) {
            address = argv[++i];
        } else if (!std::strcmp(a, "--turn") && more) {
            turn_text = argv[++i];
        } else if (!std::strcmp(a, "--turn-secret-file") && more) {
            secret_file = argv[++i];
        } else {
            std::fprintf(stderr, "detonix-meet: unknown option %s\n%s", a, USAGE);
            return 2;
        }
    }
    meet_address turn = {0, 0};
    static char secret[256];
    // The two negations turn the pointers into booleans, so this holds when exactly one of the
    // options was given.
    if (!turn_text != !secret_file) {
        std::fprintf(stderr, "detonix-meet: --turn and --turn-secret-file go together\n");
        return 2;
    }
    if (turn_text && !resolve(turn_text, turn)) {
        std::fprintf(stderr, "detonix-meet: --turn %s: not a HOST:PORT found\n", turn_text);
        return 2;
    }
    if (secret_file && !read_secret(secret_file, secret, sizeof secret)) {
        std::fprintf(stderr, "detonix-meet: %s: no secret on its first line (1 to 254 bytes)\n",
                     secret_file);
        return 2;
    }

    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_port = htons((uint16_t)port);
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || inet_pton(AF_INET, address, &at.sin_addr) != 1 ||
        bind(fd, (sockaddr *)&at, sizeof at) != 0) {
        std::fprintf(stderr, "detonix-meet: cannot listen on %s:%d: %s\n", address, port,
                     std::strerror(errno));
        return 1;
    }
    // sa_flags stays 0, but poll returns early on a handled signal whatever the flags are, so a
    // stop is noticed promptly.
    struct sigaction sa = {};
    sa.sa_handler = on_stop;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    meet_server_start(turn, turn_text ? secret : nullptr);
    if (turn_text)
        std::printf("detonix-meet: listening on %s:%d, relay %s\n", address, port, turn_text);
    else
        std::printf("detonix-meet: listening on %s:%d, no relay\n", address, port);
    std::fflush(stdout);

    uint8_t in[2048];
    meet_reply out[2];
    char note[128];
    while (!stopping) {
        pollfd p = {fd, POLLIN, 0};
        // The timeout keeps the ticks coming when no datagram arrives, and bounds the wait if a
        // signal lands between the loop's test and this call. The result is not needed: the reads
        // below do not block and find out for themselves.
        poll(&p, 1, 100);
        // at most a bounded batch between ticks, so that expiry always runs
        for (int batch = 0; batch < 256; batch++) {
            sockaddr_in from;
            socklen_t from_size = sizeof from;
            ssize_t n = recvfrom(fd, in, sizeof in, MSG_DONTWAIT, (sockaddr *)&from, &from_size);
            // An emptied queue ends the batch here, as does an error; a datagram of no bytes gives
            // 0 and is still handed on.
            if (n < 0)
                break;
            meet_address sender = {ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
            // The reply count never passes 2, the size of out, which a found lookup needs for the
            // client and the host. The call also clears note first, so no line is printed twice.
            int replies = meet_server_datagram(sender, in, (int)n, clock_ms(), out, note);
            for (int r = 0; r < replies; r++) {
                sockaddr_in to = {};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(out[r].to.ip);
                to.sin_port = htons(out[r].to.port);
                sendto(fd, out[r].bytes, (size_t)out[r].size, MSG_DONTWAIT, (sockaddr *)&to,
                       sizeof to);
            }
            if (note[0]) {
                std::printf("%s\n", note);
                std::fflush(stdout);
            }
        }
        meet_server_tick(clock_ms());
    }
    std::printf("detonix-meet: stopped (%ld registered, %ld found, %ld unknown, %ld limited)\n",
                meet_seen.registered, meet_seen.found, meet_seen.unknown, meet_seen.limited);
    close(fd);
    return 0;
}
