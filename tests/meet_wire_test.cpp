// The meeting point's messages: each kind comes back as it went; damaged
// ones are refused whole, the struct left as it was; what meet_encode takes
// is exactly what meet_decode does. The invite's text, shown and typed.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <set>
#include <vector>
#include "code_letters.h"
#include "meet_wire.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// The zeroed start is what same() rests on: unused slots, text ends and padding must be equal byte
// for byte. The nonce has four different bytes, so one sent in the wrong order shows.
meet_message blank(uint8_t kind)
{
    meet_message m;
    std::memset(&m, 0, sizeof m);
    m.kind = kind;
    m.nonce = 0xA1B2C3D4;
    return m;
}

// The ips are numbers with the first octet in the top byte, not in network order. No ip or port is
// 0, since the damages below expect a LAN with a zero in either to be refused.
const meet_address LAN1 = {0xC0A80102, 24380}, LAN2 = {0x0A000007, 50000};
const meet_address SEEN = {0x5DB8D822, 61001}, RELAYED = {0x2D4C1A09, 49160};
const meet_address TURN = {0x2D4C1A01, 3478};

// One of each kind, every field it carries set.
std::vector<meet_message> one_of_each()
{
    // The order matters: EveryKindComesBackAsItWent matches its sizes by index and takes [2] as
    // the MEET_LEAVE, and the damage test takes [3] as the MEET_COOKIE. Each kind is in here once,
    // so a search by kind has one answer.
    std::vector<meet_message> all;
    meet_message m = blank(MEET_REGISTER);
    m.cookie = 0x0102030405060708ull;
    m.lan_count = 2;
    m.lans[0] = LAN1;
    m.lans[1] = LAN2;
    all.push_back(m);
    m = blank(MEET_LOOKUP);
    m.cookie = 0xFFFFFFFFFFFFFFFFull;
    m.invite = MEET_INVITE_MASK;
    m.lan_count = MEET_MOST_LANS;
    // Each slot gets another ip and port, 24380 to 24383, so swapped or repeated ones are noticed.
    for (int i = 0; i < MEET_MOST_LANS; i++)
        m.lans[i] = {LAN1.ip + (uint32_t)i, (uint16_t)(LAN1.port + i)};
    m.relayed = RELAYED;
    all.push_back(m);
    m = blank(MEET_LEAVE);
    m.cookie = 77;
    all.push_back(m);
    m = blank(MEET_COOKIE);
    m.cookie = 0x8899AABBCCDDEEFFull;
    all.push_back(m);
    m = blank(MEET_REGISTERED);
    m.invite = 1;
    m.lifetime = 30;
    m.seen = SEEN;
    all.push_back(m);
    m = blank(MEET_FOUND);
    m.seen = SEEN;
    m.lan_count = 1;
    m.lans[0] = LAN1;
    m.turn = TURN;
    std::strcpy(m.turn_user, "1766102400:0a1b2c3d");
    // '~' is the last printable ASCII character, so the password sits at the edge of both the
    // length and the range of characters.
    std::memset(m.turn_password, '~', MEET_MOST_CREDENTIAL); // the longest
    all.push_back(m);
    m = blank(MEET_PEER);
    // lan_count stays 0 here, which still takes its one byte: 10 + 6 + 1 + 6 = 23.
    m.seen = SEEN;
    m.relayed = RELAYED;
    all.push_back(m);
    m = blank(MEET_UNKNOWN);
    m.invite = 0x0123456789ABCDEull;
    all.push_back(m);
    return all;
}

// A refusal comes back as empty bytes, which can't be mistaken for a message, as each has at least
// its 10-byte header. Callers that index the result need a message that encodes.
Bytes encoded(const meet_message &m)
{
    uint8_t out[MEET_MOST_BYTES];
    int n = meet_encode(m, out, sizeof out);
    return n < 0 ? Bytes() : Bytes(out, out + n);
}

bool same(const meet_message &a, const meet_message &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0; // (blank() zeroes the padding too)
}

TEST(MeetWire, EveryKindComesBackAsItWent)
{
    // the sizes the messages' fields add up to
    const std::pair<uint8_t, int> sizes[] = {
        {MEET_REGISTER, 18 + 1 + 12}, {MEET_LOOKUP, 18 + 8 + 1 + 24 + 6}, {MEET_LEAVE, 18},
        {MEET_COOKIE, 18}, {MEET_REGISTERED, 10 + 8 + 2 + 6},
        {MEET_FOUND, 10 + 6 + 1 + 6 + 6 + 1 + 19 + 1 + 64}, {MEET_PEER, 10 + 6 + 1 + 6},
        {MEET_UNKNOWN, 18}};
    std::vector<meet_message> all = one_of_each();
    ASSERT_EQ(all.size(), sizeof sizes / sizeof sizes[0]);
    for (size_t i = 0; i < all.size(); i++) {
        SCOPED_TRACE((char)all[i].kind);
        Bytes b = encoded(all[i]);
        ASSERT_EQ(sizes[i].first, all[i].kind);
        EXPECT_EQ((int)b.size(), sizes[i].second);
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(0, std::memcmp(b.data(), "DTNM\x01", 5));
        EXPECT_EQ(b[5], all[i].kind);
        meet_message back = blank(0);
        ASSERT_TRUE(meet_decode(b.data(), (int)b.size(), back));
        EXPECT_TRUE(same(back, all[i]));
        // too little room: nothing
        uint8_t out[MEET_MOST_BYTES];
        EXPECT_EQ(meet_encode(all[i], out, (int)b.size() - 1), -1);
        EXPECT_EQ(meet_encode(all[i], out, (int)b.size()), (int)b.size());
    }
    // big-endian, the nonce then the cookie
    Bytes leave = encoded(all[2]);
    // Skips magic, version and kind, 4 + 1 + 1 bytes; of the 18, the 12 compared here are left.
    EXPECT_EQ(Bytes(leave.begin() + 6, leave.end()),
              Bytes({0xA1, 0xB2, 0xC3, 0xD4, 0, 0, 0, 0, 0, 0, 0, 77}));
    // what a kind does not carry is neither sent nor read
    meet_message extra = all[2];
    // The three lans counted below are all zero, which a kind that carries them would be refused
    // for; a MEET_LEAVE must not look at them.
    extra.invite = 5;
    extra.lan_count = 3;
    EXPECT_EQ(encoded(extra), leave);
}

// A damage done to a kind's encoded bytes.
struct damage {
    const char *what;
    // Picks the message from one_of_each() to spoil. The offsets in make are counted for that very
    // message, so changing its lans or texts there shifts them here.
    uint8_t kind;
    // Edits the bytes in place and may change their number. It is a std::function because some of
    // the lambdas capture put64.
    std::function<void(Bytes &)> make;
};

TEST(MeetWire, DamagedMessagesAreRefusedWhole)
{
    // Writes v with its top byte first, as the messages have it: 1ull << 60 at 18 puts 0x10 in
    // b[18] and 0 in the next seven.
    auto put64 = [](Bytes &b, size_t at, uint64_t v) {
        for (int i = 0; i < 8; i++)
            b[at + i] = (uint8_t)(v >> (56 - 8 * i));
    };
    // Offsets used below: magic at 0, version 4, kind 5, nonce 6, then the cookie at 10 in the
    // kinds that have one. A register has its lan count at 18, the first lan's ip at 19 and port
    // at 23. A found has seen at 10, the lan count at 16, one lan at 17, the relay at 23, the
    // user's length at 29 and its text from 30. For "lan count 5", 18 bytes of 1 supply the three
    // missing lans, so the size agrees and the count itself must be refused.
    const damage damages[] = {
        {"empty", MEET_LEAVE, [](Bytes &b) { b.clear(); }},
        {"header only", MEET_LEAVE, [](Bytes &b) { b.resize(10); }},
        {"short by one", MEET_LOOKUP, [](Bytes &b) { b.pop_back(); }},
        {"long by one", MEET_REGISTER, [](Bytes &b) { b.push_back(0); }},
        {"cookie reply long", MEET_COOKIE, [](Bytes &b) { b.push_back(0); }},
        {"bad magic", MEET_REGISTER, [](Bytes &b) { b[3] = 'X'; }},
        {"the game's magic", MEET_LEAVE, [](Bytes &b) { b[3] = 'X'; }},
        {"version 0", MEET_LEAVE, [](Bytes &b) { b[4] = 0; }},
        {"version 2", MEET_LEAVE, [](Bytes &b) { b[4] = 2; }},
        {"kind unknown", MEET_LEAVE, [](Bytes &b) { b[5] = 'z'; }},
        {"kind 0", MEET_LEAVE, [](Bytes &b) { b[5] = 0; }},
        {"another kind's size", MEET_LEAVE, [](Bytes &b) { b[5] = MEET_REGISTER; }},
        {"lan count 5", MEET_REGISTER, [](Bytes &b) { b[18] = 5; b.resize(b.size() + 18, 1); }},
        {"lan count 255", MEET_REGISTER, [](Bytes &b) { b[18] = 255; }},
        {"lan count says 3, 2 there", MEET_REGISTER, [](Bytes &b) { b[18] = 3; }},
        {"lan with port 0", MEET_REGISTER, [](Bytes &b) { b[23] = b[24] = 0; }},
        {"lan with ip 0", MEET_REGISTER, [](Bytes &b) { b[19] = b[20] = b[21] = b[22] = 0; }},
        {"lookup invite 0", MEET_LOOKUP, [&](Bytes &b) { put64(b, 18, 0); }},
        {"lookup invite 61 bits", MEET_LOOKUP, [&](Bytes &b) { put64(b, 18, 1ull << 60); }},
        {"unknown invite 0", MEET_UNKNOWN, [&](Bytes &b) { put64(b, 10, 0); }},
        {"registered invite 64 bits", MEET_REGISTERED, [&](Bytes &b) { b[10] = 0x80; }},
        {"registered seen none", MEET_REGISTERED,
         [](Bytes &b) { std::fill(b.begin() + 20, b.end(), 0); }},
        {"relayed port 0", MEET_LOOKUP, [](Bytes &b) { b[b.size() - 1] = b[b.size() - 2] = 0; }},
        {"found user too long", MEET_FOUND,
         [](Bytes &b) {
             b[29] = MEET_MOST_CREDENTIAL + 1; // the user's length: 46 more bytes
             // 65 - 19 = 46 letters go in, so the length byte agrees with the text and the
             // password still follows it; what is left to refuse is the length over 64.
             b.insert(b.begin() + 30, MEET_MOST_CREDENTIAL + 1 - 19, 'a');
         }},
        {"found user with a control byte", MEET_FOUND, [](Bytes &b) { b[30] = '\n'; }},
        {"found user with a NUL", MEET_FOUND, [](Bytes &b) { b[31] = 0; }},
        {"found user with a high byte", MEET_FOUND, [](Bytes &b) { b[32] = 0xC3; }},
        {"found password short", MEET_FOUND, [](Bytes &b) { b.pop_back(); }},
        {"found credentials without a relay", MEET_FOUND,
         [](Bytes &b) { std::fill(b.begin() + 23, b.begin() + 29, 0); }},
        {"found relay with port 0", MEET_FOUND, [](Bytes &b) { b[27] = b[28] = 0; }},
    };
    std::vector<meet_message> all = one_of_each();
    for (const damage &d : damages) {
        SCOPED_TRACE(d.what);
        const meet_message *of = nullptr;
        for (const meet_message &m : all)
            if (m.kind == d.kind)
                of = &m;
        ASSERT_TRUE(of);
        Bytes b = encoded(*of);
        meet_message m = blank(0);
        // Without this, a message refused even before its damage would let the test pass for
        // nothing.
        ASSERT_TRUE(meet_decode(b.data(), (int)b.size(), m)); // whole, it is taken
        d.make(b);
        // A filled message, not a blank one, so that a decoder which clears the struct or stores
        // another kind before it refuses is caught.
        meet_message before = one_of_each()[3], after = before;
        EXPECT_FALSE(meet_decode(b.data(), (int)b.size(), after));
        EXPECT_TRUE(same(before, after));
    }
}

TEST(MeetWire, EncodeRefusesWhatDecodeWould)
{
    // Each fault is tried on all the kinds, though few may carry the field: a relay's port spoils
    // just the MEET_FOUND, an unknown kind spoils all eight.
    const std::pair<const char *, std::function<void(meet_message &)>> faults[] = {
        {"lan count 5", [](meet_message &m) { m.lan_count = MEET_MOST_LANS + 1; }},
        {"lan count -1", [](meet_message &m) { m.lan_count = -1; }},
        {"invite 0", [](meet_message &m) { m.invite = 0; }},
        {"invite 61 bits", [](meet_message &m) { m.invite = MEET_INVITE_MASK + 1; }},
        {"seen none", [](meet_message &m) { m.seen = {0, 0}; }},
        {"relay with port 0", [](meet_message &m) { m.turn.port = 0; }},
        {"user too long", [](meet_message &m) { std::memset(m.turn_user, 'u', MEET_MOST_CREDENTIAL + 1); }},
        {"password with a tab", [](meet_message &m) { m.turn_password[3] = '\t'; }},
        {"kind unknown", [](meet_message &m) { m.kind = 'q'; }},
    };
    uint8_t out[MEET_MOST_BYTES];
    for (const auto &f : faults) {
        SCOPED_TRACE(f.first);
        // each on the kinds that carry the field it spoils
        int refused = 0;
        for (meet_message m : one_of_each()) {
            meet_message spoiled = m;
            f.second(spoiled);
            Bytes b = encoded(m);
            int n = meet_encode(spoiled, out, sizeof out);
            if (n < 0) {
                refused++;
                continue;
            }
            // taken only if the kind does not carry it: the same bytes
            EXPECT_EQ(Bytes(out, out + n), b) << (char)m.kind;
        }
        // A fault that no kind refuses would otherwise go unnoticed, as each message would just
        // match its own bytes.
        EXPECT_GT(refused, 0);
    }
}

TEST(MeetWire, NoRandomBytesPassButWholeMessages)
{
    // a bounded run of random datagrams and one-byte changes: whatever is
    // taken encodes back to the very same bytes
    uint64_t state = 0x2545F4914F6CDD1Dull;
    // A xorshift: the state must not start at 0, or it would stay 0 for good. With a fixed start
    // each run makes the same datagrams, so a failure can be repeated.
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::vector<meet_message> all = one_of_each();
    int taken = 0;
    for (int i = 0; i < 200000; i++) {
        Bytes b;
        // Odd rounds make 0 to 199 random bytes; every second one of these, if it has 6 or more,
        // gets a true magic and version to reach the checks behind them. Even rounds flip one bit
        // of a whole message.
        if (i % 2) {
            b.resize(next() % 200);
            for (uint8_t &x : b)
                x = (uint8_t)next();
            if (b.size() >= 6 && i % 4 == 1)
                std::memcpy(b.data(), "DTNM\x01", 5);
        } else {
            b = encoded(all[next() % all.size()]);
            b[next() % b.size()] ^= (uint8_t)(1 << (next() % 8));
        }
        meet_message m = blank(0);
        if (meet_decode(b.data(), (int)b.size(), m)) {
            taken++;
            // Holds only if a message has a single encoding: a byte the decoder ignored, or a
            // value it adjusted, would come back different here.
            EXPECT_EQ(encoded(m), b);
        }
    }
    EXPECT_GT(taken, 0); // (some flips land on a nonce or a port, and hold)
}

TEST(MeetWire, InviteTextIsTwelveOfTheCodeLetters)
{
    // Five bits make a letter, the highest first, with A for 0 and 9 for 31. Bits 55 to 59 are
    // thus the first letter, and 12 letters take the mask's 60 bits.
    EXPECT_EQ(invite_text(1), "AAAA-AAAA-AAAB");
    EXPECT_EQ(invite_text(MEET_INVITE_MASK), "9999-9999-9999");
    EXPECT_EQ(invite_text(31ull << 55), "9AAA-AAAA-AAAA");
    uint64_t state = 88172645463325252ull;
    for (int i = 0; i < 1000; i++) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        // The | 1 keeps out 0, which invite_parse refuses.
        uint64_t invite = (state & MEET_INVITE_MASK) | 1;
        std::string text = invite_text(invite);
        ASSERT_EQ(text.size(), 14u);
        uint64_t back = 0;
        ASSERT_TRUE(invite_parse(text.c_str(), back)) << text;
        EXPECT_EQ(back, invite);
    }
}

TEST(MeetWire, InvitesAreTypedWithOrWithoutDashesInEitherCase)
{
    uint64_t k7 = 0;
    ASSERT_TRUE(invite_parse("K7Q2-X9AB-M4TR", k7));
    EXPECT_EQ(invite_text(k7), "K7Q2-X9AB-M4TR");
    const std::pair<const char *, bool> cases[] = {
        {"K7Q2-X9AB-M4TR", true}, {"K7Q2X9ABM4TR", true}, {"k7q2-x9ab-m4tr", true},
        {"k7Q2x9-AbM4tR", true},  {"-K7Q2X9ABM4TR-", true}, {"K7Q2--X9AB--M4TR", true},
        {"K7Q2-X9AB-M4T", false},  // eleven
        {"K7Q2-X9AB-M4TRA", false}, // thirteen
        {"", false}, {"----", false},
        {"K7Q2-X9AB-M4T1", false}, // 1, 0, I and O are not among them
        {"K7Q2-X9AB-M4T0", false}, {"K7Q2-X9AB-M4TI", false}, {"K7Q2-X9AB-M4TO", false},
        {"K7Q2 X9AB M4TR", false}, {"K7Q2_X9AB_M4TR", false}, {"K7Q2-X9AB-M4T\xc3", false},
        {"AAAA-AAAA-AAAA", false}, // 0, never an invite
    };
    for (const auto &c : cases) {
        // 42 stands for what the caller had: a refused text must leave it, and an accepted one
        // must give k7 however it was typed.
        uint64_t invite = 42;
        EXPECT_EQ(invite_parse(c.first, invite), c.second) << c.first;
        EXPECT_EQ(invite, c.second ? k7 : 42u) << c.first;
    }
    EXPECT_EQ(std::strlen(CODE_LETTERS), 32u);
}

TEST(MeetWire, DrawnInvitesAre60BitsNeverZeroAndDiffer)
{
    std::set<uint64_t> seen;
    uint64_t any = 0;
    // With 60 evenly drawn bits, a repeat among 1000 draws has a chance of about 1000 * 999 / 2 /
    // 2^60, some 4 in 10^13, and a given bit stays 0 throughout with 1 in 2^1000. Chance alone
    // will hardly fail this test.
    for (int i = 0; i < 1000; i++) {
        uint64_t v = invite_draw();
        EXPECT_NE(v, 0u);
        EXPECT_EQ(v & ~MEET_INVITE_MASK, 0u);
        seen.insert(v);
        any |= v;
    }
    EXPECT_EQ(seen.size(), 1000u);
    EXPECT_EQ(any, MEET_INVITE_MASK); // every bit drawn at least once
}

} // namespace
