#include "content/rotator.h"

#include "platform/time.h"

void Rotator::Update() {
    // Six separate local rotations, always in this order: a Forward and Reverse pair on one axis cancels.
    const float angle = pf::Time::DeltaTime() * speed;
    // The turns are those Transform::Rotate would make, made again only when the step's angle changes (a
    // steady frame rate keeps it, and every spinning pick-up pays the sines otherwise).
    if (!(angle == turnAngle_)) {
        turnAngle_ = angle;
        turns_ = {pf::QuatFromEuler({angle, 0, 0}),  pf::QuatFromEuler({0, angle, 0}),
                  pf::QuatFromEuler({0, 0, angle}),  pf::QuatFromEuler({-angle, 0, 0}),
                  pf::QuatFromEuler({0, -angle, 0}), pf::QuatFromEuler({0, 0, -angle})};
    }
    const bool on[6] = {ForwardX, ForwardY, ForwardZ, ReverseX, ReverseY, ReverseZ};
    pf::Transform& t = transform();
    for (size_t i = 0; i < turns_.size(); ++i)
        if (on[i]) t.SetLocalRotation(t.localRotation() * turns_[i]);
}
