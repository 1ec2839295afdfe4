#pragma once
// The sound device, on SDL_mixer: the window's sound output. It stays out of the engine so that the headless
// runner and the game load no SDL at all.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/audio.h"

namespace app {

// The real mixer on the sound device: 16 channels. The first four are kept for voices, handed out in the
// order voices first play (the beam hum, started first, sits on channel 0); one-shots share the rest.
class SdlAudioOutput final : public pf::AudioOutput {
public:
    static constexpr int kChannels = 16;
    static constexpr int kVoiceChannels = 4;

    SdlAudioOutput();
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    // Opens the default sound device. False with a message when there is none (the game then runs silent,
    // every call below being ignored). Only one output can be open in the process at a time.
    bool Open(std::string* error, int frequency = 44100);
    void Close();
    bool IsOpen() const { return open_; }
    // Converts a clip for the device ahead of its first play, so that play costs nothing. Ignored when
    // closed.
    void Prepare(const pf::AudioClipRef& clip);
    // Device format, once open.
    int Frequency() const { return frequency_; }
    int DeviceChannels() const { return deviceChannels_; }

private:
    struct Chunk;
    Chunk* ChunkFor(const pf::AudioClipRef& clip);
    void DoOneShot(const pf::AudioClipRef& clip, float volume, int owner) override;
    void DoPlay(int voice) override;
    void DoVolume(int voice) override;
    void DoMute(int voice) override { DoVolume(voice); }
    void DoStop(int voice) override;
    bool DoIsSounding(int voice) const override;
    void ApplyOneShotVolume(int channel);

    bool open_ = false;
    int frequency_ = 0;
    int deviceChannels_ = 0;
    uint16_t deviceFormat_ = 0;
    std::unordered_map<uint64_t, std::unique_ptr<Chunk>> chunks_;  // by AudioClip::Id
    std::array<int, kMaxVoices> voiceChannel_{};                   // -1 when none
    std::array<int, kVoiceChannels> channelVoice_{};               // -1 when free
    // One-shot channels: who fired them and at what scale, for later volume and mute changes. The clip is
    // held so its converted chunk outlives the sound.
    struct OneShot {
        pf::VoiceId owner;
        float volume = 0;
        pf::AudioClipRef clip;
    };
    std::array<OneShot, kChannels> oneShots_{};
};

}  // namespace app
