/*
 * Tests the shop: prices, buying, equipping, previews and tabs for the boy, girl and weapon
 * categories. Helpers take a category number, 0 to 2, and map it to that category's buttons and
 * cells, so one test body can run over all three. A typical test sets money, counters and
 * ownership on the game manager, opens the shop, opens a tab, taps a cell and then presses the buy
 * position. That order matters, since the tap decides which button shows and whether it can be
 * used. Results are read from the live game data, the worn materials, the price texts and, for
 * some tests, a fresh load of the stored record.
 */
#include "screens/ui_shop.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/bought_flags.h"
#include "core/game_manager.h"
#include "core/skins.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "screens2_fixture.h"

namespace {

using Category = UIShop::Category;
using screens::At;

class Shop : public screens::Screens2Test {
protected:
    void Open() {
        ui->UIState(UISTATE::SHOP, 0);
        ASSERT_TRUE(StepUntilState(UISTATE::SHOP));
    }
    // The array is a temporary, but the reference returned is to the button the shop holds, so it
    // stays valid after the call.
    pf::Button& Buy(int c) { return *std::array{shop->buyBoy, shop->buyGirl, shop->buyWeapon}[size_t(c)]; }
    pf::Button& Equip(int c) {
        return *std::array{shop->equipBoy, shop->equipGirl, shop->equipWeapon}[size_t(c)];
    }
    // The array holds pointers to the shop's own lists, so callers get the real cells and not
    // copies of the lists.
    std::vector<pf::Ref<SkinButton>>& Cells(int c) {
        return *std::array{&shop->boySkin, &shop->girlSkin, &shop->weaponSkin}[size_t(c)];
    }
    bool Shown(const pf::Button& b) { return b.gameObject().activeSelf(); }
    bool Highlighted(int c, int i) {
        // A cell counts as highlighted when its image has exactly the second of the shop's
        // colours.
        return Cells(c)[size_t(i)]->GetComponent<pf::Image>()->color == shop->colors[1];
    }
    // The preview model shown, as "<category><index>", or "" when none or several are.
    std::string Previewed() {
        std::string shown;
        int count = 0;
        // Walks all three lists, so a model left on from another category makes the count 2 and
        // the result empty. A plain comparison with one name therefore also proves that nothing
        // else is shown.
        SkinPreview& p = *board.gm->skinPreview;
        for (const auto* list : {&p.boySkinObj, &p.girlSkinObj, &p.weaponSkinObj})
            for (const auto& m : *list)
                if (m->activeSelf()) {
                    shown = m->name();
                    ++count;
                }
        return count == 1 ? shown : "";
    }
    void OpenTab(int c) { Press(At::Tab(c)); }
    void TapCell(int i) { Press(At::Cell(i)); }
    GameManager& gm() { return *board.gm; }
};

TEST_F(Shop, ANewPlayerSeesTheFirstPricesAndCannotBuy) {
    Open();
    EXPECT_EQ(gm().Money(), 100);
    EXPECT_EQ(shop->boyPrice->text, "6000");
    EXPECT_EQ(shop->girlPrice->text, "15000");
    EXPECT_EQ(shop->weaponPrice->text, "6000");
    EXPECT_EQ(shop->playerCoin->text, "100");
    for (int c = 0; c < 3; ++c) {
        OpenTab(c);
        // Cell 2 is not owned, so its buy button appears, but 100 coins are short of even the
        // lowest price of 6000.
        TapCell(2);
        EXPECT_TRUE(Shown(Buy(c))) << screens::kCategories[size_t(c)];
        EXPECT_FALSE(Buy(c).interactable) << "the price is out of reach";
        EXPECT_FALSE(Shown(Equip(c)));
        EXPECT_EQ(Previewed(), std::string(screens::kCategories[size_t(c)]) + "2")
            << "previewed all the same";
        // Read after the tab and the cell were pressed, so it covers the buy press alone.
        const uint64_t before = Vibrations();
        Press(At::kBuy);
        EXPECT_EQ(gm().Money(), 100) << "an unusable button buys nothing";
        EXPECT_EQ(Vibrations(), before) << "nor does a cell or buy press vibrate";
    }
}

TEST_F(Shop, EnteringOpensTheBoyTabWithTheEquippedSkinHighlightedAndPreviewed) {
    gm().SetBoySkinUsed(1);
    // The skin is marked as bought as well as used, so the record is consistent when the shop
    // opens.
    gm().skinBoyBought[1] = true;
    Open();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Cells(0)[size_t(i)]->gameObject().activeSelf());
        EXPECT_EQ(Highlighted(0, i), i == 1) << "cell " << i;
        EXPECT_FALSE(Cells(1)[size_t(i)]->gameObject().activeSelf());
        EXPECT_FALSE(Cells(2)[size_t(i)]->gameObject().activeSelf());
    }
    EXPECT_EQ(Previewed(), "Boy1");
    for (int c = 0; c < 3; ++c) {
        // Entering highlights the equipped skin but offers no button. Those appear after a cell is
        // tapped.
        EXPECT_FALSE(Shown(Buy(c)));
        EXPECT_FALSE(Shown(Equip(c)));
    }
}

// The live record is set directly here: loading would bring such counters back into range first.
TEST_F(Shop, ACounterPastEveryPurchaseGivesTheHighestPriceNeverAWrappedOne) {
    gm().SetTotalSkin(5000000);
    gm().SetTotalWeapon(2147483647);
    Open();
    // 6000 + 5000000 * 400 is 2000006000, which still fits in a 32-bit int. The girl price would
    // be 15000 + 5000000 * 500 = 2500015000, beyond 2147483647, so the highest int is shown
    // instead, as it is for the weapon.
    EXPECT_EQ(shop->boyPrice->text, "2000006000");
    EXPECT_EQ(shop->girlPrice->text, "2147483647");
    EXPECT_EQ(shop->weaponPrice->text, "2147483647");
    OpenTab(1);
    TapCell(1);
    ASSERT_TRUE(Shown(Buy(1)));
    EXPECT_FALSE(Buy(1).interactable) << "100 coins buy nothing at the highest price";
    Press(At::kBuy);
    EXPECT_EQ(gm().Money(), 100);
    EXPECT_FALSE(gm().skinGirlBought[1]);

    // The most money there is buys it, and leaves none.
    gm().SetMoney(2147483647);
    // Tapped again after the money changed, before the button is expected to be usable.
    TapCell(1);
    ASSERT_TRUE(Buy(1).interactable);
    Press(At::kBuy);
    EXPECT_EQ(gm().Money(), 0);
    EXPECT_TRUE(gm().skinGirlBought[1]);
    EXPECT_EQ(gm().TotalSkin(), 5000001);
    // The counter went up by one, yet the price stays at its ceiling.
    EXPECT_EQ(shop->girlPrice->text, "2147483647");
}

TEST_F(Shop, BuyingWithExactlyThePriceLeavesNothingAndEquipsAtOnce) {
    // Exactly the boy price with no skins bought, so the comparison of money and price must accept
    // equality.
    gm().SetMoney(6000);
    Open();
    TapCell(2);
    ASSERT_TRUE(Buy(0).interactable);
    Press(At::kBuy);
    EXPECT_EQ(gm().Money(), 0);
    EXPECT_EQ(shop->playerCoin->text, "0");
    EXPECT_FALSE(Shown(Buy(0)));
    EXPECT_FALSE(Shown(Equip(0))) << "the equip button never shows for it";
    EXPECT_EQ(gm().BoySkinUsed(), 2);
    EXPECT_TRUE(gm().skinBoyBought[2]);
    EXPECT_EQ(gm().TotalSkin(), 1);
    EXPECT_EQ(board.skin(0).bodySkin[0]->material.name, "hairMaleSkin2") << "worn at once";
    EXPECT_EQ(board.skin(0).bodySkin[1]->material.name, "bodyMaleSkin2");
    EXPECT_EQ(board.dummySkin(0).bodySkin[1]->material.name, "bodyMaleSkin2") << "the choice figure too";
    EXPECT_EQ(board.skin(1).bodySkin[1]->material.name, "bodyFemaleSkin0") << "the girl keeps her look";
    // Stored: a fresh load of the record and the flags sees the purchase.
    EXPECT_EQ(UserData::Load().money, 0);
    EXPECT_EQ(UserData::Load().boySkinUsed, 2);
    // Starts with flag 2 false, so the true checked below can come just from the stored flags.
    std::array<bool, 3> flags{true, false, false};
    LoadBoughtFlags(BOY_SKIN_BOUGHT_PREFIX, flags);
    EXPECT_TRUE(flags[2]);
    EXPECT_TRUE(Highlighted(0, 2)) << "the tapped cell keeps its highlight";
}

TEST_F(Shop, TwoSkinPurchasesRaiseBothSkinPricesAndLeaveTheWeaponPrice) {
    gm().SetMoney(100000);
    gm().SetTotalSkin(2);
    Open();
    // With two skins bought the boy price is 6000 + 800 = 6800 and the girl price 15000 + 1000 =
    // 16000.
    EXPECT_EQ(shop->boyPrice->text, std::to_string(6000 + 2 * 400));
    EXPECT_EQ(shop->girlPrice->text, std::to_string(15000 + 2 * 500));

    TapCell(1);
    Press(At::kBuy);
    // The 6800 shown is what gets charged. The counter then rises to 3, which gives 6000 + 1200 =
    // 7200 and 15000 + 1500 = 16500.
    EXPECT_EQ(gm().Money(), 100000 - 6800) << "the price before the counter rose";
    EXPECT_EQ(shop->boyPrice->text, "7200");
    EXPECT_EQ(shop->girlPrice->text, "16500");
    EXPECT_EQ(shop->weaponPrice->text, "6000");

    OpenTab(1);
    TapCell(2);
    Press(At::kBuy);
    // The girl skin costs the 16500 reached after the boy purchase, leaving 76700. The shared
    // counter is now 4, hence 7600 and 17000.
    EXPECT_EQ(gm().Money(), 100000 - 6800 - 16500);
    EXPECT_EQ(gm().TotalSkin(), 4);
    EXPECT_EQ(shop->boyPrice->text, "7600");
    EXPECT_EQ(shop->girlPrice->text, "17000");
    EXPECT_EQ(shop->weaponPrice->text, "6000");
    EXPECT_EQ(gm().GirlSkinUsed(), 2);
    EXPECT_TRUE(gm().skinGirlBought[2]);

    OpenTab(2);
    TapCell(1);
    Press(At::kBuy);
    EXPECT_EQ(gm().TotalWeapon(), 1);
    // The weapon counter goes from 0 to 1, so the next weapon costs 6000 + 500, whatever the skin
    // counter says.
    EXPECT_EQ(shop->weaponPrice->text, "6500");
    EXPECT_EQ(shop->boyPrice->text, "7600") << "weapons have their own counter";
    EXPECT_EQ(gm().WeaponUsed(), 1);
    EXPECT_TRUE(board.skin(0).weaponType[1]->activeSelf());
    EXPECT_FALSE(board.skin(0).weaponType[0]->activeSelf());
}

// What a tap on a cell shows, by ownership and use.
struct CellCase {
    const char* name;
    bool owned;
    bool equipped;
    int money;
    // buyUsable is compared just for cases that show the buy button. In the others its value has
    // no effect.
    bool buyShown, equipShown, buyUsable;
};

// Each of the four cases runs for each of the three categories, twelve tests in all.
class CellTap : public Shop, public ::testing::WithParamInterface<std::tuple<CellCase, int>> {};

TEST_P(CellTap, ShowsTheButtonsOfItsCase) {
    // Cell 1 is tapped, since cell 0 is the default skin. 100000 coins cover all three first
    // prices, while 5999 is one coin short of the boy and weapon price and well below the girl
    // price.
    const auto& [c, category] = GetParam();
    const int skin = 1;
    GameManager& g = gm();
    std::array<bool, 3>* owned[] = {&g.skinBoyBought, &g.skinGirlBought, &g.weaponBought};
    (*owned[category])[skin] = c.owned;
    // Ownership, use and money are set before the shop opens, so entering, opening the tab and
    // tapping all see the same state.
    if (c.equipped) {
        if (category == 0) g.SetBoySkinUsed(skin);
        if (category == 1) g.SetGirlSkinUsed(skin);
        if (category == 2) g.SetWeaponUsed(skin);
    }
    g.SetMoney(c.money);
    Open();
    OpenTab(category);
    TapCell(skin);
    EXPECT_EQ(Shown(Buy(category)), c.buyShown);
    EXPECT_EQ(Shown(Equip(category)), c.equipShown);
    if (c.buyShown) {
        EXPECT_EQ(Buy(category).interactable, c.buyUsable);
    }
    // The highlight and the preview follow the tapped cell in all four cases, whether or not it is
    // owned or affordable.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Highlighted(category, i), i == skin) << "cell " << i;
    EXPECT_EQ(Previewed(), std::string(screens::kCategories[size_t(category)]) + "1");
}

// clang-format off
const CellCase kCellCases[] = {
    //  name                       owned  equipped money   buy    equip  usable
    {"OwnedAndEquipped",           true,  true,    100000, false, false, false},
    {"OwnedNotEquipped",           true,  false,   0,      false, true,  false},
    {"NotOwnedAffordable",         false, false,   100000, true,  false, true},
    {"NotOwnedTooDear",            false, false,   5999,   true,  false, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cells, CellTap,
                         ::testing::Combine(::testing::ValuesIn(kCellCases), ::testing::Values(0, 1, 2)),
                         [](const auto& p) {
                             // Joins case and category into one test name, such as
                             // NotOwnedTooDearWeapon. gtest needs these names to be unique and
                             // made of letters, digits or underscores.
                             return std::string(std::get<0>(p.param).name) +
                                    screens::kCategories[size_t(std::get<1>(p.param))];
                         });

TEST_F(Shop, EquippingAnOwnedSkinHidesTheButtonAndWearsIt) {
    gm().skinGirlBought[1] = true;
    Open();
    OpenTab(1);
    TapCell(1);
    ASSERT_TRUE(Shown(Equip(1)));
    // The buy and equip buttons share one place on the screen, so the same press equips when the
    // equip button is the one showing.
    Press(At::kBuy);
    EXPECT_FALSE(Shown(Equip(1)));
    EXPECT_EQ(gm().GirlSkinUsed(), 1);
    // Loaded afresh, so equipping must have stored the choice and not just changed the live
    // record.
    EXPECT_EQ(UserData::Load().girlSkinUsed, 1);
    EXPECT_EQ(board.skin(1).bodySkin[0]->material.name, "hairFemaleSkin1");
    EXPECT_EQ(board.dummySkin(1).bodySkin[0]->material.name, "hairFemaleSkin1");
    TapCell(1);
    EXPECT_FALSE(Shown(Equip(1))) << "now it is the equipped one";
    EXPECT_FALSE(Shown(Buy(1)));
}

TEST_F(Shop, OpeningAnotherTabHidesEveryCellAndButtonOfTheOthers) {
    gm().SetMoney(100000);
    Open();
    TapCell(2);
    // Makes sure there is a boy button to hide, otherwise the checks after the tab change would
    // pass without proving anything.
    ASSERT_TRUE(Shown(Buy(0)));
    OpenTab(2);
    EXPECT_EQ(Previewed(), "Weapon0") << "the equipped weapon";
    for (int c = 0; c < 3; ++c) {
        EXPECT_FALSE(Shown(Buy(c))) << c;
        EXPECT_FALSE(Shown(Equip(c))) << c;
        for (const auto& cell : Cells(c)) EXPECT_EQ(cell->gameObject().activeSelf(), c == 2);
    }
    EXPECT_TRUE(Highlighted(2, 0));
}

TEST_F(Shop, EveryVisitLeavesEachCellWithOneListener) {
    Open();
    ui->UIState(UISTATE::MENU, 0);
    ASSERT_TRUE(StepUntilState(UISTATE::MENU));
    Open();
    // Two visits have passed by now. If entering added a listener without removing the earlier
    // one, the count would be 2 and a tap would be handled twice.
    for (int c = 0; c < 3; ++c)
        for (const auto& cell : Cells(c)) EXPECT_EQ(cell->btn->onClick.listenerCount(), 1u);
}

TEST_F(Shop, HomeClicksAndReturnsToTheMenuAfterAThirdOfASecondOfRealTime) {
    Open();
    const uint64_t before = Vibrations();
    // With game time at a thousandth of its speed, a scaled wait of 0.35 s would last 350 real
    // seconds. Reaching the menu on time therefore shows that the delay runs on the unscaled
    // clock.
    engine.clock.timeScale = 0.001f;
    Press(At::kShopBack);
    const double pressed = engine.clock.unscaledTime;
    EXPECT_EQ(Vibrations(), before + 1);
    EXPECT_TRUE(ui->raycast->activeSelf());
    ASSERT_TRUE(StepUntilState(UISTATE::MENU));
    EXPECT_NEAR(engine.clock.unscaledTime - pressed, 0.35, 2.0 / 60);
    EXPECT_FALSE(ui->shop->activeSelf());
}

TEST_F(Shop, ThePreviewSpinsOnlyWhileTheShopShows) {
    pf::Transform& preview = board.gm->skinPreview->transform();
    const pf::Quat before = preview.localRotation();
    // Ten frames on another screen must leave the rotation exactly as it was, before the shop
    // opens and it starts to change.
    Step(10);
    EXPECT_EQ(preview.localRotation(), before);
    Open();
    StepSeconds(0.5f);
    EXPECT_NE(preview.localRotation(), before);
}

TEST(ShopPrices, FollowTheirCounters) {
    // Calls the price functions directly, without the fixture. For a counter of 10 they give 6000
    // + 10 * 400 = 10000, 15000 + 10 * 500 = 20000 and 6000 + 10 * 500 = 11000.
    struct Case {
        int total;
        int boy, girl, weapon;
    };
    for (const Case& c : {Case{0, 6000, 15000, 6000}, Case{1, 6400, 15500, 6500}, Case{2, 6800, 16000, 7000},
                          Case{10, 10000, 20000, 11000}}) {
        EXPECT_EQ(UIShop::BoyPrice(c.total), c.boy);
        EXPECT_EQ(UIShop::GirlPrice(c.total), c.girl);
        EXPECT_EQ(UIShop::WeaponPrice(c.total), c.weapon);
    }
}

}  // namespace
