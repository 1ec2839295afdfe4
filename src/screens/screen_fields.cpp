// Authored fields of the screens' components, declared once for loading, checking and the state output.
#include "core/skins.h"
#include "platform/field_codecs.h"
#include "platform/render.h"
#include "platform/texture.h"
#include "platform/ui.h"
#include "screens/main_menu.h"
#include "screens/toggle_data.h"
#include "screens/ui_choose_character.h"
#include "screens/ui_coin_popups.h"
#include "screens/ui_gameplay.h"
#include "screens/ui_hints.h"
#include "screens/ui_leave.h"
#include "screens/ui_loading.h"
#include "screens/ui_lose.h"
#include "screens/ui_manager.h"
#include "screens/ui_menu.h"
#include "screens/ui_result.h"
#include "screens/ui_settings.h"
#include "screens/ui_shop.h"
#include "screens/ui_tap_prompt.h"
#include "screens/ui_transition.h"
#include "screens/ui_win.h"

void MainMenu::Reflect(pf::TypeInfoBuilder<MainMenu>& b) {
    b.Field("dummy", &MainMenu::dummy);
    // ShowObstacles needs entries 0 and 1 both set, otherwise it logs an error and switches
    // neither. Level 17 has last digit 7 and shows entry 1.
    b.Field("obstacle", &MainMenu::obstacle);
    // This list and figureBody run in parallel: the same index means the same figure in both.
    b.Field("figureHair", &MainMenu::figureHair);
    b.Field("figureBody", &MainMenu::figureBody);
}

void ChooseCharacter::Reflect(pf::TypeInfoBuilder<ChooseCharacter>& b) {
    // Order matters: a tap on "Chara_1" sends entry 0 to the front and entry 1 back, so swapped
    // entries would move the wrong figure.
    b.Field("dummy", &ChooseCharacter::dummy);
    // While this is unset, UIChooseCharacter::Update returns before its raycast and taps choose
    // nobody.
    b.Field("cam", &ChooseCharacter::cam);
    b.Field("obstacle", &ChooseCharacter::obstacle);
    b.Field("playerSkin", &ChooseCharacter::playerSkin);
}

void ToggleData::Reflect(pf::TypeInfoBuilder<ToggleData>& b) {
    b.Field("name", &ToggleData::name);
    // A fixed pair, picked by state in ShowIcon: index 0 for on, index 1 for off.
    b.Field("icon", &ToggleData::icon);
    b.Field("target", &ToggleData::target);
    b.Field("toggle", &ToggleData::toggle);
    b.Field("onColor", &ToggleData::onColor);
    b.Field("offColor", &ToggleData::offColor);
    // A slide of 12 puts the target at x = 12 when on and x = -12 when off, with y kept. At 0 the
    // position is not touched.
    b.Field("slide", &ToggleData::slide);
}

void UIChooseCharacter::Reflect(pf::TypeInfoBuilder<UIChooseCharacter>& b) {
    // The three standing places are const members and are deliberately not declared here.
    b.Field("play", &UIChooseCharacter::play);
}

void UICoinPopups::Reflect(pf::TypeInfoBuilder<UICoinPopups>& b) {
    // The length of this list is the number of pop-ups that can show at once. With an empty list,
    // Show returns without doing anything.
    b.Field("labels", &UICoinPopups::labels);
    // UICoinPopups::Place divides the age by this, so the lower bound stays above zero.
    b.Field("seconds", &UICoinPopups::seconds).Range(0.05, 10);
    // The climb eases out: halfway through its life a label has covered 1 - 0.5 * 0.5 = 0.75 of
    // it, which is 112.5 of the default 150.
    b.Field("rise", &UICoinPopups::rise).Range(0, 2000);
}

void UIGameplay::Reflect(pf::TypeInfoBuilder<UIGameplay>& b) {
    // UIGameplay shows and hides the parent of this button, so whatever else is placed under that
    // parent disappears with it during the tutorial.
    b.Field("home", &UIGameplay::home);
    b.Field("switchBtn", &UIGameplay::switchBtn);
    b.Field("closeTutor", &UIGameplay::closeTutor);
    b.Field("level", &UIGameplay::level);
    b.Field("round", &UIGameplay::round);
    b.Field("fill", &UIGameplay::fill);
    // EraseHeart hides by list index, so the order here decides which heart goes for which count.
    b.Field("heart", &UIGameplay::heart);
    b.Field("totalEnemy", &UIGameplay::totalEnemy);
    // Indexed by the pick-up type's integer value. SetTextEffect ignores a type that has no entry,
    // so the order must follow that numbering.
    b.Field("textEffect", &UIGameplay::textEffect);
}

void UIHints::Reflect(pf::TypeInfoBuilder<UIHints>& b) {
    b.Field("panel", &UIHints::panel);
    b.Field("text", &UIHints::text);
    b.Field("seconds", &UIHints::seconds).Range(0.5, 60);
}

void UILeave::Reflect(pf::TypeInfoBuilder<UILeave>& b) {
    b.Field("cancel", &UILeave::cancel);
    b.Field("confirm", &UILeave::confirm);
}

void UILoading::Reflect(pf::TypeInfoBuilder<UILoading>& b) {
    b.Field("loading", &UILoading::loading);
    b.Field("loadingBar", &UILoading::loadingBar);
    b.Field("isPercent", &UILoading::isPercent);
}

void UILose::Reflect(pf::TypeInfoBuilder<UILose>& b) {
    // Adds the fields declared in UIResult::Reflect, so the shared result fields are not repeated
    // here.
    b.Base<UIResult>();
    b.Field("retry", &UILose::retry);
}

void UIManager::Reflect(pf::TypeInfoBuilder<UIManager>& b) {
    b.Field("canvas", &UIManager::canvas);
    b.Field("tap", &UIManager::tap);
    b.Field("loadingScreen", &UIManager::loadingScreen);
}

void UIMenu::Reflect(pf::TypeInfoBuilder<UIMenu>& b) {
    b.Field("money", &UIMenu::money);
    b.Field("level", &UIMenu::level);
    b.Field("round", &UIMenu::round);
    b.Field("settings", &UIMenu::settings);
    b.Field("play", &UIMenu::play);
    b.Field("shop", &UIMenu::shop);
    b.Field("toggleData", &UIMenu::toggleData);
}

// Reached through Base from both UILose and UIWin, so a field added here appears on both result
// screens.
void UIResult::Reflect(pf::TypeInfoBuilder<UIResult>& b) {
    b.Field("playerCoin", &UIResult::playerCoin);
    b.Field("reward", &UIResult::reward);
    b.Field("getCoin", &UIResult::getCoin);
    b.Field("coinObj", &UIResult::coinObj);
}

void UISettings::Reflect(pf::TypeInfoBuilder<UISettings>& b) {
    b.Field("anim", &UISettings::anim);
    b.Field("accept", &UISettings::accept);
    b.Field("toggleData", &UISettings::toggleData);
    b.Field("music", &UISettings::music);
    b.Field("reducedMotion", &UISettings::reducedMotion);
}

void SkinButton::Reflect(pf::TypeInfoBuilder<SkinButton>& b) {
    // The declared range starts at 0, which puts negative ids outside it.
    b.Field("skinID", &SkinButton::skinID).Range(0, 1000);
    b.Field("btn", &SkinButton::btn);
}

// Boy, girl and weapon each have their own buy, equip, button, price and skin fields. A further
// category would need a line in every group.
void UIShop::Reflect(pf::TypeInfoBuilder<UIShop>& b) {
    b.Field("backHome", &UIShop::backHome);
    b.Field("buyBoy", &UIShop::buyBoy);
    b.Field("buyGirl", &UIShop::buyGirl);
    b.Field("buyWeapon", &UIShop::buyWeapon);
    b.Field("equipBoy", &UIShop::equipBoy);
    b.Field("equipGirl", &UIShop::equipGirl);
    b.Field("equipWeapon", &UIShop::equipWeapon);
    b.Field("boyBtn", &UIShop::boyBtn);
    b.Field("girlBtn", &UIShop::girlBtn);
    b.Field("weaponBtn", &UIShop::weaponBtn);
    b.Field("colors", &UIShop::colors);
    b.Field("boyPrice", &UIShop::boyPrice);
    b.Field("girlPrice", &UIShop::girlPrice);
    b.Field("weaponPrice", &UIShop::weaponPrice);
    b.Field("playerCoin", &UIShop::playerCoin);
    b.Field("boySkin", &UIShop::boySkin);
    b.Field("girlSkin", &UIShop::girlSkin);
    b.Field("weaponSkin", &UIShop::weaponSkin);
}

void UITapPrompt::Reflect(pf::TypeInfoBuilder<UITapPrompt>& b) {
    b.Field("ring", &UITapPrompt::ring);
    b.Field("count", &UITapPrompt::count);
}

void UITransition::Reflect(pf::TypeInfoBuilder<UITransition>& b) {
    b.Field("background", &UITransition::background);
    b.Field("logo", &UITransition::logo);
}

void UIWin::Reflect(pf::TypeInfoBuilder<UIWin>& b) {
    // As in UILose, the common fields come from the base and only the button particular to this
    // screen follows.
    b.Base<UIResult>();
    b.Field("cont", &UIWin::cont);
}
