// net_link.h - the transport: one UDP port through ENet; channel 0 is reliable
// and ordered, channel 1 unreliable and sequenced.
#ifndef NET_LINK_H
#define NET_LINK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include "net_wire.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetAddress ENetAddress;
enum { NET_DEFAULT_PORT = 24380, CHANNEL_SURE = 0, CHANNEL_FAST = 1, NET_CHANNELS = 2 };

long net_clock(); // milliseconds, from an arbitrary start, never going back
std::string address_text(const ENetAddress &a); // "192.168.1.20:24380"
bool net_start();                                           // ENet, once
ENetHost *open_port(int port, int peers, size_t most_packet); // a host's port
ENetHost *open_link(size_t most_packet);                    // a client's end
// False when ENet does not take the message (too large, or out of memory).
bool send_to(ENetPeer *peer, int channel, const wire_writer &w);
// A client's knock at the host's port (see encode_knock), before ENet's
// handshake, and the host's answer: ticket_in reads what has come to the
// link's socket, true once the ticket is among it. get_ticket knocks every
// KNOCK_AGAIN_MS until the ticket comes or ms have passed.
enum { KNOCK_AGAIN_MS = 250 };
void knock(ENetHost *link, const ENetAddress &host);
bool ticket_in(ENetHost *link, const ENetAddress &host, uint32_t &ticket);
bool get_ticket(ENetHost *link, const ENetAddress &host, int ms, uint32_t &ticket);
// Waits until the link has something to read, or `wake` (an eventfd; -1
// for none) is written, or ms have passed.
void wait_on(ENetHost *link, int wake, int ms);

#endif
