/*
 * Maps the UI's current state to the widget that a button press should act on. Each query returns
 * null when there is no UIManager, when the state has no entry, or when FirstUsable rejects every
 * candidate, so callers must test the result. PressPoint then turns a widget into a screen
 * position.
 */
#include "session/focus.h"

#include <initializer_list>
#include <string>

#include "platform/ui.h"
#include "screens/ui_manager.h"
#include "session/widgets.h"

namespace sim {

namespace {

// The first named widget that is shown and usable.
pf::Selectable* FirstUsable(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        WidgetPath path;
        std::string error;
        // A name that does not parse is passed over and its error dropped, so the next one still
        // gets its turn.
        if (!ParseWidgetPath(name, path, error)) continue;
        pf::Selectable* widget = ResolveWidget(path, error);
        if (widget && widget->gameObject().activeInHierarchy() && widget->IsInteractable()) return widget;
    }
    return nullptr;
}

}  // namespace

pf::Selectable* FocusedWidget() {
    const UIManager* ui = UIManager::Instance();
    if (!ui) return nullptr;
    switch (ui->currState) {
        case UISTATE::MENU:
            return FirstUsable({"UIMenu.play"});
        case UISTATE::CHOOSECHARACTER:
            return FirstUsable({"UIChooseCharacter.play"});
        case UISTATE::INGAME:
            // The order decides when both are usable: the tap button wins over closing the
            // tutorial.
            return FirstUsable({"UIManager.tap", "UIGameplay.closeTutor"});
        case UISTATE::SETTINGS:
            return FirstUsable({"UISettings.accept"});
        case UISTATE::LEAVE:
            return FirstUsable({"UILeave.cancel"});  // never quit by a stray press
        case UISTATE::SHOP:
            return FirstUsable({"UIShop.backHome"});
        case UISTATE::WIN:
            return FirstUsable({"UIWin.cont"});
        case UISTATE::LOSE:
            return FirstUsable({"UILose.retry"});
    }
    return nullptr;
}

pf::Selectable* StartWidget() {
    const UIManager* ui = UIManager::Instance();
    if (!ui) return nullptr;
    // The answer changes with the state: the settings button on MENU, the accept button once
    // SETTINGS is current, nothing elsewhere.
    if (ui->currState == UISTATE::MENU) return FirstUsable({"UIMenu.settings"});
    if (ui->currState == UISTATE::SETTINGS) return FirstUsable({"UISettings.accept"});
    return nullptr;
}

pf::Selectable* SwitchWidget() {
    const UIManager* ui = UIManager::Instance();
    if (!ui || ui->currState != UISTATE::INGAME) return nullptr;
    return FirstUsable({"UIGameplay.switchBtn"});
}

std::optional<pf::Vec2> PressPoint(const pf::Selectable& widget) {
    const pf::RectTransform* rect = widget.GetComponent<pf::RectTransform>();
    // A widget without a RectTransform has no rectangle on screen, hence no point to give.
    if (!rect) return std::nullopt;
    return rect->ScreenRect().center();
}

}  // namespace sim
