#pragma once
// What the win and lose screens share: the earnings and money labels, and the payout that flies six coins
// from the middle of the screen to the money icon, paying a sixth of the earnings per coin (the sixth
// settles the remainder), then leads back to the menu.
#include <vector>

#include "base/chronos.h"
#include "platform/fields_fwd.h"
#include "platform/scene.h"

namespace pf {
class RectTransform;
class Text;
}  // namespace pf

class UIResult : public pf::Component {
public:
    UIResult() { moments = 0; }

    pf::Ref<pf::Text> playerCoin;                     // the player's money
    pf::Ref<pf::Text> reward;                         // the level's earnings, after the coin sprite
    int temp = 0;                                     // money paid per coin
    int tempTotalCoin = 0;                            // the money once every coin has landed
    std::vector<pf::Ref<pf::RectTransform>> getCoin;  // the flying coins; six expected
    pf::Ref<pf::GameObject> coinObj;                  // the money icon the coins fly to

    // The flying-coins payout. Blocks input until the next screen change.
    void GetMoneyAnimation();

    static constexpr int kCoins = 6;

    static void Reflect(pf::TypeInfoBuilder<UIResult>& b);

protected:
    // The labels: the earnings as "<sprite=3> N", the money as a number.
    void ShowTexts();
    // The button: click, the per-coin share and the total taken now, the payout, and `followUp` after 1 s
    // of real time.
    void PayOut(Action followUp);

private:
    // One landed coin; `arrived` counts the landings of this run.
    void Arrive(int& arrived);
};
