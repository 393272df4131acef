// meet_server.h - the meeting point's tables and limits (detonix-meet),
// without a socket: a datagram and the time in, the replies out. meet_main
// owns the socket and the clock.
//
// - A request whose cookie is not the one its address has (a keyed hash of
//   ip, port and the minute; this minute's and the last one's hold) gets the
//   cookie, 18 bytes, never more than it came with, and leaves nothing
//   behind: a forged sender costs a reply its own size and no memory.
// - register: a host's address as seen keys its registration; a new one
//   draws an invite that no live one has, a repeated one renews it (the same
//   invite); either is answered `registered`. It ends MEET_LIFETIME_S after
//   its last renewal, or at once on `leave` (which has no reply).
// - lookup: a live invite is answered `found` (the host's address as seen,
//   its LAN addresses, the relay and its credentials), and the host is sent
//   `peer` (the client's address as seen, LAN and relay addresses); any
//   other is answered `unknown`.
// - Each address (ip) has requests at MEET_REQUESTS_A_SECOND (a burst of
//   MEET_REQUEST_BURST), MEET_REGISTERS_A_MINUTE new registrations and
//   MEET_LIVE_PER_ADDRESS live ones; past MEET_UNKNOWN_A_MINUTE unknown
//   invites in a minute it is ignored for MEET_IGNORED_MS. What is past a
//   limit is dropped without an answer.
// - Every table has a fixed size: MEET_MOST_REGISTRATIONS, and
//   MEET_SOURCES addresses (a new one takes the place of the one longest
//   unheard, one without live registrations or a penalty first). A full
//   table refuses a new registration; nothing grows with traffic.
#ifndef MEET_SERVER_H
#define MEET_SERVER_H

#include <cstddef>
#include <cstdint>
#include "meet_wire.h"

enum {
    MEET_LIFETIME_S = 30,
    MEET_MOST_REGISTRATIONS = 65536,
    MEET_SOURCES = 16384,         // addresses whose limits are kept (4 live each fill the table)
    MEET_SOURCE_WAYS = 8,         // places an address may take in the table
    MEET_REQUESTS_A_SECOND = 10,  // every request of an address with its cookie
    MEET_REQUEST_BURST = 20,
    MEET_REGISTERS_A_MINUTE = 10, // new registrations (renewals are requests)
    MEET_LIVE_PER_ADDRESS = 4,
    MEET_UNKNOWN_A_MINUTE = 10,   // unknown invites looked up; one more is ignored
    MEET_IGNORED_MS = 600000,
    MEET_SWEEP_STEP = 1024,       // registrations looked at for expiry a tick
    MEET_COOKIE_MS = 60000,       // a cookie holds for this minute and the next
};

// What the meeting point has done since it started.
struct meet_counts {
    long datagrams, malformed; // every datagram; those not a request it takes
    long cookies;              // requests answered with a cookie only
    long registered, renewed, left, expired;
    long found, unknown;
    long limited;  // requests dropped past an address's limits
    long refused;  // new registrations refused: its address has its share, or the table is full
    long ignored;  // datagrams from an ignored address
    long live;     // registrations live now
};
extern meet_counts meet_seen;

// A datagram to send.
struct meet_reply {
    meet_address to;
    int size;
    uint8_t bytes[MEET_MOST_BYTES];
};

// Starts again, every table empty, a new cookie key. turn: the relay handed
// out with `found` (ip 0: none), turn_secret its shared secret (NULL: none).
void meet_server_start(meet_address turn, const char *turn_secret);
// One datagram from an address: up to two replies in out, their count
// returned. note, when not NULL, gets one line to print for a new
// registration and for a leave ("" otherwise).
int meet_server_datagram(meet_address from, const uint8_t *data, int size, long now_ms,
                         meet_reply out[2], char note[128]);
// Registrations past their time removed, MEET_SWEEP_STEP of them a call.
void meet_server_tick(long now_ms);
// The cookie an address must send back at now_ms.
uint64_t meet_server_cookie(meet_address from, long now_ms);
// The bytes every table of the meeting point takes, all of it, always.
size_t meet_server_bytes();

// Relay credentials of coturn's shared-secret scheme (use-auth-secret):
// user "<unix_now + 86400>:<name>" (name: 8 random hex digits when NULL),
// password the base64 of HMAC-SHA1 of the user under the secret. False
// when the library fails.
bool meet_credentials(const char *secret, long unix_now, const char *name,
                      char user[MEET_MOST_CREDENTIAL + 1], char password[MEET_MOST_CREDENTIAL + 1]);

#endif
