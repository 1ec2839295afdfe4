#pragma once
// The menu, character choice, shop, win and lose screens built in code over the screens of the screens
// fixture, wired as the authored templates wire them, and the shop's preview handed to the game manager.
// The choice scenery's figures get their tap colliders and stand where the authored scenery puts them,
// seen by its camera.
//
//   class MyTest : public screens::Screens2Test {};
//   TEST_F(MyTest, ...) { ui->UIState(UISTATE::SHOP, 0); ASSERT_TRUE(StepUntilState(UISTATE::SHOP)); ... }
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "core/skins.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/screen.h"
#include "screens/main_menu.h"
#include "screens/ui_choose_character.h"
#include "screens/ui_lose.h"
#include "screens/ui_menu.h"
#include "screens/ui_shop.h"
#include "screens/ui_win.h"
#include "screens_fixture.h"

namespace screens {

// Centres of the buttons on the 1080x1920 screen, for presses.
struct At {
    static inline const pf::Vec2 kMenuPlay{540, 460};
    static inline const pf::Vec2 kMenuShop{540, 210};
    static inline const pf::Vec2 kMenuSettings{970, 1630};
    static inline const pf::Vec2 kMenuSound{970, 1810};
    static inline const pf::Vec2 kChoosePlay{540, 300};
    static inline const pf::Vec2 kShopBack{110, 1810};
    static inline const pf::Vec2 kBuy{540, 200};
    static inline const pf::Vec2 kResultButton{540, 660};
    // Tabs and cells: boy, girl, weapon; cells 0 to 2 left to right.
    static pf::Vec2 Tab(int i) { return {210.f + 330.f * float(i), 1020}; }
    static pf::Vec2 Cell(int i) { return {250.f + 290.f * float(i), 690}; }
};

// The screen at the manager's `field`, replaced by `screen` (the stand-in is destroyed).
inline void Replace(pf::Ref<pf::GameObject>& field, pf::GameObject& screen) {
    if (pf::GameObject* old = field.Get()) pf::Scene::Current().Destroy(*old);
    field = &screen;
    screen.SetActive(false);
}

inline pf::Vec2 FromCentre(pf::Vec2 screenPoint) {
    return screenPoint - pf::Vec2{540, 960};
}

inline pf::Button& IconButton(pf::Transform& parent, std::string name, pf::Vec2 size, pf::Vec2 screenPoint) {
    return MakeButton(parent, std::move(name), size, FromCentre(screenPoint));
}

inline UIMenu& BuildMenu(pf::Transform& root) {
    pf::GameObject& go = FullScreen(root, "MainMenu");
    UIMenu& menu = go.AddComponent<UIMenu>();
    menu.money = &MakeText(go.transform(), "Money");
    menu.play = &IconButton(go.transform(), "Play", {600, 210}, At::kMenuPlay);
    menu.shop = &IconButton(go.transform(), "Shop", {480, 176}, At::kMenuShop);
    menu.settings = &IconButton(go.transform(), "Settings", {150, 150}, At::kMenuSettings);
    ToggleData sound;
    sound.name = "Sound";
    sound.icon = {NamedSprite("SoundOn"), NamedSprite("SoundOff")};
    pf::GameObject& sw = Widget(go.transform(), "Sound", {150, 150}, FromCentre(At::kMenuSound));
    sw.AddComponent<pf::Image>();
    sound.toggle = &sw.AddComponent<pf::Toggle>();
    sound.target = &Widget(sw.transform(), "Icon", {96, 96}).AddComponent<pf::Image>();
    sound.target->raycastTarget = false;
    sound.target->sprite = sound.icon[0];
    menu.toggleData.push_back(sound);
    return menu;
}

inline UIChooseCharacter& BuildChoose(pf::Transform& root) {
    pf::GameObject& go = FullScreen(root, "ChooseCharacter");
    UIChooseCharacter& choose = go.AddComponent<UIChooseCharacter>();
    choose.play = &IconButton(go.transform(), "Play", {600, 210}, At::kChoosePlay);
    return choose;
}

inline const std::array<const char*, 3> kCategories{"Boy", "Girl", "Weapon"};

inline UIShop& BuildShop(pf::Transform& root, GameManager& gm) {
    pf::GameObject& go = FullScreen(root, "Shop");
    go.AddComponent<pf::Image>().color = {0.11f, 0.14f, 0.25f, 0.94f};
    UIShop& shop = go.AddComponent<UIShop>();
    pf::Transform& t = go.transform();
    shop.backHome = &IconButton(t, "Back", {150, 150}, At::kShopBack);
    shop.playerCoin = &MakeText(t, "Money");
    shop.colors = {{1, 0.965f, 0.898f, 1}, {1, 0.788f, 0.235f, 1}};
    pf::Ref<pf::Button>* tabs[] = {&shop.boyBtn, &shop.girlBtn, &shop.weaponBtn};
    pf::Ref<pf::Button>* buys[] = {&shop.buyBoy, &shop.buyGirl, &shop.buyWeapon};
    pf::Ref<pf::Button>* equips[] = {&shop.equipBoy, &shop.equipGirl, &shop.equipWeapon};
    pf::Ref<pf::Text>* prices[] = {&shop.boyPrice, &shop.girlPrice, &shop.weaponPrice};
    std::vector<pf::Ref<SkinButton>>* grids[] = {&shop.boySkin, &shop.girlSkin, &shop.weaponSkin};
    pf::GameObject& grid = FullScreen(t, "Grid");
    for (size_t c = 0; c < 3; ++c) {
        const std::string cat = kCategories[c];
        *tabs[c] = &IconButton(t, cat + "Tab", {300, 150}, At::Tab(int(c)));
        *buys[c] = &IconButton(t, "Buy" + cat, {620, 200}, At::kBuy);
        *prices[c] = &MakeText((*buys[c])->transform(), "Price");
        *equips[c] = &IconButton(t, "Equip" + cat, {620, 200}, At::kBuy);
        (*buys[c])->gameObject().SetActive(false);
        (*equips[c])->gameObject().SetActive(false);
        for (int i = 0; i < 3; ++i) {
            pf::Button& cell = IconButton(grid.transform(), cat + std::to_string(i), {250, 250}, At::Cell(i));
            SkinButton& sb = cell.gameObject().AddComponent<SkinButton>();
            sb.skinID = i;
            sb.btn = &cell;
            grids[c]->push_back(&sb);
        }
    }
    // The preview: one model per skin of each category.
    pf::GameObject& preview = Widget(t, "SkinPreview", {0, 0}, {0, 210});
    SkinPreview& sp = preview.AddComponent<SkinPreview>();
    std::vector<pf::Ref<pf::GameObject>>* models[] = {&sp.boySkinObj, &sp.girlSkinObj, &sp.weaponSkinObj};
    for (size_t c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i) {
            pf::GameObject& m = pf::Scene::Current().CreateObject(kCategories[c] + std::to_string(i),
                                                                  &preview.transform());
            m.SetActive(false);
            models[c]->push_back(&m);
        }
    gm.skinPreview = &sp;
    return shop;
}

template <class Screen>
Screen& BuildResult(pf::Transform& root, const char* name, pf::Ref<pf::Button> Screen::*button) {
    pf::GameObject& go = FullScreen(root, name);
    go.AddComponent<pf::Image>().color = {0.11f, 0.14f, 0.25f, 0.8f};
    Screen& s = go.AddComponent<Screen>();
    s.playerCoin = &MakeText(go.transform(), "Money");
    s.reward = &MakeText(go.transform(), "Reward");
    s.*button = &IconButton(go.transform(), "Button", {600, 200}, At::kResultButton);
    s.coinObj = &Widget(go.transform(), "CoinIcon", {104, 104}, FromCentre({750, 1810}));
    for (int i = 0; i < UIResult::kCoins; ++i) {
        pf::GameObject& coin = Widget(go.transform(), "FlyingCoin" + std::to_string(i), {110, 110});
        coin.AddComponent<pf::Image>().raycastTarget = false;
        coin.SetActive(false);
        s.getCoin.push_back(coin.GetComponent<pf::RectTransform>());
    }
    return s;
}

// The choice scenery as authored: the boy chosen in front, the girl behind on her side, tap colliders on both,
// the camera looking at them.
inline void PoseChoiceScenery(ChooseCharacter& cc, const UIChooseCharacter& screen) {
    const pf::Vec3 places[2] = {screen.frontPos, screen.femalePos};
    for (size_t i = 0; i < 2; ++i) {
        pf::GameObject& figure = cc.dummy[i]->gameObject();
        figure.transform().SetPosition(places[i]);
        pf::CapsuleCollider& body = figure.AddComponent<pf::CapsuleCollider>();
        body.radius = 0.4f;
        body.height = 1.7f;
        body.center = {0, 0.85f, 0};
    }
    pf::Transform& cam = cc.cam->transform();
    cam.SetPosition({77.45f, 1.55f, -0.2f});
    cam.SetEulerAngles({10, 180, 0});
}

class Screens2Test : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        pf::Transform& root = built.canvas->transform();
        GameManager& gm = *board.gm;
        menu = &BuildMenu(root);
        Replace(ui->mainMenu, menu->gameObject());
        ui->uiMenu = menu;
        choose = &BuildChoose(root);
        Replace(ui->chooseCharacter, choose->gameObject());
        ui->uiChooseCharacter = choose;
        shop = &BuildShop(root, gm);
        Replace(ui->shop, shop->gameObject());
        ui->uiShop = shop;
        win = &BuildResult<UIWin>(root, "Win", &UIWin::cont);
        Replace(ui->win, win->gameObject());
        ui->uiWin = win;
        lose = &BuildResult<UILose>(root, "Lose", &UILose::retry);
        Replace(ui->lose, lose->gameObject());
        ui->uiLose = lose;
        // Drawn under the transition and the blocker, as the start-up orders them.
        for (pf::GameObject* go : {ui->transition.Get(), ui->raycast.Get()}) go->transform().SetAsLastSibling();
        PoseChoiceScenery(*board.chooseCharacter, *choose);
        // The shop's start-up step, then the menu entered again with the real menu.
        ui->StartCoroutine(shop->Init());  // nested in the manager's start-up: the shop is hidden
        BeforeMenuStarts();
        ui->UIState(UISTATE::MENU, 0);
        EXPECT_TRUE(StepUntilState(UISTATE::MENU));
        Step();  // the menu's first frame: its listeners and the sound switch
    }

    // Runs just before the menu's first frame (stored data a test wants the menu to find).
    virtual void BeforeMenuStarts() {}

    // The screen point where a world point of the choice scenery shows through its camera.
    pf::Vec2 OnChoiceScreen(pf::Vec3 world) const {
        const pf::Vec3 p = board.chooseCharacter->cam->WorldToScreenPoint(
            world, {float(pf::Screen::width()), float(pf::Screen::height())});
        return {p.x, p.y};
    }
    // Where a figure's chest shows.
    pf::Vec2 FigureOnScreen(int who) const {
        return OnChoiceScreen(board.chooseCharacter->dummy[size_t(who)]->transform().position() +
                              pf::Vec3(0, 0.9f, 0));
    }

    UIMenu* menu = nullptr;
    UIChooseCharacter* choose = nullptr;
    UIShop* shop = nullptr;
    UIWin* win = nullptr;
    UILose* lose = nullptr;
};

}  // namespace screens
