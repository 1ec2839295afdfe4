#pragma once
// Widgets a script presses by the name of the screen controller's field: "UIMenu.play", "UIShop.boySkin[1]"
// (that cell's button), "UISettings.toggleData[1]" (that switch), "UIManager.tap".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace pf {
class Engine;
class Selectable;
}  // namespace pf

namespace sim {

struct WidgetPath {
    std::string text;  // as written
    int entry = -1;    // index into the table of known fields
    std::optional<size_t> index;
};

// Checks the name against the known fields (and that a list field has an index, a single one none).
bool ParseWidgetPath(std::string_view text, WidgetPath& out, std::string& error);

// Every known field, "UIShop.boySkin[]" for a list.
std::vector<std::string> KnownWidgets();

// The widget the path names in the running game, or nullptr with `error` saying what is missing.
pf::Selectable* ResolveWidget(const WidgetPath& path, std::string& error);

// Where on the screen (pixels, y up) the figure of "boy" or "girl" on the character choice stands, or false
// with `error` saying why it cannot be pressed ("no figure tagged ... in view", "the figure is off the screen").
bool FigureOnScreen(pf::Engine& engine, std::string_view who, pf::Vec2& at, std::string& error);

}  // namespace sim
