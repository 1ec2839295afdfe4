#pragma once
// Random points of the board for spawning and wandering, drawn from the navigation mesh's triangulation.
#include <span>

#include "platform/math.h"
#include "platform/object.h"

namespace pf {
class Transform;
}

class BoardLocation {
public:
    // Attempts of the segment rule before falling back to plain random mesh points.
    static constexpr int kMaxAttempts = 64;
    // Random mesh points tried by the fallback to find one away from the given transforms.
    static constexpr int kFallbackAttempts = 16;
    // A point this close to a given transform (or closer) counts as near. [units]
    static constexpr float kNearDistance = 3.f;

    // A point on the segment between two mesh vertices that differ by a whole unit in both x and z, 5 to 95
    // per cent of the way along, and more than kNearDistance from every live transform in `avoid` (empty
    // refs are ignored). After kMaxAttempts failed tries: the first of up to kFallbackAttempts random mesh
    // points away from every transform, else the one of them farthest from its nearest transform. False (out
    // untouched) only when there is no mesh at all. Allocates nothing once the shared triangulation buffer
    // has grown.
    static bool Pick(std::span<const pf::Ref<pf::Transform>> avoid, pf::Vec3& out);
    // True when the point is within kNearDistance of any live transform in `avoid`.
    static bool NearAny(pf::Vec3 point, std::span<const pf::Ref<pf::Transform>> avoid);
};
