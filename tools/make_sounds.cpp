// Synthesises the game's sound effects as 16-bit mono 44.1 kHz WAV files.
//
//   make_sounds <output folder>      e.g. make_sounds assets/Audio/SFX
//
// Output is deterministic (fixed noise seeds, no clock), so re-running it leaves the committed files
// unchanged. Every clip but the beam hum fades in and out to silence, so nothing clicks when it starts or is
// cut; the hum is a seamless loop instead: each of its partials runs a whole number of periods over the clip.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "wav_file.h"

namespace {

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

using Samples = std::vector<float>;

Samples Silence(double seconds) {
    return Samples(size_t(std::lround(seconds * kRate)), 0.f);
}

// Small, fixed generator: the same bytes on every machine, unlike the standard distributions.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return float(state_ >> 8) / float(1u << 23) - 1.f;
    }

private:
    uint32_t state_;
};

// Smooth 0 -> 1 over [0, 1].
double Ease(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return 0.5 - 0.5 * std::cos(x * kTau / 2);
}

// Percussive envelope: raised-cosine attack, exponential decay, raised-cosine release that reaches zero at
// `length`.
double Pluck(double t, double length, double attack, double decay, double release = 0.02) {
    if (t < 0 || t >= length) return 0;
    const double a = attack > 0 ? Ease(t / attack) : 1;
    const double d = decay > 0 ? std::exp(-t / decay) : 1;
    const double r = Ease((length - t) / std::min(release, length));
    return a * d * r;
}

// A tone whose pitch may glide (exponentially) from `f0` to `f1`; `harmonics[i]` is the level of partial i+1.
void AddTone(Samples& out, double start, double length, double f0, double f1, double amp,
             const std::vector<double>& harmonics, double attack, double decay, double release = 0.02,
             double vibratoHz = 0, double vibratoDepth = 0) {
    const size_t first = size_t(std::lround(start * kRate));
    const size_t count = size_t(std::lround(length * kRate));
    double phase = 0;
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        const double t = double(i) / kRate;
        const double glide = f1 == f0 ? f0 : f0 * std::pow(f1 / f0, t / length);
        const double f = glide * (1 + vibratoDepth * std::sin(kTau * vibratoHz * t));
        phase += kTau * f / kRate;
        double v = 0;
        for (size_t h = 0; h < harmonics.size(); ++h) {
            if (f * double(h + 1) > kRate * 0.45) break;  // no aliasing partials
            v += harmonics[h] * std::sin(phase * double(h + 1));
        }
        out[first + i] += float(amp * v * Pluck(t, length, attack, decay, release));
    }
}

// Noise through a two-pole state-variable band-pass, with an envelope function of time.
void AddNoise(Samples& out, double start, double length, double centreHz, double q, double amp, uint32_t seed,
              const std::function<double(double)>& envelope) {
    Noise noise(seed);
    const size_t first = size_t(std::lround(start * kRate));
    const size_t count = size_t(std::lround(length * kRate));
    const double f = 2 * std::sin(kTau / 2 * std::min(centreHz, kRate * 0.2) / kRate);
    double low = 0, band = 0;
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        const double t = double(i) / kRate;
        const double high = noise.Next() - low - band / q;
        band += f * high;
        low += f * band;
        out[first + i] += float(amp * band * envelope(t));
    }
}

// Scales to `peak` and fades both ends to exactly zero.
void Finish(Samples& s, double peak = 0.7, double fadeIn = 0.003, double fadeOut = 0.012) {
    float max = 0;
    for (float v : s) max = std::max(max, std::fabs(v));
    const double gain = max > 0 ? peak / max : 0;
    const size_t in = size_t(fadeIn * kRate), out = size_t(fadeOut * kRate);
    for (size_t i = 0; i < s.size(); ++i) {
        double g = gain;
        if (i < in) g *= Ease(double(i) / double(in));
        if (i + out >= s.size()) g *= Ease(double(s.size() - 1 - i) / double(out));
        s[i] = float(s[i] * g);
    }
}

const std::vector<double> kPure = {1};
const std::vector<double> kBright = {1, 0.35, 0.12};
const std::vector<double> kSoftSquare = {1, 0, 0.28, 0, 0.12, 0, 0.05};
const std::vector<double> kMellow = {1, 0.4, 0.15};
const std::vector<double> kBrass = {1, 0.6, 0.45, 0.3, 0.2, 0.12, 0.08};

// Note frequencies used below. [Hz]
constexpr double C5 = 523.25, E5 = 659.26, G5 = 783.99, A5 = 880.0, B5 = 987.77;
constexpr double C6 = 1046.50, E6 = 1318.51, G6 = 1567.98, A6 = 1760.0, B6 = 1975.53;
constexpr double E4 = 329.63, F4 = 349.23, Fs4 = 369.99, G4 = 392.0;

Samples Button() {
    Samples s = Silence(0.14);
    AddTone(s, 0.0, 0.06, E6, E6, 0.8, kBright, 0.002, 0.03, 0.01);
    AddTone(s, 0.05, 0.09, A6, A6, 1.0, kBright, 0.002, 0.035, 0.02);
    Finish(s);
    return s;
}

Samples BuyButton() {
    Samples s = Silence(0.36);
    const double notes[] = {G5, C6, E6};
    for (int i = 0; i < 3; ++i)
        AddTone(s, 0.065 * i, i == 2 ? 0.36 - 0.13 : 0.09, notes[i], notes[i], 0.8, {1, 0.3, 0, 0, 0, 0.1},
                0.002, i == 2 ? 0.09 : 0.04);
    // A faint metallic partial on top gives the till its ring.
    AddTone(s, 0.13, 0.23, E6 * 2.76, E6 * 2.76, 0.12, kPure, 0.002, 0.05);
    Finish(s);
    return s;
}

Samples Coin() {
    Samples s = Silence(0.42);
    AddTone(s, 0.0, 0.085, B5, B5, 0.8, kSoftSquare, 0.002, 0.2, 0.008);
    AddTone(s, 0.08, 0.34, E6, E6, 0.9, kSoftSquare, 0.002, 0.11, 0.05);
    Finish(s);
    return s;
}

Samples Decline() {
    Samples s = Silence(0.24);
    AddTone(s, 0.0, 0.24, 520, 250, 1.0, {1, 0, 0.11, 0, 0.04}, 0.004, 0.12, 0.04);
    Finish(s);
    return s;
}

Samples Win() {
    Samples s = Silence(0.85);
    const double notes[] = {C5, E5, G5, C6};
    for (int i = 0; i < 4; ++i) {
        const double start = 0.11 * i;
        AddTone(s, start, 0.85 - start, notes[i], notes[i], i == 3 ? 1.0 : 0.7, kBright, 0.004,
                i == 3 ? 0.25 : 0.12, 0.08);
    }
    // Sparkle over the last note.
    AddTone(s, 0.36, 0.45, G6, G6, 0.15, kPure, 0.003, 0.12, 0.05);
    AddTone(s, 0.40, 0.41, B6 * 1.0, B6, 0.1, kPure, 0.003, 0.1, 0.05);
    Finish(s);
    return s;
}

Samples Lose() {
    Samples s = Silence(0.85);
    const double notes[] = {G4, Fs4, F4};
    for (int i = 0; i < 3; ++i)
        AddTone(s, 0.15 * i, 0.17, notes[i], notes[i], 0.9, kMellow, 0.01, 0.25, 0.04);
    AddTone(s, 0.45, 0.40, E4, E4 * 0.97, 1.0, kMellow, 0.01, 0.3, 0.12, 6.0, 0.012);
    Finish(s);
    return s;
}

Samples Random() {
    Samples s = Silence(0.46);
    // Pentatonic steps only, so any order of blips sounds friendly.
    const double scale[] = {C5, 587.33, E5, G5, A5, C6, 1174.66, E6};
    Noise pick(7);
    for (int i = 0; i < 8; ++i) {
        const int n = std::clamp(int((pick.Next() + 1) * 4), 0, 7);
        AddTone(s, 0.05 * i, i == 7 ? 0.06 : 0.045, scale[n], scale[n], 0.8, kBright, 0.002, 0.03, 0.01);
    }
    Finish(s);
    return s;
}

Samples GetSkin() {
    Samples s = Silence(0.7);
    AddTone(s, 0.0, 0.26, 600, 1800, 0.6, kBright, 0.01, 0.0, 0.03);
    AddTone(s, 0.24, 0.46, E6, E6, 0.8, {1, 0, 0, 0.1}, 0.002, 0.15, 0.06);
    AddTone(s, 0.26, 0.44, B6, B6, 0.5, kPure, 0.002, 0.12, 0.06);
    AddNoise(s, 0.0, 0.7, 6000, 4, 0.25, 11, [](double t) { return Pluck(t, 0.7, 0.05, 0.15, 0.1); });
    Finish(s);
    return s;
}

Samples FinishCheer() {
    Samples s = Silence(0.85);
    // Crowd: a few formant bands of noise swelling together.
    const double bands[] = {700, 1200, 2400};
    for (int i = 0; i < 3; ++i)
        AddNoise(s, 0.0, 0.85, bands[i], 3, 0.5, 21 + i, [i](double t) {
            return Ease(t / 0.2) * std::exp(-t / 0.45) * (1 + 0.3 * std::sin(kTau * (7 + i) * t));
        });
    // Fanfare chord.
    for (double f : {C5, E5, G5}) AddTone(s, 0.02, 0.83, f, f, 0.35, kBrass, 0.03, 0.4, 0.15);
    Finish(s);
    return s;
}

Samples FinishHole() {
    Samples s = Silence(0.55);
    AddTone(s, 0.0, 0.3, 1200, 320, 0.5, kPure, 0.02, 0.0, 0.04);
    // The drop: a hollow low thunk with a short rattle.
    AddTone(s, 0.3, 0.25, 190, 85, 1.0, {1, 0.25}, 0.002, 0.06, 0.04);
    AddNoise(s, 0.3, 0.08, 1500, 2, 0.3, 31, [](double t) { return Pluck(t, 0.08, 0.001, 0.015, 0.01); });
    Finish(s);
    return s;
}

// The beam hum. Loop length 0.5 s: every frequency below is a multiple of 2 Hz, so each partial, the
// beating and the tremolo complete whole periods and the end joins the start without a seam.
Samples Laser() {
    const int n = kRate / 2;
    struct Partial {
        int cycles;  // per loop, i.e. frequency / 2 Hz
        double amp;
    };
    const Partial partials[] = {{55, 1.0},   {56, 0.35},  {110, 0.6},  {165, 0.45},
                                {220, 0.25}, {275, 0.12}, {330, 0.08}, {440, 0.04}};
    const int tremoloCycles = 3;  // 6 Hz
    Samples s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double v = 0;
        for (const Partial& p : partials) v += p.amp * std::sin(kTau * double(p.cycles) * i / n);
        v *= 1 + 0.2 * std::sin(kTau * tremoloCycles * i / n);
        s[size_t(i)] = float(v);
    }
    float max = 0;
    for (float v : s) max = std::max(max, std::fabs(v));
    for (float& v : s) v *= 0.7f / max;
    return s;
}

Samples EnemyDead() {
    Samples s = Silence(0.26);
    AddTone(s, 0.0, 0.2, 620, 90, 1.0, {1, 0.2}, 0.002, 0.06, 0.04);
    AddNoise(s, 0.0, 0.12, 2500, 1.2, 0.8, 41, [](double t) { return Pluck(t, 0.12, 0.001, 0.025, 0.03); });
    // A small squelch after the pop.
    AddNoise(s, 0.05, 0.2, 500, 5, 0.5, 42, [](double t) { return Pluck(t, 0.2, 0.01, 0.04, 0.05); });
    Finish(s);
    return s;
}

Samples Thunder() {
    Samples s = Silence(0.9);
    // The crack: bright, very short.
    AddNoise(s, 0.0, 0.12, 3000, 0.8, 0.8, 51, [](double t) { return Pluck(t, 0.12, 0.002, 0.03, 0.04); });
    // The rumble: low noise rolling in slow swells.
    AddNoise(s, 0.0, 0.9, 90, 1.5, 6.0, 52, [](double t) {
        return Ease(t / 0.04) * std::exp(-t / 0.35) * (0.75 + 0.25 * std::sin(kTau * 3.1 * t + 1.3));
    });
    AddNoise(s, 0.02, 0.88, 220, 1.0, 2.0, 53, [](double t) { return Pluck(t, 0.88, 0.03, 0.2, 0.2); });
    Finish(s, 0.75, 0.002, 0.1);
    return s;
}

Samples Collect() {
    Samples s = Silence(0.28);
    AddTone(s, 0.0, 0.07, A5, A5, 0.7, kBright, 0.002, 0.04, 0.01);
    AddTone(s, 0.06, 0.22, E6, E6, 0.9, kBright, 0.002, 0.07, 0.04);
    AddTone(s, 0.08, 0.2, E6 * 2, E6 * 2, 0.25, kPure, 0.002, 0.05, 0.04);
    Finish(s);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    static constexpr tools::Clip clips[] = {
        {"Button", Button},
        {"BuyButton", BuyButton},
        {"Coin", Coin},
        {"Decline", Decline},
        {"Win", Win},
        {"Lose", Lose},
        {"Random", Random},
        {"GetSkin", GetSkin},
        {"Finish_Cheer", FinishCheer},
        {"Finish_Hole_01", FinishHole},
        {"Laser", Laser},
        {"Enemy dead", EnemyDead},
        {"Thunder", Thunder},
        {"Collect", Collect},
    };
    return tools::WriteClips(argc, argv, clips, kRate);
}
