/*
 * Stores the reduced-motion choice and turns shake requests into a per-frame offset of the
 * camera's view. ShakeCamera looks up the shaker on the game camera, Shake records strength and
 * duration, and LateUpdate runs them down on unscaled time until the view is centred again.
 */
#include "core/motion.h"

#include <cmath>

#include "core/game_manager.h"
#include "platform/camera.h"
#include "platform/fields.h"
#include "platform/prefs.h"
#include "platform/time.h"

bool Motion::Reduced() {
    return pf::Prefs::GetInt(kReducedMotionKey, 0) == 1;
}

void Motion::SetReduced(bool reduced) {
    pf::Prefs::SetInt(kReducedMotionKey, reduced ? 1 : 0);
    pf::Prefs::Save();
}

void CameraShake::Shake(float strength, float seconds) {
    // Written as negations so that NaN is turned away too; seconds_ is thus above zero whenever
    // left_ is, and the divisions by it hold.
    if (Motion::Reduced() || !(strength > 0) || !(seconds > 0)) return;
    // What remains is judged linearly: a 0.4 shake at half time counts as 0.2, so a new 0.1 is
    // dropped and a 0.3 replaces it.
    if (left_ > 0 && strength_ * (left_ / seconds_) > strength) return;
    strength_ = strength;
    seconds_ = seconds;
    left_ = seconds;
}

void CameraShake::LateUpdate() {
    pf::Camera* cam = GetComponent<pf::Camera>();
    if (cam == nullptr) return;
    if (left_ <= 0) {
        // Clears the offset once, on the first frame after the shake ends.
        if (amount_ != 0) cam->viewOffset = pf::Vec3(0);
        amount_ = 0;
        return;
    }
    const float dt = pf::Time::UnscaledDeltaTime();
    left_ -= dt;
    phase_ += dt;
    const float fade = std::max(left_, 0.f) / seconds_;
    // Squared, so at half time a quarter of the strength is left.
    amount_ = strength_ * fade * fade;
    // Two incommensurate wobbles across the view: a jolt, not a regular buzz. No random draws, so a shake
    // never changes what the game's own random numbers deal out.
    const pf::Transform& t = transform();
    const float x = std::sin(phase_ * 61.f), y = std::sin(phase_ * 47.f + 1.7f);
    cam->viewOffset = (t.right() * x + t.up() * y) * amount_;
}

void CameraShake::Reflect(pf::TypeInfoBuilder<CameraShake>&) {}

void ShakeCamera(float strength, float seconds) {
    GameManager* gm = GameManager::Instance();
    if (gm == nullptr || !gm->cam) return;
    if (CameraShake* shake = gm->cam->GetComponent<CameraShake>()) shake->Shake(strength, seconds);
}
