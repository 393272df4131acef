// sounds.cpp - a small chip synthesiser: band-limited pulse waves, a
// triangle bass, noise drums, envelopes, filters and an echo, mixed into
// 16-bit mono WAV images at 22050 Hz.
//
// The two music loops are written out as scores (a melody per bar, a chord
// per half bar) and rendered onto a circular track: whatever rings past the
// end of the loop - a note's release, a drum's tail, the echo - wraps round
// to its start, so the file loops sample-exactly without a click or a jump.
#include "sounds.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// Turns short descriptions of notes and drum hits into finished WAV byte images. The source
// functions add their samples to a Track of floats, effects then rework the whole track, and wav()
// scales it and writes header and samples. The effect sounds call these pieces directly; the two
// tunes fill a Song and hand it to render(), which parses the score strings and lays the bars on
// looping tracks. Echo, limiting and fades must follow the sources, because they work on what the
// track already holds. Noise comes from one shared generator, so its values depend on what was
// rendered before.
const int RATE = 22050;
const double PI = 3.14159265358979323846;

// Samples are unclamped floats: sources may sum past 1.0, since wav() scales the result at the
// end.
struct Track {
    std::vector<float> s;
    bool loop;
    Track(double seconds, bool looping = false) : s((size_t)std::lround(seconds * RATE), 0.0f), loop(looping) {}
    size_t size() const { return s.size(); }
    // Sums rather than overwrites, so notes can overlap. On a looping track of 100 samples, index
    // 105 lands on 5 and -3 on 97; the second % is needed because C++ gives a negative remainder
    // for a negative index. Without looping, samples outside the track are dropped. A looping
    // track must not be empty, or the remainder divides by zero.
    void add(long i, double v)
    {
        long n = (long)s.size();
        if (loop)
            s[(size_t)(((i % n) + n) % n)] += (float)v;
        else if (i >= 0 && i < n)
            s[(size_t)i] += (float)v;
    }
};

// ------------------------------------------------------------ sources

unsigned noise_state = 0x1234567u;
// A xorshift generator: the state must never be zero, since shifts and xors would keep it there.
// The low 24 bits are scaled to -1.0 up to just under 1.0. The start value is fixed, so the same
// sequence of calls gives the same noise.
double noise()
{
    noise_state ^= noise_state << 13;
    noise_state ^= noise_state >> 17;
    noise_state ^= noise_state << 5;
    return (noise_state & 0xffffff) / 8388608.0 - 1.0;
}

// Softens the jump of a naive wave at a discontinuity (PolyBLEP), which
// keeps high notes from aliasing into a harsh buzz.
double blep(double t, double dt)
{
    // t is the phase from 0 to 1 and dt the phase covered by one sample, so only the samples next
    // to the jump are corrected. Just after it the value runs from -1 to 0: t = 0.05 with dt = 0.1
    // gives -0.25, pulling a naive 1.0 down to 0.75.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    // Just before the jump the value climbs from 0 to 1, so both sides of a -1 to 1 step meet at
    // 0.
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

enum Wave { PULSE, TRIANGLE, SINE, SAW };

// The defaults make a playable plucked pulse, so callers set only what differs. duty matters to
// PULSE alone.
struct Instrument {
    Wave wave = PULSE;
    double duty = 0.5;       // pulse width
    double attack = 0.004;   // seconds
    double decay = 0.08;     // seconds to fall to the sustain level
    double sustain = 0.7;
    double release = 0.05;
    double vibrato = 0.0;    // depth in semitones
    double vib_delay = 0.15; // seconds before the vibrato starts
    double slide = 0.0;      // semitones the pitch falls from at the start
};

// Takes a phase counted in cycles, which may grow without limit because only its fraction is used.
// dt is the phase step per sample, needed for smoothing the edges. PULSE swings about half as far
// as TRIANGLE and SINE, which matters when volumes are balanced.
double osc(const Instrument &in, double phase, double dt)
{
    double t = phase - std::floor(phase);
    switch (in.wave) {
    case PULSE: {
        double v = t < in.duty ? 1.0 : -1.0;
        v += blep(t, dt);
        // The falling edge sits at duty, so the phase is shifted to put that edge at 0. With duty
        // 0.25, t = 0.1 gives -0.15, which wraps to 0.85. The correction is subtracted because
        // this jump goes down.
        double t2 = t - in.duty;
        t2 -= std::floor(t2);
        v -= blep(t2, dt);
        return v * 0.5;
    }
    case TRIANGLE: {
        // a stepped triangle, as the old sound chips had
        double v = 4 * std::fabs(t - 0.5) - 1;
        // Rounds to eighths, leaving 17 levels from -1 to 1.
        return std::round(v * 8) / 8;
    }
    case SAW:
        return (2 * t - 1 - blep(t, dt)) * 0.5;
    default:
        return std::sin(2 * PI * t);
    }
}

// Equal temperament with note 69 at 440 Hz: 12 semitones double the frequency, so 81 gives 880 and
// 57 gives 220. Fractions are allowed, which vibrato relies on.
double midi_hz(double n) { return 440.0 * std::pow(2.0, (n - 69) / 12.0); }

// A note: `len` seconds held, then the release.
void tone(Track &tr, const Instrument &in, double note, double start, double len, double vol)
{
    long a = std::lround(start * RATE);
    // The release is added after len, so a note sounds for longer than it is held and may ring
    // into the next one.
    long held = std::lround(len * RATE), total = held + std::lround(in.release * RATE);
    double phase = 0, level = 0;
    for (long i = 0; i < total; i++) {
        double t = (double)i / RATE;
        double env;
        if (t < in.attack)
            env = t / in.attack;
        else if (t < in.attack + in.decay)
            env = 1 - (1 - in.sustain) * (t - in.attack) / in.decay;
        else
            env = in.sustain;
        // level remembers the envelope at the last held sample and the release falls from there in
        // a straight line. A note let go during its attack or decay therefore ends without a jump.
        // With a zero release this branch is never reached, so the division is safe from zero.
        if (i < held)
            level = env;
        else
            env = level * (1 - (double)(i - held) / (total - held));
        double pitch = note;
        if (in.slide != 0)
            pitch -= in.slide * std::exp(-t * 40);
        // A 5.5 Hz wobble that grows to full depth over a sixth of a second after vib_delay, so
        // short notes stay steady.
        if (in.vibrato > 0 && t > in.vib_delay)
            pitch += in.vibrato * std::sin(2 * PI * 5.5 * (t - in.vib_delay)) *
                     std::min(1.0, (t - in.vib_delay) * 6);
        double f = midi_hz(pitch), dt = f / RATE;
        tr.add(a + i, vol * env * osc(in, phase, dt));
        // The phase is accumulated rather than computed from t, so a changing pitch bends the wave
        // without breaking it.
        phase += dt;
    }
}

// ------------------------------------------------------------ drums

void kick(Track &tr, double start, double vol)
{
    // A sine swept from 188 Hz down towards 48 Hz, with a noise click over the first 4 ms. tanh
    // rounds the peaks and thickens the tone.
    long a = std::lround(start * RATE), n = std::lround(0.22 * RATE);
    double phase = 0;
    for (long i = 0; i < n; i++) {
        double t = (double)i / RATE;
        phase += (48 + 140 * std::exp(-t * 38)) / RATE;
        double v = std::sin(2 * PI * phase) * std::exp(-t * 16);
        v += (t < 0.004 ? noise() * 0.5 * (1 - t / 0.004) : 0);
        tr.add(a + i, vol * std::tanh(v * 1.6));
    }
}

// Mixes low-passed noise with a short tone that drops from 190 to 178 Hz over the 0.2 s. The tone
// dies faster than the noise, leaving a rattle at the end.
void snare(Track &tr, double start, double vol)
{
    long a = std::lround(start * RATE), n = std::lround(0.2 * RATE);
    double lp = 0, phase = 0;
    for (long i = 0; i < n; i++) {
        double t = (double)i / RATE;
        double x = noise();
        lp += (x - lp) * 0.55;
        phase += (190 - 60 * t) / RATE;
        double v = lp * std::exp(-t * 22) * 0.8 + std::sin(2 * PI * phase) * std::exp(-t * 40) * 0.6;
        tr.add(a + i, vol * v);
    }
}

// length is the time constant of the decay, not the duration: five of them are rendered, by which
// point the level is below one percent. The default 0.035 thus sounds for 0.175 s.
void hat(Track &tr, double start, double vol, double length = 0.035)
{
    long a = std::lround(start * RATE), n = std::lround((length * 5) * RATE);
    double prev = 0;
    for (long i = 0; i < n; i++) {
        double t = (double)i / RATE;
        double x = noise();
        // The difference of neighbouring noise samples removes the lows. It can reach twice the
        // range of the noise, hence the 0.5 below.
        double hp = x - prev;
        prev = x;
        tr.add(a + i, vol * hp * 0.5 * std::exp(-t / length));
    }
}

// Like the hat, but a low-pass after the difference takes off some of the edge, and the decay
// lasts 1.2 s.
void crash(Track &tr, double start, double vol)
{
    long a = std::lround(start * RATE), n = std::lround(1.2 * RATE);
    double prev = 0, lp = 0;
    for (long i = 0; i < n; i++) {
        double t = (double)i / RATE;
        double x = noise();
        double hp = x - prev;
        prev = x;
        lp += (hp - lp) * 0.7;
        tr.add(a + i, vol * lp * std::exp(-t * 3.2));
    }
}

// ------------------------------------------------------------ effects

// An echo; on a looping track the echoes wrap round, so the track is run
// through twice and only the second, settled pass is kept.
void echo(Track &tr, double delay, double feedback, double wet)
{
    // On a looping track the delay must not exceed the track length, or the wrapped index below
    // would underflow.
    size_t n = tr.size(), d = (size_t)std::lround(delay * RATE);
    std::vector<float> dry = tr.s, line(n, 0.0f);
    int passes = tr.loop ? 3 : 1;
    for (int p = 0; p < passes; p++)
        for (size_t i = 0; i < n; i++) {
            // line holds the dry signal plus its own delayed output, so each repeat is feedback
            // times the one before; feedback must stay below 1 for them to die out. In the first
            // looping pass the wrapped reads find zeros; later passes find the tail left by the
            // previous pass.
            double back = 0;
            if (i >= d)
                back = line[i - d];
            else if (tr.loop)
                back = line[i + n - d];
            line[i] = (float)(dry[i] + back * feedback);
        }
    // line already contains the dry signal, so subtracting it leaves only the repeats, and wet
    // scales those without touching the original notes.
    for (size_t i = 0; i < n; i++)
        tr.s[i] = (float)(dry[i] + (line[i] - dry[i]) * wet);
}

// Stops at the shorter track and does not wrap, even when the target loops.
void mix_into(Track &into, const Track &from, double gain)
{
    for (size_t i = 0; i < into.size() && i < from.size(); i++)
        into.s[i] += (float)(from.s[i] * gain);
}

// Scales the track so its loudest sample lands on peak, whether that means raising or lowering it.
// Volumes inside one sound are therefore only relative to each other.
Bytes wav(const Track &t, double peak)
{
    // Starts just above zero so that a silent track does not divide by zero.
    double top = 1e-9;
    for (float v : t.s)
        top = std::max(top, (double)std::fabs(v));
    double gain = peak / top;
    Bytes out;
    // WAV fields are little-endian, so the low byte goes first whatever the machine's own order.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; i++) out.push_back((v >> (8 * i)) & 255); };
    auto u16 = [&](uint16_t v) { out.push_back(v & 255); out.push_back(v >> 8); };
    uint32_t bytes = (uint32_t)t.s.size() * 2;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 is 36, plus the
    // sample data.
    u32(36 + bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // Format block of 16 bytes: PCM, one channel, sample rate, bytes per second, 2 bytes per
    // sample frame, 16 bits.
    u32(16); u16(1); u16(1); u32(RATE); u32(RATE * 2); u16(2); u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(bytes);
    for (float v : t.s)
        u16((uint16_t)(int16_t)std::lrint(std::max(-1.0, std::min(1.0, v * gain)) * 32767));
    return out;
}

// ------------------------------------------------------------ scores

[[noreturn]] void score_fault(const std::string &what)
{
    // Ends the whole program, so a mistyped score stops the run instead of yielding a wrong tune.
    std::fprintf(stderr, "packer: bad score: %s\n", what.c_str());
    std::exit(1);
}

// "C#5" -> 73; "R" -> -1
int note_number(const std::string &s)
{
    // Rests are caught before the letter check, which would reject R.
    if (s == "R")
        return -1;
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (s.empty() || s[0] < 'A' || s[0] > 'G')
        score_fault("note " + s);
    int n = base[s[0] - 'A'];
    size_t i = 1;
    if (i < s.size() && s[i] == '#')
        n++, i++;
    else if (i < s.size() && s[i] == 'b')
        n--, i++;
    if (i >= s.size())
        score_fault("note " + s);
    // Octaves start at -1 in MIDI numbering, hence the + 1: A4 is 9 + 12 * 5 = 69, and Bb3 is 11 -
    // 1 + 12 * 4 = 58.
    return n + 12 * (std::atoi(s.c_str() + i) + 1);
}

struct Note {
    int midi; // -1 rest
    int steps; // sixteenths
};

// One bar of melody: "E5:2 G5:2 C6:4 ..." in sixteenths, 16 to the bar.
std::vector<Note> bar_notes(const std::string &bar)
{
    std::istringstream in(bar);
    std::string tok;
    std::vector<Note> out;
    int total = 0;
    while (in >> tok) {
        size_t colon = tok.find(':');
        if (colon == std::string::npos)
            score_fault("token " + tok);
        Note n{note_number(tok.substr(0, colon)), std::atoi(tok.c_str() + colon + 1)};
        total += n.steps;
        out.push_back(n);
    }
    // render() starts each bar on its own fixed beat, so a short bar would leave a hole and a long
    // one would run over the next.
    if (total != 16)
        score_fault("bar \"" + bar + "\" has " + std::to_string(total) + " sixteenths");
    return out;
}

// The root is stored low and render() lifts it by whole octaves for bass and chords.
struct Chord {
    int root; // midi note of the root in octave 2
    bool minor;
};

// "Am", "F", "G#", "E" ...
Chord chord_of(const std::string &name)
{
    std::string root = name;
    bool minor = false;
    if (!root.empty() && root.back() == 'm')
        minor = true, root.pop_back();
    // "Am" loses its m and becomes note "A2", 45, with minor set. A rest cannot be a chord: "R2"
    // fails the letter check.
    return Chord{note_number(root + "2"), minor};
}

// A bar's harmony: one chord, or two for the two halves ("Dm G").
std::vector<Chord> bar_chords(const std::string &s)
{
    std::istringstream in(s);
    std::string tok;
    std::vector<Chord> out;
    while (in >> tok)
        out.push_back(chord_of(tok));
    // A single chord is doubled so that render() can always index two halves.
    if (out.size() == 1)
        out.push_back(out[0]);
    if (out.size() != 2)
        score_fault("chords " + s);
    return out;
}

// melody and chords run in parallel, one string of each per bar, and must be equally long.
struct Section {
    std::vector<std::string> melody, chords;
    int bass;  // bass figure: 0 root-fifth, 1 octave bounce, 2 walking
    int comp;  // accompaniment: 0 off-beat stabs, 1 arpeggio, 2 both
    int drums; // 0 light, 1 full, 2 busy
};

// second has no volume of its own; it plays at 0.35 of lead_vol.
struct Song {
    double bpm;
    std::vector<Section> sections;
    Instrument lead, second, stab, arp, bass;
    double lead_vol, stab_vol, arp_vol, bass_vol, drum_vol;
};

// Checks the section lengths and counts the bars first, because the tracks need their full length
// before any note is placed. Then each bar adds melody, bass, chords and drums at times worked out
// from its number. The lead has its own track so that the echo touches it alone.
Bytes render(const Song &song)
{
    double step = 60.0 / song.bpm / 4; // a sixteenth
    int bars = 0;
    for (const Section &s : song.sections) {
        if (s.melody.size() != s.chords.size())
            score_fault("a section's melody and chords differ in length");
        bars += (int)s.melody.size();
    }
    double length = bars * 16 * step;
    Track lead(length, true), band(length, true), drums(length, true);
    int bar_no = 0;
    for (const Section &sec : song.sections) {
        for (size_t b = 0; b < sec.melody.size(); b++, bar_no++) {
            double t0 = bar_no * 16 * step;
            bool last_of_section = b + 1 == sec.melody.size();
            // melody, with a quiet second voice an octave down in the busy parts
            int at = 0;
            for (const Note &n : bar_notes(sec.melody[b])) {
                if (n.midi >= 0) {
                    // Notes stop short of their written length so that repeated ones stay
                    // separate; single sixteenths are clipped harder, to 0.6.
                    double len = n.steps * step * (n.steps <= 1 ? 0.6 : 0.86);
                    tone(lead, song.lead, n.midi, t0 + at * step, len, song.lead_vol);
                    if (sec.drums == 2)
                        tone(band, song.second, n.midi - 12, t0 + at * step, len, song.lead_vol * 0.35);
                }
                at += n.steps;
            }
            std::vector<Chord> ch = bar_chords(sec.chords[b]);
            for (int half = 0; half < 2; half++) {
                const Chord &c = ch[half];
                int third = c.minor ? 3 : 4;
                // Root, third and fifth two octaves above the stored root: Am, with root 45, gives
                // 69, 72 and 76.
                int tones[3] = {c.root + 24, c.root + 24 + third, c.root + 31};
                double h0 = t0 + half * 8 * step;
                // bass
                for (int e = 0; e < 4; e++) { // eighths
                    int note = c.root + 12;
                    // The four eighths take offsets 0, 12, 7, 12: for C, root 36, that is 48, 60,
                    // 55, 60.
                    if (sec.bass == 0)
                        note += (e == 2 ? 7 : 0) + (e % 2 ? 12 : 0);
                    else if (sec.bass == 1)
                        note += e % 2 ? 12 : 0;
                    else {
                        // The walk uses the chord's own third, so Am steps 57, 60, 64, 69 and
                        // stays in the minor.
                        const int walk[4] = {0, third, 7, 12};
                        note += walk[e];
                    }
                    tone(band, song.bass, note, h0 + e * 2 * step, 2 * step * 0.8, song.bass_vol);
                }
                // chords
                if (sec.comp == 0 || sec.comp == 2)
                    for (int e : {1, 3})
                        for (int k = 0; k < 3; k++)
                            tone(band, song.stab, tones[k], h0 + e * 2 * step, step * 1.2, song.stab_vol);
                // Eight sixteenths cycle through the three chord tones, and the last two jump an
                // octave: Am plays 69, 72, 76, 69, 72, 76, 81, 84.
                if (sec.comp == 1 || sec.comp == 2)
                    for (int s = 0; s < 8; s++)
                        tone(band, song.arp, tones[s % 3] + (s >= 6 ? 12 : 0), h0 + s * step, step * 0.9,
                             song.arp_vol);
            }
            // drums
            double dv = song.drum_vol;
            for (int s = 0; s < 16; s++) {
                double t = t0 + s * step;
                bool fill = last_of_section && s >= 12;
                // The last beat of each section is a snare roll rising from 0.45 to 0.81 of the
                // drum volume. The continue keeps the usual kick, snare and hat out of it.
                if (fill) {
                    snare(drums, t, dv * (0.45 + 0.12 * (s - 12)));
                    continue;
                }
                // Steps count sixteenths, so kicks fall on beats 1 and 3, with an extra one on
                // step 10 in the fuller patterns.
                if (s == 0 || s == 8 || (sec.drums >= 1 && s == 10))
                    kick(drums, t, dv);
                if (s == 4 || s == 12)
                    snare(drums, t, dv * 0.8);
                // Hats play in eighths, or in sixteenths for pattern 2. Off-beats are louder, and
                // step 6 of each half bar rings longer when the pattern is not the light one.
                if (s % 2 == 0 || sec.drums == 2)
                    hat(drums, t, dv * (s % 4 == 2 ? 0.5 : 0.3), s % 8 == 6 && sec.drums >= 1 ? 0.09 : 0.03);
            }
            if (b == 0 && sec.drums >= 1)
                crash(drums, t0, dv * 0.35);
        }
    }
    // The delay of three sixteenths follows the tempo: 0.3 s at 150 bpm.
    echo(lead, step * 3, 0.3, 0.5);
    Track out(length, true);
    mix_into(out, lead, 1.0);
    mix_into(out, band, 1.0);
    mix_into(out, drums, 1.0);
    // a gentle limiter keeps peaks round
    for (float &v : out.s)
        v = (float)std::tanh(v * 1.1);
    return wav(out, 0.8);
}

} // namespace

// ---------------------------------------------------------------- effects

Bytes explosion_sound()
{
    // The track must be longer than the closing fade, 1102 samples here, because the fade's start
    // is an unsigned subtraction from n.
    Track t(1.1);
    size_t n = t.size();
    // a low boom falling in pitch
    double phase = 0;
    // The pitch falls from 148 Hz towards 38 Hz.
    for (size_t i = 0; i < n; i++) {
        double time = (double)i / RATE;
        phase += (38 + 110 * std::exp(-time * 9)) / RATE;
        t.s[i] += (float)(std::sin(2 * PI * phase) * std::exp(-time * 4.2) * 0.9);
    }
    // roaring noise whose brightness dies away (a two-pole low-pass)
    double low = 0, band = 0;
    // The cutoff slides from 5380 Hz towards 180 Hz. low is updated before high and band, which
    // use its new value; the 0.6 is the damping, and less of it would make the filter ring at the
    // cutoff.
    for (size_t i = 0; i < n; i++) {
        double time = (double)i / RATE;
        double cutoff = 180 + 5200 * std::exp(-time * 7.5);
        double f = 2 * std::sin(PI * cutoff / RATE);
        double x = noise();
        low += f * band;
        double high = x - low - 0.6 * band;
        band += f * high;
        // A 2 ms ramp avoids a click, then a fast and a slow decay together give a hard crack with
        // a long rumble.
        double env = std::min(1.0, time / 0.002) * (std::exp(-time * 3.4) * 0.8 + std::exp(-time * 18) * 0.6);
        t.s[i] += (float)(low * env * 1.2);
    }
    // crackling debris
    for (int k = 0; k < 42; k++) {
        // The power crowds the bursts towards the start: a noise value of 0.5 gives about 0.27 s,
        // while the latest possible is 0.74 s.
        double at = 0.04 + std::pow(std::fabs(noise()), 1.6) * 0.7;
        long a = std::lround(at * RATE), len = std::lround((0.004 + 0.006 * std::fabs(noise())) * RATE);
        double vol = 0.35 * std::exp(-at * 3);
        for (long i = 0; i < len && a + i < (long)n; i++)
            t.s[(size_t)(a + i)] += (float)(noise() * vol * (1 - (double)i / len));
    }
    // Saturates before the fade, so the fade still ends close to zero.
    for (float &v : t.s)
        v = (float)std::tanh(v * 1.8);
    // fade the very end to silence
    for (size_t i = n - RATE / 20; i < n; i++)
        t.s[i] *= (float)((double)(n - i) / (RATE / 20));
    return wav(t, 0.95);
}

Bytes bomb_laid_sound()
{
    // a soft thump of the bomb landing and the tick of its fuse taking
    Track t(0.2);
    double phase = 0;
    for (size_t i = 0; i < t.size(); i++) {
        double time = (double)i / RATE;
        // The thump drops from 250 Hz towards 90 Hz.
        phase += (90 + 160 * std::exp(-time * 45)) / RATE;
        t.s[i] += (float)(std::sin(2 * PI * phase) * std::exp(-time * 28) * std::min(1.0, time / 0.002));
    }
    Instrument tick;
    tick.wave = PULSE;
    tick.duty = 0.25;
    tick.decay = 0.03;
    // With no sustain the tick dies by itself; its note is released after 0.03 s, just before the
    // decay reaches zero.
    tick.sustain = 0.0;
    tick.release = 0.01;
    tone(t, tick, 88, 0.045, 0.03, 0.25);
    hat(t, 0.04, 0.5, 0.012);
    return wav(t, 0.8);
}

Bytes celebration_sound()
{
    // a fanfare: a triplet pickup, a rising arpeggio and a held major chord
    Track t(2.2);
    Instrument brass;
    brass.duty = 0.25;
    brass.decay = 0.1;
    brass.sustain = 0.75;
    brass.release = 0.12;
    brass.vibrato = 0.15;
    brass.vib_delay = 0.2;
    // Copied once brass is fully set, so both share one envelope; only width and vibrato differ.
    Instrument under = brass;
    under.duty = 0.5;
    under.vibrato = 0;
    const double q = 0.1;
    tone(t, brass, 67, 0.0, q * 0.8, 0.3);
    tone(t, brass, 67, q, q * 0.8, 0.3);
    tone(t, brass, 67, 2 * q, q * 0.8, 0.3);
    const int up[4] = {72, 76, 79, 84};
    for (int i = 0; i < 4; i++)
        tone(t, brass, up[i], 3 * q + i * q * 1.3, q * 1.2, 0.32);
    // Three pickup notes of q and four arpeggio notes of 1.3 q put the held chord at 0.82 s. With
    // 1.1 s held and the bass's 0.2 s release it ends at 2.12 s, inside the 2.2 s track;
    // lengthening any part needs a longer track.
    double hold = 3 * q + 4 * q * 1.3;
    tone(t, brass, 84, hold, 1.1, 0.34);
    for (int n : {72, 76, 79})
        tone(t, under, n - 12, hold, 1.1, 0.16);
    Instrument bass;
    bass.wave = TRIANGLE;
    bass.sustain = 0.9;
    bass.release = 0.2;
    tone(t, bass, 48, hold, 1.1, 0.5);
    for (int i = 0; i < 6; i++)
        snare(t, 3 * q + i * 0.06, 0.12 + i * 0.05);
    kick(t, hold, 0.7);
    crash(t, hold, 0.35);
    // Runs after every note and drum is in, so the whole fanfare gets the echo. This track does
    // not loop, so repeats past the end are lost.
    echo(t, 0.12, 0.25, 0.4);
    for (size_t i = t.size() - RATE / 10; i < t.size(); i++)
        t.s[i] *= (float)((double)(t.size() - i) / (RATE / 10));
    return wav(t, 0.85);
}

Bytes bonus_sound()
{
    // a bright rising chime
    Track t(0.6);
    Instrument bell;
    bell.wave = PULSE;
    bell.duty = 0.125;
    bell.decay = 0.12;
    bell.sustain = 0.35;
    bell.release = 0.12;
    Instrument glow = bell;
    // Same envelope as the bell but a pure sine, played an octave higher below.
    glow.wave = SINE;
    const int notes[4] = {84, 88, 91, 96};
    for (int i = 0; i < 4; i++) {
        // Notes start 0.055 s apart and ring for longer than that, so they overlap into a chord;
        // the last is held and ends at 0.535 s.
        tone(t, bell, notes[i], i * 0.055, i == 3 ? 0.25 : 0.06, 0.3);
        tone(t, glow, notes[i] + 12, i * 0.055, i == 3 ? 0.25 : 0.06, 0.2);
    }
    echo(t, 0.09, 0.3, 0.5);
    for (size_t i = t.size() - RATE / 20; i < t.size(); i++)
        t.s[i] *= (float)((double)(t.size() - i) / (RATE / 20));
    return wav(t, 0.8);
}

// ---------------------------------------------------------------- music

// The title: a sunny tune in C, three sections.
Bytes title_music()
{
    Song s;
    s.bpm = 126;
    // Whatever is not set here keeps the Instrument default, such as the pulse wave of the lead.
    s.lead.duty = 0.25;
    s.lead.vibrato = 0.18;
    s.lead.decay = 0.12;
    s.lead.sustain = 0.6;
    s.second.duty = 0.5;
    s.second.sustain = 0.5;
    s.stab.duty = 0.5;
    s.stab.decay = 0.06;
    s.stab.sustain = 0.3;
    s.stab.release = 0.03;
    s.arp.duty = 0.125;
    s.arp.decay = 0.05;
    s.arp.sustain = 0.4;
    s.arp.release = 0.02;
    s.bass.wave = TRIANGLE;
    s.bass.sustain = 0.9;
    s.bass.release = 0.03;
    s.lead_vol = 0.3;
    s.stab_vol = 0.06;
    s.arp_vol = 0.07;
    s.bass_vol = 0.42;
    s.drum_vol = 0.45;
    // The three numbers closing each section pick bass, accompaniment and drums. They rise
    // together, and drums 2 also brings in the second voice.
    s.sections = {
        {{"E5:2 G5:2 C6:4 B5:2 A5:2 G5:4", "A5:3 G5:1 E5:4 C5:4 E5:4",
          "F5:2 A5:2 C6:4 D6:2 C6:2 A5:4", "G5:6 A5:2 B5:4 R:4",
          "E5:2 G5:2 C6:4 B5:2 A5:2 G5:4", "A5:2 B5:2 C6:4 E6:4 D6:4",
          "D6:2 C6:2 A5:4 B5:2 A5:2 G5:4", "C6:8 R:4 G5:2 B5:2"},
         {"C", "Am", "F", "G", "C", "Am", "Dm G", "C"},
         0, 0, 0},
        {{"A5:4 F5:2 A5:2 C6:4 A5:4", "B5:4 G5:2 B5:2 D6:4 B5:4",
          "G5:2 E5:2 G5:2 B5:2 E6:6 D6:2", "C6:4 B5:2 A5:2 E5:8",
          "F5:2 G5:2 A5:2 C6:2 F6:4 E6:2 D6:2", "D6:2 C6:2 B5:2 G5:2 D6:4 B5:4",
          "C6:4 A5:4 A5:2 C6:2 F6:4", "E6:2 D6:2 C6:2 B5:2 G5:4 D5:4"},
         {"F", "G", "Em", "Am", "F", "G", "Am F", "G"},
         1, 1, 1},
        {{"C6:2 E6:2 G6:4 E6:2 C6:2 G5:4", "A5:2 C6:2 E6:4 D6:2 C6:2 A5:4",
          "F5:2 A5:2 C6:2 F6:2 E6:4 C6:4", "D6:2 E6:2 D6:2 B5:2 G5:8",
          "E5:2 G5:2 C6:4 B5:2 A5:2 G5:4", "A5:2 B5:2 C6:4 E6:4 D6:4",
          "F6:2 E6:2 D6:2 A5:2 B5:2 D6:2 G6:4", "C6:8 R:2 G5:2 F5:2 D5:2"},
         {"C", "Am", "F", "G", "C", "Am", "Dm G", "C"},
         2, 2, 2},
    };
    // 24 bars at 126 bpm last about 45.7 s. A sixteenth is exactly 2625 samples, so the loop
    // length needs no rounding.
    return render(s);
}

// The rounds: a driving tune in A minor, four sections.
Bytes round_music()
{
    Song s;
    s.bpm = 150;
    s.lead.duty = 0.5;
    s.lead.vibrato = 0.15;
    s.lead.decay = 0.08;
    s.lead.sustain = 0.55;
    s.lead.release = 0.03;
    s.second.duty = 0.25;
    s.second.sustain = 0.5;
    s.stab.duty = 0.25;
    s.stab.decay = 0.05;
    s.stab.sustain = 0.25;
    s.stab.release = 0.02;
    s.arp.duty = 0.125;
    s.arp.decay = 0.04;
    s.arp.sustain = 0.35;
    s.arp.release = 0.02;
    s.bass.wave = TRIANGLE;
    s.bass.sustain = 0.9;
    s.bass.release = 0.02;
    s.lead_vol = 0.24;
    s.stab_vol = 0.06;
    s.arp_vol = 0.07;
    s.bass_vol = 0.45;
    s.drum_vol = 0.5;
    // Seven bars shared by the first and last sections; the eighth is added to each copy below.
    const std::vector<std::string> a = {
        "A4:2 C5:2 E5:2 A5:2 G5:2 E5:2 C5:2 E5:2", "F5:4 E5:2 D5:2 C5:4 A4:4",
        "B4:2 D5:2 G5:2 B5:2 A5:2 G5:2 D5:2 G5:2", "E5:6 D5:2 E5:4 G5:4",
        "A4:2 C5:2 E5:2 A5:2 G5:2 E5:2 C5:2 E5:2", "F5:2 A5:2 C6:4 B5:2 A5:2 F5:4",
        "G5:2 B5:2 D6:4 C6:2 B5:2 G5:4"};
    std::vector<std::string> first = a, last = a;
    first.push_back("G#5:4 B5:4 E6:4 D6:2 B5:2");
    // The closing version falls to B4, leading back to the A4 that opens the loop.
    last.push_back("B5:4 G#5:4 E5:4 B4:4");
    const std::vector<std::string> a_chords = {"Am", "F", "G", "Em", "Am", "F", "G", "E"};
    // The third section thins out to the lightest patterns before the opening tune returns with
    // the fullest ones.
    s.sections = {
        {first, a_chords, 1, 0, 1},
        {{"C6:6 A5:2 F5:8", "D6:6 B5:2 G5:8", "E6:4 D6:2 C6:2 B5:4 A5:4", "C6:2 B5:2 A5:4 E5:8",
          "F5:4 A5:4 D6:6 C6:2", "B5:4 G5:4 E5:6 G5:2", "A5:4 C6:4 F6:4 E6:2 D6:2",
          "E6:8 B5:4 G#5:4"},
         {"F", "G", "Am", "Am", "Dm", "Em", "F", "E"},
         2, 1, 1},
        {{"A5:1 R:1 A5:1 R:1 E5:2 A5:2 C6:2 B5:2 A5:4", "G5:2 A5:2 R:2 E5:2 G5:2 A5:2 R:4",
          "F5:1 R:1 F5:1 R:1 C5:2 F5:2 A5:2 G5:2 F5:4", "G5:2 B5:2 R:2 D6:2 B5:2 G5:2 R:4",
          "A5:2 C6:2 E6:2 C6:2 A5:2 C6:2 E6:2 A6:2", "G6:2 D6:2 B5:2 D6:2 G6:2 D6:2 B5:2 G5:2",
          "F6:2 C6:2 A5:2 C6:2 F6:2 C6:2 A5:2 F5:2", "E6:4 D6:4 B5:4 G#5:4"},
         {"Am", "Am", "F", "G", "Am", "G", "F", "E"},
         0, 0, 0},
        {last, a_chords, 1, 2, 2},
    };
    // 32 bars at 150 bpm make 51.2 s, with 2205 samples to a sixteenth.
    return render(s);
}
