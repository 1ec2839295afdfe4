#pragma once
// What every button of the menu, choice, shop and result screens shares: the confirming click (sound and
// a short vibration) and labels that show a number.
#include <string_view>

namespace pf {
class Text;
}

struct UIFeedback {
    static constexpr int kVibrateMs = 25;

    // Sound ACCEPT and a 25 ms vibration (skipped while vibration is off).
    static void Accept();
    // Sets `label` (when set) to `prefix` followed by the decimal `value`. Reuses the label's storage, so a
    // label that has held a number this long before allocates nothing.
    static void SetNumber(pf::Text* label, int value, std::string_view prefix = {});
    // Sets `label` (when set) to "ROUND " and the round the level plays in, from the second round on; to
    // nothing in the first, where the stages have not yet come round again.
    static void SetRound(pf::Text* label, int level);
};
