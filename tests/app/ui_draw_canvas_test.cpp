// The interface renderer on a real OpenGL context (SDL's offscreen driver): a canvas with a red image, a
// filled bar and a label drawn into the framebuffer, read back and checked where each must land. Skips when
// no context can be made.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/draw/gl.h"
#include "app/draw/ui_renderer.h"
#include "common/skip.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/resources.h"
#include "platform/sanitizer.h"
#include "platform/screen.h"
#include "platform/texture.h"
#include "platform/ui.h"

namespace {

using pf::Vec2;

// The window, the canvas's reference resolution and the read-back share this size, so a test can
// use one set of numbers for canvas units and for pixels.
constexpr int kWidth = 200, kHeight = 400;

// The channels are ints so that a failure message prints numbers; an unsigned char would be
// streamed as a character.
struct Rgb {
    int r, g, b;
};

// The window and the context are made once and shared by the suite, while each test gets its own
// engine, canvas and renderer. Tests place objects under the canvas, call Render, then probe the
// read-back pixels with At or Ink.
class UIDrawTest : public testing::Test {
protected:
    // Runs once before the first test. It only records in skipReason_ why drawing is impossible;
    // SetUp then turns that into a skip for each test.
    static void SetUpTestSuite() {
#if PF_ADDRESS_SANITIZER
        // The GL driver leaves allocations behind at exit that the leak checker counts against the test.
        skipWithout_ = "OpenGL driver that is leak-clean";
        skipReason_ = "the driver's allocations left at exit count against the sanitizer build";
        return;
#endif
        // SDL chooses its video driver during initialisation, so this has to come first. The last
        // argument replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);  // EGL without a display
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            skipReason_ = std::string("no video: ") + SDL_GetError();
            return;
        }
        // SDL applies these attributes when the window and context are created, so setting them
        // later would have no effect on this context.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        window_ = SDL_CreateWindow("ui", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_) context_ = SDL_GL_CreateContext(window_);
        std::string error;
        // The order matters: the GL functions are loaded only once a context is current. A failed
        // window leaves context_ null, so the first check covers that as well.
        if (!context_ || SDL_GL_MakeCurrent(window_, context_) != 0 || !app::gl::Load(&error)) {
            skipReason_ = std::string("no OpenGL 3.3 context: ") + SDL_GetError() + " " + error;
            return;
        }
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        // At and Ink index the frame by kWidth and kHeight, so a drawable of another size would
        // put every sample in the wrong place.
        if (w != kWidth || h != kHeight) {
            skipWithout_ = "display of the size asked for";
            skipReason_ = "the drawable is " + std::to_string(w) + "x" + std::to_string(h);
        }
    }
    // The context goes before the window it was made for. Either may be null here, because an
    // early return in SetUpTestSuite still leads to this call.
    static void TearDownTestSuite() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        context_ = nullptr;
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void SetUp() override {
        if (!skipReason_.empty()) BEAMDUO_SKIP_WITHOUT(skipWithout_) << skipReason_;
        std::string error;
        ASSERT_TRUE(ui.Init(&error)) << error;
        ASSERT_EQ(ui.fontError(), "");
        // The screen size is static and outlives a test. Setting it here undoes the halving done
        // by the stretched-canvas test, whatever order the tests run in.
        pf::Screen::SetSize(kWidth, kHeight);
        pf::GameObject& go = engine.scene.CreateObject("Canvas");
        canvas = &go.AddComponent<pf::Canvas>();
        canvas->referenceResolution = {kWidth, kHeight};  // one canvas unit per pixel
    }
    // GoogleTest calls this after a skipped or failed SetUp too, so Shutdown can run without a
    // completed Init. It also comes before the suite deletes the context the renderer draws with.
    void TearDown() override {
        ui.Shutdown();
    }

    // A rectangle pinned by its lower-left corner at `position` from the canvas's lower-left corner.
    pf::GameObject& MakeRect(const std::string& name, Vec2 position, Vec2 size) {
        // Objects become children of the canvas in the order they are made, and later siblings
        // draw on top, so the order of calls in a test is its stacking order.
        pf::GameObject& go = engine.scene.CreateObject(name, &canvas->transform());
        auto& rt = go.AddComponent<pf::RectTransform>();
        // With anchors and pivot all at zero, the rectangle runs from position to position + size:
        // {20, 50} with {60, 40} covers x 20 to 80 and y 50 to 90.
        rt.anchorMin = rt.anchorMax = rt.pivot = Vec2(0);
        rt.sizeDelta = size;
        rt.SetAnchoredPosition(position);
        return go;
    }
    pf::Image& MakeImage(const std::string& name, Vec2 position, Vec2 size, pf::Color color) {
        auto& image = MakeRect(name, position, size).AddComponent<pf::Image>();
        image.color = color;
        return image;
    }

    // Clears to dark blue, draws the interface and reads the frame back (rows from the bottom).
    void Render(int width = kWidth, int height = kHeight) {
        // A full engine frame runs before the drawing, so a pointer press or release made by the
        // test has been handled by the time the picture is taken.
        engine.Step();
        // The viewport is always the whole framebuffer; only the size passed to ui.Draw follows
        // the arguments.
        app::gl::Viewport(0, 0, kWidth, kHeight);
        app::gl::ClearColor(0, 0, 0.25f, 1);
        app::gl::Clear(GL_COLOR_BUFFER_BIT);
        ui.Draw(width, height);
        pixels.assign(size_t(kWidth) * kHeight * 4, 0);
        // Tightly packed rows are what the index in At relies on.
        app::gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
        app::gl::ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // Rows count from the bottom, as canvas positions do, so no flip is needed. Pixel (21, 51)
    // starts at byte (51 * 200 + 21) * 4 = 40884. The caller must keep x below kWidth and y below
    // kHeight.
    Rgb At(int x, int y) const {
        const unsigned char* p = &pixels[(size_t(y) * kWidth + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    static bool IsRed(Rgb c) {
        return c.r > 200 && c.g < 40 && c.b < 40;
    }
    // The clear colour's blue of 0.25 reads back as about 64, inside the band from 50 to 75.
    static bool IsBackground(Rgb c) {
        return c.r < 10 && c.g < 10 && c.b > 50 && c.b < 75;
    }
    // The background has no red or green, so those channels show how much white covers a pixel. A
    // half-covered glyph edge blends to about 128 and is not counted.
    static bool IsInk(Rgb c) {
        return c.r > 160 && c.g > 160;
    }  // white text over the blue

    // Ink pixels inside [x0, x1) x [y0, y1), and their mean x.
    int Ink(int x0, int y0, int x1, int y1, float* meanX = nullptr) const {
        int n = 0;
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (IsInk(At(x, y))) ++n, sum += x;
        // Without ink the mean is -1, which lies below every minX in the alignment test, so a
        // blank label cannot pass as aligned.
        if (meanX) *meanX = n ? float(sum / n) : -1.f;
        return n;
    }

    // Static because GoogleTest builds a new fixture object for each test, while these must last
    // for the whole suite.
    static inline SDL_Window* window_ = nullptr;
    static inline SDL_GLContext context_ = nullptr;
    static inline const char* skipWithout_ = "display";
    // Empty means that drawing is possible; SetUp tests nothing else.
    static inline std::string skipReason_;

    pf::Engine engine;
    pf::Canvas* canvas = nullptr;
    app::UIRenderer ui;
    std::vector<unsigned char> pixels;
};

TEST_F(UIDrawTest, AnImageFillsItsRectangleAndNothingElse) {
    MakeImage("Red", {20, 50}, {60, 40}, {1, 0, 0, 1});
    Render();
    // The samples sit one or two pixels inside the edges and two outside, so a shift or a wrong
    // size of a few pixels is caught while the exact edge is left open.
    EXPECT_TRUE(IsRed(At(21, 51)));
    EXPECT_TRUE(IsRed(At(78, 88)));
    EXPECT_TRUE(IsBackground(At(18, 70))) << "left of it";
    EXPECT_TRUE(IsBackground(At(82, 70))) << "right of it";
    EXPECT_TRUE(IsBackground(At(50, 48))) << "below it";
    EXPECT_TRUE(IsBackground(At(50, 92))) << "above it";
    EXPECT_EQ(ui.stats().images, 1);
}

TEST_F(UIDrawTest, LaterSiblingsDrawOverEarlierOnesAndHiddenOnesNotAtAll) {
    MakeImage("Under", {10, 10}, {100, 100}, {0, 1, 0, 1});
    MakeImage("Over", {10, 10}, {50, 50}, {1, 0, 0, 1});
    MakeImage("Hidden", {10, 10}, {20, 20}, {1, 1, 1, 1}).gameObject().SetActive(false);
    Render();
    // Each point isolates one case: (30, 30) lies in Under and Over, (15, 15) in all three
    // squares, and (90, 90) in Under alone.
    EXPECT_TRUE(IsRed(At(30, 30)));
    EXPECT_TRUE(IsRed(At(15, 15))) << "the inactive white square draws nothing";
    const Rgb green = At(90, 90);
    EXPECT_TRUE(green.g > 200 && green.r < 40) << green.r << "," << green.g << "," << green.b;
}

// A sprite that shows later in play (a pick-up's label, an icon) must not be read and decoded in that
// frame: the canvas's first drawing puts every sprite under it on the GPU, hidden ones too.
TEST_F(UIDrawTest, ACanvasFirstDrawnHasItsHiddenSpritesReadyForWhenTheyShow) {
    auto icon = pf::Resources::Current().Load<pf::Sprite>("Sprites/UI/IconFreeze");
    ASSERT_TRUE(icon && icon->texture) << "Sprites/UI/IconFreeze";
    // Without this the later check would prove nothing, since a texture that was already decoded
    // would pass it whatever the drawing did.
    ASSERT_FALSE(icon->texture->decoded()) << "the content's pixels are read on first use";
    pf::Image& hidden = MakeImage("Later", {10, 10}, {40, 40}, {1, 1, 1, 1});
    hidden.sprite = icon;
    hidden.gameObject().SetActive(false);
    Render();
    EXPECT_TRUE(icon->texture->decoded());
    EXPECT_EQ(ui.stats().textures, 1);
    EXPECT_EQ(ui.stats().images, 0) << "and it is not drawn while hidden";
    hidden.gameObject().SetActive(true);
    Render();
    EXPECT_EQ(ui.stats().images, 1);
    EXPECT_EQ(ui.stats().textures, 1) << "no texture made as it shows";
}

TEST_F(UIDrawTest, AHorizontalFillShowsOnlyItsShareFromTheOrigin) {
    struct Case {
        int origin;
        bool leftShown;
    };
    for (const Case c : {Case{pf::kOriginLeft, true}, Case{pf::kOriginRight, false}}) {
        pf::Image& bar = MakeImage("Bar", {0, 100}, {200, 20}, {1, 0, 0, 1});
        bar.type = pf::ImageType::Filled;
        bar.fillMethod = pf::FillMethod::Horizontal;
        bar.fillOrigin = c.origin;
        // A quarter of 200 is 50 pixels: x 0 to 50 from the left origin, 150 to 200 from the
        // right. The samples at 10, 100 and 190 tell the two apart.
        bar.fillAmount = 0.25f;
        Render();
        EXPECT_EQ(IsRed(At(10, 110)), c.leftShown) << "origin " << c.origin;
        EXPECT_EQ(IsRed(At(190, 110)), !c.leftShown) << "origin " << c.origin;
        EXPECT_TRUE(IsBackground(At(100, 110))) << "the middle stays empty, origin " << c.origin;
        // The next round puts its bar in the same place, so the old one must be gone at once or
        // its red end would still show.
        engine.scene.DestroyImmediate(bar.gameObject());
    }
}

TEST_F(UIDrawTest, AHalfRadialFillFromTheBottomClockwiseShowsTheLeftHalf) {
    pf::Image& dial = MakeImage("Dial", {50, 150}, {100, 100}, {1, 0, 0, 1});
    dial.type = pf::ImageType::Filled;
    dial.fillMethod = pf::FillMethod::Radial360;
    dial.fillOrigin = pf::kOrigin360Bottom;
    dial.fillClockwise = true;
    // The dial's centre is (100, 200). Clockwise from the bottom the sweep passes the left side,
    // and at one half it stops at the top, so everything left of x = 100 is filled.
    dial.fillAmount = 0.5f;
    Render();
    EXPECT_TRUE(IsRed(At(60, 200))) << "left";
    EXPECT_TRUE(IsRed(At(60, 160))) << "lower left";
    EXPECT_TRUE(IsBackground(At(140, 200))) << "right";
    EXPECT_TRUE(IsBackground(At(140, 240))) << "upper right";
}

TEST_F(UIDrawTest, TheOverlayWritesLightTextOnADarkPanelInTheTopLeftCorner) {
    // Mid grey reads back as about 128, neither below 90 nor above 200, so the counts of dark and
    // light pixels come from the overlay alone.
    MakeImage("Backdrop", {0, 0}, {kWidth, kHeight}, {0.5f, 0.5f, 0.5f, 1});
    // Render is not used because the overlay has to be drawn between ui.Draw and the read-back.
    engine.Step();
    app::gl::ClearColor(0, 0, 0.25f, 1);
    app::gl::Clear(GL_COLOR_BUFFER_BIT);
    ui.Draw(kWidth, kHeight);
    ui.DrawOverlay("FPS: 60\nMS: 16.7", kWidth, kHeight, 16);
    pixels.assign(size_t(kWidth) * kHeight * 4, 0);
    app::gl::ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int dark = 0, light = 0;
    for (int y = kHeight - 40; y < kHeight; ++y)
        for (int x = 0; x < 60; ++x) {
            const Rgb c = At(x, y);
            dark += c.r < 90;
            light += c.r > 200 && c.g > 200 && c.b > 200;
        }
    EXPECT_GT(light, 60) << "glyph pixels";
    EXPECT_GT(dark, 600) << "the panel behind them";
    // The lower right corner shows only the backdrop, so it serves as the reference colour for the
    // places the panel must not reach.
    EXPECT_EQ(At(kWidth - 5, kHeight - 5).r, At(kWidth - 5, 5).r) << "the panel ends after the text";
    EXPECT_EQ(At(5, kHeight - 80).r, At(kWidth - 5, 5).r) << "... and below its two lines";
}

TEST_F(UIDrawTest, TheJoystickShowsWhereTheFingerHoldsItAndGoesWithTheLift) {
    pf::GameObject& area = MakeRect("Stick", {0, 0}, {kWidth, kHeight});
    auto& stick = area.AddComponent<pf::FloatingJoystick>();
    pf::GameObject& ring = engine.scene.CreateObject("Ring", &area.transform());
    auto& ringRect = ring.AddComponent<pf::RectTransform>();
    // Centred on a press at (100, 100), the ring covers 70 to 130 on both axes. That puts (75,
    // 125) inside it and (100, 135) just above.
    ringRect.sizeDelta = {60, 60};
    ring.AddComponent<pf::Image>().color = {1, 0, 0, 1};
    stick.background = ringRect;
    pf::InputState& input = engine.Get<pf::InputState>();

    Render();
    EXPECT_TRUE(IsBackground(At(100, 100))) << "hidden until pressed";
    input.PointerDown(100, 100);
    Render();
    EXPECT_TRUE(IsRed(At(100, 100))) << "centred on the press";
    EXPECT_TRUE(IsRed(At(75, 125)));
    EXPECT_TRUE(IsBackground(At(100, 135)));
    input.PointerUp(100, 100);
    Render();
    EXPECT_TRUE(IsBackground(At(100, 100))) << "hidden again after the lift";
}

TEST_F(UIDrawTest, TextInksInsideItsRectangleOnTheAlignedSide) {
    pf::Text& label = MakeRect("Label", {0, 300}, {200, 60}).AddComponent<pf::Text>();
    label.text = "HIT";
    label.fontSize = 40;
    label.color = {1, 1, 1, 1};
    // The ranges for left and right mirror each other about the label's middle at x = 100, and the
    // centred one allows 15 pixels either way.
    const struct {
        pf::TextAlignment alignment;
        float minX, maxX;  // where the ink's mean x must lie
    } cases[] = {
        {pf::TextAlignment::MiddleLeft, 10, 60},
        {pf::TextAlignment::MiddleCenter, 85, 115},
        {pf::TextAlignment::MiddleRight, 140, 190},
    };
    for (const auto& c : cases) {
        // The same label is realigned each time, so the test also requires the text to be laid out
        // again when only its alignment changes.
        label.alignment = c.alignment;
        Render();
        float meanX = 0;
        EXPECT_GT(Ink(0, 300, kWidth, 360, &meanX), 300) << "glyph pixels, alignment " << int(c.alignment);
        EXPECT_GE(meanX, c.minX) << "alignment " << int(c.alignment);
        EXPECT_LE(meanX, c.maxX) << "alignment " << int(c.alignment);
        // The count stops two rows short of the label's lower edge at y = 300, which leaves a
        // little room for soft glyph edges.
        EXPECT_EQ(Ink(0, 0, kWidth, 298), 0) << "no ink below the rectangle";
    }
}

TEST_F(UIDrawTest, TheCanvasIsStretchedOntoAFramebufferOfAnotherSize) {
    // The game sees a half-size screen (a lowered resolution); the picture still fills the framebuffer.
    pf::Screen::SetSize(kWidth / 2, kHeight / 2);
    // The reference shrinks with the screen, so one canvas unit is one game pixel and two
    // framebuffer pixels. The image at x 10 to 40, y 20 to 40 must then land on x 20 to 80, y 40
    // to 80.
    canvas->referenceResolution = {kWidth / 2, kHeight / 2};
    MakeImage("Red", {10, 20}, {30, 20}, {1, 0, 0, 1});
    Render(kWidth, kHeight);
    EXPECT_TRUE(IsRed(At(22, 42)));
    EXPECT_TRUE(IsRed(At(78, 78)));
    EXPECT_TRUE(IsBackground(At(82, 60))) << "ends at twice its right edge";
}

}  // namespace
