// headless.h - what the programs that run the game's code without a display
// share: the screens' renderer (render_screens), the end-to-end tests'
// palette and the unit tests.
#ifndef DETONIX_HEADLESS_H
#define DETONIX_HEADLESS_H

// Allegro without a display, every picture in memory 32-bit in the channel
// order of the game on an X display (red, green, blue from the high byte
// down): the blends' carries between channels depend on that order, so every
// blend comes out as it does there. Load the packs after it.
void start_as_on_x();

// Lets go of every key, stick direction and joystick button.
void release_controls();

#endif
