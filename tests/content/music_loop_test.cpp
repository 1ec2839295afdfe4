// The music loops as committed: each one a loop long enough not to tire, joined end to start without a
// click or a gap, neither clipped nor faint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/const.h"
#include "content/audio_manager.h"
#include "platform/audio.h"

namespace {

std::filesystem::path MusicFolder() {
    const char* env = std::getenv("BEAMDUO_ASSETS");
    return std::filesystem::path(env && *env ? env : BEAMDUO_ASSET_DIR) / Const::BGM_PATH;
}

// The value below which `share` of `values` lie.
float Quantile(std::vector<float> values, double share) {
    const size_t k = std::min(values.size() - 1, size_t(double(values.size()) * share));
    std::nth_element(values.begin(), values.begin() + long(k), values.end());
    return values[k];
}

float Rms(const std::vector<float>& s, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += double(s[i]) * double(s[i]);
    return float(std::sqrt(sum / double(count)));
}

class MusicLoopTest : public testing::TestWithParam<int> {};

TEST_P(MusicLoopTest, TheLastSampleRunsIntoTheFirstAsAnyTwoNeighboursDo) {
    const std::string name(AudioManager::SBBGM(GetParam()));
    std::string error;
    const auto clip = pf::AudioClip::LoadWav((MusicFolder() / (name + ".wav")).string(), &error);
    ASSERT_TRUE(clip) << error;
    ASSERT_EQ(clip->Channels(), 1);
    const std::vector<float>& s = clip->Samples();
    const size_t n = s.size();
    EXPECT_GE(clip->Length(), 8.0) << name << ": a loop, not a jingle";

    // Steps and bends between neighbours inside the clip, and the same across the seam.
    std::vector<float> steps, bends;
    for (size_t i = 1; i < n; ++i) steps.push_back(std::fabs(s[i] - s[i - 1]));
    for (size_t i = 2; i < n; ++i) bends.push_back(std::fabs(s[i] - 2 * s[i - 1] + s[i - 2]));
    const float seamStep = std::fabs(s[0] - s[n - 1]);
    const float seamBend = std::fabs(s[0] - 2 * s[n - 1] + s[n - 2]);
    const float seamBend2 = std::fabs(s[1] - 2 * s[0] + s[n - 1]);
    EXPECT_LE(seamStep, Quantile(steps, 0.999)) << name << ": a click at the loop point";
    EXPECT_LE(std::max(seamBend, seamBend2), Quantile(bends, 0.999)) << name << ": a kink at the loop point";
    // And against the five milliseconds either side, where the drums may be loud or quiet.
    const size_t near = size_t(clip->SampleRate() / 200);
    float nearStep = 0, nearBend = 0;
    for (size_t k = 0; k < near; ++k) {
        nearStep = std::max({nearStep, steps[k], steps[n - 2 - k]});
        nearBend = std::max({nearBend, bends[k], bends[n - 3 - k]});
    }
    EXPECT_LE(seamStep, 1.5f * nearStep) << name << ": a click at the loop point";
    EXPECT_LE(std::max(seamBend, seamBend2), 1.5f * nearBend) << name << ": a kink at the loop point";

    // No silent gap around the seam: the tenth of a second either side sounds like the rest.
    const size_t tenth = size_t(clip->SampleRate() / 10);
    const float whole = Rms(s, 0, n);
    EXPECT_GE(Rms(s, n - tenth, tenth), 0.2f * whole) << name << ": fades out before the loop point";
    EXPECT_GE(Rms(s, 0, tenth), 0.2f * whole) << name << ": fades in after the loop point";

    EXPECT_LE(clip->Peak(), 0.95f) << name << ": clipped";
    EXPECT_GE(whole, 0.05f) << name << ": too faint";
}

// The samples through a second-order high-pass at `hz` (the shape of a small speaker's low end).
std::vector<float> HighPassed(const std::vector<float>& in, double rate, double hz) {
    const double w = 2 * 3.141592653589793 * hz / rate, alpha = std::sin(w) / (2 * 0.7071), c = std::cos(w);
    const double a0 = 1 + alpha, b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, a1 = -2 * c / a0,
                 a2 = (1 - alpha) / a0;
    std::vector<float> out(in.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const double y = b0 * in[i] + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = in[i], y2 = y1, y1 = y;
        out[i] = float(y);
    }
    return out;
}

double Db(float rms) {
    return 20 * std::log10(std::max(rms, 1e-9f));
}

// Heard on a phone: the music keeps its energy where a small speaker plays (a 400 Hz high-pass costs it
// under 3 dB), and every track stands at one loudness, so no screen change jumps up or down.
TEST_P(MusicLoopTest, ItKeepsItsLoudnessThroughAPhoneSpeakerAndMatchesTheOtherTracks) {
    const std::string name(AudioManager::SBBGM(GetParam()));
    std::string error;
    const auto clip = pf::AudioClip::LoadWav((MusicFolder() / (name + ".wav")).string(), &error);
    ASSERT_TRUE(clip) << error;
    const std::vector<float>& s = clip->Samples();
    const double whole = Db(Rms(s, 0, s.size()));
    const double phone = Db(Rms(HighPassed(s, clip->SampleRate(), 400), 0, s.size()));
    EXPECT_LT(whole - phone, 3.0) << name << ": its energy lies below what a phone plays";
    EXPECT_NEAR(whole, -16.0, 1.0) << name << ": RMS in dBFS, away from the level every track is brought to";
}

INSTANTIATE_TEST_SUITE_P(Tracks, MusicLoopTest,
                         testing::Values(int(BGM::MENU), int(BGM::LEVEL), int(BGM::LEVEL_2)),
                         [](const testing::TestParamInfo<int>& p) {
                             return std::string(AudioManager::SBBGM(p.param));
                         });

}  // namespace
