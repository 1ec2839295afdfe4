#pragma once
// The user-interface toolkit: canvas, rectangle layout, images, texts, buttons, toggles, sliders, the
// on-screen joystick, and the event system that turns pointer presses into clicks.
//
// Everything here is data plus layout and hit testing, so it runs headless; the desktop front end draws it.
//
// Coordinates. A root Canvas puts its object at the screen's centre (its pivot) with a uniform scale of
// `scaleFactor()` screen pixels per canvas unit, so the world position of any object under it is its
// position in screen pixels (origin bottom-left, y up, z unused) and a canvas unit is a pixel of the
// reference resolution. World-space tweens of UI objects therefore move them in screen pixels.
//
// Layout. A RectTransform sits beside the object's Transform and keeps it placed: its local position is
// the anchor reference point inside the parent's rectangle plus `anchoredPosition`. The Transform stays the
// truth for where the object is: moving it (a tween, SetPosition) moves `anchoredPosition` with it, and when
// the parent's rectangle changes (the screen resized) the object keeps its `anchoredPosition`. Local scale
// comes from the Transform; rotation is ignored by the layout (rectangles are axis-aligned on screen).
// Layout is refreshed at Stage::BeginFrame for active objects, on activation, and on demand by
// ScreenRect / anchoredPosition / SetAnchoredPosition.
//
// Draw order (and so hit order): canvases by `sortingOrder`, then in the order they were enabled; within a
// canvas depth-first in hierarchy order, a parent under its children and later siblings on top.
//
// Units: screen points in pixels (origin bottom-left); sizes and positions under a canvas in canvas units
// (pixels of the reference resolution); fractions of a rectangle from 0 to 1; colours 0..1 per channel;
// durations in seconds. The limits quoted below are the ones the content loader holds authored values to.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace pf {

class Sprite;  // a picture in a texture, owned by the resource store
class InputState;
class Canvas;
class Graphic;
class Image;
class Selectable;
class FloatingJoystick;
template <class T>
class TypeInfoBuilder;

// An axis-aligned rectangle in screen pixels (origin bottom-left).
struct UIRect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// Listeners of a widget event (a click, a new value).
//
// Listeners are std::function objects: adding one may allocate, so listeners are added at start-up (or
// when a screen is set up), never per frame; invoking allocates nothing. A listener may add or remove
// listeners of the event it is called from: the running invocation goes on with the listeners it started
// with, and the change applies from the next one.
template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;

    UIEvent() = default;
    UIEvent(const UIEvent&) = delete;
    UIEvent& operator=(const UIEvent&) = delete;

    void AddListener(Listener listener) {
        if (listener) listeners_.push_back(std::make_unique<Listener>(std::move(listener)));
    }
    void RemoveAllListeners() {
        if (invoking_ > 0)
            removed_ = listeners_.size();
        else
            listeners_.clear();
    }
    size_t listenerCount() const { return listeners_.size() - removed_; }

    void Invoke(Args... args) {
        // Listeners live behind unique_ptr, so one added during the loop cannot move the one being called.
        const size_t first = removed_;
        const size_t end = listeners_.size();
        ++invoking_;
        for (size_t i = first; i < end; ++i) (*listeners_[i])(args...);
        if (--invoking_ == 0 && removed_ > 0) {
            listeners_.erase(listeners_.begin(), listeners_.begin() + std::ptrdiff_t(removed_));
            removed_ = 0;
        }
    }

private:
    std::vector<std::unique_ptr<Listener>> listeners_;
    size_t removed_ = 0;  // leading entries cleared during an invocation, erased when it ends
    int invoking_ = 0;
};

// Lays out its object's rectangle inside the parent's. Sizes and positions in canvas units.
class RectTransform final : public Component {
public:
    // Authored fields, for the content loader (ui_types.cpp).
    static void Reflect(TypeInfoBuilder<RectTransform>& b);
    RectTransform() { moments = 0; }

    // Fractions of the parent's rectangle, (0, 0) bottom-left to (1, 1) top-right. Equal min and max pin a
    // point; different ones stretch the rectangle with the parent.
    // [Units: fractions of the parent's size] [Limit: -10..10; 0..1 stays inside the parent]
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    // The point of this rectangle that the position refers to, as a fraction of its size. [Limit: -10..10]
    Vec2 pivot{0.5f, 0.5f};
    // Size beyond the stretch of the anchors (the whole size when the anchors meet). [Units: canvas units]
    // [Limit: -100000..100000; a negative size shrinks a stretched rectangle]
    Vec2 sizeDelta{100, 100};

    // Offset of the pivot from the anchor reference point. [Units: canvas units] [Limit: finite; asserted]
    Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 position);
    // The rectangle's size (sizeDelta plus the anchors' share of the parent's size). [Units: canvas units]
    Vec2 RectSize() const;
    // The rectangle on screen, through every parent up to the canvas (scales included). [Units: pixels]
    UIRect ScreenRect() const;
    // True when `screenPoint` lies inside the rectangle as transformed to the screen.
    bool ContainsScreenPoint(Vec2 screenPoint) const;
    // The parent's RectTransform, or nullptr.
    RectTransform* ParentRect() const;

    // The first placement (on waking, or the first query) goes by anchoredPosition and overwrites the
    // Transform's local x and y; from then on the two follow each other.
    void Awake() override { SyncChain(); }
    void OnEnable() override { SyncChain(); }

private:
    friend class Canvas;
    friend class UIEventSystem;
    // Brings this rectangle up to date with its parent's (which must be up to date).
    void Sync(const RectTransform* parent) const;
    void SyncChain() const;

    mutable Vec2 anchoredPosition_{0, 0};
    mutable Vec2 size_{100, 100};   // from the last sync
    mutable Vec2 lastRef_{0, 0};    // anchor reference point used by the last sync
    mutable Vec2 lastLocal_{0, 0};  // local position written by the last sync
    mutable ObjectId lastParent_{};
    mutable bool placed_ = false;
};

// The root of a screen-space user interface. Needs a RectTransform on its object (added at Awake when
// missing). A root canvas sits at the scene's root.
//
// Scaling, as common engines' canvas scaler with "match width or height": the scale is
//   2 ^ lerp(log2(screenW / referenceW), log2(screenH / referenceH), matchWidthOrHeight)
// so at 0.5 a screen twice as tall but as wide as the reference scales by sqrt(2); an exact multiple of the
// reference scales by that multiple. The canvas's size in canvas units is the screen size over the scale.
class Canvas final : public Component {
public:
    // Authored fields, for the content loader (ui_types.cpp).
    static void Reflect(TypeInfoBuilder<Canvas>& b);
    Canvas() { moments = 0; }

    // Portrait phone. [Units: pixels] [Limit: > 0; anything else counts as 1080x1920]
    Vec2 referenceResolution{1080, 1920};
    // 0 matches the width, 1 the height. [Limit: 0..1, clamped]
    float matchWidthOrHeight = 0.5f;
    // Higher draws (and is hit) on top of lower. [Limit: -32768..32767]
    int sortingOrder = 0;

    // Screen pixels per canvas unit. [Units: pixels per canvas unit, > 0]
    float scaleFactor() const;
    // Size of the canvas. [Units: canvas units]
    Vec2 size() const;
    // A canvas whose parent has no RectTransform; a nested canvas lays out as a plain rectangle.
    bool isRootCanvas() const;

    static float ScaleFor(Vec2 screen, Vec2 reference, float match);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RectTransform;
    void Place(const RectTransform& rect) const;
};

// Something drawn in a rectangle: the base of Image and Text.
class Graphic : public Component {
public:
    Graphic() { moments = 0; }

    Color color{1, 1, 1, 1};  // [Limit: 0..1 per channel]
    // Whether presses can land on it. A hit graphic takes the press even without a button: it blocks
    // whatever lies below.
    bool raycastTarget = true;
    // Take presses even while fully transparent (an invisible input blocker). Without it a graphic of
    // alpha 0 lets presses through.
    bool blocker = false;
    // Multiplied into the colour by a Selectable's look (normal, pressed, disabled); not authored.
    Color tint{1, 1, 1, 1};

    // The colour to draw: color times tint.
    Color DrawColor() const {
        return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
    }
    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    // Whether a press at this point would land on this graphic (ignoring what lies above it).
    bool IsRaycastHit(Vec2 screenPoint) const;
    bool CanBeHit() const;
};

enum class ImageType : uint8_t { Simple, Filled };
enum class FillMethod : uint8_t { Horizontal, Vertical, Radial360 };
// fillOrigin values per method.
enum FillOrigin : int {
    kOriginLeft = 0,
    kOriginRight = 1,  // Horizontal
    kOriginBottom = 0,
    kOriginTop = 1,  // Vertical
    kOrigin360Bottom = 0,
    kOrigin360Right = 1,
    kOrigin360Top = 2,
    kOrigin360Left = 3,  // Radial360
};

// The visible part of a filled image, in the unit square of its rectangle ((0, 0) bottom-left).
// Horizontal and Vertical give a rectangle (4 points, counter-clockwise from bottom-left). Radial360 gives
// a fan: point 0 is the centre, the rest run along the border from the start edge in the fill direction
// (a triangle fan from point 0 draws it); a full fill gives the whole square as 4 points.
struct FillShape {
    std::array<Vec2, 8> points{};
    int count = 0;
    bool fan = false;
};
// `amount` is clamped to [0, 1] (NaN counts as 0); an unknown origin counts as 0.
FillShape ComputeFillShape(FillMethod method, int origin, float amount, bool clockwise);

class Image final : public Graphic {
public:
    // Authored fields, for the content loader (ui_types.cpp).
    static void Reflect(TypeInfoBuilder<Image>& b);
    std::shared_ptr<const Sprite> sprite;  // none: a plain rectangle of `color`
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;  // see FillOrigin [Limit: 0..3; Horizontal and Vertical use 0..1]
    // Share shown when Filled. [Limit: 0..1; drawn clamped]
    float fillAmount = 1;
    bool fillClockwise = true;
    // Draw the sprite at its own aspect ratio, centred in the rectangle (the hit area stays the rectangle).
    bool preserveAspect = false;

    FillShape Shape() const;
};

// One piece of a label: text, or a sprite of the label's sprite set.
struct TextRun {
    enum class Kind : uint8_t { Text, Sprite };
    Kind kind = Kind::Text;
    std::string_view text;  // Kind::Text: points into the parsed string, valid while it is unchanged
    int sprite = -1;        // Kind::Sprite: index into the sprite set
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Splits `text` at inline sprite tags into runs, in order, into `out` (cleared first; reuse one vector and
// nothing is allocated once it has grown). Recognised tags: "<sprite=N>" and "<sprite index=N>", N a
// decimal of 1 to 6 digits, optionally in double quotes, "sprite" in any case. Anything else, broken tags
// included, stays literal text. Empty text pieces are left out.
void ParseSpriteMarkup(std::string_view text, std::vector<TextRun>& out);

enum class TextAlignment : uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Text final : public Graphic {
public:
    // Authored fields, for the content loader (ui_types.cpp).
    static void Reflect(TypeInfoBuilder<Text>& b);
    // Labels let presses through unless told otherwise: a label over a button still works through the
    // button (presses go up to the nearest widget), and one over the play area must not block the stick.
    Text() { raycastTarget = false; }

    std::string text;
    int fontSize = 36;  // [Units: canvas units] [Limit: 1..1000]
    TextAlignment alignment = TextAlignment::UpperLeft;
    // The sprite set that "<sprite=N>" indexes.
    std::vector<std::shared_ptr<const Sprite>> sprites;
    // A rim of `outlineColor` round every glyph, `outlineWidth` canvas units wide, so a label over the busy
    // board stays readable. [Units: canvas units] [Limit: 0..100; 0 or a clear colour draws none]
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;

    // The sprite for a tag's index, or nullptr when outside the set (the renderer draws nothing for it).
    const Sprite* SpriteAt(int index) const;
    void Runs(std::vector<TextRun>& out) const { ParseSpriteMarkup(text, out); }
};

// The base of widgets that take presses: the interactable flag and its look on a target image.
class Selectable : public Component {
public:
    // The look is applied in LateUpdate, so writing `interactable` directly shows by the next drawing.
    Selectable() { moments = kLateUpdate; }

    enum class Transition : uint8_t { None, ColorTint };

    // A widget that is not interactable takes presses (nothing below it gets them) but does nothing.
    bool interactable = true;
    Transition transition = Transition::ColorTint;
    // The image that shows the look; defaults to the Image on this object.
    Ref<Image> targetGraphic;
    // Tints of the target image for each look. [Limit: 0..1 per channel]
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};

    // Sets the flag and shows its look at once.
    void SetInteractable(bool value);
    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
    bool isPressed() const { return pressed_; }
    // What a completed press does, when interactable (scripts call this to press a widget by name).
    void Click();
    // A completed press while not interactable: the widget may answer that it refuses (a purchase the money
    // does not reach). Nothing else happens.
    UIEvent<> onRefused;

    void Awake() override;
    void OnEnable() override { ApplyLook(); }
    void OnDisable() override;
    void LateUpdate() override { ApplyLook(); }

protected:
    virtual void OnClick() = 0;

private:
    friend class UIEventSystem;
    void SetPressed(bool pressed);
    void ApplyLook();
    bool pressed_ = false;
};

class Button final : public Selectable {
public:
    // Authored fields, for the content loader (ui_types.cpp).
    static void Reflect(TypeInfoBuilder<Button>& b);
    UIEvent<> onClick;

protected:
    void OnClick() override { onClick.Invoke(); }
};

class Toggle final : public Selectable {
public:
    // Authored fields, for the content loader (ui_types.cpp).
    static void Reflect(TypeInfoBuilder<Toggle>& b);
    // Sets the value; listeners hear it only when it changes.
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    bool isOn() const { return isOn_; }

    UIEvent<bool> onValueChanged;
    // Shown (enabled) while on; optional.
    Ref<Image> graphic;

    void Awake() override;

protected:
    void OnClick() override { SetIsOn(!isOn_); }

private:
    void ShowGraphic();
    bool isOn_ = true;
};

// A value in a range shown by a fill. Display only: it is not dragged.
class Slider final : public Component {
public:
    // Authored fields, for the content loader (ui_types.cpp).
    static void Reflect(TypeInfoBuilder<Slider>& b);
    Slider() { moments = 0; }

    enum class Direction : uint8_t { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    // The range; either may be the larger. [Limit: -1e9..1e9]
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;  // values round to whole numbers
    Direction direction = Direction::LeftToRight;
    // The fill: a Filled image gets fillAmount; any other has its rectangle's anchors stretched along the
    // direction (put it under a rectangle the size of the bar).
    Ref<Image> fillImage;
    UIEvent<float> onValueChanged;

    // Clamped to [minValue, maxValue] (rounded with wholeNumbers); NaN is ignored. Listeners hear changes.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float value() const;
    // Position of the value in the range, 0..1 (0 when the range is empty).
    float normalizedValue() const;

    void Awake() override { UpdateVisuals(); }
    void OnEnable() override { UpdateVisuals(); }

private:
    float Clamp(float v) const;
    void UpdateVisuals();
    float value_ = 0;
};

// A joystick that appears where a finger lands in the lower part of the screen and steers the axes
// "Horizontal" and "Vertical" while the finger stays down (see Input).
//
// A press grabs it when it lands in the lowest `activeArea` share of the screen's height, on no UI
// raycast target (or on one belonging to the joystick itself). The background then centres on the press,
// the handle follows the finger up to the background's radius, and the output is the offset over the
// radius, clamped to length 1 and zero inside the dead zone. Lifting the finger hides the background and
// zeroes the output. The event system drives it at Stage::BeginFrame, before any game code runs.
class FloatingJoystick final : public Component {
public:
    // Authored fields, for the content loader (ui_types.cpp).
    static void Reflect(TypeInfoBuilder<FloatingJoystick>& b);
    FloatingJoystick() { moments = 0; }

    Ref<RectTransform> background;  // the ring; its half width on screen is the radius
    Ref<RectTransform> handle;      // the knob
    // Output below this length (a share of the radius) is zero. [Limit: 0..1]
    float deadZone = 0.1f;
    // How far the knob travels, as a share of the radius. [Limit: 0..10]
    float handleRange = 1;
    // Share of the screen height, from the bottom, where a press grabs the stick. [Limit: 0..1]
    float activeArea = 0.6f;

    // The stick's output, each axis -1..1, length at most 1.
    Vec2 Direction() const { return output_; }
    float Horizontal() const { return output_.x; }
    float Vertical() const { return output_.y; }
    bool isHeld() const { return held_; }
    // Radius: half the background's width on screen, or a tenth of the screen width without a background.
    // [Units: pixels]
    float RadiusPixels() const;
    bool InActiveArea(Vec2 screenPoint) const;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UIEventSystem;
    void Grab(Vec2 screenPoint, InputState& input);
    void Drag(Vec2 screenPoint, InputState& input);
    void Release(InputState& input);
    void Hide();

    Vec2 center_{0, 0};
    Vec2 output_{0, 0};
    bool held_ = false;
};

// The engine service that lays out canvases and delivers pointer presses, at Stage::BeginFrame right after
// input. A press goes to the topmost raycast target under the pointer and from there up the hierarchy to
// the nearest active widget (button, toggle or joystick). A button or toggle clicks when the pointer lifts
// over the same widget it went down on (dragging off cancels); a non-interactable one, and a target with no
// widget above it (the full-screen blocker), swallow the press. A press on no target goes to a joystick.
class UIEventSystem final : public Service {
public:
    explicit UIEventSystem(Engine& engine);
    static UIEventSystem& Current() { return Engine::Current().Get<UIEventSystem>(); }

    // True when the pointer's current position is over a raycast target, for game code that must not react
    // to presses meant for the interface.
    static bool IsPointerOverUI();

    // The topmost graphic a press at `screenPoint` lands on, or nullptr. Refreshes the layout first. The
    // pointer is valid until the end of the frame. [Units: pixels] [Limit: finite; asserted]
    Graphic* Raycast(Vec2 screenPoint);
    // The widget currently held down, if any.
    Selectable* pressed() const { return pressed_.Get(); }
    // Brings every active rectangle under the root canvases up to date.
    void UpdateLayout();
    // The enabled root canvases in draw order, bottom first (presses hit them in the reverse order), into
    // `out` (cleared first; nothing is allocated once it has grown).
    void RootCanvasesInDrawOrder(std::vector<Canvas*>& out);

    void Step(Stage stage) override;

    // Canvases and joysticks announce themselves while enabled.
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(const Canvas& canvas);
    void AddJoystick(FloatingJoystick& joystick);
    void RemoveJoystick(const FloatingJoystick& joystick);

private:
    void GatherLayout(Transform& node, const RectTransform* parentRect);
    static Graphic* HitNode(Transform& node, const Mat4& parentWorld, Vec2 screenPoint);
    static Component* WidgetFor(GameObject& object);
    void SortCanvases();
    Graphic* HitTest(Vec2 screenPoint);
    void Press(Vec2 screenPoint);
    void Lift(Vec2 screenPoint);

    InputState& input_;
    Scene& scene_;
    std::vector<Ref<Canvas>> canvases_;
    // Every active rectangle under the root canvases with the rectangle it is laid out in (null under a
    // node without one), parents first: the tree's walk, kept while the scene's structure and activity
    // stamps and the canvas list stay as they were when it was made.
    struct LayoutEntry {
        const RectTransform* rect;
        const RectTransform* parent;
    };
    std::vector<LayoutEntry> layout_;
    uint64_t layoutStructure_ = 0, layoutActivity_ = 0;
    uint64_t canvasEdits_ = 1, layoutCanvasEdits_ = 0;  // unequal: the first layout walks the tree
    std::vector<Ref<FloatingJoystick>> joysticks_;
    Ref<Selectable> pressed_;
    Ref<FloatingJoystick> grabbed_;
};

// Tweens of widgets, next to the builders of tween.h. Durations in seconds.
// The alpha of the image's colour to `alpha`.
Tween DOFade(Image& target, float alpha, float duration);
// The slider's value to `value` through SetValue, so it is clamped and listeners hear each step; with
// `snapping` every step is a whole number.
Tween DOValue(Slider& target, float value, float duration, bool snapping = false);

// Registers the widgets above for the content loader (called by RegisterEngineTypes).
void RegisterUITypes();

}  // namespace pf
