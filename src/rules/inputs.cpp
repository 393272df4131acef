// inputs.cpp - the round's control tick and movement tick.
#include "detonix.h"
#include "inputs.h"
#include "AI.h"

void keyboard()
{
    // steering is computed for every computer slot, even one out of the
    // round; only fighters in play ever read it
    for (int i = 0; i < 8; i++)
        if (detonix[i].computer_player)
            AI_calculation(&detonix[i]);
    poll_joystick();
    for (int i = 0; i < 8; i++)
        if (!detonix[i].dead && !detonix[i].deadanim)
            detonix[i].keyscan();
}

void moveeffect()
{
    for (int i = 0; i < 8; i++)
        if (!detonix[i].dead && !detonix[i].deadanim)
            detonix[i].move();
}
