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

// The level every effect is brought to, RMS over the clip [dBFS], unless its peak would pass kPeak first
// (a short click with a long quiet tail stays a little under it).
constexpr double kClipRms = -13;
constexpr double kPeak = 0.89;  // -1 dBFS

// The gain that brings the clip to kClipRms, or its peak to `peak`, whichever is lower.
double LevelGain(const Samples& s, double peak) {
    float max = 0;
    double sum = 0;
    for (float v : s) max = std::max(max, std::fabs(v)), sum += double(v) * v;
    const double rms = std::sqrt(sum / double(std::max<size_t>(1, s.size())));
    return max > 0 ? std::min(peak / max, std::pow(10.0, kClipRms / 20) / rms) : 0;
}

// Brings the clip to its level (LevelGain) and fades both ends to exactly zero.
void Finish(Samples& s, double peak = kPeak, double fadeIn = 0.003, double fadeOut = 0.012) {
    const double gain = LevelGain(s, peak);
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
    AddTone(s, 0.0, 0.24, 700, 330, 1.0, {1, 0.3, 0.15, 0.06}, 0.004, 0.12, 0.04);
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
    AddTone(s, 0.0, 0.3, 1200, 320, 0.5, kBright, 0.02, 0.0, 0.04);
    // The drop: a hollow knock with a short rattle, pitched where a small speaker still plays it.
    AddTone(s, 0.3, 0.25, 420, 170, 1.0, {0.5, 1, 0.5, 0.25}, 0.002, 0.06, 0.04);
    AddNoise(s, 0.3, 0.08, 1500, 2, 0.3, 31, [](double t) { return Pluck(t, 0.08, 0.001, 0.015, 0.01); });
    Finish(s);
    return s;
}

// The beam hum: an electric buzz on 220 Hz whose energy lies in its partials from 440 Hz up, where a phone
// plays it. Loop length 0.5 s: every frequency below is a multiple of 2 Hz, so each partial, the beating and
// the tremolo complete whole periods and the end joins the start without a seam.
Samples Laser() {
    const int n = kRate / 2;
    struct Partial {
        int cycles;  // per loop, i.e. frequency / 2 Hz
        double amp;
        double phase;  // spread, so the loop point is not where every partial swings at once
    };
    const Partial partials[] = {{110, 0.25, 0},   {220, 1.0, 2.1},  {221, 0.4, 4.2}, {330, 0.7, 0.9},
                                {440, 0.5, 3.0},  {550, 0.35, 5.1}, {660, 0.3, 1.7}, {880, 0.18, 3.8},
                                {1100, 0.1, 5.9}, {1320, 0.06, 2.6}};
    const int tremoloCycles = 3;   // 6 Hz
    const int flutterCycles = 11;  // 22 Hz: the sizzle of the top partials
    Samples s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double v = 0;
        for (const Partial& p : partials) {
            const double flutter = p.cycles >= 660 ? 0.7 + 0.3 * std::sin(kTau * flutterCycles * i / n) : 1;
            v += p.amp * flutter * std::sin(kTau * double(p.cycles) * i / n + p.phase);
        }
        v *= 1 + 0.2 * std::sin(kTau * tremoloCycles * i / n);
        s[size_t(i)] = float(v);
    }
    const double gain = LevelGain(s, kPeak);
    for (float& v : s) v = float(v * gain);
    return s;
}

// A kill: a sharp click and a bright zap falling an octave and a half, over a short pop of noise. `pitch`
// sets the take, so kills in a row do not sound the same note.
Samples EnemyDead(double pitch, uint32_t seed) {
    Samples s = Silence(0.24);
    AddNoise(s, 0.0, 0.03, 4000, 0.8, 1.2, seed,
             [](double t) { return Pluck(t, 0.03, 0.0005, 0.006, 0.01); });
    AddTone(s, 0.0, 0.16, 1400 * pitch, 520 * pitch, 0.9, {1, 0.5, 0.35, 0.2, 0.12}, 0.001, 0.06, 0.03);
    AddTone(s, 0.005, 0.1, 2100 * pitch, 1800 * pitch, 0.25, kPure, 0.001, 0.03, 0.03);
    AddNoise(s, 0.02, 0.2, 900 * pitch, 3, 0.6, seed + 1,
             [](double t) { return Pluck(t, 0.2, 0.004, 0.04, 0.05); });
    Finish(s, kPeak, 0.0005);
    return s;
}

Samples Thunder() {
    Samples s = Silence(0.9);
    // The crack: bright, very short.
    AddNoise(s, 0.0, 0.12, 3000, 0.8, 0.8, 51, [](double t) { return Pluck(t, 0.12, 0.002, 0.03, 0.04); });
    // The rumble, rolling in slow swells: a low-mid body that a small speaker can play, over a little of
    // the true low end.
    AddNoise(s, 0.0, 0.9, 420, 1.2, 3.0, 52, [](double t) {
        return Ease(t / 0.04) * std::exp(-t / 0.35) * (0.75 + 0.25 * std::sin(kTau * 3.1 * t + 1.3));
    });
    AddNoise(s, 0.02, 0.88, 900, 1.0, 1.2, 53, [](double t) { return Pluck(t, 0.88, 0.03, 0.2, 0.2); });
    AddNoise(s, 0.0, 0.9, 120, 1.5, 1.5, 54, [](double t) { return Pluck(t, 0.9, 0.04, 0.3, 0.2); });
    Finish(s, kPeak, 0.002, 0.1);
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

// Seized: a short alarm, two quick rising cries over a rustle.
Samples Grab() {
    Samples s = Silence(0.42);
    for (int i = 0; i < 2; ++i)
        AddTone(s, 0.12 * i, 0.16, 620, 1250, 0.8, kSoftSquare, 0.004, 0.0, 0.04, 18, 0.02);
    AddNoise(s, 0.0, 0.42, 1800, 1.5, 0.5, 61, [](double t) { return Pluck(t, 0.42, 0.01, 0.15, 0.1); });
    Finish(s);
    return s;
}

// One escape tap: a dry wooden knock, short enough for seven in a second and a half.
Samples Tap() {
    Samples s = Silence(0.1);
    AddTone(s, 0.0, 0.07, 1500, 1150, 1.0, {1, 0.25, 0, 0.1}, 0.0008, 0.012, 0.01);
    AddNoise(s, 0.0, 0.02, 3500, 1, 0.5, 71, [](double t) { return Pluck(t, 0.02, 0.0005, 0.004, 0.006); });
    Finish(s, kPeak, 0.0005, 0.008);
    return s;
}

// A heart lost: a crack and two falling notes.
Samples HeartLost() {
    Samples s = Silence(0.6);
    AddNoise(s, 0.0, 0.05, 2500, 1, 0.8, 81, [](double t) { return Pluck(t, 0.05, 0.0005, 0.01, 0.02); });
    AddTone(s, 0.02, 0.22, E5, E5 * 0.98, 0.9, kMellow, 0.004, 0.15, 0.04);
    AddTone(s, 0.22, 0.38, B5 / 2, B5 / 2 * 0.96, 1.0, kMellow, 0.004, 0.25, 0.12, 5, 0.01);
    Finish(s);
    return s;
}

// A purchase the money does not reach: two short buzzes on 233 Hz, heard through their partials.
Samples Refuse() {
    Samples s = Silence(0.3);
    for (int i = 0; i < 2; ++i)
        AddTone(s, 0.14 * i, 0.11, 233, 220, 0.9, {0.3, 1, 0.8, 0.6, 0.4, 0.25, 0.15}, 0.003, 0.0, 0.02);
    Finish(s);
    return s;
}

Samples EnemyDead1() {
    return EnemyDead(1.0, 41);
}
Samples EnemyDead2() {
    return EnemyDead(1.189, 43);
}  // a minor third up
Samples EnemyDead3() {
    return EnemyDead(0.891, 45);
}  // a whole tone down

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
        {"Enemy dead", EnemyDead1},
        {"Thunder", Thunder},
        {"Collect", Collect},
        {"Grab", Grab},
        {"Tap", Tap},
        {"HeartLost", HeartLost},
        {"Refuse", Refuse},
        {"Enemy dead_2", EnemyDead2},
        {"Enemy dead_3", EnemyDead3},
    };
    return tools::WriteClips(argc, argv, clips, kRate);
}
