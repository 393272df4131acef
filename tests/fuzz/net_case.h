// net_case.h - one case of the network fuzzers, shared by the fuzzers and
// the unit test that replays their corpora (tests/fuzz/net_host_corpus,
// tests/fuzz/net_client_corpus). Each case returns NULL when everything held,
// else what did not: the fuzzer stops there, the unit test fails.
//
// A host's case is one byte of flags and then one datagram: it goes to the
// gate as from the client a real handshake connected (joined or not, its
// header made the peer's own or left as it is), or as from a stranger (a
// handshake in it given the ticket of its sender, or not); and the same
// bytes go as a message to the host's decoders of a knock, a join and
// controls. What the gate hands on must be what a player's client sends:
// from a stranger only a handshake with its ticket, and nothing ENet would
// keep back.
//
// A client's case is one byte of flags and then a message from the host:
// as it is, or as the steps of a frame that the case compresses and
// sends (so that a fuzzer reaches the check of every step), alone or told
// against a real frame the client has. Frames that are real frames are
// shown; every decoder keeps to its ranges.
#ifndef NET_CASE_H
#define NET_CASE_H

#include "drawing.h"
#include "joystick.h"
#include "main.h"
#include "net_client.h"
#include "net_link.h"
#include "net_wire.h"
#include "select_scene.h"
#include "net_gate.h"
#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <enet/enet.h>
#include <vector>

// A seed for a fuzzer: its byte of flags, then the bytes, in DIR/NAME.
inline void write_seed(const char *dir, const std::string &name, unsigned flags,
                       const std::vector<uint8_t> &bytes)
{
    std::string path = std::string(dir) + "/" + name;
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fputc((int)flags, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// ---------------------------------------------------------------- the host

enum {
    HOST_CASE_JOINED = 1,   // the peer has passed the join code
    HOST_CASE_STRANGER = 2, // from another address than the peer's
    HOST_CASE_HEADER = 4,   // the datagram's header made the peer's
    HOST_CASE_TICKET = 8,   // a handshake in it carries its sender's ticket
};

// A host with its gate, and a client connected through it.
struct host_case_link {
    ENetHost *host, *client;
    ENetPeer *server, *peer; // the client's peer (the host), the host's (the client)
};

inline host_case_link &host_case_setup()
{
    static host_case_link l;
    if (l.peer)
        return l;
    net_start();
    ENetAddress a;
    enet_address_set_host(&a, "127.0.0.1");
    a.port = 0;
    l.host = enet_host_create(&a, 8, NET_CHANNELS, 0, 0);
    if (!l.host || !gate_open(l.host) || enet_socket_get_address(l.host->socket, &a) != 0)
        return l;
    enet_address_set_host(&a, "127.0.0.1");
    l.client = enet_host_create(NULL, 1, NET_CHANNELS, 0, 0);
    if (!l.client)
        return l;
    uint32_t ticket = 0;
    ENetEvent ev;
    knock(l.client, a);
    for (int i = 0; i < 200 && !ticket_in(l.client, a, ticket); i++)
        enet_host_service(l.host, &ev, 10); // (its gate answers the knock)
    if (!ticket)
        return l;
    l.server = enet_host_connect(l.client, &a, NET_CHANNELS, ticket);
    for (int i = 0; i < 400 && !l.peer; i++) {
        while (enet_host_service(l.client, &ev, 0) > 0)
            if (ev.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(ev.packet);
        if (enet_host_service(l.host, &ev, 5) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT)
            l.peer = ev.peer;
    }
    return l;
}

inline unsigned case_be16(const uint8_t *p) { return (unsigned)p[0] << 8 | p[1]; }

// What a datagram the gate handed on from the peer holds that ENet would
// keep back, or that a player's client never sends; NULL for nothing.
inline const char *held_back(const uint8_t *d, size_t n, const ENetPeer *peer, bool joined)
{
    unsigned head = case_be16(d);
    size_t at = head & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? 4 : 2;
    int commands = 0;
    while (at + 4 <= n) {
        if (++commands > GATE_COMMANDS_PER_DATAGRAM)
            return "more commands in a datagram than the gate lets through";
        unsigned command = d[at] & ENET_PROTOCOL_COMMAND_MASK, channel = d[at + 1];
        unsigned number = case_be16(d + at + 2);
        size_t size = enet_protocol_command_size((enet_uint8)command), payload = 0;
        if (!size || at + size > n)
            return "a command cut short";
        unsigned has = channel < peer->channelCount
                           ? peer->channels[channel].incomingReliableSequenceNumber
                           : 0;
        unsigned ahead = (number - has) & 0xFFFF;
        switch (command) {
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
            payload = case_be16(d + at + 4);
            if (channel >= peer->channelCount || (ahead > 1 && ahead < 0x8000))
                return "a reliable command ENet would keep until a gap is filled";
            if (!joined && (channel != 0 || payload > MOST_JOIN_BYTES || has > 1))
                return "more than a join before joining";
            break;
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
            payload = case_be16(d + at + 6);
            if (!joined)
                return "an unreliable command before joining";
            if (channel >= peer->channelCount || (ahead > 0 && ahead < 0x8000))
                return "an unreliable command ENet would keep until a reliable one comes";
            if (payload > MOST_CONTROLS_BYTES)
                return "controls larger than controls";
            break;
        case ENET_PROTOCOL_COMMAND_ACKNOWLEDGE:
        case ENET_PROTOCOL_COMMAND_PING:
        case ENET_PROTOCOL_COMMAND_DISCONNECT:
        case ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT:
        case ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE:
            break;
        default:
            return "a command a client never sends";
        }
        at += size + payload;
    }
    return commands ? NULL : "a datagram without a command";
}

inline const char *host_case(const uint8_t *data, size_t n)
{
    host_case_link &l = host_case_setup();
    if (!l.peer)
        return "no client connected to the host";
    if (n < 1)
        return NULL;
    unsigned flags = data[0];
    std::vector<uint8_t> d(data + 1, data + n);
    bool joined = flags & HOST_CASE_JOINED, stranger = flags & HOST_CASE_STRANGER;
    ENetAddress from = l.peer->address;
    if (stranger) {
        from.host = htonl(0x7F000009u);
        from.port = 7000;
    }
    if ((flags & HOST_CASE_HEADER) && d.size() >= 2) {
        unsigned head = (case_be16(d.data()) & ENET_PROTOCOL_HEADER_FLAG_MASK) |
                        l.server->outgoingPeerID |
                        (unsigned)l.server->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT;
        d[0] = (uint8_t)(head >> 8);
        d[1] = (uint8_t)head;
    }
    long now = net_clock();
    size_t start = d.size() >= 2 && (case_be16(d.data()) & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    bool ticketed = false;
    if ((flags & HOST_CASE_TICKET) && d.size() >= start + sizeof(ENetProtocolConnect) &&
        (d[start] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_CONNECT) {
        uint32_t t = htonl(gate_ticket(from.host, from.port, now));
        std::memcpy(&d[start + offsetof(ENetProtocolConnect, data)], &t, sizeof t);
        ticketed = true;
    }
    // a fresh gate for every case: no share spent, nothing blocked
    gate_close();
    gate_open(l.host);
    gate_joined(l.peer, joined);
    int verdict = gate_datagram(l.host, from.host, from.port, d.data(), d.size(), now);
    if (verdict == 2 && !is_knock_or_ticket(d.data(), d.size()))
        return "a ticket for something not a knock";
    if (verdict == 0) {
        if (d.size() < 2 || is_knock_or_ticket(d.data(), d.size()))
            return "a knock handed on to ENet";
        unsigned id = case_be16(d.data()) &
                      ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
        if (id == ENET_PROTOCOL_MAXIMUM_PEER_ID) {
            if (!ticketed)
                return "a handshake without its sender's ticket let through";
            if (d.size() != start + sizeof(ENetProtocolConnect))
                return "a handshake with more in its datagram let through";
        } else {
            if (stranger)
                return "a stranger's datagram let through to a peer";
            if (const char *wrong = held_back(d.data(), d.size(), l.peer, joined))
                return wrong;
        }
    }
    // the same bytes as a message to the host's decoders
    int version;
    if (decode_knock(data + 1, n - 1, version) && version < 0)
        return "a knock of no version";
    join_msg j;
    if (decode_join(data + 1, n - 1, j) && j.version == PROTOCOL_VERSION && !join_code_valid(j.code))
        return "a join with a code that is not a code";
    controls_msg c;
    if (decode_controls(data + 1, n - 1, c) &&
        !(c.x >= -1 && c.x <= 1 && c.y >= -1 && c.y <= 1 && c.buttons < 256))
        return "controls out of their ranges";
    std::string typed((const char *)data + 1, n - 1);
    char code[JOIN_CODE_MAX + 1];
    if (read_join_code(typed.c_str(), code) && !join_code_valid(code))
        return "a typed code read as no code";
    return NULL;
}

// --------------------------------------------------------------- the client

enum {
    CLIENT_CASE_STEPS = 1, // the rest are a frame's steps, compressed here
    CLIENT_CASE_BASE = 2,  // told against the real frame the client has
    // the flags' higher bits: the screen such a frame is of (modulo SCREEN_KINDS)
};

// Real frames of the game, as a host presents them (the title, then the
// side selection); the client has the first when a case begins.
inline std::vector<std::vector<uint8_t>> &client_case_frames()
{
    static std::vector<std::vector<uint8_t>> frames;
    return frames;
}

inline void keep_case_frame(const uint8_t *steps, size_t n)
{
    client_case_frames().emplace_back(steps, steps + n);
}

// Names the pictures of the packs loaded now, and records the frames once a
// process: at least 6 of the title and 16 in all (Allegro's buffer and
// screen made).
inline void client_case_setup()
{
    name_pictures(); // (again each time: packs loaded since have other pictures)
    if (!client_case_frames().empty())
        return;
    recording_steps = true;
    frame_steps_out = keep_case_frame;
    // the title presents a frame only when it changes: how often depends on
    // how far its animation has run in this process already
    std::vector<std::vector<uint8_t>> &frames = client_case_frames();
    for (int t = 0; t < 2000 && frames.size() < 6; t++)
        render_menu();
    prepare_select_scene();
    for (int t = 0; t < 60 && frames.size() < 16; t++)
        side_select_scene();
    recording_steps = false;
    frame_steps_out = NULL;
}

// (client_case_setup first)
inline const char *client_case(const uint8_t *data, size_t n)
{
    const std::vector<std::vector<uint8_t>> &frames = client_case_frames();
    if (frames.size() < 2)
        return "no real frames recorded";
    if (n < 1)
        return NULL;
    unsigned flags = data[0];
    forget_frames();
    if (flags & CLIENT_CASE_BASE) { // the client has the first real frame
        static wire_writer first;
        std::vector<uint8_t> squeezed;
        if (first.out.empty() && squeeze_steps(frames[0], NULL, squeezed))
            encode_frame(first, 1, 0, SCREEN_TITLE, squeezed.data(), squeezed.size());
        if (!host_message_in(first.out.data(), first.out.size()))
            return "a real frame is not shown";
    }
    std::vector<uint8_t> squeezed;
    wire_writer w;
    if (flags & CLIENT_CASE_STEPS) {
        std::vector<uint8_t> steps(data + 1, data + n);
        bool base = flags & CLIENT_CASE_BASE;
        if (!squeeze_steps(steps, base ? &frames[0] : NULL, squeezed))
            return NULL; // (more than a frame holds)
        encode_frame(w, 2, base ? 1 : 0, (int)(flags >> 2) % SCREEN_KINDS, squeezed.data(),
                     squeezed.size());
        bool shown = host_message_in(w.out.data(), w.out.size());
        for (const std::vector<uint8_t> &f : frames)
            if (f == steps && !shown)
                return "a real frame is not shown";
    } else {
        host_message_in(data + 1, n - 1);
    }
    // the same bytes to each of the client's decoders
    const uint8_t *m = data + 1;
    size_t size = n - 1;
    int v;
    if (decode_welcome(m, size, v) && !(v >= 0 && v < SEATS))
        return "a welcome to no seat";
    if (decode_refuse(m, size, v) && !(v >= REFUSED_CODE && v <= REFUSED_AWAY))
        return "a refusal for no reason";
    sound_msg s;
    if (decode_sound(m, size, s) && !(s.num >= 0 && s.num <= 3))
        return "a sound out of range";
    uint32_t t;
    if (decode_ticket(m, size, t) && !is_knock_or_ticket(m, size))
        return "a ticket that does not read as one";
    frame_msg f;
    if (decode_frame(m, size, f) && (f.number == 0 || f.base >= f.number || f.size > size))
        return "a frame told against one not older";
    if (decode_frame(m, size, f) && (f.screen < 0 || f.screen >= SCREEN_KINDS))
        return "a frame of no screen";
    forget_frames();
    return NULL;
}

#endif
