/*
 * Plays clips through SDL_mixer, converting each one to the device's format once and caching the
 * result by clip id. DoPlay and DoOneShot both fetch their samples from ChunkFor, then differ in
 * channels: a voice holds one of the first four until it is stopped, while one-shots share the
 * rest. voiceChannel_ and channelVoice_ mirror each other and must change together. Open has to
 * come first; while closed, the play, volume and stop calls return without touching the mixer.
 */
#include "app/sound/sdl_audio.h"

// The sound device, on SDL_mixer; only the window links it, so the headless runner loads no SDL at all.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace app {

namespace {

// NaN and infinities become 0; std::clamp alone would let NaN through to the rounding in
// MixVolume.
float Clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f;
}

void SetError(std::string* error, const std::string& message) {
    if (error) *error = message;
}

}  // namespace

// --- SdlAudioOutput -------------------------------------------------------------------------------------

namespace {

// SDL_mixer's device is process-wide.
bool gDeviceHeld = false;
constexpr int kOneShotGroup = 1;

int MixVolume(float gain) {
    return int(std::lround(Clamp01(gain) * MIX_MAX_VOLUME));
}

}  // namespace

// One cached conversion. The weak reference lets the clip die, which marks the entry for removal
// in ChunkFor; a null chunk records a clip that could not be converted. The destructor body runs
// before pcm is destroyed, so the mixer lets go of the samples while they still exist.
struct SdlAudioOutput::Chunk {
    std::weak_ptr<const pf::AudioClip> clip;
    std::vector<uint8_t> pcm;  // device-format samples; the Mix_Chunk points into them
    Mix_Chunk* chunk = nullptr;
    ~Chunk() {
        // Halts any channel still playing it before the samples go.
        if (chunk) Mix_FreeChunk(chunk);
    }
};

// Zero is a valid channel and a valid voice, so "none" has to be -1 rather than the zeros of the
// member initialisers.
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
    // The device may grant another rate or channel count but not another sample format, so the
    // query below reads back what ChunkFor must convert to.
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
    // Set before the loop below, because DoPlay returns at once while open_ is false.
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
    // Chunks are freed after the halt and before the device closes, since Mix_FreeChunk works on
    // the open mixer.
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    voiceChannel_.fill(-1);
    channelVoice_.fill(-1);
    oneShots_.fill({});
    open_ = false;
    gDeviceHeld = false;
}

SdlAudioOutput::Chunk* SdlAudioOutput::ChunkFor(const pf::AudioClipRef& clip) {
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
    // SDL converts in place, so the buffer has to hold the largest intermediate size, len_mult
    // times the input; it is cut to the real result afterwards.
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
    // Any reallocation has to happen before the mixer is given the address.
    entry->pcm.shrink_to_fit();
    // QuickLoad leaves the samples ours: Mix_FreeChunk will not free them.
    entry->chunk = Mix_QuickLoad_RAW(entry->pcm.data(), Uint32(entry->pcm.size()));
    Chunk* result = entry->chunk ? entry.get() : nullptr;
    chunks_.emplace(clip->Id(), std::move(entry));
    return result;
}

void SdlAudioOutput::Prepare(const pf::AudioClipRef& clip) {
    if (open_ && clip) ChunkFor(clip);
}

// A one-shot with an owner is scaled by that voice's gain: volume 0.5 under gain 0.5 gives 0.25,
// which is 32 of the mixer's 128. A negative owner index leaves the one-shot at its own volume.
void SdlAudioOutput::ApplyOneShotVolume(int channel) {
    const OneShot& s = oneShots_[size_t(channel)];
    const int owner = IndexOf(s.owner);
    Mix_Volume(channel, MixVolume(owner < 0 ? s.volume : s.volume * Gain(State(owner))));
}

void SdlAudioOutput::DoOneShot(const pf::AudioClipRef& clip, float volume, int owner) {
    if (!open_) return;
    Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    // Prefers a free channel, then cuts off the longest-running one-shot, and falls back to the
    // first channel after the voices.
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
    // A voice that already has a channel restarts on it. The channel stays taken after a single
    // pass ends, until DoStop or Close.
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

// One-shots fired by this voice follow its gain too, so they are found by handle and rescaled.
void SdlAudioOutput::DoVolume(int voice) {
    if (!open_) return;
    if (const int channel = voiceChannel_[size_t(voice)]; channel >= 0)
        Mix_Volume(channel, MixVolume(Gain(State(voice))));
    const pf::VoiceId handle = HandleOf(voice);
    for (int c = kVoiceChannels; c < kChannels; ++c)
        if (oneShots_[size_t(c)].owner == handle) ApplyOneShotVolume(c);
}

// Only the voice's own channel is halted; one-shots it fired play on.
void SdlAudioOutput::DoStop(int voice) {
    if (!open_) return;
    const int channel = voiceChannel_[size_t(voice)];
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    voiceChannel_[size_t(voice)] = -1;
    channelVoice_[size_t(channel)] = -1;
}

// A paused channel still counts as sounding, since Mix_Playing ignores pausing.
bool SdlAudioOutput::DoIsSounding(int voice) const {
    const int channel = voiceChannel_[size_t(voice)];
    return open_ && channel >= 0 && Mix_Playing(channel) != 0;
}

}  // namespace app
