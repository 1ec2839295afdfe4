#pragma once
// The lose screen: a lost level always pays 10; retry pays out with flying coins, then returns to the menu
// to replay the same level.
#include "screens/ui_result.h"

namespace pf {
class Button;
}

class UILose : public UIResult {
public:
    pf::Ref<pf::Button> retry;

    static constexpr int kConsolation = 10;

    // On entering LOSE: the lose sound, the earnings replaced by 10, and the labels.
    void EnableUI();
    // Pays out; 1 s later the level-reloading transition to the menu.
    void Retry();
    // The same as Retry, for a second button if a layout wants one.
    void Continue();

    void Start() override;

    static void Reflect(pf::TypeInfoBuilder<UILose>& b);
};
