#pragma once
// Spins its object at a constant speed about its own axes; works in any scene or template.
#include <array>
#include <cmath>

#include "platform/fields_fwd.h"
#include "platform/scene.h"

class Rotator : public pf::Component {
public:
    Rotator() { moments = kUpdate; }

    // Degrees per second of scaled time.
    float speed = 0;
    bool ForwardX = false, ForwardY = false, ForwardZ = false;
    bool ReverseX = false, ReverseY = false, ReverseZ = false;

    static void Reflect(pf::TypeInfoBuilder<Rotator>& b);
    void Update() override;

private:
    float turnAngle_ = NAN;            // the angle turns_ were made for
    std::array<pf::Quat, 6> turns_{};  // ForwardX .. ReverseZ, in the order above
};
