#pragma once
// One on/off switch of the menu and settings screens: the switch, the image that shows its state and the
// two pictures of that image.
#include <array>
#include <memory>
#include <string>

#include "platform/fields_fwd.h"
#include "platform/math.h"
#include "platform/object.h"

namespace pf {
class Image;
class Sprite;
class Toggle;
}  // namespace pf

struct ToggleData {
    std::string name;                                       // a label for authors; never read
    std::array<std::shared_ptr<const pf::Sprite>, 2> icon;  // 0: the "on" picture, 1: the "off" picture
    pf::Ref<pf::Image> target;                              // shows the current picture
    pf::Ref<pf::Toggle> toggle;                             // the switch itself
    // On and off told apart by more than the picture: the switch's own image takes `onColor` or
    // `offColor`, and `target` sits `slide` canvas units right of the middle when on, left when off.
    // White and 0 (the defaults) change nothing.
    pf::Color onColor{1, 1, 1, 1};
    pf::Color offColor{1, 1, 1, 1};
    float slide = 0;

    // Shows `icon` 0 when `on`, else `icon` 1, on `target` (when set), with the colour and place above.
    void ShowIcon(bool on) const;
    // Shows a value stored elsewhere (the other screen's switch) without acting on it: the switch is set
    // silently and shows it.
    void Show(bool on) const;

    static void Reflect(pf::TypeInfoBuilder<ToggleData>& b);
};
