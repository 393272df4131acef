// The network game's messages and its host: every message comes back as it
// went; a decoder takes exactly a message and nothing else; a million random
// and damaged messages neither crash a side nor get through as something
// they are not; and a host, seen by a client made of bare ENet calls on
// 127.0.0.1, checks every join, feeds each client's own seat only, lets a
// silent client go, and hands over its frames and sounds.
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <enet/enet.h>
#include "bomb.h"
#include "front_end_fixture.h"
#include "fuzz/net_case.h"
#include "drawing.h"
#include "joystick.h"
#include "loader.h"
#include "main.h"
#include "net_client.h"
#include "net_host.h"
#include "net_link.h"
#include "net_wire.h"
#include "select_scene.h"
#include "sfx.h"
#include "pack_digest.h"

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes join_bytes(int version, const char *code, uint8_t digest_first = 0)
{
    join_msg m = join_msg();
    m.version = version;
    packs_digest(m.digest);
    m.digest[0] ^= digest_first;
    std::strncpy(m.code, code, JOIN_CODE_MAX);
    wire_writer w;
    encode_join(w, m);
    return w.out;
}

Bytes controls_bytes(int x, int y, unsigned buttons, uint32_t seen)
{
    wire_writer w;
    encode_controls(w, {x, y, buttons, seen});
    return w.out;
}

// ------------------------------------------------------------------ wire

TEST(NetWire, MessagesComeBackAsTheyWent)
{
    join_msg j;
    Bytes b = join_bytes(PROTOCOL_VERSION, "K7Q2X9");
    ASSERT_TRUE(decode_join(b.data(), b.size(), j));
    EXPECT_EQ(j.version, PROTOCOL_VERSION);
    EXPECT_STREQ(j.code, "K7Q2X9");
    uint8_t digest[DIGEST_BYTES];
    packs_digest(digest);
    EXPECT_EQ(std::memcmp(j.digest, digest, DIGEST_BYTES), 0);

    controls_msg c;
    b = controls_bytes(-1, 1, 0x88, 123456789);
    ASSERT_TRUE(decode_controls(b.data(), b.size(), c));
    EXPECT_EQ(c.x, -1);
    EXPECT_EQ(c.y, 1);
    EXPECT_EQ(c.buttons, 0x88u);
    EXPECT_EQ(c.seen, 123456789u);

    wire_writer w;
    encode_welcome(w, 5);
    int seat = -1;
    ASSERT_TRUE(decode_welcome(w.out.data(), w.out.size(), seat));
    EXPECT_EQ(seat, 5);

    w.out.clear();
    encode_refuse(w, REFUSED_FULL);
    int why = 0;
    ASSERT_TRUE(decode_refuse(w.out.data(), w.out.size(), why));
    EXPECT_EQ(why, REFUSED_FULL);

    w.out.clear();
    encode_sound(w, {PLAY_MUSIC, 1});
    sound_msg s;
    ASSERT_TRUE(decode_sound(w.out.data(), w.out.size(), s));
    EXPECT_EQ(s.call, PLAY_MUSIC);
    EXPECT_EQ(s.num, 1);

    Bytes steps(3000), base(3000), squeezed, back;
    for (size_t i = 0; i < steps.size(); i++)
        base[i] = steps[i] = (uint8_t)(i * 7 % 251);
    steps[1000] ^= 1;
    ASSERT_TRUE(squeeze_steps(steps, &base, squeezed));
    EXPECT_LT(squeezed.size(), 100u) << "a frame like its base costs next to nothing";
    w.out.clear();
    encode_frame(w, 9, 7, SCREEN_SIDES, squeezed.data(), squeezed.size());
    frame_msg f;
    ASSERT_TRUE(decode_frame(w.out.data(), w.out.size(), f));
    EXPECT_EQ(f.number, 9u);
    EXPECT_EQ(f.base, 7u);
    EXPECT_EQ(f.screen, SCREEN_SIDES);
    ASSERT_TRUE(unsqueeze_steps(f.data, f.size, &base, back));
    EXPECT_EQ(back, steps);
    EXPECT_FALSE(unsqueeze_steps(f.data, f.size, nullptr, back)) << "without its base";
    Bytes other = base;
    other[5] ^= 1;
    EXPECT_FALSE(unsqueeze_steps(f.data, f.size, &other, back)) << "against another base";
}

TEST(NetWire, DecodersTakeExactlyAMessageAndNothingElse)
{
    auto with = [](Bytes b, size_t at, uint8_t v) {
        b[at] = v;
        return b;
    };
    auto cut = [](Bytes b) {
        b.pop_back();
        return b;
    };
    auto more = [](Bytes b) {
        b.push_back(0);
        return b;
    };
    Bytes join = join_bytes(PROTOCOL_VERSION, "ABC");
    Bytes controls = controls_bytes(1, 0, 8, 3);
    join_msg j;
    controls_msg c;
    const struct {
        const char *what;
        Bytes bytes;
        bool is_join;
    } bad[] = {
        {"join cut short", cut(join), true},
        {"join with a byte more", more(join), true},
        {"join with a lower-case code", join_bytes(PROTOCOL_VERSION, "abc"), true},
        {"join with an empty code", with(cut(cut(cut(join))), 11, 0), true},
        {"join code longer than it says", with(join, 11, 9), true},
        {"join code of 17", with(join, 11, 17), true},
        {"controls cut short", cut(controls), false},
        {"controls with a byte more", more(controls), false},
        {"controls pushed twice as far", with(controls, 1, 2), false},
        {"controls pushed up too far", with(controls, 2, 0xFE), false},
        {"controls of another type", with(controls, 0, MSG_JOIN), false},
    };
    for (const auto &b : bad) {
        if (b.is_join)
            EXPECT_FALSE(decode_join(b.bytes.data(), b.bytes.size(), j)) << b.what;
        else
            EXPECT_FALSE(decode_controls(b.bytes.data(), b.bytes.size(), c)) << b.what;
    }
    EXPECT_FALSE(decode_controls(join.data(), join.size(), c));
    EXPECT_FALSE(decode_join(controls.data(), controls.size(), j));

    // a join of another protocol: its version is read, and only that
    Bytes other = {MSG_JOIN, 0, 99, 0xFF};
    ASSERT_TRUE(decode_join(other.data(), other.size(), j));
    EXPECT_EQ(j.version, 99);

    int v;
    sound_msg s;
    frame_msg f;
    const Bytes seat6 = {MSG_WELCOME, SEATS}, refuse0 = {MSG_REFUSE, 0},
                refuse5 = {MSG_REFUSE, REFUSED_AWAY + 1}, effect4 = {MSG_SOUND, PLAY_SOUND, 4},
                music2 = {MSG_SOUND, PLAY_MUSIC, 2}, call3 = {MSG_SOUND, 3, 0},
                frame0 = {MSG_FRAME, 0, 0, 0, 0, 0, 0, 0, 0, SCREEN_OTHER, 1},
                base_ahead = {MSG_FRAME, 0, 0, 0, 5, 0, 0, 0, 5, SCREEN_OTHER, 1},
                no_bytes = {MSG_FRAME, 0, 0, 0, 5, 0, 0, 0, 0, SCREEN_TITLE},
                no_screen = {MSG_FRAME, 0, 0, 0, 5, 0, 0, 0, 0, SCREEN_KINDS, 1},
                screen255 = {MSG_FRAME, 0, 0, 0, 5, 0, 0, 0, 0, 0xFF, 1},
                last_screen = {MSG_FRAME, 0, 0, 0, 5, 0, 0, 0, 0, SCREEN_SIDES, 1};
    EXPECT_FALSE(decode_welcome(seat6.data(), seat6.size(), v)) << "a seventh seat";
    EXPECT_FALSE(decode_refuse(refuse0.data(), refuse0.size(), v));
    EXPECT_FALSE(decode_refuse(refuse5.data(), refuse5.size(), v));
    EXPECT_FALSE(decode_sound(effect4.data(), effect4.size(), s)) << "a fifth effect";
    EXPECT_FALSE(decode_sound(music2.data(), music2.size(), s)) << "a third piece";
    EXPECT_FALSE(decode_sound(call3.data(), call3.size(), s));
    EXPECT_FALSE(decode_frame(frame0.data(), frame0.size(), f)) << "frame 0";
    EXPECT_FALSE(decode_frame(base_ahead.data(), base_ahead.size(), f)) << "told against itself";
    EXPECT_FALSE(decode_frame(no_bytes.data(), no_bytes.size(), f)) << "no steps";
    EXPECT_FALSE(decode_frame(no_screen.data(), no_screen.size(), f)) << "a screen past the last";
    EXPECT_FALSE(decode_frame(screen255.data(), screen255.size(), f)) << "screen 255";
    ASSERT_TRUE(decode_frame(last_screen.data(), last_screen.size(), f)) << "the same, of a screen there is";
    EXPECT_EQ(f.screen, SCREEN_SIDES);
    EXPECT_EQ(message_type(nullptr, 0), 0);
}

// ------------------------------------------------------------------ fuzz

// Real frames of the game as a host presents them: the title and the side
// selection (the network fuzzers' own, tests/fuzz/net_case.h), compressed
// alone and against each other.
class NetFuzz : public testing::Test {
protected:
    void SetUp() override
    {
        client_case_setup();
        forget_frames();
    }
    void TearDown() override { forget_frames(); }
    static std::vector<Bytes> &frames() { return client_case_frames(); }
};

// A million messages to both sides' decoders: random bytes, damaged real
// messages, and real frames whose steps are damaged before compression (so
// that they reach the check of every step). Nothing crashes (the sanitizers
// watch), and what a decoder takes is always a message it could have been.
TEST_F(NetFuzz, AMillionRandomAndDamagedMessagesGetNothingThrough)
{
    std::mt19937 gen(20261216);
    auto byte = [&] { return (uint8_t)(gen() & 0xFF); };
    std::vector<Bytes> seeds = {join_bytes(PROTOCOL_VERSION, "K7Q2X9"), controls_bytes(1, -1, 8, 4)};
    {
        wire_writer w;
        encode_welcome(w, 2);
        seeds.push_back(w.out);
        w.out.clear();
        encode_refuse(w, REFUSED_CODE);
        seeds.push_back(w.out);
        w.out.clear();
        encode_sound(w, {PLAY_SOUND, 1});
        seeds.push_back(w.out);
        // a frame, so that its head is damaged too
        Bytes squeezed;
        ASSERT_TRUE(squeeze_steps(frames()[0], nullptr, squeezed));
        w.out.clear();
        encode_frame(w, 4, 0, SCREEN_TITLE, squeezed.data(), squeezed.size());
        seeds.push_back(w.out);
    }
    ASSERT_GT(frames().size(), 10u);
    long taken = 0, shown = 0;
    const long messages = 1000000;
    for (long i = 0; i < messages; i++) {
        Bytes m;
        int kind = (int)(gen() % 20);
        if (kind < 6) { // random bytes, often behind a real type
            m.resize(gen() % 40);
            for (uint8_t &b : m)
                b = byte();
            if (!m.empty() && gen() % 2)
                m[0] = (uint8_t)(1 + gen() % MSG_SOUND);
        } else if (kind < 18) { // a real message, damaged
            m = seeds[gen() % seeds.size()];
            int damage = 1 + (int)(gen() % 3);
            for (int d = 0; d < damage; d++) {
                int how = (int)(gen() % 4);
                if (how == 0 && !m.empty())
                    m[gen() % m.size()] ^= (uint8_t)(1u << (gen() % 8));
                else if (how == 1 && !m.empty())
                    m.resize(gen() % m.size());
                else if (how == 2)
                    m.insert(m.begin() + (m.empty() ? 0 : gen() % m.size()), byte());
                else if (!m.empty())
                    m[gen() % m.size()] = byte();
            }
        } else { // a real frame, its steps or its compressed bytes damaged
            const Bytes &steps = frames()[gen() % frames().size()];
            Bytes damaged = steps, squeezed;
            bool inside = kind == 18;
            if (inside)
                for (int d = 1 + (int)(gen() % 3); d > 0; d--)
                    damaged[gen() % damaged.size()] = byte();
            ASSERT_TRUE(squeeze_steps(damaged, nullptr, squeezed));
            if (!inside)
                squeezed[gen() % squeezed.size()] ^= (uint8_t)(1u << (gen() % 8));
            wire_writer w;
            encode_frame(w, (uint32_t)i + 1, 0, (int)(gen() % SCREEN_KINDS), squeezed.data(),
                         squeezed.size());
            m = w.out;
        }
        // the host's decoders
        join_msg j;
        controls_msg c;
        if (decode_join(m.data(), m.size(), j)) {
            taken++;
            EXPECT_TRUE(j.version != PROTOCOL_VERSION || join_code_valid(j.code));
        }
        if (decode_controls(m.data(), m.size(), c)) {
            taken++;
            ASSERT_TRUE(c.x >= -1 && c.x <= 1 && c.y >= -1 && c.y <= 1 && c.buttons < 256);
        }
        // the client's
        int v;
        sound_msg s;
        if (decode_welcome(m.data(), m.size(), v)) {
            ASSERT_TRUE(v >= 0 && v < SEATS);
        }
        if (decode_refuse(m.data(), m.size(), v)) {
            ASSERT_TRUE(v >= REFUSED_CODE && v <= REFUSED_AWAY);
        }
        if (decode_sound(m.data(), m.size(), s)) {
            ASSERT_TRUE(s.num >= 0 && s.num <= 3);
        }
        frame_msg f;
        if (decode_frame(m.data(), m.size(), f)) {
            ASSERT_TRUE(f.screen >= 0 && f.screen < SCREEN_KINDS && f.number > f.base);
        }
        client_seat = (int)(gen() % (SEATS + 1)) - 1; // its lines over the frame, any seat
        if (message_type(m.data(), m.size()) == MSG_FRAME && host_message_in(m.data(), m.size()))
            shown++;
        if (message_type(m.data(), m.size()) == MSG_FRAME)
            forget_frames(); // each frame stands alone: none is older than the last
    }
    std::printf("[ FUZZ ] %ld messages: %ld taken by the host's decoders, %ld frames shown\n",
                messages, taken, shown);
    EXPECT_GT(shown, 0) << "some damaged frames are still frames that can be drawn";
}

// ---------------------------------------------------------------- client

// A box of the back buffer.
struct Box {
    int x, y, w, h;
    bool holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// What a client shows of the host's frames of the title and the side
// selection: the host's picture, with its own lines drawn over it in the
// corner under the host's banner and beside its own row, on those two
// screens only.
class ClientLines : public testing::Test {
protected:
    void SetUp() override
    {
        name_pictures();
        recording_steps = true;
        frame_steps_out = keep;
        for (int t = 0; t < 90; t++) // the logo in place, the prompt blinking
            render_menu();
        title = last();
        prepare_select_scene();
        player[0] = 1;
        for (int t = 0; t < 3; t++)
            side_select_scene();
        sides = last();
        recording_steps = false;
        frame_steps_out = nullptr;
        forget_frames();
    }
    void TearDown() override
    {
        forget_frames();
        for (BITMAP *b : {title.picture, sides.picture})
            destroy_bitmap(b);
    }
    struct Frame {
        Bytes steps;
        BITMAP *picture; // the host's buffer as it presented them
    };
    Frame title = {}, sides = {};
    static Frame &newest()
    {
        static Frame f;
        return f;
    }
    static Frame last()
    {
        Frame f = newest();
        newest() = Frame();
        return f;
    }
    static void keep(const uint8_t *steps, size_t n)
    {
        Frame &f = newest();
        f.steps.assign(steps, steps + n);
        if (!f.picture)
            f.picture = create_bitmap(buffer->w, buffer->h);
        blit(buffer, f.picture, 0, 0, 0, 0, buffer->w, buffer->h);
    }
    // The frame shown by a client in the seat, as the host's frame of screen.
    static bool show(const Frame &f, int screen, int seat, uint32_t number = 1)
    {
        client_seat = seat;
        Bytes squeezed;
        if (!squeeze_steps(f.steps, nullptr, squeezed))
            return false;
        wire_writer w;
        encode_frame(w, number, 0, screen, squeezed.data(), squeezed.size());
        return host_message_in(w.out.data(), w.out.size());
    }
};

TEST_F(ClientLines, OverTheTitleAndTheSideSelectionOnly)
{
    const int h = text_height(font1);
    const Box corner = {0, 51, 315, 16}, second = {0, 67, 160, 16};
    auto row_mark = [h](int seat) { return Box{0, slot_row_y(seat + 2) + 18, 58, h}; };
    struct Case {
        const char *what;
        int screen, seat;
        std::vector<Box> lines; // each holds some of the text, nothing else differs
    } cases[] = {
        {"the title, place 3", SCREEN_TITLE, 0, {corner, second}},
        {"the title, place 6", SCREEN_TITLE, 3, {corner, second}},
        {"the side selection, place 3", SCREEN_SIDES, 0, {corner, row_mark(0)}},
        {"the side selection, place 8", SCREEN_SIDES, 5, {corner, row_mark(5)}},
        {"the title before the welcome", SCREEN_TITLE, -1, {}},
        {"a frame of another screen", SCREEN_OTHER, 0, {}},
    };
    const Rgb BLUE = {0, 0, 100};
    uint32_t number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const Frame *f : {&title, &sides}) {
            ASSERT_TRUE(show(*f, c.screen, c.seat, ++number));
            std::vector<int> text_in(c.lines.size());
            long elsewhere = 0;
            for (int y = 0; y < buffer->h; y++)
                for (int x = 0; x < buffer->w; x++) {
                    if (pixel(buffer, x, y) == pixel(f->picture, x, y))
                        continue;
                    bool in_line = false;
                    for (size_t i = 0; i < c.lines.size(); i++)
                        if (c.lines[i].holds(x, y)) {
                            in_line = true;
                            text_in[i] += pixel(buffer, x, y) == BLUE;
                        }
                    elsewhere += !in_line;
                }
            EXPECT_EQ(elsewhere, 0) << "pixels other than the host's outside the lines";
            for (size_t i = 0; i < c.lines.size(); i++)
                EXPECT_GT(text_in[i], 60) << "line " << i << " at y " << c.lines[i].y;
        }
    }
}

// Each place reads its own: the title's keys pass it only from place 3 (the
// first stick's), and every place its own number.
TEST_F(ClientLines, EachPlaceReadsItsOwnLines)
{
    std::vector<BITMAP *> seen;
    for (int seat = 0; seat < SEATS; seat++) {
        ASSERT_TRUE(show(title, SCREEN_TITLE, seat, (uint32_t)seat + 1));
        seen.push_back(create_bitmap(buffer->w, buffer->h));
        blit(buffer, seen.back(), 0, 0, 0, 0, buffer->w, buffer->h);
    }
    auto same_rows = [](BITMAP *a, BITMAP *b, int from, int to) {
        for (int y = from; y < to; y++)
            for (int x = 0; x < a->w; x++)
                if (!(pixel(a, x, y) == pixel(b, x, y)))
                    return false;
        return true;
    };
    EXPECT_FALSE(same_rows(seen[0], seen[1], 51, 67)) << "place 3's keys and place 4's";
    EXPECT_TRUE(same_rows(seen[1], seen[5], 51, 67)) << "places 4 and 8 pass it alike";
    for (int a = 0; a < SEATS; a++)
        for (int b = a + 1; b < SEATS; b++)
            EXPECT_FALSE(same_rows(seen[a], seen[b], 67, 83)) << "places " << a + 3 << ", " << b + 3;
    for (BITMAP *b : seen)
        destroy_bitmap(b);
}

// The frame the client keeps is the host's: the next one, told against it,
// is taken.
TEST_F(ClientLines, TheFrameKeptIsTheHosts)
{
    ASSERT_TRUE(show(sides, SCREEN_SIDES, 2, 1));
    Bytes squeezed;
    ASSERT_TRUE(squeeze_steps(title.steps, &sides.steps, squeezed));
    wire_writer w;
    encode_frame(w, 2, 1, SCREEN_TITLE, squeezed.data(), squeezed.size());
    EXPECT_TRUE(host_message_in(w.out.data(), w.out.size()));
}

// ------------------------------------------------------------------ host

typedef std::chrono::steady_clock Clock;

// A client made of bare ENet calls on 127.0.0.1.
class Peer {
public:
    explicit Peer(int port)
    {
        link = enet_host_create(nullptr, 1, NET_CHANNELS, 0, 0);
        ENetAddress a;
        enet_address_set_host(&a, "127.0.0.1");
        a.port = (enet_uint16)port;
        uint32_t ticket = 0;
        peer = link && get_ticket(link, a, 2000, ticket)
                   ? enet_host_connect(link, &a, NET_CHANNELS, ticket)
                   : nullptr;
        connected = peer && wait_for(ENET_EVENT_TYPE_CONNECT, 2000);
    }
    ~Peer()
    {
        if (peer)
            enet_peer_reset(peer);
        if (link)
            enet_host_destroy(link);
    }
    void send(int channel, const Bytes &b)
    {
        wire_writer w;
        w.out = b;
        send_to(peer, channel, w);
        enet_host_flush(link);
    }
    // The next message of `type` within ms (others are kept in `other`).
    bool next(int type, Bytes &out, int ms)
    {
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            ENetEvent ev;
            if (enet_host_service(link, &ev, 10) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) {
                Bytes b(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
                if (message_type(b.data(), b.size()) == type) {
                    out = b;
                    return true;
                }
                other.push_back(b);
            } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                disconnected = true;
            }
        }
        return false;
    }
    // Joins with `code` and tells what came back: the seat, or -the refusal.
    int join(const char *code, int version = PROTOCOL_VERSION, uint8_t digest = 0)
    {
        send(CHANNEL_SURE, join_bytes(version, code, digest));
        auto end = Clock::now() + std::chrono::milliseconds(2000);
        while (Clock::now() < end) {
            Bytes b;
            if (!next_any(b, 100))
                continue;
            int v;
            if (decode_welcome(b.data(), b.size(), v))
                return v;
            if (decode_refuse(b.data(), b.size(), v))
                return -v;
        }
        return -100;
    }
    // Keeps the link alive for ms, sending these controls now and then.
    void hold(const Bytes &controls, int ms)
    {
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            send(CHANNEL_FAST, controls);
            ENetEvent ev;
            if (enet_host_service(link, &ev, 20) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(ev.packet);
        }
    }
    bool connected = false, disconnected = false;
    std::vector<Bytes> other;

private:
    ENetHost *link = nullptr;
    ENetPeer *peer = nullptr;
    bool wait_for(ENetEventType type, int ms)
    {
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            ENetEvent ev;
            if (enet_host_service(link, &ev, 10) > 0) {
                if (ev.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(ev.packet);
                if (ev.type == type)
                    return true;
            }
        }
        return false;
    }
    bool next_any(Bytes &out, int ms)
    {
        ENetEvent ev;
        if (enet_host_service(link, &ev, (enet_uint32)ms) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) {
            out.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
            enet_packet_destroy(ev.packet);
            return true;
        }
        return false;
    }
};

// The seat's stick as the game reads it, after a poll.
struct Stick {
    int x, y;
    bool fourth;
};
Stick stick(int seat)
{
    poll_joystick();
    const JOYSTICK_INFO &j = joy[seat];
    return {j.stick[0].axis[0].d2 - j.stick[0].axis[0].d1,
            j.stick[0].axis[1].d2 - j.stick[0].axis[1].d1, j.button[3].b != 0};
}

class NetHost : public testing::Test {
protected:
    void SetUp() override
    {
        release_controls();
        ASSERT_TRUE(install_sticks()); // seats read as the game reads them
        name_pictures();
        host_port = 0; // any free port
        std::strcpy(host_code, "K7Q2X9");
        ASSERT_TRUE(start_hosting());
    }
    void TearDown() override
    {
        stop_hosting();
        host_code[0] = 0;
        host_port = NET_DEFAULT_PORT;
        release_controls();
    }
};

TEST_F(NetHost, EveryJoinIsCheckedAndTheSeatsRunOut)
{
    // (one after another: an address has two joins under way at most)
    Peer wrong(host_port);
    ASSERT_TRUE(wrong.connected);
    EXPECT_EQ(wrong.join("K7Q2Y9"), -REFUSED_CODE);
    Peer packs(host_port);
    ASSERT_TRUE(packs.connected);
    EXPECT_EQ(packs.join("K7Q2X9", PROTOCOL_VERSION, 0x40), -REFUSED_PACKS);
    Peer version(host_port);
    ASSERT_TRUE(version.connected);
    EXPECT_EQ(version.join("K7Q2X9", PROTOCOL_VERSION + 1), -REFUSED_PROTOCOL);

    std::vector<std::unique_ptr<Peer>> players;
    for (int seat = 0; seat < SEATS; seat++) {
        players.emplace_back(new Peer(host_port));
        ASSERT_TRUE(players.back()->connected);
        EXPECT_EQ(players.back()->join("K7Q2X9"), seat) << "the lowest free seat";
    }
    Peer seventh(host_port);
    ASSERT_TRUE(seventh.connected);
    EXPECT_EQ(seventh.join("K7Q2X9"), -REFUSED_FULL);
}

TEST_F(NetHost, AClientDrivesItsOwnSeatOnlyAndOnlyOnceItHasJoined)
{
    Peer a(host_port), b(host_port);
    ASSERT_TRUE(a.connected && b.connected);
    // controls before joining are not read
    b.hold(controls_bytes(1, 0, 8, 0), 200);
    EXPECT_EQ(stick(0).x, 0);
    EXPECT_EQ(stick(1).x, 0);
    ASSERT_EQ(a.join("K7Q2X9"), 0);
    ASSERT_EQ(b.join("K7Q2X9"), 1);
    b.hold(controls_bytes(1, -1, 8, 0), 200);
    Stick s1 = stick(1), s0 = stick(0);
    EXPECT_EQ(s1.x, 1);
    EXPECT_EQ(s1.y, -1);
    EXPECT_TRUE(s1.fourth);
    EXPECT_EQ(s0.x, 0) << "the other client's seat";
    EXPECT_FALSE(s0.fourth);
    // a second join from a joined client changes nothing
    b.send(CHANNEL_SURE, join_bytes(PROTOCOL_VERSION, "K7Q2X9"));
    b.hold(controls_bytes(0, 0, 0, 0), 200);
    EXPECT_EQ(stick(1).x, 0);
    EXPECT_EQ(stick(2).x, 0);
}

TEST_F(NetHost, AClientThatFallsSilentLetsItsSeatGo)
{
    {
        Peer a(host_port);
        ASSERT_TRUE(a.connected);
        ASSERT_EQ(a.join("K7Q2X9"), 0);
        a.hold(controls_bytes(-1, 0, 8, 0), 200);
        ASSERT_EQ(stick(0).x, -1);
        // nothing more from it: within two seconds the seat is released
        auto end = Clock::now() + std::chrono::milliseconds(2500);
        while (stick(0).x != 0 && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(stick(0).x, 0);
        EXPECT_FALSE(stick(0).fourth);
    }
    Peer next(host_port);
    ASSERT_TRUE(next.connected);
    EXPECT_EQ(next.join("K7Q2X9"), 0) << "the seat is free again";
}

// A frame far larger than a datagram (here: a thousand sprites strewn about,
// as on a client's first frame of a busy round) arrives whole.
TEST_F(NetHost, AJoinedClientGetsEveryNewFrameAndEverySound)
{
    Peer a(host_port);
    ASSERT_TRUE(a.connected);
    ASSERT_EQ(a.join("K7Q2X9"), 0);
    fill(buffer, background_colour());
    std::mt19937 gen(5);
    set_alpha_blender();
    for (int i = 0; i < 1000; i++)
        trans_sprite(buffer, bombimage, (int)(gen() % 600), (int)(gen() % 420));
    text(buffer, font1, "Round 1", 275, 198, makecol(0, 0, 100));
    present_frame();
    Bytes b, steps;
    ASSERT_TRUE(a.next(MSG_FRAME, b, 2000));
    EXPECT_GT(b.size(), 3000u) << "a frame of many datagrams";
    frame_msg f;
    ASSERT_TRUE(decode_frame(b.data(), b.size(), f));
    EXPECT_EQ(f.base, 0u) << "nothing confirmed yet: a frame on its own";
    ASSERT_TRUE(unsqueeze_steps(f.data, f.size, nullptr, steps));
    EXPECT_EQ(steps[0], 1) << "a whole clearing first";
    EXPECT_NE(std::string(steps.begin(), steps.end()).find("Round 1"), std::string::npos);

    play_sound(1);
    ASSERT_TRUE(a.next(MSG_SOUND, b, 2000));
    sound_msg s;
    ASSERT_TRUE(decode_sound(b.data(), b.size(), s));
    EXPECT_EQ(s.call, PLAY_SOUND);
    EXPECT_EQ(s.num, 1);
}

// Each frame says which screen of the front end it is of, as the game stands
// when it is presented; the same picture of another screen is a new frame.
TEST_F(NetHost, EachFrameSaysWhichScreenItIsOf)
{
    Peer a(host_port);
    ASSERT_TRUE(a.connected);
    ASSERT_EQ(a.join("K7Q2X9"), 0);
    uint32_t last = 0;
    for (int screen : {SCREEN_SIDES, SCREEN_OTHER, SCREEN_TITLE}) {
        SCOPED_TRACE(screen);
        front_screen = screen;
        fill(buffer, background_colour());
        text(buffer, font1, "Select Your Detonix!", 200, 13, makecol(0, 0, 100));
        present_frame();
        screen_cleared(); // the same picture is presented again in full
        Bytes b;
        frame_msg f = frame_msg();
        auto end = Clock::now() + std::chrono::milliseconds(2000);
        while (f.number <= last && Clock::now() < end) {
            if (a.next(MSG_FRAME, b, 200)) {
                ASSERT_TRUE(decode_frame(b.data(), b.size(), f));
            }
        }
        ASSERT_GT(f.number, last);
        EXPECT_EQ(f.screen, screen);
        last = f.number;
    }
}

} // namespace
