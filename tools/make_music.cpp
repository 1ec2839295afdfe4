// Synthesises the game's music loops as 16-bit mono WAV files at 16 kHz.
//
//   make_music <output folder>      e.g. make_music assets/Audio/BGM
//
// Three loops: "Menu", calm, for the menu, shop and result screens; "Level" and "Level_2", livelier, for
// play, taken in turn from one level to the next. Each is rendered into a ring as long as the loop: a note
// that rings past the end goes on at the beginning, so the last sample runs into the first as any two
// neighbours do and the loop has no seam. Every track is brought to one loudness (kTrackRms) and keeps most
// of its energy between 300 Hz and 4 kHz, where a phone's speaker plays (tools/sound_report.sh measures it).
// Output is deterministic (fixed noise seeds, no clock), so re-running it leaves the committed files
// unchanged. 16 kHz keeps the files small (the browser build ships them); nothing here reaches above 6.4 kHz.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "wav_file.h"

namespace {

constexpr int kRate = 16000;
constexpr double kTau = 6.283185307179586;

// Small, fixed generator: the same bytes on every machine, unlike the standard distributions.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return double(state_ >> 8) / double(1u << 23) - 1.0;
    }

private:
    uint32_t state_;
};

// Smooth 0 -> 1 over [0, 1].
double Ease(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return 0.5 - 0.5 * std::cos(x * kTau / 2);
}

// A loop being written: every write wraps round its end.
class Ring {
public:
    Ring(double bpm, int beats)
        : beat_(60.0 / bpm), samples_(size_t(std::lround(beat_ * beats * kRate)), 0.0) {}
    double beat() const { return beat_; }  // [s]
    size_t size() const { return samples_.size(); }
    void Add(long index, double v) {
        const long n = long(samples_.size());
        samples_[size_t(((index % n) + n) % n)] += v;
    }
    const std::vector<double>& samples() const { return samples_; }

private:
    double beat_;
    std::vector<double> samples_;
};

struct Voice {
    std::vector<double> harmonics;  // level of partial i+1
    double attack, decay, release;  // [s]; decay 0: held at full level until the release
    double detune = 0;              // a second copy this many cents up, for a soft chorus
};

// One note starting at `beat` for `beats`, at `freq` Hz; the release rings on after its end.
void Note(Ring& r, double beat, double beats, double freq, double amp, const Voice& v) {
    const double length = beats * r.beat();
    const long first = std::lround(beat * r.beat() * kRate);
    const long count = std::lround((length + v.release) * kRate);
    const double copies = v.detune != 0 ? 2 : 1;
    for (long i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        double env = v.attack > 0 ? Ease(t / v.attack) : 1;
        if (v.decay > 0) env *= std::exp(-t / v.decay);
        if (t > length) env *= 1 - Ease((t - length) / v.release);
        double s = 0;
        for (int c = 0; c < int(copies); ++c) {
            const double f = freq * (c ? std::pow(2.0, v.detune / 1200) : 1.0);
            for (size_t h = 0; h < v.harmonics.size(); ++h) {
                if (f * double(h + 1) > kRate * 0.4) break;  // no aliasing partials
                s += v.harmonics[h] * std::sin(kTau * f * double(h + 1) * t);
            }
        }
        r.Add(first + i, amp * env * s / copies);
    }
}

// Noise through a two-pole band-pass, shaped by a percussive envelope; the filter starts at rest for each
// hit, so hits are independent of each other and of where the ring wraps.
// `centreHz` is the corner of a high-pass instead when `toneHz` is negative (the hats).
void Hit(Ring& r, double beat, double amp, double centreHz, double q, double decay, uint32_t seed,
         double toneHz = 0) {
    Noise noise(seed);
    const long first = std::lround(beat * r.beat() * kRate);
    const double length = decay * 6;
    const long count = std::lround(length * kRate);
    const double f = 2 * std::sin(kTau / 2 * std::min(centreHz, kRate * 0.15) / kRate);  // stable below this
    double low = 0, band = 0;
    for (long i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const double high = noise.Next() - low - band / q;
        band += f * high;
        low += f * band;
        const double env =
            Ease(t / 0.001) * std::exp(-t / decay) * (1 - Ease((t - length * 0.8) / (length * 0.2)));
        double v = toneHz < 0 ? high : band;
        if (toneHz > 0) v += 0.6 * std::sin(kTau * toneHz * t);
        r.Add(first + i, amp * env * v);
    }
}

// A kick for small speakers: a short knock falling from 260 to 95 Hz, with a click on top that carries it
// where the low end is gone.
void Kick(Ring& r, double beat, double amp, uint32_t seed) {
    const long first = std::lround(beat * r.beat() * kRate);
    const long count = std::lround(0.16 * kRate);
    double phase = 0;
    for (long i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const double f = 95 + 165 * std::exp(-t / 0.025);
        phase += kTau * f / kRate;
        const double env = Ease(t / 0.0015) * std::exp(-t / 0.05) * (1 - Ease((t - 0.12) / 0.04));
        r.Add(first + i, amp * env * (std::sin(phase) + 0.35 * std::sin(2 * phase)));
    }
    Hit(r, beat, amp * 0.5, 2500, 1.5, 0.004, seed);
}

// Equal temperament from a MIDI note number.
double Hz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// The level every track is brought to, so none jumps out when the screens change: RMS over the whole loop
// after the high-pass below. [dBFS]
constexpr double kTrackRms = -16;
constexpr double kPeak = 0.89;  // -1 dBFS: the soft limit's ceiling

// A second-order high-pass at `hz` run round the ring: a first lap settles the filter, the second writes, so
// the start follows the end as any two neighbours do and the loop keeps no seam. What a phone cannot play
// would only take headroom from what it can.
std::vector<double> HighPass(const std::vector<double>& in, double hz) {
    const double w = kTau * hz / kRate, alpha = std::sin(w) / (2 * 0.7071), c = std::cos(w);
    const double a0 = 1 + alpha;
    const double b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, b2 = b0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    std::vector<double> out(in.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int lap = 0; lap < 2; ++lap)
        for (size_t i = 0; i < in.size(); ++i) {
            const double y = b0 * in[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = in[i], y2 = y1, y1 = y;
            out[i] = y;
        }
    return out;
}

// Brings the loop to kTrackRms, then rounds off the few peaks above 0.6 so none passes kPeak. The knee is
// smooth (tanh), so the limit adds no edge of its own; the RMS moves by a fraction of a dB.
std::vector<float> Mastered(const Ring& r) {
    const std::vector<double> s = HighPass(r.samples(), 160);
    double sum = 0;
    for (double v : s) sum += v * v;
    const double rms = std::sqrt(sum / double(std::max<size_t>(1, s.size())));
    const double gain = rms > 0 ? std::pow(10.0, kTrackRms / 20) / rms : 0;
    constexpr double knee = 0.6;
    std::vector<float> out;
    out.reserve(s.size());
    for (double v : s) {
        const double x = v * gain, a = std::fabs(x);
        const double y = a <= knee ? a : knee + (kPeak - knee) * std::tanh((a - knee) / (kPeak - knee));
        out.push_back(float(std::copysign(y, x)));
    }
    return out;
}

// A melody note: where it starts and how long it lasts, in beats, and its note number.
struct Tune {
    double beat, beats;
    int note;
};

// Note numbers.
constexpr int E3 = 52, F3 = 53, G3 = 55, A3 = 57, B3 = 59;
constexpr int C4 = 60, D4 = 62, E4 = 64, F4 = 65, Fs4 = 66, G4 = 67, A4 = 69, B4 = 71;
constexpr int C5 = 72, D5 = 74, E5 = 76, F5 = 77, Fs5 = 78, G5 = 79, A5 = 81, B5 = 83;
constexpr int C6 = 84, D6 = 86, E6 = 88;

// Voices are built for a phone's speaker: the bass plays its lowest partial softly and its second to fifth
// strongly, so the ear hears the root through a speaker that cannot play it; chords sit from 250 Hz up; the
// tune lies between 500 Hz and 1.3 kHz, its partials reaching to 4 kHz.
const Voice kBass{{0.35, 1, 0.7, 0.5, 0.3, 0.18}, 0.004, 0.16, 0.04};

// Calm: 80 beats a minute, four bars of Cmaj7, Am7, Fmaj7, G6 under a soft pad, a slow electric-piano
// arpeggio, a round bass and a bell tune that calls and answers across the bars.
std::vector<float> Menu() {
    Ring r(80, 16);
    const Voice pad{{1, 0.35, 0.15, 0.06}, 0.9, 0, 0.9, 7};
    const Voice piano{{1, 0.3, 0.1, 0.05}, 0.004, 0.55, 0.25};
    const Voice bass{{0.3, 1, 0.5, 0.25}, 0.03, 1.4, 0.3};
    const Voice bell{{1, 0, 0.2, 0, 0.06}, 0.003, 0.7, 0.4};
    struct Bar {
        int root;
        int chord[4];
    };
    const Bar bars[4] = {
        {C4 - 12, {C4, E4, G4, B4}}, {A3, {C4, E4, G4, A4}}, {F3, {C4, E4, F4, A4}}, {G3, {B3, D4, E4, G4}}};
    for (int b = 0; b < 4; ++b) {
        const double at = b * 4;
        for (int n : bars[b].chord) Note(r, at, 4, Hz(n), 0.09, pad);
        Note(r, at, 2, Hz(bars[b].root), 0.4, bass);
        Note(r, at + 2, 2, Hz(bars[b].root + 7), 0.3, bass);
        // Up and back down the chord in eighths, an octave above the pad.
        const int order[8] = {0, 1, 2, 3, 2, 1, 2, 1};
        for (int i = 0; i < 8; ++i)
            Note(r, at + i * 0.5, 0.5, Hz(bars[b].chord[order[i]] + 12), i == 0 ? 0.16 : 0.12, piano);
    }
    const Tune tune[] = {{0, 1.5, E5},   {1.5, 0.5, G5}, {2, 1, C6},  {3, 1, B5},    {4, 1.5, A5},
                         {5.5, 0.5, G5}, {6, 2, E5},     {8, 1, F5},  {9, 0.5, A5},  {9.5, 0.5, C6},
                         {10, 2, E6},    {12, 1, D6},    {13, 1, B5}, {14, 1.5, G5}, {15.5, 0.5, D5}};
    for (const Tune& t : tune) Note(r, t.beat, t.beats, Hz(t.note), 0.2, bell);
    return Mastered(r);
}

// Drums for both play tracks: a kick on every beat, a clap on two and four, hats off the beat and, in the
// second half, ticks between them.
void Drums(Ring& r, int bars, uint32_t seed) {
    for (int b = 0; b < bars; ++b)
        for (int beat = 0; beat < 4; ++beat) {
            const double at = b * 4 + beat;
            Kick(r, at, 0.55, ++seed);
            Hit(r, at + 0.5, 0.1, 5000, 0.9, 0.025, ++seed, -1);
            if (b >= bars / 2) {
                Hit(r, at + 0.25, 0.05, 5000, 1.2, 0.012, ++seed, -1);
                Hit(r, at + 0.75, 0.05, 5000, 1.2, 0.012, ++seed, -1);
            }
            if (beat % 2 == 1) Hit(r, at, 0.3, 1800, 1.1, 0.06, ++seed, 330);
        }
}

// Lively: 124 beats a minute, eight bars of Am, F, C, G: the drums, a driving eighth-note bass, chord stabs,
// and a tune that climbs an octave in its second half over a sixteenth-note arpeggio.
std::vector<float> Level() {
    Ring r(124, 32);
    const Voice stab{{1, 0.45, 0.25, 0.12, 0.06}, 0.003, 0.12, 0.06, 9};
    const Voice lead{{1, 0.5, 0.3, 0.2, 0.12, 0.08, 0.05}, 0.006, 0.35, 0.06, 5};
    const Voice arp{{1, 0, 0.3, 0, 0.15, 0, 0.07}, 0.003, 0.09, 0.05};
    struct Bar {
        int root;
        int chord[3];
    };
    const Bar bars[4] = {{A3, {A4, C5, E5}}, {F3, {A4, C5, F5}}, {C4, {G4, C5, E5}}, {G3, {G4, B4, D5}}};
    Drums(r, 8, 100);
    for (int b = 0; b < 8; ++b) {
        const Bar& bar = bars[b % 4];
        const double at = b * 4;
        const int pattern[8] = {0, 0, 12, 0, 0, 12, 0, 7};
        for (int i = 0; i < 8; ++i) Note(r, at + i * 0.5, 0.45, Hz(bar.root + pattern[i]), 0.3, kBass);
        for (double off : {1.5, 3.5})
            for (int n : bar.chord) Note(r, at + off, 0.3, Hz(n - 12), 0.08, stab);
        if (b >= 4) {
            const int order[8] = {0, 1, 2, 1, 2, 0, 1, 2};
            for (int i = 0; i < 16; ++i) Note(r, at + i * 0.25, 0.22, Hz(bar.chord[order[i % 8]]), 0.05, arp);
        }
    }
    const Tune tune[] = {
        {0, 1, E5},      {1, 0.5, D5},    {1.5, 0.5, C5}, {2, 1, E5},      {3, 1, A5},    {4, 1.5, A5},
        {5.5, 0.5, G5},  {6, 1, F5},      {7, 1, C5},     {8, 1, E5},      {9, 0.5, D5},  {9.5, 0.5, E5},
        {10, 1, G5},     {11, 1, E5},     {12, 1.5, D5},  {13.5, 0.5, B4}, {14, 2, D5},   {16, 0.5, A5},
        {16.5, 0.5, G5}, {17, 1, E5},     {18, 0.5, A5},  {18.5, 0.5, B5}, {19, 1, C6},   {20, 1, C6},
        {21, 0.5, A5},   {21.5, 0.5, G5}, {22, 2, A5},    {24, 1, G5},     {25, 0.5, E5}, {25.5, 0.5, G5},
        {26, 1, C6},     {27, 1, B5},     {28, 1.5, B5},  {29.5, 0.5, A5}, {30, 1, G5},   {31, 1, B5}};
    for (const Tune& t : tune) Note(r, t.beat, t.beats * 0.9, Hz(t.note), 0.16, lead);
    return Mastered(r);
}

// The second play track, so a session does not hear one loop all along: 136 beats a minute in E minor,
// eight bars of Em, C, G, D with a syncopated bass, off-beat organ chords, a plucked counter-line in the
// second half and a tune of short, pushed notes.
std::vector<float> Level2() {
    Ring r(136, 32);
    const Voice organ{{1, 0.6, 0.4, 0.25, 0.15}, 0.01, 0, 0.05, 6};
    const Voice lead{{1, 0, 0.45, 0, 0.25, 0, 0.14, 0, 0.08}, 0.004, 0.25, 0.05};
    const Voice pluck{{1, 0.3, 0.1}, 0.002, 0.07, 0.04};
    struct Bar {
        int root;
        int chord[3];
    };
    const Bar bars[4] = {
        {E3, {E4, G4, B4}}, {C4 - 12, {E4, G4, C5}}, {G3, {D4, G4, B4}}, {D4 - 12, {D4, Fs4, A4}}};
    Drums(r, 8, 700);
    for (int b = 0; b < 8; ++b) {
        const Bar& bar = bars[b % 4];
        const double at = b * 4;
        // Three-three-two: the push that gives this track its own walk.
        const double steps[] = {0, 0.75, 1.5, 2, 2.75, 3.5};
        const int lift[] = {12, 12, 24, 12, 12, 19};
        for (int i = 0; i < 6; ++i) Note(r, at + steps[i], 0.4, Hz(bar.root + lift[i] - 12), 0.3, kBass);
        for (int beat = 0; beat < 4; ++beat)
            for (int n : bar.chord) Note(r, at + beat + 0.5, 0.25, Hz(n), 0.05, organ);
        if (b >= 4)
            for (int i = 0; i < 8; ++i)
                Note(r, at + i * 0.5 + 0.25, 0.2, Hz(bar.chord[(i * 2) % 3] + 12), 0.06, pluck);
    }
    const Tune tune[] = {
        {0, 0.75, B4},   {0.75, 0.75, E5}, {1.5, 0.5, G5},  {2, 1, Fs5},    {3, 1, E5},
        {4, 0.75, G5},   {4.75, 0.75, E5}, {5.5, 0.5, C5},  {6, 1.5, E5},   {7.5, 0.5, G5},
        {8, 0.75, D5},   {8.75, 0.75, G5}, {9.5, 0.5, B5},  {10, 1, A5},    {11, 1, G5},
        {12, 1.5, Fs5},  {13.5, 0.5, D5},  {14, 2, A5},     {16, 0.75, E6}, {16.75, 0.75, D6},
        {17.5, 0.5, B5}, {18, 1, G5},      {19, 1, B5},     {20, 0.75, C6}, {20.75, 0.75, B5},
        {21.5, 0.5, G5}, {22, 1.5, E5},    {23.5, 0.5, G5}, {24, 0.75, D6}, {24.75, 0.75, B5},
        {25.5, 0.5, G5}, {26, 1, D5},      {27, 1, G5},     {28, 1.5, Fs5}, {29.5, 0.5, G5},
        {30, 1, A5},     {31, 1, B5}};
    for (const Tune& t : tune) Note(r, t.beat, t.beats * 0.85, Hz(t.note), 0.15, lead);
    return Mastered(r);
}

}  // namespace

int main(int argc, char** argv) {
    static constexpr tools::Clip tracks[] = {{"Menu", Menu}, {"Level", Level}, {"Level_2", Level2}};
    return tools::WriteClips(argc, argv, tracks, kRate);
}
