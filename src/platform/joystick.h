// joystick.h - the game's own joystick driver: six seats, joy[0] .. joy[5],
// steering the places 3 to 8. A stick (a Linux joystick, jsN in /dev/input or
// /dev) takes the lowest free seat when it is found, at any screen, and keeps
// it until it is pulled out, which releases every axis and button of the seat
// at once. New sticks are looked for twice a second, from poll_joystick.
#ifndef JOYSTICK_H
#define JOYSTICK_H

enum { SEATS = 6 };
enum { STICK_FOLDERS = 2, STICK_NUMBERS = 32 }; // js0 .. js31 in each folder

extern const char *stick_folders[STICK_FOLDERS]; // where sticks are looked for
// How the driver asks a device whether it is a joystick (ioctl); the tests
// answer for the FIFOs that stand in for sticks.
extern int (*stick_ioctl)(int fd, unsigned long request, void *arg);
// The clock the looks for new sticks are timed by, in milliseconds; the
// tests move it on.
extern long long (*stick_clock)();

// In place of install_joystick: the driver above, installed through the
// library (poll_joystick and joy[] as ever); false if the library refuses.
bool install_sticks();
// The places 1 to 8 that the players see are the roster's slots 0 to 7 and
// the fighters' keytypes: 1 and 2 the keyboard's two layouts, 3 to 8 steered
// by the seats 0 to 5. Every conversion between them is one of these.
inline int place_of_slot(int slot) { return slot + 1; }
inline int slot_of_place(int place) { return place - 1; }
inline int seat_of_place(int place) { return place - 3; } // below 0: a keyboard's place
inline int place_of_seat(int seat) { return seat + 3; }

// A stick or a network player holds the seat.
bool seat_taken(int seat);

// A network player's seat: the lowest free one (not held by a stick), or -1
// when all six are taken. The three calls are safe from any thread.
int take_remote_seat();
// The network player's controls: x and y each -1, 0 or 1 (left and up are
// -1), buttons one bit each (bit 3 = the fourth button); shown in joy[seat]
// from the next poll_joystick on, exactly as a stick held so shows.
void feed_remote_seat(int seat, int x, int y, unsigned buttons);
// The seat is free again; every axis and button released at once (from the
// next poll).
void free_remote_seat(int seat);

#endif
