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

inline std::shared_ptr<const pf::Sprite> NamedSprite(const std::string& name) {
    auto s = std::make_shared<pf::Sprite>();
    s->name = name;
    return s;
}

// A UI object under `parent`, placed by its rectangle: centre at `position` from the parent's centre.
inline pf::GameObject& Widget(pf::Transform& parent, std::string name, pf::Vec2 size = {100, 100},
                              pf::Vec2 position = {0, 0}) {
    pf::GameObject& go = pf::Scene::Current().CreateObject(std::move(name), &parent);
    pf::RectTransform& rect = go.AddComponent<pf::RectTransform>();
    rect.sizeDelta = size;
    rect.SetAnchoredPosition(position);
    return go;
}

// Stretched over the whole parent.
inline pf::GameObject& FullScreen(pf::Transform& parent, std::string name) {
    pf::GameObject& go = Widget(parent, std::move(name), {0, 0});
    pf::RectTransform& rect = *go.GetComponent<pf::RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    return go;
}

inline pf::Button& MakeButton(pf::Transform& parent, std::string name, pf::Vec2 size, pf::Vec2 position) {
    pf::GameObject& go = Widget(parent, std::move(name), size, position);
    go.AddComponent<pf::Image>();
    return go.AddComponent<pf::Button>();
}

inline pf::Text& MakeText(pf::Transform& parent, std::string name) {
    return Widget(parent, std::move(name), {600, 100}).AddComponent<pf::Text>();
}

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

inline pf::Ref<pf::GameObject> Plain(pf::Transform& canvas, const char* name) {
    return &FullScreen(canvas, name);
}

inline Screens Build() {
    pf::Scene& scene = pf::Scene::Current();
    Screens s;

    pf::GameObject& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddComponent<pf::RectTransform>();
    s.canvas = &canvasObject.AddComponent<pf::Canvas>();
    pf::Transform& root = canvasObject.transform();

    s.tap = &MakeButton(root, "Tap", {400, 400}, {0, -400});
    s.tap->gameObject().SetActive(false);

    CodeBuiltUIManager& ui = scene.CreateObject("UIManager").AddComponent<CodeBuiltUIManager>();
    s.ui = &ui;
    ui.canvas = &root;
    ui.tap = s.tap;

    // Loading: caption and bar.
    pf::GameObject& loading = FullScreen(root, "Loading");
    loading.AddComponent<pf::Animator>();
    UILoading& uiLoading = loading.AddComponent<UILoading>();
    uiLoading.loading = &MakeText(loading.transform(), "Caption");
    pf::GameObject& bar = Widget(loading.transform(), "Bar", {800, 56}, {0, -600});
    pf::Slider& slider = bar.AddComponent<pf::Slider>();
    pf::Image& barFill = Widget(bar.transform(), "Fill", {800, 56}).AddComponent<pf::Image>();
    barFill.type = pf::ImageType::Filled;
    barFill.fillMethod = pf::FillMethod::Horizontal;
    slider.fillImage = &barFill;
    uiLoading.loadingBar = &slider;
    ui.loadingScreen = &loading;
    ui.uiLoading = &uiLoading;

    ui.mainMenu = Plain(root, "MainMenu");

    // Gameplay: the play-time buttons under one panel, the level, bar, hearts, count and labels.
    pf::GameObject& gameplay = FullScreen(root, "Gameplay");
    UIGameplay& hud = gameplay.AddComponent<UIGameplay>();
    pf::GameObject& playButtons = FullScreen(gameplay.transform(), "PlayButtons");
    hud.home = &MakeButton(playButtons.transform(), "Home", {160, 160}, {-440, 860});
    hud.switchBtn = &MakeButton(playButtons.transform(), "Switch", {176, 176}, {420, -760});
    hud.closeTutor = &MakeButton(gameplay.transform(), "CloseTutorial", {480, 176}, {0, -500});
    hud.level = &MakeText(gameplay.transform(), "Level");
    pf::Image& progress =
        Widget(gameplay.transform(), "Progress", {600, 40}, {0, 760}).AddComponent<pf::Image>();
    progress.type = pf::ImageType::Filled;
    progress.fillMethod = pf::FillMethod::Horizontal;
    progress.fillAmount = 0.5f;
    hud.fill = &progress;
    for (int i = 0; i < 3; ++i)
        hud.heart.push_back(&Widget(gameplay.transform(), "Heart" + std::to_string(i), {96, 96},
                                    {-440.f + 110.f * float(i), 700})
                                 .AddComponent<pf::Image>());
    hud.totalEnemy = &MakeText(gameplay.transform(), "TotalEnemy");
    for (const char* label : {"Invincible", "LongBeam", "Freeze"}) {
        pf::Text& t = MakeText(gameplay.transform(), label);
        t.gameObject().SetActive(false);
        hud.textEffect.push_back(&t);
    }
    ui.gameplay = &gameplay;
    ui.uiGameplay = &hud;

    ui.tutorial = Plain(root, "Tutorial");
    ui.shop = Plain(root, "Shop");

    // Settings: two switches and the accept button.
    pf::GameObject& settings = FullScreen(root, "Settings");
    settings.AddComponent<pf::Animator>();
    UISettings& uiSettings = settings.AddComponent<UISettings>();
    uiSettings.accept =
        &MakeButton(settings.transform(), "Accept", {480, 176}, Screens::kAcceptAt - pf::Vec2{540, 960});
    const char* names[2][2] = {{"SoundOn", "SoundOff"}, {"VibrationOn", "VibrationOff"}};
    for (int i = 0; i < 2; ++i) {
        ToggleData data;
        data.name = i == 0 ? "Sound" : "Vibration";
        data.icon = {NamedSprite(names[i][0]), NamedSprite(names[i][1])};
        pf::GameObject& sw =
            Widget(settings.transform(), data.name + "Switch", {176, 176}, {-150.f + 300 * i, 0});
        data.target = &sw.AddComponent<pf::Image>();
        data.target->sprite = data.icon[0];
        data.toggle = &sw.AddComponent<pf::Toggle>();
        uiSettings.toggleData.push_back(data);
    }
    ui.settings = &settings;
    ui.uiSettings = &uiSettings;

    ui.win = Plain(root, "Win");
    ui.lose = Plain(root, "Lose");

    // Leave: cancel and confirm.
    pf::GameObject& leave = FullScreen(root, "Leave");
    leave.AddComponent<pf::Animator>();
    UILeave& uiLeave = leave.AddComponent<UILeave>();
    uiLeave.cancel =
        &MakeButton(leave.transform(), "Cancel", {360, 176}, Screens::kCancelAt - pf::Vec2{540, 960});
    uiLeave.confirm =
        &MakeButton(leave.transform(), "Confirm", {360, 176}, Screens::kConfirmAt - pf::Vec2{540, 960});
    ui.leave = &leave;
    ui.uiLeave = &uiLeave;

    ui.chooseCharacter = Plain(root, "ChooseCharacter");

    // Transition: the iris and the logo, the logo invisible to begin with.
    pf::GameObject& transition = FullScreen(root, "Transition");
    UITransition& uiTransition = transition.AddComponent<UITransition>();
    uiTransition.background =
        &Widget(transition.transform(), "Background", {3200, 3200}).AddComponent<pf::Image>();
    pf::Image& logo = Widget(transition.transform(), "Logo", {420, 420}).AddComponent<pf::Image>();
    logo.color.a = 0;
    uiTransition.logo = &logo;
    ui.transition = &transition;
    ui.uiTransition = &uiTransition;

    // The blocker: invisible, over everything, taking every press.
    pf::GameObject& raycast = FullScreen(root, "Raycast");
    pf::Image& blocker = raycast.AddComponent<pf::Image>();
    blocker.color = {0, 0, 0, 0};
    blocker.blocker = true;
    ui.raycast = &raycast;

    // As start-up leaves them: every screen loaded inactive but the loading screen, which the menu hides.
    for (auto* screen : {&ui.mainMenu, &ui.gameplay, &ui.tutorial, &ui.shop, &ui.settings, &ui.win, &ui.lose,
                         &ui.leave, &ui.chooseCharacter, &ui.transition, &ui.raycast})
        (*screen)->SetActive(false);
    uiSettings.Init();
    ui.tap->onClick.AddListener([self = pf::Ref<UIManager>(&ui)] {
        if (self) self->Tap();
    });
    return s;
}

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
