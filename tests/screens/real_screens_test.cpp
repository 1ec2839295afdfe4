// The menu, the character choice, the in-game HUD and the settings screen as authored, pressed through the
// real pointer dispatch.
#include <gtest/gtest.h>

#include <string>

#include "characters/laser.h"
#include "characters/player_control.h"
#include "content/audio_manager.h"
#include "core/game_manager.h"
#include "core/user_data.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "real_game_fixture.h"
#include "screens/main_menu.h"
#include "screens/ui_choose_character.h"
#include "screens/ui_gameplay.h"
#include "screens/ui_leave.h"
#include "screens/ui_menu.h"
#include "screens/ui_settings.h"
#include "screens/ui_shop.h"
#include "screens/ui_win.h"

namespace {

using Kind = pf::RecordingAudioOutput::Kind;
constexpr const char* kClick = "Button";  // the ACCEPT sound

// --- menu -------------------------------------------------------------------------------------------------

class RealMenu : public screens::RealGame {};

TEST_F(RealMenu, TheSoundSwitchClicksFirstThenMutesAndStoresTheChoice) {
    ASSERT_TRUE(Boot()) << Log();
    // This reference points into the menu's toggleData, so the checks after each click read the
    // live switch and not a copy.
    const ToggleData& sound = ui().uiMenu->toggleData.at(0);
    ASSERT_TRUE(sound.toggle && sound.target);
    ASSERT_TRUE(sound.toggle->isOn());

    // Boot leaves sounds in the mixer's log. With them cleared, the indexes counted below refer
    // only to what the click causes.
    ClearSounds();
    const uint64_t before = Vibrations();
    ASSERT_TRUE(Click(sound.toggle));
    EXPECT_FALSE(sound.toggle->isOn());
    EXPECT_EQ(Vibrations() - before, 1u);
    // The click is heard before the sound effects go quiet.
    int clickAt = -1, muteAt = -1, i = 0;
    // The log is walked in the order the events happened, and only the first match of each kind is
    // kept. An index left at -1 means the event is absent, which the two assertions after the loop
    // report before the order is compared.
    for (const auto& e : mixer->Events()) {
        if (e.kind == Kind::OneShot && e.clip == kClick && clickAt < 0) clickAt = i;
        if (e.kind == Kind::Mute && e.muted && muteAt < 0) muteAt = i;
        ++i;
    }
    ASSERT_GE(clickAt, 0);
    ASSERT_GE(muteAt, 0);
    EXPECT_LT(clickAt, muteAt);
    EXPECT_FALSE(gm().Sound());
    // Loading afresh reads the stored data, so this fails if the choice changed only in the game
    // manager's memory.
    EXPECT_FALSE(UserData::Load().sound);
    // icon[1] is the picture for off and icon[0] the one for on, as the second click below
    // confirms.
    EXPECT_EQ(ui().uiMenu->toggleData[0].target->sprite, sound.icon[1]);

    ASSERT_TRUE(Click(sound.toggle));
    EXPECT_TRUE(gm().Sound());
    EXPECT_TRUE(UserData::Load().sound);
    EXPECT_EQ(sound.target->sprite, sound.icon[0]);
    ASSERT_TRUE(AudioManager::Instance()->audioSourceSFX);
    EXPECT_FALSE(AudioManager::Instance()->audioSourceSFX->mute);
}

TEST_F(RealMenu, PlayLeadsThroughTheTransitionToTheChoice) {
    ASSERT_TRUE(Boot()) << Log();
    ASSERT_TRUE(Click(ui().uiMenu->play));
    EXPECT_TRUE(ui().transition->activeSelf());
    ASSERT_TRUE(StepUntilState(UISTATE::CHOOSECHARACTER, 120));
    EXPECT_TRUE(gm().chooseCharacter->gameObject().activeSelf());
    EXPECT_FALSE(ui().mainMenu->activeSelf());
}

// The leave screen is opened twice, because cancel and confirm end differently: cancel sounds
// "Decline" and returns to the menu, while confirm only requests the quit and leaves the state at
// LEAVE.
TEST_F(RealMenu, TheLeaveScreenCancelsBackToTheMenuOrQuits) {
    ASSERT_TRUE(Boot()) << Log();
    PressKey(pf::Key::Escape);
    ASSERT_TRUE(StepUntilState(UISTATE::LEAVE));
    EXPECT_TRUE(ui().mainMenu->activeSelf()) << "over the menu";
    ClearSounds();
    ASSERT_TRUE(Click(ui().uiLeave->cancel));
    EXPECT_EQ(Sounds("Decline"), 1);
    EXPECT_TRUE(Blocked());
    ASSERT_TRUE(StepUntilState(UISTATE::MENU, 30));
    EXPECT_FALSE(ui().leave->activeSelf());
    // Without this wait, volume changes from the crossfade could reach the mixer after the later
    // ClearSounds() and break the check for zero events.
    StepSeconds(AudioManager::kCrossfadeSeconds);  // the menu's music has faded in and holds its volume

    PressKey(pf::Key::Escape);
    ASSERT_TRUE(StepUntilState(UISTATE::LEAVE));
    ClearSounds();
    ASSERT_TRUE(Click(ui().uiLeave->confirm));
    EXPECT_TRUE(pf::Device::QuitRequested());
    // Confirm is silent: not even a button click may reach the mixer.
    EXPECT_EQ(mixer->EventCount(), 0u);
    EXPECT_EQ(ui().currState, UISTATE::LEAVE);
}

// --- character choice --------------------------------------------------------------------------------------

class RealChoice : public screens::RealGame {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use choice
    // and its first two figures without checking them again.
    void SetUp() override {
        RealGame::SetUp();
        ASSERT_TRUE(Boot()) << Log();
        ui().StartTransitionChooseCharacter();
        // Reaching the state is not enough. The wait also lasts until the transition object is
        // inactive, so that a test's first tap meets the choice screen alone.
        ASSERT_TRUE(StepUntil(
            [&] { return ui().currState == UISTATE::CHOOSECHARACTER && !ui().transition->activeSelf(); },
            120));
        choice = gm().chooseCharacter.Get();
        ASSERT_TRUE(choice && choice->cam);
        ASSERT_GE(choice->dummy.size(), 2u);
    }
    // Index 0 is the boy and 1 the girl. The index is not checked here; SetUp guarantees only
    // these two.
    pf::Transform& Figure(int i) { return choice->dummy[size_t(i)]->transform(); }
    // A tap on the middle of a figure's body.
    void TapFigure(int i) { ClickWorld(*choice->cam, Figure(i).position() + pf::Vec3{0, 0.9f, 0}); }
    // Compares x and z only, so a difference in height goes unnoticed. The tolerance is a
    // thousandth of a unit, which means a figure must have finished moving before this is called.
    static void ExpectAt(const pf::Transform& t, pf::Vec3 p) {
        EXPECT_NEAR(t.position().x, p.x, 1e-3f);
        EXPECT_NEAR(t.position().z, p.z, 1e-3f);
    }
    ChooseCharacter* choice = nullptr;
};

TEST_F(RealChoice, TappingTheGirlBringsHerToTheFrontAndTheBoyToHisPlaceInOneSecond) {
    const UIChooseCharacter& c = *ui().uiChooseCharacter;
    ASSERT_EQ(gm().player, Enums::PLAYER_1);
    TapFigure(1);
    EXPECT_EQ(gm().player, Enums::PLAYER_2);
    // The move is sampled half way, at 0.5 s, and again at 0.5 + 0.55 = 1.05 s, just after the
    // second it should take. A figure that jumped straight to its place would fail the first
    // sample.
    StepSeconds(0.5f);
    EXPECT_GT(std::abs(Figure(1).position().z - c.frontPos.z), 0.05f) << "still on the way";
    StepSeconds(0.55f);
    ExpectAt(Figure(0), c.malePos);
    ExpectAt(Figure(1), c.frontPos);

    // The way back is checked too: the girl must go to femalePos, her own place, and not to the
    // one the boy has just left.
    TapFigure(0);
    EXPECT_EQ(gm().player, Enums::PLAYER_1);
    StepSeconds(1.05f);
    ExpectAt(Figure(0), c.frontPos);
    ExpectAt(Figure(1), c.femalePos);
}

TEST_F(RealChoice, TappingTheChosenFigureDoesNothing) {
    TapFigure(1);
    // The first move has to be over before the figure is nudged, or its tween would overwrite the
    // new position.
    StepSeconds(1.1f);
    // Nudged aside: a tween started by the tap would bring her back.
    const pf::Vec3 nudged = Figure(1).position() + pf::Vec3{0.1f, 0, 0};
    // The nudge of 0.1 is a hundred times the tolerance of ExpectAt, so a return to the front
    // cannot pass unnoticed. TapFigure aims at the current position and therefore still hits her.
    Figure(1).SetPosition(nudged);
    TapFigure(1);
    StepSeconds(1.1f);
    EXPECT_EQ(gm().player, Enums::PLAYER_2);
    ExpectAt(Figure(1), nudged);
    ExpectAt(Figure(0), ui().uiChooseCharacter->malePos);
}

TEST_F(RealChoice, PlayStartsTheLevelWithTheChosenCharacter) {
    TapFigure(1);
    ASSERT_TRUE(Click(ui().uiChooseCharacter->play));
    ASSERT_TRUE(
        StepUntil([&] { return ui().currState == UISTATE::INGAME && !ui().transition->activeSelf(); }, 120));
    EXPECT_TRUE(gm().IsGameplay());
    EXPECT_EQ(gm().player, Enums::PLAYER_2);
    EXPECT_FALSE(gm().chooseCharacter->gameObject().activeSelf());
    EXPECT_FALSE(gm().mainMenu->gameObject().activeSelf());
}

// --- HUD ----------------------------------------------------------------------------------------------------

class RealHud : public screens::RealGame {
protected:
    UIGameplay& hud() { return *ui().uiGameplay; }
    // One flag for each heart, in index order. It reads the heart's own active flag, so a hidden
    // parent would not change the result.
    std::vector<bool> Hearts() {
        std::vector<bool> shown;
        for (const auto& h : hud().heart) shown.push_back(h->gameObject().activeSelf());
        return shown;
    }
};

TEST_F(RealHud, ShowsTheStoredLevelNumber) {
    UserData stored;
    stored.level = 12;
    ASSERT_TRUE(Boot(stored)) << Log();
    ASSERT_TRUE(Enter(UISTATE::INGAME));
    EXPECT_EQ(hud().level->text, "LEVEL 12");
    EXPECT_FLOAT_EQ(hud().fill->fillAmount, 0.f);
    EXPECT_TRUE(hud().home->transform().parent()->gameObject().activeSelf());
    EXPECT_FALSE(hud().closeTutor->gameObject().activeSelf());
}

TEST_F(RealHud, HeartsVanishFromTheLastIndexAsLivesAreLost) {
    ASSERT_TRUE(Boot()) << Log();
    ASSERT_TRUE(Enter(UISTATE::INGAME));
    ASSERT_EQ(hud().heart.size(), 3u);
    EXPECT_EQ(Hearts(), (std::vector<bool>{true, true, true}));
    const std::vector<std::vector<bool>> after{
        {true, true, false}, {true, false, false}, {false, false, false}};
    PlayerControl& boy = *gm().PlayerControls()[0];
    // Each round costs one life and compares with the matching row: after the first, lost is 0, so
    // 2 lives remain and only the heart at index 2 is gone. As lost stops at 2, the unsigned
    // subtraction below cannot wrap.
    for (size_t lost = 0; lost < after.size(); ++lost) {
        boy.Attacked();
        boy.DoneAttack(false);
        StepSeconds(1.2f);
        EXPECT_EQ(gm().Lives(), int(2 - lost));
        EXPECT_EQ(Hearts(), after[lost]) << "life " << lost + 1;
    }
    // An index past the hearts changes nothing.
    hud().ResetHeart();
    // The indexes lie below the range, one past its end and well beyond it. All the hearts were
    // shown again just before, so a wrongly erased one would be seen.
    for (int outside : {-1, 3, 7}) hud().EraseHeart(outside);
    EXPECT_EQ(Hearts(), (std::vector<bool>{true, true, true}));
}

TEST_F(RealHud, HomeIsInertUntilALevelRuns) {
    ASSERT_TRUE(Boot()) << Log();
    ASSERT_TRUE(Enter(UISTATE::INGAME));
    // The state stays INGAME and the button stays pressable, so Click still succeeds. Only the
    // gameplay flag decides whether the press has an effect, as the second half shows by setting
    // it back.
    gm().SetIsGameplay(false);  // a level ending
    ClearSounds();
    uint64_t before = Vibrations();
    ASSERT_TRUE(Click(hud().home));
    EXPECT_EQ(Sounds(kClick), 0);
    EXPECT_EQ(Vibrations(), before);
    EXPECT_FALSE(ui().transition->activeSelf());

    gm().SetIsGameplay(true);
    before = Vibrations();
    ASSERT_TRUE(Click(hud().home));
    EXPECT_EQ(Sounds(kClick), 1);
    EXPECT_EQ(Vibrations() - before, 1u);
    EXPECT_TRUE(ui().transition->activeSelf());
    ASSERT_TRUE(
        StepUntil([&] { return ui().currState == UISTATE::MENU && !ui().transition->activeSelf(); }, 120));
    EXPECT_FALSE(gm().IsGameplay());
}

TEST_F(RealHud, SwitchTwiceReturnsTheSteeringAndSwitchesOffEachSteeredBeam) {
    ASSERT_TRUE(Boot()) << Log();
    ASSERT_TRUE(Enter(UISTATE::INGAME));
    Laser& boyBeam = *gm().PlayerControls()[0]->LaserScript();
    Laser& girlBeam = *gm().PlayerControls()[1]->LaserScript();
    // Both beams are on before the first switch, so each change of steering has a running beam to
    // act on.
    boyBeam.EnableLaser();
    girlBeam.EnableLaser();
    ASSERT_EQ(gm().player, Enums::PLAYER_1);
    ASSERT_TRUE(Click(hud().switchBtn));
    EXPECT_EQ(gm().player, Enums::PLAYER_2);
    // UpdateSaver is set on the beam of the character being left. The girl's is still false here
    // and becomes true only when the steering leaves her at the second switch.
    EXPECT_TRUE(boyBeam.UpdateSaver);
    EXPECT_FALSE(girlBeam.UpdateSaver);
    ASSERT_TRUE(Click(hud().switchBtn));
    EXPECT_EQ(gm().player, Enums::PLAYER_1);
    EXPECT_TRUE(girlBeam.UpdateSaver);
}

// --- settings -----------------------------------------------------------------------------------------------

class RealSettings : public screens::RealGame {
protected:
    // Index 0 is the sound switch and 1 the vibration switch. Each call goes through ui() again,
    // so it also works after Restart().
    const ToggleData& Switch(size_t i) { return ui().uiSettings->toggleData.at(i); }
    // The wait starts only if the click landed, so a missed button fails at once and not after a
    // full wait.
    bool OpenSettings() { return Click(ui().uiMenu->settings) && StepUntilState(UISTATE::SETTINGS); }
    bool Accept() { return Click(ui().uiSettings->accept) && StepUntilState(UISTATE::MENU, 60); }
};

TEST_F(RealSettings, VibrationOffPulsesOnceAndSilencesEveryLaterScreen) {
    ASSERT_TRUE(Boot()) << Log();
    ASSERT_TRUE(OpenSettings());
    uint64_t before = Vibrations();
    ASSERT_TRUE(Click(Switch(1).toggle));
    EXPECT_EQ(Vibrations() - before, 1u) << "the last pulse";
    EXPECT_FALSE(gm().Vibrate());
    EXPECT_FALSE(UserData::Load().vibrate);
    EXPECT_FALSE(pf::Device::IsVibrationEnabled());
    EXPECT_EQ(Switch(1).target->sprite, Switch(1).icon[1]);

    // The baseline is taken after the last pulse and kept to the end of the test. One comparison
    // after the payout therefore covers every screen passed on the way.
    before = Vibrations();
    ASSERT_TRUE(Accept());
    ASSERT_TRUE(Click(ui().uiMenu->shop));
    ASSERT_TRUE(StepUntilState(UISTATE::SHOP));
    ASSERT_TRUE(Click(ui().uiShop->backHome));
    ASSERT_TRUE(StepUntilState(UISTATE::MENU, 60));
    PressKey(pf::Key::Escape);  // the leave screen
    ASSERT_TRUE(StepUntilState(UISTATE::LEAVE));
    ASSERT_TRUE(Click(ui().uiLeave->cancel));
    ASSERT_TRUE(StepUntilState(UISTATE::MENU, 60));
    ASSERT_TRUE(Click(ui().uiMenu->play));
    ASSERT_TRUE(StepUntil(
        [&] { return ui().currState == UISTATE::CHOOSECHARACTER && !ui().transition->activeSelf(); }, 120));
    ASSERT_TRUE(Click(ui().uiChooseCharacter->play));
    ASSERT_TRUE(
        StepUntil([&] { return ui().currState == UISTATE::INGAME && !ui().transition->activeSelf(); }, 120));
    gm().PlayerControls()[0]->Attacked();
    Step();
    // Seven taps are needed to free the boy from the grab; the check after the loop confirms it.
    for (int tap = 0; tap < 7; ++tap) ASSERT_TRUE(Click(ui().tap));
    EXPECT_FALSE(gm().grab.playerAttacked()) << "freed";
    StepSeconds(1.2f);
    // A new player starts with 100, so a win with 120 earned must end at 220. That proves the
    // payout ran while the motor stayed silent.
    gm().SetTempMoney(120);
    gm().FinishGame(true);
    ASSERT_TRUE(StepUntilState(UISTATE::WIN, 400));
    Step();
    ASSERT_TRUE(Click(ui().uiWin->cont));
    ASSERT_TRUE(
        StepUntil([&] { return ui().currState == UISTATE::MENU && !ui().transition->activeSelf(); }, 240));
    EXPECT_EQ(gm().Money(), 220) << "paid out";
    EXPECT_EQ(Vibrations(), before);

    // On again: silent on the motor, and the screens vibrate again.
    ASSERT_TRUE(Enter(UISTATE::MENU));
    ASSERT_TRUE(OpenSettings());
    ASSERT_TRUE(Click(Switch(1).toggle));
    // Still the old baseline: turning vibration on gives no pulse itself, so the one counted after
    // Accept() comes from the accept button.
    EXPECT_EQ(Vibrations(), before);
    EXPECT_TRUE(pf::Device::IsVibrationEnabled());
    ASSERT_TRUE(Accept());
    EXPECT_EQ(Vibrations() - before, 1u);
}

TEST_F(RealSettings, BothSwitchesAreRestoredAtTheNextStart) {
    ASSERT_TRUE(Boot()) << Log();
    ASSERT_TRUE(OpenSettings());
    ASSERT_TRUE(Click(Switch(0).toggle));
    ASSERT_TRUE(Click(Switch(1).toggle));
    ASSERT_TRUE(Accept());

    // The restart makes the checks below depend on what was stored. They cover the switch, its
    // picture and the setting's effect, since a switch could look right while the device or the
    // sound source was not updated.
    ASSERT_TRUE(Restart()) << Log();
    EXPECT_FALSE(Switch(0).toggle->isOn());
    EXPECT_FALSE(Switch(1).toggle->isOn());
    EXPECT_EQ(Switch(0).target->sprite, Switch(0).icon[1]);
    EXPECT_EQ(Switch(1).target->sprite, Switch(1).icon[1]);
    EXPECT_FALSE(pf::Device::IsVibrationEnabled());
    ASSERT_TRUE(AudioManager::Instance()->audioSourceSFX);
    EXPECT_TRUE(AudioManager::Instance()->audioSourceSFX->mute);
    Step();  // the menu's first frame sets its own switch
    EXPECT_FALSE(ui().uiMenu->toggleData[0].toggle->isOn()) << "the menu's switch agrees";
    const uint64_t before = Vibrations();
    ASSERT_TRUE(Click(ui().uiMenu->shop));
    EXPECT_EQ(Vibrations(), before);
}

TEST_F(RealSettings, TheBackKeyAcceptsLikeTheButton) {
    ASSERT_TRUE(Boot()) << Log();
    ASSERT_TRUE(OpenSettings());
    ClearSounds();
    const uint64_t before = Vibrations();
    // The key must give the same results as a click on accept: one sound, one pulse, blocked input
    // and then the menu.
    PressKey(pf::Key::Escape);
    EXPECT_EQ(Sounds(kClick), 1);
    EXPECT_EQ(Vibrations() - before, 1u);
    EXPECT_TRUE(Blocked());
    ASSERT_TRUE(StepUntilState(UISTATE::MENU, 40));
    EXPECT_FALSE(ui().settings->activeSelf());
}

}  // namespace
