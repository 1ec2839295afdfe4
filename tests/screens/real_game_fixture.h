#pragma once
// The real game, headless: the scene "Scenes/Main" from assets/ with its authored screens, booted on a fresh
// in-memory preference store (optionally holding a stored record first) and stepped to the menu. Presses go
// through the real pointer dispatch, so the full-screen blocker or an unusable button stops them.
//
//   class MyTest : public screens::RealGame {};
//   TEST_F(MyTest, ...) { ASSERT_TRUE(Boot()); ASSERT_TRUE(Click(ui().uiMenu->shop)); ... }
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "core/user_data.h"
#include "platform/audio.h"
#include "platform/audio_source.h"
#include "platform/camera.h"
#include "platform/device.h"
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
#include "screens/ui_manager.h"

namespace screens {

class RealGame : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.f / 60.f;
    static constexpr int kBootFrames = 900;

    void SetUp() override {
        pf::Prefs::Use(nullptr);  // a new player unless a test stores a record first
        RegisterGameTypes();
        pf::Log::SetCapture(&log);
    }
    void TearDown() override {
        roots.clear();
        engine.reset();
        pf::Log::SetCapture(nullptr);
        pf::Prefs::Use(nullptr);
    }

    // A fresh engine with the scene instantiated, not yet stepped. `preset` is stored first as the
    // player's record. False when the scene does not load.
    bool Load(const std::optional<UserData>& preset = std::nullopt, uint64_t seed = 1) {
        roots.clear();
        engine.reset();
        engine = std::make_unique<pf::Engine>();
        pf::Random::InitState(seed);
        if (preset) UserData(*preset).Save();
        auto scene = pf::Resources::Current().Load<pf::SceneAsset>("Scenes/Main");
        if (!scene) return false;
        roots = pf::Instantiate(*scene);
        mixer = pf::AudioSystem::Current().recording();
        return true;
    }

    // Load, then step until the menu is up with input unblocked.
    bool Boot(const std::optional<UserData>& preset = std::nullopt, uint64_t seed = 1) {
        return Load(preset, seed) && StepUntil([] { return MenuUp(); }, kBootFrames);
    }

    // The next start of the game: a new engine on the same preference store.
    bool Restart(uint64_t seed = 1) { return Boot(std::nullopt, seed); }

    static bool MenuUp() {
        UIManager* ui = UIManager::Instance();
        return ui != nullptr && ui->currState == UISTATE::MENU && ui->raycast && !ui->raycast->activeSelf() &&
               ui->mainMenu && ui->mainMenu->activeSelf() &&
               !(ui->loadingScreen && ui->loadingScreen->activeSelf());
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine->Step(kFrame);
    }
    // Steps the frames of `seconds` of real time.
    void StepSeconds(float seconds) { Step(int(seconds / kFrame + 0.5f)); }
    template <class Pred>
    bool StepUntil(Pred&& done, int maxFrames = 600) {
        return engine->StepUntil(done, maxFrames, kFrame);
    }
    // Until `state` is recorded and the blocker is down.
    bool StepUntilState(UISTATE state, int maxFrames = 600) {
        return StepUntil([&] { return ui().currState == state && !Blocked(); }, maxFrames);
    }
    bool Blocked() { return ui().raycast && ui().raycast->activeSelf(); }

    // A press and lift at `point` (pixels, origin bottom-left), one frame each, through the pointer dispatch.
    void ClickAt(pf::Vec2 point) {
        pf::InputState& input = pf::InputState::Current();
        input.PointerDown(point.x, point.y);
        Step();
        input.PointerUp(point.x, point.y);
        Step();
    }
    // A press on the centre of the widget's rectangle. False, with nothing pressed, when it has none.
    bool Click(const pf::Component* widget) {
        const pf::RectTransform* rect = widget ? widget->GetComponent<pf::RectTransform>() : nullptr;
        if (rect == nullptr) return false;
        ClickAt(rect->ScreenRect().center());
        return true;
    }
    template <class T>
    bool Click(const pf::Ref<T>& widget) {
        return Click(static_cast<const pf::Component*>(widget.Get()));
    }
    // A press on a world point as the given camera sees it.
    void ClickWorld(const pf::Camera& camera, pf::Vec3 world) {
        const pf::Vec3 at = camera.WorldToScreenPoint(world, ScreenSize());
        ClickAt({at.x, at.y});
    }
    // A key pressed for one frame.
    void PressKey(pf::Key key) {
        pf::InputState::Current().PressKey(key);
        Step();
    }

    static pf::Vec2 ScreenSize() { return {float(pf::Screen::width()), float(pf::Screen::height())}; }

    // One-shot sounds of the clip `name` recorded since the last ClearSounds.
    int Sounds(const std::string& name) const {
        int n = 0;
        for (const auto& e : mixer->Events())
            n += e.kind == pf::RecordingAudioOutput::Kind::OneShot && e.clip == name;
        return n;
    }
    void ClearSounds() { mixer->Clear(); }
    static uint64_t Vibrations() { return pf::Device::VibrationCount(); }

    // Goes to `state` the way the game's own switches do, and waits for it.
    bool Enter(UISTATE state) {
        ui().UIState(state, 0);
        return StepUntilState(state);
    }

    UIManager& ui() { return *UIManager::Instance(); }
    GameManager& gm() { return *GameManager::Instance(); }

    std::string Log() const {
        std::string all;
        for (const std::string& line : log) all += line + "\n";
        return all;
    }

    std::unique_ptr<pf::Engine> engine;
    std::vector<std::string> log;
    std::vector<pf::Ref<pf::GameObject>> roots;
    pf::RecordingAudioOutput* mixer = nullptr;
};

}  // namespace screens
