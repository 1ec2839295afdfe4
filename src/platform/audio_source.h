#pragma once
// Audio sources: the component the game plays sound through, and the engine service that owns the mixer.
//
//   AudioSource& hum = go.AddComponent<AudioSource>();
//   hum.loop = true; hum.clip = laserClip; hum.Play();
//   hum.volume = 0.05f;   // reaches the mixer at the end of the frame (or at once on the next Play/Stop)
//
// A source holds one voice of the mixer. Its fields are the truth: the AudioSystem pushes volume and mute to
// the voice once per frame (Stage::AfterLate) when they changed, and Play, Stop and PlayOneShot push them
// first, so the mixer never hears a stale value. Loudness changes never restart what plays.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/fields_fwd.h"
#include "platform/object.h"
#include "platform/scene.h"

namespace pf {

class AudioSource;

// The engine service that owns the current mixer. Headless runs get a RecordingAudioOutput (event times in
// real seconds of the engine's clock); the desktop front end installs an SdlAudioOutput with SetOutput.
class AudioSystem final : public Service {
public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The service of the current engine, made on first use.
    static AudioSystem& Current() { return Engine::Current().Get<AudioSystem>(); }

    AudioOutput& output() const { return *output_; }
    // The recording mixer, or nullptr when another one is installed.
    RecordingAudioOutput* recording() const { return dynamic_cast<RecordingAudioOutput*>(output_.get()); }

    // Replaces the mixer (null is ignored). Every source moves to the new one: it takes a fresh voice with
    // its volume and mute, and a loop that was playing starts again from its beginning; one-shots in flight
    // are lost with the old mixer.
    void SetOutput(std::unique_ptr<AudioOutput> output);
    // Changes each time the mixer is replaced; sources compare it to know their voice is stale.
    uint32_t outputSerial() const { return serial_; }

    // Live sources, registered from their Awake to their destruction. A source without a voice (the mixer
    // had none left) takes one at the first audio stage after one is freed.
    size_t sourceCount() const { return sources_.size(); }

    void Step(Stage stage) override;

private:
    friend class AudioSource;
    void Add(AudioSource& source);
    void Remove(const AudioSource& source);
    void SyncAll();

    Engine& engine_;
    std::unique_ptr<AudioOutput> output_;
    uint32_t serial_ = 1;
    std::vector<Ref<AudioSource>> sources_;  // compacted in place as sources go
};

// A player of one clip (looping or not) plus one-shots over it, at its volume and mute.
class AudioSource final : public Component {
public:
    AudioSource() { moments = 0; }

    // Authored fields.
    std::shared_ptr<const AudioClip> clip;  // what Play plays; none: Play stops
    bool loop = false;
    // Linear gain of the clip and of this source's one-shots. [Limit: 0..1, clamped by the mixer]
    float volume = 1;
    bool mute = false;
    // Play when the component becomes enabled (creation included).
    bool playOnAwake = true;

    // (Re)starts `clip` from its beginning. On a disabled source, or without a free voice, nothing plays.
    void Play();
    void Stop();
    // Plays `clip` once over whatever plays, at volume × volumeScale, following this source's later volume
    // and mute changes. A null clip plays nothing.
    void PlayOneShot(const std::shared_ptr<const AudioClip>& oneShot, float volumeScale = 1);
    // True while the source's own clip sounds (a loop until stopped); one-shots do not count.
    bool isPlaying() const;

    // The mixer voice (null before the first need, or when the mixer had none left).
    VoiceId voice() const { return voice_; }

    static void Reflect(TypeInfoBuilder<AudioSource>& b);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    // Takes a voice when it has none (or the mixer was replaced), then pushes volume and mute if they changed.
    bool Sync(AudioSystem& system);
    void ReleaseVoice();

    VoiceId voice_;
    uint32_t serial_ = 0;  // AudioSystem::outputSerial of voice_
    float appliedVolume_ = -1;
    bool appliedMute_ = false;
    bool loopPlaying_ = false;  // a looping Play not stopped since: carried over to a new mixer
};

}  // namespace pf
