// net_router.h - the home router's door for a host: its UDP port mapped to
// this machine through UPnP IGD (miniupnpc), else NAT-PMP (libnatpmp), and
// the router's public address read. It runs on a thread of its own beside
// the game: nothing waits for the router. The mapping is leased for at most
// ROUTER_LEASE_S and renewed at half of that; it is removed on every way out
// (router_close: the host's end, the stop signals, the process's exit), and
// after a crash its lease runs out by itself.
//
// What it learns it prints on standard output, one line each:
//   "Players on the internet join with: detonix --join PUBLIC:PORT --code CODE"
//   or why players on the internet cannot join, and what to do.
#ifndef NET_ROUTER_H
#define NET_ROUTER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum {
    ROUTER_LEASE_S = 3600, // a mapping's lease (DETONIX_ROUTER_LEASE: fewer seconds)
};

extern bool ask_router; // false: --no-router, a LAN party

// Starts asking the router to forward UDP `port` to this machine (nothing
// when ask_router is false). `code` is the join code as shown.
void router_open(int port, const char *code);
// Removes the mapping, if one was made, within about a second; waits that
// long at most for an answer still under way. Safe to call again, and from
// the signal thread.
void router_close();
// The public address and port, once the router gave them ("" before).
std::string router_public();

// The machine's IPv4 addresses for players on the same network: that of the
// interface with the default route first, other interfaces after, those of
// VPNs and containers last (the loopback one when there is none).
std::vector<std::string> lan_addresses();

// An address (network order) no one on the internet can reach: private,
// shared (carrier-grade NAT, 100.64.0.0/10), loopback, link-local, none.
bool private_or_shared(uint32_t address);

#endif
