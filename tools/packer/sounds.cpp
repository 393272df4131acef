// sounds.cpp - a small synthesiser: notes with envelopes, noise, filters,
// mixed into 16-bit mono WAV images at 22050 Hz. The music loops are whole
// bars long and every note dies out inside the loop, so the seam is clean.
#include "sounds.h"
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

const int RATE = 22050;
const double PI = 3.14159265358979323846;

struct Track {
    std::vector<float> s;
    explicit Track(double seconds) : s((size_t)(seconds * RATE), 0.0f) {}
};

unsigned noise_state = 22222;
double noise()
{
    noise_state = noise_state * 1103515245u + 12345u;
    return ((noise_state >> 9) & 0xffff) / 32768.0 - 1.0;
}

enum Wave { SINE, SQUARE, TRIANGLE, SAW };

double wave(Wave w, double phase)
{
    double f = phase - std::floor(phase);
    switch (w) {
    case SINE: return std::sin(2 * PI * f);
    case SQUARE: return f < 0.5 ? 0.6 : -0.6;
    case TRIANGLE: return 4 * std::fabs(f - 0.5) - 1;
    default: return 2 * f - 1;
    }
}

// A note with a short attack and an exponential release inside its length.
void note(Track &t, Wave w, double freq, double start, double len, double vol,
          double decay = 4.0)
{
    size_t a = (size_t)(start * RATE), n = (size_t)(len * RATE);
    for (size_t i = 0; i < n && a + i < t.s.size(); i++) {
        double time = (double)i / RATE;
        double env = std::min(1.0, time / 0.005) * std::exp(-decay * time / len);
        double tail = std::min(1.0, (double)(n - i) / (0.01 * RATE)); // no click at the end
        t.s[a + i] += (float)(vol * env * tail * wave(w, freq * time));
    }
}

double midi(int n) { return 440.0 * std::pow(2.0, (n - 69) / 12.0); }

void hat(Track &t, double start, double vol)
{
    size_t a = (size_t)(start * RATE), n = (size_t)(0.04 * RATE);
    double prev = 0;
    for (size_t i = 0; i < n && a + i < t.s.size(); i++) {
        double x = noise();
        double hp = x - prev; // crude high-pass
        prev = x;
        t.s[a + i] += (float)(vol * hp * std::exp(-(double)i / (0.008 * RATE)));
    }
}

void kick(Track &t, double start, double vol)
{
    size_t a = (size_t)(start * RATE), n = (size_t)(0.18 * RATE);
    double phase = 0;
    for (size_t i = 0; i < n && a + i < t.s.size(); i++) {
        double time = (double)i / RATE;
        phase += (50 + 120 * std::exp(-time * 30)) / RATE;
        t.s[a + i] += (float)(vol * std::sin(2 * PI * phase) * std::exp(-time * 14));
    }
}

Bytes wav(const Track &t, double peak = 0.85)
{
    double top = 1e-9;
    for (float v : t.s)
        top = std::max(top, (double)std::fabs(v));
    double gain = peak / top;
    Bytes out;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; i++) out.push_back((v >> (8 * i)) & 255); };
    auto u16 = [&](uint16_t v) { out.push_back(v & 255); out.push_back(v >> 8); };
    uint32_t bytes = (uint32_t)t.s.size() * 2;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    u32(36 + bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16); u16(1); u16(1); u32(RATE); u32(RATE * 2); u16(2); u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(bytes);
    for (float v : t.s)
        u16((uint16_t)(int16_t)std::lrint(std::max(-1.0, std::min(1.0, v * gain)) * 32767));
    return out;
}

// A loop: a melody over a bass line and drums, `bars` bars of 4 beats.
Bytes music_loop(int bpm, const int *melody, const int *bass, int bars, Wave lead)
{
    double beat = 60.0 / bpm;
    Track t(bars * 4 * beat);
    for (int bar = 0; bar < bars; bar++)
        for (int e = 0; e < 8; e++) { // eighth notes
            double at = (bar * 4 + e * 0.5) * beat;
            int m = melody[(bar % 4) * 8 + e];
            if (m > 0)
                note(t, lead, midi(m + ((bar / 4) % 2 ? 12 : 0) * 0), at, beat * 0.45, 0.22, 3);
            if (e % 2 == 0)
                note(t, TRIANGLE, midi(bass[bar % 4] - (e == 4 ? 0 : 0)), at, beat * 0.9, 0.35, 2);
            if (e == 0 || e == 4)
                kick(t, at, 0.5);
            hat(t, at + beat * 0.25, 0.12);
        }
    return wav(t, 0.6);
}

} // namespace

Bytes explosion_sound()
{
    Track t(0.9);
    double low = 0;
    for (size_t i = 0; i < t.s.size(); i++) {
        double time = (double)i / RATE;
        low += (noise() - low) * (0.25 * std::exp(-time * 3) + 0.03);
        t.s[i] = (float)(low * std::exp(-time * 4.5));
    }
    kick(t, 0, 1.4);
    return wav(t, 0.95);
}

Bytes bomb_laid_sound()
{
    Track t(0.15);
    double phase = 0;
    for (size_t i = 0; i < t.s.size(); i++) {
        double time = (double)i / RATE;
        phase += (320 - 1400 * time) / RATE;
        t.s[i] = (float)(std::sin(2 * PI * phase) * std::exp(-time * 30));
    }
    return wav(t, 0.8);
}

Bytes celebration_sound()
{
    Track t(2.1);
    static const int tune[] = {72, 76, 79, 84, 79, 84};
    for (int i = 0; i < 6; i++)
        note(t, SQUARE, midi(tune[i]), i * 0.13, 0.2, 0.3, 3);
    for (int n : {72, 76, 79, 84})
        note(t, SQUARE, midi(n), 0.8, 1.25, 0.2, 3);
    return wav(t, 0.85);
}

Bytes bonus_sound()
{
    Track t(0.4);
    note(t, SINE, midi(88), 0.0, 0.15, 0.5, 3);
    note(t, SINE, midi(93), 0.08, 0.3, 0.5, 4);
    note(t, SINE, midi(100), 0.08, 0.3, 0.15, 6);
    return wav(t, 0.8);
}

Bytes title_music()
{
    static const int melody[32] = {72, 0, 76, 79, 0, 76, 72, 0,  74, 0, 77, 81, 0, 77, 74, 0,
                                   76, 0, 79, 84, 0, 79, 76, 0,  74, 76, 77, 79, 77, 76, 74, 0};
    static const int bass[4] = {48, 50, 52, 43};
    return music_loop(112, melody, bass, 16, SQUARE);
}

Bytes round_music()
{
    static const int melody[32] = {69, 72, 76, 72, 69, 0, 67, 0,  65, 69, 72, 69, 65, 0, 64, 0,
                                   62, 65, 69, 65, 62, 0, 64, 65,  64, 0, 68, 0, 71, 0, 76, 0};
    static const int bass[4] = {45, 41, 38, 40};
    return music_loop(140, melody, bass, 20, SAW);
}
