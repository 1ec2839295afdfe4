#pragma once
// Motion the player can turn down ("REDUCED MOTION" in the settings): the camera's shake on a grab and on the
// thunder, and the grab's swoop down onto the character. The choice lives under a preference key of its own,
// outside the saved record.
#include "platform/math.h"
#include "platform/scene.h"

namespace pf {
class Camera;
template <class T>
class TypeInfoBuilder;
}  // namespace pf

namespace Motion {
inline constexpr const char* kReducedMotionKey = "reducedMotion";
// True when the stored int is 1; an absent key, a string or any other number reads as full motion.
bool Reduced();
// Stores 1 or 0 and saves the store at once.
void SetReduced(bool reduced);
}  // namespace Motion

// A short decaying shake of the camera it sits on, applied as the camera's view offset so the camera's
// own tweens (the swoop, the zoom-out) never fight it. Runs on real time: a grab slows the game nearly to a
// stop, and its shake must still play out.
class CameraShake final : public pf::Component {
public:
    CameraShake() { moments = kLateUpdate; }

    // Starts a shake of at most `strength` world units that fades out over `seconds` real seconds; a
    // weaker shake does not cut a stronger one short. Nothing happens while reduced motion is on.
    void Shake(float strength, float seconds);
    // The displacement right now [Units: world units]; 0 when still.
    float Amount() const { return amount_; }

    void LateUpdate() override;
    static void Reflect(pf::TypeInfoBuilder<CameraShake>& b);

private:
    float strength_ = 0, seconds_ = 0, left_ = 0, amount_ = 0, phase_ = 0;
};

// Shakes the game camera of GameManager, when it carries a CameraShake.
void ShakeCamera(float strength, float seconds);
