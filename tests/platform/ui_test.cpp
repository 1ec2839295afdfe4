/*
 * Checks how canvas units become screen pixels, how a press finds its widget, and how buttons,
 * toggles, sliders, tweens, events, sprite markup and fill shapes respond. The widget and layout
 * tests share a fixture that owns an engine with one canvas, builds rectangles under it and logs
 * the name of each button that clicks. Pointer input is queued first and handled when the engine
 * steps, so a test steps before it reads clicks or hover state. ScreenRect answers at once after a
 * resize, while the Transforms catch up in the layout pass of the next step. The remaining tests
 * call parsing and geometry functions or a lone event directly and need no engine.
 */
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/screen.h"

namespace pf {
namespace {

constexpr float kEps = 1e-3f;

// A failure is reported at these lines rather than at the caller's, so `what` has to identify the
// check, above all inside table loops. Both axes are checked even if x fails.
void ExpectNear(Vec2 actual, Vec2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kEps) << what << " x";
    EXPECT_NEAR(actual.y, expected.y, kEps) << what << " y";
}

class UITest : public ::testing::Test {
protected:
    UITest() {
        GameObject& go = scene.CreateObject("Canvas");
        canvas = &go.AddComponent<Canvas>();
    }

    // A rectangle under `parent` (the canvas when none).
    RectTransform& MakeRect(const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 size,
                            Vec2 position, Transform* parent = nullptr) {
        // Without a parent the object goes under the canvas. New objects become the last sibling,
        // so a rectangle made later is drawn and hit above its earlier siblings.
        GameObject& go = scene.CreateObject(name, parent ? parent : &canvas->transform());
        auto& rt = go.AddComponent<RectTransform>();
        rt.anchorMin = anchorMin;
        rt.anchorMax = anchorMax;
        rt.pivot = pivot;
        rt.sizeDelta = size;
        // The position is set last because it places the Transform at once, before any step, and
        // that place depends on the anchors and pivot written above.
        rt.SetAnchoredPosition(position);
        return rt;
    }
    RectTransform& MakeCentred(const std::string& name, Vec2 centre, Vec2 size, Transform* parent = nullptr) {
        // Both anchors sit at the parent's bottom-left corner, so `centre` is measured from there
        // and not from the parent's middle. Under the canvas {540, 960} is the middle of a
        // 1080x1920 screen; inside a 300x300 parent the middle is {150, 150}.
        return MakeRect(name, Vec2(0), Vec2(0), Vec2(0.5f), size, centre, parent);
    }
    Button& MakeButton(const std::string& name, Vec2 centre, Vec2 size, Transform* parent = nullptr) {
        RectTransform& rt = MakeCentred(name, centre, size, parent);
        // The Image is what the pointer hits, and it is also the graphic the tests later read
        // through targetGraphic without assigning it. Keep it ahead of the Button.
        rt.gameObject().AddComponent<Image>();
        auto& button = rt.gameObject().AddComponent<Button>();
        // `name` is copied into the listener because the parameter is a reference, often to a
        // temporary that is gone long before the click.
        button.onClick.AddListener([this, name] { clicks.push_back(name); });
        return button;
    }
    Image& MakeBlocker(const std::string& name, Color color) {
        // Anchors from 0 to 1 with a zero size delta make the rectangle exactly as large as the
        // canvas. The caller still has to set the `blocker` flag; without it this is an ordinary
        // full-screen image.
        RectTransform& rt = MakeRect(name, Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(0));
        auto& image = rt.gameObject().AddComponent<Image>();
        image.color = color;
        return image;
    }

    // Touch and lift at one point; the lift lands on the frame after the touch.
    void Tap(Vec2 p) {
        // Both events are queued before any step. The first step handles the touch and the second
        // the lift, so with a single step the click would still be pending when the test looks at
        // `clicks`.
        input.PointerDown(p.x, p.y);
        input.PointerUp(p.x, p.y);
        engine.Step();
        engine.Step();
    }

    // The engine must stay first: members are initialised in declaration order, and the two
    // references below are taken from it.
    Engine engine;
    Scene& scene = engine.scene;
    InputState& input = engine.Get<InputState>();
    Canvas* canvas = nullptr;
    std::vector<std::string> clicks;
};

// --- canvas scaling and layout -----------------------------------------------------------------------

TEST(CanvasScale, MatchesWidthAndHeightHalfWayInLogSpace) {
    struct Case {
        Vec2 screen;
        float match;
        float scale;
    };
    // Each side gives a ratio to the 1080x1920 reference, and `match` blends the logarithms of the
    // two. For 1080x2400 the ratios are 1 and 1.25, so halfway gives sqrt(1 * 1.25), about 1.118.
    // For 2160x960 they are 2 and 0.5, which cancel to 1, where a plain average would give 1.25.
    const Case cases[] = {
        {{1080, 1920}, 0.5f, 1.f},
        {{540, 960}, 0.5f, 0.5f},
        {{2160, 3840}, 0.5f, 2.f},
        {{2160, 1920}, 0.5f, std::sqrt(2.f)},    // twice as wide only
        {{1080, 2400}, 0.5f, std::sqrt(1.25f)},  // a taller phone
        {{1080, 2400}, 0.f, 1.f},                // match width
        {{1080, 2400}, 1.f, 1.25f},              // match height
        {{1080, 2400}, 7.f, 1.25f},              // clamped to 1
        {{2160, 960}, 0.5f, 1.f},                // twice as wide, half as tall
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Canvas::ScaleFor(c.screen, {1080, 1920}, c.match), c.scale, 1e-4f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
    // The zero width and negative height cannot be divided by sensibly, so the default reference
    // takes over: 540/1080 and 960/1920 are both 0.5.
    EXPECT_NEAR(Canvas::ScaleFor({540, 960}, {0, -5}, 0.5f), 0.5f, 1e-4f)
        << "a bad reference means 1080x1920";
}

TEST_F(UITest, CanvasMapsCanvasUnitsToScreenPixels) {
    Screen::SetSize(540, 960);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
    // The size is in canvas units, pixels divided by the scale: 540 / 0.5 = 1080 and 960 / 0.5 =
    // 1920. It therefore equals the reference size although the screen is half as large.
    ExpectNear(canvas->size(), {1080, 1920}, "canvas size");
    // The fixture adds just a Canvas to this object, so the dereference relies on the Canvas
    // bringing its own RectTransform.
    const UIRect r = canvas->GetComponent<RectTransform>()->ScreenRect();
    ExpectNear(r.min, {0, 0}, "canvas min");
    ExpectNear(r.max, {540, 960}, "canvas max");
}

TEST_F(UITest, AnchorsPivotAndSizeGiveTheScreenRectangleAtAnyScreenSize) {
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, sizeDelta, position;
        Vec2 min, max;  // on a 1080x1920 screen
    };
    // The anchors pick a span of the parent, sizeDelta is added to that span's size, and position
    // moves the pivot from its place in the span. In "centred, moved" the pivot lands on (540 -
    // 40, 960 + 100) = (500, 1060), and half of 100x50 to each side gives (450, 1035) to (550,
    // 1085). In "stretched with margins" the width is 1080 - 40 = 1040, leaving 20 on each side.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}, {490, 910}, {590, 1010}},
        {"centred, moved",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 50},
         {-40, 100},
         {450, 1035},
         {550, 1085}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {200, 100}, {10, 20}, {10, 20}, {210, 120}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {100, 100}, {-10, -10}, {970, 1810}, {1070, 1910}},
        {"pivot top-left", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {100, 100}, {0, 0}, {540, 860}, {640, 960}},
        {"stretched across", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {-100, 50}, {0, 0}, {50, 935}, {1030, 985}},
        {"stretched fully", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {1080, 1920}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -80}, {0, 10}, {20, 50}, {1060, 1890}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 300}, {0, 0}, {0, 0}, {1080, 300}},
    };
    for (const Case& c : cases)
        for (const float scale : {1.f, 0.5f}) {
            // Both sizes keep the 9:16 shape, so the canvas scale equals `scale` and the expected
            // pixels are the table's values multiplied by it. The anchored position stays in
            // canvas units and must not change.
            Screen::SetSize(int(1080 * scale), int(1920 * scale));
            RectTransform& rt = MakeRect(c.name, c.anchorMin, c.anchorMax, c.pivot, c.sizeDelta, c.position);
            const UIRect r = rt.ScreenRect();
            const std::string what = std::string(c.name) + " at scale " + std::to_string(scale);
            ExpectNear(r.min, c.min * scale, what + " min");
            ExpectNear(r.max, c.max * scale, what + " max");
            ExpectNear(rt.anchoredPosition(), c.position, what + " anchoredPosition");
            // The rectangle is removed immediately, so the next round starts with a canvas that
            // has no leftover of the same name.
            scene.DestroyImmediate(rt.gameObject());
        }
}

TEST_F(UITest, ChildrenLayOutInsideTheirParentWithItsScale) {
    // A 400x200 panel whose bottom-left corner is at (100, 100), and a child in its top-right corner.
    RectTransform& panel = MakeRect("panel", {0, 0}, {0, 0}, {0, 0}, {400, 200}, {100, 100});
    // The panel spans (100, 100) to (500, 300). With anchors and pivot at its top-right corner,
    // the 50x50 child reaches inwards from (500, 300) to (450, 250).
    RectTransform& child = MakeRect("child", {1, 1}, {1, 1}, {1, 1}, {50, 50}, {0, 0}, &panel.transform());
    ExpectNear(child.ScreenRect().min, {450, 250}, "child min");
    ExpectNear(child.ScreenRect().max, {500, 300}, "child max");
    // Scaling the panel about its pivot (its bottom-left corner) scales the child's place and size.
    panel.transform().SetLocalScale({2, 2, 1});
    // At twice the scale the panel reaches from (100, 100) to (900, 500), and the child becomes
    // 100x100 in its corner. No step runs in between, so ScreenRect has to take the parent's
    // current scale into account.
    ExpectNear(child.ScreenRect().min, {800, 400}, "scaled child min");
    ExpectNear(child.ScreenRect().max, {900, 500}, "scaled child max");
    // A half-width stretch child follows the panel's size.
    RectTransform& half = MakeRect("half", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0}, &panel.transform());
    // The panel is still scaled by 2 here, yet the answer is half of 400 by all of 200: RectSize
    // is measured before scaling.
    ExpectNear(half.RectSize(), {200, 200}, "half size");
}

TEST_F(UITest, AResizedScreenKeepsAnchoredPositions) {
    RectTransform& corner = MakeRect("corner", {1, 0}, {1, 0}, {1, 0}, {100, 100}, {-20, 30});
    engine.Step();
    // A step ran at the old size first, so this is a real change between two layout passes and not
    // just a first layout.
    Screen::SetSize(1080, 2400);  // taller phone: scale sqrt(1.25), canvas 966 x 2147 units
    engine.Step();
    const float s = std::sqrt(1.25f);
    ExpectNear(corner.anchoredPosition(), {-20, 30}, "anchoredPosition");
    // The pivot is 20 units left of the right edge and 30 above the bottom, and the rectangle is
    // 100 units tall. Its top is therefore at 130 units, about 145.3 pixels at scale 1.118.
    ExpectNear(corner.ScreenRect().max, {1080 - 20 * s, 130 * s}, "stays in the bottom-right corner");
    // The layout pass itself moved the Transform: world position is the pivot in screen pixels.
    const Vec3 p = corner.transform().position();
    ExpectNear({p.x, p.y}, {1080 - 20 * s, 30 * s}, "world position");
}

TEST_F(UITest, MovingTheTransformMovesTheAnchoredPosition) {
    RectTransform& coin = MakeCentred("coin", {100, 100}, {50, 50});
    // World positions of UI objects are screen pixels, so a world-space move is a move on screen.
    coin.transform().SetPosition({300, 400, 0});
    ExpectNear(coin.anchoredPosition(), {300, 400}, "anchoredPosition after a world move");
    ExpectNear(coin.ScreenRect().center(), {300, 400}, "centre after a world move");
    coin.SetAnchoredPosition({0, 0});
    const Vec3 p = coin.transform().position();
    ExpectNear({p.x, p.y}, {0, 0}, "world position after SetAnchoredPosition");
    // The pass must take the last written position as it stands. If it still held the earlier
    // world move, the coin would jump back to (300, 400) here.
    engine.Step();
    ExpectNear(coin.anchoredPosition(), {0, 0}, "unchanged by the layout pass");
}

// The layout pass keeps its walk of the tree from frame to frame: a rectangle made or shown after the walk
// is laid out from the next frame on, one hidden or destroyed after it is left alone. A screen that grows
// from 966 to 1080 canvas units wide moves every right-anchored rectangle, so each one shows whether the
// pass reached it.
TEST_F(UITest, TheLayoutPassFollowsRectanglesMadeShownHiddenOrDestroyedSinceItsLastWalk) {
    // The start size has to differ in shape from the later 1080x1920. If both scaled a
    // right-anchored rectangle to the same pixels, a skipped one would look the same as one that
    // was laid out.
    Screen::SetSize(1080, 2400);
    const auto corner = [this](const std::string& name) -> RectTransform& {
        return MakeRect(name, {1, 0}, {1, 0}, {1, 0}, {100, 100}, {-20, 30});
    };
    RectTransform& first = corner("first");
    RectTransform& shown = corner("shown");
    shown.gameObject().SetActive(false);
    RectTransform& hidden = corner("hidden");
    RectTransform& gone = corner("gone");
    engine.Step();  // the walk

    RectTransform& made = corner("made");
    shown.gameObject().SetActive(true);
    hidden.gameObject().SetActive(false);
    // Destroy is deferred: the object still exists during the next step's layout pass and is freed
    // at the end of that frame. The pass must cope with both states, which is why the test steps
    // once more at the end.
    scene.Destroy(gone.gameObject());
    // The local position is recorded because it does not depend on the canvas above, whose scale
    // changes with the resize. The comparison is exact, so even a tiny rewrite by the pass would
    // show.
    const Vec3 hiddenAt = hidden.transform().localPosition();
    Screen::SetSize(1080, 1920);
    engine.Step();

    const auto at = [](const RectTransform& r) {
        const Vec3 p = r.transform().position();
        return Vec2(p.x, p.y);
    };
    // At scale 1 the pivot is at 1080 - 20 = 1060. Before the resize it was at 1080 - 20 * 1.118,
    // about 1057.6, so a rectangle the pass missed is off by far more than kEps.
    ExpectNear(at(first), {1060, 30}, "laid out at the walk");
    ExpectNear(at(made), {1060, 30}, "made after it");
    ExpectNear(at(shown), {1060, 30}, "shown after it");
    EXPECT_EQ(hidden.transform().localPosition(), hiddenAt) << "hidden after it: not laid out";
    engine.Step();  // the destroyed one was freed at the end of the last frame
    ExpectNear(at(first), {1060, 30}, "after the free");
}

// --- pointer dispatch ---------------------------------------------------------------------------------

TEST_F(UITest, AButtonClicksWhenThePointerLiftsOverIt) {
    MakeButton("play", {540, 300}, {200, 100});
    input.PointerDown(540, 300);
    engine.Step();
    EXPECT_TRUE(clicks.empty()) << "nothing happens on the way down";
    // The lift is at another point than the touch but still inside the button, which spans 440 to
    // 640 by 250 to 350. A click needs the same button under both points, not the same pixel.
    input.PointerUp(560, 310);
    engine.Step();
    EXPECT_EQ(clicks, std::vector<std::string>{"play"});
}

TEST_F(UITest, DraggingOffAButtonBeforeLiftingCancelsTheClick) {
    Button& play = MakeButton("play", {540, 300}, {200, 100});
    input.PointerDown(540, 300);
    engine.Step();
    EXPECT_TRUE(play.isPressed());
    EXPECT_EQ(play.targetGraphic->tint, play.pressedColor);
    // The move and the lift are queued together. Two steps follow, so both are handled whether
    // they share a frame or not.
    input.PointerMove(900, 1500);
    input.PointerUp(900, 1500);
    engine.Step();
    engine.Step();
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(play.isPressed());
    // The tint has to be restored even though no click happened; otherwise a cancelled press would
    // leave the button looking held.
    EXPECT_EQ(play.targetGraphic->tint, play.normalColor);
}

TEST_F(UITest, TheTopmostWidgetWins) {
    // Overlapping at (540, 960): later siblings are on top, children above their parent.
    MakeButton("first", {540, 960}, {300, 300});
    Button& second = MakeButton("second", {540, 960}, {300, 300});
    Tap({540, 960});
    EXPECT_EQ(clicks, std::vector<std::string>{"second"});

    clicks.clear();
    // A child of `first` sits under `second`: `second` still wins.
    MakeButton("child of first", {150, 150}, {100, 100}, &scene.Find("first")->transform());
    // The child was made last and covers the tap point, 490 to 590 by 910 to 1010, but it ranks
    // with its parent's branch. Order among siblings is settled before depth, so all of `second`
    // lies above all of `first`.
    Tap({540, 960});
    EXPECT_EQ(clicks, std::vector<std::string>{"second"});

    clicks.clear();
    // A child of `second` is above its parent.
    MakeButton("child of second", {150, 150}, {100, 100}, &second.transform());
    Tap({540, 960});
    EXPECT_EQ(clicks, std::vector<std::string>{"child of second"});

    clicks.clear();
    // Outside the child, the parent takes it.
    Tap({400, 820});
    EXPECT_EQ(clicks, std::vector<std::string>{"second"});
}

TEST_F(UITest, AHigherSortingOrderCanvasIsOnTopWhateverItsAge) {
    GameObject& overlayGo = scene.CreateObject("Overlay");
    Canvas& overlay = overlayGo.AddComponent<Canvas>();
    MakeButton("on overlay", {540, 960}, {300, 300}, &overlay.transform());
    // This button is newer than the one on the overlay, so the result below shows that the
    // canvases are compared before the widgets on them.
    MakeButton("on main", {540, 960}, {300, 300});
    Tap({540, 960});
    EXPECT_EQ(clicks, std::vector<std::string>{"on overlay"})
        << "equal orders: the canvas enabled later is on top";
    clicks.clear();
    // Written straight to the field with no other call, so the order has to be read again when the
    // next press is dispatched.
    canvas->sortingOrder = 1;
    Tap({540, 960});
    EXPECT_EQ(clicks, std::vector<std::string>{"on main"});
}

TEST_F(UITest, TheFullScreenBlockerStopsEveryPressBelowIt) {
    MakeButton("play", {540, 300}, {200, 100});
    Image& blocker = MakeBlocker("Raycast", {0, 0, 0, 0});
    struct Case {
        const char* name;
        bool active;
        float alpha;
        bool isBlocker;
        bool raycastTarget;
        bool clickReachesButton;
    };
    // Alpha 0 lets a press through an ordinary image but not through a blocker. Switching off
    // raycastTarget or the object itself outranks both: even an opaque image marked as a blocker
    // then lets the press pass.
    const Case cases[] = {
        {"invisible blocker", true, 0, true, true, false},
        {"visible image", true, 0.5f, false, true, false},
        {"transparent image", true, 0, false, true, true},
        {"not a raycast target", true, 1, true, false, true},
        {"inactive blocker", false, 0, true, true, true},
    };
    for (const Case& c : cases) {
        // One image serves all the cases, so each case writes all four properties; one left out
        // would carry over from the case before.
        blocker.gameObject().SetActive(c.active);
        blocker.color.a = c.alpha;
        blocker.blocker = c.isBlocker;
        blocker.raycastTarget = c.raycastTarget;
        clicks.clear();
        Tap({540, 300});
        EXPECT_EQ(!clicks.empty(), c.clickReachesButton) << c.name;
        // Hover is read after the lift and still holds. When the image lets the press through, the
        // button below is the target; otherwise the image itself is.
        EXPECT_EQ(UIEventSystem::IsPointerOverUI(), true) << c.name << ": the button is a target anyway";
    }
}

TEST_F(UITest, ABlockerRaisedWhileTheFingerIsDownCancelsTheClick) {
    MakeButton("play", {540, 300}, {200, 100});
    Image& blocker = MakeBlocker("Raycast", {0, 0, 0, 0});
    blocker.blocker = true;
    blocker.gameObject().SetActive(false);
    input.PointerDown(540, 300);
    engine.Step();
    blocker.gameObject().SetActive(true);  // a screen change starts
    // The lift is at the very point of the touch, so only the blocker can cancel the click. What
    // lies under the pointer is looked up again at the lift instead of being remembered from the
    // press.
    input.PointerUp(540, 300);
    engine.Step();
    EXPECT_TRUE(clicks.empty());
}

TEST_F(UITest, ANonInteractableButtonSwallowsThePressWithoutClicking) {
    MakeButton("below", {540, 960}, {300, 300});
    Button& buy = MakeButton("buy", {540, 960}, {300, 300});
    buy.SetInteractable(false);
    // SetInteractable changes the tint by itself, with no step before this check. A direct write
    // to the flag, further down, needs a frame to show.
    EXPECT_EQ(buy.targetGraphic->tint, buy.disabledColor);
    EXPECT_EQ(buy.targetGraphic->DrawColor().a, buy.disabledColor.a);
    Tap({540, 960});
    EXPECT_TRUE(clicks.empty()) << "neither the button nor what lies below it";
    buy.Click();
    EXPECT_TRUE(clicks.empty()) << "a scripted press obeys the flag too";

    // Writing the flag directly shows by the next frame's look.
    buy.interactable = true;
    engine.Step();
    EXPECT_EQ(buy.targetGraphic->tint, buy.normalColor);
    Tap({540, 960});
    EXPECT_EQ(clicks, std::vector<std::string>{"buy"});
}

TEST_F(UITest, InactiveOrDisabledWidgetsTakeNoPresses) {
    MakeButton("below", {540, 960}, {300, 300});
    Button& top = MakeButton("top", {540, 960}, {300, 300});
    top.gameObject().SetActive(false);
    Tap({540, 960});
    EXPECT_EQ(clicks, std::vector<std::string>{"below"});
    clicks.clear();
    top.gameObject().SetActive(true);
    // An inactive object is passed over and the press goes on to `below`. A disabled Button on an
    // active object behaves differently: its Image is still hit, and the press ends there.
    top.SetEnabled(false);  // the image still takes the press, and no enabled widget is above it
    Tap({540, 960});
    EXPECT_TRUE(clicks.empty());
}

TEST_F(UITest, APressOnALabelGoesUpToItsButton) {
    Button& play = MakeButton("play", {540, 300}, {300, 100});
    RectTransform& label = MakeRect("label", {0, 0}, {1, 1}, Vec2(0.5f), Vec2(0), Vec2(0), &play.transform());
    auto& text = label.gameObject().AddComponent<Text>();
    text.text = "PLAY";
    // The label covers the whole button and is above it, so once it is a target it is what the
    // pointer hits. The Text handles no click itself, and the search climbs from it to the Button
    // on the parent.
    text.raycastTarget = true;
    Tap({540, 300});
    EXPECT_EQ(clicks, std::vector<std::string>{"play"});
}

TEST_F(UITest, TogglesFlipOnClickAndNotifyOnlyOnChange) {
    RectTransform& rt = MakeCentred("sound", {540, 960}, {100, 100});
    rt.gameObject().AddComponent<Image>();
    auto& toggle = rt.gameObject().AddComponent<Toggle>();
    RectTransform& check = MakeRect("check", {0, 0}, {1, 1}, Vec2(0.5f), Vec2(0), Vec2(0), &rt.transform());
    Image& mark = check.gameObject().AddComponent<Image>();
    // The mark lies over the toggle's own Image; as a non-target it leaves the tap to that Image.
    mark.raycastTarget = false;
    toggle.graphic = &mark;
    std::vector<bool> heard;
    toggle.onValueChanged.AddListener([&heard](bool on) { heard.push_back(on); });

    // An ASSERT, because the steps below count changes from "on"; with another start value their
    // expectations would mean nothing.
    ASSERT_TRUE(toggle.isOn());
    toggle.SetIsOn(true);
    EXPECT_TRUE(heard.empty()) << "setting the same value is silent";
    toggle.SetIsOnWithoutNotify(false);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(toggle.isOn());
    EXPECT_FALSE(mark.enabled()) << "the check mark follows the value";
    // The silent call above really did change the value to off, so this is a change again and is
    // heard as the first entry. The tap then flips it to off, giving {true, false}.
    toggle.SetIsOn(true);
    EXPECT_EQ(heard, std::vector<bool>{true});
    Tap({540, 960});
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_FALSE(toggle.isOn());
    EXPECT_FALSE(mark.enabled());
}

TEST_F(UITest, IsPointerOverUIFollowsThePointer) {
    MakeButton("play", {540, 300}, {200, 100});
    input.PointerDown(540, 300);
    engine.Step();
    EXPECT_TRUE(UIEventSystem::IsPointerOverUI());
    input.PointerMove(540, 1500);
    // The finger is still down and was pressed on the button, but hover goes by the pointer's
    // present place. Nothing hittable is at (540, 1500), and the bare canvas does not count.
    engine.Step();
    EXPECT_FALSE(UIEventSystem::IsPointerOverUI());
}

// --- events -------------------------------------------------------------------------------------------

TEST(UIEventTest, ChangesDuringAnInvocationApplyFromTheNextOne) {
    UIEvent<int> event;
    std::vector<std::string> log;
    event.AddListener([&](int v) {
        log.push_back("a" + std::to_string(v));
        // The listener removes itself while it is running and then still uses its captured
        // `event`. Its callable must therefore stay alive until the invocation has finished.
        event.RemoveAllListeners();
        event.AddListener([&](int w) { log.push_back("c" + std::to_string(w)); });
    });
    event.AddListener([&](int v) { log.push_back("b" + std::to_string(v)); });
    // The call works through the listeners present when it began: "b" still runs although it was
    // removed, and "c" has to wait. Afterwards "c" alone is left, which is the count of 1 below.
    event.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1"}));
    EXPECT_EQ(event.listenerCount(), 1u);
    log.clear();
    event.Invoke(2);
    EXPECT_EQ(log, (std::vector<std::string>{"c2"}));
    event.AddListener(nullptr);
    EXPECT_EQ(event.listenerCount(), 1u) << "an empty callable is not a listener";
}

// --- text and images ----------------------------------------------------------------------------------

TEST(SpriteMarkupTest, SplitsTextAtSpriteTags) {
    using K = TextRun::Kind;
    struct Case {
        const char* text;
        std::vector<TextRun> runs;
    };
    // Text runs carry index -1 and sprite runs carry no text. An index may have one to six digits,
    // so 999999 is a tag and 1234567 stays text. A rejected tag does not split the text around it:
    // "1 < 2 " is one run, and in "<<sprite=7>>" the first "<" is plain text before a valid tag.
    const std::vector<Case> cases = {
        {"", {}},
        {"840", {{K::Text, "840", -1}}},
        {"<sprite=3> 840", {{K::Sprite, {}, 3}, {K::Text, " 840", -1}}},
        {"a<sprite=0>b<sprite=12>",
         {{K::Text, "a", -1}, {K::Sprite, {}, 0}, {K::Text, "b", -1}, {K::Sprite, {}, 12}}},
        {"<sprite=1><sprite=2>", {{K::Sprite, {}, 1}, {K::Sprite, {}, 2}}},
        {"<SPRITE=4>", {{K::Sprite, {}, 4}}},
        {"<sprite index=5>x", {{K::Sprite, {}, 5}, {K::Text, "x", -1}}},
        {"<sprite=\"6\">", {{K::Sprite, {}, 6}}},
        {"<sprite=999999>", {{K::Sprite, {}, 999999}}},
        // Not tags: left as they are.
        {"<sprite=>", {{K::Text, "<sprite=>", -1}}},
        {"<sprite=-1>", {{K::Text, "<sprite=-1>", -1}}},
        {"<sprite=1234567>", {{K::Text, "<sprite=1234567>", -1}}},
        {"<sprite=3", {{K::Text, "<sprite=3", -1}}},
        {"<sprite=\"3>", {{K::Text, "<sprite=\"3>", -1}}},
        {"<sprite name=3>", {{K::Text, "<sprite name=3>", -1}}},
        {"<b>bold</b>", {{K::Text, "<b>bold</b>", -1}}},
        {"1 < 2 <sprite=0>", {{K::Text, "1 < 2 ", -1}, {K::Sprite, {}, 0}}},
        {"<<sprite=7>>", {{K::Text, "<", -1}, {K::Sprite, {}, 7}, {K::Text, ">", -1}}},
    };
    std::vector<TextRun> runs;
    for (const Case& c : cases) {
        // `runs` is reused from case to case, so the parser has to replace its contents; appending
        // would make the second non-empty case fail.
        ParseSpriteMarkup(c.text, runs);
        EXPECT_EQ(runs, c.runs) << '"' << c.text << '"';
    }
}

TEST(FillShapeTest, FilledImagesShowTheirShare) {
    struct Case {
        const char* name;
        FillMethod method;
        int origin;
        float amount;
        bool clockwise;
        bool fan;
        std::vector<Vec2> points;
    };
    using M = FillMethod;
    const Vec2 mid{0.5f, 0.5f};
    const std::vector<Vec2> whole = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Points lie in a unit square with (0, 0) at the bottom left. A partial radial fill is a fan:
    // the middle first, then the rim from the origin, with a point at each corner it passes. Three
    // quarters clockwise from the right go down through (1, 0), (0, 0) and (0, 1) and end at the
    // top, (0.5, 1). A full one is a plain four-point rectangle, and amounts above 1 count as 1.
    const std::vector<Case> cases = {
        {"empty", M::Horizontal, kOriginLeft, 0, true, false, {}},
        {"NaN is empty", M::Radial360, 0, std::nanf(""), true, false, {}},
        {"left quarter",
         M::Horizontal,
         kOriginLeft,
         0.25f,
         true,
         false,
         {{0, 0}, {0.25f, 0}, {0.25f, 1}, {0, 1}}},
        {"right quarter",
         M::Horizontal,
         kOriginRight,
         0.25f,
         true,
         false,
         {{0.75f, 0}, {1, 0}, {1, 1}, {0.75f, 1}}},
        {"top half", M::Vertical, kOriginTop, 0.5f, true, false, {{0, 0.5f}, {1, 0.5f}, {1, 1}, {0, 1}}},
        {"over full is full", M::Vertical, kOriginBottom, 3, true, false, whole},
        {"radial quarter from the bottom, clockwise",
         M::Radial360,
         kOrigin360Bottom,
         0.25f,
         true,
         true,
         {mid, {0.5f, 0}, {0, 0}, {0, 0.5f}}},
        {"radial quarter from the bottom, anticlockwise",
         M::Radial360,
         kOrigin360Bottom,
         0.25f,
         false,
         true,
         {mid, {0.5f, 0}, {1, 0}, {1, 0.5f}}},
        {"radial eighth from the top",
         M::Radial360,
         kOrigin360Top,
         0.125f,
         true,
         true,
         {mid, {0.5f, 1}, {1, 1}}},
        {"radial three quarters from the right",
         M::Radial360,
         kOrigin360Right,
         0.75f,
         true,
         true,
         {mid, {1, 0.5f}, {1, 0}, {0, 0}, {0, 1}, {0.5f, 1}}},
        {"radial full", M::Radial360, kOrigin360Left, 1, true, false, whole},
    };
    for (const Case& c : cases) {
        const FillShape s = ComputeFillShape(c.method, c.origin, c.amount, c.clockwise);
        // The count must match before the points are compared one by one, so a mismatch ends the
        // test here.
        ASSERT_EQ(s.count, int(c.points.size())) << c.name;
        EXPECT_EQ(s.fan, c.fan) << c.name;
        for (size_t i = 0; i < c.points.size(); ++i)
            ExpectNear(s.points[i], c.points[i], std::string(c.name) + " point " + std::to_string(i));
    }
}

TEST_F(UITest, SlidersClampTheirValueAndDriveTheFill) {
    RectTransform& bar = MakeCentred("bar", {540, 960}, {400, 40});
    auto& slider = bar.gameObject().AddComponent<Slider>();
    RectTransform& fillRt = MakeRect("fill", {0, 0}, {1, 1}, Vec2(0.5f), Vec2(0), Vec2(0), &bar.transform());
    Image& fill = fillRt.gameObject().AddComponent<Image>();
    slider.fillImage = &fill;
    std::vector<float> heard;
    slider.onValueChanged.AddListener([&heard](float v) { heard.push_back(v); });

    slider.SetValue(0.25f);
    EXPECT_FLOAT_EQ(fillRt.anchorMax.x, 0.25f) << "a simple fill stretches with the value";
    // The bar spans 340 to 740 by 940 to 980, so a quarter of its 400 units ends at 340 + 100 =
    // 440.
    ExpectNear(fillRt.ScreenRect().max, {440, 980}, "fill right edge");

    // From here on the slider drives fillAmount instead of the anchor. The image type was changed
    // after the image was assigned, so it has to be looked at on each update.
    fill.type = ImageType::Filled;
    slider.SetValue(1.2f);
    EXPECT_FLOAT_EQ(slider.value(), 1.f) << "shown clamped to the range";
    EXPECT_FLOAT_EQ(fill.fillAmount, 1.f);
    // Clamping comes before the comparison with the old value. 1.1 becomes 1, which is already
    // set, so no listener hears it. NaN, next, leaves the value as it was.
    slider.SetValue(1.1f);
    EXPECT_EQ(heard, (std::vector<float>{0.25f, 1.f})) << "1.1 clamps to the value it already has";
    slider.SetValue(std::nanf(""));
    EXPECT_FLOAT_EQ(slider.value(), 1.f);
    slider.SetValueWithoutNotify(0.5f);
    EXPECT_FLOAT_EQ(fill.fillAmount, 0.5f);
    EXPECT_EQ(heard.size(), 2u);

    slider.minValue = 0;
    slider.maxValue = 10;
    slider.wholeNumbers = true;
    // With whole numbers on, 3.6 rounds to 4, and 4 within 0 to 10 is 0.4 when normalised.
    slider.SetValue(3.6f);
    EXPECT_FLOAT_EQ(slider.value(), 4.f);
    EXPECT_FLOAT_EQ(slider.normalizedValue(), 0.4f);
}

TEST_F(UITest, FadesAndSliderTweensReachTheirEnds) {
    RectTransform& logoRt = MakeCentred("logo", {540, 960}, {100, 100});
    Image& logo = logoRt.gameObject().AddComponent<Image>();
    Tween fade = DOFade(logo, 0, 0.3f).SetUpdate(true);
    RectTransform& barRt = MakeCentred("bar", {540, 300}, {400, 40});
    Slider& bar = barRt.gameObject().AddComponent<Slider>();
    std::vector<float> heard;
    bar.onValueChanged.AddListener([&heard](float v) { heard.push_back(v); });
    // The target is beyond the slider's maximum on purpose. Late tween values above 1 all clamp to
    // 1 and are heard once, so the list ends with 1 and not 1.2.
    Tween grow = DOValue(bar, 1.2f, 0.3f);

    engine.Step(0.1f);
    // A third of the way through, the checks ask just for a value strictly between the ends, so
    // they do not depend on the easing curve.
    EXPECT_GT(logo.color.a, 0.f);
    EXPECT_LT(logo.color.a, 1.f);
    EXPECT_GT(bar.value(), 0.f);
    // The wait is bounded, so a tween that never ends fails the test instead of hanging it. The
    // checks after it are exact: the last update must land on the end value, not near it.
    EXPECT_TRUE(engine.StepUntil([&] { return !fade.IsActive() && !grow.IsActive(); }, 10, 0.1f));
    EXPECT_EQ(logo.color.a, 0.f);
    EXPECT_EQ(bar.value(), 1.f) << "the slider clamps what the tween asks";
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), 1.f);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
}

}  // namespace
}  // namespace pf
