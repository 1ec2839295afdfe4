// The window's input bridge: SDL events to the engine's input, checked on the frame after they are fed.
// No window is opened: the bridge reads only the window's size, which an unopened window reports as zero.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "app/window/input_bridge.h"
#include "app/window/window.h"
#include "platform/engine.h"
#include "platform/input.h"

namespace {

using pf::Key;

// Fills in only the fields a key event needs here and leaves the rest zero. The tests pass such
// events to Feed, which hands them to the bridge, and then call Frame, after which the engine's
// input shows the result.
SDL_Event KeyEvent(SDL_Keycode key, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
// `which` is the device: SDL_TOUCH_MOUSEID marks a click that SDL made up from a touch. The
// position is fixed at (10, 20), and the render-resolution test relies on that x.
SDL_Event MouseButton(bool down, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.x = 10;
    e.button.y = 20;
    return e;
}
// SDL gives touch positions as fractions of the window, so 0.5 is the middle. The tests using this
// check only whether the pointer is down, held or up, not where it is.
SDL_Event Finger(Uint32 type, SDL_FingerID id) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.5f;
    return e;
}

// The value is raw, from -32768 to 32767, so full travel differs by one between the two
// directions.
SDL_Event PadAxis(SDL_GameControllerAxis axis, int16_t value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = Uint8(axis);
    e.caxis.value = value;
    return e;
}
SDL_Event PadButton(SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = Uint8(button);
    return e;
}

// Feed changes nothing the tests look at until Frame has stepped the engine, so each check follows
// a Frame. Down and up flags last for one such frame, held states until the release.
class WindowInputTest : public testing::Test {
protected:
    void Feed(const SDL_Event& e) { bridge.Handle(e, window, input); }
    void Frame() { engine.Step(1.f / 60.f); }

    pf::Engine engine;
    // Bound to the engine declared just above it. Members are initialized in order of declaration,
    // so the engine has to come first.
    pf::InputState& input = engine.Get<pf::InputState>();
    app::Window window;
    app::InputBridge bridge;
};

struct KeyCase {
    SDL_Keycode sdl;
    Key key;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << SDL_GetKeyName(c.sdl);
}

// WithParamInterface adds the parameter without a second testing::Test base, which TestWithParam
// would bring in beside the one from WindowInputTest.
class WindowGameKeyTest : public WindowInputTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(WindowGameKeyTest, AKeyPressReachesTheGameForOneFrameWhileItsHoldLasts) {
    const KeyCase c = GetParam();
    bridge.SetDebugKeys(true);  // as with --debug-keys: every game key passes
    EXPECT_EQ(app::KeyFromSdl(c.sdl), c.key);
    Feed(KeyEvent(c.sdl, true));
    Frame();
    EXPECT_TRUE(input.GetKeyDown(c.key));
    Feed(KeyEvent(c.sdl, true, /*repeat=*/true));  // the system's auto-repeat is not a new press
    Frame();
    EXPECT_FALSE(input.GetKeyDown(c.key));
    EXPECT_TRUE(input.GetKey(c.key));
    // Having stayed held through the repeat, the key must still end on a single release.
    Feed(KeyEvent(c.sdl, false));
    Frame();
    EXPECT_FALSE(input.GetKey(c.key));
}

// The keys the game reads, and a phone's back button as Escape.
INSTANTIATE_TEST_SUITE_P(GameKeys, WindowGameKeyTest,
                         testing::Values(KeyCase{SDLK_b, Key::B}, KeyCase{SDLK_k, Key::K},
                                         KeyCase{SDLK_l, Key::L}, KeyCase{SDLK_p, Key::P},
                                         KeyCase{SDLK_i, Key::I}, KeyCase{SDLK_ESCAPE, Key::Escape},
                                         KeyCase{SDLK_AC_BACK, Key::Escape}));

// `reachesWithoutFlag` is the outcome in the default setting; once the debug keys are let through,
// every row is expected to arrive.
struct GateCase {
    SDL_Keycode sdl;
    Key key;
    bool reachesWithoutFlag;
};

// A player's window (no --debug-keys) keeps the cheats out: K would win the level, L, P and I hand out a
// weapon and skins. The switch (B) and the back key are play and pass either way.
TEST(WindowDebugKeys, OnlyTheDebugKeysAreHeldBackUnlessTheyAreLetThrough) {
    const GateCase cases[] = {{SDLK_k, Key::K, false}, {SDLK_l, Key::L, false},
                              {SDLK_p, Key::P, false}, {SDLK_i, Key::I, false},
                              {SDLK_b, Key::B, true},  {SDLK_ESCAPE, Key::Escape, true},
                              {SDLK_w, Key::W, true}};
    for (bool letThrough : {false, true})
        for (const GateCase& c : cases) {
            // Everything is rebuilt for each of the 14 combinations, so neither a held key nor the
            // setting carries over into the next one.
            pf::Engine engine;
            pf::InputState& input = engine.Get<pf::InputState>();
            app::Window window;
            app::InputBridge bridge;
            // The setter is not called with false in the other pass, so that pass tests what a new
            // bridge does by default.
            if (letThrough) bridge.SetDebugKeys(true);
            bridge.Handle(KeyEvent(c.sdl, true), window, input);
            engine.Step(1.f / 60.f);
            const bool expected = letThrough || c.reachesWithoutFlag;
            EXPECT_EQ(input.GetKeyDown(c.key), expected)
                << SDL_GetKeyName(c.sdl) << " let through " << letThrough;
            // A key that is held back must not count as held either, or code that polls it would
            // still see it.
            EXPECT_EQ(input.GetKey(c.key), expected)
                << SDL_GetKeyName(c.sdl) << " let through " << letThrough;
        }
}

struct SteerCase {
    const char* name;
    std::vector<SDL_Keycode> held;
    float horizontal, vertical;
};
void PrintTo(const SteerCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowSteerTest : public WindowInputTest, public testing::WithParamInterface<SteerCase> {};

TEST_P(WindowSteerTest, HeldKeysSteerTheJoystickAxes) {
    const SteerCase& c = GetParam();
    // All keys go down before the single frame, so the axes are judged from the whole combination.
    for (SDL_Keycode k : c.held) Feed(KeyEvent(k, true));
    Frame();
    EXPECT_NEAR(input.GetAxis("Horizontal"), c.horizontal, 1e-5f);
    EXPECT_NEAR(input.GetAxis("Vertical"), c.vertical, 1e-5f);
}

// Two keys at right angles give (1, 1), scaled back to length 1: about 0.7071 on each axis, so
// moving diagonally is no faster than moving straight.
const float kDiagonal = std::sqrt(0.5f);
INSTANTIATE_TEST_SUITE_P(
    Keys, WindowSteerTest,
    testing::Values(SteerCase{"d", {SDLK_d}, 1, 0}, SteerCase{"left", {SDLK_LEFT}, -1, 0},
                    SteerCase{"w", {SDLK_w}, 0, 1}, SteerCase{"down", {SDLK_DOWN}, 0, -1},
                    SteerCase{"a_and_d_cancel", {SDLK_a, SDLK_d}, 0, 0},
                    SteerCase{"up_and_s_cancel", {SDLK_UP, SDLK_s}, 0, 0},
                    SteerCase{"w_and_d_diagonal", {SDLK_w, SDLK_d}, kDiagonal, kDiagonal},
                    SteerCase{"left_and_down_diagonal", {SDLK_LEFT, SDLK_DOWN}, -kDiagonal, -kDiagonal}),
    [](const testing::TestParamInfo<SteerCase>& p) { return std::string(p.param.name); });

// The expected vertical value has the opposite sign to the raw y, because SDL counts down as
// positive and the game's axis counts up.
struct PadCase {
    const char* name;
    int16_t x, y;  // raw, y down as SDL has it
    float horizontal, vertical;
};
void PrintTo(const PadCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowPadStickTest : public WindowInputTest, public testing::WithParamInterface<PadCase> {};

TEST_P(WindowPadStickTest, TheLeftStickSteersTheJoystickAxesPastItsDeadZone) {
    const PadCase& c = GetParam();
    // SDL reports each axis in its own event, so the bridge has to put the two together into one
    // stick position.
    Feed(PadAxis(SDL_CONTROLLER_AXIS_LEFTX, c.x));
    Feed(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, c.y));
    Frame();
    EXPECT_NEAR(input.GetAxis("Horizontal"), c.horizontal, 1e-3f);
    EXPECT_NEAR(input.GetAxis("Vertical"), c.vertical, 1e-3f);
}

// The diagonal row shows that the dead zone comes off the stick's length, not off each axis: 23170
// / 32768 is 0.7071 on both, a full length of 1, and is expected unchanged. The drift row has a
// length of about 6403, a fifth of full travel, and must read as rest.
INSTANTIATE_TEST_SUITE_P(
    Stick, WindowPadStickTest,
    testing::Values(PadCase{"full_right", 32767, 0, 1, 0}, PadCase{"full_up", 0, -32768, 0, 1},
                    PadCase{"full_down_left", -23170, 23170, -0.7071f, -0.7071f},
                    PadCase{"resting_drift", 4000, -5000, 0, 0},
                    // Half travel right: a third of the way once the dead zone is taken off.
                    PadCase{"half_right", 16384, 0, (0.5f - app::kPadDeadZone) / (1 - app::kPadDeadZone), 0}),
    [](const testing::TestParamInfo<PadCase>& p) { return std::string(p.param.name); });

TEST_F(WindowInputTest, AHeldSteeringKeyWinsOverTheStickAndLettingGoOfEverythingCentresIt) {
    // Held fully left throughout the test, with no further axis event.
    Feed(PadAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768));
    Feed(KeyEvent(SDLK_d, true));
    Frame();
    EXPECT_EQ(input.GetAxis("Horizontal"), 1.f);
    Feed(KeyEvent(SDLK_d, false));
    Frame();
    // The stick steers again although it sent nothing new, so its last value has to be remembered
    // while a key overrides it.
    EXPECT_EQ(input.GetAxis("Horizontal"), -1.f);
    bridge.ReleaseAll(input);  // focus lost: the stick's return to rest may never be heard
    Frame();
    // ReleaseAll must forget the remembered stick value as well; clearing only the keys would
    // leave -1 here.
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.f);
}

TEST_F(WindowInputTest, TheDpadHoldsTheArrowKeysAndBackIsEscape) {
    Feed(PadButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true));
    Feed(PadButton(SDL_CONTROLLER_BUTTON_BACK, true));
    Frame();
    EXPECT_EQ(input.GetAxis("Vertical"), 1.f);
    EXPECT_TRUE(input.GetKeyDown(Key::Escape));
    // Only the back button is let go. The arrow must remain held, which shows that pad buttons are
    // tracked separately.
    Feed(PadButton(SDL_CONTROLLER_BUTTON_BACK, false));
    Frame();
    EXPECT_FALSE(input.GetKeyDown(Key::Escape));
    EXPECT_TRUE(input.GetKey(Key::UpArrow));
    Feed(PadButton(SDL_CONTROLLER_BUTTON_DPAD_UP, false));
    Frame();
    EXPECT_EQ(input.GetAxis("Vertical"), 0.f);
}

TEST_F(WindowInputTest, WithoutAGameTheFaceButtonsPressNothing) {
    Feed(PadButton(SDL_CONTROLLER_BUTTON_A, true));
    Feed(PadButton(SDL_CONTROLLER_BUTTON_START, true));
    Frame();
    // A button with no meaning here must not end up as a tap on the screen.
    EXPECT_FALSE(input.pointerDown());
}

TEST_F(WindowInputTest, AMouseClickIsOneTouchOfThePointer) {
    Feed(MouseButton(true));
    Frame();
    EXPECT_TRUE(input.pointerDown());
    EXPECT_TRUE(input.pointerHeld());
    Feed(MouseButton(false));
    Frame();
    // The release is reported for one frame, in which the pointer already no longer counts as
    // held.
    EXPECT_TRUE(input.pointerUp());
    EXPECT_FALSE(input.pointerHeld());
}

TEST_F(WindowInputTest, OtherMouseButtonsAreNotTouches) {
    // Device 0 is an ordinary mouse, so the button alone is the reason to ignore this event.
    Feed(MouseButton(true, 0, SDL_BUTTON_RIGHT));
    Frame();
    EXPECT_FALSE(input.pointerDown());
    EXPECT_FALSE(input.pointerHeld());
}

TEST_F(WindowInputTest, ATouchCountsOnceThoughSdlAlsoReportsItAsAMouseClick) {
    // The finger's id is arbitrary; what matters is that the release further down carries the same
    // one.
    Feed(Finger(SDL_FINGERDOWN, 7));
    Feed(MouseButton(true, SDL_TOUCH_MOUSEID));  // SDL's copy of the same touch
    Frame();
    EXPECT_TRUE(input.pointerDown());
    // The copy's release must not lift the finger that is still down.
    Feed(MouseButton(false, SDL_TOUCH_MOUSEID));
    Frame();
    // Had the bridge taken the copy for a real mouse, its release would end the touch here.
    EXPECT_FALSE(input.pointerUp());
    EXPECT_TRUE(input.pointerHeld());
    Feed(Finger(SDL_FINGERUP, 7));
    Frame();
    EXPECT_TRUE(input.pointerUp());
    EXPECT_FALSE(input.pointerHeld());
}

TEST_F(WindowInputTest, OnlyTheFirstFingerIsThePointer) {
    // The ids decide whose lift counts: finger 1 came first and stays the pointer until it lifts
    // itself.
    Feed(Finger(SDL_FINGERDOWN, 1));
    Feed(Finger(SDL_FINGERDOWN, 2));
    Frame();
    Feed(Finger(SDL_FINGERUP, 2));  // the second finger lifting leaves the first down
    Frame();
    EXPECT_TRUE(input.pointerHeld());
    Feed(Finger(SDL_FINGERUP, 1));
    Frame();
    EXPECT_FALSE(input.pointerHeld());
}

TEST_F(WindowInputTest, LettingGoOfEverythingLiftsHeldKeysAndThePointer) {
    // A key and the pointer are held together, so one call has to let go of both kinds of input.
    Feed(KeyEvent(SDLK_d, true));
    Feed(MouseButton(true));
    Frame();
    ASSERT_EQ(input.GetAxis("Horizontal"), 1.f);
    bridge.ReleaseAll(input);  // the window lost focus: the releases will never come
    Frame();
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.f);
    // Checked apart from the axis, because an axis of 0 would not by itself show that the key was
    // released.
    EXPECT_FALSE(input.GetKey(Key::D));
    EXPECT_FALSE(input.pointerHeld());
}

TEST_F(WindowInputTest, AtALowerRenderResolutionThePointerIsInItsPixels) {
    // Halving turns the click's window x of 10 into 5 in the pixels the game renders.
    bridge.SetRenderScale(0.5f);
    Feed(MouseButton(true));  // 10 window pixels from the left edge
    Frame();
    EXPECT_FLOAT_EQ(input.pointerPosition().x, 5.f);
    // Changed while the button is still down: the release is converted with the scale in force
    // when it arrives, 10 * 1 = 10, not with the one from the press.
    bridge.SetRenderScale(1.f);
    Feed(MouseButton(false));
    Frame();
    EXPECT_FLOAT_EQ(input.pointerUpPosition().x, 10.f);
}

}  // namespace
