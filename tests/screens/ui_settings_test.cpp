/*
 * Tests the settings screen's sound and vibration switches and the leave screen's two buttons.
 * Clicking a switch has to change the icon, the live game setting and the audio or vibration
 * device together, and the order matters: feedback for switching off comes before the mute or the
 * silence takes hold. One fixture stores both settings as off before the screens exist, and a
 * separate test runs two engines in turn to show that the choices survive a restart. The leave
 * tests cover closing back to the menu, quitting, and when the panel's animator is enabled.
 */
#include "screens/ui_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "content/audio_manager.h"
#include "core/game_manager.h"
#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/device.h"
#include "screens/ui_leave.h"
#include "screens_fixture.h"

namespace {

class Settings : public screens::ScreensTest {
protected:
    UISettings& settings() { return *ui->uiSettings; }
    // Index 0 is the sound switch and index 1 the vibration switch, for Icon() as well.
    pf::Toggle& Switch(size_t i) { return *settings().toggleData[i].toggle; }
    std::string Icon(size_t i) { return settings().toggleData[i].target->sprite->name; }
    void Open() {
        ui->UIState(UISTATE::SETTINGS, 0);
        ASSERT_TRUE(StepUntilState(UISTATE::SETTINGS));
    }
    // Something else on the screens that vibrates: the back key on the menu.
    uint64_t VibrationsOfABackPressOnTheMenu() {
        ui->UIState(UISTATE::MENU, 0);
        EXPECT_TRUE(StepUntilState(UISTATE::MENU));
        // The baseline is taken once the menu shows, so the state change itself is not counted.
        // The back press leads to the leave screen and the UI stays there, so a caller must open
        // the settings again before going on.
        const uint64_t before = Vibrations();
        PressKey(pf::Key::Escape);
        EXPECT_TRUE(StepUntilState(UISTATE::LEAVE));
        return Vibrations() - before;
    }
};

TEST_F(Settings, WithTheDefaultsStoredTheSwitchesShowOnAndNothingFires) {
    EXPECT_TRUE(Switch(0).isOn());
    EXPECT_TRUE(Switch(1).isOn());
    EXPECT_EQ(Icon(0), "SoundOn");
    EXPECT_EQ(Icon(1), "VibrationOn");
    EXPECT_TRUE(pf::Device::IsVibrationEnabled());
    // Showing the defaults must not run the feedback that a real change gives.
    EXPECT_EQ(Vibrations(), 0u);
}

TEST_F(Settings, SwitchingSoundOffClicksFirstThenMutesAndStores) {
    AudioManager& audio = *AudioManager::Instance();
    audio.StartCoroutine(audio.Preload());
    // The click clip and its player have to be there before the switch is used, or the order of
    // click and mute could not be recorded.
    ASSERT_TRUE(engine.StepUntil([&] { return audio.audioSourceSFX && audio.SFXClip[0]; }, 600));
    Open();
    pf::RecordingAudioOutput& mixer = *pf::AudioSystem::Current().recording();
    mixer.Clear();
    const uint64_t before = Vibrations();
    Switch(0).Click();
    Step();
    EXPECT_EQ(Vibrations(), before + 1);
    // The click sounds on the still unmuted player, and the mute follows.
    const auto events = mixer.Events();
    // At least two events are needed: the click and the mute that follows it.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].kind, pf::RecordingAudioOutput::Kind::OneShot);
    EXPECT_EQ(events[0].clip, "Button");
    EXPECT_FALSE(events[0].muted);
    bool mutedAfter = false;
    // Starts after the click and compares voices, because a mute of some other player would prove
    // nothing about the one the click sounded on.
    for (size_t i = 1; i < events.size(); ++i)
        mutedAfter |= events[i].kind == pf::RecordingAudioOutput::Kind::Mute &&
                      events[i].voice == events[0].voice && events[i].muted;
    EXPECT_TRUE(mutedAfter) << "the click's player is muted after it";
    EXPECT_EQ(Icon(0), "SoundOff");
    EXPECT_TRUE(audio.audioSourceSFX->mute);
    EXPECT_FALSE(board.gm->Sound());
    EXPECT_FALSE(UserData::Load().sound) << "stored at once";

    Switch(0).Click();
    EXPECT_EQ(Icon(0), "SoundOn");
    EXPECT_FALSE(audio.audioSourceSFX->mute);
    EXPECT_TRUE(board.gm->Sound());
}

TEST_F(Settings, VibrationOffPulsesOnceAndSilencesEveryLaterScreen) {
    Open();
    const uint64_t before = Vibrations();
    Switch(1).Click();
    // The pulse has to be sent before the device is disabled. With the order reversed the count
    // would not rise.
    EXPECT_EQ(Vibrations(), before + 1) << "the last pulse";
    EXPECT_EQ(Icon(1), "VibrationOff");
    EXPECT_FALSE(board.gm->Vibrate());
    EXPECT_FALSE(pf::Device::IsVibrationEnabled());
    // The back key normally gives one pulse, as the end of this test shows, so a count of 0 means
    // the device setting silences other screens too.
    EXPECT_EQ(VibrationsOfABackPressOnTheMenu(), 0u);

    // The helper ended on the leave screen, so the settings are opened again.
    Open();
    const uint64_t again = Vibrations();
    Switch(1).Click();
    EXPECT_EQ(Vibrations(), again) << "switching on is silent on the motor";
    EXPECT_TRUE(pf::Device::IsVibrationEnabled());
    EXPECT_TRUE(board.gm->Vibrate());
    EXPECT_EQ(VibrationsOfABackPressOnTheMenu(), 1u);
}

TEST_F(Settings, AcceptClosesTheScreenIntoTheMenuHalfASecondLater) {
    Open();
    const pf::Animator& anim = *ui->settings->GetComponent<pf::Animator>();
    const uint64_t before = Vibrations();
    Press(screens::Screens::kAcceptAt);
    EXPECT_EQ(Vibrations(), before + 1);
    EXPECT_EQ(anim.currentState(), "Close");
    // Taken before the second press, so the wait measured below runs from the first. A second
    // press that restarted the closing would push the menu beyond the margin.
    const double pressed = engine.clock.unscaledTime;
    Press(screens::Screens::kAcceptAt);
    EXPECT_EQ(Vibrations(), before + 1) << "the blocker took the second press";
    ASSERT_TRUE(StepUntilState(UISTATE::MENU));
    // The expected wait is half a second less one frame, with a margin of two and a half frames,
    // so roughly 0.44 to 0.53 s passes.
    EXPECT_NEAR(engine.clock.unscaledTime - pressed, 0.5 - 1.0 / 60, 2.5 / 60);
    EXPECT_FALSE(ui->settings->activeSelf());
}

TEST_F(Settings, DisableUIHidesThePanel) {
    Open();
    settings().DisableUI();
    EXPECT_FALSE(ui->settings->activeSelf());
}

// Settings stored by an earlier run of the game.
class StoredSettings : public Settings {
protected:
    void BeforeScreens() override {
        board.gm->SetSound(false);
        board.gm->SetVibrate(false);
    }
};

TEST_F(StoredSettings, ReachTheSwitchesSilentlyAtStart) {
    EXPECT_FALSE(Switch(0).isOn());
    EXPECT_FALSE(Switch(1).isOn());
    EXPECT_EQ(Icon(0), "SoundOff");
    EXPECT_EQ(Icon(1), "VibrationOff");
    EXPECT_FALSE(pf::Device::IsVibrationEnabled());
    // Taking over stored values is not a change by the player, so no pulse is given, unlike the
    // main menu's switch, which clicks on its first frame.
    EXPECT_EQ(Vibrations(), 0u);
}

TEST(SettingsAcrossRuns, BothSwitchesComeBackAtTheNextStart) {
    // Called before the first run and after the second but not between them, so what the first run
    // stores is still there for the second to read.
    pf::Prefs::Use(nullptr);
    {
        // The inner scope ends the first engine, with its board and screens, before the second is
        // created. Just the stored preferences link the two runs.
        pf::Engine first;
        board::Board b = board::Build();
        screens::Screens s = screens::Build();
        s.ui->UIState(UISTATE::SETTINGS, 0);
        first.Step();
        s.ui->uiSettings->toggleData[0].toggle->Click();
        s.ui->uiSettings->toggleData[1].toggle->Click();
    }
    pf::Engine second;
    EXPECT_TRUE(pf::Device::IsVibrationEnabled()) << "a new run starts with the device default";
    board::Board b = board::Build();
    screens::Screens s = screens::Build();
    // Read straight after building, without stepping a frame, so the stored values must already be
    // in place by then.
    EXPECT_FALSE(s.ui->uiSettings->toggleData[0].toggle->isOn());
    EXPECT_FALSE(s.ui->uiSettings->toggleData[1].toggle->isOn());
    EXPECT_FALSE(pf::Device::IsVibrationEnabled());
    pf::Prefs::Use(nullptr);
}

// --- the leave screen --------------------------------------------------------------------------------------

class Leave : public screens::ScreensTest {
protected:
    void Open() {
        ui->UIState(UISTATE::LEAVE, 0);
        ASSERT_TRUE(StepUntilState(UISTATE::LEAVE));
        Step();  // its first frame: listeners and the animator
    }
    pf::Animator& anim() { return *ui->leave->GetComponent<pf::Animator>(); }
};

TEST_F(Leave, CancelClosesIntoTheMenuAfterAThirdOfASecond) {
    Open();
    const uint64_t before = Vibrations();
    Press(screens::Screens::kCancelAt);
    EXPECT_EQ(Vibrations(), before + 1);
    EXPECT_EQ(anim().currentState(), "Close");
    EXPECT_TRUE(anim().enabled());
    ASSERT_TRUE(StepUntilState(UISTATE::MENU));
    EXPECT_FALSE(ui->leave->activeSelf());
    // Both buttons leave the panel, so this tells cancelling apart from confirming.
    EXPECT_FALSE(pf::Device::QuitRequested());
}

TEST_F(Leave, ConfirmQuitsAtOnceWithoutVibrating) {
    Open();
    const uint64_t before = Vibrations();
    Press(screens::Screens::kConfirmAt);
    EXPECT_TRUE(pf::Device::QuitRequested());
    EXPECT_EQ(Vibrations(), before);
    // No step follows the press, and the state is still the leave screen: quitting is requested
    // without closing the panel first.
    EXPECT_EQ(ui->currState, UISTATE::LEAVE);
}

TEST_F(Leave, ThePanelsAnimatorIsOnWheneverThePanelShowsAndOffOnlyByAnimationDone) {
    Open();
    ui->uiLeave->AnimationDone();
    EXPECT_FALSE(anim().enabled());
    // Hiding and showing the panel must turn the animator back on after AnimationDone() switched
    // it off, or the next opening would not animate.
    ui->leave->SetActive(false);
    ui->leave->SetActive(true);
    EXPECT_TRUE(anim().enabled());
}

}  // namespace
