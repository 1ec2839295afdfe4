/*
 * Builds a canvas with the manager's screens in code, so that tests can run the interface without
 * authored templates. A few small helpers create a widget, stretch it or add a button or text, and
 * Build uses them to make each screen, fill its component's references and store both in the
 * manager. The order of creation matters, because later children of the canvas lie over earlier
 * ones. At the end the screens other than the loading screen are switched off, the settings are
 * initialised and the tap button is connected.
 */
#include "screens/screens_fixture.h"

#include <memory>
#include <string>

namespace screens {

// The sprite carries nothing but its name, which is enough for a test to tell one icon from
// another.
std::shared_ptr<const pf::Sprite> NamedSprite(const std::string& name) {
    auto s = std::make_shared<pf::Sprite>();
    s->name = name;
    return s;
}

pf::GameObject& Widget(pf::Transform& parent, std::string name, pf::Vec2 size, pf::Vec2 position) {
    pf::GameObject& go = pf::Scene::Current().CreateObject(std::move(name), &parent);
    pf::RectTransform& rect = go.AddComponent<pf::RectTransform>();
    rect.sizeDelta = size;
    rect.SetAnchoredPosition(position);
    return go;
}

// Anchors at opposite corners of the parent with a size delta of zero make the rectangle follow
// the parent's size. A size other than zero would be added on top of that.
pf::GameObject& FullScreen(pf::Transform& parent, std::string name) {
    pf::GameObject& go = Widget(parent, std::move(name), {0, 0});
    pf::RectTransform& rect = *go.GetComponent<pf::RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    return go;
}

pf::Button& MakeButton(pf::Transform& parent, std::string name, pf::Vec2 size, pf::Vec2 position) {
    pf::GameObject& go = Widget(parent, std::move(name), size, position);
    go.AddComponent<pf::Image>();
    return go.AddComponent<pf::Button>();
}

pf::Text& MakeText(pf::Transform& parent, std::string name) {
    return Widget(parent, std::move(name), {600, 100}).AddComponent<pf::Text>();
}

// A stretched object with no screen component. The manager can switch it on and off, but there are
// no widgets to press.
pf::Ref<pf::GameObject> Plain(pf::Transform& canvas, const char* name) {
    return &FullScreen(canvas, name);
}

Screens Build() {
    pf::Scene& scene = pf::Scene::Current();
    Screens s;

    pf::GameObject& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddComponent<pf::RectTransform>();
    s.canvas = &canvasObject.AddComponent<pf::Canvas>();
    pf::Transform& root = canvasObject.transform();

    // Created first, so it lies beneath every screen added to the canvas later.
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
    // With a horizontal fill, the fill amount decides how much of the bar's width is drawn.
    barFill.type = pf::ImageType::Filled;
    barFill.fillMethod = pf::FillMethod::Horizontal;
    slider.fillImage = &barFill;
    uiLoading.loadingBar = &slider;
    ui.loadingScreen = &loading;
    ui.uiLoading = &uiLoading;

    // Only the object is set here, as for the shop, win, lose and character choice below. Their
    // component references, such as uiMenu, are not filled by Build, so a test that needs them has
    // to supply real screens.
    ui.mainMenu = Plain(root, "MainMenu");

    // Gameplay: the play-time buttons under one panel, the level, bar, hearts, count and labels.
    pf::GameObject& gameplay = FullScreen(root, "Gameplay");
    UIGameplay& hud = gameplay.AddComponent<UIGameplay>();
    // Home and switch share this panel and can be hidden together. The button that closes the
    // tutorial hangs directly under the gameplay screen, so it stays when the panel goes.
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
    // The hearts stand left to right at x = -440, -330 and -220, and their order in the list is
    // the same.
    for (int i = 0; i < 3; ++i)
        hud.heart.push_back(&Widget(gameplay.transform(), "Heart" + std::to_string(i), {96, 96},
                                    {-440.f + 110.f * float(i), 700})
                                 .AddComponent<pf::Image>());
    hud.totalEnemy = &MakeText(gameplay.transform(), "TotalEnemy");
    // The position in textEffect is what tells the labels apart: 0 Invincible, 1 LongBeam, 2
    // Freeze. They start hidden.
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
    // The constant is a point on the 1080x1920 screen, so tests can press it directly; subtracting
    // {540, 960} gives the offset from the centre that the widget needs.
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
        // The list takes a copy, so every field has to be set before this line.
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
    // The side of 3200 is longer than the screen's diagonal of about 2203, so the square covers
    // the corners too.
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
    // Last child of the canvas, which is what puts it over all the other screens.
    ui.raycast = &raycast;

    // As start-up leaves them: every screen loaded inactive but the loading screen, which the menu hides.
    for (auto* screen : {&ui.mainMenu, &ui.gameplay, &ui.tutorial, &ui.shop, &ui.settings, &ui.win, &ui.lose,
                         &ui.leave, &ui.chooseCharacter, &ui.transition, &ui.raycast})
        (*screen)->SetActive(false);
    // Called only now because the switches and the accept button have to be in place first.
    uiSettings.Init();
    // The listener holds a Ref and tests it before use, so a press that arrives after the manager
    // is gone does nothing. A plain pointer would be left dangling.
    ui.tap->onClick.AddListener([self = pf::Ref<UIManager>(&ui)] {
        if (self) self->Tap();
    });
    return s;
}

}  // namespace screens
