/*
 * Sells and equips boy skins, girl skins and weapons through one set of code driven by Category.
 * PartsOf gives the widgets of a category, while OwnedOf, UsedOf and PriceOf give its stored state
 * from the game manager. A tap on a cell records it as the chosen one and decides which button
 * shows; Buy and Equip then act on that chosen cell. The button listeners are added by Init,
 * whereas the cells are set up again by EnableUI and OpenTab, so their highlight follows the
 * equipped skin.
 */
#include "screens/ui_shop.h"

#include <array>
#include <string>

#include "base/checked.h"
#include "base/mdl.h"
#include "content/audio_manager.h"
#include "core/game_manager.h"
#include "core/skins.h"
#include "platform/device.h"
#include "platform/ui.h"
#include "screens/ui_feedback.h"
#include "screens/ui_manager.h"

namespace {
constexpr float kHomeSeconds = 0.35f;
constexpr size_t kPlainColor = 0;
constexpr size_t kHighlightColor = 1;
using Category = UIShop::Category;

// The stored state of a category, read through the game manager.
std::array<bool, 3>& OwnedOf(GameManager& gm, Category c) {
    // The result refers to the manager's own array, so Buy's write lands there; saving it is a
    // separate call. Weapon leaves the switch so that the last return closes every path.
    switch (c) {
        case Category::Boy:
            return gm.skinBoyBought;
        case Category::Girl:
            return gm.skinGirlBought;
        case Category::Weapon:
            break;
    }
    return gm.weaponBought;
}

int UsedOf(const GameManager& gm, Category c) {
    switch (c) {
        case Category::Boy:
            return gm.BoySkinUsed();
        case Category::Girl:
            return gm.GirlSkinUsed();
        case Category::Weapon:
            break;
    }
    return gm.WeaponUsed();
}

int PriceOf(const GameManager& gm, Category c) {
    switch (c) {
        case Category::Boy:
            return UIShop::BoyPrice(gm.TotalSkin());
        case Category::Girl:
            return UIShop::GirlPrice(gm.TotalSkin());
        case Category::Weapon:
            break;
    }
    return UIShop::WeaponPrice(gm.TotalWeapon());
}

// Changes only the model on show. The equipped skin stays as stored until Equip runs.
void Preview(const GameManager& gm, Category c, int skin) {
    SkinPreview* preview = gm.skinPreview.Get();
    if (preview == nullptr) return;
    switch (c) {
        case Category::Boy:
            preview->SetBoySkin(skin);
            return;
        case Category::Girl:
            preview->SetGirlSkin(skin);
            return;
        case Category::Weapon:
            preview->SetWeaponSkin(skin);
            return;
    }
}

// Whether `skin` has an entry in the ownership list; a cell authored past it is reported, never indexed.
bool InRange(const std::array<bool, 3>& owned, int skin, const char* type) {
    // The lists hold three entries, so 0 to 2 pass, while -1 or 3 is logged and turned down.
    if (skin >= 0 && size_t(skin) < owned.size()) return true;
    MDL::LogError("SkinButton.skinID " + std::to_string(skin) + " of a \"" + type +
                  "\" cell has no ownership entry (0 to " + std::to_string(owned.size() - 1) + ")");
    return false;
}

void Show(const pf::Ref<pf::Button>& button, bool shown) {
    if (pf::Button* b = button.Get()) b->gameObject().SetActive(shown);
}

void ShowCells(const std::vector<pf::Ref<SkinButton>>& cells, bool shown) {
    for (const auto& cell : cells)
        if (cell) cell->gameObject().SetActive(shown);
}
}  // namespace

// --- SkinButton ----------------------------------------------------------------------------------------------

UIShop* SkinButton::Shop() const {
    // The search starts at the cell itself and climbs to the root; Init and Click both give up
    // quietly when it finds no shop.
    for (pf::Transform* t = &transform(); t != nullptr; t = t->parent())
        if (UIShop* shop = t->gameObject().GetComponent<UIShop>()) return shop;
    return nullptr;
}

void SkinButton::Init(std::string tp) {
    type = std::move(tp);
    if (pf::Button* b = btn.Get()) {
        // The cell is set up on every visit to the shop; its one listener is replaced, not stacked.
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([self = pf::Ref<SkinButton>(this)] {
            if (self) self->Click();
        });
    }
    UIShop* shop = Shop();
    const GameManager* gm = GameManager::Instance();
    UIShop::Category c;
    // CategoryOf stands last because c has no value until it returns true; a failure anywhere in
    // the chain returns before c is read.
    if (shop == nullptr || gm == nullptr || !UIShop::CategoryOf(type, c)) return;
    // Only the equipped cell repaints, so the order of set-up does not matter. With skin 1
    // equipped, cells 0 and 2 touch no colour, and cell 1 turns the whole category plain and then
    // highlights itself.
    if (skinID != UsedOf(*gm, c)) return;
    shop->PaintCells(c, kPlainColor);
    UIShop::Paint(*this, shop->colors, kHighlightColor);
}

void SkinButton::Click() {
    UIShop* shop = Shop();
    GameManager* gm = GameManager::Instance();
    UIShop::Category c;
    if (shop == nullptr || gm == nullptr || !UIShop::CategoryOf(type, c)) return;
    UIShop::Parts parts = shop->PartsOf(c);

    // This covers the tapped cell as well, so its own highlight has to come afterwards, at the end
    // of the method.
    shop->PaintCells(c, kPlainColor);
    *parts.chosen = this;
    Preview(*gm, c, skinID);

    const std::array<bool, 3>& owned = OwnedOf(*gm, c);
    if (InRange(owned, skinID, parts.type)) {
        const bool isOwned = owned[size_t(skinID)];
        const bool isEquipped = UsedOf(*gm, c) == skinID;
        // An unowned skin shows buy, an owned one shows equip, and the one already equipped shows
        // neither.
        Show(parts.buy, !isOwned);
        Show(parts.equip, isOwned && !isEquipped);
        // Money equal to the price is enough, in step with the test in Buy. Below it the button
        // still shows, but a press goes to the onRefused listener.
        if (!isOwned && parts.buy) parts.buy->SetInteractable(gm->Money() >= PriceOf(*gm, c));
    }

    UIShop::Paint(*this, shop->colors, kHighlightColor);
}

// --- UIShop: set-up ------------------------------------------------------------------------------------------

bool UIShop::CategoryOf(std::string_view type, Category& out) {
    // The texts must match the type strings in PartsOf, since cells receive theirs from there. For
    // any other text, out is left untouched.
    if (type == "boy")
        out = Category::Boy;
    else if (type == "girl")
        out = Category::Girl;
    else if (type == "weapon")
        out = Category::Weapon;
    else
        return false;
    return true;
}

// cells and chosen point into this shop, so a write through chosen changes the shop's own field;
// buy and equip are copies of the references. Take the parts afresh in each call rather than
// keeping them.
UIShop::Parts UIShop::PartsOf(Category c) {
    switch (c) {
        case Category::Boy:
            return {&boySkin, &choosenBoySkin, buyBoy, equipBoy, "boy"};
        case Category::Girl:
            return {&girlSkin, &choosenGirlSkin, buyGirl, equipGirl, "girl"};
        case Category::Weapon:
            break;
    }
    return {&weaponSkin, &choosenWeaponSkin, buyWeapon, equipWeapon, "weapon"};
}

pf::Routine UIShop::Init() {
    // The start-up routine runs this nested in its own, so the shop is reached through a reference after the
    // wait rather than through `this`.
    const pf::Ref<UIShop> self(this);
    // The preview lives in the shop's template, which the scene cannot point at: hand it to the game
    // manager unless the scene already gave it one.
    if (GameManager* gm = GameManager::Instance(); gm && !gm->skinPreview)
        gm->skinPreview = GetComponentInChildren<SkinPreview>(true);
    co_await pf::WaitForFixedUpdate{};
    UIShop* shop = self.Get();
    if (shop == nullptr) co_return;
    // The inner lambda copies self. The outer one holds it by reference into this routine's frame,
    // which is gone by the time a button is pressed.
    auto bind = [&self](const pf::Ref<pf::Button>& button, void (UIShop::*op)()) {
        if (pf::Button* b = button.Get())
            b->onClick.AddListener([self, op] {
                if (UIShop* s = self.Get()) (s->*op)();
            });
    };
    bind(shop->backHome, &UIShop::Home);
    bind(shop->buyBoy, &UIShop::BuyBoySkin);
    bind(shop->buyGirl, &UIShop::BuyGirlSkin);
    bind(shop->buyWeapon, &UIShop::BuyWeaponSkin);
    // A buy button the money does not reach is unusable; pressing it still answers, with the refusal.
    for (const pf::Ref<pf::Button>* buy : {&shop->buyBoy, &shop->buyGirl, &shop->buyWeapon})
        if (pf::Button* b = buy->Get()) b->onRefused.AddListener(&UIShop::Refuse);
    bind(shop->equipBoy, &UIShop::EquipBoySkin);
    bind(shop->equipGirl, &UIShop::EquipGirlSkin);
    bind(shop->equipWeapon, &UIShop::EquipWeaponSkin);
    bind(shop->boyBtn, &UIShop::OpenBoyTab);
    bind(shop->girlBtn, &UIShop::OpenGirlTab);
    bind(shop->weaponBtn, &UIShop::OpenWeaponTab);
}

void UIShop::EnableUI() {
    UpdatePrice();
    for (Category c : {Category::Boy, Category::Girl, Category::Weapon}) {
        const Parts parts = PartsOf(c);
        for (const auto& cell : *parts.cells)
            if (cell) cell->Init(parts.type);
    }
    // Comes last because it hides the cells of every tab and then shows only its own.
    OpenBoyTab();
}

void UIShop::UpdatePrice() {
    const GameManager* gm = GameManager::Instance();
    if (gm == nullptr) return;
    UIFeedback::SetNumber(boyPrice.Get(), PriceOf(*gm, Category::Boy));
    UIFeedback::SetNumber(girlPrice.Get(), PriceOf(*gm, Category::Girl));
    UIFeedback::SetNumber(weaponPrice.Get(), PriceOf(*gm, Category::Weapon));
    UIFeedback::SetNumber(playerCoin.Get(), gm->Money());
}

// --- tabs ----------------------------------------------------------------------------------------------------

void UIShop::OpenBoyTab() {
    OpenTab(Category::Boy);
}
void UIShop::OpenGirlTab() {
    OpenTab(Category::Girl);
}
void UIShop::OpenWeaponTab() {
    OpenTab(Category::Weapon);
}

void UIShop::OpenTab(Category c) {
    const Parts parts = PartsOf(c);
    // Puts the highlight back on the equipped skin when an earlier visit to the tab left it on
    // another cell.
    for (const auto& cell : *parts.cells)
        if (cell) cell->Init(parts.type);
    // Clears all three tabs, after which only this one's cells return. The chosen cell of an
    // earlier visit is kept, but its buy and equip buttons stay hidden until a cell is tapped
    // again.
    CloseAllTab();
    Show(parts.buy, false);
    Show(parts.equip, false);
    ShowCells(*parts.cells, true);
    // The preview goes back to the equipped skin, in line with the highlight.
    if (const GameManager* gm = GameManager::Instance()) Preview(*gm, c, UsedOf(*gm, c));
}

void UIShop::CloseAllTab() {
    for (const pf::Ref<pf::Button>* b : {&buyBoy, &buyGirl, &buyWeapon, &equipBoy, &equipGirl, &equipWeapon})
        Show(*b, false);
    ShowCells(boySkin, false);
    ShowCells(girlSkin, false);
    ShowCells(weaponSkin, false);
}

void UIShop::PaintCells(Category c, size_t index) {
    for (const auto& cell : *PartsOf(c).cells)
        if (cell) Paint(*cell, colors, index);
}

void UIShop::Paint(SkinButton& cell, const std::vector<pf::Color>& colors, size_t index) {
    // A colour list that is too short leaves the cell as it was.
    if (index >= colors.size()) return;
    pf::Image* image = cell.GetComponent<pf::Image>();
    // A cell without an image of its own is coloured through its button's target graphic.
    if (image == nullptr && cell.btn) image = cell.btn->targetGraphic.Get();
    if (image) image->color = colors[index];
}

// --- purchase and equip --------------------------------------------------------------------------------------

void UIShop::BuyBoySkin() {
    Buy(Category::Boy);
}
void UIShop::BuyGirlSkin() {
    Buy(Category::Girl);
}
void UIShop::BuyWeaponSkin() {
    Buy(Category::Weapon);
}

void UIShop::Buy(Category c) {
    GameManager* gm = GameManager::Instance();
    if (gm == nullptr) return;
    const Parts parts = PartsOf(c);
    const SkinButton* chosen = parts.chosen->Get();
    // The buy button shows only after a cell of its tab was tapped; without one there is nothing to buy.
    if (chosen == nullptr) return;
    std::array<bool, 3>& owned = OwnedOf(*gm, c);
    // Checked before any money is taken, so a cell without an ownership entry costs nothing.
    if (!InRange(owned, chosen->skinID, parts.type)) return;

    const int price = PriceOf(*gm, c);
    // The tap set the button by the money held at that moment; the press compares again with the
    // current amount.
    if (gm->Money() < price) {
        Refuse();
        return;
    }
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(SFX::BUY);
    // The price was read before the counter rises below, so the player pays the amount on the
    // label and not the next one.
    gm->SetMoney(Checked::Sub(gm->Money(), price));
    Show(parts.buy, false);
    if (c == Category::Weapon)
        gm->SetTotalWeapon(Checked::Add(gm->TotalWeapon(), 1));
    else
        gm->SetTotalSkin(Checked::Add(gm->TotalSkin(), 1));
    // Runs after both the money and the counter have changed, so the labels show the new balance
    // and the next price.
    UpdatePrice();
    // Marks the skin in the manager's array first, because the save calls below take no argument
    // and are told only which category to store.
    owned[size_t(chosen->skinID)] = true;
    switch (c) {
        case Category::Boy:
            gm->SaveBoySkinBought();
            break;
        case Category::Girl:
            gm->SaveSkinGirlBought();
            break;
        case Category::Weapon:
            gm->SaveWeaponBought();
            break;
    }
    Equip(c);
}

// The equip buttons sound the new skin; a purchase equips silently, its own sound already playing.
void UIShop::EquipBoySkin() {
    EquipSounded(Category::Boy);
}
void UIShop::EquipGirlSkin() {
    EquipSounded(Category::Girl);
}
void UIShop::EquipWeaponSkin() {
    EquipSounded(Category::Weapon);
}

void UIShop::EquipSounded(Category c) {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(SFX::GETSKIN);
    Equip(c);
}

// Static, so it can be added to onRefused directly, without a reference to the shop.
void UIShop::Refuse() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(SFX::REFUSE);
}

// Expects an owned skin and does not test for it: the tap offers equip only for an owned one, and
// Buy marks the skin as owned before it calls this.
void UIShop::Equip(Category c) {
    GameManager* gm = GameManager::Instance();
    if (gm == nullptr) return;
    const Parts parts = PartsOf(c);
    Show(parts.equip, false);
    const SkinButton* chosen = parts.chosen->Get();
    if (chosen == nullptr) return;
    const int skin = chosen->skinID;
    switch (c) {
        case Category::Boy:
            // The used index is what UsedOf reads, so the next OpenTab highlights and previews
            // this skin; the swap then receives the same index.
            gm->SetBoySkinUsed(skin);
            gm->SwapBoySkin(skin);
            break;
        case Category::Girl:
            gm->SetGirlSkinUsed(skin);
            gm->SwapGirlSkin(skin);
            break;
        case Category::Weapon:
            gm->SetWeaponUsed(skin);
            gm->SwapWeapon(skin);
            break;
    }
}

void UIShop::Home() {
    pf::Device::Vibrate(UIFeedback::kVibrateMs);
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(SFX::ACCEPT);
    if (UIManager* ui = UIManager::Instance()) ui->UIState(UISTATE::MENU, kHomeSeconds);
}
