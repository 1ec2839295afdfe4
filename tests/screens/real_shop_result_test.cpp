// The authored shop, win and lose screens: prices, buy and equip buttons, purchases, and the flying-coins
// payout with the next level's set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "characters/player_control.h"
#include "content/resource_manager.h"
#include "core/game_manager.h"
#include "core/skins.h"
#include "core/user_data.h"
#include "enemies/enemy_spawner.h"
#include "enemies/stage_config.h"
#include "platform/ui.h"
#include "real_game_fixture.h"
#include "screens/ui_lose.h"
#include "screens/ui_menu.h"
#include "screens/ui_shop.h"
#include "screens/ui_win.h"

namespace {

// --- shop ---------------------------------------------------------------------------------------------------

class RealShop : public screens::RealGame {
protected:
    UIShop& shop() { return *ui().uiShop; }
    // With no stored data the game boots as for a new player. The steps are chained, so the first
    // that fails ends the chain and the caller's assertion prints the log.
    bool Open(const std::optional<UserData>& stored = std::nullopt) {
        return Boot(stored) && Click(ui().uiMenu->shop) && StepUntilState(UISTATE::SHOP);
    }
    // The order is boy, girl, weapon, and the expected lists in the tests rely on it.
    std::vector<std::string> Prices() {
        return {shop().boyPrice->text, shop().girlPrice->text, shop().weaponPrice->text};
    }
    // Looks at the whole hierarchy, so a button that is active itself but sits under a hidden
    // parent counts as not shown.
    static bool Shown(const pf::Ref<pf::Button>& b) { return b->gameObject().activeInHierarchy(); }
};

TEST_F(RealShop, ANewPlayerSeesTheFirstPricesAndCannotBuy) {
    ASSERT_TRUE(Open()) << Log();
    EXPECT_EQ(Prices(), (std::vector<std::string>{"6000", "15000", "6000"}));
    EXPECT_EQ(shop().playerCoin->text, "100");
    // The preview is the shop's own, handed to the game manager at start-up.
    ASSERT_TRUE(gm().skinPreview);
    EXPECT_TRUE(gm().skinPreview->boySkinObj[0]->activeSelf());

    struct Tab {
        pf::Ref<pf::Button> tab, buy;
        std::vector<pf::Ref<SkinButton>> cells;
    };
    // Cell 1 is not owned on any of the tabs, and 100 coins are below the lowest price of 6000.
    // The buy button is therefore visible but disabled.
    for (const Tab& t : {Tab{shop().boyBtn, shop().buyBoy, shop().boySkin},
                         Tab{shop().girlBtn, shop().buyGirl, shop().girlSkin},
                         Tab{shop().weaponBtn, shop().buyWeapon, shop().weaponSkin}}) {
        ASSERT_TRUE(Click(t.tab));
        ASSERT_TRUE(Click(t.cells.at(1)->btn));
        ASSERT_TRUE(Shown(t.buy));
        EXPECT_FALSE(t.buy->interactable);
        // Click reports that the press was delivered, even to a disabled button. That the purchase
        // was refused shows only in the unchanged money and the button still being there.
        ASSERT_TRUE(Click(t.buy));
        EXPECT_EQ(gm().Money(), 100);
        EXPECT_TRUE(Shown(t.buy));
    }
    EXPECT_EQ(gm().BoySkinUsed(), 0);
    EXPECT_EQ(gm().TotalSkin(), 0);
    EXPECT_EQ(gm().TotalWeapon(), 0);
}

TEST_F(RealShop, BuyingWithExactlyThePriceLeavesNothingAndEquipsAtOnce) {
    UserData stored;
    // Exactly the boy's first price, the edge case: the button must be enabled when the money
    // equals the price, and the purchase must bring it to 0.
    stored.money = 6000;
    ASSERT_TRUE(Open(stored)) << Log();
    // No tab is pressed first, because the shop opens with the boy's cells showing.
    ASSERT_TRUE(Click(shop().boySkin.at(2)->btn));
    EXPECT_TRUE(gm().skinPreview->boySkinObj[2]->activeSelf()) << "previewed";
    ASSERT_TRUE(shop().buyBoy->interactable);
    ASSERT_TRUE(Click(shop().buyBoy));
    EXPECT_EQ(gm().Money(), 0);
    EXPECT_EQ(shop().playerCoin->text, "0");
    EXPECT_EQ(gm().BoySkinUsed(), 2);
    EXPECT_TRUE(gm().skinBoyBought[2]);
    EXPECT_FALSE(Shown(shop().buyBoy));
    EXPECT_FALSE(Shown(shop().equipBoy));
    // Stored, and worn by the boy.
    const UserData saved = UserData::Load();
    EXPECT_EQ(saved.money, 0);
    EXPECT_EQ(saved.boySkinUsed, 2);
    // The number at the end of the material's name is the skin index. This checks the character in
    // the level, not just the shop's preview or the stored number.
    EXPECT_EQ(gm().PlayerControls()[0]->playerSkin->bodySkin[0]->material.name, "BoyHair2");
    // Tapping it again: it is owned and worn, so neither button.
    ASSERT_TRUE(Click(shop().boySkin[2]->btn));
    EXPECT_FALSE(Shown(shop().buyBoy));
    EXPECT_FALSE(Shown(shop().equipBoy));
}

// One row of the table below: the name becomes part of the test's name, cell is the girl skin to
// tap, and the flags say which button must then be visible.
struct CellCase {
    const char* name;
    int cell;
    bool buy, equip;
};

class RealShopButtons : public RealShop, public ::testing::WithParamInterface<CellCase> {};

TEST_P(RealShopButtons, ShowBuyOrEquipByOwnership) {
    const CellCase& c = GetParam();
    UserData stored;
    stored.girlSkinUsed = 1;
    // The ownership flags are written before Open(), so they are already in place when the game
    // boots. Skin 0 needs no flag, as the OwnedFirst case shows.
    pf::Prefs::SetInt("SaveSkinGirlBought1", 1);
    pf::Prefs::SetInt("SaveSkinGirlBought2", 1);
    ASSERT_TRUE(Open(stored)) << Log();
    // Every girl skin owned, skin 1 worn.
    ASSERT_TRUE(Click(shop().girlBtn));
    ASSERT_TRUE(Click(shop().girlSkin.at(size_t(c.cell))->btn));
    EXPECT_EQ(Shown(shop().buyGirl), c.buy);
    EXPECT_EQ(Shown(shop().equipGirl), c.equip);
    // Only the owned but unworn cells get here. Pressing equip must change the worn skin, hide the
    // button and dress the girl; cell 2, for example, gives "GirlHair2".
    if (c.equip) {
        ASSERT_TRUE(Click(shop().equipGirl));
        EXPECT_EQ(gm().GirlSkinUsed(), c.cell);
        EXPECT_FALSE(Shown(shop().equipGirl));
        EXPECT_EQ(gm().PlayerControls()[1]->playerSkin->bodySkin[0]->material.name,
                  "GirlHair" + std::to_string(c.cell));
    }
}

// Buy is false in all three rows because each skin is owned. The lambda names the cases, and
// GoogleTest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(GirlTab, RealShopButtons,
                         ::testing::Values(CellCase{"OwnedAndWorn", 1, false, false},
                                           CellCase{"OwnedFirst", 0, false, true},
                                           CellCase{"OwnedLast", 2, false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RealShop, AnUnownedCellShowsOnlyTheBuyButton) {
    ASSERT_TRUE(Open()) << Log();
    ASSERT_TRUE(Click(shop().weaponBtn));
    ASSERT_TRUE(Click(shop().weaponSkin.at(2)->btn));
    EXPECT_TRUE(Shown(shop().buyWeapon));
    EXPECT_FALSE(Shown(shop().equipWeapon));
    EXPECT_TRUE(gm().skinPreview->weaponSkinObj[2]->activeSelf());
    // Another tab hides every cell and button of this one.
    ASSERT_TRUE(Click(shop().boyBtn));
    EXPECT_FALSE(Shown(shop().buyWeapon));
    for (const auto& cell : shop().weaponSkin) EXPECT_FALSE(cell->gameObject().activeSelf());
    for (const auto& cell : shop().boySkin) EXPECT_TRUE(cell->gameObject().activeSelf());
}

// Each skin bought adds 400 to the boy's price and 500 to the girl's, whichever of the two was
// bought. The girl's skin is thus paid at the raised price, 15000 + 500 = 15500, which leaves
// 30000 - 6000 - 15500 = 8500.
TEST_F(RealShop, TwoSkinPurchasesRaiseTheBoyAndGirlPricesButNotTheWeapons) {
    UserData stored;
    stored.money = 30000;
    ASSERT_TRUE(Open(stored)) << Log();
    ASSERT_TRUE(Click(shop().boySkin.at(1)->btn));
    ASSERT_TRUE(Click(shop().buyBoy));
    EXPECT_EQ(Prices(), (std::vector<std::string>{"6400", "15500", "6000"}));
    ASSERT_TRUE(Click(shop().girlBtn));
    ASSERT_TRUE(Click(shop().girlSkin.at(2)->btn));
    ASSERT_TRUE(Click(shop().buyGirl));
    EXPECT_EQ(Prices(), (std::vector<std::string>{"6800", "16000", "6000"}));
    EXPECT_EQ(gm().Money(), 30000 - 6000 - 15500);
    EXPECT_EQ(gm().TotalSkin(), 2);
    EXPECT_EQ(UserData::Load().totalSkin, 2);
    EXPECT_EQ(gm().GirlSkinUsed(), 2);
}

// Contrast of two colours as the web's accessibility rules measure it: 1 (the same) to 21 (black on white).
double Contrast(const pf::Color& a, const pf::Color& b) {
    // Relative luminance: each channel, from 0 to 1, is made linear and then weighted. The weights
    // add up to 1, so black gives 0 and white 1.
    auto lum = [](const pf::Color& c) {
        auto lin = [](float v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
    };
    const double la = lum(a), lb = lum(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05
    // keeps the divisor above zero; black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour an icon is drawn over: the last image before it in its cell (the cell's own image first).
pf::Color Behind(const SkinButton& cell, const pf::GameObject& icon) {
    // The cell must have an image of its own, since the pointer is used unchecked.
    pf::Color under = cell.GetComponent<pf::Image>()->color;
    // Children are drawn in order, so the last active image before the icon is the one beneath it.
    // Only direct children are visited, and colours are taken as they are, without blending by
    // alpha.
    for (pf::Transform* child : cell.transform().children()) {
        if (&child->gameObject() == &icon) break;
        if (const pf::Image* image = child->gameObject().GetComponent<pf::Image>();
            image && child->gameObject().activeSelf())
            under = image->color;
    }
    return under;
}

// A highlighted cell takes the highlight colour; its icon must still stand out from what it is drawn over,
// as it does in a plain cell (a yellow weapon once vanished into the yellow highlight).
TEST_F(RealShop, AHighlightedCellKeepsItsIconReadable) {
    ASSERT_TRUE(Open()) << Log();
    struct Tab {
        pf::Ref<pf::Button> tab;
        std::vector<pf::Ref<SkinButton>> cells;
    };
    for (const Tab& t : {Tab{shop().boyBtn, shop().boySkin}, Tab{shop().girlBtn, shop().girlSkin},
                         Tab{shop().weaponBtn, shop().weaponSkin}}) {
        ASSERT_TRUE(Click(t.tab));
        for (const auto& cell : t.cells) {
            ASSERT_TRUE(Click(cell->btn));
            ASSERT_EQ(cell->GetComponent<pf::Image>()->color, shop().colors.at(1)) << "highlighted";
            // After each click all the cells of the tab are measured, not just the tapped one.
            // Every icon is thus checked both highlighted and plain.
            for (const auto& each : t.cells) {
                const pf::Transform* icon = each->transform().Find("Icon");
                ASSERT_NE(icon, nullptr) << each->gameObject().name();
                const pf::Color ink = icon->gameObject().GetComponent<pf::Image>()->color;
                EXPECT_GE(Contrast(ink, Behind(*each, icon->gameObject())), 2.0)
                    << each->gameObject().name() << (each == cell ? " highlighted" : " plain");
            }
        }
    }
}

TEST_F(RealShop, HomeGoesBackToTheMenuAfterItsDelay) {
    ASSERT_TRUE(Open()) << Log();
    ASSERT_TRUE(Click(shop().backHome));
    EXPECT_TRUE(Blocked());
    ASSERT_TRUE(StepUntilState(UISTATE::MENU, 30));
    EXPECT_FALSE(ui().shop->activeSelf());
    EXPECT_TRUE(ui().mainMenu->activeSelf());
}

// --- win and lose -------------------------------------------------------------------------------------------

class RealResults : public screens::RealGame {
protected:
    // Presses the screen's button and records the money at each change until the menu is back.
    std::vector<int> PressAndWatchTheMoney(const pf::Ref<pf::Button>& button) {
        // Starts the sound log afresh, so a test that counts "Coin" afterwards gets only the
        // sounds of this payout.
        ClearSounds();
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and
        // do not compile in a function that returns one.
        EXPECT_TRUE(Click(button));
        std::vector<int> money;
        int last = gm().Money();
        // The limit ends the loop if the menu does not come back, and the check after it then
        // fails.
        for (int frame = 0; frame < 240; ++frame) {
            Step();
            // One entry for each frame in which the money differs from the last value seen.
            // Payments of zero leave no entry, and two payments in the same frame would appear as
            // one.
            if (gm().Money() != last) money.push_back(last = gm().Money());
            if (ui().currState == UISTATE::MENU && !ui().transition->activeSelf()) break;
        }
        EXPECT_EQ(ui().currState, UISTATE::MENU);
        return money;
    }
    // Plays a level to its end the way the game does: started, then finished.
    bool Finish(bool win) {
        if (!Enter(UISTATE::INGAME)) return false;
        gm().FinishGame(win);
        // The result screen can be up before its button accepts presses, so this waits for both.
        // Otherwise a caller's first click could be lost.
        return StepUntilState(win ? UISTATE::WIN : UISTATE::LOSE, 400) &&
               StepUntil([&] { return (win ? ui().uiWin->cont : ui().uiLose->retry)->IsInteractable(); }, 10);
    }
};

TEST_F(RealResults, AWinOf840Pays140PerCoin) {
    ASSERT_TRUE(Boot()) << Log();
    gm().SetTempMoney(840);  // seven kills
    ASSERT_TRUE(Finish(true));
    EXPECT_EQ(ui().uiWin->reward->text, "<sprite=3> 840");
    EXPECT_EQ(ui().uiWin->playerCoin->text, "100");
    const std::vector<int> money = PressAndWatchTheMoney(ui().uiWin->cont);
    // Six coins share the reward, 840 / 6 = 140 each, starting from 100: 240 after the first and
    // 940 after the sixth.
    EXPECT_EQ(money, (std::vector<int>{240, 380, 520, 660, 800, 940}));
    for (const auto& coin : ui().uiWin->getCoin) EXPECT_FALSE(coin->gameObject().activeSelf());
    EXPECT_EQ(Sounds("Coin"), 6);
    EXPECT_EQ(UserData::Load().money, 940);
    EXPECT_EQ(ui().uiMenu->money->text, "940");
}

TEST_F(RealResults, TheCoinsBurstFromTheMiddleAndLandOnTheMoneyIcon) {
    ASSERT_TRUE(Boot()) << Log();
    // Nothing was earned here, yet the coins still fly, so the movement can be tested without a
    // reward.
    ASSERT_TRUE(Finish(true));
    UIWin& win = *ui().uiWin;
    ASSERT_EQ(win.getCoin.size(), 6u);
    const pf::Vec2 icon = win.coinObj->GetComponent<pf::RectTransform>()->ScreenRect().center();
    // Reads the coin's rectangle at each call, so the same lambda follows it from the burst to the
    // landing.
    auto coinAt = [&](size_t i) { return win.getCoin[i]->ScreenRect().center(); };
    auto distance = [](pf::Vec2 a, pf::Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); };
    ASSERT_TRUE(Click(win.cont));
    StepSeconds(0.2f);
    const pf::Vec2 middle = ScreenSize() * 0.5f;
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(win.getCoin[i]->gameObject().activeInHierarchy());
        EXPECT_LT(distance(coinAt(i), middle), 200.f) << "coin " << i << " bursts around the middle";
    }
    // The first lands 0.6 s after the press; just before, it is nearly there.
    StepSeconds(0.33f);
    // This is about 0.2 + 0.33 = 0.53 s after the press. The coin must have at most a quarter of
    // the way from the middle to the icon left.
    EXPECT_LT(distance(coinAt(0), icon), 0.25f * distance(middle, icon));
}

TEST_F(RealResults, ALossPaysTenWhateverWasEarned) {
    ASSERT_TRUE(Boot()) << Log();
    gm().SetTempMoney(600);
    ASSERT_TRUE(Finish(false));
    EXPECT_EQ(gm().TempMoney(), 10);
    EXPECT_EQ(ui().uiLose->reward->text, "<sprite=3> 10");
    const std::vector<int> money = PressAndWatchTheMoney(ui().uiLose->retry);
    // The reward of 10 does not divide by six: five coins pay 1 each and the last pays the
    // remaining 5, hence the jump from 105 to 110.
    EXPECT_EQ(money, (std::vector<int>{101, 102, 103, 104, 105, 110}));
    EXPECT_EQ(gm().Level(), 1) << "the same level again";
}

TEST_F(RealResults, AWinWithoutKillsPaysNothingWithSixCoinSounds) {
    ASSERT_TRUE(Boot()) << Log();
    ASSERT_TRUE(Finish(true));
    EXPECT_EQ(ui().uiWin->reward->text, "<sprite=3> 0");
    const std::vector<int> money = PressAndWatchTheMoney(ui().uiWin->cont);
    // Each coin pays zero, so no change of money is recorded, while the six sounds are still
    // played.
    EXPECT_TRUE(money.empty());
    EXPECT_EQ(gm().Money(), 100);
    EXPECT_EQ(Sounds("Coin"), 6);
}

TEST_F(RealResults, WinningLevelFiveSetsUpTheSecondEnvironmentForLevelSix) {
    UserData stored;
    stored.level = 5;
    ASSERT_TRUE(Boot(stored)) << Log();
    ASSERT_TRUE(Finish(true));
    // The level number goes up a second after the screen shows.
    StepSeconds(1.1f);
    ASSERT_EQ(gm().Level(), 6);
    // The returned amounts are not needed; the call is there to press the button and run the game
    // until the menu is back.
    PressAndWatchTheMoney(ui().uiWin->cont);
    const auto& stages = gm().LevelControllers();
    EXPECT_FALSE(stages[0]->gameObject().activeSelf());
    EXPECT_TRUE(stages[1]->gameObject().activeSelf());
    // Exactly one object of the new environment may be active, the one at index 1. Checking the
    // whole list also catches one left on by mistake.
    for (size_t k = 0; k < stages[1]->stageEnv.size(); ++k)
        EXPECT_EQ(stages[1]->stageEnv[k]->activeSelf(), k == 1) << "stage object " << k;
    // The stage data is looked up by the level number itself, 6, and not by a number counted from
    // zero.
    EXPECT_EQ(EnemySpawner::Instance()->totalEnemyToSpawn,
              ResourceManager::Instance()->sso.at(6)->TotalEnemyToSpawn);
    // The menu's scenery follows the environment too.
    EXPECT_EQ(UserData::Load().level, 6);
}

}  // namespace
