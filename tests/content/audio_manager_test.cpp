/*
 * Checks the audio manager's clip names, its loading and its playback of effects, the laser hum
 * and music. Playback tests drive the manager, step the engine and then read either the voice
 * state or the event list of a recording output, so nothing needs a sound device. Most of them run
 * Preload first, since clips and players come from it, and clear the recorded events afterwards
 * where they count them. The sound and music settings live in the GameManager, so muting is
 * checked there as well as on the voices.
 */
#include "content/audio_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "base/const.h"
#include "content_fixture.h"
#include "core/game_manager.h"
#include "platform/audio_source.h"
#include "platform/time.h"

namespace {

using content_test::ContentTest;
using content_test::TempContent;
using Kind = pf::RecordingAudioOutput::Kind;

TEST(AudioManagerNames, EveryTagHasItsClipNameAndTheRestHaveNone) {
    // Indexed by tag, so the order matters; the empty entry at index 11 is the tag that has no
    // clip.
    const char* expected[] = {"Button",      "BuyButton", "Coin",       "Decline",      "Win",
                              "Lose",        "Random",    "GetSkin",    "Finish_Cheer", "Finish_Hole_01",
                              "Laser",       "",          "Enemy dead", "Thunder",      "Collect",
                              "Grab",        "Tap",       "HeartLost",  "Refuse",       "Enemy dead_2",
                              "Enemy dead_3"};
    static_assert(std::size(expected) == size_t(Const::TOTAL_SFX));
    for (int tag = 0; tag < Const::TOTAL_SFX; ++tag)
        EXPECT_EQ(AudioManager::SBSFX(tag), expected[tag]) << tag;
    // Just below the range, just past it (21 entries, so 20 is the last), far outside, and the
    // smallest int, written as a subtraction because 2147483648 does not fit an int.
    for (int tag : {-1, 21, 1000, -2147483647 - 1}) EXPECT_EQ(AudioManager::SBSFX(tag), "") << tag;
}

// Every clip in the sound folders is one the game loads by name (a clip made but never played is removed
// from the tools, not left behind), and every name has its clip.
TEST(AudioManagerNames, EveryCommittedClipIsOneTheGameLoads) {
    // An unset or empty variable falls back to the asset folder compiled into the test.
    const char* env = std::getenv("BEAMDUO_ASSETS");
    const std::filesystem::path assets = env && *env ? env : BEAMDUO_ASSET_DIR;
    // Both sets hold folder plus name without extension, so one comparison catches a file without
    // a tag and a tag without a file.
    std::set<std::string> named, found;
    for (int tag = 0; tag < Const::TOTAL_SFX; ++tag)
        if (!AudioManager::SBSFX(tag).empty())
            named.insert(Const::SFX_PATH + std::string(AudioManager::SBSFX(tag)));
    for (int tag = 0; tag < Const::TOTAL_BGM; ++tag)
        named.insert(Const::BGM_PATH + std::string(AudioManager::SBBGM(tag)));
    for (const char* folder : {Const::SFX_PATH, Const::BGM_PATH})
        for (const auto& entry : std::filesystem::directory_iterator(assets / folder))
            found.insert(folder + entry.path().stem().string());
    EXPECT_EQ(found, named);
}

// The two references are bound once the ContentTest base is constructed, so the manager must exist
// by then and the current audio output must be a recording one.
struct AudioManagerTest : ContentTest {
    AudioManager& audio = *AudioManager::Instance();
    pf::RecordingAudioOutput& rec = *pf::AudioSystem::Current().recording();

    // Steps until the loading routine ends. The assertion leaves only this helper when it fails,
    // though the test is still marked as failed.
    void Preload() {
        pf::RoutineHandle h = host.StartCoroutine(audio.Preload());
        ASSERT_TRUE(StepUntil([&] { return !h.IsRunning(); }));
    }
    // Reads the output's view of a player, not the component's own fields. Tests step the engine
    // between a change and this call.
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
    // The players exist as soon as the routine is started, before any step; only the clips take
    // time to arrive.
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
    // The music arrives beside the effects, within the same steps.
    for (int tag = 0; tag < Const::TOTAL_BGM; ++tag) {
        ASSERT_TRUE(audio.BGMClip[size_t(tag)]) << tag;
        EXPECT_EQ(audio.BGMClip[size_t(tag)]->Name(), AudioManager::SBBGM(tag));
    }
    // One step first, then the fourteen loads of the first tags one after another, two steps each; the later
    // tags arrive beside them, within the same steps.
    EXPECT_EQ(PhysicsSteps(), start + 1 + 14 * 2);
    // The tag without a clip is skipped without a warning, unlike a clip that is named but
    // missing.
    EXPECT_EQ(WarningsWith("This Path"), 0u);
}

TEST_F(AudioManagerTest, AfterPreloadTheHumLoopsSilentlyOnItsOwnPlayer) {
    Preload();
    engine.Step();
    const pf::VoiceInfo hum = Voice(audio.audioSourceSFXLaser);
    EXPECT_TRUE(hum.playing);
    EXPECT_TRUE(hum.loop);
    // The hum runs at volume zero from the start, so switching the laser on is a change of volume
    // and not a new start.
    EXPECT_EQ(hum.volume, 0.f);
    ASSERT_TRUE(hum.clip);
    EXPECT_EQ(hum.clip->Name(), "Laser");
    EXPECT_FALSE(audio.audioSourceSFX->isPlaying());
    EXPECT_FALSE(audio.audioSourceBGM->isPlaying());
    EXPECT_FALSE(audio.audioSourceBGMFade->isPlaying());
    // The four players (effects, hum, two for music) sit on the manager's own object.
    std::vector<pf::AudioSource*> sources;
    audio.gameObject().GetComponents(sources);
    EXPECT_EQ(sources.size(), 4u);
}

TEST_F(AudioManagerTest, PlayLaserTwiceKeepsTheVolumeAndNeverRestartsTheHum) {
    Preload();
    engine.Step();
    // Drops the events of the hum's own start, so the counts below belong to PlayLaser and
    // StopLaser alone.
    rec.Clear();
    audio.PlayLaser();
    engine.Step();
    audio.PlayLaser();
    engine.Step();
    EXPECT_FLOAT_EQ(Voice(audio.audioSourceSFXLaser).volume, AudioManager::kLaserAudible);
    EXPECT_EQ(Count(Kind::Play), 0u);
    // The second PlayLaser finds the volume already set and sends nothing more to the output.
    EXPECT_EQ(Count(Kind::Volume), 1u);
    audio.StopLaser();
    engine.Step();
    EXPECT_EQ(Voice(audio.audioSourceSFXLaser).volume, 0.f);
    // StopLaser only silences the hum; it keeps looping, ready for the next PlayLaser.
    EXPECT_TRUE(audio.audioSourceSFXLaser->isPlaying());
    EXPECT_EQ(Count(Kind::Play), 0u);
}

TEST_F(AudioManagerTest, MuteSoundSilencesEffectsAndHumLeavesMusicAloneAndStoresTheSetting) {
    Preload();
    GameManager& game = *GameManager::Instance();
    // Starts from on, so that the stored value read after muting can only have come from
    // MuteSound.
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

TEST_F(AudioManagerTest, MuteBGMSilencesBothMusicPlayersAndStoresTheSetting) {
    Preload();
    GameManager& game = *GameManager::Instance();
    game.SetBGM(true);
    audio.PlayBGM(BGM::MENU);
    engine.Step();
    audio.PlayBGM(BGM::LEVEL);  // mid-crossfade: both players sound
    engine.Step();
    audio.MuteBGM(true);
    engine.Step();
    EXPECT_FALSE(game.BGM());
    // Both players need the mute: during a crossfade the outgoing track is still heard on the
    // second one.
    EXPECT_TRUE(Voice(audio.audioSourceBGM).muted);
    EXPECT_TRUE(Voice(audio.audioSourceBGMFade).muted);
    EXPECT_FALSE(Voice(audio.audioSourceSFX).muted) << "effects keep their own setting";
    EXPECT_TRUE(audio.audioSourceBGM->isPlaying()) << "muted, not stopped: switching back goes on in time";

    audio.MuteBGM(false);
    engine.Step();
    EXPECT_TRUE(game.BGM());
    EXPECT_FALSE(Voice(audio.audioSourceBGM).muted);
}

TEST_F(AudioManagerTest, WithTheStoredSettingOffATrackStartsMuted) {
    Preload();
    // Set on the GameManager and not through MuteBGM, so the mute seen below was taken from the
    // stored setting when the track started.
    GameManager::Instance()->SetBGM(false);
    audio.PlayBGM(BGM::MENU);
    engine.Step();
    EXPECT_TRUE(Voice(audio.audioSourceBGM).muted);
    EXPECT_TRUE(Voice(audio.audioSourceBGM).playing);
}

TEST_F(AudioManagerTest, EffectsPlayOnceOnTheEffectsPlayerAtFullVolume) {
    Preload();
    // Removes the events that Preload caused, such as the start of the hum.
    rec.Clear();
    audio.PlaySFX(SFX::COIN);
    audio.PlaySFX(SFX::COIN);
    audio.PlaySFX(SFX::GETHIT);  // no clip
    // Tags outside the table are ignored, leaving just the two coin events. One-shots reach the
    // recorder during the call, so no step is needed before reading them.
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

TEST_F(AudioManagerTest, KillsPlayTheirThreeTakesInTurnAndOnlyWhatIsHeardIsCounted) {
    Preload();
    rec.Clear();
    for (int i = 0; i < 4; ++i) audio.PlaySFX(SFX::ENEMY_DEAD);
    std::vector<std::string> clips;
    for (const auto& e : rec.Events()) clips.push_back(e.clip);
    EXPECT_EQ(clips, (std::vector<std::string>{"Enemy dead", "Enemy dead_2", "Enemy dead_3", "Enemy dead"}));
    // Each play is counted under the take that sounded, not the tag asked for: four kills give
    // takes 1, 2, 3, 1, hence two for the first and one for the second.
    EXPECT_EQ(audio.plays()[size_t(SFX::ENEMY_DEAD)], 2u);
    EXPECT_EQ(audio.plays()[size_t(SFX::ENEMY_DEAD_2)], 1u);

    audio.MuteSound(true);
    audio.PlaySFX(SFX::TAP);
    audio.PlaySFX(SFX::GETHIT);  // no clip
    EXPECT_EQ(audio.plays()[size_t(SFX::TAP)], 0u) << "muted: not heard";
    EXPECT_EQ(audio.plays()[size_t(SFX::GETHIT)], 0u);
    audio.MuteSound(false);
    audio.PlaySFX(SFX::TAP);
    EXPECT_EQ(audio.plays()[size_t(SFX::TAP)], 1u);
}

TEST_F(AudioManagerTest, BeforePreloadEveryOperationIsHarmless) {
    audio.PlaySFX(SFX::COIN);
    audio.PlayLaser();
    audio.StopLaser();
    audio.PlayBGM(BGM(0));
    audio.MuteSound(true);
    engine.Step();
    // There are no clips or players yet, so none of the calls may reach the output.
    EXPECT_EQ(rec.EventCount(), 0u);
    EXPECT_FALSE(GameManager::Instance()->Sound());  // the setting is stored all the same
}

TEST(AudioManagerNames, EveryMusicTrackHasItsClipName) {
    // A new track breaks the build here until its name is added to the checks below.
    static_assert(Const::TOTAL_BGM == 3);
    EXPECT_EQ(AudioManager::SBBGM(int(BGM::MENU)), "Menu");
    EXPECT_EQ(AudioManager::SBBGM(int(BGM::LEVEL)), "Level");
    EXPECT_EQ(AudioManager::SBBGM(int(BGM::LEVEL_2)), "Level_2");
    for (int tag : {-1, 3, 1000}) EXPECT_EQ(AudioManager::SBBGM(tag), "") << tag;
}

// Odd levels get LEVEL and even ones LEVEL_2, zero included. The largest int is odd and guards
// against arithmetic that overflows, such as adding one to the level.
TEST(AudioManagerNames, PlayTracksTakeTurnsFromOneLevelToTheNext) {
    const struct {
        int level;
        BGM track;
    } cases[] = {{1, BGM::LEVEL},  {2, BGM::LEVEL_2}, {3, BGM::LEVEL},         {24, BGM::LEVEL_2},
                 {25, BGM::LEVEL}, {0, BGM::LEVEL_2}, {2147483647, BGM::LEVEL}};
    for (const auto& c : cases) EXPECT_EQ(AudioManager::LevelTrack(c.level), c.track) << c.level;
}

// Frames of 1/60 s of real time.
int Frames(float seconds) {
    // Adding a half before the cast rounds to the nearest frame for positive times: 0.99 s is 59.4
    // frames, 59.9 after the addition, so 59.
    return int(seconds * 60.f + 0.5f);
}

TEST_F(AudioManagerTest, ATrackFadesInOverTheCrossfadeInRealTimeAndLoops) {
    Preload();
    rec.Clear();
    pf::Time::SetTimeScale(0.1f);  // a slowed game clock does not slow the fade
    audio.PlayBGM(BGM::MENU);
    engine.Step();
    ASSERT_TRUE(audio.audioSourceBGM->isPlaying());
    EXPECT_EQ(audio.audioSourceBGM->clip->Name(), "Menu");
    EXPECT_TRUE(audio.audioSourceBGM->loop);
    EXPECT_LT(Voice(audio.audioSourceBGM).volume, 0.1f * AudioManager::kMusicVolume)
        << "it starts from silence";
    // Together with the step above this is one frame more than the fade lasts, so the exact full
    // volume is reached.
    for (int i = 0; i < Frames(AudioManager::kCrossfadeSeconds); ++i) engine.Step();
    EXPECT_FLOAT_EQ(Voice(audio.audioSourceBGM).volume, AudioManager::kMusicVolume);
    EXPECT_EQ(Count(Kind::Play), 1u);
    // The time scale is set through a static call and not on this fixture, so it is put back for
    // whatever runs next.
    pf::Time::SetTimeScale(1);
}

TEST_F(AudioManagerTest, ANewTrackCrossfadesWithTheOldOneWhichThenStops) {
    Preload();
    audio.PlayBGM(BGM::MENU);
    // One second lets the menu track finish fading in, so the crossfade starts from its full
    // volume.
    for (int i = 0; i < Frames(1); ++i) engine.Step();
    // A copy of the reference is needed: after the next PlayBGM, audioSourceBGM names the other
    // player, the one with the new track.
    const pf::Ref<pf::AudioSource> menu = audio.audioSourceBGM;
    rec.Clear();
    audio.PlayBGM(BGM::LEVEL);
    for (int i = 0; i < Frames(AudioManager::kCrossfadeSeconds / 2); ++i) engine.Step();
    // Halfway: both sound, near half their full volume each.
    ASSERT_NE(audio.audioSourceBGM, menu);
    EXPECT_EQ(audio.audioSourceBGM->clip->Name(), "Level");
    EXPECT_TRUE(menu->isPlaying());
    EXPECT_NEAR(Voice(menu).volume, AudioManager::kMusicVolume / 2, 0.05f);
    EXPECT_NEAR(Voice(audio.audioSourceBGM).volume, AudioManager::kMusicVolume / 2, 0.05f);
    // The extra frame absorbs the rounding of the two halves, so the fade is over and the old
    // player has stopped.
    for (int i = 0; i < Frames(AudioManager::kCrossfadeSeconds / 2) + 1; ++i) engine.Step();
    EXPECT_FALSE(menu->isPlaying());
    EXPECT_FLOAT_EQ(Voice(audio.audioSourceBGM).volume, AudioManager::kMusicVolume);
    EXPECT_EQ(Count(Kind::Play), 1u);
    EXPECT_EQ(Count(Kind::Stop), 1u);
    EXPECT_EQ(audio.currentBGM(), int(BGM::LEVEL));
}

TEST_F(AudioManagerTest, AskingForTheTrackThatPlaysLeavesItRunning) {
    Preload();
    audio.PlayBGM(BGM::MENU);
    // The first fade must be over before the events are cleared, or its volume changes would be
    // counted below.
    for (int i = 0; i < Frames(1); ++i) engine.Step();
    rec.Clear();
    audio.PlayBGM(BGM::MENU);  // back on the menu from the settings
    for (int i = 0; i < 10; ++i) engine.Step();
    EXPECT_EQ(rec.EventCount(), 0u);
}

TEST_F(AudioManagerTest, TheLevelTrackDucksWhileTimeIsSlowedAndComesBackAfter) {
    Preload();
    audio.PlayBGM(BGM::LEVEL);
    for (int i = 0; i < Frames(1); ++i) engine.Step();
    // A grab; held each frame, as the game manager's own easing would bring time back otherwise.
    auto slowed = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            pf::Time::SetTimeScale(0.05f);
            engine.Step();
        }
    };
    // Ducking is a fade of its own over kDuckSeconds; one frame more makes sure that it has ended.
    slowed(Frames(AudioManager::kDuckSeconds) + 1);
    EXPECT_FLOAT_EQ(Voice(audio.audioSourceBGM).volume,
                    AudioManager::kMusicVolume * AudioManager::kDuckedGain);
    pf::Time::SetTimeScale(1);
    // A single frame at normal speed must already raise the volume above the ducked level.
    engine.Step();
    EXPECT_GT(Voice(audio.audioSourceBGM).volume, AudioManager::kMusicVolume * AudioManager::kDuckedGain)
        << "it comes back gradually";
    for (int i = 0; i < Frames(AudioManager::kDuckSeconds) + 1; ++i) engine.Step();
    EXPECT_FLOAT_EQ(Voice(audio.audioSourceBGM).volume, AudioManager::kMusicVolume);

    // The menu's track is never ducked.
    audio.PlayBGM(BGM::MENU);
    // A full second of slowed time also outlasts the crossfade from the level track, so full
    // volume here means that no ducking was applied.
    slowed(Frames(1));
    EXPECT_FLOAT_EQ(Voice(audio.audioSourceBGM).volume, AudioManager::kMusicVolume);
    pf::Time::SetTimeScale(1);
}

// Content with the effects but no music: the loader names each missing track, and the game plays on
// silently where the music would be.
struct AudioManagerNoMusicTest : TempContent {
    AudioManager& audio = *AudioManager::Instance();
};

TEST_F(AudioManagerNoMusicTest, AMissingTrackIsNamedAndLeavesTheMusicSilent) {
    // The only clip in this content folder, so the other effects are missing along with the music.
    CopyClip("Audio/SFX/Button.wav", "Audio/SFX/Button.wav");
    pf::RoutineHandle h = host.StartCoroutine(audio.Preload());
    ASSERT_TRUE(StepUntil([&] { return !h.IsRunning(); }));
    EXPECT_FALSE(audio.BGMClip[0]);
    EXPECT_FALSE(audio.BGMClip[1]);
    EXPECT_FALSE(audio.BGMClip[2]);
    EXPECT_EQ(WarningsWith("This Path: Audio/BGM/Menu "), 1u);
    // The space at the end keeps this from also matching the warning for Level_2, which would make
    // the count two.
    EXPECT_EQ(WarningsWith("This Path: Audio/BGM/Level "), 1u);
    EXPECT_EQ(WarningsWith("This Path: Audio/BGM/Level_2 "), 1u);
    audio.PlayBGM(BGM::MENU);
    for (int i = 0; i < 60; ++i) engine.Step();
    EXPECT_FALSE(audio.audioSourceBGM->isPlaying());
    // The request is remembered even though there is no clip to play.
    EXPECT_EQ(audio.currentBGM(), int(BGM::MENU));
    audio.PlaySFX(SFX::ACCEPT);  // the effects that are there still play
    EXPECT_TRUE(audio.SFXClip[size_t(SFX::ACCEPT)]);
}

}  // namespace
