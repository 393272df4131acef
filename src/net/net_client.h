// net_client.h - a client of a network game: the whole run of a game started
// with --join.
#ifndef NET_CLIENT_H
#define NET_CLIENT_H

#include <allegro.h>
#include <cstddef>
#include <cstdint>
#include "net_wire.h"

extern char join_host[256]; // --join HOST[:PORT] ([ADDRESS]:PORT), the host alone
extern bool join_ipv6;      // HOST is an IPv6 address, which the game cannot reach
extern int join_port;
extern char join_code[JOIN_CODE_MAX + 1]; // --code
int play_as_client(); // returns the exit status
extern int client_seat; // the joystick seat the host gave it (place - 3); -1 before
// What a client adds over the host's frame of the title or the side
// selection, on its own screen alone (the frame itself stays the host's):
// its place, on the title the keys that pass it from this machine, and on
// the side selection "you" beside its own row.
void draw_client_lines(BITMAP *dst, int screen);
// A frame, a sound or word that it is there from the host, checked whole
// before use: a newer frame is shown, a sound played; false for anything
// else.
bool host_message_in(const uint8_t *data, size_t n);
void forget_frames(); // as before the first frame

#endif
