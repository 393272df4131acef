// main.h - the shell: start-up, the back buffer, the scene flags, the round
// frame and the referee, the match and the title menu. Every other module
// declares what it shares in a header of its own (HACKING.md maps them).
#ifndef MAIN_H
#define MAIN_H

#include <allegro.h>
#include <atomic>
#include <ctime>

extern int scrW; // the size of the game's window (the screen); every frame
extern int scrH; // is stretched onto its 4 : 3 frame (picture_frame)

// Scene flags: written on one thread, polled on the other.
// Raising one also wakes the main thread's wait at once, so that wait can
// sleep until then instead of polling.
struct scene_flag : std::atomic<bool> {
    scene_flag() : std::atomic<bool>(false) {}
    bool operator=(bool raised);
};
extern scene_flag quitscene;  // the current scene has finished
extern scene_flag quitmaster; // the running match is to end
extern scene_flag quitall;    // the program is to end
// The main thread's wait in the scene pattern: returns once flag (or other)
// is raised, sleeping until then.
void wait_for(const scene_flag &flag, const scene_flag *other = NULL);
extern int game_round;               // round number shown on the round card

extern BITMAP *buffer; // the 630 x 450 back buffer every screen is drawn into

// How the main thread pauses (rest); the tests swap it for a recorder.
extern void (*wait_ms)(unsigned int ms);
// The clock every srand seed is taken from (time); the tests swap it to
// record a round's seeds and to play the round again from them.
extern time_t (*seed_clock)(time_t *t);

int _mangled_main();
void init();
void deinit();
// Gives every picture of the packs, and the game's own, its name in the
// drawing steps; once the packs are loaded, on both sides alike.
void name_pictures();
// Round frame (25 ms handler) and the referee.
void render_ingame();
void round_frame(); // its drawing, the flame and bonus checks (rules), unpresented
void render_detonix(int slot);
bool check_dead(int slot);
void check_bonus(int slot);
int check_winner(); // 40 going on, 50 no winner, else the winner's slot

// Match: rounds, scoring and finale (main thread).
void play_match();
void setup_round();       // music, arena, fighters, round card
bool run_round();         // the round's handlers until decided; false on ESC
void finish_round();      // score, no-winner card, celebration
void show_round();
int check_finale();       // slot that reached the winning score, or 50
void render_winner(int type);

// Title menu (25 ms handler) and the front-end loop.
void render_menu();
void front_end_loop();
// The front-end screen the presented frames are of, which a network host
// tells its clients: set by the front-end loop around the title and the side
// selection, SCREEN_OTHER the rest of the time.
enum { SCREEN_OTHER, SCREEN_TITLE, SCREEN_SIDES, SCREEN_KINDS };
extern std::atomic<int> front_screen;

#endif
