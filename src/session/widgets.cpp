/*
 * Turns a widget name from a script into a live pf::Selectable in two steps. ParseWidgetPath
 * checks the text against a constant table and stores the matching row and index without touching
 * the running game. ResolveWidget later goes through that row's functions from the UIManager
 * instance to the field, so it sees the screens as they are at the moment of the call. Both steps
 * share the one table, which ties a parsed path to its row order. FigureOnScreen stands apart: it
 * projects a tagged collider to a pixel position.
 */
#include "session/widgets.h"

#include <charconv>
#include <vector>

#include "core/game_manager.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/screen.h"
#include "platform/ui.h"
#include "screens/main_menu.h"
#include "screens/toggle_data.h"
#include "screens/ui_choose_character.h"
#include "screens/ui_gameplay.h"
#include "screens/ui_leave.h"
#include "screens/ui_lose.h"
#include "screens/ui_manager.h"
#include "screens/ui_menu.h"
#include "screens/ui_settings.h"
#include "screens/ui_shop.h"
#include "screens/ui_win.h"
#include "session/expr.h"

namespace sim {

namespace {

// One known field: a single widget (`get` ignores the index) or a list (`count` answers its length).
struct Entry {
    const char* name;
    bool list;
    // A plain function pointer is enough because the lambdas in the table capture nothing;
    // whatever they need comes in through the arguments.
    pf::Selectable* (*get)(const UIManager& ui, size_t index);
    // Null for a single field, so test `list` before calling it.
    size_t (*count)(const UIManager& ui);
};

// The overloads of Sel let SINGLE take a widget reference or a ToggleData alike: the field's type
// picks the right one.
template <class T>
pf::Selectable* Sel(const pf::Ref<T>& r) {
    return r.Get();
}
// A switch's toggle.
pf::Selectable* Sel(const ToggleData& t) {
    return t.toggle.Get();
}
template <class C>
C* Ctl(const pf::Ref<C>& r) {
    return r.Get();
}
pf::Selectable* SkinCell(const std::vector<pf::Ref<SkinButton>>& cells, size_t i) {
    // An index past the end and an empty cell both give null, which ResolveWidget reports as "not
    // set".
    return i < cells.size() && cells[i] ? cells[i]->btn.Get() : nullptr;
}
pf::Selectable* Switch(const std::vector<ToggleData>& toggles, size_t i) {
    return i < toggles.size() ? toggles[i].toggle.Get() : nullptr;
}

// A single button (or switch) field of a controller reached from UIManager.
#define SINGLE(Class, member, field)                                                    \
    Entry {                                                                             \
#Class "." #field, false,                                                             \
            [](const UIManager& ui, size_t) -> pf::Selectable* {                              \
                const Class* c = Ctl(ui.member);                                              \
                return c ? Sel(c->field) : nullptr;                                           \
            },                                                                                \
            nullptr \
    }
// `pick` receives the whole vector and the index, and does its own bounds check. With the
// controller missing, `count` answers 0, so even index 0 is reported as out of range.
#define LIST(Class, member, field, pick)                                                \
    Entry {                                                                             \
#Class "." #field, true,                                                              \
            [](const UIManager& ui, size_t i) -> pf::Selectable* {                            \
                const Class* c = Ctl(ui.member);                                              \
                return c ? pick(c->field, i) : nullptr;                                       \
            },                                                                                \
            [](const UIManager& ui) -> size_t {                                               \
                const Class* c = Ctl(ui.member);                                              \
                return c ? c->field.size() : 0;                                               \
            } \
    }

// WidgetPath::entry is a position in this array. The macros build each name from the class and
// field identifiers, so renaming a field here also changes what scripts must write.
const Entry kEntries[] = {
    SINGLE(UIChooseCharacter, uiChooseCharacter, play),
    SINGLE(UIGameplay, uiGameplay, closeTutor),
    SINGLE(UIGameplay, uiGameplay, home),
    SINGLE(UIGameplay, uiGameplay, switchBtn),
    SINGLE(UILeave, uiLeave, cancel),
    SINGLE(UILeave, uiLeave, confirm),
    SINGLE(UILose, uiLose, retry),
    {"UIManager.tap", false, [](const UIManager& ui, size_t) -> pf::Selectable* { return ui.tap.Get(); },
     nullptr},
    SINGLE(UIMenu, uiMenu, play),
    SINGLE(UIMenu, uiMenu, settings),
    SINGLE(UIMenu, uiMenu, shop),
    LIST(UIMenu, uiMenu, toggleData, Switch),
    SINGLE(UISettings, uiSettings, accept),
    SINGLE(UISettings, uiSettings, reducedMotion),
    LIST(UISettings, uiSettings, toggleData, Switch),
    SINGLE(UISettings, uiSettings, music),
    SINGLE(UIShop, uiShop, backHome),
    SINGLE(UIShop, uiShop, boyBtn),
    LIST(UIShop, uiShop, boySkin, SkinCell),
    SINGLE(UIShop, uiShop, buyBoy),
    SINGLE(UIShop, uiShop, buyGirl),
    SINGLE(UIShop, uiShop, buyWeapon),
    SINGLE(UIShop, uiShop, equipBoy),
    SINGLE(UIShop, uiShop, equipGirl),
    SINGLE(UIShop, uiShop, equipWeapon),
    SINGLE(UIShop, uiShop, girlBtn),
    LIST(UIShop, uiShop, girlSkin, SkinCell),
    SINGLE(UIShop, uiShop, weaponBtn),
    LIST(UIShop, uiShop, weaponSkin, SkinCell),
    SINGLE(UIWin, uiWin, cont),
};

#undef SINGLE
#undef LIST

}  // namespace

bool ParseWidgetPath(std::string_view text, WidgetPath& out, std::string& error) {
    // Clears an index left from an earlier parse. After a failure `entry` stays -1, which
    // ResolveWidget refuses.
    out = {};
    out.text = std::string(text);
    std::string_view name = text;
    if (const size_t open = text.find('['); open != std::string_view::npos) {
        name = text.substr(0, open);
        size_t index = 0;
        const char* first = text.data() + open + 1;
        const char* last = text.data() + text.size();
        auto [p, ec] = std::from_chars(first, last, index);
        // The number must be followed by "]" as the last character: "[1]" passes, while "[1]x",
        // "[]", "[-1]" and a number too big for size_t fail. For "[1" the parse stops at the end
        // of the text, and testing `p + 1 != last` before `*p` keeps that end from being read.
        if (ec != std::errc() || p == first || p + 1 != last || *p != ']') {
            error = "'" + Echo(text) + "': expected FIELD[index]";
            return false;
        }
        out.index = index;
    }
    for (size_t i = 0; i < std::size(kEntries); ++i) {
        if (name != kEntries[i].name) continue;
        // Catches both mismatches: "UIShop.boySkin" lacks its index, "UIMenu.play[0]" has one too
        // many. Whether the index is within the list is left to ResolveWidget, since the length
        // depends on the running game.
        if (kEntries[i].list != out.index.has_value()) {
            error = "'" + Echo(text) + "': " + std::string(name) +
                    (kEntries[i].list ? " is a list: give an index, e.g. [0]" : " is not a list: no index");
            return false;
        }
        out.entry = int(i);
        return true;
    }
    std::string known;
    for (const Entry& e : kEntries) known += std::string(known.empty() ? "" : ", ") + e.name;
    error = "unknown widget '" + Echo(name) + "' (known: " + known + ")";
    return false;
}

std::vector<std::string> KnownWidgets() {
    std::vector<std::string> names;
    // The "[]" marks where an index goes; ParseWidgetPath rejects the name in that form.
    for (const Entry& e : kEntries) names.push_back(std::string(e.name) + (e.list ? "[]" : ""));
    return names;
}

pf::Selectable* ResolveWidget(const WidgetPath& path, std::string& error) {
    const UIManager* ui = UIManager::Instance();
    // The sign is tested before the cast, as -1 would turn into a huge size_t.
    if (ui == nullptr || path.entry < 0 || size_t(path.entry) >= std::size(kEntries)) {
        error = Echo(path.text) + ": the screens are not there yet";
        return nullptr;
    }
    const Entry& e = kEntries[size_t(path.entry)];
    const size_t index = path.index.value_or(0);
    // `e.list` comes first because single rows have no `count` to call.
    if (e.list && index >= e.count(*ui)) {
        error = Echo(path.text) + ": index out of range (the list has " + std::to_string(e.count(*ui)) + ")";
        return nullptr;
    }
    pf::Selectable* widget = e.get(*ui, index);
    if (widget == nullptr)
        error = Echo(path.text) + ": not set (its screen is not loaded, or the field is empty)";
    return widget;
}

bool FigureOnScreen(pf::Engine& engine, std::string_view who, pf::Vec2& at, std::string& error) {
    // Any `who` other than "boy" is taken as the girl.
    const char* tag = who == "boy" ? "Chara_1" : "Chara_2";
    const GameManager* gm = GameManager::Instance();
    const ChooseCharacter* scenery = gm ? gm->chooseCharacter.Get() : nullptr;
    // The character choice's own camera is preferred, with the main camera as the fallback.
    const pf::Camera* cam = scenery && scenery->cam ? scenery->cam.Get() : pf::Camera::main();
    std::vector<pf::Collider*> colliders;
    engine.scene.FindObjectsOfType<pf::Collider>(colliders);
    const pf::Collider* figure = nullptr;
    // There is no early exit, so with several enabled matches the last one found is used.
    for (const pf::Collider* col : colliders)
        if (col->enabled() && col->CompareTag(tag)) figure = col;
    if (!figure || !cam) {
        error = std::string("no figure tagged \"") + tag + "\" in view";
        return false;
    }
    const pf::Vec2 size{float(pf::Screen::width()), float(pf::Screen::height())};
    // The collider's center is relative to its own transform and has to become a world position
    // before the camera can project it.
    const pf::Vec3 world = figure->transform().TransformPoint(figure->center);
    const pf::Vec3 p = cam->WorldToScreenPoint(world, size);
    // A depth of zero or less means the point is not in front of the camera, and its x and y could
    // still land within the window. The borders count as on screen: at a width of 1080, x = 1080
    // passes and 1080.5 does not.
    if (p.z <= 0 || p.x < 0 || p.y < 0 || p.x > size.x || p.y > size.y) {
        error = "the figure is off the screen";
        return false;
    }
    at = {p.x, p.y};
    return true;
}

}  // namespace sim
