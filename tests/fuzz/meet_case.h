// meet_case.h - one case of the meeting point's fuzzer, shared by the fuzzer
// (meet_fuzzer.cpp) and the unit test that replays its corpus
// (tests/fuzz/meet_corpus, NetCorpus.*). It returns NULL when everything held, else what
// did not: the fuzzer stops there, the unit test fails.
//
// A case is datagrams for a meeting point started for it (with a relay),
// each a byte of flags, a byte of length and that many bytes:
//   bits 0-2  the sender: one of eight addresses, four ports of one ip and
//             four other ips
//   bit 3     the sender's cookie written over the request's (bytes 10-17)
//   bit 4     the invite last registered written over a lookup's (18-25)
//   bits 5-6  the time before it: none, 1 ms, 1.1 s, 31 s (a lifetime)
//   bit 7     a tick after it
// Every datagram goes to meet_decode too: what it takes encodes back to the
// same bytes. What the meeting point answers must be whole messages of the
// right kind to the right address: to a request without its cookie, the
// cookie alone and no larger; a `peer` only to a host that registered.
#ifndef MEET_CASE_H
#define MEET_CASE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "meet_server.h"
#include "meet_wire.h"

enum {
    MEET_CASE_SENDER = 7,
    MEET_CASE_COOKIE = 8,
    MEET_CASE_INVITE = 16,
    MEET_CASE_TIME = 32 | 64,
    MEET_CASE_TICK = 128,
};

inline meet_address meet_case_sender(unsigned flags)
{
    unsigned n = flags & MEET_CASE_SENDER;
    return n < 4 ? meet_address{0x5DB8D822, (uint16_t)(61000 + n)}
                 : meet_address{0x0A000001u + n * 0x01010101u, 24380};
}

inline const char *meet_case(const uint8_t *data, size_t n)
{
    static const char *const TURN_SECRET = "fuzzing-secret";
    meet_server_start({0x7F000001, 3478}, TURN_SECRET);
    long now = 10 * 60000L;
    uint64_t invite = 0; // the last registered
    meet_address hosts[64]; // every address registered (one a datagram at most)
    int host_count = 0;
    const long steps[4] = {0, 1, 1100, 31000};
    size_t at = 0;
    for (int datagrams = 0; at + 2 <= n && datagrams < 64; datagrams++) {
        unsigned flags = data[at];
        size_t size = data[at + 1];
        at += 2;
        if (size > n - at)
            size = n - at;
        uint8_t d[256];
        std::memcpy(d, data + at, size);
        at += size;
        meet_address from = meet_case_sender(flags);
        now += steps[(flags & MEET_CASE_TIME) >> 5];
        if ((flags & MEET_CASE_COOKIE) && size >= 18) {
            uint64_t c = meet_server_cookie(from, now);
            for (int i = 0; i < 8; i++)
                d[10 + i] = (uint8_t)(c >> (56 - 8 * i));
        }
        if ((flags & MEET_CASE_INVITE) && size >= 26)
            for (int i = 0; i < 8; i++)
                d[18 + i] = (uint8_t)(invite >> (56 - 8 * i));

        meet_message q;
        bool taken = meet_decode(d, (int)size, q);
        if (taken) {
            uint8_t again[MEET_MOST_BYTES];
            int m = meet_encode(q, again, sizeof again);
            if (m != (int)size || std::memcmp(again, d, size) != 0)
                return "a message taken does not encode back to its bytes";
        }
        bool request = taken && meet_is_request(q.kind);
        bool with_cookie = request && (q.cookie == meet_server_cookie(from, now) ||
                                       q.cookie == meet_server_cookie(from, now - MEET_COOKIE_MS));
        meet_reply out[2];
        std::memset(out, 0xA5, sizeof out);
        int replies = meet_server_datagram(from, d, (int)size, now, out, nullptr);
        if (replies < 0 || replies > 2)
            return "a count of replies out of range";
        if (replies && !request)
            return "an answer to what is not a request";
        for (int r = 0; r < replies; r++) {
            meet_message a;
            if (out[r].size <= 0 || out[r].size > MEET_MOST_BYTES ||
                !meet_decode(out[r].bytes, out[r].size, a))
                return "a reply that is not a whole message";
            if (a.nonce != q.nonce)
                return "a reply without its request's nonce";
            bool to_sender = out[r].to.ip == from.ip && out[r].to.port == from.port;
            if (!with_cookie && (a.kind != MEET_COOKIE || out[r].size > (int)size || !to_sender ||
                                 replies != 1))
                return "more than the cookie to a request without its cookie";
            if (a.kind == MEET_COOKIE && a.cookie != meet_server_cookie(from, now))
                return "a cookie that is not the sender's";
            if (a.kind == MEET_PEER) {
                bool registered = false;
                for (int h = 0; h < host_count; h++)
                    registered = registered || (hosts[h].ip == out[r].to.ip && hosts[h].port == out[r].to.port);
                if (!registered || q.kind != MEET_LOOKUP)
                    return "a peer told to an address that never registered";
                if (a.seen.ip != from.ip || a.seen.port != from.port)
                    return "a peer that is not the one who looked up";
            } else if (!to_sender) {
                return "an answer to another than the sender";
            }
            if (a.kind == MEET_REGISTERED) {
                if (q.kind != MEET_REGISTER || a.seen.ip != from.ip || a.seen.port != from.port)
                    return "registered, but not to a registration";
                invite = a.invite;
                hosts[host_count++] = from;
            }
            if (a.kind == MEET_FOUND) {
                if (q.kind != MEET_LOOKUP || replies != 2 || a.turn.port != 3478)
                    return "found without the host told, or without the relay";
                char user[MEET_MOST_CREDENTIAL + 1], password[MEET_MOST_CREDENTIAL + 1];
                const char *colon = std::strchr(a.turn_user, ':');
                long expiry = std::atol(a.turn_user);
                if (!colon || !meet_credentials(TURN_SECRET, expiry - 86400, colon + 1, user, password) ||
                    std::strcmp(password, a.turn_password) != 0)
                    return "credentials the relay would refuse";
            }
            if (a.kind == MEET_UNKNOWN && (q.kind != MEET_LOOKUP || a.invite != q.invite))
                return "unknown, but not to a lookup of that invite";
        }
        if (meet_seen.live < 0 || meet_seen.live > MEET_MOST_REGISTRATIONS)
            return "a count of live registrations out of range";
        if (flags & MEET_CASE_TICK)
            meet_server_tick(now);
    }
    return nullptr;
}

// A seed: datagrams, each its flags and bytes.
struct meet_seed_datagram {
    unsigned flags;
    std::vector<uint8_t> bytes;
};

inline void write_meet_seed(const char *dir, const std::string &name,
                            const std::vector<meet_seed_datagram> &datagrams)
{
    std::string path = std::string(dir) + "/" + name;
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        for (const meet_seed_datagram &d : datagrams) {
            std::fputc((int)d.flags, f);
            std::fputc((int)d.bytes.size(), f);
            std::fwrite(d.bytes.data(), 1, d.bytes.size(), f);
        }
        std::fclose(f);
    }
}

#endif
