// The sound layer: effects overlap, music loops and stops, and every call is
// harmless without a device or a sound. A device never opened, or sounds never
// loaded, are seen in a new process.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <cstdlib>
#include <thread>
#include "harness.h"
#include "loader.h"
#include "sfx.h"

namespace {

// Channels now playing the effect.
int playing(Mix_Chunk *chunk)
{
    int n = 0;
    for (int ch = 0; ch < 16; ch++)
        n += Mix_Playing(ch) && Mix_GetChunk(ch) == chunk;
    return n;
}

class Sound : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        fmod_initialize();
        unload_packs();
        ASSERT_TRUE(load_real_packs());
        ASSERT_NE(sample[0], nullptr);
        silence();
    }
    void TearDown() override { silence(); }
    // Nothing left playing from before: every channel free, no music.
    static void silence()
    {
        Mix_HaltChannel(-1);
        stop_music(0);
        stop_music(1);
        Mix_HaltMusic();
    }
};

TEST_F(Sound, EveryObjectBecomesASoundAtItsVolume)
{
    for (int i = 0; i < 4; i++)
        EXPECT_NE(sample[i], nullptr) << "effect " << i;
    EXPECT_NE(music[0], nullptr);
    EXPECT_NE(music[1], nullptr);
    EXPECT_EQ(sample[4], nullptr);
    EXPECT_EQ(music[2], nullptr);
    EXPECT_EQ(Mix_VolumeChunk(sample[0], -1), 220 * MIX_MAX_VOLUME / 255);
    EXPECT_EQ(Mix_VolumeChunk(sample[3], -1), 180 * MIX_MAX_VOLUME / 255);
    // the pack's third and fifth objects are the music, at least 30 s each
    EXPECT_GE(Mix_MusicDuration(music[0]), 30.0);
    EXPECT_GE(Mix_MusicDuration(music[1]), 30.0);
    // effect 2 (the celebration) is the pack's fourth object, longer than the bomb's click
    EXPECT_GT(sample[2]->alen, sample[1]->alen * 5);
}

// Each effect and piece is made from its own object of the sound pack: the
// same length as that object decoded on its own, and not another's.
TEST_F(Sound, EachSoundComesFromItsObject)
{
    auto rw = [](int object) { return SDL_RWFromConstMem(data4[object].dat, (int)data4[object].size); };
    const struct {
        int effect, object;
    } effects[] = {{0, 0}, {1, 1}, {2, 3}, {3, 5}};
    for (const auto &e : effects) {
        Mix_Chunk *own = Mix_LoadWAV_RW(rw(e.object), 1);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(sample[e.effect]->alen, own->alen) << "effect " << e.effect;
        Mix_FreeChunk(own);
    }
    const struct {
        int piece, object, other;
    } pieces[] = {{0, 2, 4}, {1, 4, 2}};
    for (const auto &p : pieces) {
        Mix_Music *own = Mix_LoadMUS_RW(rw(p.object), 1), *other = Mix_LoadMUS_RW(rw(p.other), 1);
        ASSERT_NE(own, nullptr);
        ASSERT_NE(other, nullptr);
        ASSERT_NE(Mix_MusicDuration(own), Mix_MusicDuration(other)) << "the pieces differ";
        EXPECT_EQ(Mix_MusicDuration(music[p.piece]), Mix_MusicDuration(own)) << "music " << p.piece;
        Mix_FreeMusic(own);
        Mix_FreeMusic(other);
    }
}

TEST_F(Sound, OneEffectOverlapsItself)
{
    play_sound(0);
    play_sound(0);
    EXPECT_EQ(playing(sample[0]), 2);
}

TEST_F(Sound, MusicLoopsUntilStoppedAndStopsAtOnce)
{
    play_music(0);
    EXPECT_TRUE(Mix_PlayingMusic());
    stop_music(1); // stopping the other piece leaves this one alone
    EXPECT_TRUE(Mix_PlayingMusic());
    stop_music(0);
    EXPECT_FALSE(Mix_PlayingMusic());
    play_music(1); // the other starts, and a second start leaves it on
    play_music(1);
    EXPECT_TRUE(Mix_PlayingMusic());
    stop_music(0);
    EXPECT_TRUE(Mix_PlayingMusic());
    stop_music(1);
    EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(Sound, MusicPlaysOnWithoutEnd)
{
    // the loop count: -1 means for ever. Both pieces are sent to just before
    // their end: each plays on past it, from its start again.
    for (int piece : {0, 1}) {
        SCOPED_TRACE("music " + std::to_string(piece));
        play_music(piece);
        double length = Mix_MusicDuration(music[piece]);
        ASSERT_GT(length, 1.0);
        ASSERT_EQ(Mix_SetMusicPosition(length - 0.3), 0) << Mix_GetError();
        // however slowly the mixer runs here: wait until it is past the end
        bool past_the_end = false;
        for (int i = 0; i < 100 && !past_the_end; i++) {
            SDL_Delay(50);
            past_the_end = Mix_GetMusicPosition(music[piece]) < length - 1.0;
        }
        EXPECT_TRUE(past_the_end) << "the position went back to the start";
        EXPECT_TRUE(Mix_PlayingMusic()) << "still playing after the end";
        stop_music(piece);
    }
}

TEST_F(Sound, FullChannelsGiveTheOldestEffectsChannelAndKeepTheMusic)
{
    play_music(1);
    for (int i = 0; i < 16; i++) {
        play_sound(0);
        SDL_Delay(2); // distinct start times
    }
    EXPECT_EQ(playing(sample[0]), 16);
    // effects fill the channels in order, so channel 0 holds the oldest
    play_sound(3);
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_EQ(playing(sample[3]), 1);
    EXPECT_EQ(playing(sample[0]), 15);
    EXPECT_EQ(Mix_GetChunk(0), sample[3]);
}

TEST_F(Sound, CallsFromTwoThreadsAtOnce)
{
    std::thread timer([] {
        for (int i = 0; i < 200; i++)
            play_sound(i % 4);
    });
    for (int i = 0; i < 100; i++) {
        play_music(i % 2);
        stop_music(i % 2);
    }
    timer.join();
    EXPECT_FALSE(Mix_PlayingMusic());
}

void every_call_does_nothing_without_a_device()
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    fmod_initialize();
    unload_packs();
    ASSERT_TRUE(load_real_packs()); // the pack itself is fine
    EXPECT_EQ(sample[0], nullptr);
    EXPECT_EQ(music[0], nullptr);
    int frequency, channels;
    Uint16 format;
    EXPECT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 0); // no device open
    for (int i = 0; i < 4; i++)
        play_sound(i);
    play_music(0);
    play_music(1);
    stop_music(0);
    stop_music(1);
}

TEST(SoundWithoutDevice, EveryCallDoesNothing)
{
    IN_NEW_PROCESS(every_call_does_nothing_without_a_device());
}

void calls_on_empty_handles_do_nothing()
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fmod_initialize();
    unload_packs();
    stop_music(0);
    stop_music(1);
    play_sound(0);
    play_music(0);
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_FALSE(Mix_PlayingMusic());
}

// Shutdown after a failed start stops music that was never loaded.
TEST(SoundNeverLoaded, CallsOnEmptyHandlesDoNothing)
{
    IN_NEW_PROCESS(calls_on_empty_handles_do_nothing());
}

} // namespace
