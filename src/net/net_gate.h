// net_gate.h - the host's gate: every datagram that reaches the host's port
// passes here before ENet reads any of it (ENet's intercept hook, on the
// network thread), so that a stranger costs the host a fixed, small amount.
//
// - A knock is answered with a ticket, never larger than the knock; only a
//   handshake that carries its sender's ticket reaches ENet, so a sender
//   that does not read what is sent to its address (a forged one) makes no
//   handshake.
// - An address has at most GATE_JOINING_PER_ADDRESS handshakes and joins
//   under way at once; a handshake not finished in HALF_OPEN_MS is dropped.
// - Before it has passed the join code a peer may send ENet's own commands
//   and one message the size of a join; once joined, its controls too. A
//   command that ENet would hold back for later (sequenced ahead of what it
//   has) is never let through, nor fragments, nor unsequenced commands.
// - Every sender has a share of datagrams a second. One that goes on past it
//   is dropped by the kernel itself for BLOCK_MS (a socket filter), and so
//   is an address whose senders together do: a flood costs the host's
//   network thread next to nothing. A peer so blocked is let go.
#ifndef NET_GATE_H
#define NET_GATE_H

#include <cstddef>
#include <cstdint>
#include "siphash.h" // the tickets' keyed hash

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

enum {
    GATE_JOINING_PER_ADDRESS = 2, // handshakes and joins under way at once
    HALF_OPEN_MS = 1500,          // a handshake not finished by then is dropped
    GATE_COMMANDS_PER_DATAGRAM = 32,
    GATE_SHARE = 400,            // a sender's datagrams a second (with commands: see cost)
    GATE_STRIKES = 300,          // a sender's datagrams dropped in a second before it is blocked
    GATE_ADDRESS_STRIKES = 1000, // an address's, all its senders together
    BLOCK_MS = 30000,
    WRONG_CODES_A_MINUTE = 5,    // an address's refused joins before it is ignored
    IGNORED_MS = 600000,
    GATE_BLOCKS = 64,            // senders and addresses the kernel drops at once
    GATE_BANS = 64,              // addresses sent away in one game
};

// What the gate has done since it opened; read on the network thread (or
// after it has stopped).
struct gate_counts {
    long passed;   // datagrams handed on to ENet
    long dropped;  // datagrams dropped here
    long tickets;  // knocks answered
    long blocks;   // senders and addresses handed to the kernel to drop
};
extern gate_counts gate_seen;

// Takes the host's link (before its thread starts): a new secret for the
// tickets, ENet's intercept, and the kernel's filter. False when the
// kernel refuses the filter (the gate works without it, at a higher cost).
bool gate_open(ENetHost *link);
void gate_close(); // after the thread has stopped
// The peer has passed the join code, or no longer has (it is let go).
void gate_joined(ENetPeer *peer, bool joined);
// A join from the address (network order) refused: a wrong code, or other
// packs, version or no place. False once the address has had its share
// within a minute: it is ignored from now on for IGNORED_MS.
bool gate_wrong_code(uint32_t address);
// The address may not join again until the host's game ends: it gets no
// ticket and no handshake. Its peers here now are not cut off, so that the
// host's goodbye reaches them.
void gate_ban(uint32_t address);
// Once a pass of the network thread: handshakes past HALF_OPEN_MS are
// dropped, blocks that have run out are lifted.
void gate_tick(long now_ms);

// Our datagrams outside ENet other than knocks (a meeting point's, and the
// probes of a path found through one: "DTN" first) go here when it is set,
// at a datagram of the sender's share each; it returns true when it took
// one, which is then dropped.
extern bool (*gate_side_door)(ENetHost *link, uint32_t address, uint16_t port,
                              const uint8_t *data, size_t n);

// The verdict on one datagram from address:port (network order, host
// order), as the intercept takes it: 1 dropped (or answered here), 0 handed
// on to ENet. The intercept's whole work, callable without a socket.
int gate_datagram(ENetHost *link, uint32_t address, uint16_t port, const uint8_t *data,
                  size_t n, long now_ms);

// The ticket the gate expects from address:port now (for the tests).
uint32_t gate_ticket(uint32_t address, uint16_t port, long now_ms);

#endif
