// sfx.h - sound effects and music by index, over SDL2_mixer.
#ifndef SFX_H
#define SFX_H

#include <allegro.h>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

enum { SOUND_EFFECTS = 4, MUSIC_PIECES = 2 }; // the only sounds there are
extern Mix_Chunk *sample[10]; // effects 0 .. SOUND_EFFECTS - 1
extern Mix_Music *music[10];  // music 0 (title) and 1 (round), played from the pack's memory

// Sees every call below as it is made, device or not (the tests record them
// here, as wait_ms records the pauses); none by default.
enum sound_call { PLAY_SOUND, PLAY_MUSIC, STOP_MUSIC };
extern void (*sound_heard)(sound_call call, int num);
// The same for a network host, which passes every call on to its clients.
extern void (*sound_sent)(sound_call call, int num);

void fmod_initialize();
void create_sounds(DATAFILE *pack); // load_sounds' second half: sfx.dat's objects
void play_sound(int sound_num);
void play_music(int sound_num);
void stop_music(int sound_num);

#endif
