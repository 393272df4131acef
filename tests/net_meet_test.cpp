// The game's side of invites against a meeting point and a host of our own
// on 127.0.0.1, honest or not: the client believes only an answer from the
// meeting point's address that carries its look-up's nonce, and joins only
// by a path whose probe came back from that very address.
#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include "net_link.h"
#include "net_wire.h"
#include "meet_wire.h"
#include "net_meet.h"

namespace {

struct Socket {
    int fd;
    uint16_t port;
    Socket()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = sockaddr_in();
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        bind(fd, (sockaddr *)&a, sizeof a);
        getsockname(fd, (sockaddr *)&a, &n);
        port = ntohs(a.sin_port);
    }
    ~Socket() { close(fd); }
    int receive(uint8_t *in, size_t room, sockaddr_in &from, int ms)
    {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return -1;
        socklen_t n = sizeof from;
        return (int)recvfrom(fd, in, room, 0, (sockaddr *)&from, &n);
    }
    void send(const sockaddr_in &to, const void *data, size_t n)
    {
        sendto(fd, data, n, 0, (const sockaddr *)&to, sizeof to);
    }
    void send(const sockaddr_in &to, const meet_message &m)
    {
        uint8_t out[MEET_MOST_BYTES];
        int n = meet_encode(m, out, sizeof out);
        ASSERT_GT(n, 0);
        send(to, out, (size_t)n);
    }
};

const uint32_t LOOPBACK = 0x7F000001;

// A meeting point that answers each look-up with what `answer` makes of it
// (the cookie first, as the real one), for as long as the client asks.
template <class F> std::thread meeting_point(Socket &meet, F answer)
{
    return std::thread([&meet, answer] {
        for (int i = 0; i < 200; i++) {
            uint8_t in[MEET_MOST_BYTES];
            sockaddr_in from;
            int n = meet.receive(in, sizeof in, from, 2500);
            if (n < 0)
                return;
            meet_message q;
            if (!meet_decode(in, n, q) || q.kind != MEET_LOOKUP)
                continue;
            if (!q.cookie) {
                meet_message c = meet_message();
                c.kind = MEET_COOKIE;
                c.nonce = q.nonce;
                c.cookie = 0x1234;
                meet.send(from, c);
                continue;
            }
            answer(q, from);
        }
    });
}

struct Client : ::testing::Test {
    ENetHost *link = NULL;
    Socket meet, host, stranger;
    void SetUp() override
    {
        link = open_port(0, 1, MOST_FRAME_MESSAGE);
        ASSERT_NE(link, nullptr);
        snprintf(meet_server, sizeof meet_server, "127.0.0.1:%u", meet.port);
    }
    void TearDown() override
    {
        if (link)
            enet_host_destroy(link);
        meet_server[0] = 0;
    }
    meet_message found(const meet_message &q)
    {
        meet_message f = meet_message();
        f.kind = MEET_FOUND;
        f.nonce = q.nonce;
        f.seen = meet_address{LOOPBACK, host.port};
        return f;
    }
};

TEST_F(Client, BelievesOnlyTheMeetingPointsAnswerToItsOwnLookUp)
{
    // before the true "unknown": damaged bytes, a found of another nonce, a
    // found from another socket: none of them is taken
    std::thread t = meeting_point(meet, [&](const meet_message &q, const sockaddr_in &from) {
        const uint8_t junk[] = "DTNM\x01" "F garbage";
        meet.send(from, junk, sizeof junk);
        meet_message wrong = found(q);
        wrong.nonce ^= 1;
        meet.send(from, wrong);
        stranger.send(from, found(q));
        meet_message u = meet_message();
        u.kind = MEET_UNKNOWN;
        u.nonce = q.nonce;
        u.invite = q.invite;
        meet.send(from, u);
    });
    meet_path path;
    turn_relay relay;
    uint64_t invite;
    ASSERT_TRUE(invite_parse("K7Q2-X9AB-M4TR", invite));
    std::string why = meet_find_path(link, invite, path, relay);
    t.join();
    EXPECT_EQ("This invite is unknown, or its game has ended:\nK7Q2-X9AB-M4TR", why);
}

TEST_F(Client, JoinsByThePathWhoseProbeCameBackFromItsAddress)
{
    std::thread t = meeting_point(meet, [&](const meet_message &q, const sockaddr_in &from) {
        meet.send(from, found(q));
    });
    // the host answers probes; a stranger answers them first, from elsewhere
    std::thread h([&] {
        for (int i = 0; i < 50; i++) {
            uint8_t in[64];
            sockaddr_in from;
            int n = host.receive(in, sizeof in, from, 2500);
            bool answer;
            uint32_t nonce;
            if (n < 0)
                return;
            if (!decode_probe(in, (size_t)n, answer, nonce) || answer)
                continue;
            wire_writer w;
            encode_probe(w, true, nonce);
            stranger.send(from, w.out.data(), w.out.size());
            host.send(from, w.out.data(), w.out.size());
            return;
        }
    });
    meet_path path;
    turn_relay relay;
    std::string why = meet_find_path(link, 1, path, relay);
    t.join();
    h.join();
    ASSERT_EQ("", why);
    EXPECT_EQ(htonl(LOOPBACK), path.to.host);
    EXPECT_EQ(host.port, path.to.port) << "the stranger's answer was taken";
    EXPECT_STREQ("the internet", path.how);
}

TEST_F(Client, NoPathAndNoRelayOrNoMeetingPointEndsWithinItsTime)
{
    // a host that never answers, and no relay offered
    std::thread t = meeting_point(meet, [&](const meet_message &q, const sockaddr_in &from) {
        meet.send(from, found(q));
    });
    meet_path path;
    turn_relay relay;
    long began = net_clock();
    EXPECT_EQ("No path to the host answers,\nand the meeting point offers no relay.",
              meet_find_path(link, 1, path, relay));
    EXPECT_LT(net_clock() - began, PUNCH_MS + MEET_ANSWER_MS);
    t.join();

    // a meeting point that says nothing
    began = net_clock();
    EXPECT_EQ("The meeting point does not answer:\n127.0.0.1:" + std::to_string(meet.port),
              meet_find_path(link, 1, path, relay));
    EXPECT_LT(net_clock() - began, MEET_ANSWER_MS + 500);
}

// The host takes from the gate only a probe (answered, no larger) or the
// meeting point's own datagrams; a message of the meeting point's kind
// from anyone else is not its.
TEST(Host, AnswersProbesAndHearsOnlyItsMeetingPoint)
{
    Socket meet, prober;
    ENetHost *link = open_port(0, 1, MOST_FRAME_MESSAGE);
    ASSERT_NE(link, nullptr);
    snprintf(meet_server, sizeof meet_server, "127.0.0.1:%u", meet.port);
    std::string why;
    ASSERT_TRUE(meet_host_start(why)) << why;

    wire_writer w;
    encode_probe(w, false, 77);
    EXPECT_TRUE(meet_host_datagram(link, htonl(LOOPBACK), prober.port, w.out.data(),
                                   w.out.size()));
    uint8_t in[64];
    sockaddr_in from;
    int n = prober.receive(in, sizeof in, from, 1000);
    bool answer;
    uint32_t nonce;
    ASSERT_EQ((int)w.out.size(), n) << "the answer is the probe's size";
    ASSERT_TRUE(decode_probe(in, (size_t)n, answer, nonce));
    EXPECT_TRUE(answer);
    EXPECT_EQ(77u, nonce);

    meet_message r = meet_message();
    r.kind = MEET_REGISTERED;
    r.invite = 5;
    r.lifetime = 30;
    r.seen = meet_address{LOOPBACK, 1};
    uint8_t out[MEET_MOST_BYTES];
    int size = meet_encode(r, out, sizeof out);
    EXPECT_FALSE(meet_host_datagram(link, htonl(LOOPBACK), prober.port, out, size))
        << "a stranger's registration was taken";
    EXPECT_EQ("", meet_invite());
    meet_host_stop(link);
    enet_host_destroy(link);
    meet_server[0] = 0;
}

} // namespace
