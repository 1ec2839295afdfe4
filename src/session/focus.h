#pragma once
// What a gamepad's buttons press. A pad has no pointer, so each screen has a focused button: its main one
// (play on the menu and the character choice, the tap button during a grab, accept in the settings, cancel
// on the leave question, back in the shop, continue and retry on the result screens).
#include <optional>

#include "platform/math.h"

namespace pf {
class Selectable;
}

namespace sim {

// The focused button of the screen now up: the first of its candidates that is shown and usable; null when
// there is none (in play outside a grab, or before start-up has made the screens).
pf::Selectable* FocusedWidget();
// The button the pad's Start presses: settings on the menu, accept in the settings; else null.
pf::Selectable* StartWidget();
// The button the pad's West (X) presses: the switch of the steered character in play; else null.
pf::Selectable* SwitchWidget();
// Where a press on the widget lands: the centre of its rectangle, in screen pixels from the bottom-left.
std::optional<pf::Vec2> PressPoint(const pf::Selectable& widget);

}  // namespace sim
