#pragma once
// The screens built in code over the booted test board: a canvas with every screen the screen manager
// keeps, laid out like the authored ones where presses matter (buttons, the full-screen blocker), and the
// manager itself with its fields filled as the start-up leaves them. The manager's own start-up (loading
// the templates) is skipped; the settings screen is initialised as start-up does, and the menu is entered.
//
//   class MyTest : public screens::ScreensTest {};
//   TEST_F(MyTest, ...) { ui->UIState(UISTATE::SETTINGS, 0); Step(); ... }
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/board_fixture.h"
#include "platform/animation.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/texture.h"
#include "platform/ui.h"
#include "screens/ui_gameplay.h"
#include "screens/ui_leave.h"
#include "screens/ui_loading.h"
#include "screens/ui_manager.h"
#include "screens/ui_settings.h"
#include "screens/ui_transition.h"

namespace screens {

// The manager without its start-up routine: the screens come from the fixture, not from templates.
class CodeBuiltUIManager : public UIManager {
public:
    void Start() override {}
};

std::shared_ptr<const pf::Sprite> NamedSprite(const std::string& name);

// A UI object under `parent`, placed by its rectangle: centre at `position` from the parent's centre.
pf::GameObject& Widget(pf::Transform& parent, std::string name, pf::Vec2 size = {100, 100},
                       pf::Vec2 position = {0, 0});

// Stretched over the whole parent.
pf::GameObject& FullScreen(pf::Transform& parent, std::string name);

pf::Button& MakeButton(pf::Transform& parent, std::string name, pf::Vec2 size, pf::Vec2 position);

pf::Text& MakeText(pf::Transform& parent, std::string name);

struct Screens {
    pf::Ref<pf::Canvas> canvas;
    pf::Ref<CodeBuiltUIManager> ui;
    pf::Ref<pf::Button> tap;
    // Where buttons sit on the 1080x1920 screen (their centres), for presses.
    static inline const pf::Vec2 kAcceptAt{540, 560};
    static inline const pf::Vec2 kCancelAt{340, 760};
    static inline const pf::Vec2 kConfirmAt{740, 760};
    static inline const pf::Vec2 kHomeAt{100, 1820};
    static inline const pf::Vec2 kTapAt{540, 560};
};

pf::Ref<pf::GameObject> Plain(pf::Transform& canvas, const char* name);

Screens Build();

// A fresh engine, store and board, the screens over it, and the menu entered.
class ScreensTest : public board::BoardTest {
protected:
    // Runs after the board is booted and before the screens are built (stored settings, say).
    virtual void BeforeScreens() {}

    void SetUp() override {
        board::BoardTest::SetUp();
        BeforeScreens();
        built = Build();
        ui = built.ui.Get();
        ui->UIState(UISTATE::MENU, 0);
        Step(2);
    }

    // Presses and lifts the primary pointer at `at` (screen pixels), a frame each.
    void Press(pf::Vec2 at) {
        pf::InputState& input = pf::InputState::Current();
        input.PointerDown(at.x, at.y);
        Step();
        input.PointerUp(at.x, at.y);
        Step();
    }
    void PressKey(pf::Key key) {
        pf::InputState::Current().PressKey(key);
        Step();
    }
    // Frames until the screen manager has entered `state` with no change pending; false after `seconds`.
    bool StepUntilState(UISTATE state, float seconds = 2) {
        return engine.StepUntil([&] { return ui->currState == state && !ui->raycast->activeSelf(); },
                                int(seconds * 60) + 1);
    }
    uint64_t Vibrations() const { return pf::Device::VibrationCount(); }

    Screens built;
    UIManager* ui = nullptr;
};

}  // namespace screens
