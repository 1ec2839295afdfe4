/*
 * Checks that WAV bytes become the right samples, that the committed sound effects keep to their
 * limits, and that a recording output reports what was asked of it. Input for the decoder is
 * mostly assembled in memory by MakeWav, then patched or cut at known header offsets and handed to
 * LoadWavFromMemory. The voice tests need no files: short made-up clips go to a
 * RecordingAudioOutput, whose events and voice states are read back. Where time matters the test
 * sets the output's clock, so a sound's end is reached by changing a number, without waiting.
 */
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace pf {
namespace {

// An empty variable counts as unset and falls back to the folder given at build time. The null
// test has to come before the dereference.
std::filesystem::path SfxFolder() {
    const char* env = std::getenv("BEAMDUO_ASSETS");
    return std::filesystem::path(env && *env ? env : BEAMDUO_ASSET_DIR) / "Audio" / "SFX";
}

// --- WAV bytes built by hand, to feed the decoder exactly what a case needs -------------------------------

void Put16(std::vector<uint8_t>& b, uint16_t v) {
    // Low byte first, as WAV requires whatever the host's own order: 0x1234 becomes 34 12.
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, uint16_t(v));
    Put16(b, uint16_t(v >> 16));
}

// The header takes 44 bytes, and tests below write to fixed places in it: format length at 16,
// encoding at 20, channels at 22, block align at 32, bits at 34, data length at 40. Adding or
// moving a field here breaks those offsets.
std::vector<uint8_t> MakeWav(uint16_t formatTag, uint16_t channels, uint32_t rate, uint16_t bits,
                             const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b;
    const uint16_t blockAlign = uint16_t(channels * bits / 8);
    for (char c : std::string("RIFF")) b.push_back(uint8_t(c));
    // The size field leaves out itself and the four letters before it: 44 header bytes less 8 is
    // 36.
    Put32(b, uint32_t(36 + data.size()));
    for (char c : std::string("WAVEfmt ")) b.push_back(uint8_t(c));
    Put32(b, 16);
    Put16(b, formatTag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * blockAlign);
    Put16(b, blockAlign);
    Put16(b, bits);
    for (char c : std::string("data")) b.push_back(uint8_t(c));
    Put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> b;
    // The cast keeps the two's complement bits, so -1 is written as FF FF.
    for (int16_t s : samples) Put16(b, uint16_t(s));
    return b;
}

std::vector<uint8_t> Float32(const std::vector<float>& samples) {
    std::vector<uint8_t> b;
    for (float s : samples) {
        uint32_t bits;
        // Copies the float's bit pattern; a cast would convert the value and turn 0.25 into 0.
        std::memcpy(&bits, &s, 4);
        Put32(b, bits);
    }
    return b;
}

// --- Committed clips ------------------------------------------------------------------------------------

const char* const kClipNames[] = {"Button", "BuyButton",  "Coin",    "Decline",      "Win",
                                  "Lose",   "Random",     "GetSkin", "Finish_Cheer", "Finish_Hole_01",
                                  "Laser",  "Enemy dead", "Thunder", "Collect",      "Grab",
                                  "Tap",    "HeartLost",  "Refuse",  "Enemy dead_2", "Enemy dead_3"};

class CommittedClip : public ::testing::TestWithParam<const char*> {};

TEST_P(CommittedClip, DecodesAsAShortAudibleMonoClipThatStartsAndEndsInSilence) {
    const std::string name = GetParam();
    const auto path = SfxFolder() / (name + ".wav");
    std::string error;
    const auto clip = AudioClip::LoadWav(path.string(), &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->Name(), name);
    EXPECT_EQ(clip->SampleRate(), 44100);
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_GE(clip->Length(), 0.1);
    EXPECT_LE(clip->Length(), 1.0);
    EXPECT_GT(clip->Peak(), 0.3f);
    EXPECT_LE(clip->Peak(), 1.f);
    // A full second of 16-bit mono at 44100 Hz is 88,200 bytes, which fits; in stereo it would
    // not.
    EXPECT_LT(std::filesystem::file_size(path), 100u * 1024u);
    // Laser is looped, so its ends are checked against each other in LaserHumLoopsWithoutAClick
    // instead.
    if (name != "Laser") {
        // Anything but a loop must fade from and to silence, or it clicks when it starts and ends.
        const auto& s = clip->Samples();
        EXPECT_LT(std::fabs(s.front()), 0.01f);
        EXPECT_LT(std::fabs(s.back()), 0.01f);
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, so "Enemy dead_2"
// becomes "Enemy_dead_2".
INSTANTIATE_TEST_SUITE_P(AllEffects, CommittedClip, ::testing::ValuesIn(kClipNames), [](const auto& param) {
    std::string n = param.param;
    for (char& c : n)
        if (c == ' ') c = '_';
    return n;
});

TEST(CommittedClips, StayUnderAMegabyteTogether) {
    uintmax_t total = 0;
    for (const char* name : kClipNames)
        total += std::filesystem::file_size(SfxFolder() / (std::string(name) + ".wav"));
    // Twenty clips just under the limit for one file would come to nearly 2 MB, so this is the
    // tighter bound: about 51 KB each on average.
    EXPECT_LT(total, 1024u * 1024u);
}

TEST(CommittedClips, LaserHumLoopsWithoutAClick) {
    std::string error;
    const auto clip = AudioClip::LoadWav((SfxFolder() / "Laser.wav").string(), &error);
    ASSERT_TRUE(clip) << error;
    const auto& s = clip->Samples();
    ASSERT_GT(s.size(), 3u);
    // The limits below are fractions of the peak, so a quieter or louder hum is judged alike.
    const float peak = clip->Peak();
    const size_t n = s.size();
    // Across the seam the wave must neither jump nor kink: the step from the last sample to the first matches
    // the step just before it, as it would anywhere inside the loop.
    const float seamStep = s[0] - s[n - 1];
    const float stepBefore = s[n - 1] - s[n - 2];
    const float stepAfter = s[1] - s[0];
    EXPECT_LT(std::fabs(seamStep), 0.05f * peak);
    EXPECT_LT(std::fabs(seamStep - stepBefore), 0.01f * peak);
    EXPECT_LT(std::fabs(stepAfter - seamStep), 0.01f * peak);
    // A loop with a fade at its ends would be quiet there; the hum keeps its body across the seam.
    float edge = 0;
    // 441 samples are 10 ms at 44100 Hz, taken from both ends.
    for (size_t i = 0; i < 441; ++i) edge = std::max({edge, std::fabs(s[i]), std::fabs(s[n - 1 - i])});
    EXPECT_GT(edge, 0.2f * peak);
}

// --- Decoding -------------------------------------------------------------------------------------------

TEST(AudioClipDecode, ConvertsEachSampleFormatToFloats) {
    struct Case {
        const char* what;
        std::vector<uint8_t> wav;
        int rate, channels;
        std::vector<float> expected;
    };
    // Tag 1 is integer PCM and tag 3 is float. 8-bit samples are unsigned around 128: 255 gives
    // 127 / 128, about 0.99, and 192 gives 64 / 128 = 0.5. 16-bit samples are divided by 32768, so
    // 32767 falls just short of the 1 written here, within the tolerance.
    const Case cases[] = {
        {"16-bit stereo",
         MakeWav(1, 2, 48000, 16, Pcm16({0, 16384, -16384, 32767})),
         48000,
         2,
         {0.f, 0.5f, -0.5f, 1.f}},
        {"8-bit unsigned mono",
         MakeWav(1, 1, 22050, 8, {128, 255, 0, 192}),
         22050,
         1,
         {0.f, 0.99f, -1.f, 0.5f}},
        {"float mono",
         MakeWav(3, 1, 44100, 32, Float32({0.25f, -0.75f, 0.f})),
         44100,
         1,
         {0.25f, -0.75f, 0.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const auto clip = AudioClip::LoadWavFromMemory(c.wav.data(), c.wav.size(), "t", &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->SampleRate(), c.rate);
        EXPECT_EQ(clip->Channels(), c.channels);
        EXPECT_EQ(clip->Frames(), c.expected.size() / size_t(c.channels));
        ASSERT_EQ(clip->Samples().size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(clip->Samples()[i], c.expected[i], 0.01f) << i;
    }
}

// Packed 16-bit files take a straight loop of their own; padded frames take the general one. Both must give
// value / 32768 exactly, the extremes included.
TEST(AudioClipDecode, SixteenBitSamplesAreExactWhetherPackedOrPadded) {
    const std::vector<int16_t> values = {0, 1, -1, 12345, -12345, 32767, -32768};
    std::vector<uint8_t> padded;
    for (int16_t v : values) {
        Put16(padded, uint16_t(v));
        Put16(padded, 0xBEEF);  // the frame's padding, never a sample
    }
    // MakeWav sets 2 bytes a frame, so the field is changed afterwards. The 28 data bytes are then
    // 7 frames, each one sample and 2 bytes to skip; a decoder that ignored the field would report
    // 14.
    std::vector<uint8_t> paddedWav = MakeWav(1, 1, 44100, 16, padded);
    paddedWav[32] = 4;  // blockAlign: 4 bytes a frame
    std::vector<uint8_t> packedWav = MakeWav(1, 1, 44100, 16, Pcm16(values));
    for (const auto* wav : {&packedWav, &paddedWav}) {
        SCOPED_TRACE(wav == &packedWav ? "packed" : "padded");
        std::string error;
        const auto clip = AudioClip::LoadWavFromMemory(wav->data(), wav->size(), "t", &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->Frames(), values.size());  // known from the header, before any decoding
        ASSERT_EQ(clip->Samples().size(), values.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(clip->Samples()[i], float(values[i]) / 32768.f) << i;
    }
}

// Samples are decoded when first asked for, which may be from the mixer's thread and the game's at once.
TEST(AudioClipDecode, ClipAskedForItsSamplesFromSeveralThreadsDecodesThemOnce) {
    std::vector<int16_t> values(20000);
    // The last value comes to -13701, so a thread that found no samples, or zeros, cannot pass for
    // one that saw the end.
    for (size_t i = 0; i < values.size(); ++i) values[i] = int16_t(int(i * 37 % 65536) - 32768);
    const auto wav = MakeWav(1, 2, 44100, 16, Pcm16(values));
    std::string error;
    const auto clip = AudioClip::LoadWavFromMemory(wav.data(), wav.size(), "t", &error);
    ASSERT_TRUE(clip) << error;
    // What each asker finds the moment its call returns: the whole decoding, never a part or none.
    struct Seen {
        size_t size = 0;
        float last = 0;
    };
    // Sized before any thread starts and not resized after, so each thread can hold a reference to
    // its own element and write it without a lock.
    std::vector<Seen> seen(4);
    std::vector<std::thread> threads;
    for (Seen& s : seen)
        threads.emplace_back([&clip, &s] {
            const std::vector<float>& samples = clip->Samples();
            s.size = samples.size();
            s.last = samples.empty() ? 0.f : samples.back();
        });
    // Joining first makes the threads' writes visible to the checks below.
    for (auto& t : threads) t.join();
    for (const Seen& s : seen) {
        EXPECT_EQ(s.size, values.size());
        EXPECT_EQ(s.last, float(values.back()) / 32768.f);
    }
}

TEST(AudioClipDecode, ReplacesNonFiniteAndOversizedFloatSamples) {
    const auto wav = MakeWav(3, 1, 44100, 32, Float32({NAN, INFINITY, 4.f, -4.f}));
    std::string error;
    const auto clip = AudioClip::LoadWavFromMemory(wav.data(), wav.size(), "t", &error);
    ASSERT_TRUE(clip) << error;
    // Non-finite values become silence and oversized ones are held at full scale. Comparing the
    // whole vector would also catch a NaN left in place, since NaN equals nothing, itself
    // included.
    EXPECT_EQ(clip->Samples(), (std::vector<float>{0.f, 0.f, 1.f, -1.f}));
}

TEST(AudioClipDecode, RejectsBadBytesWithAMessage) {
    const auto good = MakeWav(1, 1, 44100, 16, Pcm16({1, 2, 3, 4, 5, 6, 7, 8}));
    // The good file is 60 bytes: 44 of header and 16 of samples. Cutting at 12 leaves the RIFF and
    // WAVE marks, at 30 stops inside the format fields, which start at 20, and at 36 ends just
    // before the data chunk.
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
    // Overwrites in place and does not grow the copy, so the patch has to end within the 60 bytes.
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        auto b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
        return b;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"header only", cut(12)},
        {"format chunk cut", cut(30)},
        {"no data chunk", cut(36)},
        {"zero channels", patched(22, {0, 0})},
        {"unknown encoding", patched(20, {0x34, 0x12})},
        {"zero bits", patched(34, {0, 0})},
        {"empty data", MakeWav(1, 1, 44100, 16, {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(AudioClip::LoadWavFromMemory(c.bytes.data(), c.bytes.size(), "bad", &error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_FALSE(AudioClip::LoadWavFromMemory(nullptr, 0, "none", &error));
    EXPECT_FALSE(error.empty());
    // The error out-parameter is optional.
    EXPECT_FALSE(AudioClip::LoadWavFromMemory(cases[0].bytes.data(), cases[0].bytes.size(), "bad", nullptr));
}

// A chunk's length is believed only as far as the file goes: the decoder would allocate it first.
TEST(AudioClipDecode, ChunksClaimingMoreThanTheFileHoldsAreNotBelieved) {
    const auto good = MakeWav(1, 1, 44100, 16, Pcm16({1, 2, 3, 4}));
    auto claiming = [&](size_t at, uint32_t length) {
        auto b = good;
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(length >> (8 * i));
        return b;
    };
    std::string error;
    // The samples claim 4 GiB: the four that are there are read.
    const auto huge = claiming(40, 0xffffcfcbu);
    const auto clip = AudioClip::LoadWavFromMemory(huge.data(), huge.size(), "huge", &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->Frames(), 4u);
    // The format claims 4 GiB: refused, saying so.
    const auto format = claiming(16, 0xfffffff0u);
    EXPECT_FALSE(AudioClip::LoadWavFromMemory(format.data(), format.size(), "format", &error));
    // The file is 52 bytes and the format fields begin at 20, which leaves the 32 in the message;
    // 0xfffffff0 is 4294967280.
    EXPECT_NE(error.find("its \"fmt \" chunk claims 4294967280 bytes, but only 32 follow"), std::string::npos)
        << error;
}

TEST(AudioClipDecode, CutDataChunkKeepsItsWholeFrames) {
    const auto good = MakeWav(1, 2, 44100, 16, Pcm16({100, 200, 300, 400, 500, 600}));
    // Three stereo frames take 12 bytes. Losing 5 leaves 7: one whole frame of 4, and 3 bytes too
    // few for a second, although the header still claims 12.
    const std::vector<uint8_t> cut(good.begin(), good.end() - 5);
    std::string error;
    const auto clip = AudioClip::LoadWavFromMemory(cut.data(), cut.size(), "cut", &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->Frames(), 1u);
}

TEST(AudioClipDecode, FileErrorsNameTheFile) {
    // The process id keeps test programs running at the same time out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("beamduo_audio_test." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto garbage = folder / "Garbage.wav";
    std::ofstream(garbage, std::ios::binary) << "RIFF\x10\0\0\0WAVEjunk";
    for (const auto& path : {folder / "Missing.wav", garbage}) {
        std::string error;
        // Expectations, not assertions, so a failure still reaches the clean-up below.
        EXPECT_FALSE(AudioClip::LoadWav(path.string(), &error));
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    }
    std::filesystem::remove_all(folder);
}

TEST(AudioClipFromSamples, RefusesInconsistentShapes) {
    // 9 samples cannot be shared evenly between two channels. 18 can between nine, so that row is
    // refused for its channel count and not for its shape.
    const struct {
        int rate, channels;
        size_t samples;
        bool ok;
    } cases[] = {{44100, 1, 10, true}, {44100, 2, 10, true},  {44100, 2, 9, false},
                 {0, 1, 10, false},    {44100, 0, 10, false}, {44100, 9, 18, false}};
    for (const auto& c : cases) {
        const auto clip = AudioClip::FromSamples("c", c.rate, c.channels, std::vector<float>(c.samples));
        EXPECT_EQ(bool(clip), c.ok) << c.rate << " Hz, " << c.channels << " ch, " << c.samples;
    }
    const auto a = AudioClip::FromSamples("a", 100, 1, std::vector<float>(50, 0.5f));
    const auto b = AudioClip::FromSamples("b", 100, 1, std::vector<float>(50, -0.25f));
    EXPECT_DOUBLE_EQ(a->Length(), 0.5);
    EXPECT_FLOAT_EQ(b->Peak(), 0.25f);
    EXPECT_NE(a->Id(), b->Id());
}

// --- Voices and the recording back end ------------------------------------------------------------------

using Kind = RecordingAudioOutput::Kind;

// At 1000 Hz a sample is a millisecond, so 0.4 s is 400 samples and lengths are easy to place on
// the test's clock.
AudioClipRef Clip(const char* name, double seconds) {
    return AudioClip::FromSamples(name, 1000, 1, std::vector<float>(size_t(seconds * 1000), 0.1f));
}

TEST(AudioVoices, HandlesGoStaleOnReleaseAndSlotsRunOut) {
    RecordingAudioOutput out;
    std::vector<VoiceId> voices;
    for (int i = 0; i < AudioOutput::kMaxVoices; ++i) {
        voices.push_back(out.AcquireVoice());
        ASSERT_TRUE(voices.back());
    }
    EXPECT_FALSE(out.AcquireVoice());

    // With every slot taken, releasing one leaves a single free slot, so the next voice has to
    // land in it. Its handle must still differ from the old one, or a holder of the old handle
    // could control the new sound.
    const VoiceId old = voices[3];
    out.ReleaseVoice(old);
    EXPECT_FALSE(out.IsValid(old));
    const VoiceId reused = out.AcquireVoice();
    EXPECT_TRUE(reused);
    EXPECT_NE(reused, old);

    // A stale handle reaches nothing, not even the voice now in its slot.
    out.Clear();
    out.SetVolume(old, 0.5f);
    out.StartLoop(old, Clip("x", 1), 1);
    out.StopVoice(old);
    // The record was emptied just before, so zero events covers exactly the three stale calls.
    EXPECT_EQ(out.EventCount(), 0u);
    EXPECT_FLOAT_EQ(out.Voice(reused).volume, 1.f);
    EXPECT_FALSE(out.Voice(old).clip);
}

TEST(AudioVoices, FreshVoiceIsSilentUntilPlayedAndKeepsSettingsAcrossClips) {
    RecordingAudioOutput out;
    const VoiceId v = out.AcquireVoice();
    EXPECT_FALSE(out.IsPlaying(v));
    out.SetVolume(v, 0.3f);
    out.SetMute(v, true);
    out.Play(v, Clip("a", 1), false);
    out.Play(v, Clip("b", 1), true);
    // Volume and mute belong to the voice, not the clip: set before anything plays, they survive
    // the change from a to b.
    const VoiceInfo info = out.Voice(v);
    EXPECT_EQ(info.clip->Name(), "b");
    EXPECT_FLOAT_EQ(info.volume, 0.3f);
    EXPECT_TRUE(info.muted);
    EXPECT_TRUE(info.loop);
    EXPECT_TRUE(info.playing);
    // A null clip stops the voice, even with b still looping on it.
    out.Play(v, nullptr, true);
    EXPECT_FALSE(out.IsPlaying(v));
}

TEST(AudioVoices, VolumesAreClampedToTheUnitRange) {
    RecordingAudioOutput out;
    const VoiceId v = out.AcquireVoice();
    // NaN needs care: ordering comparisons with it are false, so a clamp built from them could let
    // it through. Here it must become 0.
    for (auto [given, kept] : {std::pair{-1.f, 0.f}, {2.f, 1.f}, {NAN, 0.f}, {0.05f, 0.05f}}) {
        out.SetVolume(v, given);
        EXPECT_FLOAT_EQ(out.Voice(v).volume, kept) << given;
    }
    out.PlayOneShot(Clip("a", 1), 7.f);
    EXPECT_FLOAT_EQ(out.Events().back().volume, 1.f);
}

TEST(RecordingAudioOutput, RecordsOneShotsWithTimeVolumeAndOwnerMute) {
    RecordingAudioOutput out;
    double now = 1.5;
    // The clock reads now by reference, so assigning to now moves the recorder's time.
    out.SetClock([&] { return now; });
    const VoiceId effects = out.AcquireVoice();
    const auto coin = Clip("Coin", 0.4);

    out.PlayOneShot(coin, 1.f, effects);
    now = 2.0;
    out.SetMute(effects, true);
    // The owner is muted, yet the sound is still recorded, with the mute marked on it. The last
    // one-shot names no owner, so it is not marked.
    out.PlayOneShot(coin, 0.5f, effects);
    out.PlayOneShot(nullptr, 1.f);  // nothing to play, nothing recorded
    out.PlayOneShot(coin, 0.25f);

    const auto events = out.Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, Kind::OneShot);
    EXPECT_EQ(events[0].clip, "Coin");
    EXPECT_DOUBLE_EQ(events[0].time, 1.5);
    EXPECT_FLOAT_EQ(events[0].volume, 1.f);
    EXPECT_FALSE(events[0].muted);
    EXPECT_EQ(events[0].voice, effects);
    EXPECT_EQ(events[1].kind, Kind::Mute);
    EXPECT_TRUE(events[1].muted);
    EXPECT_EQ(events[2].kind, Kind::OneShot);
    EXPECT_TRUE(events[2].muted);
    EXPECT_FLOAT_EQ(events[2].volume, 0.5f);
    EXPECT_DOUBLE_EQ(events[2].time, 2.0);
    EXPECT_FALSE(events[3].voice);
    EXPECT_FALSE(events[3].muted);
}

TEST(RecordingAudioOutput, HumLoopStartsOnceAndOnlyItsVolumeChanges) {
    RecordingAudioOutput out;
    const VoiceId hum = out.AcquireVoice();
    const auto laser = Clip("Laser", 0.5);
    out.SetTime(0.25);
    out.StartLoop(hum, laser, 0);
    out.SetTime(3.0);
    out.SetVolume(hum, 0.05f);
    out.SetVolume(hum, 0.05f);
    out.SetTime(4.0);
    out.SetVolume(hum, 0);

    const auto events = out.Events();
    // StartLoop records two events, the volume and then the play, and setting the same volume
    // twice records both: 2 + 3 makes the five rows.
    const struct {
        Kind kind;
        float volume;
        double time;
    } expected[] = {{Kind::Volume, 0, 0.25},
                    {Kind::Play, 0, 0.25},
                    {Kind::Volume, 0.05f, 3.0},
                    {Kind::Volume, 0.05f, 3.0},
                    {Kind::Volume, 0, 4.0}};
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].kind, expected[i].kind);
        EXPECT_FLOAT_EQ(events[i].volume, expected[i].volume);
        EXPECT_DOUBLE_EQ(events[i].time, expected[i].time);
        // The volume is set before the clip is put on the voice.
        EXPECT_EQ(events[i].clip, i == 0 ? "" : "Laser");
        EXPECT_EQ(events[i].loop, i != 0);
    }
    // Long after its length, a loop still plays.
    out.SetTime(100);
    EXPECT_TRUE(out.IsPlaying(hum));
}

TEST(RecordingAudioOutput, SinglePassEndsAfterTheClipLengthOnTheClock) {
    RecordingAudioOutput out;
    double now = 10;
    out.SetClock([&] { return now; });
    const VoiceId v = out.AcquireVoice();
    out.Play(v, Clip("Win", 0.8), false);
    // The clip starts at 10 and lasts 0.8 s. The times stand 10 ms either side of 10.8, so
    // rounding at the exact end cannot decide the result.
    for (auto [t, playing] : {std::pair{10.0, true}, {10.79, true}, {10.81, false}}) {
        now = t;
        EXPECT_EQ(out.IsPlaying(v), playing) << t;
    }
    now = 20;
    out.Play(v, Clip("Win", 0.8), false);  // restart from the beginning
    EXPECT_TRUE(out.IsPlaying(v));
    out.StopVoice(v);
    EXPECT_FALSE(out.IsPlaying(v));
    EXPECT_EQ(out.Events().back().kind, Kind::Stop);
}

TEST(RecordingAudioOutput, KeepsTheNewestEventsWithinItsBound) {
    RecordingAudioOutput out(3);
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (const char* n : names) out.PlayOneShot(Clip(n, 0.1), 1);
    // With room for three, a and b make way for d and e. Index 0 is the oldest event kept, so
    // after Clear it is f.
    ASSERT_EQ(out.EventCount(), 3u);
    EXPECT_EQ(out.DroppedCount(), 2u);
    EXPECT_EQ(out.EventAt(0).clip, "c");
    EXPECT_EQ(out.EventAt(2).clip, "e");
    out.Clear();
    EXPECT_EQ(out.EventCount(), 0u);
    EXPECT_EQ(out.DroppedCount(), 0u);
    out.PlayOneShot(Clip("f", 0.1), 1);
    EXPECT_EQ(out.EventAt(0).clip, "f");
}

}  // namespace
}  // namespace pf
