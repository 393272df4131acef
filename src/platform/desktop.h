// desktop.h - the player's desktop, left as it is: no monitor's mode is ever
// changed.
#ifndef DESKTOP_H
#define DESKTOP_H

#include "drawing.h"

// The primary monitor's place and size on the X screen (the whole screen
// when the server reports no monitors); false without a display.
bool primary_monitor(screen_area &monitor);
// Once set_gfx_mode has made the game's window: moves it onto the monitor
// without a frame and asks a window manager to show it full screen (with
// monitor NULL it stays where it is, a plain window); then raises it and
// gives it the keyboard.
void take_the_desktop(const screen_area *monitor);

#endif
