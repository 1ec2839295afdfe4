#include "content/screen_optimizer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/compat.h"
#include "platform/screen.h"
#include "platform/time.h"

namespace {

// Writes `v` the way a float prints by default in the game's texts: the shortest digits that read back as
// the same float, plain notation for ordinary magnitudes, "NaN" and "Infinity" for the special values.
// Answers the length; the buffer gets no terminator.
size_t FormatFloat(float v, char* buf, size_t size) {
    const char* special = std::isnan(v)   ? "NaN"
                          : std::isinf(v) ? (v > 0 ? "Infinity" : "-Infinity")
                                          : nullptr;
    if (special) {
        const size_t n = std::min(size, std::strlen(special));
        std::memcpy(buf, special, n);
        return n;
    }
    const float magnitude = std::fabs(v);
    const bool plain = magnitude == 0 || (magnitude >= 1e-5f && magnitude < 1e15f);
    const auto result =
        pf::ToChars(buf, buf + size, v, plain ? std::chars_format::fixed : std::chars_format::scientific);
    if (result.ec != std::errc()) return 0;
    char* end = result.ptr;
    if (!plain)
        for (char* p = buf; p < end; ++p)
            if (*p == 'e') *p = 'E';
    return size_t(end - buf);
}

}  // namespace

void ScreenOptimizer::Start() {
    scrWidth = pf::Screen::width();
    scrHeight = pf::Screen::height();
    if (pf::Text* text = reso.Get()) {
        char buf[64];
        const int n = std::snprintf(buf, sizeof buf, "Resolution\n%dx%d", int(scrWidth), int(scrHeight));
        text->text.assign(buf, size_t(std::clamp(n, 0, int(sizeof buf) - 1)));
    }
}

void ScreenOptimizer::Smooth(float dt) {
    t += dt;
    deltaTime += (dt - deltaTime) * 0.1f;
    fps = 1.f / deltaTime;
    if (pf::Text* text = fpsText.Get()) {
        // Assigned from a stack buffer so the label's string keeps its capacity: no allocation per frame.
        char buf[64] = "FPS: ";
        const size_t prefix = 5;
        const size_t n = FormatFloat(std::ceil(fps), buf + prefix, sizeof buf - prefix);
        text->text.assign(buf, prefix + n);
    }
}

void ScreenOptimizer::Update() {
    const float dt = pf::Time::DeltaTime();
    Smooth(dt);
    if (!checkFPS) return;
    // While a check runs the step is applied twice a frame, so t reaches 3 in half the frames.
    Smooth(dt);
    if (scrn) return;
    aFps += fps;
    fCount += 1;
    if (t >= 3.0f) {
        scrn = true;
        checkFPS = false;
        ChangeScreenResolution(fps);
    }
}

void ScreenOptimizer::CheckFPS() {
    if (!firstCheck) checkFPS = true;
    firstCheck = true;
}

void ScreenOptimizer::ChangeResolutionNormal() {
    ChangeResolutionBy(1.f, "\n100%");
}
void ScreenOptimizer::ChangeResolutionTo75() {
    ChangeResolutionBy(0.75f, "\n75%");
}
void ScreenOptimizer::ChangeResolution50() {
    ChangeResolutionBy(0.5f, "\n50%");
}

void ScreenOptimizer::ChangeResolutionBy(float scale, const char* percent) {
    pf::Screen::SetResolution(int(std::ceil(scale * float(scrWidth))),
                              int(std::ceil(scale * float(scrHeight))), true);
    if (pf::Text* text = resoAfter.Get()) {
        char buf[96];
        const int n = std::snprintf(buf, sizeof buf, "ResoAfter\n%dx%d%s", pf::Screen::width(),
                                    pf::Screen::height(), percent);
        text->text.assign(buf, size_t(std::clamp(n, 0, int(sizeof buf) - 1)));
    }
}

void ScreenOptimizer::ChangeScreenResolution(float _fps) {
    // No samples (a direct call before any check) gives NaN, shown as such, as the plain division would.
    const float average = aFps / float(fCount);
    float scale = std::ceil(_fps) / 30.f;
    scale = std::min(scale, 1.f);
    scale = std::max(scale, 0.4f);
    // NaN in, lowest step out: a rate that cannot be read is treated as a slow device.
    if (std::isnan(scale)) scale = 0.4f;
    pf::Screen::SetResolution(int(std::ceil(scale * float(scrWidth))),
                              int(std::ceil(scale * float(scrHeight))), true);
    if (pf::Text* text = avgFpsText.Get()) {
        char buf[64] = "AVGFPS:\n";
        const size_t prefix = 8;
        const size_t n = FormatFloat(average, buf + prefix, sizeof buf - prefix);
        text->text.assign(buf, prefix + n);
    }
    if (pf::Text* text = resoAfter.Get()) {
        char buf[96];
        const int n =
            std::snprintf(buf, sizeof buf, "ResoAfter\n%dx%d", pf::Screen::width(), pf::Screen::height());
        text->text.assign(buf, size_t(std::clamp(n, 0, int(sizeof buf) - 1)));
    }
}

pf::Routine ScreenOptimizer::Preload() {
    co_await pf::WaitForFixedUpdate{};
}
