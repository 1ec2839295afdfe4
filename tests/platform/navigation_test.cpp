// The board's mesh from nav sources, agents that drive their objects, and the mesh queries.
#include "platform/navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/field_text.h"
#include "platform/engine.h"
#include "platform/nav_world.h"
#include "platform/physics.h"
#include "platform/random.h"

namespace pf {
namespace {

// 30 frames make a second, which is why the loops below are written as 30 times a number of
// seconds.
constexpr float kDt = 1.f / 30.f;

float Flat(const Vec3& a, const Vec3& b) {
    return glm::distance(Vec3(a.x, 0, a.z), Vec3(b.x, 0, b.z));
}

struct NavigationTest : ::testing::Test {
    Engine engine;
    // Bound to the engine's scene, so engine has to be declared first.
    Scene& scene = engine.scene;

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }

    NavMeshSource& Source(const char* name, Vec3 at, Vec3 size, NavMeshSource::Kind kind,
                          Transform* parent = nullptr) {
        GameObject& go = scene.CreateObject(name, parent);
        go.transform().SetPosition(at);
        go.SetActive(false);  // as a template is built: fields first, then the object comes alive
        auto& s = go.AddComponent<NavMeshSource>();
        s.kind = kind;
        s.size = size;
        go.SetActive(true);
        // The reference lets a test switch the source off later.
        return s;
    }

    // A 20 x 20 board whose top is at y = 0.
    NavMeshSource& Board() {
        return Source("board", {0, -0.5f, 0}, {20, 1, 20}, NavMeshSource::Kind::Walkable);
    }

    // The component is added to a live object, so it is already running when its fields change;
    // ApplyParameters hands the new values on. At 40 units per second squared it reaches its speed
    // of 4 in about a tenth of a second, so walking time is close to distance / 4.
    NavMeshAgent& Agent(Vec3 at, const char* name = "walker") {
        GameObject& go = scene.CreateObject(name);
        go.transform().SetPosition(at);
        auto& agent = go.AddComponent<NavMeshAgent>();
        agent.speed = 4;
        agent.acceleration = 40;
        agent.ApplyParameters();
        return agent;
    }

    NavigationSystem& System() { return engine.Get<NavigationSystem>(); }
};

TEST_F(NavigationTest, AgentWalksAroundAnObstacleToItsDestinationDrivingItsObject) {
    Board();
    // A wall across the middle, open at both ends.
    Source("wall", {0, 1, 0}, {1, 2, 14}, NavMeshSource::Kind::Obstacle);
    NavMeshAgent& agent = Agent({-6, 0, 0});
    Transform& t = agent.transform();
    // Gives the system a frame to build the mesh and place the agent before either is relied on.
    Frames(1);
    ASSERT_TRUE(agent.isOnNavMesh());
    const Vec3 goal{6, 0, 0};
    ASSERT_TRUE(agent.SetDestination(goal));
    EXPECT_NEAR(Flat(agent.destination(), goal), 0.f, 1e-3f);

    float widest = 0;
    bool facedTheWay = false;
    // Gives up after 15 seconds, so an agent that gets stuck ends in a failed check and not in an
    // endless loop.
    for (int i = 0; i < 30 * 15 && Flat(t.position(), goal) > 0.1f; ++i) {
        const Vec3 before = t.position();
        Frames(1);
        const Vec3 p = t.position();
        // Half the wall's size of 1 by 14. Checked on each frame, since the final position alone
        // would not show a walk through it.
        EXPECT_FALSE(std::abs(p.x) < 0.5f && std::abs(p.z) < 7.f) << "walked through the wall at frame " << i;
        EXPECT_NEAR(p.y, 0.f, 0.15f);
        widest = std::max(widest, std::abs(p.z));
        const Vec3 step = p - before;
        // Very short steps are skipped: their direction is mostly noise, and normalising a zero
        // vector gives NaN. One frame facing along the step is enough.
        if (glm::length(step) > 1e-3f && glm::dot(t.forward(), glm::normalize(step)) > 0.9f)
            facedTheWay = true;
    }
    EXPECT_LT(Flat(t.position(), goal), 0.1f);
    EXPECT_GT(widest, 7.f);  // went round an end of the wall
    EXPECT_TRUE(facedTheWay);
    EXPECT_TRUE(agent.hasPath());
    EXPECT_LT(agent.remainingDistance(), 0.1f);
}

TEST_F(NavigationTest, DisabledAgentLeavesTheCrowdAndItsObjectStays) {
    Board();
    NavMeshAgent& agent = Agent({-5, 0, 0});
    // A second agent stays in the crowd, so the count has to fall from 2 to 1, which shows that
    // just the disabled one left.
    Agent({5, 0, 5}, "other");
    Frames(1);
    ASSERT_TRUE(agent.SetDestination({5, 0, 0}));
    Frames(15);
    EXPECT_EQ(System().world().CrowdAgentCount(), 2);
    agent.SetEnabled(false);
    // No frame runs in between: leaving the crowd takes effect inside SetEnabled.
    EXPECT_EQ(System().world().CrowdAgentCount(), 1);
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.SetDestination({5, 0, 0}));
    const Vec3 left = agent.transform().position();
    Frames(30);
    EXPECT_EQ(agent.transform().position(), left);

    // Enabled again it stands where its object is, without the old destination.
    agent.transform().SetPosition({0, 0, -3});
    // Five frames at speed 4 would carry it well over 0.05 if the old destination were still in
    // force.
    agent.SetEnabled(true);
    Frames(5);
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_LT(Flat(agent.transform().position(), {0, 0, -3}), 0.05f);
}

TEST_F(NavigationTest, SwitchingAStageObjectRebuildsTheMeshNextFrame) {
    Board();
    GameObject& stage = scene.CreateObject("stage");
    Source("crate", {3, 0.5f, 3}, {2, 1, 2}, NavMeshSource::Kind::Obstacle, &stage.transform());
    // Switched off through the parent before the first frame, so the first mesh is built without
    // the crate.
    stage.SetActive(false);
    Frames(1);
    const int builds = System().buildCount();
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({3, 0, 3}, hit, 3.f, NavMesh::AllAreas));
    EXPECT_LT(Flat(hit.position, {3, 0, 3}), 0.01f);

    stage.SetActive(true);
    // Switching the parent marks the mesh as out of date at once, but the build itself waits for
    // the next frame.
    EXPECT_TRUE(System().dirty());
    ASSERT_TRUE(NavMesh::SamplePosition({3, 0, 3}, hit, 3.f, NavMesh::AllAreas));
    EXPECT_LT(Flat(hit.position, {3, 0, 3}), 0.01f);  // the old mesh until the frame starts
    Frames(1);
    // Exactly one build for the switch; a higher count would mean repeated work.
    EXPECT_EQ(System().buildCount(), builds + 1);
    ASSERT_TRUE(NavMesh::SamplePosition({3, 0, 3}, hit, 3.f, NavMesh::AllAreas));
    // The crate spans 2 to 4 on both axes with the query at its centre, so the nearest free point
    // is its half size of 1 away plus the margin.
    EXPECT_GT(Flat(hit.position, {3, 0, 3}), 1.f);  // out of the crate (plus the agent radius)
    EXPECT_NEAR(hit.distance, glm::distance(hit.position, Vec3(3, 0, 3)), 1e-4f);

    // And out again.
    stage.SetActive(false);
    Frames(1);
    ASSERT_TRUE(NavMesh::SamplePosition({3, 0, 3}, hit, 3.f, NavMesh::AllAreas));
    EXPECT_LT(Flat(hit.position, {3, 0, 3}), 0.01f);
}

TEST_F(NavigationTest, RebuildKeepsAgentsWalkingToTheirDestinations) {
    Board();
    NavMeshAgent& agent = Agent({-6, 0, -6});
    Frames(1);
    ASSERT_TRUE(agent.SetDestination({6, 0, 6}));
    Frames(5);
    // The crate is about 7 units from the diagonal the agent follows. It forces a rebuild in
    // mid-walk without blocking the way.
    Source("crate", {-5, 0.5f, 5}, {2, 1, 2}, NavMeshSource::Kind::Obstacle);
    // Eight seconds at speed 4 cover 32 units; the diagonal is about 17.
    Frames(30 * 8);
    EXPECT_LT(Flat(agent.transform().position(), {6, 0, 6}), 0.1f);
}

TEST_F(NavigationTest, TriangulationCoversTheBoard) {
    Board();
    NavMeshTriangulation tri;
    // No frame has run yet: a new source has to be reflected in a query made right after it.
    NavMesh::CalculateTriangulation(tri);
    ASSERT_FALSE(tri.vertices.empty());
    ASSERT_FALSE(tri.indices.empty());
    EXPECT_EQ(tri.indices.size() % 3, 0u);
    // A bad index would make a consumer read outside the vertex list, so both ends are checked.
    for (int i : tri.indices) {
        ASSERT_GE(i, 0);
        ASSERT_LT(size_t(i), tri.vertices.size());
    }
    float minX = 1e9f, maxX = -1e9f;
    for (const Vec3& v : tri.vertices) {
        EXPECT_NEAR(v.y, 0.f, 0.2f);
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
    }
    // The mesh stops one agent radius short of the board's edge at 10, so the bound is 9.
    EXPECT_LT(minX, -9.f);
    EXPECT_GT(maxX, 9.f);
}

TEST_F(NavigationTest, QueriesWithoutAMeshFindNothing) {
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 100.f, NavMesh::AllAreas));
    EXPECT_FALSE(hit.hit);
    NavMeshTriangulation tri;
    // Stale indices go in beforehand to show that the result is cleared even when there is no mesh
    // to describe.
    tri.indices = {0, 1, 2};
    NavMesh::CalculateTriangulation(tri);
    EXPECT_TRUE(tri.indices.empty());
    Vec3 p;
    EXPECT_FALSE(NavMesh::RandomPoint(p));

    // The last walkable source going takes the mesh with it.
    NavMeshSource& board = Board();
    ASSERT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 1.f, NavMesh::AllAreas));
    board.SetEnabled(false);
    // The disabled source is taken up at the start of the next frame, so the frame is needed
    // before the last query.
    Frames(1);
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 1.f, NavMesh::AllAreas));
}

TEST_F(NavigationTest, SamplingKeepsToItsDistanceAndAreaMask) {
    Board();
    struct Case {
        Vec3 at;
        float maxDistance;
        int mask;
        bool found;
    };
    // A mask of 0 admits no area and finds nothing even directly on the board. At x = 12 the edge
    // of the mesh is more than 2 away, since it lies inside the board's own edge.
    const Case cases[] = {
        {{2, 0.5f, 2}, 1.f, NavMesh::AllAreas, true},
        {{2, 3, 2}, 1.f, NavMesh::AllAreas, false},   // three above the board
        {{2, 3, 2}, 3.5f, 1, true},                   // area 0 only: the board's
        {{2, 0, 2}, 1.f, 0, false},                   // no area
        {{12, 0, 0}, 2.f, NavMesh::AllAreas, false},  // off the board's edge
    };
    for (const Case& c : cases) {
        NavMeshHit hit;
        EXPECT_EQ(NavMesh::SamplePosition(c.at, hit, c.maxDistance, c.mask), c.found)
            << c.at.x << "," << c.at.y << "," << c.at.z << " within " << c.maxDistance;
        // The flag in the result has to agree with the return value, on failure as well.
        EXPECT_EQ(hit.hit, c.found);
    }
}

TEST_F(NavigationTest, RandomPointsLieOnTheBoardAndReplayFromTheSeed) {
    Board();
    Source("crate", {0, 0.5f, 0}, {4, 1, 4}, NavMeshSource::Kind::Obstacle);
    std::vector<Vec3> first;
    Random::InitState(42);
    for (int i = 0; i < 50; ++i) {
        Vec3 p;
        ASSERT_TRUE(NavMesh::RandomPoint(p));
        EXPECT_LE(std::abs(p.x), 10.f);
        EXPECT_LE(std::abs(p.z), 10.f);
        EXPECT_FALSE(std::abs(p.x) < 2.f && std::abs(p.z) < 2.f);
        first.push_back(p);
    }
    // Resetting the seed has to give the same points bit for bit, so the mesh may not change
    // between the loops and nothing else may draw from Random there.
    Random::InitState(42);
    for (const Vec3& expected : first) {
        Vec3 p;
        ASSERT_TRUE(NavMesh::RandomPoint(p));
        EXPECT_EQ(p, expected);
    }
}

TEST_F(NavigationTest, AgentAndRigidBodyDoNotFight) {
    Board();
    GameObject& ground = scene.CreateObject("groundBody");
    ground.transform().SetPosition({0, -0.5f, 0});
    // The size is changed on a collider that is already live, hence the RefreshShape call after
    // it.
    ground.AddComponent<BoxCollider>().size = {20, 1, 20};
    ground.GetComponent<BoxCollider>()->RefreshShape();

    // A character whose partner walks it by agent: capsule, rigid body and agent on one object.
    NavMeshAgent& agent = Agent({-5, 0, 0});
    GameObject& go = agent.gameObject();
    auto& capsule = go.AddComponent<CapsuleCollider>();
    capsule.center = {0, 1, 0};
    capsule.RefreshShape();
    Rigidbody& rb = go.AddComponent<Rigidbody>();
    // Adding a body to an object with an active agent hands the movement to the agent straight
    // away; no frame is needed.
    EXPECT_TRUE(rb.drivenByAgent());
    Frames(1);
    ASSERT_TRUE(agent.SetDestination({5, 0, 0}));
    for (int i = 0; i < 30 * 5; ++i) {
        rb.SetVelocity({0, 0, 0});  // the game zeroes it every frame while the agent walks
        Frames(1);
        // Height and sideways drift are checked on each frame: if body and agent both wrote the
        // position, it would shake or sink here before the final distance showed it.
        ASSERT_NEAR(go.transform().position().y, 0.f, 0.15f);
        ASSERT_NEAR(go.transform().position().z, 0.f, 0.2f);
    }
    EXPECT_LT(Flat(go.transform().position(), {5, 0, 0}), 0.1f);

    // Steered again: the agent goes, the body moves the object.
    agent.SetEnabled(false);
    // Control goes back to the body as soon as the agent is disabled.
    EXPECT_FALSE(rb.drivenByAgent());
    Frames(5);
    const Vec3 start = go.transform().position();
    for (int i = 0; i < 30; ++i) {
        // Passes the body's own vertical velocity back in, so that steering sets the horizontal
        // part without cancelling a fall.
        rb.SetVelocity({0, rb.velocity().y, 2});
        Frames(1);
    }
    // One second at 2 units per second, now moved by physics alone.
    EXPECT_NEAR(go.transform().position().z - start.z, 2.f, 0.1f);
    EXPECT_NEAR(go.transform().position().x, start.x, 0.05f);
}

TEST_F(NavigationTest, WarpMovesTheObjectAtOnceEnabledOrNot) {
    Board();
    NavMeshAgent& agent = Agent({0, 0, 0});
    agent.baseOffset = 0.5f;
    agent.ApplyParameters();
    Frames(1);
    EXPECT_NEAR(agent.transform().position().y, 0.5f, 0.1f);
    ASSERT_TRUE(agent.Warp({4, 0, -4}));
    EXPECT_LT(Flat(agent.transform().position(), {4, 0, -4}), 0.01f);
    // The target has y = 0, yet the object stands at 0.5: the base offset is added on top of the
    // mesh point.
    EXPECT_NEAR(agent.transform().position().y, 0.5f, 0.1f);
    EXPECT_FALSE(agent.Warp({40, 0, 0}));  // nowhere near the mesh

    // A pooled enemy is warped before its agent is switched on, then starts from there.
    agent.SetEnabled(false);
    // Works without an agent in the crowd, so a warp has to move the object itself and not wait
    // for the simulation.
    ASSERT_TRUE(agent.Warp({-3, 0.3f, 6}));
    EXPECT_LT(Flat(agent.transform().position(), {-3, 0, 6}), 0.01f);
    agent.SetEnabled(true);
    Frames(3);
    // Once enabled the agent must join at the warped spot and not pull the object back to where it
    // was switched off.
    EXPECT_LT(Flat(agent.transform().position(), {-3, 0, 6}), 0.01f);
    EXPECT_TRUE(agent.isOnNavMesh());
}

TEST_F(NavigationTest, ObjectMovedByGameCodeTakesItsAgentAlong) {
    Board();
    NavMeshAgent& agent = Agent({0, 0, 0});
    Frames(2);
    agent.transform().SetPosition({-7, 0, 7});  // the level putting a character at its placement point
    Frames(2);
    // If the agent's own position won over the move, the object would be back near the origin
    // after these frames.
    EXPECT_LT(Flat(agent.transform().position(), {-7, 0, 7}), 0.01f);
    ASSERT_TRUE(agent.SetDestination({-7, 0, 3}));
    Frames(60);
    EXPECT_LT(Flat(agent.transform().position(), {-7, 0, 3}), 0.1f);
}

TEST_F(NavigationTest, StoppedAgentHoldsItsDestinationAndWalksOnWhenResumed) {
    Board();
    NavMeshAgent& agent = Agent({-5, 0, 0});
    Frames(1);
    // Stopped before there is a destination, so the next line also shows that a stopped agent
    // accepts one.
    agent.SetIsStopped(true);
    ASSERT_TRUE(agent.SetDestination({5, 0, 0}));
    Frames(30);
    EXPECT_LT(Flat(agent.transform().position(), {-5, 0, 0}), 0.05f);
    EXPECT_TRUE(agent.isStopped());
    agent.SetIsStopped(false);
    Frames(30 * 4);
    EXPECT_LT(Flat(agent.transform().position(), {5, 0, 0}), 0.1f);
}

TEST_F(NavigationTest, AgentEnabledBeforeTheBoardJoinsOnceThereIsAMesh) {
    NavMeshAgent& agent = Agent({2, 0, 2});
    // Set while the agent is still waiting for a mesh, so the flag has to be kept and applied when
    // it joins.
    agent.SetIsStopped(true);
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_EQ(System().pendingAgentCount(), 1);
    // A frame without a mesh must leave the agent waiting and not drop it.
    Frames(1);
    Source("board", {0, -0.5f, 0}, {20, 1, 20}, NavMeshSource::Kind::Walkable);
    Frames(1);
    EXPECT_EQ(System().pendingAgentCount(), 0);
    EXPECT_TRUE(agent.isOnNavMesh());
    // Asks the world directly, since the component could report its own flag without having passed
    // it on.
    EXPECT_TRUE(System().world().IsStopped(AgentId::FromKey(agent.agentKey)));
}

TEST_F(NavigationTest, VelocityRequestPushesTheAgent) {
    Board();
    NavMeshAgent& agent = Agent({0, 0, 0});
    Frames(1);
    agent.SetVelocity({3, 0, 0});
    // Read back before a frame has run, so the request is passed on at once.
    EXPECT_NEAR(agent.velocity().x, 3.f, 1e-4f);
    Frames(3);
    EXPECT_GT(agent.transform().position().x, 0.05f);
}

TEST_F(NavigationTest, ParametersReachTheAgent) {
    Board();
    NavMeshAgent& agent = Agent({0, 0, 0});
    agent.speed = 0.3f;
    agent.stoppingDistance = 0.5f;
    agent.avoidancePriority = 20;
    agent.obstacleAvoidanceType = ObstacleAvoidanceType::GoodQuality;
    agent.ApplyParameters();
    // Reads the values from the simulated agent, not the component, which proves that
    // ApplyParameters carried them over and translated the quality setting.
    const AgentParams p = System().world().Params(AgentId::FromKey(agent.agentKey));
    EXPECT_FLOAT_EQ(p.speed, 0.3f);
    EXPECT_FLOAT_EQ(p.stoppingDistance, 0.5f);
    EXPECT_EQ(p.avoidancePriority, 20);
    EXPECT_EQ(p.obstacleAvoidance, ObstacleAvoidance::Good);
    ASSERT_TRUE(agent.SetDestination({3, 0, 0}));
    Frames(30);
    EXPECT_NEAR(agent.transform().position().x, 0.3f, 0.1f);  // a second at 0.3 units per second
}

TEST_F(NavigationTest, SourcesAndAgentsReadTheirAuthoredFields) {
    RegisterNavigationTypes();
    // Returns the list of errors, so an empty result means that the text was accepted in full.
    auto read = [](Component& c, const char* json) {
        return testing::ReadComponentText(c, json, "stage.json");
    };
    GameObject& go = scene.CreateObjectForConstruction("stage");
    auto& source = go.AddComponent<NavMeshSource>();
    auto& agent = go.AddComponent<NavMeshAgent>();
    EXPECT_TRUE(read(source, R"({"kind": "Obstacle", "size": [2, 1, 3], "center": [0, 0.5, 0]})").empty());
    EXPECT_EQ(source.kind, NavMeshSource::Kind::Obstacle);
    EXPECT_EQ(source.size, Vec3(2, 1, 3));
    EXPECT_TRUE(read(agent, R"({"speed": 0.3, "angularSpeed": 9999, "areaMask": -1, "avoidancePriority": 50,
                                 "obstacleAvoidanceType": "HighQuality", "updateRotation": false})")
                    .empty());
    EXPECT_FLOAT_EQ(agent.speed, 0.3f);
    EXPECT_EQ(agent.obstacleAvoidanceType, ObstacleAvoidanceType::HighQuality);
    EXPECT_FALSE(agent.updateRotation);

    // Two bad fields in one text have to give two errors: reading goes on after the first one.
    const auto errors = read(agent, R"({"avoidancePriority": 100, "obstacleAvoidanceType": "Best"})");
    ASSERT_EQ(errors.size(), 2u);
    const std::string all = errors[0] + "\n" + errors[1];
    // The message has to name both the file and the path of the field, so that an author can find
    // the entry.
    EXPECT_NE(all.find("stage.json: /avoidancePriority"), std::string::npos) << all;
    EXPECT_NE(all.find("HighQuality"), std::string::npos) << all;  // names the choices
}

}  // namespace
}  // namespace pf
