#pragma once
// Sound: decoded clips and the mixer the game talks to.
//
// Two kinds of sound reach the mixer. One-shots are fire-and-forget and overlap freely. Voices are the
// mixer's side of an audio source: each holds at most one clip (looping or not), a volume and a mute flag,
// and keeps them while the clip is swapped or stopped, so a source may set its volume before it plays.
// A one-shot may name the voice of the source that fired it; it then follows that voice's volume and mute,
// as a source's own one-shots do.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/bytes.h"

namespace pf {

// Decoded PCM audio, immutable once made; shared between whoever loaded it and the mixer.
class AudioClip {
public:
    // Decodes a WAV file (integer PCM of 8/16/24/32 bits, 32/64-bit float; compressed encodings are refused). On failure answers null and, when `error`
    // is given, sets it to a message naming the file and the reason. The clip is named after the file stem.
    static std::shared_ptr<AudioClip> LoadWav(const std::string& path, std::string* error);
    // The same from bytes in memory; `name` is used for the clip and in messages.
    static std::shared_ptr<AudioClip> LoadWavFromMemory(const void* data, size_t size,
                                                        const std::string& name, std::string* error);
    // The same from a WAV file's bytes, which the clip keeps: the header is read now (every error is reported
    // here) and the samples are decoded the first time Samples or Peak asks for them, so a run that never
    // sounds a clip (the headless runner records what plays, it mixes nothing) spends neither the time nor
    // the memory of four bytes per sample.
    static std::shared_ptr<AudioClip> LoadWavBytes(Bytes bytes, const std::string& name, std::string* error);
    // The same from the first bytes of a WAV file of `fileSize` bytes (`head`, as many as the caller read):
    // the header is read from them, and the samples are read from `file` the first time they are asked for.
    static std::shared_ptr<AudioClip> LoadWavHead(Bytes head, size_t fileSize, const std::string& file,
                                                  const std::string& name, std::string* error);
    // A clip from interleaved float samples in [-1, 1]. Null when the shape is inconsistent.
    // [Limit: sampleRate in 1..384000, channels in 1..8, samples.size() a multiple of channels]
    static std::shared_ptr<AudioClip> FromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<float> samples);
    ~AudioClip();

    const std::string& Name() const { return name_; }
    // Frames per second. [Hz]
    int SampleRate() const { return sampleRate_; }
    int Channels() const { return channels_; }
    // Samples per channel.
    size_t Frames() const { return frames_; }
    // [s]
    double Length() const { return double(Frames()) / double(sampleRate_); }
    // Interleaved float samples, nominally in [-1, 1]; decoded on the first call, from any thread.
    const std::vector<float>& Samples() const;
    // Largest absolute sample value.
    float Peak() const;
    // Process-unique, never reused: lets caches tell a new clip from a freed one at the same address.
    uint64_t Id() const { return id_; }

private:
    struct Encoded;
    struct WavLayout;
    static bool ReadWavLayout(const uint8_t* b, size_t have, size_t size, WavLayout& out, bool& cut,
                              std::string* error);
    static std::shared_ptr<AudioClip> FromLayout(const WavLayout& w, const std::string& name, Bytes bytes,
                                                 std::string file);
    AudioClip();
    void Decode() const;

    std::string name_;
    int sampleRate_ = 0;
    int channels_ = 0;
    size_t frames_ = 0;
    uint64_t id_ = 0;
    // The file's samples as stored until Samples first asks; then the floats, and the file is let go.
    mutable std::once_flag decodeOnce_;
    mutable std::unique_ptr<const Encoded> encoded_;
    mutable std::vector<float> samples_;
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

// Handle of a voice. Zero is null; a released voice's handle goes stale and every call with it is ignored.
struct VoiceId {
    uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(VoiceId, VoiceId) = default;
};

// What a voice holds now.
struct VoiceInfo {
    AudioClipRef clip;  // the clip last started on it, kept after a stop
    float volume = 1;   // [Limit: 0..1]
    bool muted = false;
    bool loop = false;
    // Sounding now: a loop until stopped, a single pass until its end. The SDL mixer says false for a voice
    // it could not give a channel, and for everything while it has no device.
    bool playing = false;
};

// The mixer as the game sees it. Volumes are linear gains, clamped to [0, 1].
class AudioOutput {
public:
    // Enough for every audio source the game makes, with room to spare.
    static constexpr int kMaxVoices = 16;

    virtual ~AudioOutput() = default;

    // A fresh voice: no clip, volume 1, not muted. Null once kMaxVoices are held.
    VoiceId AcquireVoice();
    // Stops the voice and frees its slot; the handle goes stale.
    void ReleaseVoice(VoiceId voice);
    bool IsValid(VoiceId voice) const { return Slot(voice) != nullptr; }

    // Plays `clip` once over whatever else plays, at `volume` times the owner's volume (silenced while the
    // owner is muted). A null clip plays nothing. When the mixer is out of channels the oldest one-shot gives
    // way.
    void PlayOneShot(const AudioClipRef& clip, float volume, VoiceId owner = {});
    // (Re)starts `clip` on the voice from its beginning. A null clip just stops the voice.
    void Play(VoiceId voice, const AudioClipRef& clip, bool loop);
    // Sets the volume, then starts `clip` looping on the voice.
    void StartLoop(VoiceId voice, const AudioClipRef& clip, float volume);
    // Changes loudness without restarting what plays; also applies to the voice's one-shots.
    void SetVolume(VoiceId voice, float volume);
    void SetMute(VoiceId voice, bool muted);
    void StopVoice(VoiceId voice);

    // Empty info for a stale or null handle.
    VoiceInfo Voice(VoiceId voice) const;
    bool IsPlaying(VoiceId voice) const { return Voice(voice).playing; }

protected:
    struct VoiceState {
        uint32_t generation = 1;
        bool used = false;
        AudioClipRef clip;
        float volume = 1;
        bool muted = false;
        bool loop = false;
        bool started = false;
    };
    // Index of a live voice, -1 otherwise.
    int IndexOf(VoiceId voice) const;
    const VoiceState* Slot(VoiceId voice) const;
    const VoiceState& State(int index) const { return voices_[size_t(index)]; }

    VoiceId HandleOf(int index) const;

    // Back end hooks. The base has already updated the voice state when they run; indices are in
    // [0, kMaxVoices) and owner is -1 for an unowned one-shot.
    virtual void DoOneShot(const AudioClipRef& clip, float volume, int owner) = 0;
    virtual void DoPlay(int voice) = 0;
    virtual void DoVolume(int voice) = 0;
    virtual void DoMute(int voice) = 0;
    virtual void DoStop(int voice) = 0;
    // Whether a started voice is still sounding.
    virtual bool DoIsSounding(int voice) const = 0;

    // Volume with mute applied.
    static float Gain(const VoiceState& v) { return v.muted ? 0.f : v.volume; }

private:
    std::array<VoiceState, kMaxVoices> voices_{};
};

// Records what the game asked of the mixer; plays nothing. For headless runs and tests.
class RecordingAudioOutput final : public AudioOutput {
public:
    enum class Kind : uint8_t { OneShot, Play, Volume, Mute, Stop };
    struct Event {
        double time = 0;  // [s] from the clock hook, else the last SetTime
        Kind kind = Kind::OneShot;
        std::string clip;  // clip name; empty when none
        float volume = 0;  // requested volume (a one-shot's own scale, a voice's volume)
        bool muted = false;
        bool loop = false;
        VoiceId voice;  // the voice, or a one-shot's owner
    };

    // Keeps the newest `capacity` events; older ones are dropped and counted. [Limit: >= 1]
    explicit RecordingAudioOutput(size_t capacity = 4096);

    // Where event times come from; without a hook they come from SetTime.
    void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }
    void SetTime(double seconds) { time_ = seconds; }
    double Now() const { return clock_ ? clock_() : time_; }

    size_t EventCount() const { return count_; }
    // Oldest first. [Limit: index < EventCount()]
    const Event& EventAt(size_t index) const;
    std::vector<Event> Events() const;
    // Events lost to the bound since the last Clear.
    size_t DroppedCount() const { return dropped_; }
    void Clear();

private:
    void DoOneShot(const AudioClipRef& clip, float volume, int owner) override;
    void DoPlay(int voice) override;
    void DoVolume(int voice) override;
    void DoMute(int voice) override;
    void DoStop(int voice) override;
    bool DoIsSounding(int voice) const override;
    Event& Push(Kind kind, int voice);

    size_t capacity_;
    std::vector<Event> ring_;  // capacity_ reserved; grows to it as events come
    size_t head_ = 0;          // index of the oldest event
    size_t count_ = 0;
    size_t dropped_ = 0;
    std::function<double()> clock_;
    double time_ = 0;
    std::array<double, kMaxVoices> startTime_{};
};

}  // namespace pf
