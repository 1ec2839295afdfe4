#pragma once
// Pop-in and pop-out scale animations for scene objects, on scale tweens of scaled time.
//
// A pop-out (Shrinked) overshoots to 110 % over half the duration, shrinks to zero over the duration and
// deactivates the object: 1.5 × duration in all. A pop-in (Growth) activates the object, grows from zero to
// 110 % over the duration and settles to the size over another: 2 × duration. Each half starts on the tween
// stage after the one where the previous half ended. Starting another animation on a transform kills its
// tweens, and with them the pending steps: that transform's onComplete and deactivation never happen.
#include "base/chronos.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace Anim {

class AnimationObjectManager {
public:
    // Pop-out. With onParent, each active direct child with a non-zero scale pops out instead (the parent's
    // own scale is left alone) and each one, when done, deactivates the parent too; only the first of them
    // carries onComplete. Without onParent, a transform at zero scale is left as it is and onComplete never
    // runs. [duration: seconds, > 0]
    static void Shrinked(pf::Transform& transform, float duration, bool onParent, Action onComplete);
    // Second half of the pop-out: shrink to zero, run onComplete (if any), deactivate the object (and, with
    // onParent, its parent). normalSize is carried along but not used.
    static void _Shrinked(pf::Transform& transform, pf::Vec3 normalSize, float duration, bool onParent,
                          Action onComplete);
    // Pop-in to targetSize. With onParent, targetSize is not used: each active direct child pops in to its
    // own current scale, and only the first carries onComplete. Without onParent, a transform at zero scale
    // with a zero target is only activated.
    static void Growth(pf::Transform& transform, pf::Vec3 targetSize, float duration, bool onParent,
                       Action onComplete);
    // Second half of the pop-in: settle to targetSize, then run onComplete (if any).
    static void _Growth(pf::Transform& transform, pf::Vec3 targetSize, float duration, Action onComplete);
};

}  // namespace Anim
