// meet_wire.h - the meeting point's messages, shared by the game and the
// meeting point (detonix-meet), and the invite's text. Every message is
// encoded by meet_encode and decoded by meet_decode, which checks every read,
// every size and every value, and fills nothing when any fails. What one
// encodes the other accepts, and nothing else: meet_encode refuses a message
// meet_decode would.
//
// Bytes, big-endian: "DTNM", version, kind, nonce (4); a request (register,
// lookup, leave) then its cookie (8); then what its kind carries (see
// meet_message). An address is its ip (4) and port (2); none is all zero,
// and any other has both. LAN addresses: a count (0..MEET_MOST_LANS), then
// each. A credential: its length (0..MEET_MOST_CREDENTIAL), then its bytes,
// printable ASCII.
#ifndef MEET_WIRE_H
#define MEET_WIRE_H

#include <cstdint>
#include <string>

const int MEET_PORT = 24381;
const int MEET_VERSION = 1;
const int MEET_MOST_LANS = 4;
const int MEET_MOST_CREDENTIAL = 64; // bytes of a relay user or password, at most
const int MEET_HEADER_BYTES = 10;    // magic, version, kind, nonce
const int MEET_REQUEST_BYTES = 18;   // and a request's cookie; a cookie's reply is as long
const int MEET_MOST_BYTES = 10 + 6 + 1 + 6 * 4 + 6 + 2 + 2 * 64; // the longest: found

struct meet_address {
    uint32_t ip;   // host byte order; 0 = none
    uint16_t port; // host byte order
};
enum meet_kind : uint8_t {
    MEET_REGISTER = 'r', MEET_LOOKUP = 'l', MEET_LEAVE = 'x',  // requests
    MEET_COOKIE = 'c', MEET_REGISTERED = 'R', MEET_FOUND = 'F', MEET_PEER = 'P',
    MEET_UNKNOWN = 'U'
};
struct meet_message {
    uint8_t kind;             // a meet_kind
    uint32_t nonce;           // the request's, in its reply
    uint64_t cookie;          // requests (0 = none yet), and the cookie's reply
    uint64_t invite;          // LOOKUP, REGISTERED, UNKNOWN: 60 bits, never 0
    uint16_t lifetime;        // REGISTERED: seconds
    meet_address seen;        // REGISTERED, FOUND: the host as seen; PEER: the client as seen
    int lan_count;            // REGISTER, LOOKUP, FOUND, PEER
    meet_address lans[MEET_MOST_LANS];
    meet_address relayed;     // LOOKUP, PEER: the client's relay address (ip 0 = none)
    meet_address turn;        // FOUND: the relay server (ip 0 = none)
    char turn_user[MEET_MOST_CREDENTIAL + 1];     // FOUND, NUL-ended; empty without a relay
    char turn_password[MEET_MOST_CREDENTIAL + 1];
};

// The bytes of m in out (room bytes), or -1 when they do not fit or m is not
// a message meet_decode would take. Fields its kind does not carry are not
// read.
int meet_encode(const meet_message &m, uint8_t *out, int room);
// All or nothing: m untouched on failure; on success, the fields its kind
// does not carry are zero.
bool meet_decode(const uint8_t *in, int size, meet_message &m);
bool meet_is_request(uint8_t kind);

// An invite as shown: 12 of CODE_LETTERS, 4-4-4 ("K7Q2-X9AB-M4TR"), five
// bits each, the highest first (bits above the 60th are not shown).
std::string invite_text(uint64_t invite);
// An invite as typed: with or without dashes, either case, exactly 12 of
// CODE_LETTERS; false (invite untouched) otherwise, or for 0.
bool invite_parse(const char *text, uint64_t &invite);
uint64_t invite_draw(); // 60 random bits (from the OS), never 0
const uint64_t MEET_INVITE_MASK = (1ull << 60) - 1;

#endif
