#pragma once
// The win screen: the earnings of the level and the money; continue pays out with flying coins, then returns
// to the menu with the next level's environment and stage set up.
#include "screens/ui_result.h"

namespace pf {
class Button;
}

class UIWin : public UIResult {
public:
    pf::Ref<pf::Button> cont;

    // On entering WIN: the win sound and the labels.
    void EnableUI();
    // Pays out; 1 s later the level-reloading transition to the menu and the next level's stage.
    void Continue();

    void Start() override;

    static void Reflect(pf::TypeInfoBuilder<UIWin>& b);
};
