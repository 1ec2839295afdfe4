// Synthesises the game's music loops as 16-bit mono WAV files at 22.05 kHz.
//
//   make_music <output folder>      e.g. make_music assets/Audio/BGM
//
// Two loops: "Menu", calm, for the menu, shop and result screens; "Level", livelier, for play. Each is
// rendered into a ring as long as the loop: a note that rings past the end goes on at the beginning, so the
// last sample runs into the first as any two neighbours do and the loop has no seam. Output is
// deterministic (fixed noise seeds, no clock), so re-running it leaves the committed files unchanged.
// 22.05 kHz keeps the files small; nothing here reaches above 8 kHz.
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

constexpr int kRate = 22050;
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

// A kick: a sine falling from 150 to 48 Hz with a fast decay.
void Kick(Ring& r, double beat, double amp) {
    const long first = std::lround(beat * r.beat() * kRate);
    const long count = std::lround(0.32 * kRate);
    double phase = 0;
    for (long i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const double f = 48 + 102 * std::exp(-t / 0.035);
        phase += kTau * f / kRate;
        const double env = Ease(t / 0.002) * std::exp(-t / 0.11) * (1 - Ease((t - 0.26) / 0.06));
        r.Add(first + i, amp * env * std::sin(phase));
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

// Equal temperament from a MIDI note number.
double Hz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

std::vector<float> Normalised(const Ring& r, double peak) {
    double max = 0;
    for (double v : r.samples()) max = std::max(max, std::fabs(v));
    std::vector<float> out;
    out.reserve(r.size());
    for (double v : r.samples()) out.push_back(float(max > 0 ? v * peak / max : 0));
    return out;
}

// Note numbers.
constexpr int C2 = 36, F2 = 41, G2 = 43, A2 = 45;
constexpr int G3 = 55, A3 = 57, B3 = 59;
constexpr int C4 = 60, D4 = 62, E4 = 64, F4 = 65, G4 = 67, A4 = 69, B4 = 71;
constexpr int C5 = 72, D5 = 74, E5 = 76, G5 = 79, A5 = 81;

// Calm: 80 beats a minute, four bars of Cmaj7, Am7, Fmaj7, G6 under a soft pad, a slow electric-piano
// arpeggio, a round bass and a few bell notes.
std::vector<float> Menu() {
    Ring r(80, 16);
    const Voice pad{{1, 0.25, 0.08}, 0.9, 0, 0.9, 7};
    const Voice piano{{1, 0.22, 0.05, 0.03}, 0.004, 0.55, 0.25};
    const Voice bass{{1, 0.3, 0.05}, 0.03, 1.4, 0.3};
    const Voice bell{{1, 0, 0.12, 0, 0.04}, 0.003, 0.7, 0.4};
    struct Bar {
        int root;
        int chord[4];
    };
    const Bar bars[4] = {
        {C2, {C4, E4, G4, B4}}, {A2, {C4, E4, G4, A4}}, {F2, {C4, E4, F4, A4}}, {G2, {B3, D4, E4, G4}}};
    for (int b = 0; b < 4; ++b) {
        const double at = b * 4;
        for (int n : bars[b].chord) Note(r, at, 4, Hz(n - 12), 0.16, pad);
        Note(r, at, 2, Hz(bars[b].root), 0.55, bass);
        Note(r, at + 2, 2, Hz(bars[b].root + 7), 0.4, bass);
        // Up and back down the chord in eighths.
        const int order[8] = {0, 1, 2, 3, 2, 1, 2, 1};
        for (int i = 0; i < 8; ++i) Note(r, at + i * 0.5, 0.5, Hz(bars[b].chord[order[i]]), 0.16, piano);
    }
    // The bells: a little call and answer across the four bars.
    const struct {
        double beat;
        int note;
    } bells[] = {{1.5, E5}, {2, G5}, {3, D5}, {9.5, C5}, {10, E5}, {11, A5}, {14, G5}, {15, D5}};
    for (const auto& b : bells) Note(r, b.beat, 1, Hz(b.note), 0.12, bell);
    return Normalised(r, 0.7);
}

// Lively: 124 beats a minute, eight bars of Am, F, C, G: four-on-the-floor kick, claps on two and four,
// off-beat hats, a driving eighth-note bass, chord stabs, and a sixteenth-note lead in the second half.
std::vector<float> Level() {
    Ring r(124, 32);
    const Voice bass{{1, 0.5, 0.3, 0.2, 0.12, 0.08}, 0.004, 0.16, 0.04};
    const Voice stab{{1, 0.45, 0.25, 0.12, 0.06}, 0.003, 0.12, 0.06, 9};
    const Voice lead{{1, 0, 0.3, 0, 0.15, 0, 0.07}, 0.003, 0.09, 0.05};
    const Voice pad{{1, 0.2}, 0.5, 0, 0.5, 8};
    struct Bar {
        int root;
        int chord[3];
    };
    const Bar bars[4] = {{A2, {A3, C4, E4}}, {F2, {A3, C4, F4}}, {C2 + 12, {G3, C4, E4}}, {G2, {G3, B3, D4}}};
    uint32_t seed = 100;
    for (int b = 0; b < 8; ++b) {
        const Bar& bar = bars[b % 4];
        const double at = b * 4;
        for (int beat = 0; beat < 4; ++beat) {
            Kick(r, at + beat, 0.9);
            Hit(r, at + beat + 0.5, 0.12, 3000, 0.9, 0.025, ++seed, -1);  // open-ish hat on the off-beat
            if (b >= 4)
                Hit(r, at + beat + 0.25, 0.05, 3000, 1.2, 0.012, ++seed, -1);  // ticks in the second half
            if (b >= 4) Hit(r, at + beat + 0.75, 0.05, 3000, 1.2, 0.012, ++seed, -1);
            if (beat % 2 == 1) Hit(r, at + beat, 0.3, 1800, 1.1, 0.06, ++seed, 190);  // clap
        }
        const int pattern[8] = {0, 0, 12, 0, 0, 12, 0, 7};
        for (int i = 0; i < 8; ++i) Note(r, at + i * 0.5, 0.45, Hz(bar.root + pattern[i]), 0.32, bass);
        for (double off : {1.5, 3.5})
            for (int n : bar.chord) Note(r, at + off, 0.3, Hz(n), 0.1, stab);
        for (int n : bar.chord) Note(r, at, 4, Hz(n), 0.05, pad);
        if (b >= 4) {
            const int arp[8] = {0, 1, 2, 1, 2, 0, 1, 2};
            for (int i = 0; i < 16; ++i)
                Note(r, at + i * 0.25, 0.22, Hz(bar.chord[arp[i % 8]] + 12 + (i >= 12 ? 12 : 0)), 0.08, lead);
        }
    }
    // A short rising line into the loop's start, so the repeat is felt as a new beginning.
    const int fill[4] = {E4, G4, A4, B4};
    for (int i = 0; i < 4; ++i) Note(r, 30 + i * 0.5, 0.45, Hz(fill[i] + 12), 0.09, lead);
    return Normalised(r, 0.75);
}

}  // namespace

int main(int argc, char** argv) {
    static constexpr tools::Clip tracks[] = {{"Menu", Menu}, {"Level", Level}};
    return tools::WriteClips(argc, argv, tracks, kRate);
}
