// The desktop front end's primitive meshes: sizes, winding and closure. The renderer culls by winding, so a
// face wound the wrong way disappears from the window.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <tuple>

#include "app/draw/mesh.h"

namespace {

using app::BuildMesh;
using app::MeshData;
using pf::MeshKind;
using pf::Vec3;

// One row of the test tables. The volume is read only by SolidMeshTest, which runs on kSolids
// alone, so the surface rows can leave it at 0.
struct Case {
    MeshKind kind;
    const char* name;
    Vec3 min, max;  // documented bounds
    float volume;   // of the round solid (the low-poly one comes out a little smaller); 0 for a surface
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the mesh's name instead
// of the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

constexpr float kPi = 3.14159265f;
// Volumes follow from a radius of 0.5. The sphere is 4/3 * pi * 0.125 = pi/6. The capsule is 2
// high: a cylinder of height 1 (pi/4) plus two half spheres (pi/6). The cone is a third of a
// cylinder of height 1.
const Case kSolids[] = {
    {MeshKind::Box, "Box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1.f},
    {MeshKind::Sphere, "Sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kPi / 6.f},
    {MeshKind::Capsule, "Capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, kPi * 0.25f + kPi / 6.f},
    {MeshKind::Cylinder, "Cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, kPi * 0.25f * 2.f},
    {MeshKind::Cone, "Cone", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kPi * 0.25f / 3.f},
};
const Case kSurfaces[] = {
    {MeshKind::Plane, "Plane", {-5, 0, -5}, {5, 0, 5}, 0},
    {MeshKind::Quad, "Quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, 0},
    {MeshKind::Ring, "Ring", {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, 0},
};

class PrimitiveMeshTest : public testing::TestWithParam<Case> {};
// A suite of its own for the volume and closure checks, which an open surface could not pass.
class SolidMeshTest : public PrimitiveMeshTest {};

TEST_P(PrimitiveMeshTest, FitsItsDocumentedBounds) {
    const Case& c = GetParam();
    const MeshData m = BuildMesh(c.kind);
    ASSERT_FALSE(m.vertices.empty());
    ASSERT_EQ(m.vertices.size() % 3, 0u);
    // The bounds start inside out, so the first vertex replaces both.
    Vec3 lo(1e9f), hi(-1e9f);
    for (const auto& v : m.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(lo[a], c.min[a], 1e-4f) << "axis " << a;
        EXPECT_NEAR(hi[a], c.max[a], 1e-4f) << "axis " << a;
    }
}

TEST_P(PrimitiveMeshTest, EveryTriangleFacesAlongItsNormal) {
    const MeshData m = BuildMesh(GetParam().kind);
    for (size_t t = 0; t < m.TriangleCount(); ++t) {
        const auto& a = m.vertices[t * 3];
        const auto& b = m.vertices[t * 3 + 1];
        const auto& c = m.vertices[t * 3 + 2];
        const Vec3 cross = glm::cross(b.position - a.position, c.position - a.position);
        // This must stop the test before the normalize below, which would divide by zero on a
        // triangle without area.
        ASSERT_GT(glm::length(cross), 0.f) << "triangle " << t << " has no area";
        EXPECT_NEAR(glm::length(a.normal), 1.f, 1e-4f);
        // A cosine above 0.9999 allows the stored normal to lean less than about 0.8 degrees from
        // the one the winding gives.
        EXPECT_GT(glm::dot(glm::normalize(cross), a.normal), 0.9999f) << "triangle " << t;
        // Flat shading: one normal for the whole face.
        EXPECT_EQ(a.normal, b.normal);
        EXPECT_EQ(a.normal, c.normal);
    }
}

// Signed volume by the divergence theorem: positive only when the faces turn outwards.
TEST_P(SolidMeshTest, EnclosesItsVolumeWithOutwardFaces) {
    const Case& c = GetParam();
    const MeshData m = BuildMesh(c.kind);
    double volume = 0;
    for (size_t t = 0; t < m.TriangleCount(); ++t) {
        const Vec3 a = m.vertices[t * 3].position, b = m.vertices[t * 3 + 1].position,
                   d = m.vertices[t * 3 + 2].position;
        // Each triangle and the origin span a tetrahedron with this signed volume: corners
        // (1,0,0), (0,1,0), (0,0,1) give 1/6. Parts outside the solid cancel in the sum.
        volume += double(glm::dot(a, glm::cross(b, d))) / 6.0;
    }
    // Flat facets cut inside a round shape, hence the 8 percent allowed below: the sphere's 0.5236
    // may fall to about 0.4817. The upper limit leaves room for rounding only, since the box
    // reaches its full volume.
    EXPECT_GT(volume, c.volume * 0.92);
    EXPECT_LT(volume, c.volume * 1.0001);
}

// Watertight: each edge is met by exactly one other triangle, running the other way.
TEST_P(SolidMeshTest, HasNoHolesOrFlippedFaces) {
    const MeshData m = BuildMesh(GetParam().kind);
    using Key = std::tuple<long, long, long>;
    // Snapping to a grid of 0.0001 lets corners that separate triangles computed with slightly
    // different rounding count as the same point: 0.5 becomes 5000.
    auto key = [](Vec3 p) {
        return Key{std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
    };
    std::map<std::pair<Key, Key>, int> directed;
    for (size_t t = 0; t < m.TriangleCount(); ++t)
        for (int e = 0; e < 3; ++e) {
            const Key from = key(m.vertices[t * 3 + size_t(e)].position);
            const Key to = key(m.vertices[t * 3 + size_t((e + 1) % 3)].position);
            ++directed[{from, to}];
        }
    // The reverse edge is a key of the same map, so its own count is checked on its turn. Together
    // that gives exactly two triangles per edge.
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1) << "an edge used twice in the same direction: a flipped face";
        const auto back = directed.find({edge.second, edge.first});
        EXPECT_TRUE(back != directed.end()) << "an edge with nothing on its other side: a hole";
    }
}

// GoogleTest puts this in the test's name, so names must be unique within a table and hold only
// letters, digits or underscores.
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(Solids, PrimitiveMeshTest, testing::ValuesIn(kSolids), CaseName);
INSTANTIATE_TEST_SUITE_P(Surfaces, PrimitiveMeshTest, testing::ValuesIn(kSurfaces), CaseName);
// SolidMeshTest inherits the fixture but not the TEST_P bodies of PrimitiveMeshTest, so the solids
// must be instantiated for both suites to get every check.
INSTANTIATE_TEST_SUITE_P(Solids, SolidMeshTest, testing::ValuesIn(kSolids), CaseName);

TEST(PrimitiveMeshSurfaceTest, PlaneFacesUpAndQuadFacesTheCameraBehindIt) {
    for (const auto& v : BuildMesh(MeshKind::Plane).vertices) EXPECT_EQ(v.normal, Vec3(0, 1, 0));
    for (const auto& v : BuildMesh(MeshKind::Quad).vertices) EXPECT_EQ(v.normal, Vec3(0, 0, -1));
}

TEST(PrimitiveMeshSurfaceTest, RingFacesUpAndLeavesItsMiddleOpen) {
    const MeshData m = BuildMesh(MeshKind::Ring);
    ASSERT_FALSE(m.vertices.empty());
    for (const auto& v : m.vertices) {
        EXPECT_NEAR(v.normal.y, 1, 1e-5f);
        // Every point on the band: a marker round the feet, not a disc over them.
        EXPECT_GE(std::hypot(v.position.x, v.position.z), 0.37f);
    }
}

TEST(PrimitiveMeshSurfaceTest, NoneHasNoMesh) {
    EXPECT_TRUE(BuildMesh(MeshKind::None).vertices.empty());
}

}  // namespace
