#include "content/rotator.h"

#include "platform/time.h"

void Rotator::Update() {
    // Six separate local rotations, always in this order: a Forward and Reverse pair on one axis cancels.
    const float angle = pf::Time::DeltaTime() * speed;
    pf::Transform& t = transform();
    if (ForwardX) t.Rotate({angle, 0, 0});
    if (ForwardY) t.Rotate({0, angle, 0});
    if (ForwardZ) t.Rotate({0, 0, angle});
    if (ReverseX) t.Rotate({-angle, 0, 0});
    if (ReverseY) t.Rotate({0, -angle, 0});
    if (ReverseZ) t.Rotate({0, 0, -angle});
}
