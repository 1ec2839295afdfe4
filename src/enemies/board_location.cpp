#include "enemies/board_location.h"

#include <cmath>
#include <limits>

#include "enemies/enemy_movement.h"
#include "platform/navigation.h"
#include "platform/random.h"
#include "platform/scene.h"

namespace {
// One buffer for every caller: the game runs on one thread and the mesh is the same for everyone.
pf::NavMeshTriangulation& SharedTriangulation() {
    static pf::NavMeshTriangulation tri;
    return tri;
}

// Nearest distance from the point to a live transform of the list; +inf when there is none.
float NearestDistance(pf::Vec3 point, std::span<const pf::Ref<pf::Transform>> avoid) {
    float best = std::numeric_limits<float>::infinity();
    for (const auto& t : avoid)
        if (pf::Transform* tr = t.Get()) best = std::fmin(best, glm::distance(tr->position(), point));
    return best;
}
}  // namespace

bool BoardLocation::NearAny(pf::Vec3 point, std::span<const pf::Ref<pf::Transform>> avoid) {
    for (const auto& t : avoid) {
        pf::Transform* tr = t.Get();
        if (EnemyMovement::CheckNearPosition(point,
                                             tr ? std::optional<pf::Vec3>(tr->position()) : std::nullopt))
            return true;
    }
    return false;
}

bool BoardLocation::Pick(std::span<const pf::Ref<pf::Transform>> avoid, pf::Vec3& out) {
    pf::NavMeshTriangulation& tri = SharedTriangulation();
    // The mesh only changes at the start of a frame, so one triangulation serves every attempt of this call.
    pf::NavMesh::CalculateTriangulation(tri);
    const int n = int(tri.indices.size());
    // Fewer than four indices leave no index below n - 3 to draw: the segment rule cannot succeed.
    if (n >= 4) {
        for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
            const int a = pf::Random::Range(0, n - 3);
            const int b = pf::Random::Range(0, n - 3);
            const int ia = tri.indices[size_t(a)];
            const int ib = tri.indices[size_t(b)];
            if (ia < 0 || ib < 0 || size_t(ia) >= tri.vertices.size() || size_t(ib) >= tri.vertices.size())
                continue;
            const pf::Vec3 A = tri.vertices[size_t(ia)];
            const pf::Vec3 B = tri.vertices[size_t(ib)];
            // Whole-unit steps apart on both axes, compared truncated toward zero.
            if (std::trunc(A.x) == std::trunc(B.x) || std::trunc(A.z) == std::trunc(B.z)) continue;
            float t = pf::Random::Range(0.05f, 0.95f);
            t = std::fmin(std::fmax(t, 0.f), 1.f);
            const pf::Vec3 p = A + (B - A) * t;
            if (NearAny(p, avoid)) continue;
            out = p;
            return true;
        }
    }
    // The mesh does not lend itself to the segment rule: take plain random mesh points.
    bool any = false;
    pf::Vec3 best{0, 0, 0};
    float bestDistance = -1;
    for (int attempt = 0; attempt < kFallbackAttempts; ++attempt) {
        pf::Vec3 p;
        if (!pf::NavMesh::RandomPoint(p)) break;
        if (!NearAny(p, avoid)) {
            out = p;
            return true;
        }
        const float d = NearestDistance(p, avoid);
        if (!any || d > bestDistance) {
            best = p;
            bestDistance = d;
        }
        any = true;
    }
    if (any) out = best;
    return any;
}
