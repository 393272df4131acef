// inputs.h - the round's control and movement ticks.
#ifndef INPUTS_H
#define INPUTS_H

void keyboard();   // 30 ms: computer steering, joysticks, every keyscan
void moveeffect(); // 8 ms: every fighter in play glides towards its cell

#endif
