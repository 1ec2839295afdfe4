#include "platform/audio_source.h"

#include <cstddef>
#include <utility>

#include "platform/fields.h"

namespace pf {

// --- AudioSystem ----------------------------------------------------------------------------------------

AudioSystem::AudioSystem(Engine& engine) : engine_(engine) {
    auto recording = std::make_unique<RecordingAudioOutput>();
    // Event times in real seconds: what a listener would hear, whatever the time scale.
    recording->SetClock([&clock = engine_.clock] { return clock.unscaledTime; });
    output_ = std::move(recording);
    sources_.reserve(8);
    engine_.Subscribe(Stage::AfterLate, *this, ServiceOrder::Audio);
}

AudioSystem::~AudioSystem() = default;

void AudioSystem::SetOutput(std::unique_ptr<AudioOutput> output) {
    if (!output) return;
    output_ = std::move(output);
    ++serial_;
    // Move every source now rather than at the end of the frame, so a running loop is not silent meanwhile.
    SyncAll();
}

void AudioSystem::Add(AudioSource& source) {
    sources_.emplace_back(source);
}

void AudioSystem::Remove(const AudioSource& source) {
    for (size_t i = 0; i < sources_.size(); ++i)
        if (sources_[i].Id() == source.Id()) {
            sources_.erase(sources_.begin() + std::ptrdiff_t(i));
            return;
        }
}

void AudioSystem::SyncAll() {
    // Sync never adds sources, so compacting in the same pass is safe.
    size_t kept = 0;
    for (size_t i = 0; i < sources_.size(); ++i) {
        AudioSource* s = sources_[i].Get();
        if (!s) continue;
        sources_[kept++] = sources_[i];
        s->Sync(*this);
    }
    sources_.resize(kept);
}

void AudioSystem::Step(Stage stage) {
    if (stage == Stage::AfterLate) SyncAll();
}

// --- AudioSource ----------------------------------------------------------------------------------------

bool AudioSource::Sync(AudioSystem& system) {
    AudioOutput& out = system.output();
    if (serial_ != system.outputSerial() || !out.IsValid(voice_)) {
        // A stale voice belonged to a mixer that is gone: nothing to release.
        const bool carryLoop = loopPlaying_ && serial_ != system.outputSerial() && bool(voice_);
        voice_ = out.AcquireVoice();
        serial_ = system.outputSerial();
        if (!voice_) return false;
        // A fresh voice is at volume 1 and unmuted; the pushes below bring it to the fields.
        appliedVolume_ = 1;
        appliedMute_ = false;
        if (volume != appliedVolume_) out.SetVolume(voice_, volume);
        if (mute != appliedMute_) out.SetMute(voice_, mute);
        appliedVolume_ = volume;
        appliedMute_ = mute;
        if (carryLoop && clip && isActiveAndEnabled()) out.Play(voice_, clip, true);
        loopPlaying_ = carryLoop && clip && isActiveAndEnabled();
        return true;
    }
    if (volume != appliedVolume_) {
        out.SetVolume(voice_, volume);
        appliedVolume_ = volume;
    }
    if (mute != appliedMute_) {
        out.SetMute(voice_, mute);
        appliedMute_ = mute;
    }
    return true;
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) return;
    if (!clip) {
        Stop();
        return;
    }
    AudioSystem& system = AudioSystem::Current();
    if (!Sync(system)) return;
    system.output().Play(voice_, clip, loop);
    loopPlaying_ = loop;
}

void AudioSource::Stop() {
    loopPlaying_ = false;
    AudioSystem* system = Engine::HasCurrent() ? Engine::Current().Find<AudioSystem>() : nullptr;
    if (!system || serial_ != system->outputSerial()) return;
    // Stopping a silent voice would only add noise to the mixer's record.
    if (system->output().IsPlaying(voice_)) system->output().StopVoice(voice_);
}

void AudioSource::PlayOneShot(const std::shared_ptr<const AudioClip>& oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    AudioSystem& system = AudioSystem::Current();
    if (Sync(system)) {
        system.output().PlayOneShot(oneShot, volumeScale, voice_);
    } else if (!mute) {
        // No voice left: the sound still plays, at the loudness it would have had, but cannot follow changes.
        system.output().PlayOneShot(oneShot, volume * volumeScale);
    }
}

bool AudioSource::isPlaying() const {
    AudioSystem* system = Engine::HasCurrent() ? Engine::Current().Find<AudioSystem>() : nullptr;
    if (!system || serial_ != system->outputSerial()) return false;
    return system->output().IsPlaying(voice_);
}

void AudioSource::Awake() {
    AudioSystem& system = AudioSystem::Current();
    system.Add(*this);
    Sync(system);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    ReleaseVoice();
}

void AudioSource::ReleaseVoice() {
    AudioSystem* system = Engine::HasCurrent() ? Engine::Current().Find<AudioSystem>() : nullptr;
    if (system) system->Remove(*this);
    if (system && serial_ == system->outputSerial()) system->output().ReleaseVoice(voice_);
    voice_ = {};
    loopPlaying_ = false;
}

}  // namespace pf
