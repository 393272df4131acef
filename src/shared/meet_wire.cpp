// meet_wire.cpp - the meeting point's messages and the invite's text
// (meet_wire.h). A reader and a writer of their own, over a fixed buffer,
// whose reads and writes fail past its end: the meeting point does not
// link the game.
#include "meet_wire.h"
#include <cstring>
#include <ctime>
#include <sys/random.h>
#include "code_letters.h"

namespace {

// Turns a meet_message into bytes and back, and an invite number into typed text and back.
// meet_encode and meet_decode walk the same sequence of tests on the kind, so a field added to one
// must be added to the other at the same place. Both apply message_valid, the encoder before
// writing and the decoder after reading. The reader and writer keep a failure in ok, so a run of
// fields can be handled without testing each one, as long as ok is tested at the end.
struct meet_reader {
    const uint8_t *p;
    int left;
    bool ok;
    // Once a take fails, later ones return 0 as well, even a shorter one that would still fit. The
    // bytes 0x5f 0x3d give 0x5f3d.
    uint64_t take(int n) // n bytes as a big-endian number; 0 past the end
    {
        if (!ok || left < n) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < n; i++)
            v = v << 8 | p[i];
        p += n;
        left -= n;
        return v;
    }
};

struct meet_writer {
    uint8_t *p;
    int left;
    bool ok;
    // Writes the low n bytes of v, highest first, or none of them if they do not all fit.
    // put(0x5f3d, 2) writes 0x5f, then 0x3d.
    void put(uint64_t v, int n)
    {
        if (!ok || left < n) {
            ok = false;
            return;
        }
        for (int i = n - 1; i >= 0; i--)
            *p++ = (uint8_t)(v >> (8 * i));
        left -= n;
    }
};

const uint8_t MAGIC[4] = {'D', 'T', 'N', 'M'};

bool has_lans(uint8_t kind)
{
    return kind == MEET_REGISTER || kind == MEET_LOOKUP || kind == MEET_FOUND ||
           kind == MEET_PEER;
}

bool known_kind(uint8_t kind)
{
    return meet_is_request(kind) || kind == MEET_COOKIE || kind == MEET_REGISTERED ||
           kind == MEET_FOUND || kind == MEET_PEER || kind == MEET_UNKNOWN;
}

bool invite_valid(uint64_t invite) { return invite != 0 && invite <= MEET_INVITE_MASK; }

// none (all zero), or both an ip and a port
bool address_valid(const meet_address &a, bool required)
{
    // An ip without a port, or a port without an ip, falls through and is refused whether or not
    // the address is required.
    if (a.ip == 0 && a.port == 0)
        return !required;
    return a.ip != 0 && a.port != 0;
}

bool credential_valid(const char *text, int n)
{
    if (n < 0 || n > MEET_MOST_CREDENTIAL)
        return false;
    // Bytes above 0x7f fail either way: where char is signed they are negative and below 0x20,
    // where it is unsigned they exceed 0x7e.
    for (int i = 0; i < n; i++)
        if (text[i] < 0x20 || text[i] > 0x7e)
            return false;
    return true;
}

// Everything meet_decode checks of a message's values, for meet_encode too.
bool message_valid(const meet_message &m)
{
    if (!known_kind(m.kind))
        return false;
    if ((m.kind == MEET_LOOKUP || m.kind == MEET_REGISTERED || m.kind == MEET_UNKNOWN) &&
        !invite_valid(m.invite))
        return false;
    if (has_lans(m.kind)) {
        // The count has to be checked before the loop, which uses it to index lans.
        if (m.lan_count < 0 || m.lan_count > MEET_MOST_LANS)
            return false;
        for (int i = 0; i < m.lan_count; i++)
            if (!address_valid(m.lans[i], true))
                return false;
    }
    if ((m.kind == MEET_REGISTERED || m.kind == MEET_FOUND || m.kind == MEET_PEER) &&
        !address_valid(m.seen, true))
        return false;
    if ((m.kind == MEET_LOOKUP || m.kind == MEET_PEER) && !address_valid(m.relayed, false))
        return false;
    if (m.kind == MEET_FOUND) {
        if (!address_valid(m.turn, false))
            return false;
        // The bound keeps an unterminated array from being read past its end; it then measures 65,
        // which credential_valid refuses.
        int user = (int)strnlen(m.turn_user, sizeof m.turn_user);
        int password = (int)strnlen(m.turn_password, sizeof m.turn_password);
        if (!credential_valid(m.turn_user, user) || !credential_valid(m.turn_password, password))
            return false;
        if (m.turn.ip == 0 && (user || password)) // credentials only with a relay
            return false;
    }
    return true;
}

void put_address(meet_writer &w, const meet_address &a)
{
    w.put(a.ip, 4);
    w.put(a.port, 2);
}

meet_address take_address(meet_reader &r)
{
    meet_address a;
    a.ip = (uint32_t)r.take(4);
    a.port = (uint16_t)r.take(2);
    return a;
}

// Relies on message_valid having passed: n is then at most 64 and fits the single length byte.
void put_credential(meet_writer &w, const char *text)
{
    int n = (int)strnlen(text, MEET_MOST_CREDENTIAL + 1);
    w.put((uint64_t)n, 1);
    for (int i = 0; i < n; i++)
        w.put((uint8_t)text[i], 1);
}

// text needs room for MEET_MOST_CREDENTIAL + 1 characters, the last for the NUL.
void take_credential(meet_reader &r, char *text)
{
    int n = (int)r.take(1);
    if (n > MEET_MOST_CREDENTIAL) {
        r.ok = false;
        // Keeps the terminator below inside text; a length byte of 200 would otherwise put it far
        // outside.
        n = 0;
    }
    for (int i = 0; i < n; i++)
        text[i] = (char)r.take(1);
    text[n] = 0;
    // Length 4 with the bytes a, b, NUL, c gives strlen 2 and is refused. message_valid could not
    // notice, since it measures only up to the first NUL.
    if (r.ok && (int)strlen(text) != n) // a NUL inside
        r.ok = false;
}

} // namespace

bool meet_is_request(uint8_t kind)
{
    return kind == MEET_REGISTER || kind == MEET_LOOKUP || kind == MEET_LEAVE;
}

int meet_encode(const meet_message &m, uint8_t *out, int room)
{
    if (!message_valid(m))
        return -1;
    meet_writer w{out, room, true};
    for (uint8_t b : MAGIC)
        w.put(b, 1);
    w.put(MEET_VERSION, 1);
    w.put(m.kind, 1);
    w.put(m.nonce, 4);
    if (meet_is_request(m.kind) || m.kind == MEET_COOKIE)
        w.put(m.cookie, 8);
    if (m.kind == MEET_LOOKUP || m.kind == MEET_REGISTERED || m.kind == MEET_UNKNOWN)
        w.put(m.invite, 8);
    if (m.kind == MEET_REGISTERED) {
        w.put(m.lifetime, 2);
        put_address(w, m.seen);
    }
    if (m.kind == MEET_FOUND || m.kind == MEET_PEER)
        put_address(w, m.seen);
    if (has_lans(m.kind)) {
        w.put((uint64_t)m.lan_count, 1);
        for (int i = 0; i < m.lan_count; i++)
            put_address(w, m.lans[i]);
    }
    if (m.kind == MEET_LOOKUP || m.kind == MEET_PEER)
        put_address(w, m.relayed);
    if (m.kind == MEET_FOUND) {
        put_address(w, m.turn);
        put_credential(w, m.turn_user);
        put_credential(w, m.turn_password);
    }
    // The length is what the writer used up: a register with two LAN addresses takes 10 + 8 + 1 +
    // 12 = 31 bytes. On -1 for lack of room, out may already hold the first fields.
    return w.ok ? room - w.left : -1;
}

bool meet_decode(const uint8_t *in, int size, meet_message &m)
{
    // The size test comes first so that memcmp has its four bytes to read.
    if (!in || size < MEET_HEADER_BYTES || std::memcmp(in, MAGIC, 4) != 0)
        return false;
    meet_reader r{in + 4, size - 4, true};
    // Decoding into a zeroed local leaves m alone on failure and makes the fields this kind lacks
    // zero.
    meet_message t;
    std::memset(&t, 0, sizeof t);
    if (r.take(1) != (uint64_t)MEET_VERSION)
        return false;
    t.kind = (uint8_t)r.take(1);
    if (!known_kind(t.kind))
        return false;
    t.nonce = (uint32_t)r.take(4);
    if (meet_is_request(t.kind) || t.kind == MEET_COOKIE)
        t.cookie = r.take(8);
    if (t.kind == MEET_LOOKUP || t.kind == MEET_REGISTERED || t.kind == MEET_UNKNOWN)
        t.invite = r.take(8);
    if (t.kind == MEET_REGISTERED) {
        t.lifetime = (uint16_t)r.take(2);
        t.seen = take_address(r);
    }
    if (t.kind == MEET_FOUND || t.kind == MEET_PEER)
        t.seen = take_address(r);
    if (has_lans(t.kind)) {
        t.lan_count = (int)r.take(1);
        // The count byte can be as high as 255, so it must be refused here, before the loop writes
        // into lans; message_valid runs too late for that.
        if (t.lan_count > MEET_MOST_LANS)
            return false;
        for (int i = 0; i < t.lan_count; i++)
            t.lans[i] = take_address(r);
    }
    if (t.kind == MEET_LOOKUP || t.kind == MEET_PEER)
        t.relayed = take_address(r);
    if (t.kind == MEET_FOUND) {
        t.turn = take_address(r);
        take_credential(r, t.turn_user);
        take_credential(r, t.turn_password);
    }
    // Bytes left over after the last field refuse the message, just as missing ones do.
    if (!r.ok || r.left != 0 || !message_valid(t))
        return false;
    m = t;
    return true;
}

// ------------------------------------------------------------- the invite

std::string invite_text(uint64_t invite)
{
    std::string out;
    for (int i = 0; i < 12; i++) {
        if (i == 4 || i == 8)
            out += '-';
        // The first letter comes from bits 55 to 59, the last from bits 0 to 4. Invite 33 is 1 *
        // 32 + 1, so it reads AAAA-AAAA-AABB.
        out += CODE_LETTERS[(invite >> (55 - 5 * i)) & 31];
    }
    return out;
}

bool invite_parse(const char *text, uint64_t &invite)
{
    if (!text)
        return false;
    uint64_t v = 0;
    int n = 0;
    for (const char *c = text; *c; c++) {
        if (*c == '-')
            continue;
        char up = *c >= 'a' && *c <= 'z' ? (char)(*c - 'a' + 'A') : *c;
        const char *at = up ? std::strchr(CODE_LETTERS, up) : nullptr;
        // A thirteenth letter is refused before it is shifted in, so v never exceeds 60 bits.
        if (!at || n == 12)
            return false;
        v = v << 5 | (uint64_t)(at - CODE_LETTERS);
        n++;
    }
    if (n != 12 || v == 0)
        return false;
    invite = v;
    return true;
}

uint64_t invite_draw()
{
    for (int attempt = 0; attempt < 16; attempt++) {
        uint64_t v = 0;
        if (getrandom(&v, sizeof v, 0) != (ssize_t)sizeof v) {
            timespec ts;
            clock_gettime(CLOCK_MONOTONIC, &ts);
            v = ((uint64_t)ts.tv_nsec * 0x9e3779b97f4a7c15ull) ^ ((uint64_t)ts.tv_sec << 32) ^
                (uint64_t)(uintptr_t)&v;
        }
        v &= MEET_INVITE_MASK;
        // Tested after the mask, because a draw with only its top four bits set becomes zero
        // there.
        if (v)
            return v;
    }
    return 1; // sixteen zeros in a row from the OS: never in practice
}
