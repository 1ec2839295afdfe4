// The debug view's geometry, built from the engine's plain data without a GPU: the navigation mesh, each
// collider and trigger where it is, and an agent's path around an obstacle.
#include "app/draw/debug_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace {

using pf::Vec3;

bool Is(const app::DebugVertex& v, const uint8_t c[4]) {
    return std::memcmp(v.rgba, c, 4) == 0;
}

struct DebugDrawTest : ::testing::Test {
    pf::Engine engine;
    app::DebugDraw debug;
    const Vec3 eye{0, 20, -12};

    pf::NavMeshSource& Source(const char* name, Vec3 at, Vec3 size, pf::NavMeshSource::Kind kind) {
        pf::GameObject& go = engine.scene.CreateObject(name);
        go.transform().SetPosition(at);
        go.SetActive(false);
        auto& s = go.AddComponent<pf::NavMeshSource>();
        s.kind = kind;
        s.size = size;
        go.SetActive(true);
        return s;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(1.f / 60.f);
    }
    // The vertices of one colour, and how far the nearest and farthest lie from `centre`.
    std::pair<float, float> Spread(const uint8_t c[4], Vec3 centre) const {
        float lo = std::numeric_limits<float>::infinity(), hi = 0;
        for (const app::DebugVertex& v : debug.triangles())
            if (Is(v, c)) {
                const float d = glm::distance(v.position, centre);
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
        return {lo, hi};
    }
};

TEST_F(DebugDrawTest, AnEmptyEngineDrawsNothing) {
    debug.Build(eye);
    EXPECT_TRUE(debug.triangles().empty());
    EXPECT_EQ(debug.counts().navTriangles, 0);
    EXPECT_EQ(debug.counts().colliders + debug.counts().triggers + debug.counts().paths, 0);
}

TEST_F(DebugDrawTest, CollidersAndTriggersAreWireShapesWhereThePhysicsHasThem) {
    pf::GameObject& ball = engine.scene.CreateObject("Ball");
    ball.transform().SetPosition(Vec3(3, 1, 2));
    auto& trigger = ball.AddComponent<pf::SphereCollider>();
    trigger.isTrigger = true;
    trigger.radius = 0.6f;
    trigger.center = Vec3(0, 0.5f, 0);
    pf::GameObject& crate = engine.scene.CreateObject("Crate");
    crate.transform().SetPosition(Vec3(-4, 0.5f, 0));
    crate.AddComponent<pf::BoxCollider>().size = Vec3(2, 1, 2);
    Frames(1);

    debug.Build(eye);
    EXPECT_EQ(debug.counts().triggers, 1);
    EXPECT_EQ(debug.counts().colliders, 1);
    // The trigger's circles lie on its sphere (give or take the wire's width), about its offset centre.
    const auto [lo, hi] = Spread(app::DebugDraw::kTrigger, Vec3(3, 1.5f, 2));
    EXPECT_GT(lo, 0.5f);
    EXPECT_LT(hi, 0.7f);
    // The crate's edges reach its corners, no farther: half of (2, 1, 2) from its centre is 1.5 units.
    const auto [boxLo, boxHi] = Spread(app::DebugDraw::kSolid, Vec3(-4, 0.5f, 0));
    EXPECT_GT(boxHi, 1.4f);
    EXPECT_LT(boxHi, 1.6f);
    EXPECT_GT(boxLo, 1.f) << "only edges: nothing inside the box";

    ball.SetActive(false);
    debug.Build(eye);
    EXPECT_EQ(debug.counts().triggers, 0) << "a switched-off collider is not drawn";
}

TEST_F(DebugDrawTest, TheMeshAndAnAgentsPathAroundAnObstacle) {
    Source("board", {0, -0.5f, 0}, {20, 1, 20}, pf::NavMeshSource::Kind::Walkable);
    Source("wall", {0, 1, 0}, {1, 2, 14}, pf::NavMeshSource::Kind::Obstacle);
    pf::GameObject& walker = engine.scene.CreateObject("Walker");
    walker.transform().SetPosition(Vec3(-6, 0, 0));
    auto& agent = walker.AddComponent<pf::NavMeshAgent>();
    Frames(1);
    ASSERT_TRUE(agent.SetDestination(Vec3(6, 0, 0)));
    Frames(2);

    debug.Build(eye);
    EXPECT_GT(debug.counts().navTriangles, 4);
    EXPECT_EQ(debug.counts().paths, 1);
    // The mesh lies on the board's top, inside it, and leaves the wall out.
    bool onWall = false;
    for (const app::DebugVertex& v : debug.triangles())
        if (Is(v, app::DebugDraw::kNavFill)) {
            EXPECT_NEAR(v.position.y, 0.03f, 0.2f);
            EXPECT_LE(std::abs(v.position.x), 10.01f);
            if (std::abs(v.position.x) < 0.3f && std::abs(v.position.z) < 6.5f) onWall = true;
        }
    EXPECT_FALSE(onWall) << "no walkable triangle corner inside the wall";
    // The path bends round an end of the wall: some of it passes the wall's line beyond its ends.
    bool roundTheEnd = false;
    for (const app::DebugVertex& v : debug.triangles())
        if (Is(v, app::DebugDraw::kPath) && std::abs(v.position.z) > 6.5f) roundTheEnd = true;
    EXPECT_TRUE(roundTheEnd);

    // Built again with nothing changed: the same triangles, no growth.
    const size_t before = debug.triangles().size();
    debug.Build(eye);
    EXPECT_EQ(debug.triangles().size(), before);
}

}  // namespace
