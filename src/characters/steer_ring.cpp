#include "characters/steer_ring.h"

#include <cmath>

#include "core/game_manager.h"
#include "platform/render.h"
#include "platform/time.h"
#include "screens/ui_manager.h"

namespace {
constexpr float kPulse = 0.06f;         // share of the size the ring breathes by
constexpr float kPulsePerSecond = 3.f;  // radians of the breath per real second
}  // namespace

bool SteerRing::Shown() const {
    const GameManager* gm = GameManager::Instance();
    if (gm == nullptr || gm->player != who) return false;
    const UIManager* ui = screens_.Get();
    return !inPlayOnly || gm->IsGameplay() || (ui && ui->currState == UISTATE::CHOOSECHARACTER);
}

void SteerRing::Start() {
    screens_ = UIManager::Existing();
}

void SteerRing::Awake() {
    baseScale_ = transform().localScale();
}

void SteerRing::Update() {
    pf::Renderer* look = GetComponent<pf::Renderer>();
    if (look == nullptr) return;
    const bool shown = Shown();
    if (look->enabled() != shown) look->SetEnabled(shown);
    if (!shown) return;
    // A slow breath on real time, so it still reads during a grab's slow motion.
    const float k = 1.f + kPulse * std::sin(float(pf::Time::UnscaledTime()) * kPulsePerSecond);
    transform().SetLocalScale(pf::Vec3(baseScale_.x * k, baseScale_.y, baseScale_.z * k));
}
