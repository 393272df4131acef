// net_meet.h - the game's side of invites: a host registers with a meeting
// point (detonix-meet) and gets an invite; a client looks the invite up and
// finds a path to the host: the same LAN, the internet (the host's address
// as the meeting point sees it, with holes punched by both sides sending at
// once), or a relay. Both sides speak from the game's own UDP port.
#ifndef NET_MEET_H
#define NET_MEET_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <enet/enet.h>
#include "net_turn.h"

enum {
    MEET_ASK_AGAIN_MS = 250,  // a request unanswered is sent again
    MEET_ANSWER_MS = 1500,    // a meeting point silent this long is not there
    MEET_RENEW_MS = 10000,    // a host renews its invite this often
    PUNCH_MS = 2000,          // no path answers in this time: the relay
    PUNCH_EVERY_MS = 100,     // probes sent this often on every path
    PUNCH_FOR_MS = 4000,      // a host probes towards a client this long
    PUNCH_TARGETS = 8,        // clients a host probes towards at once
};

// Where the meeting point is: --meet, else DETONIX_MEET, else the line
// "meet = HOST[:PORT]" of the settings file beside the kept choices.
extern char meet_server[256];
extern uint64_t join_invite; // --invite (0: none)
bool take_meet_server(const char *value); // HOST or HOST:PORT
// Fills meet_server from the environment or the settings file when no
// option gave it.
void find_meet_server(const std::string &settings_folder);

// --- the host, on its network thread (start and stop on the main thread)

// Resolves the meeting point; false, with why, when it cannot be.
bool meet_host_start(std::string &why);
void meet_host_tick(ENetHost *link, long now);
// A datagram outside ENet from the gate: a probe (answered) or the meeting
// point's; false when it is neither.
bool meet_host_datagram(ENetHost *link, uint32_t address, uint16_t port, const uint8_t *data,
                        size_t n);
void meet_host_stop(ENetHost *link); // the invite ends at once
void meet_host_leave(ENetHost *link); // the same, from a stop signal's thread
std::string meet_invite();           // as shown, "" until registered
bool meet_code_matches(const char *code); // the invite typed as a join code

// --- the client, before it connects

struct meet_path {
    ENetAddress to;      // where ENet connects: the host, or the relay's shim
    const char *how;     // "the same network", "the internet", "the relay"
    long took_ms;        // from the first look-up
};
// Looks the invite up and finds a path, from the link's socket; uses relay
// when nothing else answers. Empty on success, else why, for the player.
std::string meet_find_path(ENetHost *link, uint64_t invite, meet_path &path, turn_relay &relay);

#endif
