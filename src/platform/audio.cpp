#include "platform/audio.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/echo.h"

namespace pf {

namespace {

// Atomic, so clips made on different threads still get different ids; none made here gets 0.
std::atomic<uint64_t> gNextClipId{1};

void SetError(std::string* error, const std::string& message) {
    if (error) *error = message;
}

float Clamp01(float v) {
    // NaN would pass through clamp unchanged, so it is caught first. Infinity also becomes 0, not
    // full volume.
    return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f;
}

// Handles keep the slot index in the low byte and a generation above it.
constexpr uint32_t kIndexBits = 8;
// 24 bits remain for the generation; staying below 16777216 means the shift in HandleOf loses none
// of them.
constexpr uint32_t kGenerationLimit = 1u << (32 - kIndexBits);

}  // namespace

// --- AudioClip ------------------------------------------------------------------------------------------

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<float> samples) {
    if (sampleRate < 1 || sampleRate > 384000 || channels < 1 || channels > 8) return nullptr;
    // Samples are interleaved, so the count must be a whole number of frames: 7 samples in stereo
    // are refused. An empty list passes and gives a clip of 0 frames.
    if (samples.size() % size_t(channels) != 0) return nullptr;
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->sampleRate_ = sampleRate;
    clip->channels_ = channels;
    clip->frames_ = samples.size() / size_t(channels);
    clip->samples_ = std::move(samples);
    clip->id_ = gNextClipId.fetch_add(1);
    return clip;
}

// A WAV file's samples as the file stores them, and how to read them.
struct AudioClip::Encoded {
    Bytes bytes;  // the whole file, or empty when the samples are still on disk in `file`
    std::string file;
    // An offset, not a pointer, because moving the string may move its characters.
    size_t pcmOffset = 0;  // where the samples begin
    // The step from one frame to the next, which may be more than its samples take up.
    size_t frameBytes = 0;
    size_t sampleBytes = 0;
    uint16_t encoding = 0;
    uint16_t bits = 0;
};

// Defined here, where Encoded is complete, as the unique_ptr that owns it needs in order to delete
// it.
AudioClip::AudioClip() = default;
AudioClip::~AudioClip() = default;

// Threads asking at the same time wait for the one decode. Read samples_ through here, as it is
// empty before that in a loaded clip.
const std::vector<float>& AudioClip::Samples() const {
    std::call_once(decodeOnce_, [this] { Decode(); });
    return samples_;
}

// Decodes the clip if that has not happened yet and scans every sample on each call; a clip
// without samples gives 0.
float AudioClip::Peak() const {
    float peak = 0;
    for (float s : Samples()) peak = std::max(peak, std::fabs(s));
    return peak;
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SetError(error, path + ": cannot open (" + std::strerror(errno) + ")");
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > INT_MAX) {
        SetError(error, path + ": cannot read its size or too large");
        return nullptr;
    }
    in.seekg(0);
    Bytes bytes(static_cast<size_t>(size));
    if (!bytes.empty() && !in.read(bytes.data(), std::streamsize(bytes.size()))) {
        SetError(error, path + ": read failed");
        return nullptr;
    }
    std::string why;
    auto clip = LoadWavBytes(std::move(bytes), std::filesystem::path(path).stem().string(), &why);
    if (!clip) SetError(error, path + ": " + why);
    return clip;
}

namespace {

// Little-endian whatever the host's order, for up to 4 bytes: 44 AC in hex gives 0xAC44, which is
// 44100.
uint32_t Le(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

constexpr uint16_t kPcm = 1;
constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;

// One sample of `bits` at p as a float in [-1, 1): integers are scaled by their full range (8-bit ones
// are unsigned, centred on 128), floats taken as they are.
float Sample(const uint8_t* p, uint16_t encoding, uint16_t bits) {
    if (encoding == kFloat) {
        if (bits == 32) {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
        uint64_t raw = uint64_t(Le(p, 4)) | (uint64_t(Le(p + 4, 4)) << 32);
        double d;
        std::memcpy(&d, &raw, 8);
        return float(d);
    }
    // 0 gives -1, 128 gives 0 and 255 gives about 0.992.
    if (bits == 8) return (float(p[0]) - 128.f) / 128.f;
    const uint32_t raw = Le(p, bits / 8);
    // Moves the sample's sign bit to the top of the word, so that shifting back copies it down:
    // the 24-bit 0xFFFFFF becomes -1. At 32 bits the shift is 0.
    const int shift = 32 - bits;
    const int32_t value = int32_t(raw << shift) >> shift;  // sign-extended
    // Divided as double, since a float cannot hold every 32-bit value exactly.
    return float(double(value) / double(1u << (bits - 1)));
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::LoadWavFromMemory(const void* data, size_t size,
                                                        const std::string& name, std::string* error) {
    if (!data || size == 0) {
        SetError(error, "empty WAV data");
        return nullptr;
    }
    return LoadWavBytes(Bytes(std::string_view(static_cast<const char*>(data), size)), name, error);
}

// How a WAV file stores its samples, read from its first `have` bytes of `size`. `cut` is set (and
// nothing else) when the header runs past those bytes and more of the file must be read.
struct AudioClip::WavLayout {
    uint16_t encoding = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t pcmOffset = 0, frameBytes = 0, sampleBytes = 0, frames = 0;
};

bool AudioClip::ReadWavLayout(const uint8_t* b, size_t have, size_t size, WavLayout& out, bool& cut,
                              std::string* error) {
    cut = false;
    if (size == 0) {
        SetError(error, "empty WAV data");
        return false;
    }
    if (size > size_t(INT_MAX)) {
        SetError(error, "WAV data too large");
        return false;
    }
    if (have < std::min<size_t>(size, 12)) return cut = true, false;
    // RIFF chunks: "fmt " says how the samples are stored, "data" holds them; others are skipped.
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        SetError(error, "not a readable WAV file (no RIFF/WAVE header)");
        return false;
    }
    uint16_t encoding = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    const uint8_t* pcm = nullptr;
    size_t pcmBytes = 0;
    for (size_t at = 12; at + 8 <= size;) {
        if (at + 8 > have) return cut = true, false;
        const uint8_t* chunk = b + at;
        const size_t length = Le(chunk + 4, 4);
        const size_t follow = size - at - 8;
        const size_t available = std::min(length, follow);
        // Only the samples may run past the end (a file cut off keeps its whole frames); any other chunk
        // claiming more than follows is not a WAV file but a few bytes asking for gigabytes.
        if (length > follow && std::memcmp(chunk, "data", 4) != 0) {
            const std::string id(reinterpret_cast<const char*>(chunk), 4);
            SetError(error, "not a readable WAV file (its \"" + Echo(id) + "\" chunk claims " +
                                std::to_string(length) + " bytes, but only " + std::to_string(follow) +
                                " follow)");
            return false;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (at + 8 + std::min<size_t>(available, 26) > have) return cut = true, false;
            if (available < 16) {
                SetError(error, "not a readable WAV file (format chunk cut short)");
                return false;
            }
            encoding = uint16_t(Le(chunk + 8, 2));
            channels = uint16_t(Le(chunk + 10, 2));
            rate = Le(chunk + 12, 4);
            blockAlign = uint16_t(Le(chunk + 20, 2));
            bits = uint16_t(Le(chunk + 22, 2));
            // The extensible form names its real encoding in the first two bytes of its sub-format.
            if (encoding == kExtensible && available >= 26) encoding = uint16_t(Le(chunk + 32, 2));
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && haveFormat) {
            // A data chunk cut short keeps the whole frames it still has.
            pcm = chunk + 8;
            pcmBytes = available;
            break;
        }
        at += 8 + length + (length & 1);
    }
    if (!haveFormat) {
        SetError(error, "not a readable WAV file (no format chunk)");
        return false;
    }
    if (!pcm) {
        SetError(error, "not a readable WAV file (no data chunk)");
        return false;
    }
    const bool intOk = encoding == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floatOk = encoding == kFloat && (bits == 32 || bits == 64);
    if (!intOk && !floatOk) {
        SetError(error, "unsupported WAV encoding " + std::to_string(encoding) + " with " +
                            std::to_string(bits) +
                            "-bit samples (integer PCM of 8, 16, 24 or 32 bits, or 32/64-bit float)");
        return false;
    }
    if (channels < 1 || channels > 8 || rate < 1 || rate > 384000) {
        SetError(error, "unsupported WAV format (" + std::to_string(channels) + " channels at " +
                            std::to_string(rate) + " Hz)");
        return false;
    }
    const size_t sampleBytes = bits / 8u;
    const size_t frameBytes = std::max<size_t>(blockAlign, sampleBytes * channels);
    const size_t frames = pcmBytes / frameBytes;
    if (frames == 0) {
        SetError(error, "WAV file holds no samples");
        return false;
    }
    out = WavLayout{encoding, channels, bits, rate, size_t(pcm - b), frameBytes, sampleBytes, frames};
    return true;
}

std::shared_ptr<AudioClip> AudioClip::FromLayout(const WavLayout& w, const std::string& name, Bytes bytes,
                                                 std::string file) {
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = name;
    clip->sampleRate_ = int(w.rate);
    clip->channels_ = w.channels;
    clip->frames_ = w.frames;
    clip->id_ = gNextClipId.fetch_add(1);
    clip->encoded_ = std::make_unique<const Encoded>(Encoded{
        std::move(bytes), std::move(file), w.pcmOffset, w.frameBytes, w.sampleBytes, w.encoding, w.bits});
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadWavBytes(Bytes bytes, const std::string& name, std::string* error) {
    WavLayout layout;
    bool cut = false;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!ReadWavLayout(b, bytes.size(), bytes.size(), layout, cut, error)) return nullptr;
    return FromLayout(layout, name, std::move(bytes), {});
}

std::shared_ptr<AudioClip> AudioClip::LoadWavHead(Bytes head, size_t fileSize, const std::string& file,
                                                  const std::string& name, std::string* error) {
    if (head.size() >= fileSize) return LoadWavBytes(std::move(head), name, error);
    WavLayout layout;
    bool cut = false;
    const auto* b = reinterpret_cast<const uint8_t*>(head.data());
    if (ReadWavLayout(b, head.size(), fileSize, layout, cut, error))
        return FromLayout(layout, name, {}, file);
    if (!cut) return nullptr;
    // A header longer than the bytes read (large chunks before the samples): the whole file, then.
    std::ifstream in(file, std::ios::binary);
    Bytes bytes(fileSize);
    if (!in || !in.read(bytes.data(), std::streamsize(fileSize))) {
        SetError(error, "cannot read it");
        return nullptr;
    }
    return LoadWavBytes(std::move(bytes), name, error);
}

void AudioClip::Decode() const {
    if (!encoded_) return;  // made from samples
    const Encoded& e = *encoded_;
    const size_t channels = size_t(channels_);
    std::vector<float> samples(frames_ * channels);
    Bytes onDisk;
    const uint8_t* pcm = nullptr;
    if (e.bytes.empty()) {
        // Read now, on first use: the samples only, from where the header said they begin.
        std::ifstream in(e.file, std::ios::binary);
        onDisk = Bytes(frames_ * e.frameBytes);
        if (!in || !in.seekg(std::streamoff(e.pcmOffset)) ||
            !in.read(onDisk.data(), std::streamsize(onDisk.size()))) {
            // Any thread may be the first to ask, so not the game's log.
            std::fprintf(stderr, "%s: cannot read the samples any more; the clip is silent\n",
                         e.file.c_str());
            samples_ = std::move(samples);
            encoded_.reset();
            return;
        }
        pcm = reinterpret_cast<const uint8_t*>(onDisk.data());
    } else {
        pcm = reinterpret_cast<const uint8_t*>(e.bytes.data()) + e.pcmOffset;
    }
    if (e.encoding == kPcm && e.bits == 16 && e.frameBytes == 2u * channels) {
        // The common case, packed 16-bit samples, in one straight loop: the same values as Sample gives,
        // value / 32768 being exact in float.
        const size_t count = samples.size();
        for (size_t i = 0; i < count; ++i) {
            const int16_t value = int16_t(uint16_t(pcm[2 * i]) | uint16_t(pcm[2 * i + 1]) << 8);
            samples[i] = float(value) * (1.f / 32768.f);
        }
    } else {
        for (size_t f = 0; f < frames_; ++f)
            for (size_t c = 0; c < channels; ++c)
                samples[f * channels + c] =
                    Sample(pcm + f * e.frameBytes + c * e.sampleBytes, e.encoding, e.bits);
        // A float file may carry anything; the mixer must only ever see finite, bounded samples.
        for (float& s : samples) s = std::isfinite(s) ? std::clamp(s, -1.f, 1.f) : 0.f;
    }
    samples_ = std::move(samples);
    encoded_.reset();
}

// --- AudioOutput ----------------------------------------------------------------------------------------

VoiceId AudioOutput::HandleOf(int index) const {
    // Out of range gives the empty handle, which is what a one-shot without an owner (-1) records.
    if (index < 0 || index >= kMaxVoices) return {};
    // Storing index + 1 keeps the low byte from being 0, so a real handle is never empty. Slot 2
    // in generation 5 gives 5 * 256 + 3 = 1283. kMaxVoices must therefore stay at 255 or less.
    return VoiceId{(voices_[size_t(index)].generation << kIndexBits) | uint32_t(index + 1)};
}

// Undoes HandleOf: 1283 gives slot 2 if that slot is in use and still in generation 5. A handle
// that is empty, or whose voice was released, gives -1, and the voice methods then do nothing.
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

// Takes the first free slot with its settings back at their defaults, or returns an empty handle
// when all are in use.
VoiceId AudioOutput::AcquireVoice() {
    for (int i = 0; i < kMaxVoices; ++i) {
        VoiceState& v = voices_[size_t(i)];
        if (v.used) continue;
        // Carried over the reset, or handles from the slot's earlier users could match again.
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
    // Must come before used is cleared, since StopVoice would no longer resolve the handle.
    StopVoice(voice);
    VoiceState& v = voices_[size_t(index)];
    v.used = false;
    v.clip.reset();
    // Makes every handle to this use of the slot stale. At the limit it starts again from 1.
    v.generation = v.generation + 1 < kGenerationLimit ? v.generation + 1 : 1;
}

// An empty or stale owner does not stop the sound: the hook gets -1 and the clip is played without
// one.
void AudioOutput::PlayOneShot(const AudioClipRef& clip, float volume, VoiceId owner) {
    if (!clip) return;
    DoOneShot(clip, Clamp01(volume), IndexOf(owner));
}

void AudioOutput::Play(VoiceId voice, const AudioClipRef& clip, bool loop) {
    const int index = IndexOf(voice);
    if (index < 0) return;
    // Playing nothing stops the voice; its previous clip and loop setting stay as they were.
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
    // Volume goes first, so the loop does not begin at the voice's old level.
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
    // Kept apart from the volume, so unmuting brings back the level set before or during the mute.
    voices_[size_t(index)].muted = muted;
    DoMute(index);
}

// Clears only the started flag; clip, volume, mute and loop remain readable through Voice.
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
    // started stays true after a clip runs out, so the hook is asked as well whether it can still
    // be heard.
    return {v.clip, v.volume, v.muted, v.loop, v.started && DoIsSounding(index)};
}

// --- RecordingAudioOutput -------------------------------------------------------------------------------

// The room is taken at once, so recording never allocates; the slots are made as they are first filled, so a
// run that plays little does not touch the whole ring's memory.
RecordingAudioOutput::RecordingAudioOutput(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {
    ring_.reserve(capacity_);
}

RecordingAudioOutput::Event& RecordingAudioOutput::Push(Kind kind, int voice) {
    Event* e;
    if (count_ < capacity_) {
        // Until the ring is first full the oldest event is at 0, so the next slot is the first unmade one.
        const size_t at = (head_ + count_) % capacity_;
        if (at == ring_.size()) ring_.emplace_back();
        e = &ring_[at];
        ++count_;
    } else {
        e = &ring_[head_];
        head_ = (head_ + 1) % capacity_;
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
    return ring_[(head_ + index) % capacity_];
}

std::vector<RecordingAudioOutput::Event> RecordingAudioOutput::Events() const {
    std::vector<Event> out;
    out.reserve(count_);
    for (size_t i = 0; i < count_; ++i) out.push_back(EventAt(i));
    return out;
}

// Leaves the slots and their strings allocated for reuse. Start times stay too, so voices already
// playing are still judged correctly.
void RecordingAudioOutput::Clear() {
    head_ = 0;
    count_ = 0;
    dropped_ = 0;
}

void RecordingAudioOutput::DoOneShot(const AudioClipRef& clip, float volume, int owner) {
    // Push fills in the owner's clip, volume and loop, which are then replaced by the one-shot's
    // own; the mute flag stays the owner's.
    Event& e = Push(Kind::OneShot, owner);
    e.clip = clip->Name();
    e.volume = volume;
    e.loop = false;
}

void RecordingAudioOutput::DoPlay(int voice) {
    // DoIsSounding measures from here, so playing a voice again restarts its time.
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

// A loop sounds without end, any other clip for its length: 2 s started at 10 sounds until 12.
// Stopping is not seen here; Voice checks started first.
bool RecordingAudioOutput::DoIsSounding(int voice) const {
    const VoiceState& v = State(voice);
    return v.clip && (v.loop || Now() - startTime_[size_t(voice)] < v.clip->Length());
}

}  // namespace pf
