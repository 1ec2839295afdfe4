#include "app/draw/mesh.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

namespace app {

namespace {

using pf::Vec2;
using pf::Vec3;

void AddTriangle(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec2 ua, Vec2 ub, Vec2 uc) {
    const Vec3 cross = glm::cross(b - a, c - a);
    const float len = glm::length(cross);
    if (len < 1e-9f) return;  // the pole of a lathe: a triangle without area draws nothing
    const Vec3 n = cross / len;
    m.vertices.push_back({a, n, ua});
    m.vertices.push_back({b, n, ub});
    m.vertices.push_back({c, n, uc});
}

// A rectangle centred on `c`, spanned by half-extents `u` and `v`; faces along cross(u, v).
void AddRect(MeshData& m, Vec3 c, Vec3 u, Vec3 v) {
    const Vec3 a = c - u - v, b = c + u - v, d = c + u + v, e = c - u + v;
    AddTriangle(m, a, b, d, {0, 0}, {1, 0}, {1, 1});
    AddTriangle(m, a, d, e, {0, 0}, {1, 1}, {0, 1});
}

// A surface of revolution about +y: `profile` holds (radius, height) from bottom to top. Points with radius 0
// close the ends, so caps come out of the same loop.
MeshData Lathe(const std::vector<Vec2>& profile, int segments) {
    MeshData m;
    const float step = glm::two_pi<float>() / float(segments);
    auto at = [&](size_t i, int j) {
        const float a = step * float(j);
        return Vec3(profile[i].x * std::cos(a), profile[i].y, profile[i].x * std::sin(a));
    };
    const float rows = float(profile.size() - 1);
    for (size_t i = 0; i + 1 < profile.size(); ++i)
        for (int j = 0; j < segments; ++j) {
            const Vec3 p00 = at(i, j), p01 = at(i, j + 1), p10 = at(i + 1, j), p11 = at(i + 1, j + 1);
            const Vec2 u00(float(j) / float(segments), float(i) / rows);
            const Vec2 u11(float(j + 1) / float(segments), float(i + 1) / rows);
            const Vec2 u01(u11.x, u00.y), u10(u00.x, u11.y);
            // Angle grows from +x towards +z, so (p00, p10, p01) turns outwards.
            AddTriangle(m, p00, p10, p01, u00, u10, u01);
            AddTriangle(m, p01, p10, p11, u01, u10, u11);
        }
    return m;
}

// A quarter circle of radius 0.5 around height `centre`, from `from` to `to` radians (0 = equator).
void AppendArc(std::vector<Vec2>& profile, float centre, float from, float to, int steps) {
    for (int k = 0; k <= steps; ++k) {
        const float a = from + (to - from) * float(k) / float(steps);
        profile.push_back({0.5f * std::cos(a), centre + 0.5f * std::sin(a)});
    }
}

}  // namespace

MeshData BuildMesh(pf::MeshKind kind) {
    const float h = glm::half_pi<float>();
    switch (kind) {
        case pf::MeshKind::None:
            return {};
        case pf::MeshKind::Box: {
            MeshData m;
            const Vec3 x(0.5f, 0, 0), y(0, 0.5f, 0), z(0, 0, 0.5f);
            AddRect(m, x, y, z);   // +x
            AddRect(m, -x, z, y);  // -x
            AddRect(m, y, z, x);   // +y
            AddRect(m, -y, x, z);  // -y
            AddRect(m, z, x, y);   // +z
            AddRect(m, -z, y, x);  // -z
            return m;
        }
        case pf::MeshKind::Sphere: {
            std::vector<Vec2> profile;
            AppendArc(profile, 0.f, -h, h, 10);
            profile.front().x = 0;  // exact poles, so the end triangles collapse cleanly
            profile.back().x = 0;
            return Lathe(profile, 12);
        }
        case pf::MeshKind::Capsule: {
            std::vector<Vec2> profile;
            AppendArc(profile, -0.5f, -h, 0, 5);
            AppendArc(profile, 0.5f, 0, h, 5);
            profile.front().x = 0;
            profile.back().x = 0;
            return Lathe(profile, 12);
        }
        case pf::MeshKind::Cylinder:
            return Lathe({{0, -1}, {0.5f, -1}, {0.5f, 1}, {0, 1}}, 16);
        case pf::MeshKind::Cone:
            return Lathe({{0, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}}, 16);
        case pf::MeshKind::Plane: {
            MeshData m;
            AddRect(m, Vec3(0), Vec3(0, 0, 5), Vec3(5, 0, 0));
            return m;
        }
        case pf::MeshKind::Quad: {
            MeshData m;
            AddRect(m, Vec3(0), Vec3(0, 0.5f, 0), Vec3(0.5f, 0, 0));
            return m;
        }
        case pf::MeshKind::Ring: {
            MeshData m;
            constexpr int kSegments = 40;
            constexpr float kOuter = 0.5f, kInner = 0.38f;
            const float step = glm::two_pi<float>() / float(kSegments);
            for (int j = 0; j < kSegments; ++j) {
                const float a0 = step * float(j), a1 = step * float(j + 1);
                const Vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
                const Vec3 o0 = d0 * kOuter, o1 = d1 * kOuter, i0 = d0 * kInner, i1 = d1 * kInner;
                const Vec2 uo(1, 0), ui(0, 0);
                // Angle grows from +x towards +z: (inner, next, outer) turns towards +y.
                AddTriangle(m, i0, i1, o0, ui, ui, uo);
                AddTriangle(m, o0, i1, o1, uo, ui, uo);
            }
            return m;
        }
    }
    return {};
}

}  // namespace app
