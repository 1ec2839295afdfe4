#include "screens/ui_tap_prompt.h"

#include <algorithm>

#include "core/game_manager.h"
#include "platform/ui.h"
#include "screens/ui_feedback.h"

float UITapPrompt::FillFor(float framesLeft) {
    if (!(framesLeft > 0)) return 0;
    return std::min(framesLeft / kWindowFrames, 1.f);
}

void UITapPrompt::LateUpdate() {
    const GameManager* gm = GameManager::Instance();
    if (gm == nullptr) return;
    // Between grabs the prompt is hidden and this does not run; a new window starts full at "0 / 7".
    if (pf::Image* r = ring.Get())
        r->fillAmount = gm->grab.timerStart() ? FillFor(gm->grab.timeRemaining()) : 0;
    const int taps = std::clamp(gm->grab.totalTap(), 0, kTapsToFree);
    if (taps == shownTaps_ || !count) return;
    shownTaps_ = taps;
    UIFeedback::SetNumber(count.Get(), taps);
    count->text.append(" / 7");
}
