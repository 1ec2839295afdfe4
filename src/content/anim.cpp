/*
 * Plays scale tweens in two chained stages: the first tween's completion callback starts the
 * second, which carries the caller's onComplete to the end. The stages share no stored state;
 * size, duration and callback travel inside the lambdas. Each lambda holds a reference to the
 * transform instead of a pointer and looks it up again when it runs, so if the object has gone by
 * then the chain ends there and onComplete is dropped.
 */
#include "content/anim.h"

#include <utility>
#include <vector>

#include "platform/tween.h"

namespace Anim {

namespace {

constexpr float kOvershoot = 1.1f;
const pf::Vec3 kZero{0, 0, 0};

// The active direct children of `parent`, in the order of the platform's depth-first search of children
// (which for direct children is their sibling order).
void DirectChildren(pf::Transform& parent, std::vector<pf::Transform*>& out) {
    // The search returns the whole subtree, the parent itself included, so both are filtered out
    // by the parent test below.
    std::vector<pf::Transform*> all;
    parent.gameObject().GetComponentsInChildren<pf::Transform>(all);
    for (pf::Transform* t : all)
        if (t != &parent && t->parent() == &parent) out.push_back(t);
}

}  // namespace

void AnimationObjectManager::Shrinked(pf::Transform& transform, float duration, bool onParent,
                                      Action onComplete) {
    if (!onParent) {
        if (transform.localScale() == kZero) return;
        const pf::Vec3 normal = transform.localScale();
        pf::Tweens::Kill(transform);
        pf::Ref<pf::Transform> self(transform);
        // With scale 1 and duration 0.4 this grows to 1.1 in 0.2 s, then _Shrinked takes 0.4 s
        // down to zero.
        pf::Tweens::DOScale(transform, normal * kOvershoot, 0.5f * duration)
            .OnComplete([self, normal, duration, onComplete = std::move(onComplete)]() mutable {
                if (pf::Transform* t = self.Get())
                    _Shrinked(*t, normal, duration, false, std::move(onComplete));
            });
        return;
    }
    std::vector<pf::Transform*> children;
    DirectChildren(transform, children);
    // The callback goes to the first child that passes the zero-scale test, not simply to the
    // first child. If none passes, no tween starts, onComplete is never called and the parent
    // stays active.
    bool first = true;
    for (pf::Transform* child : children) {
        if (child->localScale() == kZero) continue;
        const pf::Vec3 normal = child->localScale();
        pf::Tweens::Kill(*child);
        Action done = first ? std::move(onComplete) : Action{};
        first = false;
        pf::Ref<pf::Transform> self(child);
        pf::Tweens::DOScale(*child, normal * kOvershoot, 0.5f * duration)
            .OnComplete([self, normal, duration, done = std::move(done)]() mutable {
                if (pf::Transform* t = self.Get()) _Shrinked(*t, normal, duration, true, std::move(done));
            });
    }
}

void AnimationObjectManager::_Shrinked(pf::Transform& transform, pf::Vec3 /*normalSize*/, float duration,
                                       bool onParent, Action onComplete) {
    pf::Ref<pf::Transform> self(transform);
    pf::Tweens::DOScale(transform, kZero, duration)
        .OnComplete([self, onParent, onComplete = std::move(onComplete)] {
            // Runs while the object is still active; whatever the callback does to its active flag
            // is overridden below if the object survives.
            if (onComplete) onComplete();
            // The callback may have destroyed or moved the object: look again.
            pf::Transform* t = self.Get();
            if (!t) return;
            t->gameObject().SetActive(false);
            if (onParent && t->parent()) t->parent()->gameObject().SetActive(false);
        });
}

void AnimationObjectManager::Growth(pf::Transform& transform, pf::Vec3 targetSize, float duration,
                                    bool onParent, Action onComplete) {
    // Must precede the child search, which finds active children only.
    transform.gameObject().SetActive(true);
    if (!onParent) {
        if (transform.localScale() == kZero && transform.localScale() == targetSize) return;
        transform.SetLocalScale(kZero);
        pf::Tweens::Kill(transform);
        pf::Ref<pf::Transform> self(transform);
        pf::Tweens::DOScale(transform, targetSize * kOvershoot, duration)
            .OnComplete([self, targetSize, duration, onComplete = std::move(onComplete)]() mutable {
                if (pf::Transform* t = self.Get()) _Growth(*t, targetSize, duration, std::move(onComplete));
            });
        return;
    }
    std::vector<pf::Transform*> children;
    DirectChildren(transform, children);
    bool first = true;
    for (pf::Transform* child : children) {
        // Read before the scale is zeroed, as the child's own scale is the only record of the size
        // to grow back to.
        const pf::Vec3 size = child->localScale();
        child->gameObject().SetActive(true);
        child->SetLocalScale(kZero);
        pf::Tweens::Kill(*child);
        Action done = first ? std::move(onComplete) : Action{};
        first = false;
        pf::Ref<pf::Transform> self(child);
        // A child of scale 2 with duration 0.4 reaches 2.2 after 0.4 s, then _Growth brings it
        // back to 2 in another 0.4 s.
        pf::Tweens::DOScale(*child, size * kOvershoot, duration)
            .OnComplete([self, size, duration, done = std::move(done)]() mutable {
                if (pf::Transform* t = self.Get()) _Growth(*t, size, duration, std::move(done));
            });
    }
}

void AnimationObjectManager::_Growth(pf::Transform& transform, pf::Vec3 targetSize, float duration,
                                     Action onComplete) {
    pf::Tweens::DOScale(transform, targetSize, duration).OnComplete(std::move(onComplete));
}

}  // namespace Anim
