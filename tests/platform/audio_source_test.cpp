/*
 * Puts audio sources on objects in a live engine scene and checks what they send to the recording
 * mixer. The fixture builds each source with its fields already set. A test then changes fields or
 * calls the play methods, and engine.Step() carries field changes, clip time and destruction
 * forward. Results are read from the recorded events, the voice's state in the mixer, or the
 * source's own isPlaying(). Where setup leaves events behind, rec.Clear() runs before the action
 * so the counts cover the action alone.
 */
#include "platform/audio_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace pf {
namespace {

using Kind = RecordingAudioOutput::Kind;

// At 1000 Hz mono a sample lasts a millisecond: 0.5 s gives 500 samples.
std::shared_ptr<const AudioClip> Clip(std::string name, float seconds = 1.f) {
    return AudioClip::FromSamples(std::move(name), 1000, 1, std::vector<float>(size_t(1000 * seconds), 0.5f));
}

struct AudioSourceTest : ::testing::Test {
    Engine engine;
    // Initialized after engine, since members follow declaration order. It stays bound to the
    // mixer found here, so a test that installs another must take a new reference.
    RecordingAudioOutput& rec = *AudioSystem::Current().recording();

    // A source whose fields are set before it wakes, as a template would set them.
    AudioSource& MakeSource(std::shared_ptr<const AudioClip> clip, bool loop, bool playOnAwake) {
        GameObject& go = engine.scene.CreateObject("src");
        // While the object is inactive, adding the component does not wake it. Activating it first
        // would read playOnAwake before the fields below are set.
        go.SetActive(false);
        AudioSource& s = go.AddComponent<AudioSource>();
        s.clip = std::move(clip);
        s.loop = loop;
        s.playOnAwake = playOnAwake;
        go.SetActive(true);
        return s;
    }
    size_t Count(Kind kind) const {
        size_t n = 0;
        for (const auto& e : rec.Events()) n += e.kind == kind;
        return n;
    }
};

TEST_F(AudioSourceTest, PlayOnAwakeStartsTheClipWhenTheSourceWakesAndNotOtherwise) {
    AudioSource& on = MakeSource(Clip("a"), true, true);
    AudioSource& off = MakeSource(Clip("b"), true, false);
    EXPECT_TRUE(on.isPlaying());
    EXPECT_FALSE(off.isPlaying());
    // Two sources woke but one Play was recorded, so it belongs to the first.
    ASSERT_EQ(Count(Kind::Play), 1u);
    EXPECT_EQ(rec.Events().back().clip, "a");
    EXPECT_TRUE(rec.Events().back().loop);
}

TEST_F(AudioSourceTest, VolumeAndMuteReachTheVoiceAtTheEndOfTheFrameWithoutRestartingIt) {
    AudioSource& s = MakeSource(Clip("hum"), true, false);
    s.Play();
    rec.Clear();
    s.volume = 0.05f;
    EXPECT_EQ(rec.EventCount(), 0u);  // fields reach the mixer at the frame's audio stage
    engine.Step();
    ASSERT_EQ(rec.EventCount(), 1u);
    EXPECT_EQ(rec.EventAt(0).kind, Kind::Volume);
    EXPECT_FLOAT_EQ(AudioSystem::Current().output().Voice(s.voice()).volume, 0.05f);

    // An unchanged field is not sent again, and nothing restarts the loop.
    s.volume = 0.05f;
    // This step adds no event; the next adds the mute. The single Volume counted below dates from
    // the first Step, as the record has not been cleared since.
    engine.Step();
    s.mute = true;
    engine.Step();
    EXPECT_EQ(Count(Kind::Volume), 1u);
    EXPECT_EQ(Count(Kind::Mute), 1u);
    EXPECT_EQ(Count(Kind::Play), 0u);
    EXPECT_TRUE(AudioSystem::Current().output().Voice(s.voice()).muted);
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioSourceTest, PlayPushesPendingFieldsFirst) {
    AudioSource& s = MakeSource(Clip("c"), false, false);
    s.volume = 0.25f;
    s.Play();
    const auto events = rec.Events();
    ASSERT_EQ(events.size(), 2u);
    // Volume must come before Play, or the clip would start at the voice's earlier loudness.
    EXPECT_EQ(events[0].kind, Kind::Volume);
    EXPECT_EQ(events[1].kind, Kind::Play);
    EXPECT_FLOAT_EQ(events[1].volume, 0.25f);
}

TEST_F(AudioSourceTest, ASinglePassEndsByItselfAndStopEndsALoop) {
    AudioSource& once = MakeSource(Clip("once", 0.5f), false, true);
    AudioSource& loop = MakeSource(Clip("loop", 0.5f), true, true);
    // Both clips last 0.5 s, so by now the single pass is over and the loop has wrapped once.
    for (int i = 0; i < 40; ++i) engine.Step(1.f / 60.f);  // 0.67 s
    EXPECT_FALSE(once.isPlaying());
    EXPECT_TRUE(loop.isPlaying());
    loop.Stop();
    EXPECT_FALSE(loop.isPlaying());
}

TEST_F(AudioSourceTest, PlayWithoutAClipStopsWhatPlays) {
    AudioSource& s = MakeSource(Clip("x"), true, true);
    // The clip is already playing from waking, so Play() with an empty field has something to
    // stop.
    s.clip.reset();
    s.Play();
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapAndFollowTheSourcesVoice) {
    AudioSource& s = MakeSource(nullptr, false, false);
    s.PlayOneShot(Clip("coin"), 1.f);
    s.PlayOneShot(Clip("coin"), 0.5f);
    s.PlayOneShot(nullptr, 1.f);
    const auto events = rec.Events();
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) {
        EXPECT_EQ(e.kind, Kind::OneShot);
        EXPECT_EQ(e.clip, "coin");
        EXPECT_EQ(e.voice, s.voice());
    }
    EXPECT_FLOAT_EQ(events[1].volume, 0.5f);
    EXPECT_FALSE(s.isPlaying());  // one-shots are not the source's own clip
}

TEST_F(AudioSourceTest, ADisabledSourcePlaysNothingAndDisablingStopsIt) {
    AudioSource& s = MakeSource(Clip("hum"), true, true);
    s.SetEnabled(false);
    EXPECT_FALSE(s.isPlaying());
    // Drops what waking and disabling recorded, so the zero below speaks for the two calls that
    // follow.
    rec.Clear();
    s.Play();
    s.PlayOneShot(Clip("coin"));
    EXPECT_EQ(rec.EventCount(), 0u);

    s.SetEnabled(true);  // playOnAwake plays again on enable
    EXPECT_TRUE(s.isPlaying());
    s.gameObject().SetActive(false);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, DestroyingASourceFreesItsVoice) {
    AudioSource& s = MakeSource(Clip("hum"), true, true);
    // The handle is copied first because the source must not be touched once it is destroyed.
    const VoiceId voice = s.voice();
    ASSERT_TRUE(voice);
    engine.scene.Destroy(s.gameObject());
    engine.Step();
    EXPECT_FALSE(AudioSystem::Current().output().IsValid(voice));
    EXPECT_EQ(AudioSystem::Current().sourceCount(), 0u);
}

TEST_F(AudioSourceTest, SourcesBeyondTheMixersVoicesStaySilentWithoutHarm) {
    std::vector<AudioSource*> all;
    // One source more than there are voices, so the last one wakes without a voice.
    for (int i = 0; i < AudioOutput::kMaxVoices + 1; ++i) all.push_back(&MakeSource(Clip("v"), true, false));
    AudioSource& last = *all.back();
    EXPECT_FALSE(last.voice());
    last.Play();
    EXPECT_FALSE(last.isPlaying());
    // Its one-shots still sound, at its loudness.
    last.volume = 0.5f;
    rec.Clear();
    last.PlayOneShot(Clip("coin"), 0.5f);
    ASSERT_EQ(rec.EventCount(), 1u);
    // With no voice to carry the source's volume, the one-shot's own volume includes it: 0.5 * 0.5
    // = 0.25.
    EXPECT_FLOAT_EQ(rec.EventAt(0).volume, 0.25f);
    // A voice freed at the end of a frame is taken up at the next frame's audio stage.
    engine.scene.Destroy(all.front()->gameObject());
    engine.Step();
    engine.Step();
    EXPECT_TRUE(last.voice());
    last.Play();
    EXPECT_TRUE(last.isPlaying());
}

TEST_F(AudioSourceTest, ANewMixerTakesOverVolumeMuteAndRunningLoops) {
    AudioSource& hum = MakeSource(Clip("hum"), true, true);
    AudioSource& quiet = MakeSource(Clip("tick"), false, false);
    hum.volume = 0.05f;
    quiet.mute = true;
    // Sends both fields to the old mixer, so they are no longer pending changes when the new one
    // arrives.
    engine.Step();

    auto next = std::make_unique<RecordingAudioOutput>();
    // Taken before the move below, which leaves next empty.
    RecordingAudioOutput& fresh = *next;
    AudioSystem::Current().SetOutput(std::move(next));
    EXPECT_EQ(AudioSystem::Current().recording(), &fresh);

    // No Step runs after the swap, so SetOutput itself must have moved the state. The tick clip
    // was never played and must not start merely because the mixer changed.
    EXPECT_TRUE(hum.isPlaying());
    EXPECT_FALSE(quiet.isPlaying());
    const VoiceInfo h = fresh.Voice(hum.voice());
    EXPECT_FLOAT_EQ(h.volume, 0.05f);
    EXPECT_TRUE(h.loop);
    EXPECT_TRUE(fresh.Voice(quiet.voice()).muted);
}

}  // namespace
}  // namespace pf
