// The window's sound output on SDL_mixer's dummy and disk drivers.
#include "app/sound/sdl_audio.h"
#include "common/skip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace pf {
namespace {

using app::SdlAudioOutput;

// A non-empty BEAMDUO_ASSETS overrides the asset root fixed at build time; an unset or empty
// variable falls back to BEAMDUO_ASSET_DIR. The tests that need a real recording load it from
// here, the others use Clip.
std::filesystem::path SfxFolder() {
    const char* env = std::getenv("BEAMDUO_ASSETS");
    return std::filesystem::path(env && *env ? env : BEAMDUO_ASSET_DIR) / "Audio" / "SFX";
}

// Builds a clip in memory, so no asset is needed. The length is seconds times the rate of 1000:
// 0.5 s gives 500 samples, all at the constant level 0.1.
AudioClipRef Clip(const char* name, double seconds) {
    return AudioClip::FromSamples(name, 1000, 1, std::vector<float>(size_t(seconds * 1000), 0.1f));
}

// --- The SDL mixer --------------------------------------------------------------------------------------

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is copied before setenv runs, because setenv may invalidate the pointer that
    // getenv returned. The name is kept as a bare pointer and must outlive this object; the tests
    // pass literals.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // A variable that did not exist before is removed again rather than left empty, since code
    // reading the environment can tell the two apart.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SdlAudioOutput, WithoutADeviceOpenFailsWithAMessageAndCallsAreHarmless) {
    // Declared before the output, so the driver choice is in place for Open and is restored only
    // after the output has been destroyed.
    ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
    SdlAudioOutput out;
    std::string error;
    EXPECT_FALSE(out.Open(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(out.IsOpen());
    // Voices are bookkeeping that works without a device: one can still be acquired, and its mute
    // flag is remembered, although nothing can sound.
    const VoiceId v = out.AcquireVoice();
    out.StartLoop(v, Clip("Laser", 0.5), 0.05f);
    out.PlayOneShot(Clip("Coin", 0.4), 1);
    out.SetMute(v, true);
    EXPECT_TRUE(out.Voice(v).muted);
    out.ReleaseVoice(v);
}

TEST(SdlAudioOutput, OnTheDummyDriverVoicesAndOneShotsRunAndTheDeviceIsExclusive) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    SdlAudioOutput out;
    std::string error;
    if (!out.Open(&error)) BEAMDUO_SKIP_WITHOUT("sound device") << error;
    EXPECT_GT(out.Frequency(), 0);

    SdlAudioOutput second;
    EXPECT_FALSE(second.Open(&error));
    EXPECT_NE(error.find("another output"), std::string::npos);

    const auto coin = AudioClip::LoadWav((SfxFolder() / "Coin.wav").string(), &error);
    ASSERT_TRUE(coin) << error;
    const VoiceId hum = out.AcquireVoice();
    out.StartLoop(hum, coin, 0.05f);
    EXPECT_TRUE(out.IsPlaying(hum));
    // More one-shots than channels: the oldest give way.
    for (int i = 0; i < 3 * SdlAudioOutput::kChannels; ++i) out.PlayOneShot(coin, 0.5f, hum);
    out.SetMute(hum, true);
    out.StopVoice(hum);
    EXPECT_FALSE(out.IsPlaying(hum));

    // Voices beyond the reserved channels stay silent rather than taking another's channel.
    std::vector<VoiceId> voices;
    for (int i = 0; i < SdlAudioOutput::kVoiceChannels + 2; ++i) {
        voices.push_back(out.AcquireVoice());
        out.StartLoop(voices.back(), coin, 1);
    }
    for (size_t i = 0; i < voices.size(); ++i)
        EXPECT_EQ(out.IsPlaying(voices[i]), int(i) < SdlAudioOutput::kVoiceChannels) << i;
    // A released voice hands its channel on.
    out.ReleaseVoice(voices[0]);
    out.StartLoop(voices.back(), coin, 1);
    EXPECT_TRUE(out.IsPlaying(voices.back()));

    out.Close();
    EXPECT_TRUE(second.Open(&error)) << error;
}

TEST(SdlAudioOutput, OnTheDiskDriverAOneShotReachesTheOutput) {
    // Named for this process: two test runs at once (two checkouts, or ctest -j) must not share the file.
    const auto file =
        std::filesystem::temp_directory_path() / ("beamduo_audio_disk." + std::to_string(getpid()) + ".raw");
    std::filesystem::remove(file);
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv target("SDL_DISKAUDIOFILE", file.string());
    std::string error;
    const auto coin = AudioClip::LoadWav((SfxFolder() / "Coin.wav").string(), &error);
    ASSERT_TRUE(coin) << error;

    SdlAudioOutput out;
    if (!out.Open(&error)) BEAMDUO_SKIP_WITHOUT("sound device") << error;
    out.PlayOneShot(coin, 1.f);
    // The disk driver writes in real time on its own thread; wait for a few buffers, bounded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::error_code ec;
    while (std::filesystem::file_size(file, ec) < 32 * 1024 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    out.Close();

    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 32u * 1024u) << "the disk driver wrote too little";
    int peak = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        int16_t s;
        std::memcpy(&s, &bytes[i], 2);
        peak = std::max(peak, std::abs(int(s)));
    }
    // The coin peaks at 0.7 of full scale; the mix must carry a good part of it.
    EXPECT_GT(peak, 8000);
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace pf
