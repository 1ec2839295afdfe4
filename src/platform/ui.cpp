/*
 * Lays out anchored rectangles under screen-sized canvases and turns the pointer into clicks,
 * refusals and stick movement on them. At the start of a frame UIEventSystem::Step syncs the
 * rectangles parents first, then handles a lift, a press and a stick drag in that order. Hit tests
 * read the sizes that sync left behind, so layout has to be brought up to date before HitTest
 * runs. The getters of RectTransform sync their own chain of parents instead, so they can be
 * called at other times too. Root canvases map their units to pixels, which lets world positions
 * and screen points be compared directly.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/assert.h"
#include "platform/input.h"
#include "platform/screen.h"

namespace pf {

namespace {

Vec2 ScreenSize() {
    return {float(Screen::width()), float(Screen::height())};
}

// Scale applies first, then rotation, then translation, so the offset to the parent is not itself
// scaled or turned by this node.
Mat4 LocalMatrix(const Transform& t) {
    return glm::translate(Mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
           glm::scale(Mat4(1), t.localScale());
}

// Takes x and y at z = 0 and drops the resulting z and w without dividing, which is right for
// affine matrices only.
Vec2 Apply(const Mat4& m, Vec2 p) {
    const Vec4 r = m * Vec4(p.x, p.y, 0, 1);
    return {r.x, r.y};
}

float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// The rectangle [lo, hi] of a node's own space, put on screen by `world`, holds `p`. An affine map makes
// it a parallelogram, so the test is two barycentric ranges; a squashed one (scale 0) holds nothing.
bool QuadContains(const Mat4& world, Vec2 lo, Vec2 hi, Vec2 p) {
    const Vec2 a = Apply(world, lo);
    const Vec2 u = Apply(world, {hi.x, lo.y}) - a;
    const Vec2 v = Apply(world, {lo.x, hi.y}) - a;
    const float det = Cross(u, v);
    // Written as a negated comparison so that a NaN determinant is refused along with a tiny one.
    if (!(std::fabs(det) > 1e-12f)) return false;
    const Vec2 d = p - a;
    // Solves d = s * u + t * v by cross products. For a 200 x 100 box at the origin and p = (50,
    // 50), det is 20000, s = 5000 / 20000 = 0.25 and t = 10000 / 20000 = 0.5, so the point is
    // inside.
    const float s = Cross(d, v) / det;
    const float t = Cross(u, d) / det;
    constexpr float kEdge = 1e-6f;  // a press exactly on the border counts as inside
    return s >= -kEdge && s <= 1 + kEdge && t >= -kEdge && t <= 1 + kEdge;
}

// Only `s` is lowered, so `prefix` has to be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// Length of the sprite tag at the start of `t` (which starts with '<'), or 0 when there is none.
size_t MatchSpriteTag(std::string_view t, int& index) {
    // Accepts <sprite=3> and <sprite index=3>, in either letter case and with the number
    // optionally in double quotes. `index` is written only on success. <sprite=12> gives index 12
    // and length 11.
    size_t p = 1;
    if (!StartsWithNoCase(t.substr(p), "sprite")) return 0;
    p += 6;
    if (p < t.size() && t[p] == '=') {
        ++p;
    } else {
        size_t q = p;
        while (q < t.size() && t[q] == ' ') ++q;
        // At least one space has to separate the tag name from its attribute, so <spriteindex=3>
        // stays plain text.
        if (q == p || !StartsWithNoCase(t.substr(q), "index=")) return 0;
        p = q + 6;
    }
    const bool quoted = p < t.size() && t[p] == '"';
    if (quoted) ++p;
    size_t d = p;
    int value = 0;
    // Reads up to seven digits although six are the limit: the seventh shows that the number is
    // too long, and seven digits still fit an int without overflow.
    while (d < t.size() && d - p < 7 && std::isdigit(static_cast<unsigned char>(t[d]))) {
        value = value * 10 + (t[d] - '0');
        ++d;
    }
    if (d == p || d - p > 6) return 0;
    if (quoted) {
        if (d >= t.size() || t[d] != '"') return 0;
        ++d;
    }
    if (d >= t.size() || t[d] != '>') return 0;
    index = value;
    return d + 1;
}

// The point where a ray from the centre of the unit square meets its border. Dividing by the
// larger component stretches the direction until it touches a side: 0 degrees gives (1, 0.5) and
// 45 degrees gives (1, 1).
Vec2 BorderPoint(float degrees) {
    const float r = glm::radians(degrees);
    const Vec2 d{std::cos(r), std::sin(r)};
    const float t = 0.5f / std::max(std::fabs(d.x), std::fabs(d.y));
    return Vec2(0.5f) + d * t;
}

float Wrap360(float degrees) {
    // fmod keeps the sign of its input, so -45 stays -45 here and becomes 315 below.
    float w = std::fmod(degrees, 360.f);
    return w < 0 ? w + 360.f : w;
}

}  // namespace

// --- RectTransform ------------------------------------------------------------------------------------

RectTransform* RectTransform::ParentRect() const {
    // Looks at the direct parent only. A plain Transform in between cuts the chain, and the rect
    // below it is laid out as if it had no parent rect.
    Transform* p = transform().parent();
    return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

// Syncs from the topmost rect down, because a rect's size and reference point are computed from
// its parent's finished size_. The cost grows with the depth of the chain.
void RectTransform::SyncChain() const {
    const RectTransform* parent = ParentRect();
    if (parent) parent->SyncChain();
    Sync(parent);
}

void RectTransform::Sync(const RectTransform* parent) const {
    // A Canvas takes its size from the screen only at the top of a chain; one nested under another
    // rect is laid out like an ordinary rect.
    if (!parent)
        if (const Canvas* canvas = GetComponent<Canvas>()) {
            canvas->Place(*this);
            return;
        }
    const Vec2 parentSize = parent ? parent->size_ : Vec2(0);
    const Vec2 parentMin = parent ? -parent->pivot * parentSize : Vec2(0);
    // Anchors are fractions of the parent. With a parent 200 wide, anchors 0 to 1 and sizeDelta.x
    // = -20, the width is 180; with both anchors equal the parent adds nothing and sizeDelta is
    // the size.
    size_ = sizeDelta + (anchorMax - anchorMin) * parentSize;
    // The anchor point in the parent's own space, whose origin is the parent's pivot. For a 200
    // wide parent with pivot 0.5, parentMin.x is -100, so an anchor of 1 gives 100.
    const Vec2 ref = parentMin + parentSize * (anchorMin + (anchorMax - anchorMin) * pivot);

    Transform& t = transform();
    const Vec3 lp = t.localPosition();
    const Vec2 local(lp.x, lp.y);
    const ObjectId parentId = t.parent() ? t.parent()->Id() : ObjectId{};
    // On the first sync anchoredPosition_ wins over whatever local position the Transform had.
    // Afterwards a change made through the Transform is folded back into it, so moving the object
    // directly is not undone by layout.
    if (placed_) {
        if (!(parentId == lastParent_))
            anchoredPosition_ = local - ref;  // reparented: where it now is counts, as after SetParent
        else if (local != lastLocal_)
            anchoredPosition_ = local - lastRef_;  // moved through the Transform since the last sync
    }
    // When the parent has resized, `ref` has moved while the anchored offset stays the same, which
    // is what keeps a rect attached to its anchor. A move from outside was measured against the
    // old reference above for the same reason.
    const Vec2 placed = ref + anchoredPosition_;
    if (placed != local) t.SetLocalPosition({placed.x, placed.y, lp.z});
    lastRef_ = ref;
    lastLocal_ = placed;
    lastParent_ = parentId;
    placed_ = true;
}

Vec2 RectTransform::anchoredPosition() const {
    SyncChain();
    return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(Vec2 position) {
    PF_ASSERT(std::isfinite(position.x) && std::isfinite(position.y), "an anchored position is finite");
    // Brings lastRef_ up to date before it is used below, and absorbs an earlier move through the
    // Transform so that it cannot override the new position later.
    SyncChain();
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) return;
    if (!ParentRect() && GetComponent<Canvas>()) return;  // a root canvas is placed by the screen
    anchoredPosition_ = position;
    const Vec2 placed = lastRef_ + position;
    Transform& t = transform();
    t.SetLocalPosition({placed.x, placed.y, t.localPosition().z});
    // Recorded so the next Sync does not take this write for a move from outside.
    lastLocal_ = placed;
}

Vec2 RectTransform::RectSize() const {
    SyncChain();
    return size_;
}

// The axis-aligned box around the four transformed corners. For a rotated rect it is larger than
// the rect itself, so use ContainsScreenPoint to test a point.
UIRect RectTransform::ScreenRect() const {
    SyncChain();
    const Mat4 world = transform().localToWorldMatrix();
    const Vec2 lo = -pivot * size_;
    const Vec2 hi = (Vec2(1) - pivot) * size_;
    const Vec2 corners[4] = {Apply(world, lo), Apply(world, {hi.x, lo.y}), Apply(world, hi),
                             Apply(world, {lo.x, hi.y})};
    UIRect r{corners[0], corners[0]};
    for (const Vec2& c : corners) {
        r.min = glm::min(r.min, c);
        r.max = glm::max(r.max, c);
    }
    return r;
}

bool RectTransform::ContainsScreenPoint(Vec2 screenPoint) const {
    SyncChain();
    return QuadContains(transform().localToWorldMatrix(), -pivot * size_, (Vec2(1) - pivot) * size_,
                        screenPoint);
}

// --- Canvas -------------------------------------------------------------------------------------------

float Canvas::ScaleFor(Vec2 screen, Vec2 reference, float match) {
    // A zero, negative or non-finite reference would break the divisions and logarithms below, so
    // a default replaces it; the screen is kept to at least one pixel per axis for the same
    // reason.
    if (!(reference.x > 0 && reference.y > 0) || !std::isfinite(reference.x) || !std::isfinite(reference.y))
        reference = {1080, 1920};
    match = std::isfinite(match) ? std::clamp(match, 0.f, 1.f) : 0.5f;
    screen = glm::max(screen, Vec2(1));
    // Blending in log space makes a screen twice as wide and half as tall come out at scale 1.
    const float logW = std::log2(screen.x / reference.x);
    const float logH = std::log2(screen.y / reference.y);
    // With match 0 only the width counts, with match 1 only the height. A 1080 x 2400 screen
    // against 1080 x 1920 at match 0.5 has ratios 1 and 1.25, giving sqrt(1.25), about 1.118.
    return std::exp2(logW + (logH - logW) * match);
}

float Canvas::scaleFactor() const {
    return ScaleFor(ScreenSize(), referenceResolution, matchWidthOrHeight);
}

Vec2 Canvas::size() const {
    return ScreenSize() / scaleFactor();
}

// Must agree with ParentRect: a canvas counts as root exactly when Sync would hand its rect to
// Place.
bool Canvas::isRootCanvas() const {
    Transform* p = transform().parent();
    return !p || !p->gameObject().GetComponent<RectTransform>();
}

// Fills the screen with the rect and overwrites the canvas's position, rotation and scale on each
// sync, so edits to them do not last. The size is in canvas units, and the scale turns those into
// pixels.
void Canvas::Place(const RectTransform& rect) const {
    const Vec2 screen = ScreenSize();
    const float scale = scaleFactor();
    rect.size_ = screen / scale;
    Transform& t = transform();
    // The rect starts pivot * screen pixels before its pivot, so this offset puts its lower corner
    // on the parent's origin whatever the pivot is.
    t.SetLocalPosition({screen.x * rect.pivot.x, screen.y * rect.pivot.y, 0});
    t.SetLocalRotation(Quat(1, 0, 0, 0));
    t.SetLocalScale(Vec3(scale));
    rect.lastParent_ = t.parent() ? t.parent()->Id() : ObjectId{};
    rect.placed_ = true;
}

void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
    UIEventSystem::Current().AddCanvas(*this);
}

void Canvas::OnDisable() {
    // With no current engine there is no canvas list left to leave, and asking for the service
    // would be wrong.
    if (!Engine::HasCurrent()) return;
    if (auto* events = Engine::Current().Find<UIEventSystem>()) events->RemoveCanvas(*this);
}

// --- Graphics -----------------------------------------------------------------------------------------

bool Graphic::CanBeHit() const {
    // Judged by the graphic's own colour, not its tint. An image faded to alpha 0 lets presses
    // through to what is behind it, unless it is a blocker.
    return raycastTarget && isActiveAndEnabled() && (color.a > 0 || blocker);
}

bool Graphic::IsRaycastHit(Vec2 screenPoint) const {
    const RectTransform* rt = rectTransform();
    return CanBeHit() && rt && rt->ContainsScreenPoint(screenPoint);
}

// Builds the filled part in unit coordinates, with y growing upwards. The straight methods give
// one quad. The radial one gives a fan of at most seven points: the centre, the start, up to four
// corners and the end. An amount of 0 or NaN returns the default shape.
FillShape ComputeFillShape(FillMethod method, int origin, float amount, bool clockwise) {
    FillShape shape;
    amount = std::isnan(amount) ? 0.f : std::clamp(amount, 0.f, 1.f);
    if (amount <= 0) return shape;
    auto rect = [&shape](Vec2 lo, Vec2 hi) {
        shape.points[0] = lo;
        shape.points[1] = {hi.x, lo.y};
        shape.points[2] = hi;
        shape.points[3] = {lo.x, hi.y};
        shape.count = 4;
        return shape;
    };
    switch (method) {
        case FillMethod::Horizontal:
            return origin == kOriginRight ? rect({1 - amount, 0}, {1, 1}) : rect({0, 0}, {amount, 1});
        case FillMethod::Vertical:
            return origin == kOriginTop ? rect({0, 1 - amount}, {1, 1}) : rect({0, 0}, {1, amount});
        case FillMethod::Radial360:
            break;
    }
    // A full turn would end on its own starting point, so the whole square is returned as a plain
    // quad instead.
    if (amount >= 1) return rect({0, 0}, {1, 1});

    // Start ray per origin, in degrees counter-clockwise from +x.
    static constexpr float kStart[4] = {270, 0, 90, 180};
    const float start = kStart[origin >= 0 && origin < 4 ? origin : 0];
    const float dir = clockwise ? -1.f : 1.f;
    const float sweep = amount * 360;
    // Example: origin 0, clockwise, amount 0.25 starts at 270 degrees and sweeps 90. Only the
    // corner at 225 degrees lies within the sweep, so the points are (0.5, 0.5), (0.5, 0), (0, 0)
    // and (0, 0.5): the lower left quarter.
    shape.fan = true;
    shape.points[0] = Vec2(0.5f);
    shape.points[1] = BorderPoint(start);
    shape.count = 2;
    // The corners passed on the way, in sweep order.
    float offsets[4];
    Vec2 corners[4];
    int n = 0;
    for (int k = 0; k < 4; ++k) {
        const float angle = 45.f + 90.f * float(k);
        // How far along the sweep this corner comes, in the direction of travel, whichever way
        // that is.
        const float offset = Wrap360(dir < 0 ? start - angle : angle - start);
        if (offset <= 0 || offset >= sweep) continue;
        // Insertion sort by offset: the loop meets the corners counter-clockwise from 45 degrees,
        // but the fan needs them in the order the sweep reaches them.
        int i = n++;
        for (; i > 0 && offsets[i - 1] > offset; --i) {
            offsets[i] = offsets[i - 1];
            corners[i] = corners[i - 1];
        }
        offsets[i] = offset;
        // k = 0 to 3 are the corners at 45, 135, 225 and 315 degrees: (1, 1), (0, 1), (0, 0) and
        // (1, 0).
        corners[i] = {k == 0 || k == 3 ? 1.f : 0.f, k < 2 ? 1.f : 0.f};
    }
    for (int i = 0; i < n; ++i) shape.points[size_t(shape.count++)] = corners[i];
    shape.points[size_t(shape.count++)] = BorderPoint(start + dir * sweep);
    return shape;
}

FillShape Image::Shape() const {
    if (type == ImageType::Simple) return ComputeFillShape(FillMethod::Horizontal, 0, 1, true);
    return ComputeFillShape(fillMethod, fillOrigin, fillAmount, fillClockwise);
}

// Splits "a<sprite=2>b" into the text "a", sprite 2 and the text "b". A '<' that opens no valid
// sprite tag stays in the text. The text runs are views into `text`, so its characters have to
// outlive `out`.
void ParseSpriteMarkup(std::string_view text, std::vector<TextRun>& out) {
    out.clear();
    size_t pieceStart = 0;
    size_t i = 0;
    while (i < text.size()) {
        int index = 0;
        const size_t len = text[i] == '<' ? MatchSpriteTag(text.substr(i), index) : 0;
        if (len == 0) {
            ++i;
            continue;
        }
        if (i > pieceStart) out.push_back({TextRun::Kind::Text, text.substr(pieceStart, i - pieceStart), -1});
        out.push_back({TextRun::Kind::Sprite, {}, index});
        i += len;
        pieceStart = i;
    }
    if (pieceStart < text.size()) out.push_back({TextRun::Kind::Text, text.substr(pieceStart), -1});
}

const Sprite* Text::SpriteAt(int index) const {
    return index >= 0 && size_t(index) < sprites.size() ? sprites[size_t(index)].get() : nullptr;
}

// --- Selectables --------------------------------------------------------------------------------------

void Selectable::SetInteractable(bool value) {
    interactable = value;
    ApplyLook();
}

// A click from code passes the same gate as a pointer click, but a refused one is silent:
// onRefused is raised by Lift only.
void Selectable::Click() {
    if (IsInteractable()) OnClick();
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Image>();
    ApplyLook();
}

void Selectable::OnDisable() {
    // Cleared so that a widget disabled while held does not come back with the pressed look.
    pressed_ = false;
    ApplyLook();
}

void Selectable::SetPressed(bool pressed) {
    pressed_ = pressed;
    ApplyLook();
}

void Selectable::ApplyLook() {
    Image* image = targetGraphic.Get();
    if (!image) return;
    // The look goes into tint, leaving the image's own colour alone. Disabled takes precedence
    // over pressed, and pressed over normal.
    if (transition == Transition::None)
        image->tint = {1, 1, 1, 1};
    else
        image->tint = !interactable ? disabledColor : pressed_ ? pressedColor : normalColor;
}

void Toggle::SetIsOn(bool value) {
    // Setting the current value again notifies nobody, which also ends the loop when a listener
    // writes the same value back. The state and the graphic are updated before listeners run, so
    // they see the new value.
    if (value == isOn_) return;
    isOn_ = value;
    ShowGraphic();
    onValueChanged.Invoke(value);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn_ = value;
    ShowGraphic();
}

void Toggle::Awake() {
    Selectable::Awake();
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (Image* g = graphic.Get()) g->SetEnabled(isOn_);
}

float Slider::Clamp(float v) const {
    // The bounds are ordered first because std::clamp requires low <= high; minValue may therefore
    // be the larger one for a reversed slider.
    v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    return wholeNumbers ? std::round(v) : v;
}

float Slider::value() const {
    // Clamped on reading as well, so a range changed after the value was set takes effect at once.
    return Clamp(value_);
}

float Slider::normalizedValue() const {
    const float range = maxValue - minValue;
    // A range of practically zero would divide by zero, so the slider then reads as empty. A
    // reversed range works: from 10 to 0, the value 2.5 gives -7.5 / -10 = 0.75.
    if (!(std::fabs(range) > 1e-9f)) return 0;
    return (value() - minValue) / range;
}

void Slider::SetValueWithoutNotify(float value) {
    if (std::isnan(value)) return;
    value_ = Clamp(value);
    UpdateVisuals();
}

void Slider::SetValue(float value) {
    if (std::isnan(value)) return;
    // Read through the clamp so that only a visible change notifies. If 8 is stored and maxValue
    // has since dropped to 5, SetValue(5) raises no event.
    const float before = this->value();
    value_ = Clamp(value);
    UpdateVisuals();
    if (value_ != before) onValueChanged.Invoke(value_);
}

// Shows the value either as the fill amount of a Filled image or by moving the fill's anchors
// within its parent rect. At 0.25, RightToLeft sets the x anchors to 0.75 and 1. The new anchors
// become a size at the next sync.
void Slider::UpdateVisuals() {
    Image* fill = fillImage.Get();
    if (!fill) return;
    const float n = normalizedValue();
    if (fill->type == ImageType::Filled) {
        fill->fillAmount = n;
        return;
    }
    RectTransform* rt = fill->rectTransform();
    if (!rt) return;
    Vec2 lo(0), hi(1);
    switch (direction) {
        case Direction::LeftToRight:
            hi.x = n;
            break;
        case Direction::RightToLeft:
            lo.x = 1 - n;
            break;
        case Direction::BottomToTop:
            hi.y = n;
            break;
        case Direction::TopToBottom:
            lo.y = 1 - n;
            break;
    }
    rt->anchorMin = lo;
    rt->anchorMax = hi;
}

// --- FloatingJoystick ---------------------------------------------------------------------------------

float FloatingJoystick::RadiusPixels() const {
    // Half the width of the background as it appears on screen, so canvas scaling is included.
    // Without a background of usable width, a tenth of the screen width stands in.
    if (const RectTransform* bg = background.Get()) {
        const float r = bg->ScreenRect().size().x * 0.5f;
        if (r > 0) return r;
    }
    return 0.1f * float(Screen::width());
}

bool FloatingJoystick::InActiveArea(Vec2 screenPoint) const {
    const float share = std::isfinite(activeArea) ? std::clamp(activeArea, 0.f, 1.f) : 0.6f;
    // Only the height counts. With a share of 0.6 on a screen 2000 pixels tall, a touch at y =
    // 1200 or lower may take the stick.
    return screenPoint.y <= share * float(Screen::height());
}

void FloatingJoystick::Start() {
    if (!held_) Hide();
}

void FloatingJoystick::OnEnable() {
    UIEventSystem::Current().AddJoystick(*this);
    Hide();
}

void FloatingJoystick::OnDisable() {
    if (!Engine::HasCurrent()) return;
    // A stick disabled while held has to report its release, or the input state would keep the
    // last deflection.
    if (held_)
        if (auto* input = Engine::Current().Find<InputState>()) Release(*input);
    if (auto* events = Engine::Current().Find<UIEventSystem>()) events->RemoveJoystick(*this);
}

namespace {
// Shows a part of the stick, never the stick's own object (hiding that would switch the stick off).
void ShowPart(const Ref<RectTransform>& part, const GameObject& self, bool show) {
    if (RectTransform* rt = part.Get())
        if (&rt->gameObject() != &self) rt->gameObject().SetActive(show);
}
void MoveCentreTo(RectTransform& rt, Vec2 point) {
    Transform& t = rt.transform();
    const Vec3 p = t.position();
    t.SetPosition({point.x, point.y, p.z});
    // The pivot need not be the centre: shift by what is left.
    const Vec2 miss = point - rt.ScreenRect().center();
    if (miss != Vec2(0)) t.SetPosition({point.x + miss.x, point.y + miss.y, p.z});
}
}  // namespace

void FloatingJoystick::Hide() {
    ShowPart(background, gameObject(), false);
    ShowPart(handle, gameObject(), false);
}

void FloatingJoystick::Grab(Vec2 screenPoint, InputState& input) {
    held_ = true;
    center_ = screenPoint;
    output_ = Vec2(0);
    ShowPart(background, gameObject(), true);
    ShowPart(handle, gameObject(), true);
    // The background goes first: should the handle be its child, moving the background afterwards
    // would carry the handle along.
    if (RectTransform* bg = background.Get()) MoveCentreTo(*bg, screenPoint);
    if (RectTransform* h = handle.Get()) MoveCentreTo(*h, screenPoint);
    input.SetStick(output_, true);
}

void FloatingJoystick::Drag(Vec2 screenPoint, InputState& input) {
    // The floor keeps the division below defined when neither the background nor the screen has a
    // width.
    const float radius = std::max(RadiusPixels(), 1e-3f);
    Vec2 v = (screenPoint - center_) / radius;
    float length = glm::length(v);
    // Beyond the radius only the direction counts. With a radius of 100, a pull of 150 to the
    // right gives v = (1, 0), and the handle stops at 100 * handleRange from the centre.
    if (length > 1) {
        v /= length;
        length = 1;
    }
    if (RectTransform* h = handle.Get()) MoveCentreTo(*h, center_ + v * radius * handleRange);
    // The output is not rescaled past the dead zone: it jumps from 0 to the actual deflection. The
    // handle follows the finger even inside the zone.
    output_ = length > deadZone ? v : Vec2(0);
    input.SetStick(output_, true);
}

void FloatingJoystick::Release(InputState& input) {
    held_ = false;
    output_ = Vec2(0);
    input.SetStick(output_, false);
    Hide();
}

// --- Tweens -------------------------------------------------------------------------------------------

Tween DOFade(Image& target, float alpha, float duration) {
    // Changes alpha alone, so the colour can be altered separately during the fade. Once alpha
    // reaches 0 the image stops catching presses unless it is a blocker; see Graphic::CanBeHit.
    return Tweens::DOFloat(
        target, [](Image& i) { return i.color.a; }, [](Image& i, float a) { i.color.a = a; }, alpha,
        duration);
}

Tween DOValue(Slider& target, float value, float duration, bool snapping) {
    // Writes through SetValue, so listeners hear each change along the way. With snapping, written
    // values are whole numbers, and steps that round to the same value raise no further event.
    return Tweens::DOFloat(
               target, [](Slider& s) { return s.value(); }, [](Slider& s, float v) { s.SetValue(v); }, value,
               duration)
        .SetSnapping(snapping);
}

// --- UIEventSystem ------------------------------------------------------------------------------------

UIEventSystem::UIEventSystem(Engine& engine) : input_(engine.Get<InputState>()), scene_(engine.scene) {
    // Input was made (and subscribed) first, so presses are read before they are dispatched.
    engine.Subscribe(Stage::BeginFrame, *this, ServiceOrder::UIEvents);
    canvases_.reserve(8);
    layout_.reserve(256);
    joysticks_.reserve(4);
}

void UIEventSystem::AddCanvas(Canvas& canvas) {
    // Removing first prevents a double entry and also bumps canvasEdits_, which makes UpdateLayout
    // walk the tree again. The canvas joins at the end, above others of equal sortingOrder.
    RemoveCanvas(canvas);
    canvases_.push_back(canvas);
}

void UIEventSystem::RemoveCanvas(const Canvas& canvas) {
    // Also drops references whose canvas has been destroyed.
    std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c.Id() == canvas.Id(); });
    ++canvasEdits_;
}

void UIEventSystem::AddJoystick(FloatingJoystick& joystick) {
    RemoveJoystick(joystick);
    joysticks_.push_back(joystick);
}

void UIEventSystem::RemoveJoystick(const FloatingJoystick& joystick) {
    std::erase_if(joysticks_, [&](const Ref<FloatingJoystick>& j) { return !j || j.Id() == joystick.Id(); });
    // Forgets the grab, so later drags and the lift no longer reach this stick.
    if (grabbed_.Id() == joystick.Id()) grabbed_.Reset();
}

void UIEventSystem::SortCanvases() {
    // A handful of canvases, nearly always sorted: insertion sort in place, stable for equal orders.
    for (size_t i = 1; i < canvases_.size(); ++i) {
        const Ref<Canvas> c = canvases_[i];
        const int order = c ? c->sortingOrder : 0;
        size_t j = i;
        for (; j > 0; --j) {
            const Canvas* prev = canvases_[j - 1].Get();
            if ((prev ? prev->sortingOrder : 0) <= order) break;
            canvases_[j] = canvases_[j - 1];
        }
        canvases_[j] = c;
    }
}

// Lists rects in tree order, parents before children, as Sync requires. A child is paired with its
// direct parent's rect, or with null when that parent has none, the same rule as ParentRect.
void UIEventSystem::GatherLayout(Transform& node, const RectTransform* parentRect) {
    GameObject& go = node.gameObject();
    if (!go.activeInHierarchy()) return;
    const RectTransform* rt = go.GetComponent<RectTransform>();
    if (rt) layout_.push_back({rt, parentRect});
    for (Transform* child : node.children()) GatherLayout(*child, rt);
}

void UIEventSystem::UpdateLayout() {
    // The walk of the tree, a chase through every active node and its components, is made again only when
    // what it finds may have changed; the rectangles are brought up to date every time, parents first.
    if (scene_.structureStamp() != layoutStructure_ || scene_.activityStamp() != layoutActivity_ ||
        canvasEdits_ != layoutCanvasEdits_) {
        // The entries are plain pointers, so the list relies on the stamps changing whenever a
        // listed rect goes away.
        layout_.clear();
        for (const Ref<Canvas>& ref : canvases_)
            if (Canvas* canvas = ref.Get(); canvas && canvas->isRootCanvas())
                GatherLayout(canvas->transform(), nullptr);
        layoutStructure_ = scene_.structureStamp();
        layoutActivity_ = scene_.activityStamp();
        layoutCanvasEdits_ = canvasEdits_;
    }
    for (const LayoutEntry& e : layout_) e.rect->Sync(e.parent);
}

// Carries the world matrix down the walk rather than having each node climb its parents again. It
// reads size_ without syncing. Children are tested even where they stick out of their parent's
// rect, while an inactive node or one queued for destruction hides its whole subtree.
Graphic* UIEventSystem::HitNode(Transform& node, const Mat4& parentWorld, Vec2 screenPoint) {
    GameObject& go = node.gameObject();
    if (!go.activeInHierarchy() || go.IsDestroyQueued()) return nullptr;
    const Mat4 world = parentWorld * LocalMatrix(node);
    // Topmost first: later children, then earlier ones, then the node itself (drawn under its children).
    const auto& children = node.children();
    for (size_t i = children.size(); i-- > 0;)
        if (Graphic* hit = HitNode(*children[i], world, screenPoint)) return hit;
    Graphic* graphic = go.GetComponent<Graphic>();
    if (!graphic || !graphic->CanBeHit()) return nullptr;
    const RectTransform* rt = go.GetComponent<RectTransform>();
    if (!rt) return nullptr;
    const Vec2 lo = -rt->pivot * rt->size_;
    const Vec2 hi = (Vec2(1) - rt->pivot) * rt->size_;
    return QuadContains(world, lo, hi, screenPoint) ? graphic : nullptr;
}

Graphic* UIEventSystem::HitTest(Vec2 screenPoint) {
    SortCanvases();
    // Backwards through the draw order, so the canvas drawn last gets the first chance at the
    // point.
    for (size_t i = canvases_.size(); i-- > 0;) {
        Canvas* canvas = canvases_[i].Get();
        if (!canvas || !canvas->isRootCanvas() || !canvas->gameObject().activeInHierarchy()) continue;
        Transform& t = canvas->transform();
        const Mat4 parentWorld = t.parent() ? t.parent()->localToWorldMatrix() : Mat4(1);
        if (Graphic* hit = HitNode(t, parentWorld, screenPoint)) return hit;
    }
    return nullptr;
}

void UIEventSystem::RootCanvasesInDrawOrder(std::vector<Canvas*>& out) {
    out.clear();
    SortCanvases();
    for (const Ref<Canvas>& ref : canvases_) {
        Canvas* canvas = ref.Get();
        if (canvas && canvas->isRootCanvas() && canvas->isActiveAndEnabled()) out.push_back(canvas);
    }
}

Graphic* UIEventSystem::Raycast(Vec2 screenPoint) {
    PF_ASSERT(std::isfinite(screenPoint.x) && std::isfinite(screenPoint.y), "a screen point is finite");
    UpdateLayout();
    return HitTest(screenPoint);
}

bool UIEventSystem::IsPointerOverUI() {
    UIEventSystem& events = Current();
    return events.Raycast(events.input_.pointerPosition()) != nullptr;
}

// Climbs from the graphic that was hit to the nearest enabled selectable or joystick, so pressing
// a label inside a button finds the button. Disabled widgets are passed over and the search goes
// on upwards.
Component* UIEventSystem::WidgetFor(GameObject& object) {
    for (Transform* t = &object.transform(); t; t = t->parent())
        for (const auto& c : t->gameObject().components()) {
            Component* component = c.get();
            if (!component->isActiveAndEnabled()) continue;
            if (dynamic_cast<Selectable*>(component) || dynamic_cast<FloatingJoystick*>(component))
                return component;
        }
    return nullptr;
}

void UIEventSystem::Press(Vec2 screenPoint) {
    // A press may arrive while another widget is still held without a lift; that one loses its
    // pressed look and will not click.
    if (Selectable* stale = pressed_.Get()) stale->SetPressed(false);
    pressed_.Reset();
    Graphic* hit = HitTest(screenPoint);
    Component* widget = hit ? WidgetFor(hit->gameObject()) : nullptr;
    if (auto* selectable = dynamic_cast<Selectable*>(widget)) {
        // A widget that is not interactable is held too, without the pressed look, so its lift can refuse.
        pressed_ = selectable;
        if (selectable->IsInteractable()) selectable->SetPressed(true);
        return;
    }
    FloatingJoystick* stick = dynamic_cast<FloatingJoystick*>(widget);
    if (!stick && hit) return;  // a plain target (the blocker, a panel) swallows the press
    // Nothing was hit, so the touch may land anywhere in a stick's active area; the first enabled
    // stick in the list that accepts the point gets it.
    if (!stick)
        for (const Ref<FloatingJoystick>& j : joysticks_)
            if (j && j->isActiveAndEnabled() && j->InActiveArea(screenPoint)) {
                stick = j.Get();
                break;
            }
    // Tested again because a stick found through its own graphic has not been checked against its
    // active area yet.
    if (stick && stick->InActiveArea(screenPoint)) {
        grabbed_ = stick;
        stick->Grab(screenPoint, input_);
    }
}

void UIEventSystem::Lift(Vec2 screenPoint) {
    if (FloatingJoystick* stick = grabbed_.Get()) stick->Release(input_);
    grabbed_.Reset();
    Selectable* selectable = pressed_.Get();
    // Cleared before any callback runs, so a click handler finds no widget still held.
    pressed_.Reset();
    if (!selectable) return;
    selectable->SetPressed(false);
    Graphic* hit = HitTest(screenPoint);
    // The lift has to land on the same widget as the press; sliding off before lifting cancels the
    // click. A widget disabled in the meantime is not found by WidgetFor, so it does not click
    // either.
    if (!hit || WidgetFor(hit->gameObject()) != selectable) return;
    if (selectable->IsInteractable())
        selectable->OnClick();
    else if (selectable->isActiveAndEnabled())
        selectable->onRefused.Invoke();
}

void UIEventSystem::Step(Stage stage) {
    if (stage != Stage::BeginFrame) return;
    // Layout first, so presses land where things are drawn this frame.
    UpdateLayout();
    // A lift and a touch in one frame: the lift came first.
    if (input_.pointerUp()) Lift(input_.pointerUpPosition());
    // Runs before the drag below, so a stick grabbed in this frame already follows the pointer's
    // current position.
    if (input_.pointerDown()) Press(input_.pointerDownPosition());
    if (FloatingJoystick* stick = grabbed_.Get(); stick && input_.pointerHeld())
        stick->Drag(input_.pointerPosition(), input_);
}

}  // namespace pf
