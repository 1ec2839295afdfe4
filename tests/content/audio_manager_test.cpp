#include "content/audio_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "content/const.h"
#include "content_fixture.h"
#include "core/game_manager.h"
#include "platform/audio_source.h"

namespace {

using content_test::ContentTest;
using Kind = pf::RecordingAudioOutput::Kind;

TEST(AudioManagerNames, EveryTagHasItsClipNameAndTheRestHaveNone) {
    const char* expected[] = {"Button", "BuyButton", "Coin",   "Decline",    "Win",      "Lose",
                              "Random", "GetSkin",   "Finish_Cheer", "Finish_Hole_01", "Laser", "",
                              "Enemy dead", "Thunder", "Collect"};
    static_assert(std::size(expected) == size_t(Const::TOTAL_SFX));
    for (int tag = 0; tag < Const::TOTAL_SFX; ++tag) EXPECT_EQ(AudioManager::SBSFX(tag), expected[tag]) << tag;
    for (int tag : {-1, 15, 1000, -2147483647 - 1}) EXPECT_EQ(AudioManager::SBSFX(tag), "") << tag;
}

struct AudioManagerTest : ContentTest {
    AudioManager& audio = *AudioManager::Instance();
    pf::RecordingAudioOutput& rec = *pf::AudioSystem::Current().recording();

    void Preload() {
        pf::RoutineHandle h = host.StartCoroutine(audio.Preload());
        ASSERT_TRUE(StepUntil([&] { return !h.IsRunning(); }));
    }
    pf::VoiceInfo Voice(const pf::Ref<pf::AudioSource>& s) const {
        return pf::AudioSystem::Current().output().Voice(s->voice());
    }
    size_t Count(Kind kind) const {
        size_t n = 0;
        for (const auto& e : rec.Events()) n += e.kind == kind;
        return n;
    }
};

TEST_F(AudioManagerTest, PreloadFillsTheTableInTagOrderSkippingTheTagWithoutAClip) {
    const uint64_t start = PhysicsSteps();
    pf::RoutineHandle h = host.StartCoroutine(audio.Preload());
    ASSERT_TRUE(audio.audioSourceSFX && audio.audioSourceBGM && audio.audioSourceSFXLaser);
    ASSERT_TRUE(StepUntil([&] { return !h.IsRunning(); }));

    for (int tag = 0; tag < Const::TOTAL_SFX; ++tag) {
        const auto& clip = audio.SFXClip[size_t(tag)];
        if (tag == int(SFX::GETHIT)) {
            EXPECT_FALSE(clip);
            continue;
        }
        ASSERT_TRUE(clip) << tag;
        EXPECT_EQ(clip->Name(), AudioManager::SBSFX(tag));
    }
    EXPECT_FALSE(audio.BGMClip[0]);
    // One step first, then fourteen loads one after another, two steps each.
    EXPECT_EQ(PhysicsSteps(), start + 1 + 14 * 2);
    EXPECT_EQ(WarningsWith("This Path"), 0u);
}

TEST_F(AudioManagerTest, AfterPreloadTheHumLoopsSilentlyOnItsOwnPlayer) {
    Preload();
    engine.Step();
    const pf::VoiceInfo hum = Voice(audio.audioSourceSFXLaser);
    EXPECT_TRUE(hum.playing);
    EXPECT_TRUE(hum.loop);
    EXPECT_EQ(hum.volume, 0.f);
    ASSERT_TRUE(hum.clip);
    EXPECT_EQ(hum.clip->Name(), "Laser");
    EXPECT_FALSE(audio.audioSourceSFX->isPlaying());
    EXPECT_FALSE(audio.audioSourceBGM->isPlaying());
    // The three players sit on the manager's own object.
    std::vector<pf::AudioSource*> sources;
    audio.gameObject().GetComponents(sources);
    EXPECT_EQ(sources.size(), 3u);
}

TEST_F(AudioManagerTest, PlayLaserTwiceKeepsTheVolumeAndNeverRestartsTheHum) {
    Preload();
    engine.Step();
    rec.Clear();
    audio.PlayLaser();
    engine.Step();
    audio.PlayLaser();
    engine.Step();
    EXPECT_FLOAT_EQ(Voice(audio.audioSourceSFXLaser).volume, 0.05f);
    EXPECT_EQ(Count(Kind::Play), 0u);
    EXPECT_EQ(Count(Kind::Volume), 1u);
    audio.StopLaser();
    engine.Step();
    EXPECT_EQ(Voice(audio.audioSourceSFXLaser).volume, 0.f);
    EXPECT_TRUE(audio.audioSourceSFXLaser->isPlaying());
    EXPECT_EQ(Count(Kind::Play), 0u);
}

TEST_F(AudioManagerTest, MuteSoundSilencesEffectsAndHumLeavesMusicAloneAndStoresTheSetting) {
    Preload();
    GameManager& game = *GameManager::Instance();
    game.SetSound(true);
    audio.MuteSound(true);
    engine.Step();
    EXPECT_TRUE(Voice(audio.audioSourceSFX).muted);
    EXPECT_TRUE(Voice(audio.audioSourceSFXLaser).muted);
    EXPECT_FALSE(audio.audioSourceBGM->mute);
    EXPECT_FALSE(Voice(audio.audioSourceBGM).muted);
    EXPECT_FALSE(game.Sound());

    audio.MuteSound(false);
    engine.Step();
    EXPECT_FALSE(Voice(audio.audioSourceSFX).muted);
    EXPECT_TRUE(game.Sound());
}

TEST_F(AudioManagerTest, MuteBGMOnlyStoresTheSetting) {
    Preload();
    GameManager& game = *GameManager::Instance();
    game.SetBGM(true);
    rec.Clear();
    audio.MuteBGM(true);
    engine.Step();
    EXPECT_FALSE(game.BGM());
    EXPECT_EQ(rec.EventCount(), 0u);
}

TEST_F(AudioManagerTest, EffectsPlayOnceOnTheEffectsPlayerAtFullVolume) {
    Preload();
    rec.Clear();
    audio.PlaySFX(SFX::COIN);
    audio.PlaySFX(SFX::COIN);
    audio.PlaySFX(SFX::GETHIT);  // no clip
    audio.PlaySFX(SFX(99));
    audio.PlaySFX(SFX(-1));
    const auto events = rec.Events();
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) {
        EXPECT_EQ(e.kind, Kind::OneShot);
        EXPECT_EQ(e.clip, "Coin");
        EXPECT_EQ(e.volume, 1.f);
        EXPECT_EQ(e.voice, audio.audioSourceSFX->voice());
    }
}

TEST_F(AudioManagerTest, BeforePreloadEveryOperationIsHarmless) {
    audio.PlaySFX(SFX::COIN);
    audio.PlayLaser();
    audio.StopLaser();
    audio.PlayBGM(BGM(0));
    audio.MuteSound(true);
    engine.Step();
    EXPECT_EQ(rec.EventCount(), 0u);
    EXPECT_FALSE(GameManager::Instance()->Sound());  // the setting is stored all the same
}

TEST_F(AudioManagerTest, PlayBGMStartsTheMusicPlayerLoopingWithItsEmptyClip) {
    Preload();
    audio.PlayBGM(BGM(0));
    EXPECT_TRUE(audio.audioSourceBGM->loop);
    EXPECT_FALSE(audio.audioSourceBGM->clip);
    EXPECT_FALSE(audio.audioSourceBGM->isPlaying());  // nothing to hear
}

}  // namespace
