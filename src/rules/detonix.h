// detonix.h - one fighter: controls, spawn, walking, bombs, drawing, death.
#ifndef DETONIX_H
#define DETONIX_H

#include <allegro.h>
#include "bomb.h"

// ------------------------------------------------------------------ types

class DETONIX {
public:
    bool computer_player;
    int AI_TARGET;      // slot of the fighter a computer player hunts
    int AI_WAIT;        // control ticks left to stand still after fleeing
    int AI_LASTX;       // cell when it last changed (stuck detection)
    int AI_LASTY;
    int AI_LAST_COUNT;  // hunting ticks left before a stuck fighter bombs
    int myscore;        // rounds won in this match
    char keytype;       // 0 computer, 1-2 keyboard layouts, 3-8 joysticks 0-5
    bool dead;          // out of the round
    bool deadanim;      // hit; the death sequence runs
    BITMAP *image[20];  // sprite frames of its colour set (not owned)
    double bx;          // drawing position in buffer pixels
    double by;
    int xr;             // the cell it stands on or walks to
    int yr;
    bool enable_key;    // at rest: the next step may be requested
    bool space_lock;    // bomb control held since it was last seen released
    BOMB bomb[15];      // live ones first, newest in slot 0
    volatile char c_L;  // the computer's virtual controls (1 = held)
    volatile char c_R;
    volatile char c_U;
    volatile char c_D;
    volatile char c_B;

    // Where each control is read; a control is held while its byte is non-zero.
    struct keymap {
        volatile char *key_L;
        volatile char *key_R;
        volatile char *key_U;
        volatile char *key_D;
        volatile char *key_B;
    };
    struct keymap keymap;

    struct status {
        int maxbomb;      // bombs allowed at once (capped at 5 when drawn)
        int currentbomb;  // bombs live now
        int bombskill;    // flame strength (capped at 4 when drawn)
        double moveskill; // pixels per move tick (capped at 3.0 when drawn)
    };
    struct status status;

    // Round start on cell (xc, yc); keytypes picks the control row.
    void initialize(int xc, int yc, bool computer, char keytypes);
    // Bricks on the fighter's cell and its four neighbours become floor.
    void clear_nearmatris();
    // Move tick (8 ms): glide towards the cell.
    void move();
    // Control tick (30 ms): lay a bomb, request a step.
    void keyscan();
    // Round frame: caps, sprite or death sequence, boxed-in bubble.
    void render(BITMAP *buffer);

private:
    friend struct detonix_probe; // lets the tests read and set the walking state

    int imagecount; // walking phase 0..7; the death counter while dying
    int imageway;   // facing: 0 down, 1 up, 2 left, 3 right
    int count;      // pixel steps since the phase last advanced
};

// ---------------------------------------------------------------- globals

extern DETONIX detonix[8]; // slot i of the roster is detonix[i]

#endif
