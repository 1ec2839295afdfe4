#include "app/app.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <iostream>
#include <sstream>

#include "app/input_bridge.h"
#include "app/renderer.h"
#include "app/screenshot.h"
#include "app/showcase.h"
#include "platform/audio.h"
#include "platform/audio_source.h"
#include "platform/camera.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "sim/script.h"

namespace app {

namespace {

// The window's additions to the scenario language.
constexpr std::array<sim::ExtraCommand, 1> kWindowCommands = {{{"screenshot", 1, 1}}};

constexpr int kDefaultFrameRate = 60;
constexpr int kPausedFrameRate = 10;    // a paused but visible window still redraws, slowly
constexpr float kLongestFrame = 0.25f;  // a stall (a dragged window, a breakpoint) counts as this much

double Seconds(uint64_t ticks) { return double(ticks) / double(SDL_GetPerformanceFrequency()); }

// Holds frames to a ceiling without drifting: each frame is due one period after the previous one was due.
class FrameLimiter {
public:
    void Wait(int fps) {
        const uint64_t now = SDL_GetPerformanceCounter();
        if (fps <= 0) {
            due_ = now;
            return;
        }
        const uint64_t period = SDL_GetPerformanceFrequency() / uint64_t(fps);
        const uint64_t target = due_ + period;
        if (due_ == 0 || now > target + period) {  // the first frame, or far behind: start the beat afresh
            due_ = now;
            return;
        }
        for (uint64_t t = now; t < target; t = SDL_GetPerformanceCounter()) {
            const double ms = Seconds(target - t) * 1000.0;
            SDL_Delay(ms > 2.0 ? Uint32(ms - 1.0) : 0);  // sleep most of it, yield through the last bit
        }
        due_ = target;
    }

private:
    uint64_t due_ = 0;
};

// Frames per second over half-second windows, for the overlay.
class FpsMeter {
public:
    void Frame() {
        const uint64_t now = SDL_GetPerformanceCounter();
        if (start_ == 0) start_ = now;
        ++frames_;
        const double elapsed = Seconds(now - start_);
        if (elapsed >= 0.5) {
            fps_ = float(double(frames_) / elapsed);
            ms_ = float(elapsed * 1000.0 / double(frames_));
            frames_ = 0;
            start_ = now;
        }
    }
    // "--" until the first half second has been measured.
    const char* FpsText() {
        if (fps_ <= 0) return "--";
        std::snprintf(fpsText_, sizeof fpsText_, "%.1f", double(fps_));
        return fpsText_;
    }
    const char* MsText() {
        if (fps_ <= 0) return "--";
        std::snprintf(msText_, sizeof msText_, "%.2f", double(ms_));
        return msText_;
    }

private:
    char fpsText_[16] = {}, msText_[16] = {};
    uint64_t start_ = 0;
    int frames_ = 0;
    float fps_ = 0, ms_ = 0;
};

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    text = ss.str();
    return true;
}

class App {
public:
    explicit App(const AppOptions& options)
        : options_(options), overlay_(options.overlay), fullscreen_(options.window.fullscreen) {}

    int Run() {
        std::optional<sim::Script> script;
        if (!options_.scriptPath.empty()) {
            std::string text, error;
            if (!ReadFile(options_.scriptPath, text)) {
                std::cerr << options_.scriptPath << ": cannot open the script\n";
                return kExitUsage;
            }
            script = sim::ParseScript(text, options_.scriptPath, error, kWindowCommands);
            if (!script) {
                std::cerr << error << "\n";
                return kExitUsage;
            }
        }

        std::string error;
        if (!window_.Open(options_.window, &error)) {
            std::cerr << "beamduo: " << error << "\n";
            return kExitNoDisplay;
        }
        if (!window_.IsVisibleDriver() && !script) {
            std::cerr << "beamduo: no display (video driver '" << window_.driver()
                      << "'); nothing would be seen. Give --script FILE to run a script, or use beamduo-sim.\n";
            return kExitUsage;
        }
        if (!renderer_.Init(&error)) {
            std::cerr << "beamduo: " << error << "\n";
            return kExitNoDisplay;
        }

        pf::Random::InitState(options_.seed);
        pf::Engine engine;
        engine_ = &engine;
        input_ = &engine.Get<pf::InputState>();
        ReportSize();
        if (options_.sound) OpenSound(engine);
        if (!BuildNamedScene(options_.scene, options_.primitives, engine.scene, &error)) {
            std::cerr << "beamduo: " << error << "\n";
            return kExitUsage;
        }

        const int rc = script ? RunScript(*script) : Play();
        engine_ = nullptr;
        input_ = nullptr;
        renderer_.Shutdown();
        return rc;
    }

private:
    // The real mixer in place of the recording one; without a sound device the game runs silent.
    static void OpenSound(pf::Engine& engine) {
        auto output = std::make_unique<pf::SdlAudioOutput>();
        std::string error;
        if (!output->Open(&error)) {
            std::cerr << "beamduo: no sound: " << error << "\n";
            return;
        }
        engine.Get<pf::AudioSystem>().SetOutput(std::move(output));
    }

    // Interactive play: real time, paused while the window is minimised or out of focus.
    int Play() {
        uint64_t last = SDL_GetPerformanceCounter();
        while (!quit_) {
            PumpEvents(/*mayPause=*/true);
            if (quit_) break;
            if (minimized_) {
                SDL_WaitEventTimeout(nullptr, 100);  // nothing to draw; wake for the restore
                last = SDL_GetPerformanceCounter();
                continue;
            }
            const uint64_t now = SDL_GetPerformanceCounter();
            if (!paused_) {
                const float dt = std::min(float(Seconds(now - last)), kLongestFrame);
                engine_->Step(dt);
                if (pf::Device::QuitRequested()) break;
            }
            last = now;  // a pause is not time the game lived through: it resumes where it was
            DrawFrame();
            window_.Swap();
            ApplyScreenRequests();
            limiter_.Wait(paused_ ? kPausedFrameRate : FrameCeiling());
        }
        return kExitOk;
    }

    // A script run: simulated frames of 1/fps seconds whatever the wall clock, never paused, so what it
    // draws and writes does not depend on the window's focus or the machine's speed.
    int RunScript(const sim::Script& script) {
        const float dt = 1.f / float(options_.fps);
        long long frames = 0;
        for (const sim::Command& c : script.commands) {
            long long n = 0;
            if (c.name == "frames") {
                n = std::stoll(c.args[0]);
            } else if (c.name == "seconds") {
                n = std::llround(std::stod(c.args[0]) * options_.fps);
            } else if (c.name == "screenshot") {
                if (!Screenshot(c.args[0], script.source, c.line)) return kExitFailure;
                continue;
            } else {
                std::cerr << script.source << ":" << c.line << ": '" << c.name << "' is not run in the window\n";
                return kExitFailure;
            }
            for (long long i = 0; i < n; ++i) {
                if (++frames > options_.maxFrames) {
                    std::cerr << script.source << ":" << c.line << ": more than --max-frames "
                              << options_.maxFrames << " frames\n";
                    return kExitFailure;
                }
                PumpEvents(/*mayPause=*/false);
                if (quit_ || pf::Device::QuitRequested()) {
                    std::cerr << script.source << ":" << c.line << ": the window closed before the script ended\n";
                    return kExitFailure;
                }
                engine_->Step(dt);
                DrawFrame();
                window_.Swap();
                ApplyScreenRequests();
                limiter_.Wait(options_.maxFps < 0 ? options_.fps : options_.maxFps);
            }
        }
        std::cout << "ran " << frames << " frames\n";
        return kExitOk;
    }

    // Draws the frame as it stands (without stepping the game), reads it back before the swap, writes it.
    bool Screenshot(const std::string& path, const std::string& source, int line) {
        PumpEvents(/*mayPause=*/false);
        DrawFrame();
        ReadFrame(window_.pixelWidth(), window_.pixelHeight(), pixels_);
        window_.Swap();
        std::string error;
        if (!WritePng(path, window_.pixelWidth(), window_.pixelHeight(), pixels_, &error)) {
            std::cerr << source << ":" << line << ": " << error << "\n";
            return false;
        }
        return true;
    }

    int FrameCeiling() const {
        if (options_.maxFps >= 0) return options_.maxFps;
        return pf::Screen::targetFrameRate > 0 ? std::clamp(pf::Screen::targetFrameRate, 10, 1000)
                                               : kDefaultFrameRate;
    }

    void PumpEvents(bool mayPause) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    quit_ = true;
                    break;
                case SDL_APP_WILLENTERBACKGROUND:
                case SDL_APP_DIDENTERBACKGROUND:
                    minimized_ = true;
                    break;
                case SDL_APP_DIDENTERFOREGROUND:
                    minimized_ = false;
                    break;
                case SDL_WINDOWEVENT:
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
                        case SDL_WINDOWEVENT_MINIMIZED: minimized_ = true; break;
                        case SDL_WINDOWEVENT_RESTORED:
                        case SDL_WINDOWEVENT_MAXIMIZED:
                        case SDL_WINDOWEVENT_SHOWN: minimized_ = false; break;
                        case SDL_WINDOWEVENT_FOCUS_LOST: unfocused_ = true; break;
                        case SDL_WINDOWEVENT_FOCUS_GAINED: unfocused_ = false; break;
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                        case SDL_WINDOWEVENT_RESIZED: ReportSize(); break;
                        default: break;
                    }
                    break;
                case SDL_KEYDOWN:
                    if (!e.key.repeat && e.key.keysym.sym == SDLK_F3) overlay_ = !overlay_;
                    if (!e.key.repeat && e.key.keysym.sym == SDLK_F11) {
                        fullscreen_ = !fullscreen_;
                        window_.SetFullscreen(fullscreen_);
                        ReportSize();
                    }
                    break;
                default:
                    break;
            }
            input_bridge_.Handle(e, window_, *input_);
        }
        SetPaused(mayPause && (minimized_ || unfocused_));
    }

    void SetPaused(bool paused) {
        if (paused == paused_) return;
        paused_ = paused;
        // Sound stops with the game; held keys and touches are let go, since their release goes elsewhere.
        const bool audioOpen = Mix_QuerySpec(nullptr, nullptr, nullptr) != 0;
        if (paused) {
            input_bridge_.ReleaseAll(*input_);
            if (audioOpen) {
                Mix_Pause(-1);
                Mix_PauseMusic();
            }
        } else if (audioOpen) {
            Mix_Resume(-1);
            Mix_ResumeMusic();
        }
    }

    void ReportSize() {
        window_.RefreshSize();
        pf::Screen::SetSize(window_.pixelWidth(), window_.pixelHeight());
    }

    // The game's screen requests. A desktop window keeps its own size: a resolution request is answered with
    // the real drawable size again, which is what the game then reads.
    void ApplyScreenRequests() {
        if (pf::Screen::resolutionRequests() != seenRequests_) {
            seenRequests_ = pf::Screen::resolutionRequests();
            ReportSize();
        }
        if (pf::Screen::sleepTimeout != appliedSleep_) {
            appliedSleep_ = pf::Screen::sleepTimeout;
            if (appliedSleep_ == pf::Screen::kNeverSleep)
                SDL_DisableScreenSaver();
            else
                SDL_EnableScreenSaver();
        }
    }

    const pf::Camera* FindCamera() {
        // Camera::main searches the scene; do it only when the one in hand is gone or switched off, and
        // while there is none at all, twice a second.
        pf::Camera* cam = camera_.Get();
        if (cam && cam->isActiveAndEnabled()) return cam;
        if (cam || cameraSearchFrame_ == 0 || engine_->clock.frameCount >= cameraSearchFrame_ + 30) {
            cameraSearchFrame_ = std::max<uint64_t>(engine_->clock.frameCount, 1);
            camera_ = pf::Camera::main();
        }
        cam = camera_.Get();
        return cam && cam->isActiveAndEnabled() ? cam : nullptr;
    }

    void DrawFrame() {
        const int w = window_.pixelWidth(), h = window_.pixelHeight();
        const float aspect = h > 0 ? float(w) / float(h) : 1.f;
        const pf::Camera* cam = FindCamera();
        const CameraView view = cam ? ViewFromCamera(*cam, aspect) : DefaultView(aspect);
        // Shader time is game time, as the scaled clock runs: slow motion slows the beam's flow too.
        renderer_.DrawScene(engine_->scene, view, w, h, float(engine_->clock.time));
        if (paused_) renderer_.DrawVeil(w, h, {0.05f, 0.07f, 0.12f, 0.45f});
        fps_.Frame();
        if (overlay_ || paused_) {
            const RenderStats s = renderer_.stats();
            const pf::Vec2 p = input_->pointerPosition();
            int n = 0;
            if (paused_) n = std::snprintf(text_, sizeof text_, "PAUSED\n\n");
            if (overlay_)
                std::snprintf(text_ + n, sizeof text_ - size_t(n),
                              "fps %s  (%s ms)\n"
                              "draws %d  tris %ld\n"
                              "meshes %d  beams %d  particles %d\n"
                              "%dx%d px  x%.2f  %s\n"
                              "frame %llu  time %.1f s  scale %.3f\n"
                              "pointer %.0f,%.0f%s\n"
                              "%.40s\n"
                              "F3 hides this",
                              fps_.FpsText(), fps_.MsText(), s.drawCalls, s.triangles, s.meshes, s.lines,
                              s.particles, w, h, double(window_.pixelScale()), window_.driver().c_str(),
                              static_cast<unsigned long long>(engine_->clock.frameCount),
                              engine_->clock.time, double(engine_->clock.timeScale), double(p.x), double(p.y),
                              input_->pointerHeld() ? " held" : "", window_.glRenderer().c_str());
            renderer_.DrawOverlay(text_, w, h, 2.f * std::max(1.f, window_.pixelScale()));
        }
    }

    const AppOptions& options_;
    Window window_;
    SceneRenderer renderer_;
    InputBridge input_bridge_;
    FrameLimiter limiter_;
    FpsMeter fps_;
    pf::Engine* engine_ = nullptr;     // lives in Run, around every use
    pf::InputState* input_ = nullptr;  // a service of engine_
    pf::Ref<pf::Camera> camera_;
    uint64_t cameraSearchFrame_ = 0;
    uint64_t seenRequests_ = 0;
    int appliedSleep_ = pf::Screen::kSystemSetting;
    std::vector<uint8_t> pixels_;
    char text_[1024] = {};
    bool overlay_ = false;
    bool fullscreen_ = false;
    bool quit_ = false;
    bool minimized_ = false;
    bool unfocused_ = false;
    bool paused_ = false;
};

}  // namespace

int RunApp(const AppOptions& options) {
    App app(options);
    const int rc = app.Run();
    SDL_Quit();
    return rc;
}

}  // namespace app
