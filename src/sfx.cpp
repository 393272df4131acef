// sfx.cpp - sound effects and music by index, a thin layer over SDL2_mixer.
//
// Sixteen channels: 0 and 1 are kept for the two pieces of music, 2..15 take
// effects. All effects share one priority, so when every effect channel is
// busy a new effect takes over the one that started longest ago; the music
// channels are never taken. Every call is safe from the main thread and the
// timer thread, and does nothing when there is no audio device or no sound.
#include <SDL.h>
#include <SDL_mixer.h>
#include <mutex>
#include "main.h"

Mix_Chunk *sample[10];
Mix_Chunk *music[10];

enum { CHANNELS = 16, MUSIC_CHANNELS = 2, EFFECT_GROUP = 1 };

static std::mutex sound_lock;
static bool audio_open;

void fmod_initialize()
{
    std::lock_guard<std::mutex> hold(sound_lock);
    if (audio_open || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(CHANNELS);
    Mix_ReserveChannels(MUSIC_CHANNELS);
    Mix_GroupChannels(MUSIC_CHANNELS, CHANNELS - 1, EFFECT_GROUP);
    audio_open = true;
}

// One pack object (a whole sound file in memory) as a playable chunk.
static Mix_Chunk *chunk_from(const DATAFILE &object, int volume)
{
    SDL_RWops *rw = SDL_RWFromConstMem(object.dat, (int)object.size);
    Mix_Chunk *chunk = rw ? Mix_LoadWAV_RW(rw, 1) : NULL;
    if (chunk && volume >= 0)
        Mix_VolumeChunk(chunk, volume * MIX_MAX_VOLUME / 255);
    return chunk;
}

void create_sounds(DATAFILE *pack)
{
    std::lock_guard<std::mutex> hold(sound_lock);
    if (!audio_open)
        return;
    sample[0] = chunk_from(pack[0], 220); // explosion
    sample[1] = chunk_from(pack[1], 180); // bomb laid
    music[0] = chunk_from(pack[2], -1);   // title music
    sample[2] = chunk_from(pack[3], 180); // celebration
    music[1] = chunk_from(pack[4], -1);   // round music
    sample[3] = chunk_from(pack[5], 180); // bonus picked up
}

void play_sound(int sound_num)
{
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
    std::lock_guard<std::mutex> hold(sound_lock);
    Mix_Chunk *chunk = music[sound_num];
    if (!audio_open || !chunk)
        return;
    if (Mix_Playing(sound_num) && Mix_GetChunk(sound_num) == chunk)
        return; // already on: it goes on looping
    Mix_PlayChannel(sound_num, chunk, -1);
}

void stop_music(int sound_num)
{
    std::lock_guard<std::mutex> hold(sound_lock);
    if (!audio_open || !music[sound_num])
        return;
    Mix_HaltChannel(sound_num);
}
