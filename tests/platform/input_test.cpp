/*
 * Plays scripted keys and pointer events into the engine's input state, steps the engine, and
 * checks what both the static Input queries and the state's own accessors then report. Key and
 * pointer changes wait for the next step, while the stick and the script override show in axes()
 * at once. The later tests build an on-screen joystick on the same fixture, so a touch passes
 * through the interface and comes back as axis values. Since an engine step is what makes queued
 * events visible, the number and place of the steps are part of what each test checks.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/screen.h"
#include "platform/ui.h"

namespace pf {
namespace {

class InputTest : public ::testing::Test {
protected:
    // Must stay declared before the reference below, whose initialiser asks this engine for its
    // input state.
    Engine engine;
    InputState& input = engine.Get<InputState>();
};

TEST_F(InputTest, AKeyPressIsDownOnTheNextFrameOnly) {
    input.PressKey(Key::B);
    EXPECT_FALSE(Input::GetKeyDown(Key::B)) << "not in the middle of a frame";
    engine.Step();
    EXPECT_TRUE(Input::GetKeyDown(Key::B));
    EXPECT_TRUE(Input::GetKey(Key::B));
    EXPECT_FALSE(Input::GetKeyDown(Key::K));
    engine.Step();
    EXPECT_FALSE(Input::GetKeyDown(Key::B));
    EXPECT_FALSE(Input::GetKey(Key::B)) << "a press alone is not a held key";
    input.PressKey(Key::None);
    // A key outside the enum's range must be harmless both here and in the query that follows the
    // step.
    input.PressKey(Key(200));  // out of range: ignored
    engine.Step();
    EXPECT_FALSE(Input::GetKeyDown(Key(200)));
}

TEST_F(InputTest, HeldKeysStayHeldWithoutBeingDownAgain) {
    // The press supplies the one-frame down edge and the held flag supplies the lasting state, so
    // both are sent for a key that goes down and stays down.
    input.PressKey(Key::Escape);
    input.SetKeyHeld(Key::Escape, true);
    engine.Step();
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
    for (int i = 0; i < 3; ++i) {
        engine.Step();
        EXPECT_TRUE(Input::GetKey(Key::Escape));
        EXPECT_FALSE(Input::GetKeyDown(Key::Escape));
    }
    input.SetKeyHeld(Key::Escape, false);
    EXPECT_TRUE(Input::GetKey(Key::Escape)) << "changes show on the next frame";
    engine.Step();
    EXPECT_FALSE(Input::GetKey(Key::Escape));
}

TEST_F(InputTest, MovementKeysMakeAxesWhereOppositesCancelAndDiagonalsAreNormalised) {
    // About 0.7071, the length of each component when the diagonal (1, 1) is scaled to length 1.
    const float d = std::sqrt(0.5f);
    struct Case {
        // The list only points at its keys. They live as long as the cases array because each list
        // is initialised directly inside its braces, so don't build a Case in a helper and return
        // it.
        std::initializer_list<Key> held;
        float h, v;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{Key::D}, 1, 0},
        {{Key::LeftArrow}, -1, 0},
        {{Key::W}, 0, 1},
        {{Key::DownArrow}, 0, -1},
        {{Key::A, Key::D}, 0, 0},
        {{Key::LeftArrow, Key::D}, 0, 0},
        {{Key::W, Key::S, Key::UpArrow}, 0, 0},
        {{Key::W, Key::D}, d, d},
        {{Key::S, Key::LeftArrow}, -d, -d},
        {{Key::W, Key::A, Key::D}, 0, 1},  // the opposites cancel first, so no diagonal is left
        {{Key::D, Key::RightArrow}, 1, 0},
    };
    for (const Case& c : cases) {
        // Held keys persist across steps, so all eight are released first. Otherwise the D of one
        // case would leak into the next.
        for (Key k : {Key::W, Key::A, Key::S, Key::D}) input.SetKeyHeld(k, false);
        for (Key k : {Key::UpArrow, Key::DownArrow, Key::LeftArrow, Key::RightArrow})
            input.SetKeyHeld(k, false);
        std::string names;
        for (Key k : c.held) {
            input.SetKeyHeld(k, true);
            names += std::string(KeyName(k)) + " ";
        }
        engine.Step();
        EXPECT_NEAR(Input::GetAxis("Horizontal"), c.h, 1e-6f) << names;
        EXPECT_NEAR(Input::GetAxis("Vertical"), c.v, 1e-6f) << names;
    }
    // The last case leaves the horizontal axis at 1, so this zero comes from the unknown axis name
    // and not from idle keys.
    EXPECT_EQ(Input::GetAxis("Jump"), 0.f);
}

TEST_F(InputTest, ScriptOverrideBeatsTheStickWhichBeatsTheKeys) {
    input.SetKeyHeld(Key::D, true);
    engine.Step();
    EXPECT_EQ(input.axes(), Vec2(1, 0));
    // No step is needed from here on. D stays held throughout, which gives the final check a key
    // value of (1, 0) to fall back to.
    input.SetStick({0, -0.5f}, true);
    EXPECT_EQ(input.axes(), Vec2(0, -0.5f));
    input.SetAxisOverride(-3, 0.25f);
    EXPECT_EQ(input.axes(), Vec2(-1, 0.25f)) << "clamped to [-1, 1]";
    input.ClearAxisOverride();
    // The vector is deliberately not zero: with the held flag false it must be ignored, not
    // blended with the keys.
    input.SetStick({0.7f, 0.7f}, false);
    EXPECT_EQ(input.axes(), Vec2(1, 0)) << "a released stick hands back to the keys";
}

TEST_F(InputTest, ATouchAndLiftBetweenTwoFramesAreSeenOnConsecutiveFrames) {
    input.PointerDown(100, 200);
    input.PointerMove(110, 210);
    input.PointerUp(120, 220);
    // This step takes the touch and the move but leaves the lift for the next one. If all three
    // were applied together, code polling once a frame would never see the button held.
    engine.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(input.pointerDownPosition(), Vec2(100, 200));
    EXPECT_EQ(Input::mousePosition(), Vec2(110, 210));
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    engine.Step();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(input.pointerUpPosition(), Vec2(120, 220));
    engine.Step();
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, ALiftThenANewTouchShareAFrameWithTheLiftFirst) {
    input.PointerDown(10, 10);
    engine.Step();
    input.PointerUp(10, 10);
    // Unlike a touch followed by its lift, this pair fits into one frame, because the pointer was
    // already down when the frame began.
    input.PointerDown(500, 600);
    engine.Step();
    EXPECT_TRUE(input.pointerUp());
    EXPECT_TRUE(input.pointerDown());
    EXPECT_TRUE(input.pointerHeld()) << "the new touch is still down";
    EXPECT_EQ(input.pointerUpPosition(), Vec2(10, 10));
    EXPECT_EQ(input.pointerPosition(), Vec2(500, 600));
}

TEST_F(InputTest, RepeatedTouchesAndStrayLiftsAreTolerated) {
    input.PointerUp(5, 5);  // not down: ignored
    engine.Step();
    EXPECT_FALSE(input.pointerUp());
    input.PointerDown(1, 1);
    input.PointerDown(2, 2);  // already down: a move
    engine.Step();
    EXPECT_TRUE(input.pointerDown());
    EXPECT_EQ(input.pointerPosition(), Vec2(2, 2));
    engine.Step();
    // Had the second touch been queued as a new press, its down edge would show up here.
    EXPECT_FALSE(input.pointerDown());
    EXPECT_TRUE(input.pointerHeld());
    // One bad coordinate rejects the whole move, so the valid y of 3 is not taken either.
    input.PointerMove(std::nanf(""), 3);  // garbage from a driver: ignored
    engine.Step();
    EXPECT_EQ(input.pointerPosition(), Vec2(2, 2));
}

TEST(KeyNames, RoundTripCaseInsensitively) {
    // Any key added before Count is covered by this loop and needs a name that maps back to it.
    for (int i = 1; i < int(Key::Count); ++i) EXPECT_EQ(KeyFromName(KeyName(Key(i))), Key(i));
    EXPECT_EQ(KeyFromName("escape"), Key::Escape);
    EXPECT_EQ(KeyFromName("uparrow"), Key::UpArrow);
    EXPECT_EQ(KeyFromName("Enter"), std::nullopt);
    EXPECT_EQ(KeyFromName("None"), std::nullopt);
    EXPECT_EQ(KeyFromName(""), std::nullopt);
}

// --- the on-screen joystick ---------------------------------------------------------------------------

class JoystickTest : public InputTest {
protected:
    JoystickTest() {
        GameObject& canvasGo = engine.scene.CreateObject("Canvas");
        canvasGo.AddComponent<Canvas>();
        GameObject& stickGo = engine.scene.CreateObject("Joystick", &canvasGo.transform());
        RectTransform& area = stickGo.AddComponent<RectTransform>();
        // Anchors from 0 to 1 with no extra size stretch the joystick's area over its whole
        // parent, so touches far from the drawn circle still reach it.
        area.anchorMin = Vec2(0);
        area.anchorMax = Vec2(1);
        area.sizeDelta = Vec2(0);
        GameObject& bgGo = engine.scene.CreateObject("Background", &stickGo.transform());
        background = &bgGo.AddComponent<RectTransform>();
        background->sizeDelta = {200, 200};  // radius 100 pixels on a 1080x1920 screen
        // Neither picture takes part in hit testing, so they can't take a press meant for the
        // joystick beneath them.
        bgGo.AddComponent<Image>().raycastTarget = false;
        GameObject& knobGo = engine.scene.CreateObject("Handle", &bgGo.transform());
        handle = &knobGo.AddComponent<RectTransform>();
        handle->sizeDelta = {80, 80};
        knobGo.AddComponent<Image>().raycastTarget = false;
        stick = &stickGo.AddComponent<FloatingJoystick>();
        stick->background = background;
        stick->handle = handle;
        // Runs one frame with both parts already assigned, so that every test starts with a
        // joystick that is set up and hidden.
        engine.Step();
    }
    Vec2 HandleCentre() const { return handle->ScreenRect().center(); }

    RectTransform* background = nullptr;
    RectTransform* handle = nullptr;
    FloatingJoystick* stick = nullptr;
};

TEST_F(JoystickTest, AppearsWhereTheThumbLandsAndHidesOnRelease) {
    EXPECT_FALSE(background->gameObject().activeSelf()) << "hidden until touched";
    input.PointerDown(300, 400);
    engine.Step();
    EXPECT_TRUE(stick->isHeld());
    EXPECT_TRUE(background->gameObject().activeInHierarchy());
    const Vec2 c = background->ScreenRect().center();
    EXPECT_NEAR(c.x, 300, 1e-3f);
    EXPECT_NEAR(c.y, 400, 1e-3f);
    EXPECT_FLOAT_EQ(stick->RadiusPixels(), 100);
    EXPECT_EQ(input.axes(), Vec2(0, 0));
    // 50 pixels right of the landing point, over a radius of 100, gives 0.5.
    input.PointerMove(350, 400);
    engine.Step();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.5f, 1e-5f);
    input.PointerUp();
    engine.Step();
    EXPECT_FALSE(stick->isHeld());
    EXPECT_FALSE(background->gameObject().activeSelf());
    EXPECT_EQ(input.axes(), Vec2(0, 0));
}

TEST_F(JoystickTest, OutputHasADeadZoneAndIsClampedToTheRadius) {
    struct Case {
        Vec2 offset;  // pixels from where the thumb landed
        Vec2 output;
        Vec2 handleOffset;
    };
    const Case cases[] = {
        {{5, 0}, {0, 0}, {5, 0}},      // inside the dead zone: the knob moves, the output does not
        {{0, -10}, {0, 0}, {0, -10}},  // exactly 0.1 of the radius is still dead
        {{0, -11}, {0, -0.11f}, {0, -11}},
        {{50, 0}, {0.5f, 0}, {50, 0}},
        {{-30, 40}, {-0.3f, 0.4f}, {-30, 40}},
        {{300, 400}, {0.6f, 0.8f}, {60, 80}},  // five radii out: clamped to length 1
        {{-100, 0}, {-1, 0}, {-100, 0}},
    };
    const Vec2 origin{500, 600};
    // The pointer stays down through every case, so all offsets are measured from this one landing
    // point, even after the drag to five radii.
    input.PointerDown(origin.x, origin.y);
    engine.Step();
    for (const Case& c : cases) {
        // For the offset (-30, 40) the pointer goes to (470, 640), and dividing by the radius of
        // 100 gives (-0.3, 0.4).
        input.PointerMove(origin.x + c.offset.x, origin.y + c.offset.y);
        engine.Step();
        const std::string what = std::to_string(c.offset.x) + "," + std::to_string(c.offset.y);
        EXPECT_NEAR(Input::GetAxis("Horizontal"), c.output.x, 1e-4f) << what;
        EXPECT_NEAR(Input::GetAxis("Vertical"), c.output.y, 1e-4f) << what;
        EXPECT_NEAR(HandleCentre().x, origin.x + c.handleOffset.x, 1e-2f) << what;
        EXPECT_NEAR(HandleCentre().y, origin.y + c.handleOffset.y, 1e-2f) << what;
    }
}

TEST_F(JoystickTest, OnlyPressesLowOnTheScreenAndOffTheInterfaceGrabIt) {
    // 60% of 1920 is 1152.
    input.PointerDown(540, 1200);
    engine.Step();
    EXPECT_FALSE(stick->isHeld()) << "too high";
    // Without this lift the next PointerDown would count as a move of the same touch, not as a new
    // press.
    input.PointerUp();
    engine.Step();

    GameObject& buttonGo = engine.scene.CreateObject("Switch", stick->transform().parent());
    RectTransform& rt = buttonGo.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = Vec2(0);
    rt.sizeDelta = {200, 200};
    rt.SetAnchoredPosition({540, 300});
    buttonGo.AddComponent<Image>();
    // The listener keeps a reference to this local, while the button lives in the fixture's
    // engine, so no click may arrive after the test body ends.
    int clicks = 0;
    buttonGo.AddComponent<Button>().onClick.AddListener([&clicks] { ++clicks; });
    input.PointerDown(540, 300);
    engine.Step();
    EXPECT_FALSE(stick->isHeld()) << "the press belongs to the button";
    input.PointerUp();
    engine.Step();
    EXPECT_EQ(clicks, 1);

    // As low as the button but 360 pixels to its side, more than its width of 200, so nothing
    // stands between the press and the joystick.
    input.PointerDown(900, 300);
    engine.Step();
    EXPECT_TRUE(stick->isHeld());
}

TEST_F(JoystickTest, SwitchingTheStickOffMidPressReleasesTheAxes) {
    input.PointerDown(300, 400);
    // Exactly one radius to the right, which is full deflection.
    input.PointerMove(400, 400);
    engine.Step();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 1, 1e-5f);
    stick->gameObject().SetActive(false);
    // Checked before any step: switching the object off has to clear the axes itself, not wait for
    // a frame.
    EXPECT_EQ(input.axes(), Vec2(0, 0));
    // The finger is still down, and its further moves must not bring the stick back.
    input.PointerMove(250, 400);
    engine.Step();
    EXPECT_EQ(input.axes(), Vec2(0, 0));
}

}  // namespace
}  // namespace pf
