// net_host.h - the host of a network game: clients take joystick seats, and
// get every presented frame and every sound.
#ifndef NET_HOST_H
#define NET_HOST_H

#include <allegro.h>
#include "net_wire.h"

extern bool hosting;                       // --host
extern const char *hosting_error;          // why start_hosting could not
extern int host_port;                      // --port
extern char host_code[JOIN_CODE_MAX + 1]; // --code; a random one when empty
// Opens the port, prints where and how to join, and starts the network
// thread; false (with a line on standard error) when the port cannot be had.
bool start_hosting();
void stop_hosting(); // tells the clients the game is over
// The host's address, port and join code, in a corner of the title and the
// side selection: the shell hands it to the presentation as its overlay
// there (frame_overlay) when hosting; start_hosting sets its lines, and an
// address of NULL takes them away.
void draw_host_banner(BITMAP *dst);
void set_host_banner(const char *address, int port, const char *code);

#endif
