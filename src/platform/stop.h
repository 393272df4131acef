// stop.h - SIGTERM, SIGINT, SIGHUP and SIGQUIT end the game from any screen (a
// thread of their own), by the signal itself.
#ifndef STOP_H
#define STOP_H

void catch_stop_signals(); // first thing at start-up, before any thread
// Run on the signals' own thread once a stop signal has come, before the
// game ends by it: what must not outlive the game (the router's mapping).
extern void (*on_stop_signal)();
// A crash ends the game by the system's own action, not the library's
// shutdown; right after allegro_init, which installs that shutdown.
void leave_crashes_to_the_system();

#endif
