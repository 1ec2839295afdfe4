#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace pf {

namespace {

std::atomic<uint64_t> gNextClipId{1};

void SetError(std::string* error, const std::string& message) {
    if (error) *error = message;
}

float Clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f;
}

// Handles keep the slot index in the low byte and a generation above it.
constexpr uint32_t kIndexBits = 8;
constexpr uint32_t kGenerationLimit = 1u << (32 - kIndexBits);

}  // namespace

// --- AudioClip ------------------------------------------------------------------------------------------

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<float> samples) {
    if (sampleRate < 1 || sampleRate > 384000 || channels < 1 || channels > 8) return nullptr;
    if (samples.size() % size_t(channels) != 0) return nullptr;
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->sampleRate_ = sampleRate;
    clip->channels_ = channels;
    clip->samples_ = std::move(samples);
    clip->id_ = gNextClipId.fetch_add(1);
    return clip;
}

float AudioClip::Peak() const {
    float peak = 0;
    for (float s : samples_) peak = std::max(peak, std::fabs(s));
    return peak;
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path, std::string* error) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        SetError(error, path + ": cannot open (" + SDL_GetError() + ")");
        return nullptr;
    }
    const Sint64 size = SDL_RWsize(rw);
    if (size < 0 || size > INT_MAX) {
        SDL_RWclose(rw);
        SetError(error, path + ": cannot read its size or too large");
        return nullptr;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    const size_t got = bytes.empty() ? 0 : SDL_RWread(rw, bytes.data(), 1, bytes.size());
    SDL_RWclose(rw);
    if (got != bytes.size()) {
        SetError(error, path + ": read failed");
        return nullptr;
    }
    std::string why;
    auto clip =
        LoadWavFromMemory(bytes.data(), bytes.size(), std::filesystem::path(path).stem().string(), &why);
    if (!clip) SetError(error, path + ": " + why);
    return clip;
}

namespace {
// The decoder allocates what a chunk claims before reading it, so a few bytes claiming 4 GiB would get it.
// Every chunk before the samples must fit in what follows it; a data chunk cut short (a file cut off) is
// given the length it has in `copy`, so the decoder takes just that and keeps its whole frames.
bool FitChunks(const unsigned char* data, size_t size, std::vector<unsigned char>& copy, std::string& why) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0) return true;  // not RIFF: the decoder says so
    for (size_t at = 12; at + 8 <= size;) {
        const uint32_t length = uint32_t(data[at + 4]) | uint32_t(data[at + 5]) << 8 |
                                uint32_t(data[at + 6]) << 16 | uint32_t(data[at + 7]) << 24;
        const size_t follow = size - at - 8;
        const bool samples = std::memcmp(data + at, "data", 4) == 0;
        if (samples && length > follow) {
            copy.assign(data, data + size);
            for (int i = 0; i < 4; ++i) copy[at + 4 + size_t(i)] = uint8_t(follow >> (8 * i));
            return true;
        }
        if (samples) return true;
        if (length > follow) {
            std::string id(reinterpret_cast<const char*>(data + at), 4);
            for (char& c : id) c = c >= 0x20 && c < 0x7f ? c : '?';
            why = "its \"" + id + "\" chunk claims " + std::to_string(length) + " bytes, but only " +
                  std::to_string(follow) + " follow";
            return false;
        }
        at += 8 + size_t(length) + (length & 1);  // chunks are padded to an even length
    }
    return true;
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::LoadWavFromMemory(const void* data, size_t size,
                                                        const std::string& name, std::string* error) {
    if (!data || size == 0) {
        SetError(error, "empty WAV data");
        return nullptr;
    }
    if (size > size_t(INT_MAX)) {
        SetError(error, "WAV data too large");
        return nullptr;
    }
    std::vector<unsigned char> fitted;
    if (std::string why; !FitChunks(static_cast<const unsigned char*>(data), size, fitted, why)) {
        SetError(error, "not a readable WAV file (" + why + ")");
        return nullptr;
    }
    if (!fitted.empty()) data = fitted.data();
    // Decoding needs no initialised audio subsystem, so headless runs and tools load clips too.
    SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
    if (!rw) {
        SetError(error, std::string("cannot read WAV data (") + SDL_GetError() + ")");
        return nullptr;
    }
    SDL_AudioSpec wav{};
    Uint8* pcm = nullptr;
    Uint32 pcmLen = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &wav, &pcm, &pcmLen)) {
        SetError(error, std::string("not a readable WAV file (") + SDL_GetError() + ")");
        return nullptr;
    }
    const int channels = wav.channels;
    if (channels < 1 || channels > 8 || wav.freq < 1 || wav.freq > 384000) {
        SDL_FreeWAV(pcm);
        SetError(error, "unsupported WAV format (" + std::to_string(channels) + " channels at " +
                            std::to_string(wav.freq) + " Hz)");
        return nullptr;
    }
    const size_t frameBytes = size_t(SDL_AUDIO_BITSIZE(wav.format) / 8) * size_t(channels);
    const size_t frames = frameBytes ? pcmLen / frameBytes : 0;
    if (frames == 0) {
        SDL_FreeWAV(pcm);
        SetError(error, "WAV file holds no samples");
        return nullptr;
    }

    // Only the sample format changes here; rate and channels stay as authored until the mixer converts.
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, wav.format, Uint8(channels), wav.freq, AUDIO_F32SYS, Uint8(channels),
                          wav.freq) < 0) {
        SDL_FreeWAV(pcm);
        SetError(error, std::string("cannot convert WAV samples (") + SDL_GetError() + ")");
        return nullptr;
    }
    const size_t usedBytes = frames * frameBytes;
    std::vector<uint8_t> work(usedBytes * size_t(std::max(cvt.len_mult, 1)) +
                              frames * channels * sizeof(float));
    std::memcpy(work.data(), pcm, usedBytes);
    SDL_FreeWAV(pcm);
    size_t outBytes = usedBytes;
    if (cvt.needed) {
        cvt.buf = work.data();
        cvt.len = int(usedBytes);
        if (SDL_ConvertAudio(&cvt) != 0) {
            SetError(error, std::string("cannot convert WAV samples (") + SDL_GetError() + ")");
            return nullptr;
        }
        outBytes = size_t(cvt.len_cvt);
    }
    std::vector<float> samples(outBytes / sizeof(float));
    std::memcpy(samples.data(), work.data(), samples.size() * sizeof(float));
    samples.resize(samples.size() - samples.size() % size_t(channels));
    // A float file may carry anything; the mixer must only ever see finite, bounded samples.
    for (float& s : samples) s = std::isfinite(s) ? std::clamp(s, -1.f, 1.f) : 0.f;
    return FromSamples(name, wav.freq, channels, std::move(samples));
}

// --- AudioOutput ----------------------------------------------------------------------------------------

VoiceId AudioOutput::HandleOf(int index) const {
    if (index < 0 || index >= kMaxVoices) return {};
    return VoiceId{(voices_[size_t(index)].generation << kIndexBits) | uint32_t(index + 1)};
}

int AudioOutput::IndexOf(VoiceId voice) const {
    if (!voice) return -1;
    const int index = int(voice.value & ((1u << kIndexBits) - 1)) - 1;
    if (index < 0 || index >= kMaxVoices) return -1;
    const VoiceState& v = voices_[size_t(index)];
    return v.used && v.generation == (voice.value >> kIndexBits) ? index : -1;
}

const AudioOutput::VoiceState* AudioOutput::Slot(VoiceId voice) const {
    const int index = IndexOf(voice);
    return index < 0 ? nullptr : &voices_[size_t(index)];
}

VoiceId AudioOutput::AcquireVoice() {
    for (int i = 0; i < kMaxVoices; ++i) {
        VoiceState& v = voices_[size_t(i)];
        if (v.used) continue;
        const uint32_t generation = v.generation;
        v = VoiceState{};
        v.generation = generation;
        v.used = true;
        return HandleOf(i);
    }
    return {};
}

void AudioOutput::ReleaseVoice(VoiceId voice) {
    const int index = IndexOf(voice);
    if (index < 0) return;
    StopVoice(voice);
    VoiceState& v = voices_[size_t(index)];
    v.used = false;
    v.clip.reset();
    v.generation = v.generation + 1 < kGenerationLimit ? v.generation + 1 : 1;
}

void AudioOutput::PlayOneShot(const AudioClipRef& clip, float volume, VoiceId owner) {
    if (!clip) return;
    DoOneShot(clip, Clamp01(volume), IndexOf(owner));
}

void AudioOutput::Play(VoiceId voice, const AudioClipRef& clip, bool loop) {
    const int index = IndexOf(voice);
    if (index < 0) return;
    if (!clip) {
        StopVoice(voice);
        return;
    }
    VoiceState& v = voices_[size_t(index)];
    v.clip = clip;
    v.loop = loop;
    v.started = true;
    DoPlay(index);
}

void AudioOutput::StartLoop(VoiceId voice, const AudioClipRef& clip, float volume) {
    SetVolume(voice, volume);
    Play(voice, clip, true);
}

void AudioOutput::SetVolume(VoiceId voice, float volume) {
    const int index = IndexOf(voice);
    if (index < 0) return;
    voices_[size_t(index)].volume = Clamp01(volume);
    DoVolume(index);
}

void AudioOutput::SetMute(VoiceId voice, bool muted) {
    const int index = IndexOf(voice);
    if (index < 0) return;
    voices_[size_t(index)].muted = muted;
    DoMute(index);
}

void AudioOutput::StopVoice(VoiceId voice) {
    const int index = IndexOf(voice);
    if (index < 0) return;
    voices_[size_t(index)].started = false;
    DoStop(index);
}

VoiceInfo AudioOutput::Voice(VoiceId voice) const {
    const int index = IndexOf(voice);
    if (index < 0) return {};
    const VoiceState& v = voices_[size_t(index)];
    return {v.clip, v.volume, v.muted, v.loop, v.started && DoIsSounding(index)};
}

// --- RecordingAudioOutput -------------------------------------------------------------------------------

RecordingAudioOutput::RecordingAudioOutput(size_t capacity) : ring_(std::max<size_t>(capacity, 1)) {}

RecordingAudioOutput::Event& RecordingAudioOutput::Push(Kind kind, int voice) {
    Event* e;
    if (count_ < ring_.size()) {
        e = &ring_[(head_ + count_) % ring_.size()];
        ++count_;
    } else {
        e = &ring_[head_];
        head_ = (head_ + 1) % ring_.size();
        ++dropped_;
    }
    // Field by field, so the slot's string keeps its capacity and recording stops allocating once warm.
    e->time = Now();
    e->kind = kind;
    e->clip.clear();
    e->volume = 0;
    e->muted = false;
    e->loop = false;
    e->voice = HandleOf(voice);
    if (voice >= 0) {
        const VoiceState& v = State(voice);
        e->volume = v.volume;
        e->muted = v.muted;
        e->loop = v.loop;
        if (v.clip) e->clip = v.clip->Name();
    }
    return *e;
}

const RecordingAudioOutput::Event& RecordingAudioOutput::EventAt(size_t index) const {
    return ring_[(head_ + index) % ring_.size()];
}

std::vector<RecordingAudioOutput::Event> RecordingAudioOutput::Events() const {
    std::vector<Event> out;
    out.reserve(count_);
    for (size_t i = 0; i < count_; ++i) out.push_back(EventAt(i));
    return out;
}

void RecordingAudioOutput::Clear() {
    head_ = 0;
    count_ = 0;
    dropped_ = 0;
}

void RecordingAudioOutput::DoOneShot(const AudioClipRef& clip, float volume, int owner) {
    Event& e = Push(Kind::OneShot, owner);
    e.clip = clip->Name();
    e.volume = volume;
    e.loop = false;
}

void RecordingAudioOutput::DoPlay(int voice) {
    startTime_[size_t(voice)] = Now();
    Push(Kind::Play, voice);
}

void RecordingAudioOutput::DoVolume(int voice) {
    Push(Kind::Volume, voice);
}
void RecordingAudioOutput::DoMute(int voice) {
    Push(Kind::Mute, voice);
}
void RecordingAudioOutput::DoStop(int voice) {
    Push(Kind::Stop, voice);
}

bool RecordingAudioOutput::DoIsSounding(int voice) const {
    const VoiceState& v = State(voice);
    return v.clip && (v.loop || Now() - startTime_[size_t(voice)] < v.clip->Length());
}

// --- SdlAudioOutput -------------------------------------------------------------------------------------

namespace {

// SDL_mixer's device is process-wide.
bool gDeviceHeld = false;
constexpr int kOneShotGroup = 1;

int MixVolume(float gain) {
    return int(std::lround(Clamp01(gain) * MIX_MAX_VOLUME));
}

}  // namespace

struct SdlAudioOutput::Chunk {
    std::weak_ptr<const AudioClip> clip;
    std::vector<uint8_t> pcm;  // device-format samples; the Mix_Chunk points into them
    Mix_Chunk* chunk = nullptr;
    ~Chunk() {
        // Halts any channel still playing it before the samples go.
        if (chunk) Mix_FreeChunk(chunk);
    }
};

SdlAudioOutput::SdlAudioOutput() {
    voiceChannel_.fill(-1);
    channelVoice_.fill(-1);
}

SdlAudioOutput::~SdlAudioOutput() {
    Close();
}

bool SdlAudioOutput::Open(std::string* error, int frequency) {
    if (open_) return true;
    if (gDeviceHeld) {
        SetError(error, "audio: another output already holds the sound device");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SetError(error, std::string("audio: no sound system (") + SDL_GetError() + ")");
        return false;
    }
    if (Mix_OpenAudioDevice(frequency, AUDIO_S16SYS, 2, 1024, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0) {
        SetError(error, std::string("audio: cannot open the sound device (") + Mix_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    frequency_ = freq;
    deviceFormat_ = format;
    deviceChannels_ = channels;
    Mix_AllocateChannels(kChannels);
    // Reserved channels are never picked for "any free channel", so voices never lose theirs to a one-shot.
    Mix_ReserveChannels(kVoiceChannels);
    Mix_GroupChannels(kVoiceChannels, kChannels - 1, kOneShotGroup);
    for (int c = 0; c < kChannels; ++c) Mix_Volume(c, MIX_MAX_VOLUME);
    open_ = true;
    gDeviceHeld = true;

    // Voices set up while there was no device start sounding now; single passes are over by then.
    for (int i = 0; i < kMaxVoices; ++i)
        if (State(i).used && State(i).started && State(i).loop) DoPlay(i);
    return true;
}

void SdlAudioOutput::Close() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    voiceChannel_.fill(-1);
    channelVoice_.fill(-1);
    oneShots_.fill({});
    open_ = false;
    gDeviceHeld = false;
}

SdlAudioOutput::Chunk* SdlAudioOutput::ChunkFor(const AudioClipRef& clip) {
    if (auto it = chunks_.find(clip->Id()); it != chunks_.end())
        return it->second->chunk ? it->second.get() : nullptr;

    // Clips come and go rarely (loads), so this is the place to forget the ones nobody holds any more.
    std::erase_if(chunks_, [](const auto& entry) { return entry.second->clip.expired(); });

    auto entry = std::make_unique<Chunk>();
    entry->clip = clip;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, Uint8(clip->Channels()), clip->SampleRate(), deviceFormat_,
                          Uint8(deviceChannels_), frequency_) < 0) {
        std::fprintf(stderr, "audio: clip \"%s\" cannot be converted for the device: %s\n",
                     clip->Name().c_str(), SDL_GetError());
        // Remembered as unplayable so the failure is reported once.
        chunks_.emplace(clip->Id(), std::move(entry));
        return nullptr;
    }
    const auto& samples = clip->Samples();
    const size_t inBytes = samples.size() * sizeof(float);
    entry->pcm.resize(inBytes * size_t(std::max(cvt.len_mult, 1)));
    std::memcpy(entry->pcm.data(), samples.data(), inBytes);
    size_t outBytes = inBytes;
    if (cvt.needed) {
        cvt.buf = entry->pcm.data();
        cvt.len = int(inBytes);
        if (SDL_ConvertAudio(&cvt) != 0) {
            std::fprintf(stderr, "audio: clip \"%s\" cannot be converted for the device: %s\n",
                         clip->Name().c_str(), SDL_GetError());
            chunks_.emplace(clip->Id(), std::move(entry));
            return nullptr;
        }
        outBytes = size_t(cvt.len_cvt);
    }
    entry->pcm.resize(outBytes);
    entry->pcm.shrink_to_fit();
    // QuickLoad leaves the samples ours: Mix_FreeChunk will not free them.
    entry->chunk = Mix_QuickLoad_RAW(entry->pcm.data(), Uint32(entry->pcm.size()));
    Chunk* result = entry->chunk ? entry.get() : nullptr;
    chunks_.emplace(clip->Id(), std::move(entry));
    return result;
}

void SdlAudioOutput::Prepare(const AudioClipRef& clip) {
    if (open_ && clip) ChunkFor(clip);
}

void SdlAudioOutput::ApplyOneShotVolume(int channel) {
    const OneShot& s = oneShots_[size_t(channel)];
    const int owner = IndexOf(s.owner);
    Mix_Volume(channel, MixVolume(owner < 0 ? s.volume : s.volume * Gain(State(owner))));
}

void SdlAudioOutput::DoOneShot(const AudioClipRef& clip, float volume, int owner) {
    if (!open_) return;
    Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    int channel = Mix_GroupAvailable(kOneShotGroup);
    if (channel < 0) channel = Mix_GroupOldest(kOneShotGroup);
    if (channel < 0) channel = kVoiceChannels;
    oneShots_[size_t(channel)] = {HandleOf(owner), volume, clip};
    // Volume first, so the first mixed buffer is already at the right loudness.
    ApplyOneShotVolume(channel);
    Mix_PlayChannel(channel, chunk->chunk, 0);
}

void SdlAudioOutput::DoPlay(int voice) {
    if (!open_) return;
    const VoiceState& v = State(voice);
    Chunk* chunk = ChunkFor(v.clip);
    if (!chunk) return;
    int channel = voiceChannel_[size_t(voice)];
    if (channel < 0) {
        for (int c = 0; c < kVoiceChannels && channel < 0; ++c)
            if (channelVoice_[size_t(c)] < 0) channel = c;
        if (channel < 0) {
            std::fprintf(stderr, "audio: more than %d voices sounding at once; \"%s\" stays silent\n",
                         kVoiceChannels, v.clip->Name().c_str());
            return;
        }
        voiceChannel_[size_t(voice)] = channel;
        channelVoice_[size_t(channel)] = voice;
    }
    Mix_Volume(channel, MixVolume(Gain(v)));
    Mix_PlayChannel(channel, chunk->chunk, v.loop ? -1 : 0);
}

void SdlAudioOutput::DoVolume(int voice) {
    if (!open_) return;
    if (const int channel = voiceChannel_[size_t(voice)]; channel >= 0)
        Mix_Volume(channel, MixVolume(Gain(State(voice))));
    const VoiceId handle = HandleOf(voice);
    for (int c = kVoiceChannels; c < kChannels; ++c)
        if (oneShots_[size_t(c)].owner == handle) ApplyOneShotVolume(c);
}

void SdlAudioOutput::DoStop(int voice) {
    if (!open_) return;
    const int channel = voiceChannel_[size_t(voice)];
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    voiceChannel_[size_t(voice)] = -1;
    channelVoice_[size_t(channel)] = -1;
}

bool SdlAudioOutput::DoIsSounding(int voice) const {
    const int channel = voiceChannel_[size_t(voice)];
    return open_ && channel >= 0 && Mix_Playing(channel) != 0;
}

}  // namespace pf
