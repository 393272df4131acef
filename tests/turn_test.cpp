// The relay's client against a real coturn on 127.0.0.1 (with the
// shared-secret credentials a meeting point hands out), and its messages.
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include "net_turn.h"

// Starts a private turnserver process for each relay test, allocates a relayed address on it and
// passes datagrams between two local UDP sockets standing for the host and the game. The order
// matters: allocate, bind the host as peer, exchange data directly, then start the shim and talk
// through it. Further tests check refused credentials and a peer that stays silent, and the last
// one feeds the message coders whole and damaged bytes with no network at all.
extern char **environ;

namespace {

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a = sockaddr_in();
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Binding to port 0 lets the kernel choose a port, and getsockname then writes the chosen one back
// into a, still in network byte order. The caller owns the descriptor and closes it.
int bound_socket(sockaddr_in &a)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    a = loopback(0);
    socklen_t n = sizeof a;
    bind(fd, (sockaddr *)&a, sizeof a);
    getsockname(fd, (sockaddr *)&a, &n);
    return fd;
}

// Borrows a port number from the kernel by binding a throwaway socket; it is closed again so that
// turnserver can bind the same number.
uint16_t free_port()
{
    sockaddr_in a;
    int fd = bound_socket(a);
    close(fd);
    return ntohs(a.sin_port);
}

// coturn's REST scheme: user "expiry:name", password base64(HMAC-SHA1(secret, user))
std::string password_for(const std::string &secret, const std::string &user)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha1(), secret.data(), (int)secret.size(), (const unsigned char *)user.data(),
         user.size(), mac, &n);
    // SHA-1 gives 20 bytes, which base64 turns into 28 characters plus a terminating NUL, so 64 is
    // ample. The returned length leaves the NUL out.
    unsigned char text[64];
    int len = EVP_EncodeBlock(text, mac, (int)n);
    return std::string((const char *)text, (size_t)len);
}

struct Coturn : ::testing::Test {
    pid_t pid = -1;
    uint16_t port = 0;
    std::string secret = "lab-secret";

    void SetUp() override
    {
        // Skipping returns from SetUp with pid still -1, so TearDown, which runs even then, has no
        // process to end.
        if (access("/usr/bin/turnserver", X_OK) != 0)
            GTEST_SKIP() << "coturn is not installed";
        port = free_port();
        std::string p = "--listening-port=" + std::to_string(port);
        std::string s = "--static-auth-secret=" + secret;
        // The array borrows the characters of p and s, so both strings must outlive the
        // posix_spawn call. Loopback peers have to be allowed explicitly, because coturn refuses
        // them by default and the host here is on 127.0.0.1.
        const char *argv[] = {"turnserver", "-n", "--listening-ip=127.0.0.1",
                              "--relay-ip=127.0.0.1", p.c_str(), "--use-auth-secret",
                              s.c_str(), "--realm=lab", "--no-tls", "--no-dtls", "--no-cli",
                              "--allow-loopback-peers", "--log-file=/dev/null",
                              "--min-port=49152", "--max-port=65535", NULL};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(0, posix_spawn(&pid, "/usr/bin/turnserver", &quiet, NULL, (char **)argv,
                                 environ));
        posix_spawn_file_actions_destroy(&quiet);
    }
    void TearDown() override
    {
        // Waiting after the signal reaps the child, so no server outlives its test.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, NULL, 0);
        }
    }
    // Allocates as soon as the relay listens (it takes a moment to start).
    std::string allocate(turn_relay &r, const std::string &user, const std::string &password)
    {
        std::string why;
        // Only silence is retried, up to 20 times, with the relay stopped between tries. An empty
        // string (success) or another refusal ends the loop at once, which lets the credentials
        // test see the server's real answer.
        for (int i = 0; i < 20; i++) {
            why = turn_allocate(r, loopback(port), user, password);
            if (why != "the relay does not answer")
                break;
            turn_stop(r);
        }
        return why;
    }
    std::string user() { return std::to_string(time(NULL) + 3600) + ":tester"; }
};

TEST_F(Coturn, CarriesDatagramsBothWaysUnchangedThroughTheShim)
{
    turn_relay r;
    std::string u = user();
    ASSERT_EQ("", allocate(r, u, password_for(secret, u)));
    EXPECT_EQ(htonl(INADDR_LOOPBACK), r.relayed.sin_addr.s_addr);

    sockaddr_in host_at, game_at;
    int host = bound_socket(host_at), game = bound_socket(game_at);
    // A TURN server drops data from peers the client has not admitted, so the host must be bound
    // before it sends anything.
    ASSERT_EQ("", turn_bind(r, host_at));

    // the host answers whoever reaches it: the relay's address
    const uint8_t hello[] = "from the host";
    sendto(host, hello, sizeof hello, 0, (sockaddr *)&r.relayed, sizeof r.relayed);
    uint8_t got[64];
    ASSERT_EQ((int)sizeof hello, turn_receive(r, got, sizeof got, 2000));
    EXPECT_EQ(0, memcmp(hello, got, sizeof hello));

    sockaddr_in shim;
    ASSERT_EQ("", turn_start_shim(r, shim));
    // The array includes its NUL, so 23 bytes go up and the byte count expected below is 27.
    const uint8_t up[] = "a datagram of the game";
    sendto(game, up, sizeof up, 0, (sockaddr *)&shim, sizeof shim);
    // Polling first bounds the wait to two seconds; a lost datagram fails the test instead of
    // blocking recvfrom forever.
    pollfd p = {host, POLLIN, 0};
    ASSERT_EQ(1, poll(&p, 1, 2000));
    sockaddr_in from;
    socklen_t n = sizeof from;
    ASSERT_EQ((ssize_t)sizeof up, recvfrom(host, got, sizeof got, 0, (sockaddr *)&from, &n));
    EXPECT_EQ(0, memcmp(up, got, sizeof up));
    EXPECT_EQ(r.relayed.sin_port, from.sin_port) << "the host sees the relay's address";

    const uint8_t down[] = "a frame";
    sendto(host, down, sizeof down, 0, (sockaddr *)&from, sizeof from);
    p = {game, POLLIN, 0};
    ASSERT_EQ(1, poll(&p, 1, 2000));
    sockaddr_in shim_from;
    n = sizeof shim_from;
    ASSERT_EQ((ssize_t)sizeof down,
              recvfrom(game, got, sizeof got, 0, (sockaddr *)&shim_from, &n));
    EXPECT_EQ(0, memcmp(down, got, sizeof down));
    EXPECT_EQ(shim.sin_port, shim_from.sin_port);
    // four bytes of framing each way
    EXPECT_EQ((long)(sizeof up + 4), r.bytes_out.load() - (long)0);
    turn_stop(r);
    close(host);
    close(game);
}

TEST_F(Coturn, RefusesCredentialsItDidNotHandOut)
{
    // The first case signs a valid user with the wrong secret; the second signs correctly, but for
    // an expiry 60 seconds in the past.
    struct {
        const char *what;
        std::string user, password;
    } cases[] = {
        {"a password of another secret", user(), password_for("other", user())},
        {"an ended credential", std::to_string(time(NULL) - 60) + ":tester",
         password_for(secret, std::to_string(time(NULL) - 60) + ":tester")},
    };
    for (auto &c : cases) {
        turn_relay r;
        EXPECT_EQ("the relay did not take the meeting point's credentials",
                  allocate(r, c.user, c.password))
            << c.what;
        turn_stop(r);
    }
}

TEST(Turn, NoRelayAnswersWithinItsTime)
{
    turn_relay r;
    sockaddr_in nobody;
    // The socket stays open during the call, so the requests arrive and are ignored rather than
    // bounced as port unreachable.
    int fd = bound_socket(nobody); // takes datagrams, answers none
    EXPECT_EQ("the relay does not answer", turn_allocate(r, nobody, "u", "p"));
    turn_stop(r);
    close(fd);
}

TEST(Turn, ChannelDataAndDamagedStunMessages)
{
    uint8_t data[8] = {1, 2, 3}, out[16];
    // Four header bytes (channel, then length) and three of data make 7; no padding to a multiple
    // of four is added.
    ASSERT_EQ(7u, channel_wrap(TURN_CHANNEL, data, 3, out, sizeof out));
    uint16_t channel;
    const uint8_t *at;
    size_t length;
    ASSERT_TRUE(channel_unwrap(out, 7, channel, at, length));
    EXPECT_EQ(TURN_CHANNEL, channel);
    EXPECT_EQ(3u, length);
    EXPECT_EQ(0, memcmp(data, at, 3));
    EXPECT_FALSE(channel_unwrap(out, 6, channel, at, length)) << "shorter than it says";
    out[0] = 0x80;
    EXPECT_FALSE(channel_unwrap(out, 7, channel, at, length)) << "not a channel";

    turn_request q = turn_request();
    q.method = 0x003;
    q.lifetime = 600;
    q.user = "u";
    q.realm = "lab";
    q.nonce = "n";
    q.key = turn_key("u", "lab", "p");
    std::vector<uint8_t> m = stun_encode(q);
    stun_message s;
    ASSERT_TRUE(stun_decode(m.data(), m.size(), s));
    EXPECT_EQ(600u, s.lifetime);
    EXPECT_EQ("lab", s.realm);
    std::vector<uint8_t> bad = m;
    // The header still states the old length, which no longer matches the bytes present.
    bad.pop_back();
    EXPECT_FALSE(stun_decode(bad.data(), bad.size(), s)) << "cut short";
    bad = m;
    // Bytes 4 to 7 of a STUN header hold the cookie, so one flipped bit spoils it.
    bad[4] ^= 1;
    EXPECT_FALSE(stun_decode(bad.data(), bad.size(), s)) << "no magic cookie";
    bad = m;
    // The header takes 20 bytes and the attribute's type two more, so byte 22 is the high byte of
    // its length, now at least 65280.
    bad[22] = 0xFF; // the first attribute runs past the end
    EXPECT_FALSE(stun_decode(bad.data(), bad.size(), s));
}

} // namespace
