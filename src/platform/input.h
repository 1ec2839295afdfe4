#pragma once
// Input: keys, the primary pointer and the two movement axes.
//
// The driver (headless runner or window) feeds events into the `InputState` service between frames; at
// Stage::BeginFrame the service turns them into this frame's state, which game code reads through the
// `Input` facade for the rest of the frame. So every event shows on the frame after it was fed, and a
// state never changes in the middle of a frame.
//
// Pointer positions are in screen pixels with the origin at the bottom-left corner, y up (the front end
// flips window coordinates). Only the primary pointer is modelled: with `multiTouchEnabled` off the front
// end forwards the first finger only; with it on it still forwards one pointer (the game needs no more).
//
// Axes "Horizontal" and "Vertical" are in [-1, 1], from the first of these that applies:
//   1. a script's override (SetAxisOverride), until cleared;
//   2. the on-screen joystick while a finger holds it (FloatingJoystick, in ui.h), dead zone included;
//   3. the keys held: D / right arrow +1 and A / left arrow -1 horizontally, W / up arrow +1 and
//      S / down arrow -1 vertically; opposite keys cancel, and a diagonal is normalised to length 1;
//   4. while no steering key is held, a gamepad's left stick (SetPadStick), as the driver reports it.
// Values are raw: no smoothing, so releasing a key gives 0 at once.
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/engine.h"
#include "platform/math.h"

namespace pf {

enum class Key : uint8_t {
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Escape,
    Space,
    Return,
    Backspace,
    Tab,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

// "A", "Escape", "UpArrow", "F3", ... ; KeyFromName is case-insensitive and answers nothing for an unknown
// name (scripts name keys).
std::string_view KeyName(Key key);
std::optional<Key> KeyFromName(std::string_view name);

// One call a driver made on the input service between frames, as a value: what a recording keeps and a
// playback feeds back through Apply.
struct DriverInput {
    enum class Kind : uint8_t {
        PressKey,
        KeyHeld,
        PointerDown,
        PointerMove,
        PointerUp,
        AxisOverride,
        ClearAxisOverride,
        PadStick
    };
    Kind kind = Kind::PressKey;
    Key key = Key::None;  // PressKey, KeyHeld
    bool held = false;    // KeyHeld
    Vec2 value{0, 0};     // pointer pixels (origin bottom-left), the override's or the pad stick's axes
};

// The engine service holding input state. Made on first use; steps first at Stage::BeginFrame.
class InputState final : public Service {
public:
    explicit InputState(Engine& engine);
    static InputState& Current() { return Engine::Current().Get<InputState>(); }

    // --- driver side: call between frames -----------------------------------------------------------
    // A key press: GetKeyDown holds on the next frame only. Pair with SetKeyHeld for a key kept down.
    void PressKey(Key key);
    // The key's held state from the next frame on.
    void SetKeyHeld(Key key, bool held);
    // The primary pointer touches down / moves / lifts, in pixels (origin bottom-left). A down while the
    // pointer is already down counts as a move; an up while it is not down is ignored. A lift fed after a
    // touch in the same gap between frames is delivered one frame later, so every press is seen held for
    // at least one frame.
    void PointerDown(float x, float y);
    void PointerMove(float x, float y);
    void PointerUp(float x, float y);
    void PointerUp();  // where the pointer last was
    // Axes forced by a script, each clamped to [-1, 1]; `z` feeds "Vertical".
    void SetAxisOverride(float x, float z);
    void ClearAxisOverride();
    // A gamepad's left stick from the next frame on, x right and y up, each clamped to [-1, 1]; the driver
    // applies the dead zone. Steering keys held win over it.
    void SetPadStick(Vec2 value);
    // The on-screen joystick's output; `held` false hands the axes back to the keys.
    void SetStick(Vec2 value, bool held);
    // The driver-side call `input` stands for.
    void Apply(const DriverInput& input);
    // Hears every driver-side call above except SetStick (the game's own joystick), in order, as it is
    // made; an empty function stops listening. The listener must not call back into this service.
    void SetListener(std::function<void(const DriverInput&)> listener) { listener_ = std::move(listener); }

    // --- game side ------------------------------------------------------------------------------------
    bool GetKeyDown(Key key) const;             // pressed this frame
    bool GetKey(Key key) const;                 // held (or pressed this frame)
    bool pointerDown() const { return down_; }  // touched down this frame
    bool pointerUp() const { return up_; }      // lifted this frame; when both are set, the lift came first
    bool pointerHeld() const { return held_; }
    Vec2 pointerPosition() const { return position_; }
    Vec2 pointerDownPosition() const { return downPosition_; }
    Vec2 pointerUpPosition() const { return upPosition_; }
    // "Horizontal" or "Vertical"; 0 for any other name.
    float GetAxis(std::string_view name) const;
    Vec2 axes() const;  // (Horizontal, Vertical)
    bool stickHeld() const { return stickHeld_; }

    // Stored for the front end (see the header comment). Default true.
    bool multiTouchEnabled = true;

    void Step(Stage stage) override;

private:
    using Keys = std::bitset<size_t(Key::Count)>;
    static bool Valid(Key key) { return key > Key::None && key < Key::Count; }
    Vec2 KeyAxes() const;

    enum class PointerEventKind : uint8_t { Down, Move, Up };
    struct PointerEvent {
        PointerEventKind kind;
        Vec2 position;
    };
    void Push(PointerEventKind kind, Vec2 position);

    // Fed by the driver, applied at BeginFrame.
    Keys pendingDown_, driverHeld_;
    static constexpr size_t kQueueSize = 32;
    std::array<PointerEvent, kQueueSize> queue_{};
    size_t queueHead_ = 0, queueCount_ = 0;
    bool driverPointerHeld_ = false;
    Vec2 driverPad_{0, 0}, pad_{0, 0};
    Vec2 driverPosition_{0, 0};

    // This frame's state.
    Keys downKeys_, heldKeys_;
    bool down_ = false, up_ = false, held_ = false;
    Vec2 position_{0, 0}, downPosition_{0, 0}, upPosition_{0, 0};

    void Heard(const DriverInput& input) const {
        if (listener_) listener_(input);
    }
    std::function<void(const DriverInput&)> listener_;

    std::optional<Vec2> override_;
    Vec2 stick_{0, 0};
    bool stickHeld_ = false;
};

// Static view of the current engine's input, for game code.
class Input {
public:
    static bool GetKeyDown(Key key) { return InputState::Current().GetKeyDown(key); }
    static bool GetKey(Key key) { return InputState::Current().GetKey(key); }
    static float GetAxis(std::string_view name) { return InputState::Current().GetAxis(name); }
    // The primary pointer (a touch or the left mouse button); `button` other than 0 is never down.
    static bool GetMouseButtonDown(int button) { return button == 0 && InputState::Current().pointerDown(); }
    static bool GetMouseButton(int button) { return button == 0 && InputState::Current().pointerHeld(); }
    static bool GetMouseButtonUp(int button) { return button == 0 && InputState::Current().pointerUp(); }
    // Pixels, origin bottom-left.
    static Vec2 mousePosition() { return InputState::Current().pointerPosition(); }
    static bool multiTouchEnabled() { return InputState::Current().multiTouchEnabled; }
    static void SetMultiTouchEnabled(bool on) { InputState::Current().multiTouchEnabled = on; }
};

}  // namespace pf
