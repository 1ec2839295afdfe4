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
void Replace(pf::Ref<pf::GameObject>& field, pf::GameObject& screen);

pf::Vec2 FromCentre(pf::Vec2 screenPoint);

pf::Button& IconButton(pf::Transform& parent, std::string name, pf::Vec2 size, pf::Vec2 screenPoint);

UIMenu& BuildMenu(pf::Transform& root);

UIChooseCharacter& BuildChoose(pf::Transform& root);

inline const std::array<const char*, 3> kCategories{"Boy", "Girl", "Weapon"};

UIShop& BuildShop(pf::Transform& root, GameManager& gm);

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
void PoseChoiceScenery(ChooseCharacter& cc, const UIChooseCharacter& screen);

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
        for (pf::GameObject* go : {ui->transition.Get(), ui->raycast.Get()})
            go->transform().SetAsLastSibling();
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
