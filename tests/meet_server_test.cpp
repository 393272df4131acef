// The meeting point's tables and limits, datagram by datagram, without a
// socket: the cookie first, registrations that renew, end and are swept,
// look-ups that find a host and tell it, the limits of an address, tables
// that fill and stay their size, and the relay's credentials.
#include <gtest/gtest.h>
#include <cstring>
#include <ctime>
#include <functional>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <vector>
#include "meet_server.h"

namespace {

const long T0 = 5 * 60000L + 1234; // a time well into a minute of its own

meet_address at(uint32_t ip, uint16_t port) { return {ip, port}; }
const meet_address HOST = at(0x5DB8D822, 61001), CLIENT = at(0x4F0A0B0C, 40000);
const meet_address TURN = at(0x2D4C1A01, 3478);

meet_message request(uint8_t kind, uint64_t cookie)
{
    meet_message m;
    std::memset(&m, 0, sizeof m);
    m.kind = kind;
    m.nonce = 0x600D0001;
    m.cookie = cookie;
    return m;
}

struct sent {
    meet_address to;
    int size;
    meet_message m;
};

class MeetServer : public testing::Test {
protected:
    int request_size = 0; // of the last request sent

    void SetUp() override { meet_server_start(at(0, 0), nullptr); }
    void TearDown() override { meet_server_start(at(0, 0), nullptr); }

    std::vector<sent> send(meet_address from, meet_message q, long now, bool with_cookie = true)
    {
        if (with_cookie)
            q.cookie = meet_server_cookie(from, now);
        uint8_t bytes[MEET_MOST_BYTES];
        request_size = meet_encode(q, bytes, sizeof bytes);
        EXPECT_GT(request_size, 0);
        meet_reply out[2];
        int n = meet_server_datagram(from, bytes, request_size, now, out, nullptr);
        std::vector<sent> replies;
        for (int i = 0; i < n; i++) {
            sent s = {out[i].to, out[i].size, {}};
            EXPECT_TRUE(meet_decode(out[i].bytes, out[i].size, s.m));
            replies.push_back(s);
        }
        return replies;
    }
    // The invite registered for from, 0 if none came.
    uint64_t enrol(meet_address from, long now, int lans = 0)
    {
        meet_message q = request(MEET_REGISTER, 0);
        q.lan_count = lans;
        for (int i = 0; i < lans; i++)
            q.lans[i] = at(0xC0A80001 + (uint32_t)i, (uint16_t)(24380 + i));
        std::vector<sent> r = send(from, q, now);
        return r.size() == 1 && r[0].m.kind == MEET_REGISTERED ? r[0].m.invite : 0;
    }
    // The kind of the first reply to a lookup of invite ('-' for none).
    char look(meet_address from, uint64_t invite, long now)
    {
        meet_message q = request(MEET_LOOKUP, 0);
        q.invite = invite;
        std::vector<sent> r = send(from, q, now);
        return r.empty() ? '-' : (char)r[0].m.kind;
    }
    void leave(meet_address from, long now) { send(from, request(MEET_LEAVE, 0), now); }
};

TEST_F(MeetServer, WithoutItsCookieARequestGetsTheCookieOnlyNoLargerAndNothingIsKept)
{
    // (made after each start: every start draws a new key)
    const struct {
        const char *what;
        std::function<uint64_t()> cookie;
        bool taken;
    } cases[] = {
        {"none yet", [] { return 0ull; }, false},
        {"another's", [] { return meet_server_cookie(CLIENT, T0); }, false},
        {"another port's", [] { return meet_server_cookie(at(HOST.ip, HOST.port + 1), T0); }, false},
        {"two minutes old", [] { return meet_server_cookie(HOST, T0 - 2 * MEET_COOKIE_MS); }, false},
        {"next minute's", [] { return meet_server_cookie(HOST, T0 + MEET_COOKIE_MS); }, false},
        {"one bit off", [] { return meet_server_cookie(HOST, T0) ^ 1; }, false},
        {"this minute's", [] { return meet_server_cookie(HOST, T0); }, true},
        {"last minute's", [] { return meet_server_cookie(HOST, T0 - MEET_COOKIE_MS); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        meet_server_start(at(0, 0), nullptr);
        for (uint8_t kind : {MEET_REGISTER, MEET_LOOKUP, MEET_LEAVE}) {
            meet_message q = request(kind, c.cookie());
            q.invite = 7;
            std::vector<sent> r = send(HOST, q, T0, false);
            if (c.taken) {
                EXPECT_TRUE(r.empty() || r[0].m.kind != MEET_COOKIE) << kind;
                continue;
            }
            ASSERT_EQ(r.size(), 1u) << kind;
            EXPECT_EQ(r[0].m.kind, MEET_COOKIE);
            EXPECT_EQ(r[0].m.cookie, meet_server_cookie(HOST, T0));
            EXPECT_EQ(r[0].m.nonce, q.nonce);
            EXPECT_EQ(r[0].size, MEET_REQUEST_BYTES);
            EXPECT_LE(r[0].size, request_size);
            EXPECT_EQ(r[0].to.ip, HOST.ip);
            EXPECT_EQ(r[0].to.port, HOST.port);
        }
        EXPECT_EQ(meet_seen.registered, c.taken ? 1 : 0);
        EXPECT_EQ(meet_seen.left, c.taken ? 1 : 0);
        EXPECT_EQ(meet_seen.unknown, c.taken ? 1 : 0);
    }
    // a flood without cookies uses none of the address's requests
    meet_server_start(at(0, 0), nullptr);
    uint64_t invite = enrol(HOST, T0);
    for (int i = 0; i < 1000; i++)
        send(CLIENT, request(MEET_LEAVE, 0), T0, false);
    int found = 0;
    for (int i = 0; i < MEET_REQUEST_BURST; i++)
        found += look(CLIENT, invite, T0) == MEET_FOUND;
    EXPECT_EQ(found, MEET_REQUEST_BURST);
    EXPECT_EQ(meet_seen.cookies, 1000);
}

TEST_F(MeetServer, ARegistrationRenewsEndsAfterItsLifetimeOrAtOnceOnLeave)
{
    meet_message q = request(MEET_REGISTER, 0);
    std::vector<sent> r = send(HOST, q, T0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].m.kind, MEET_REGISTERED);
    EXPECT_EQ(r[0].m.lifetime, MEET_LIFETIME_S);
    EXPECT_EQ(r[0].m.seen.ip, HOST.ip);
    EXPECT_EQ(r[0].m.seen.port, HOST.port);
    EXPECT_EQ(r[0].m.nonce, q.nonce);
    uint64_t invite = r[0].m.invite;
    ASSERT_NE(invite, 0u);
    // renewed: the same invite, its time from the renewal
    long renewed = T0 + 10000;
    EXPECT_EQ(enrol(HOST, renewed), invite);
    EXPECT_EQ(meet_seen.registered, 1);
    EXPECT_EQ(meet_seen.renewed, 1);
    EXPECT_EQ(look(CLIENT, invite, renewed + MEET_LIFETIME_S * 1000 - 1), MEET_FOUND);
    EXPECT_EQ(look(CLIENT, invite, renewed + MEET_LIFETIME_S * 1000), MEET_UNKNOWN);
    // a new one after it ended: another invite
    long later = renewed + 60000;
    uint64_t second = enrol(HOST, later);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, invite);
    // another port of the same address is another host
    uint64_t other = enrol(at(HOST.ip, HOST.port + 1), later);
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, second);
    leave(HOST, later + 1);
    EXPECT_EQ(look(CLIENT, second, later + 2), MEET_UNKNOWN);
    EXPECT_EQ(look(CLIENT, other, later + 2), MEET_FOUND);
    EXPECT_EQ(meet_seen.left, 1);
    EXPECT_EQ(meet_seen.live, 1);
}

TEST_F(MeetServer, AfterManyLeavesEveryRegistrationIsFoundByInviteAndByHost)
{
    const int hosts = 20000;
    std::vector<uint64_t> invites;
    auto host = [](int i) { return at(0x0A000000 + (uint32_t)i / 4, (uint16_t)(1000 + i)); };
    auto asker = [](int i) { return at(0x30000000 + (uint32_t)i, 5); }; // an address each
    for (int i = 0; i < hosts; i++) {
        invites.push_back(enrol(host(i), T0));
        ASSERT_NE(invites.back(), 0u);
    }
    for (int i = 0; i < hosts; i += 3)
        leave(host(i), T0 + 1);
    for (int i = 0; i < hosts; i++) {
        bool left = i % 3 == 0;
        ASSERT_EQ(look(asker(i), invites[i], T0 + 2), left ? MEET_UNKNOWN : MEET_FOUND) << i;
        if (!left) {
            ASSERT_EQ(enrol(host(i), T0 + 3), invites[i]) << i; // renewed, not new
        }
    }
    EXPECT_EQ(meet_seen.registered, hosts);
}

TEST_F(MeetServer, EndedRegistrationsAreSweptInBoundedSteps)
{
    const int hosts = 5000;
    for (int i = 0; i < hosts; i++)
        ASSERT_NE(enrol(at(0x0A000000 + (uint32_t)i / 4, (uint16_t)(1000 + i)), T0), 0u) << i;
    EXPECT_EQ(meet_seen.live, hosts);
    long ended = T0 + MEET_LIFETIME_S * 1000;
    meet_server_tick(ended - 1);
    EXPECT_EQ(meet_seen.live, hosts);
    int ticks = 0;
    while (meet_seen.live > 0 && ticks < 1000) {
        long before = meet_seen.live;
        meet_server_tick(ended);
        EXPECT_LE(before - meet_seen.live, MEET_SWEEP_STEP);
        ticks++;
    }
    EXPECT_EQ(meet_seen.live, 0);
    EXPECT_GT(ticks, 1);
    EXPECT_LE(ticks, MEET_MOST_REGISTRATIONS / MEET_SWEEP_STEP);
    EXPECT_EQ(meet_seen.expired, hosts);
    // their addresses register anew
    EXPECT_NE(enrol(at(0x0A000000, 1000), ended + 1), 0u);
}

TEST_F(MeetServer, ALookupFindsTheHostAndTellsItOfTheClient)
{
    meet_server_start(TURN, "north-wind");
    uint64_t invite = enrol(HOST, T0, 2);
    meet_message q = request(MEET_LOOKUP, 0);
    q.invite = invite;
    q.lan_count = 1;
    q.lans[0] = at(0x0A000005, 24380);
    q.relayed = at(0x2D4C1A01, 50123);
    std::vector<sent> r = send(CLIENT, q, T0 + 5);
    ASSERT_EQ(r.size(), 2u);
    const meet_message &found = r[0].m, &peer = r[1].m;
    EXPECT_EQ(r[0].to.ip, CLIENT.ip);
    EXPECT_EQ(r[0].to.port, CLIENT.port);
    EXPECT_EQ(found.kind, MEET_FOUND);
    EXPECT_EQ(found.nonce, q.nonce);
    EXPECT_EQ(found.seen.ip, HOST.ip);
    EXPECT_EQ(found.seen.port, HOST.port);
    ASSERT_EQ(found.lan_count, 2);
    EXPECT_EQ(found.lans[1].ip, 0xC0A80002u);
    EXPECT_EQ(found.lans[1].port, 24381);
    EXPECT_EQ(found.turn.ip, TURN.ip);
    EXPECT_EQ(found.turn.port, TURN.port);
    // coturn's scheme: "<expiry>:<name>", the password HMAC-SHA1 of it in base64
    long expiry = 0;
    char name[16] = "";
    ASSERT_EQ(std::sscanf(found.turn_user, "%ld:%15s", &expiry, name), 2) << found.turn_user;
    EXPECT_NEAR(expiry, (long)time(nullptr) + 86400, 5);
    EXPECT_EQ(std::strlen(name), 8u);
    EXPECT_EQ(std::strspn(name, "0123456789abcdef"), 8u);
    unsigned char digest[20], text[64];
    HMAC(EVP_sha1(), "north-wind", 10, (const unsigned char *)found.turn_user,
         std::strlen(found.turn_user), digest, nullptr);
    EVP_EncodeBlock(text, digest, 20);
    EXPECT_STREQ(found.turn_password, (const char *)text);

    EXPECT_EQ(r[1].to.ip, HOST.ip);
    EXPECT_EQ(r[1].to.port, HOST.port);
    EXPECT_EQ(peer.kind, MEET_PEER);
    EXPECT_EQ(peer.seen.ip, CLIENT.ip);
    EXPECT_EQ(peer.seen.port, CLIENT.port);
    ASSERT_EQ(peer.lan_count, 1);
    EXPECT_EQ(peer.lans[0].ip, q.lans[0].ip);
    EXPECT_EQ(peer.relayed.ip, q.relayed.ip);
    EXPECT_EQ(peer.relayed.port, q.relayed.port);

    // each look-up has credentials of its own
    std::vector<sent> again = send(CLIENT, q, T0 + 6);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_STRNE(again[0].m.turn_user, found.turn_user);
    // without a relay: none, and no credentials
    meet_server_start(at(0, 0), nullptr);
    q.invite = enrol(HOST, T0);
    r = send(CLIENT, q, T0);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].m.turn.ip, 0u);
    EXPECT_STREQ(r[0].m.turn_user, "");
    // an invite never given
    q.invite ^= 1;
    r = send(CLIENT, q, T0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].m.kind, MEET_UNKNOWN);
    EXPECT_EQ(r[0].m.invite, q.invite);
}

TEST_F(MeetServer, CredentialsOfTheSharedSecretScheme)
{
    char user[MEET_MOST_CREDENTIAL + 1], password[MEET_MOST_CREDENTIAL + 1];
    ASSERT_TRUE(meet_credentials("north-wind", 1766102400, "0a1b2c3d", user, password));
    EXPECT_STREQ(user, "1766188800:0a1b2c3d");
    EXPECT_STREQ(password, "HtQdFGrza/zcWJ4l8YQZAfBMGyU="); // (python's hmac and base64)
    ASSERT_TRUE(meet_credentials("key", -86400, "x", user, password));
    EXPECT_STREQ(user, "0:x");
}

TEST_F(MeetServer, AnAddressHasItsShareOfRequests)
{
    uint64_t invite = enrol(HOST, T0);
    // a flood of look-ups at one moment: the burst, then nothing
    int found = 0;
    for (int i = 0; i < 100; i++)
        found += look(CLIENT, invite, T0) == MEET_FOUND;
    EXPECT_EQ(found, MEET_REQUEST_BURST);
    EXPECT_EQ(meet_seen.limited, 100 - MEET_REQUEST_BURST);
    // a second later, a second's share
    found = 0;
    for (int i = 0; i < 100; i++)
        found += look(CLIENT, invite, T0 + 1000) == MEET_FOUND;
    EXPECT_EQ(found, MEET_REQUESTS_A_SECOND);
    // another address has its own
    EXPECT_EQ(look(at(CLIENT.ip + 1, CLIENT.port), invite, T0 + 1000), MEET_FOUND);
    // the host renews as it should, its look-up flood beside
    EXPECT_EQ(enrol(HOST, T0 + 1000), invite);
}

TEST_F(MeetServer, UnknownInvitesHaveTheAddressIgnored)
{
    uint64_t invite = enrol(HOST, T0);
    long t = T0;
    for (int i = 0; i < MEET_UNKNOWN_A_MINUTE; i++, t += 500)
        EXPECT_EQ(look(CLIENT, invite ^ (uint64_t)(i + 1), t), MEET_UNKNOWN) << i;
    EXPECT_EQ(look(CLIENT, invite ^ 0x100, t), '-');
    // ignored: not even the cookie, nor a live invite
    EXPECT_EQ(look(CLIENT, invite, t + 1000), '-');
    meet_message q = request(MEET_LOOKUP, 0);
    q.invite = invite;
    EXPECT_TRUE(send(CLIENT, q, t + 1000, false).empty());
    EXPECT_EQ(look(CLIENT, invite, t + MEET_IGNORED_MS - 1), '-');
    EXPECT_EQ(look(at(CLIENT.ip, CLIENT.port + 9), invite, t + 1000), '-'); // the address, every port
    EXPECT_EQ(look(at(CLIENT.ip + 1, CLIENT.port), invite, t + 1000), MEET_FOUND);
    // renewed meanwhile, the host's invite is found once the time is out
    for (long r = t; r < t + MEET_IGNORED_MS; r += 10000)
        enrol(HOST, r);
    EXPECT_EQ(look(CLIENT, invite, t + MEET_IGNORED_MS + 1), MEET_FOUND);
    // ten a minute, spread out, never have it ignored
    long u = t + MEET_IGNORED_MS + 1000;
    for (int i = 0; i < 3 * MEET_UNKNOWN_A_MINUTE; i++)
        EXPECT_EQ(look(CLIENT, 999 + (uint64_t)i, u + i * 6000L), MEET_UNKNOWN) << i;
}

TEST_F(MeetServer, AnAddressHasFourLiveRegistrationsAndTenNewOnesAMinute)
{
    long t = T0;
    for (int i = 0; i < MEET_LIVE_PER_ADDRESS; i++)
        EXPECT_NE(enrol(at(HOST.ip, (uint16_t)(1000 + i)), t), 0u) << i;
    EXPECT_EQ(enrol(at(HOST.ip, 2000), t), 0u); // a fifth
    EXPECT_EQ(meet_seen.refused, 1);
    leave(at(HOST.ip, 1000), t);
    EXPECT_NE(enrol(at(HOST.ip, 2000), t), 0u);
    for (int port : {1001, 1002, 2000})
        leave(at(HOST.ip, (uint16_t)port), t);
    // new ones, each left at once: ten in the minute (five so far)
    int taken = 0;
    for (int i = 0; i < 20; i++) {
        t += 200;
        meet_address a = at(HOST.ip, (uint16_t)(3000 + i));
        if (enrol(a, t)) {
            taken++;
            leave(a, t + 100);
        }
    }
    EXPECT_EQ(taken, MEET_REGISTERS_A_MINUTE - 5);
    // renewals are not new registrations
    EXPECT_NE(enrol(at(HOST.ip, 1003), t + 100), 0u);
    // six seconds later, one more
    EXPECT_NE(enrol(at(HOST.ip, 4000), t + 6000), 0u);
    EXPECT_EQ(enrol(at(HOST.ip, 4001), t + 6000), 0u);
}

TEST_F(MeetServer, FullTablesRefuseAndKeepTheirSize)
{
    size_t bytes = meet_server_bytes();
    EXPECT_LT(bytes, 12u << 20); // the process around them has 16 MB
    const int per = MEET_LIVE_PER_ADDRESS;
    for (int i = 0; i < MEET_MOST_REGISTRATIONS; i++)
        ASSERT_NE(enrol(at(0x0B000000 + (uint32_t)(i / per), (uint16_t)(1 + i % per)), T0), 0u) << i;
    EXPECT_EQ(meet_seen.live, MEET_MOST_REGISTRATIONS);
    EXPECT_EQ(enrol(at(0x0C000001, 9), T0), 0u);
    EXPECT_EQ(meet_seen.refused, 1);
    // every invite differs and is found
    EXPECT_EQ(look(CLIENT, enrol(at(0x0B000000, 1), T0 + 1), T0 + 1), MEET_FOUND);
    leave(at(0x0B000000, 2), T0 + 1);
    EXPECT_NE(enrol(at(0x0C000001, 9), T0 + 2), 0u);
    // the limits of more addresses than the table holds take the oldest's
    // places; an ignored address stays ignored
    for (int i = 0; i <= MEET_UNKNOWN_A_MINUTE; i++)
        look(CLIENT, 5, T0 + 3);
    for (int i = 0; i < 2 * MEET_SOURCES; i++)
        look(at(0x0D000000 + (uint32_t)i, 7), 5, T0 + 4);
    EXPECT_EQ(look(CLIENT, enrol(at(0x0B000000, 3), T0 + 5), T0 + 5), '-');
    EXPECT_EQ(meet_server_bytes(), bytes);
}

TEST_F(MeetServer, OnlyRequestsAreTaken)
{
    uint64_t invite = enrol(HOST, T0);
    meet_message m = request(MEET_FOUND, 0);
    m.seen = HOST;
    uint8_t bytes[MEET_MOST_BYTES];
    meet_reply out[2];
    const uint8_t kinds[] = {MEET_COOKIE, MEET_REGISTERED, MEET_FOUND, MEET_PEER, MEET_UNKNOWN};
    for (uint8_t kind : kinds) {
        m.kind = kind;
        m.invite = invite;
        int n = meet_encode(m, bytes, sizeof bytes);
        ASSERT_GT(n, 0);
        EXPECT_EQ(meet_server_datagram(HOST, bytes, n, T0, out, nullptr), 0) << kind;
    }
    // nor from an address of none
    meet_message q = request(MEET_LOOKUP, meet_server_cookie(at(0, 0), T0));
    q.invite = invite;
    int n = meet_encode(q, bytes, sizeof bytes);
    EXPECT_EQ(meet_server_datagram(at(0, 0), bytes, n, T0, out, nullptr), 0);
    EXPECT_EQ(meet_server_datagram(at(1, 0), bytes, n, T0, out, nullptr), 0);
    EXPECT_EQ(meet_seen.malformed, 7);
    // a registration and a leave are noted, a renewal not
    char note[128];
    q = request(MEET_REGISTER, meet_server_cookie(CLIENT, T0));
    n = meet_encode(q, bytes, sizeof bytes);
    meet_server_datagram(CLIENT, bytes, n, T0, out, note);
    EXPECT_NE(std::strstr(note, "registered 79.10.11.12:40000"), nullptr) << note;
    meet_server_datagram(CLIENT, bytes, n, T0, out, note);
    EXPECT_STREQ(note, "");
    q.kind = MEET_LEAVE;
    n = meet_encode(q, bytes, sizeof bytes);
    EXPECT_EQ(meet_server_datagram(CLIENT, bytes, n, T0, out, note), 0); // no answer
    EXPECT_NE(std::strstr(note, "left 79.10.11.12:40000"), nullptr) << note;
}

} // namespace
