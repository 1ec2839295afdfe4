#include "app/app.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/capture/screenshot.h"
#include "app/draw/debug_draw.h"
#include "app/draw/gl.h"
#include "app/draw/render_target.h"
#include "app/draw/renderer.h"
#include "app/draw/showcase.h"
#include "app/draw/ui_renderer.h"
#include "app/script/window_script.h"
#include "app/sound/sound_output.h"
#include "app/web/page.h"
#include "app/window/frame_clock.h"
#include "app/window/frame_draw.h"
#include "app/window/input_bridge.h"
#include "autoplay/autoplay.h"
#include "content/screen_optimizer.h"
#include "platform/audio.h"
#include "platform/audio_source.h"
#include "platform/camera.h"
#include "platform/device.h"
#include "platform/echo.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "platform/template.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "registry/game_types.h"
#include "session/replay.h"
#include "session/script.h"
#include "session/widgets.h"

namespace app {

namespace {

constexpr int kDefaultFrameRate = 60;
constexpr int kPausedFrameRate = 10;    // a paused but visible window still redraws, slowly
constexpr float kLongestFrame = 0.25f;  // a stall (a dragged window, a breakpoint) counts as this much

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    text = ss.str();
    return true;
}

constexpr float kSmallestRenderScale = 0.1f;

// A note for the overlay: a headline, then the reason in lines that fit a phone-wide window (about 40 glyphs
// of the overlay font), at most 8 lines so the statistics still fit beside it.
std::string WrapNote(const std::string& headline, const std::string& reason) {
    constexpr size_t kColumns = 40, kMaxLines = 8;
    std::vector<std::string> lines{headline};
    std::string line;
    std::istringstream words(reason);
    for (std::string word; words >> word;) {
        if (!line.empty() && line.size() + 1 + word.size() > kColumns) {
            lines.push_back(line);
            line.clear();
        }
        // A long path breaks anywhere.
        for (; word.size() > kColumns; word.erase(0, kColumns)) lines.push_back(word.substr(0, kColumns));
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    if (lines.size() > kMaxLines) {
        lines.resize(kMaxLines);
        lines.back() += "...";
    }
    std::string note;
    for (const std::string& l : lines) note += l + "\n";
    return note;
}

// The store's warning ("progress will not be kept: <why>") for the overlay.
std::string OverlayNote(const std::string& warning) {
    std::string reason = warning;
    if (const size_t colon = reason.find(": "); colon != std::string::npos) reason.erase(0, colon + 2);
    return WrapNote("PROGRESS WILL NOT BE KEPT", reason);
}

// Thrown out of a script's frame when the window is closed: the script cannot go on.
struct WindowClosed {};

class App {
public:
    explicit App(const AppOptions& options)
        : options_(options),
          renderScale_(std::clamp(options.renderScale, kSmallestRenderScale, 1.f)),
          overlay_(options.overlay),
          fullscreen_(options.window.fullscreen) {
        input_bridge_.SetDebugKeys(options.debugKeys);
        autoSamples_ = options.samples < 0;
        samples_ = autoSamples_ ? kDefaultSamples : options.samples;
    }

    int Run() {
        std::optional<sim::Script> script;
        std::string error;
        if (!options_.scriptPath.empty()) {
            std::string text;
            if (!ReadFile(options_.scriptPath, text)) {
                std::cerr << options_.scriptPath << ": cannot open the script\n";
                return kExitUsage;
            }
            script = sim::ParseScript(text, options_.scriptPath, error, WindowCommands());
            if (!script) {
                std::cerr << error << "\n";
                return kExitUsage;
            }
        }
        std::unique_ptr<sim::Replay> replay;
        if (!options_.replayPath.empty()) {
            std::string text;
            if (!ReadFile(options_.replayPath, text)) {
                std::cerr << options_.replayPath << ": cannot open the replay\n";
                return kExitUsage;
            }
            replay = sim::ParseReplay(text, options_.replayPath, error);
            if (!replay) {
                std::cerr << error << "\n";
                return kExitUsage;
            }
        }
        const bool game = options_.scene == "game";
        if (options_.autoplay && (script || !game)) {
            std::cerr << "beamduo: --autoplay plays the game by itself: give neither --script nor another "
                         "--scene\n";
            return kExitUsage;
        }
        if (game && !sim::CheckRunOptions(options_.run, error)) {
            std::cerr << error << "\n";
            return kExitUsage;
        }
        // What the run reads and writes, checked before the window opens and again (with the store) as the
        // game starts: no output may be written over an input.
        std::vector<sim::NamedFile> reads, writes;
        if (script) {
            reads.push_back({"--script", options_.scriptPath});
            for (const sim::Command& c : script->commands)
                if (c.name == "screenshot") writes.push_back({"screenshot", c.args[0]});
        }
        if (replay) reads.push_back({"--replay", options_.replayPath});
        {
            sim::RunOptions files = options_.run;
            files.readFiles = reads;
            files.writtenFiles = writes;
            if (!sim::CheckRunFiles(files, error)) {
                std::cerr << "beamduo: " << error << "\n";
                return kExitUsage;
            }
        }

        if (!window_.Open(options_.window, &error)) {
            std::cerr << "beamduo: " << error << "\n";
            return kExitNoDisplay;
        }
        if (!window_.IsVisibleDriver() && !script) {
            std::cerr
                << "beamduo: no display (video driver '" << window_.driver()
                << "'); nothing would be seen. Give --script FILE to run a script, or use beamduo-sim.\n";
            return kExitNoDisplay;
        }
        if (!renderer_.Init(&error) || !ui_.Init(&error) || !debug_.Init(&error)) {
            std::cerr << "beamduo: " << error << "\n";
            return kExitNoDisplay;
        }
        if (!ui_.fontError().empty()) std::cerr << "beamduo: " << ui_.fontError() << "\n";
        OpenGamepads();

        int rc = kExitOk;
        if (game) {
            sim::RunOptions run = options_.run;
            std::string noStore;  // why the player's store is one in memory
            // The autoplay's progress is not the person's: like a script it keeps a store of its own.
            if (run.prefsPath.empty() && !script && !replay && !options_.autoplay)
                run.prefsPath = pf::DefaultPrefsPath(&noStore);
            run.readFiles = reads;
            run.writtenFiles = writes;
            // A player's game starts even where its store cannot be written, and says so.
            run.prefsFallback = true;
            // Played by a person: kept in memory too, so F9 can save the game so far as a replay.
            run.recordInMemory = !script && !replay;
            // Before the scene is made: the game reads the screen size and finds its mixer from the start.
            run.beforeScene = [this](pf::Engine& engine) { Attach(engine); };
            if (options_.autoplay) autoplay::ApplyFromLevel(run, options_.play.fromLevel);
            if (replay) {
                run = sim::ReplayRunOptions(*replay, run);
                replaying_ = true;  // from here the replay, not the window, says the screen's size
            }
            std::unique_ptr<sim::Session> session = sim::Session::Start(run, error);
            if (!session) {
                std::cerr << "beamduo: " << error << "\n";
                rc = kExitUsage;
            } else if (std::string hashError; replay && sim::ContentHash(run.assetsDir, &hashError).empty()) {
                std::cerr << "beamduo: " << hashError << "\n";
                rc = kExitUsage;
            } else if (replay && sim::ContentHash(run.assetsDir) != replay->assetsHash) {
                std::cerr << pf::Echo(options_.replayPath) << ":6: recorded on content "
                          << pf::Echo(replay->assetsHash, 40) << ", this content differs\n";
                rc = kExitUsage;
            } else {
                session_ = session.get();
                std::string warning = session->prefsWarning();
                if (warning.empty() && !noStore.empty())
                    warning = "progress will not be kept: " + noStore + " (set BEAMDUO_PREFS to a file path)";
                if (!warning.empty()) {
                    std::cerr << "beamduo: " << warning << "\n";
                    prefsNote_ = OverlayNote(warning);
                }
                if (options_.autoplay) {
                    autoControls_ = std::make_unique<autoplay::InputControls>(*input_);
                    autopilot_ =
                        std::make_unique<autoplay::Autopilot>(*autoControls_, run.seed, options_.play.skill);
                    autoStart_ = SDL_GetPerformanceCounter();
                }
                rc = replay ? PlayReplay(*replay) : script ? RunGameScript(*script) : Play();
                // The replay's and the trace's last lines: a write that failed fails the run, named.
                std::string writeError;
                if (!session->Finish(writeError)) {
                    std::cerr << "beamduo: " << writeError << "\n";
                    if (rc == kExitOk) rc = kExitFailure;
                }
                // The F3 meter's reading over the last half second, and the mean over the last frames: the
                // window's own frame rate, for a scripted measurement (tools/bench_report.sh compares the
                // mean with the render benchmark's over the same frames).
                if (options_.reportFps && (replay || script)) {
                    const int span = std::max(std::min(options_.reportFrames, fps_.framesKept() - 1), 0);
                    char mean[96];
                    std::snprintf(mean, sizeof mean, "; the last %d frames: %.1f fps", span,
                                  fps_.MeanFps(span));
                    std::cerr << "beamduo: fps " << fps_.FpsText() << " (" << fps_.MsText() << " ms a frame)"
                              << mean << "\n";
                }
                autopilot_.reset();
                autoControls_.reset();
                session_ = nullptr;
            }
            Detach();
        } else {
            pf::Random::InitState(options_.run.seed);
            pf::Engine engine;
            Attach(engine);
            if (!BuildNamedScene(options_.scene, options_.primitives, engine.scene, &error)) {
                std::cerr << "beamduo: " << error << "\n";
                rc = kExitUsage;
            } else {
                rc = script ? RunSceneScript(*script, options_.run.fps, options_.run.maxFrames,
                                             {[this](float dt) { return ScriptFrame(dt); },
                                              [this](const std::string& path, std::string& e) {
                                                  return Screenshot(path, e);
                                              }})
                            : Play();
            }
            Detach();
        }
        pf::Device::SetVibrationHook({});
        if (pad_) SDL_GameControllerClose(pad_);
        pad_ = nullptr;
        target_.Release();
        multisampled_.Release();
        ui_.Shutdown();
        debug_.Shutdown();
        renderer_.Shutdown();
        return rc;
    }

private:
    void Attach(pf::Engine& engine) {
        engine_ = &engine;
        input_ = &engine.Get<pf::InputState>();
        ReportSize();
        if (options_.sound) OpenSound(engine);
    }
    void Detach() {
        engine_ = nullptr;
        input_ = nullptr;
        camera_.Reset();
        optimizer_.Reset();
    }

    // The game's vibrations rumble the first gamepad that has a motor; without one they stay counts.
    void OpenGamepads() {
        // In a page the browser vibrates the phone itself.
        pf::Device::SetVibrationHook([this](int ms) {
            page::Vibrate(ms);
            if (pad_) SDL_GameControllerRumble(pad_, 0xC000, 0xFFFF, Uint32(std::max(ms, 1)));
        });
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
        for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i) TryPad(i);
    }
    void TryPad(int index) {
        if (pad_ || !SDL_IsGameController(index)) return;
        pad_ = SDL_GameControllerOpen(index);
    }

    // Interactive play: real time, paused while the window is minimised or out of focus (a page: hidden).
    int Play() {
        uint64_t last = SDL_GetPerformanceCounter();
        int rc = kExitOk;
        if (page::InPage()) {
            page::SetQuery([this](const std::string& question) { return Answer(question); });
            // The browser paces the frames and shows each drawn one itself; this call does not return.
            page::RunFrames([this, last, rc]() mutable {
                const Frame f = PlayFrame(last, rc);
                if (f == Frame::Drawn) ApplyScreenRequests();
                page::AfterCommit(pf::Prefs::Current().saveCount());
                if (f == Frame::Over) page::Ended(rc);
                return f != Frame::Over;
            });
        }
        for (;;) {
            switch (PlayFrame(last, rc)) {
                case Frame::Over:
                    return rc;
                case Frame::Idle:
                    SDL_WaitEventTimeout(nullptr, 100);  // nothing to draw; wake for the restore
                    last = SDL_GetPerformanceCounter();
                    break;
                case Frame::Drawn:
                    window_.Swap();
                    ApplyScreenRequests();
                    limiter_.Wait(paused_ ? kPausedFrameRate : FrameCeiling());
                    break;
            }
        }
    }

    // The page's questions (page::SetQuery).
    std::string Answer(const std::string& question) {
        if (!session_) return "{}";
        if (question == "state") return session_->StateJson();
        if (question.rfind("where ", 0) != 0) return R"({"error":"ask state or where NAME"})";
        const std::string name = question.substr(6);
        pf::Vec2 at;
        std::string error;
        bool found = false;
        if (name == "boy" || name == "girl") {
            found = sim::FigureOnScreen(session_->engine(), name, at, error);
        } else {
            sim::WidgetPath path;
            const pf::Selectable* widget =
                sim::ParseWidgetPath(name, path, error) ? sim::ResolveWidget(path, error) : nullptr;
            const pf::RectTransform* rect = widget ? widget->GetComponent<pf::RectTransform>() : nullptr;
            if (rect) at = rect->ScreenRect().center();
            found = rect != nullptr;
            if (widget && !rect) error = "the widget has no rectangle on screen";
        }
        if (!found) {
            std::string quoted;
            for (char ch : error) {
                if (ch == '"' || ch == '\\') quoted += '\\';
                quoted += ch;
            }
            return "{\"error\":\"" + quoted + "\"}";
        }
        // Game pixels, y up, to the page's pixels from the canvas's top left.
        const float sx = float(window_.width()) / float(std::max(1, pf::Screen::width()));
        const float sy = float(window_.height()) / float(std::max(1, pf::Screen::height()));
        char text[64];
        std::snprintf(text, sizeof text, "{\"x\":%.1f,\"y\":%.1f}", double(at.x * sx),
                      double((float(pf::Screen::height()) - at.y) * sy));
        return text;
    }

    // One frame of interactive play: drawn (to be shown), idle (minimised: nothing stepped or drawn), or the
    // game is over (closed, quit, or a broken invariant: `rc` says which).
    enum class Frame { Drawn, Idle, Over };
    Frame PlayFrame(uint64_t& last, int& rc) {
        PumpEvents(/*mayPause=*/true);
        if (quit_) return Frame::Over;
        const uint64_t now = SDL_GetPerformanceCounter();
        if (minimized_) {
            last = now;
            return Frame::Idle;
        }
        if (!paused_) {
            const float dt = std::min(float(Seconds(now - last)), kLongestFrame);
            if (autopilot_) autopilot_->BeforeFrame();
            if (session_) {
                session_->Advance(dt);
                session_->FrameStepped();
            } else {
                engine_->Step(dt);
            }
            if (session_ && !session_->brokenInvariant().empty()) {  // --check
                std::cerr << "beamduo: " << session_->brokenInvariant() << "\n";
                rc = kExitFailure;
                return Frame::Over;
            }
            if (autopilot_) AutoplayFrameDone();
            if (pf::Device::QuitRequested()) return Frame::Over;
        }
        last = now;  // a pause is not time the game lived through: it resumes where it was
        DrawFrame();
        return Frame::Drawn;
    }

    // A script in the real game: the runner's whole language through the shared code, each frame drawn
    // and shown, plus "screenshot PATH". Simulated frames of 1/fps seconds whatever the wall clock, never
    // paused, so what it draws and writes does not depend on the window's focus or the machine's speed.
    int RunGameScript(const sim::Script& script) {
        const float dt = 1.f / float(options_.run.fps);
        sim::Driver driver;
        driver.stepFrame = [this, dt] {
            if (!ScriptFrame(dt)) throw WindowClosed{};
        };
        scriptPilot_.emplace(*input_, options_.run.seed);
        driver.extra = [this](const sim::Command& c, std::string& error) {
            if (c.name == autoplay::ScriptAutoplay::kCommand) return scriptPilot_->Command(c.args[0], error);
            if (c.name == "debug") return DebugCommand(c.args[0], error);
            return c.name == "screenshot" && Screenshot(c.args[0], error);
        };
        int rc = kExitFailure;
        try {
            rc = sim::RunScript(*session_, script, driver, std::cout, std::cerr);
        } catch (const WindowClosed&) {
            std::cerr << script.source << ": the window closed before the script ended\n";
        }
        scriptPilot_.reset();
        return rc;
    }

    // "debug on|off".
    bool DebugCommand(const std::string& arg, std::string& error) {
        if (arg != "on" && arg != "off") {
            error = "debug takes on or off, not '" + arg + "'";
            return false;
        }
        debugView_ = arg == "on";
        return true;
    }

    // A recorded game shown again: its own time steps, paced at their real length; the window's own input
    // is not the game's (only closing, F3, F4 and F11 are heard). Exit 1 when the game drifts from the
    // recording.
    int PlayReplay(const sim::Replay& replay) {
        sim::ReplayPlayer player(*session_, replay);
        std::string error;
        while (!player.done()) {
            PumpEvents(/*mayPause=*/false);
            if (quit_) return kExitOk;
            float stepped = 0;
            if (!player.Step(error, [this, &stepped](float dt) {
                    session_->Advance(dt);
                    stepped = dt;
                })) {
                std::cerr << error << "\n";
                return kExitFailure;
            }
            ReportSize();
            DrawFrame();
            window_.Swap();
            limiter_.Wait(stepped > 0 ? std::clamp(int(std::lround(1.f / stepped)), 1, 1000) : 1000);
        }
        std::cout << "replayed " << replay.frames.size() << " frames, " << replay.hashes.size()
                  << " hashes matched\n";
        return kExitOk;
    }

    // F9: the game so far as a replay, in the player's data folder beside the preference store.
    void SaveReplay() {
        if (!session_) return;
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path dir = fs::path(pf::DefaultPrefsPath()).parent_path() / "replays";
        fs::create_directories(dir, ec);
        char name[64];
        const std::time_t now = std::time(nullptr);
        std::strftime(name, sizeof name, "replay-%Y%m%d-%H%M%S.txt", std::localtime(&now));
        std::string error;
        const std::string path = (dir / name).string();
        if (session_->SaveReplay(path, error))
            std::cerr << "beamduo: replay saved to " << path << "\n";
        else
            std::cerr << "beamduo: " << error << "\n";
    }

    // One simulated frame of a script, drawn and shown; false once the window is closed.
    bool ScriptFrame(float dt) {
        PumpEvents(/*mayPause=*/false);
        if (quit_ || pf::Device::QuitRequested()) return false;
        if (scriptPilot_) scriptPilot_->BeforeFrame();
        if (session_)
            session_->Advance(dt);
        else
            engine_->Step(dt);
        if (scriptPilot_) scriptPilot_->AfterFrame();
        DrawFrame();
        window_.Swap();
        ApplyScreenRequests();
        limiter_.Wait(options_.maxFps < 0 ? options_.run.fps : options_.maxFps);
        return true;
    }

    // Draws the frame as it stands (without stepping the game), reads it back before the swap, writes it.
    bool Screenshot(const std::string& path, std::string& error) {
        PumpEvents(/*mayPause=*/false);
        DrawFrame();
        ReadFrame(window_.pixelWidth(), window_.pixelHeight(), pixels_);
        window_.Swap();
        return WritePng(path, window_.pixelWidth(), window_.pixelHeight(), pixels_, &error);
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
                case SDL_CONTROLLERDEVICEADDED:
                    TryPad(e.cdevice.which);
                    break;
                case SDL_CONTROLLERDEVICEREMOVED:
                    if (pad_ &&
                        SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
                        SDL_GameControllerClose(pad_);
                        pad_ = nullptr;
                    }
                    break;
                case SDL_WINDOWEVENT:
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_CLOSE:
                            quit_ = true;
                            break;
                        case SDL_WINDOWEVENT_MINIMIZED:
                        case SDL_WINDOWEVENT_HIDDEN:  // a page in a background tab
                            minimized_ = true;
                            break;
                        case SDL_WINDOWEVENT_RESTORED:
                        case SDL_WINDOWEVENT_MAXIMIZED:
                        case SDL_WINDOWEVENT_SHOWN:
                            minimized_ = false;
                            break;
                        case SDL_WINDOWEVENT_FOCUS_LOST:
                            unfocused_ = true;
                            break;
                        case SDL_WINDOWEVENT_FOCUS_GAINED:
                            unfocused_ = false;
                            break;
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                        case SDL_WINDOWEVENT_RESIZED:
                            ReportSize();
                            break;
                        default:
                            break;
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_FINGERDOWN:
                case SDL_CONTROLLERBUTTONDOWN:
                    if (!notice_.empty() && !replaying_) {
                        // The press that closes the notice is not the game's.
                        notice_.clear();
                        continue;
                    }
                    HandBack();
                    break;
                case SDL_KEYDOWN:
                    if (!notice_.empty() && !e.key.repeat && !replaying_ && e.key.keysym.sym != SDLK_F3) {
                        // The press that closes the notice is not the game's.
                        notice_.clear();
                        continue;
                    }
                    // The window's own keys leave the autoplay playing; any other hands control back.
                    if (!e.key.repeat && e.key.keysym.sym != SDLK_F3 && e.key.keysym.sym != SDLK_F4 &&
                        e.key.keysym.sym != SDLK_F11)
                        HandBack();
                    if (!e.key.repeat && e.key.keysym.sym == SDLK_F3) overlay_ = !overlay_;
                    if (!e.key.repeat && e.key.keysym.sym == SDLK_F4) debugView_ = !debugView_;
                    if (!e.key.repeat && e.key.keysym.sym == SDLK_F9 && !replaying_) SaveReplay();
                    if (!e.key.repeat && e.key.keysym.sym == SDLK_F11) {
                        fullscreen_ = !fullscreen_;
                        window_.SetFullscreen(fullscreen_);
                        ReportSize();
                    }
                    break;
                default:
                    break;
            }
            if (!replaying_) input_bridge_.Handle(e, window_, *input_);
        }
        SetPaused(mayPause && (minimized_ || unfocused_));
    }

    // A level played by the autoplay ended: its line; after the last one the summary, and the game is the
    // person's again.
    void AutoplayFrameDone() {
        const std::optional<autoplay::LevelResult> r = autopilot_->AfterFrame();
        if (!r) return;
        (r->won ? autoWon_ : autoLost_) += 1;
        std::cout << (options_.play.json ? autoplay::LevelJson(*r) : autoplay::LevelLine(*r)) << std::endl;
        if (autoWon_ + autoLost_ < options_.play.levels) return;
        const double wall = Seconds(SDL_GetPerformanceCounter() - autoStart_);
        const long long frames = session_ ? session_->frame() : 0;
        (options_.play.json ? std::cerr : std::cout)
            << autoplay::SummaryLine(autoWon_, autoLost_, frames, pf::Time::Get().unscaledTime, wall)
            << std::endl;
        HandBack();
    }

    // Whatever the autoplay holds is let go, and it plays no more.
    void HandBack() {
        if (!autopilot_) return;
        autopilot_->Release();
        autopilot_.reset();
        std::cerr << "beamduo: the autoplay hands control back\n";
    }

    void SetPaused(bool paused) {
        if (paused == paused_) return;
        paused_ = paused;
        // Sound stops with the game; held keys and touches are let go, since their release goes elsewhere.
        if (paused) input_bridge_.ReleaseAll(*input_);
        PauseSound(paused);
    }

    // The game sees its render resolution: the drawable's size times the render scale.
    void ReportSize() {
        window_.RefreshSize();
        if (replaying_) {
            // The recorded screen, drawn into the render target and stretched over the window.
            renderWidth_ = pf::Screen::width();
            renderHeight_ = pf::Screen::height();
            return;
        }
        renderWidth_ = std::max(1, int(std::lround(float(window_.pixelWidth()) * renderScale_)));
        renderHeight_ = std::max(1, int(std::lround(float(window_.pixelHeight()) * renderScale_)));
        input_bridge_.SetRenderScale(float(renderWidth_) / float(std::max(1, window_.pixelWidth())));
        pf::Screen::SetSize(renderWidth_, renderHeight_);
    }

    // The game's screen requests. A desktop window keeps its own size: a resolution request becomes the
    // render scale (its width against the window's), kept through later resizes, and the frame is drawn at
    // that size and stretched to the window.
    void ApplyScreenRequests() {
        if (pf::Screen::resolutionRequests() != seenRequests_) {
            seenRequests_ = pf::Screen::resolutionRequests();
            const float asked = float(pf::Screen::width()) / float(std::max(1, window_.pixelWidth()));
            renderScale_ = std::clamp(asked, kSmallestRenderScale, 1.f);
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
        // The draw list keeps the enabled cameras as they come and go: the view is the one of highest depth
        // (the later enabled on a tie), so the character choice's own camera shows while its scene is up.
        if (const pf::DrawList* list = pf::DrawList::Find())
            if (const pf::Camera* shown = list->ViewCamera()) return shown;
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

    // The frame-rate watcher's texts, for the overlay; looked up once a second while there is none.
    void AppendOptimizerTexts(int& n) {
        ScreenOptimizer* so = optimizer_.Get();
        if (!so && engine_->clock.frameCount >= optimizerSearchFrame_ + 60) {
            optimizerSearchFrame_ = engine_->clock.frameCount;
            optimizer_ = engine_->scene.FindObjectOfType<ScreenOptimizer>(true);
            so = optimizer_.Get();
        }
        if (!so) return;
        auto line = [&](const char* label, const pf::Ref<pf::Text>& t) {
            const pf::Text* text = t.Get();
            if (!text || n >= int(sizeof text_) - 64) return;
            n += std::snprintf(text_ + n, sizeof text_ - size_t(n), "%s %.40s\n", label, text->text.c_str());
        };
        line("optimizer fps", so->fpsText);
        line("average fps", so->avgFpsText);
        line("resolution", so->reso);
        line("after", so->resoAfter);
    }

    // Draws the game at its render resolution, into the window or (when lower) into the render target that
    // is then stretched over the window; the pause veil and the overlay go on top at the window's own size.
    void DrawFrame() {
        const int w = renderWidth_, h = renderHeight_;
        const int ww = window_.pixelWidth(), wh = window_.pixelHeight();
        // Multisampled where the driver can. Chosen for the player (no --samples), it goes once frames have
        // taken longer than a 60 Hz frame for two seconds running, so the game keeps its frame rate.
        if (autoSamples_ && samples_ > 1) {
            slowFrames_ = limiter_.lastWork() > 1.0 / kDefaultFrameRate ? slowFrames_ + 1 : 0;
            if (slowFrames_ >= 2 * kDefaultFrameRate) {
                std::cerr << "beamduo: frames take longer than 1/" << kDefaultFrameRate
                          << " s with multisampling; drawing without it\n";
                samples_ = 0;
                multisampled_.Release();  // leaves the window's framebuffer bound
            }
        }
        bool samplesRefused = false;
        const FrameDrawers drawers{renderer_,      ui_,      target_,        debugView_ ? &debug_ : nullptr,
                                   &multisampled_, samples_, &samplesRefused};
        if (!DrawGameFrame(drawers, *engine_, FindCamera(), w, h, ww, wh)) {
            std::cerr << "beamduo: no render target of " << w << "x" << h
                      << "; drawing at the window's size\n";
            renderScale_ = 1;
            ReportSize();
            return DrawFrame();
        }
        if (samplesRefused) {
            std::cerr << "beamduo: no " << samples_ << "-sample target of " << w << "x" << h
                      << "; drawing without multisampling\n";
            samples_ = 0;
        }
        TakeNotices();
        if (paused_) renderer_.DrawVeil(ww, wh, {0.05f, 0.07f, 0.12f, 0.45f});
        fps_.Frame();
        if (!notice_.empty() && !overlay_ && !paused_) {
            renderer_.DrawOverlay(notice_.c_str(), ww, wh, 2.f * std::max(1.f, window_.pixelScale()));
        } else if (overlay_ || paused_) {
            const RenderStats s = renderer_.stats();
            const pf::Vec2 p = input_->pointerPosition();
            int n = 0;
            if (paused_) n = std::snprintf(text_, sizeof text_, "PAUSED\n\n");
            if (overlay_ && !notice_.empty())
                n += std::snprintf(text_ + n, sizeof text_ - size_t(n), "%s\n", notice_.c_str());
            if (overlay_ && !prefsNote_.empty() && notice_.find(prefsNote_) == std::string::npos)
                n += std::snprintf(text_ + n, sizeof text_ - size_t(n), "%s\n", prefsNote_.c_str());
            if (overlay_) {
                n += std::snprintf(
                    text_ + n, sizeof text_ - size_t(n),
                    "fps %s  (%s ms)\n"
                    "draws %d+%d  tris %ld\n"
                    "meshes %d  beams %d  particles %d\n"
                    "%dx%d of %dx%d px  x%.2f  %s\n"
                    "frame %llu  time %.1f s  scale %.3f\n"
                    "pointer %.0f,%.0f%s\n"
                    "%.40s\n",
                    fps_.FpsText(), fps_.MsText(), s.drawCalls, ui_.stats().drawCalls, s.triangles, s.meshes,
                    s.lines, s.particles, w, h, ww, wh, double(window_.pixelScale()),
                    window_.driver().c_str(), static_cast<unsigned long long>(engine_->clock.frameCount),
                    engine_->clock.time, double(engine_->clock.timeScale), double(p.x), double(p.y),
                    input_->pointerHeld() ? " held" : "", window_.glRenderer().c_str());
                n = std::min(n, int(sizeof text_) - 1);
                AppendOptimizerTexts(n);
                if (n < int(sizeof text_) - 16)
                    std::snprintf(text_ + n, sizeof text_ - size_t(n), "F3 hides this");
            }
            if (const size_t used = std::strlen(text_); debugView_ && used + 200 < sizeof text_)
                std::snprintf(text_ + used, sizeof text_ - used, "\n\n%s", DebugDraw::Legend());
            renderer_.DrawOverlay(text_, ww, wh, 2.f * std::max(1.f, window_.pixelScale()));
        } else if (debugView_) {
            renderer_.DrawOverlay(DebugDraw::Legend(), ww, wh, 2.f * std::max(1.f, window_.pixelScale()));
        }
    }

    const AppOptions& options_;
    Window window_;
    SceneRenderer renderer_;
    DebugDraw debug_;  // the F4 view
    bool debugView_ = false;
    UIRenderer ui_;
    RenderTarget target_;
    RenderTarget multisampled_;
#ifdef __EMSCRIPTEN__
    // The page's canvas is multisampled already (its antialias), and WebGL cannot resolve a target of our own
    // into a multisampled canvas (the blit is refused and the board stays black).
    static constexpr int kDefaultSamples = 0;
#else
    static constexpr int kDefaultSamples = 2;
#endif
    int samples_ = kDefaultSamples;  // of the multisampled target; 0 once the driver refused one
    bool autoSamples_ = true;        // chosen for the player: dropped when frames are slow
    int slowFrames_ = 0;             // frames in a row slower than the default frame rate
    float renderScale_ = 1;          // render pixels per window pixel, (0, 1]
    int renderWidth_ = 1, renderHeight_ = 1;
    InputBridge input_bridge_;
    FrameLimiter limiter_;
    FpsMeter fps_;
    static_assert(kMostReportedFrames < FpsMeter::kSpan, "the meter keeps the ends of every reported frame");
    sim::Session* session_ = nullptr;    // the real game's, while Run holds it
    pf::Engine* engine_ = nullptr;       // lives in Run, around every use
    pf::InputState* input_ = nullptr;    // a service of engine_
    SDL_GameController* pad_ = nullptr;  // the one that rumbles; closed in Run
    pf::Ref<pf::Camera> camera_;
    pf::Ref<ScreenOptimizer> optimizer_;
    uint64_t cameraSearchFrame_ = 0;
    uint64_t optimizerSearchFrame_ = 0;
    uint64_t seenRequests_ = 0;
    int appliedSleep_ = pf::Screen::kSystemSetting;
    std::vector<uint8_t> pixels_;
    std::string prefsNote_;  // why progress will not be kept, wrapped for the overlay; empty when it will
    std::string notice_;     // what the player must know about their saved game, until a press dismisses it

    // The session's notices about the saved game: on standard error, and over the game until dismissed.
    void TakeNotices() {
        if (session_ == nullptr) return;
        for (const sim::Session::Notice& n : session_->TakeNotices()) {
            // A store on memory only is said on standard error as the game starts.
            if (n.kind != sim::Session::Notice::Kind::MemoryOnly)
                std::cerr << "beamduo: " << n.headline << ": " << n.text << "\n";
            notice_ = n.kind == sim::Session::Notice::Kind::MemoryOnly ? OverlayNote(n.text)
                                                                       : WrapNote(n.headline, n.text);
            notice_ += "\nANY KEY OR TAP CLOSES THIS\n";
        }
    }
    char text_[1024] = {};
    bool overlay_ = false;
    bool fullscreen_ = false;
    bool quit_ = false;
    bool minimized_ = false;
    bool unfocused_ = false;
    bool paused_ = false;
    bool replaying_ = false;

    // The autoplay at the controls (beamduo --autoplay) until a person takes them.
    std::unique_ptr<autoplay::InputControls> autoControls_;
    std::unique_ptr<autoplay::Autopilot> autopilot_;
    std::optional<autoplay::ScriptAutoplay> scriptPilot_;  // a game script's "autoplay on|off"
    int autoWon_ = 0, autoLost_ = 0;
    uint64_t autoStart_ = 0;
};

}  // namespace

int RunApp(const AppOptions& options) {
    if (page::InPage()) {
        // The browser calls the frames after this call has unwound the stack: the game and its options
        // live on the heap, for as long as the page.
        auto* kept = new AppOptions(options);
        return (new App(*kept))->Run();
    }
    App app(options);
    const int rc = app.Run();
    SDL_Quit();
    return rc;
}

}  // namespace app
