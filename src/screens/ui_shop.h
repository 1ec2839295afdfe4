#pragma once
// The skin shop: three tabs (boy skins, girl skins, weapons), a grid of cells per tab, a buy and an equip
// button per category, the next prices and the player's money, and the rotating preview of the tapped
// skin. Boy and girl purchases share one counter, so either raises the next price of both.
#include <string>
#include <string_view>
#include <vector>

#include "base/checked.h"
#include "platform/fields_fwd.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace pf {
class Button;
class Text;
}  // namespace pf
class UIShop;

// One cell of a tab: a skin of its category.
class SkinButton : public pf::Component {
public:
    SkinButton() { moments = 0; }

    int skinID = 0;           // the skin's index within its category (authored)
    pf::Ref<pf::Button> btn;  // the cell's button (authored)
    std::string type;         // "boy", "girl" or "weapon"; set by Init

    // Takes the category, makes Click the button's only listener, and when this cell's skin is the equipped
    // one of its category, highlights it alone.
    void Init(std::string tp);
    // Selects the cell: highlight, preview, and the category's buy or equip button as ownership says.
    void Click();

    static void Reflect(pf::TypeInfoBuilder<SkinButton>& b);

private:
    // The shop this cell belongs to: the nearest UIShop above it.
    UIShop* Shop() const;
};

class UIShop : public pf::Component {
public:
    UIShop() { moments = 0; }

    pf::Ref<pf::Button> backHome;
    pf::Ref<pf::Button> buyBoy, buyGirl, buyWeapon;
    pf::Ref<pf::Button> equipBoy, equipGirl, equipWeapon;
    pf::Ref<pf::Button> boyBtn, girlBtn, weaponBtn;  // the tabs
    std::vector<pf::Color> colors;                   // 0: an ordinary cell, 1: the highlighted cell
    pf::Ref<pf::Text> boyPrice, girlPrice, weaponPrice;
    pf::Ref<pf::Text> playerCoin;
    std::vector<pf::Ref<SkinButton>> boySkin, girlSkin, weaponSkin;
    // The cell last tapped per category; empty until one is.
    pf::Ref<SkinButton> choosenBoySkin, choosenGirlSkin, choosenWeaponSkin;

    // Start-up: the preview handed to the game manager when the scene gave it none, one physics step, then
    // the button listeners.
    pf::Routine Init();
    // On entering SHOP: prices, money, every cell set up, and the boy tab opened.
    void EnableUI();
    // The next price per category and the money.
    void UpdatePrice();
    void OpenBoyTab();
    void OpenGirlTab();
    void OpenWeaponTab();
    // Hides every buy and equip button and every cell.
    void CloseAllTab();
    // Buy the chosen skin when the money covers the price, then equip it.
    void BuyBoySkin();
    void BuyGirlSkin();
    void BuyWeaponSkin();
    // Equip the chosen, owned skin.
    void EquipBoySkin();
    void EquipGirlSkin();
    void EquipWeaponSkin();
    // Click, then MENU after 0.35 s of real time.
    void Home();

    // Prices of the next purchase, from the stored counters.
    // Never below the base price and never past the int range, whatever counter a device stored.
    static int BoyPrice(int totalSkin) { return Checked::RisingPrice(6000, 400, totalSkin); }
    static int GirlPrice(int totalSkin) { return Checked::RisingPrice(15000, 500, totalSkin); }
    static int WeaponPrice(int totalWeapon) { return Checked::RisingPrice(6000, 500, totalWeapon); }

    enum class Category { Boy, Girl, Weapon };
    // "boy", "girl", "weapon"; false for any other text.
    static bool CategoryOf(std::string_view type, Category& out);

    static void Reflect(pf::TypeInfoBuilder<UIShop>& b);

private:
    friend class SkinButton;
    // The parts of the shop and of the stored data that belong to one category.
    struct Parts {
        std::vector<pf::Ref<SkinButton>>* cells;
        pf::Ref<SkinButton>* chosen;
        pf::Ref<pf::Button> buy, equip;
        const char* type;
    };
    Parts PartsOf(Category c);
    // Every cell of the category drawn in colour `index` of `colors`.
    void PaintCells(Category c, size_t index);
    static void Paint(SkinButton& cell, const std::vector<pf::Color>& colors, size_t index);
    void OpenTab(Category c);
    void Buy(Category c);
    void Equip(Category c);
    void EquipSounded(Category c);
    // The sound of a purchase the money does not reach.
    static void Refuse();
};
