/*
 * Drives the main menu through simulated presses and checks what follows in the UI, the audio
 * recording, the vibration count and the stored user data. The fixture's helpers reach the sound
 * switch and its icon, and hand out a mixer recording that starts empty. Tests take a baseline of
 * the vibration count, press, then compare. The parameterized suite runs one body over the three
 * navigation buttons, and a derived fixture changes the sound setting before the menu starts, to
 * see how the switch catches up.
 */
#include "screens/ui_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/audio_manager.h"
#include "core/game_manager.h"
#include "platform/audio.h"
#include "platform/audio_source.h"
#include "platform/device.h"
#include "screens2_fixture.h"

namespace {

using pf::RecordingAudioOutput;

class Menu : public screens::Screens2Test {
protected:
    // The returned reference is to the toggle owned by the menu's first toggle entry, which is the
    // sound switch here.
    pf::Toggle& SoundSwitch() { return *menu->toggleData[0].toggle; }
    std::string SoundIcon() { return menu->toggleData[0].target->sprite->name; }
    // Sound clips loaded and the recording cleared, so a test sees only its own sounds.
    RecordingAudioOutput& Sounds() {
        // Clips arrive through a coroutine, so the engine has to be stepped, up to 600 frames,
        // before a click can be recorded. EXPECT is used because gtest's ASSERT macros cannot
        // return from a function that yields a value. The clear comes last, so nothing recorded
        // while loading is left in the list.
        AudioManager& audio = *AudioManager::Instance();
        audio.StartCoroutine(audio.Preload());
        EXPECT_TRUE(engine.StepUntil([&] { return audio.audioSourceSFX && audio.SFXClip[0]; }, 600));
        RecordingAudioOutput& mixer = *pf::AudioSystem::Current().recording();
        mixer.Clear();
        return mixer;
    }
};

TEST_F(Menu, SwitchingSoundOffClicksFirstThenMutesAndStoresAndOnAgainUndoesIt) {
    RecordingAudioOutput& mixer = Sounds();
    AudioManager& audio = *AudioManager::Instance();
    const uint64_t before = Vibrations();

    Press(screens::At::kMenuSound);
    EXPECT_FALSE(SoundSwitch().isOn());
    EXPECT_EQ(Vibrations(), before + 1);
    const std::vector<RecordingAudioOutput::Event> events = mixer.Events();
    // Stops the test here when nothing was recorded, because reading events[0] of an empty vector
    // is undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].kind, RecordingAudioOutput::Kind::OneShot);
    EXPECT_EQ(events[0].clip, "Button") << "the click comes first";
    EXPECT_FALSE(events[0].muted) << "and is heard, on the still unmuted player";
    EXPECT_TRUE(audio.audioSourceSFX->mute);
    EXPECT_TRUE(audio.audioSourceSFXLaser->mute);
    EXPECT_EQ(SoundIcon(), "SoundOff");
    EXPECT_FALSE(board.gm->Sound());
    EXPECT_FALSE(UserData::Load().sound) << "stored at once";

    Press(screens::At::kMenuSound);
    EXPECT_TRUE(SoundSwitch().isOn());
    // The same press undoes the mute, the icon and the stored flag, so no state is left over from
    // the first one.
    EXPECT_FALSE(audio.audioSourceSFX->mute);
    EXPECT_EQ(SoundIcon(), "SoundOn");
    EXPECT_TRUE(UserData::Load().sound);
}

TEST_F(Menu, TheSwitchMovedWhileTheMenuIsHiddenIsSilent) {
    ui->UIState(UISTATE::SHOP, 0);
    ASSERT_TRUE(StepUntilState(UISTATE::SHOP));
    const uint64_t before = Vibrations();
    // SetIsOn moves the switch without a press on the screen. The icon and the game setting still
    // follow, while the vibration count must stay put because the shop is the current state.
    SoundSwitch().SetIsOn(false);
    EXPECT_EQ(Vibrations(), before);
    EXPECT_EQ(SoundIcon(), "SoundOff");
    EXPECT_FALSE(board.gm->Sound());
}

TEST_F(Menu, WithTheDefaultsStoredTheSwitchStaysOnAndNothingFires) {
    EXPECT_TRUE(SoundSwitch().isOn());
    EXPECT_EQ(SoundIcon(), "SoundOn");
    EXPECT_EQ(Vibrations(), 0u);
    EXPECT_TRUE(board.gm->Sound());
}

struct MenuButtonCase {
    const char* name;
    pf::Vec2 at;
    UISTATE state;
    int maxFramesToSwitch;  // the transition takes its time; the others switch on the next frame
};

class MenuButton : public Menu, public ::testing::WithParamInterface<MenuButtonCase> {};

TEST_P(MenuButton, ClicksWithSoundAndVibrationAndLeadsToItsScreen) {
    const MenuButtonCase& c = GetParam();
    RecordingAudioOutput& mixer = Sounds();
    // Read after Sounds(), which steps frames while loading, so that the difference below covers
    // the press alone.
    const uint64_t before = Vibrations();
    Press(c.at);
    EXPECT_EQ(Vibrations(), before + 1);
    ASSERT_GE(mixer.EventCount(), 1u);
    EXPECT_EQ(mixer.EventAt(0).clip, "Button");
    // The budget is part of the check: Settings and Shop must have switched within 1 further
    // frame, while Play is given 60 for the transition.
    EXPECT_TRUE(engine.StepUntil([&] { return ui->currState == c.state; }, c.maxFramesToSwitch)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Menu, MenuButton,
    ::testing::Values(MenuButtonCase{"Settings", screens::At::kMenuSettings, UISTATE::SETTINGS, 1},
                      MenuButtonCase{"Shop", screens::At::kMenuShop, UISTATE::SHOP, 1},
                      MenuButtonCase{"Play", screens::At::kMenuPlay, UISTATE::CHOOSECHARACTER, 60}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Menu, PlayGoesThroughTheTransitionWhichHidesTheMenuScenery) {
    Press(screens::At::kMenuPlay);
    EXPECT_TRUE(ui->transition->activeSelf());
    EXPECT_EQ(ui->currState, UISTATE::MENU) << "the overlay closes first";
    ASSERT_TRUE(StepUntilState(UISTATE::CHOOSECHARACTER));
    EXPECT_FALSE(board.mainMenu->gameObject().activeSelf());
    EXPECT_TRUE(board.chooseCharacter->gameObject().activeSelf());
}

TEST_F(Menu, TheMoneyIsRefreshedOnEveryEntryToTheMenu) {
    EXPECT_EQ(menu->money->text, std::to_string(board.gm->Money()));
    board.gm->SetMoney(12345);
    EXPECT_NE(menu->money->text, "12345") << "not before the menu is entered again";
    ui->UIState(UISTATE::MENU, 0);
    ASSERT_TRUE(StepUntilState(UISTATE::MENU));
    EXPECT_EQ(menu->money->text, "12345");
}

// A stored choice of sound off reaches the switch on the menu's first frame. The menu shows by then, so the
// change is heard as a click.
class MenuWithSoundStoredOff : public Menu {
protected:
    void BeforeMenuStarts() override { board.gm->SetSound(false); }
};

TEST_F(MenuWithSoundStoredOff, TheFirstFrameTurnsTheSwitchOffAndMutes) {
    EXPECT_FALSE(SoundSwitch().isOn());
    EXPECT_EQ(SoundIcon(), "SoundOff");
    EXPECT_FALSE(board.gm->Sound());
    // One vibration for the one change, against none in the test with the defaults stored.
    EXPECT_EQ(Vibrations(), 1u);
}

}  // namespace
