// What the sound pack holds: every object decodes from memory as the sound
// layer loads it, lasts about as long as the event it marks, is loud enough
// to hear, and the two pieces of music loop without a click or a jump in
// level where the end meets the start.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "harness.h"
#include "loader.h"
#include "sfx.h"

namespace {

enum { EXPLOSION = 0, BOMB_LAID = 1, TITLE_MUSIC = 2, CELEBRATION = 3, ROUND_MUSIC = 4,
       BONUS = 5 };

// A sound decoded whole into the mixer's format, both channels averaged.
struct Decoded {
    int rate = 0;
    std::vector<double> samples;
    double seconds() const { return (double)samples.size() / rate; }
    double peak() const
    {
        double p = 0;
        for (double s : samples)
            p = std::max(p, std::fabs(s));
        return p;
    }
    // Root mean square of `count` samples from `from`.
    double rms(size_t from, size_t count) const
    {
        double sum = 0;
        for (size_t i = from; i < from + count; i++)
            sum += samples[i] * samples[i];
        return std::sqrt(sum / count);
    }
};

SDL_RWops *object_bytes(int object)
{
    return SDL_RWFromConstMem(data4[object].dat, (int)data4[object].size);
}

// Loud enough to hear over the game: a peak at a quarter of full scale.
const double AUDIBLE = 32768 / 4;

class SoundPack : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(data4, nullptr);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
        Uint16 format;
        Mix_QuerySpec(&rate, &format, &channels);
        ASSERT_EQ(format, AUDIO_S16SYS);
    }
    void TearDown() override
    {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // The object as a sample, the way the sound layer loads an effect (the
    // loader reads Ogg as well as WAV, so it decodes the music whole too).
    testing::AssertionResult decode(int object, Decoded &out)
    {
        Mix_Chunk *chunk = Mix_LoadWAV_RW(object_bytes(object), 1);
        if (!chunk)
            return testing::AssertionFailure() << "object " << object << ": " << Mix_GetError();
        const Sint16 *s = (const Sint16 *)chunk->abuf;
        size_t frames = chunk->alen / (sizeof(Sint16) * channels);
        out.rate = rate;
        out.samples.resize(frames);
        for (size_t i = 0; i < frames; i++) {
            double sum = 0;
            for (int c = 0; c < channels; c++)
                sum += s[i * channels + c];
            out.samples[i] = sum / channels;
        }
        Mix_FreeChunk(chunk);
        return testing::AssertionSuccess();
    }
    int rate = 0, channels = 0;
};

TEST_F(SoundPack, EffectsLastAsLongAsTheirEvents)
{
    struct Case {
        int object;
        const char *event;
        double shortest, longest; // seconds
    } cases[] = {
        {EXPLOSION, "a bomb explodes", 0.3, 2.0},
        {BOMB_LAID, "a bomb is laid, often several a second", 0.02, 0.5},
        {CELEBRATION, "a winner is celebrated (4.5 s on screen)", 1.5, 3.0},
        {BONUS, "a bonus is picked up in passing", 0.02, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.event);
        Decoded d;
        ASSERT_TRUE(decode(c.object, d));
        EXPECT_GE(d.seconds(), c.shortest);
        EXPECT_LE(d.seconds(), c.longest);
        EXPECT_GE(d.peak(), AUDIBLE);
    }
}

TEST_F(SoundPack, MusicStreamsFromMemoryAndLastsHalfAMinuteAtLeast)
{
    for (int object : {TITLE_MUSIC, ROUND_MUSIC}) {
        SCOPED_TRACE(object == TITLE_MUSIC ? "title music" : "round music");
        Mix_Music *m = Mix_LoadMUS_RW(object_bytes(object), 1);
        EXPECT_NE(m, nullptr) << Mix_GetError();
        if (m)
            Mix_FreeMusic(m);
        Decoded d;
        ASSERT_TRUE(decode(object, d));
        EXPECT_GE(d.seconds(), 30.0); // a round lasts longer than one pass
        EXPECT_GE(d.peak(), AUDIBLE);
    }
}

// Looping plays the last sample straight before the first. The join must
// not be heard: the level over the last and the first 50 ms differs by no
// more than the music's own accents do (a factor of 4, 12 dB), and the step
// from the last sample to the first is no larger than any step the music
// itself makes (a bigger one is a click).
TEST_F(SoundPack, MusicLoopsJoinWithoutAJump)
{
    for (int object : {TITLE_MUSIC, ROUND_MUSIC}) {
        SCOPED_TRACE(object == TITLE_MUSIC ? "title music" : "round music");
        Decoded d;
        ASSERT_TRUE(decode(object, d));
        const std::vector<double> &s = d.samples;
        size_t n = s.size(), window = (size_t)(d.rate / 20);
        ASSERT_GT(n, 2 * window);
        double end = d.rms(n - window, window), start = d.rms(0, window);
        EXPECT_LE(std::max(end, start), 4 * std::min(end, start))
            << "last 50 ms at " << end << ", first 50 ms at " << start;
        double largest = 0;
        for (size_t i = 1; i < n; i++)
            largest = std::max(largest, std::fabs(s[i] - s[i - 1]));
        EXPECT_LE(std::fabs(s[0] - s[n - 1]), largest)
            << "from " << s[n - 1] << " to " << s[0];
    }
}

} // namespace
