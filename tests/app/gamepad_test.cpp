// A gamepad through the window's input bridge, in the real game: South presses each screen's focused button
// (play, play, the tap button seven times in a grab), West the switch, Start opens and closes the settings.
// Events are synthesised as SDL would deliver them; no window or pad is opened.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "app/window/input_bridge.h"
#include "app/window/window.h"
#include "common/session_script.h"
#include "platform/input.h"
#include "session/focus.h"
#include "session/script.h"
#include "session/session.h"

namespace {

SDL_Event PadButton(SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = Uint8(button);
    return e;
}

class GamepadTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        session = sim::Session::Start(test::RunOptionsForTests(), error);
        ASSERT_TRUE(session) << error;
        ASSERT_EQ(Run("until MENU within 600"), 0) << err.str();
    }

    int Run(const std::string& text) {
        err.str("");
        std::ostringstream out;
        return test::RunScriptText(*session, text + "\n", "pad.txt", out, err);
    }
    // A press and release of the button, then the two frames the touch it makes takes: down, then up.
    void Press(SDL_GameControllerButton button) {
        pf::InputState& input = session->engine().Get<pf::InputState>();
        bridge.Handle(PadButton(button, true), window, input);
        bridge.Handle(PadButton(button, false), window, input);
        ASSERT_EQ(Run("frames 2"), 0) << err.str();
    }

    std::unique_ptr<sim::Session> session;
    app::Window window;
    app::InputBridge bridge;
    std::ostringstream err;
};

TEST_F(GamepadTest, SouthPlaysThroughTheMenuAndTheChoiceAndTapsFreeFromAGrab) {
    Press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(Run("expect screens.Transition == true\nuntil CHOOSECHARACTER"), 0) << err.str();
    Press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(Run("until INGAME\nexpect isGameplay == true"), 0) << err.str();

    // West is the switch: the girl takes the steering.
    ASSERT_EQ(Run("expect characters[0].steered == true"), 0) << err.str();
    Press(SDL_CONTROLLER_BUTTON_X);
    EXPECT_EQ(Run("expect characters[0].steered == false\nexpect characters[1].steered == true"), 0)
        << err.str();

    // In play outside a grab, South has nothing to press: the HUD's buttons are not its to take.
    EXPECT_EQ(sim::FocusedWidget(), nullptr);
    ASSERT_EQ(Run("until hud.tap == true within 3000\nexpect totalTap == 0"), 0) << err.str();
    for (int tap = 1; tap <= 6; ++tap) {
        Press(SDL_CONTROLLER_BUTTON_A);
        EXPECT_EQ(Run("expect totalTap == " + std::to_string(tap)), 0) << err.str();
    }
    Press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(Run("expect hud.tap == false\nexpect timers.tap.running == false"), 0) << err.str();
}

TEST_F(GamepadTest, StartOpensTheSettingsAndClosesThemAgain) {
    Press(SDL_CONTROLLER_BUTTON_START);
    ASSERT_EQ(Run("until SETTINGS\nexpect screens.Settings == true"), 0) << err.str();
    Press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(Run("until MENU\nexpect screens.Settings == false"), 0) << err.str();
}

TEST_F(GamepadTest, SouthOnTheLeaveQuestionCancelsRatherThanQuits) {
    pf::InputState& input = session->engine().Get<pf::InputState>();
    bridge.Handle(PadButton(SDL_CONTROLLER_BUTTON_BACK, true), window, input);
    bridge.Handle(PadButton(SDL_CONTROLLER_BUTTON_BACK, false), window, input);
    ASSERT_EQ(Run("until LEAVE"), 0) << err.str();
    Press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(Run("until MENU"), 0) << err.str();
}

}  // namespace
