// relay - a bad network between a client and a host on 127.0.0.1: every
// datagram either way is held back by a delay with jitter, and some are
// lost. It also counts the bytes that reach the client, second by second.
//
//   relay LISTEN TARGET DELAY_MS JITTER_MS LOSS_PERCENT SECONDS [COUNTS_FILE]
//
// The client sends to 127.0.0.1:LISTEN; the relay passes that on to
// 127.0.0.1:TARGET from a port of its own, and what comes back to whoever
// last sent to LISTEN. LISTEN and TARGET may be ADDRESS:PORT (IPv4) in place
// of a port on 127.0.0.1: the relay then listens on, or sends to, that
// address (its own port towards the target is on LISTEN's address). LISTEN's
// port 0 takes any free port. Once it listens it prints "relay: listening on
// port N" on standard output. It ends by itself after SECONDS. COUNTS_FILE gets a
// line "second bytes" for every second, bytes from the host to the client.
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <queue>
#include <random>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

typedef std::chrono::steady_clock Clock;

struct held {
    Clock::time_point due;
    bool to_host;
    std::vector<char> bytes;
    bool operator<(const held &o) const { return due > o.due; } // earliest first
};

// PORT, or ADDRESS:PORT; 127.0.0.1 unless an address is given
static sockaddr_in address_of(const char *text)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const char *colon = std::strrchr(text, ':');
    if (colon) {
        std::string host(text, (size_t)(colon - text));
        if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) {
            std::fprintf(stderr, "relay: not an IPv4 address: %s\n", host.c_str());
            std::exit(2);
        }
        text = colon + 1;
    }
    a.sin_port = htons((uint16_t)std::atoi(text));
    return a;
}

static int bound_socket(sockaddr_in a)
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0 || bind(s, (sockaddr *)&a, sizeof a) != 0) {
        std::perror("relay: bind");
        std::exit(1);
    }
    return s;
}

int main(int argc, char **argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: relay LISTEN TARGET DELAY_MS JITTER_MS LOSS_PERCENT SECONDS "
                             "[COUNTS_FILE]\n");
        return 2;
    }
    sockaddr_in listen_at = address_of(argv[1]), host = address_of(argv[2]);
    int delay = std::atoi(argv[3]), jitter = std::atoi(argv[4]);
    double loss = std::atof(argv[5]) / 100.0;
    int seconds = std::atoi(argv[6]);
    FILE *counts = argc > 7 ? std::fopen(argv[7], "w") : NULL;

    sockaddr_in own = listen_at;
    own.sin_port = 0;
    int client_side = bound_socket(listen_at), host_side = bound_socket(own);
    sockaddr_in listening = {};
    socklen_t listening_len = sizeof listening;
    getsockname(client_side, (sockaddr *)&listening, &listening_len);
    std::printf("relay: listening on port %d\n", ntohs(listening.sin_port));
    std::fflush(stdout);
    sockaddr_in client = {};
    bool client_known = false;

    std::mt19937 gen(12345);
    std::uniform_int_distribution<int> spread(-jitter, jitter);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::priority_queue<held> queue;
    Clock::time_point start = Clock::now(), end = start + std::chrono::seconds(seconds);
    long second = 0, bytes_this_second = 0, lost = 0, passed = 0;

    while (Clock::now() < end) {
        Clock::time_point now = Clock::now();
        // the held datagrams now due
        while (!queue.empty() && queue.top().due <= now) {
            const held &h = queue.top();
            if (h.to_host)
                sendto(host_side, h.bytes.data(), h.bytes.size(), 0, (sockaddr *)&host, sizeof host);
            else if (client_known)
                sendto(client_side, h.bytes.data(), h.bytes.size(), 0, (sockaddr *)&client,
                       sizeof client);
            queue.pop();
        }
        long at = (long)std::chrono::duration_cast<std::chrono::seconds>(now - start).count();
        while (second < at) {
            if (counts) {
                std::fprintf(counts, "%ld %ld\n", second, bytes_this_second);
                std::fflush(counts);
            }
            bytes_this_second = 0;
            second++;
        }
        int wait = 50;
        if (!queue.empty()) {
            long ms = (long)std::chrono::duration_cast<std::chrono::milliseconds>(queue.top().due -
                                                                                  now)
                          .count();
            wait = ms < 0 ? 0 : ms < wait ? (int)ms : wait;
        }
        pollfd fds[2] = {{client_side, POLLIN, 0}, {host_side, POLLIN, 0}};
        if (poll(fds, 2, wait) <= 0)
            continue;
        for (int side = 0; side < 2; side++) {
            if (!(fds[side].revents & POLLIN))
                continue;
            char buf[65536];
            sockaddr_in from = {};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(fds[side].fd, buf, sizeof buf, 0, (sockaddr *)&from, &len);
            if (n < 0)
                continue;
            if (side == 0) {
                client = from;
                client_known = true;
            } else {
                bytes_this_second += n;
            }
            if (chance(gen) < loss) {
                lost++;
                continue;
            }
            passed++;
            int ms = delay + spread(gen);
            queue.push({Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms), side == 0,
                        std::vector<char>(buf, buf + n)});
        }
    }
    if (counts)
        std::fclose(counts);
    std::fprintf(stderr, "relay: %ld datagrams passed, %ld lost\n", passed, lost);
    return 0;
}
