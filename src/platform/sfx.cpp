// sfx.cpp - sound effects and music by index, a thin layer over SDL2_mixer.
//
// Effects are decoded once into samples and mixed on sixteen channels. All
// of them share one priority, so when every channel is busy a new effect takes
// over the one that started longest ago. Music is streamed from the pack's
// memory on the mixer's music line, which effects never take; one piece plays
// at a time. Every call is safe from the main thread and the timer thread,
// and does nothing when there is no audio device or no sound.
#include <allegro.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <mutex>
#include "sfx.h"

Mix_Chunk *sample[10];
Mix_Music *music[10];
void (*sound_heard)(sound_call call, int num);
void (*sound_sent)(sound_call call, int num);

enum { CHANNELS = 16, EFFECT_GROUP = 1 };

static std::mutex sound_lock;
static bool audio_open;
static int music_on = -1; // the piece on the music line, or -1

void fmod_initialize()
{
    std::lock_guard<std::mutex> hold(sound_lock);
    if (audio_open || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    // 1024 frames a buffer (23 ms): an effect starts within a frame or so of
    // its cause. Smaller buffers start it sooner still but wake the mixer
    // more often, at more CPU; larger ones put it a frame or two behind
    // what is seen
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(CHANNELS);
    Mix_GroupChannels(0, CHANNELS - 1, EFFECT_GROUP);
    audio_open = true;
}

// One pack object (a whole sound file in memory) as a sample at a volume
// of 0..255.
static Mix_Chunk *sample_from(const DATAFILE &object, int volume)
{
    SDL_RWops *rw = SDL_RWFromConstMem(object.dat, (int)object.size);
    Mix_Chunk *chunk = rw ? Mix_LoadWAV_RW(rw, 1) : NULL;
    if (chunk)
        Mix_VolumeChunk(chunk, volume * MIX_MAX_VOLUME / 255);
    return chunk;
}

// One pack object as music streamed from the object's memory, which stays
// loaded for the whole run.
static Mix_Music *music_from(const DATAFILE &object)
{
    SDL_RWops *rw = SDL_RWFromConstMem(object.dat, (int)object.size);
    return rw ? Mix_LoadMUS_RW(rw, 1) : NULL;
}

void create_sounds(DATAFILE *pack)
{
    std::lock_guard<std::mutex> hold(sound_lock);
    if (!audio_open)
        return;
    sample[0] = sample_from(pack[0], 220); // explosion
    sample[1] = sample_from(pack[1], 180); // bomb laid
    music[0] = music_from(pack[2]);        // title music
    sample[2] = sample_from(pack[3], 180); // celebration
    music[1] = music_from(pack[4]);        // round music
    sample[3] = sample_from(pack[5], 180); // bonus picked up
}

void play_sound(int sound_num)
{
    if (sound_heard)
        sound_heard(PLAY_SOUND, sound_num);
    if (sound_sent)
        sound_sent(PLAY_SOUND, sound_num);
    std::lock_guard<std::mutex> hold(sound_lock);
    Mix_Chunk *chunk = sample[sound_num];
    if (!audio_open || !chunk)
        return;
    if (Mix_PlayChannel(-1, chunk, 0) < 0) {
        int oldest = Mix_GroupOldest(EFFECT_GROUP);
        if (oldest >= 0)
            Mix_PlayChannel(oldest, chunk, 0);
    }
}

void play_music(int sound_num)
{
    if (sound_heard)
        sound_heard(PLAY_MUSIC, sound_num);
    if (sound_sent)
        sound_sent(PLAY_MUSIC, sound_num);
    std::lock_guard<std::mutex> hold(sound_lock);
    if (!audio_open || !music[sound_num])
        return;
    if (music_on == sound_num && Mix_PlayingMusic())
        return; // already on: it goes on looping
    if (Mix_PlayMusic(music[sound_num], -1) == 0)
        music_on = sound_num;
}

void stop_music(int sound_num)
{
    if (sound_heard)
        sound_heard(STOP_MUSIC, sound_num);
    if (sound_sent)
        sound_sent(STOP_MUSIC, sound_num);
    std::lock_guard<std::mutex> hold(sound_lock);
    if (!audio_open || !music[sound_num] || music_on != sound_num)
        return;
    Mix_HaltMusic();
    music_on = -1;
}
