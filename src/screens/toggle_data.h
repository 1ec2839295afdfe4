#pragma once
// One on/off switch of the menu and settings screens: the switch, the image that shows its state and the
// two pictures of that image.
#include <array>
#include <memory>
#include <string>

#include "platform/fields_fwd.h"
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

    // Shows `icon` 0 when `on`, else `icon` 1, on `target` (when set).
    void ShowIcon(bool on) const;

    static void Reflect(pf::TypeInfoBuilder<ToggleData>& b);
};
