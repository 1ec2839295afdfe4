/*
 * Turns driver calls made between frames into one input state per frame. Key, pointer and pad
 * calls land in pending fields and a fixed ring of pointer events; Step copies or drains them at
 * BeginFrame into the fields the getters read. The override and the on-screen stick skip that
 * stage and show in axes() at once. Driver calls that pass their guards are reported through Heard
 * with their raw arguments, and Apply replays such a record through the same public methods.
 */
#include "platform/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace pf {

namespace {
// Indexed by the numeric value of Key, so the order here must match the enum; an entry out of
// place shifts both KeyName and KeyFromName.
constexpr std::array<std::string_view, size_t(Key::Count)> kKeyNames = {
    "None",       "A",      "B",      "C",      "D",         "E",      "F",       "G",         "H",
    "I",          "J",      "K",      "L",      "M",         "N",      "O",       "P",         "Q",
    "R",          "S",      "T",      "U",      "V",         "W",      "X",       "Y",         "Z",
    "Alpha0",     "Alpha1", "Alpha2", "Alpha3", "Alpha4",    "Alpha5", "Alpha6",  "Alpha7",    "Alpha8",
    "Alpha9",     "Escape", "Space",  "Return", "Backspace", "Tab",    "UpArrow", "DownArrow", "LeftArrow",
    "RightArrow", "F1",     "F2",     "F3",     "F4",        "F5",     "F6",      "F7",        "F8",
    "F9",         "F10",    "F11",    "F12",
};

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// NaN and both infinities give 0, not the nearest limit, so a bad value reads as a centred axis.
float Clamp1(float v) {
    return std::isfinite(v) ? std::clamp(v, -1.f, 1.f) : 0.f;
}
}  // namespace

std::string_view KeyName(Key key) {
    const size_t i = size_t(key);
    return i < kKeyNames.size() ? kKeyNames[i] : std::string_view("None");
}

// The search starts at 1, so "None" is answered with nothing, like an unknown name.
std::optional<Key> KeyFromName(std::string_view name) {
    for (size_t i = 1; i < kKeyNames.size(); ++i)
        if (EqualNoCase(kKeyNames[i], name)) return Key(i);
    return std::nullopt;
}

InputState::InputState(Engine& engine) {
    engine.Subscribe(Stage::BeginFrame, *this, ServiceOrder::Input);
}

void InputState::PressKey(Key key) {
    // Checked before Heard, so a rejected key never reaches the listener; it also keeps the bitset
    // index in range.
    if (!Valid(key)) return;
    Heard({DriverInput::Kind::PressKey, key});
    // One bit per key: several presses before the next frame merge into one.
    pendingDown_.set(size_t(key));
}

void InputState::SetKeyHeld(Key key, bool held) {
    if (!Valid(key)) return;
    Heard({DriverInput::Kind::KeyHeld, key, held});
    driverHeld_.set(size_t(key), held);
}

void InputState::Push(PointerEventKind kind, Vec2 position) {
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) return;
    driverPosition_ = position;
    // Moves between two frames only matter by where they end, so a run of them is kept as one.
    if (kind == PointerEventKind::Move && queueCount_ > 0) {
        // Index of the newest event, wrapping at the end of the ring: head 30 with 4 queued gives
        // (30 + 4 - 1) % 32 = 1.
        PointerEvent& last = queue_[(queueHead_ + queueCount_ - 1) % kQueueSize];
        if (last.kind == PointerEventKind::Move) {
            last.position = position;
            return;
        }
    }
    if (queueCount_ == kQueueSize) {
        // A driver feeding this many presses without stepping a frame: keep the newest events.
        queueHead_ = (queueHead_ + 1) % kQueueSize;
        --queueCount_;
    }
    queue_[(queueHead_ + queueCount_) % kQueueSize] = {kind, position};
    ++queueCount_;
}

void InputState::PointerDown(float x, float y) {
    Heard({DriverInput::Kind::PointerDown, Key::None, false, {x, y}});
    if (driverPointerHeld_) {
        Push(PointerEventKind::Move, {x, y});
        return;
    }
    driverPointerHeld_ = true;
    Push(PointerEventKind::Down, {x, y});
}

void InputState::PointerMove(float x, float y) {
    Heard({DriverInput::Kind::PointerMove, Key::None, false, {x, y}});
    Push(PointerEventKind::Move, {x, y});
}

void InputState::PointerUp(float x, float y) {
    // Tested before Heard, so an ignored lift is not reported either.
    if (!driverPointerHeld_) return;
    Heard({DriverInput::Kind::PointerUp, Key::None, false, {x, y}});
    driverPointerHeld_ = false;
    Push(PointerEventKind::Up, {x, y});
}

void InputState::PointerUp() {
    // Push updates driverPosition_ even when it merges a move, so this is the latest accepted
    // position. The listener gets it as explicit coordinates.
    PointerUp(driverPosition_.x, driverPosition_.y);
}

void InputState::SetAxisOverride(float x, float z) {
    Heard({DriverInput::Kind::AxisOverride, Key::None, false, {x, z}});
    override_ = Vec2(Clamp1(x), Clamp1(z));
}
void InputState::ClearAxisOverride() {
    Heard({DriverInput::Kind::ClearAxisOverride});
    override_.reset();
}

// Goes through the public calls, so a replayed input meets the same checks and clamps as a live
// one, and a listener set at that time hears it again.
void InputState::Apply(const DriverInput& in) {
    switch (in.kind) {
        case DriverInput::Kind::PressKey:
            PressKey(in.key);
            break;
        case DriverInput::Kind::KeyHeld:
            SetKeyHeld(in.key, in.held);
            break;
        case DriverInput::Kind::PointerDown:
            PointerDown(in.value.x, in.value.y);
            break;
        case DriverInput::Kind::PointerMove:
            PointerMove(in.value.x, in.value.y);
            break;
        case DriverInput::Kind::PointerUp:
            PointerUp(in.value.x, in.value.y);
            break;
        case DriverInput::Kind::AxisOverride:
            SetAxisOverride(in.value.x, in.value.y);
            break;
        case DriverInput::Kind::ClearAxisOverride:
            ClearAxisOverride();
            break;
        case DriverInput::Kind::PadStick:
            SetPadStick(in.value);
            break;
    }
}

void InputState::SetPadStick(Vec2 value) {
    Heard({DriverInput::Kind::PadStick, Key::None, false, value});
    driverPad_ = Vec2(Clamp1(value.x), Clamp1(value.y));
}

void InputState::SetStick(Vec2 value, bool held) {
    stickHeld_ = held;
    stick_ = held ? Vec2(Clamp1(value.x), Clamp1(value.y)) : Vec2(0, 0);
}

bool InputState::GetKeyDown(Key key) const {
    return Valid(key) && downKeys_.test(size_t(key));
}

bool InputState::GetKey(Key key) const {
    // Counting downKeys_ makes a press without SetKeyHeld read as held for its one frame.
    return Valid(key) && (heldKeys_.test(size_t(key)) || downKeys_.test(size_t(key)));
}

Vec2 InputState::KeyAxes() const {
    auto held = [this](Key a, Key b) { return GetKey(a) || GetKey(b); };
    Vec2 v{float(held(Key::D, Key::RightArrow)) - float(held(Key::A, Key::LeftArrow)),
           float(held(Key::W, Key::UpArrow)) - float(held(Key::S, Key::DownArrow))};
    // Diagonals would otherwise run faster than straight moves.
    if (v.x != 0 && v.y != 0) v *= 0.70710678f;
    // Asked of the keys, not of v: A and D together give v.x = 0 but still count as steering, so
    // the pad does not take over.
    const bool anyKey = held(Key::D, Key::RightArrow) || held(Key::A, Key::LeftArrow) ||
                        held(Key::W, Key::UpArrow) || held(Key::S, Key::DownArrow);
    return anyKey ? v : pad_;
}

Vec2 InputState::axes() const {
    if (override_) return *override_;
    if (stickHeld_) return stick_;
    return KeyAxes();
}

float InputState::GetAxis(std::string_view name) const {
    if (name == "Horizontal") return axes().x;
    if (name == "Vertical") return axes().y;
    return 0;
}

void InputState::Step(Stage stage) {
    if (stage != Stage::BeginFrame) return;

    // Keys: presses fed since the last frame are this frame's; held keys as the driver last said.
    downKeys_ = pendingDown_;
    // Without this reset a press would repeat on every later frame; driverHeld_ is copied and
    // kept, as it lasts until the driver changes it.
    pendingDown_.reset();
    heldKeys_ = driverHeld_;
    pad_ = driverPad_;

    // Pointer: take at most one lift and then one touch; a lift that follows the touch waits a frame.
    down_ = up_ = false;
    // An event that cannot fit this frame stays at the head, and all behind it wait too, keeping
    // order. Down, Up, Down, Up fed in one gap gives a touch on frame 1, a lift then a touch on
    // frame 2, and the last lift on frame 3.
    while (queueCount_ > 0) {
        const PointerEvent& e = queue_[queueHead_];
        if (e.kind == PointerEventKind::Down) {
            // A second touch in the same frame would overwrite downPosition_ and lose the first.
            if (down_) break;
            down_ = held_ = true;
            downPosition_ = e.position;
        } else if (e.kind == PointerEventKind::Up) {
            if (up_ || down_) break;
            up_ = true;
            held_ = false;
            upPosition_ = e.position;
        }
        // Set by each event taken, moves included, so the position matches the last one consumed,
        // not one still waiting.
        position_ = e.position;
        queueHead_ = (queueHead_ + 1) % kQueueSize;
        --queueCount_;
    }
}

}  // namespace pf
