/*
 * Exercises NavWorld directly, with no engine around it: boxes go in through Build, then the tests
 * query the mesh or add agents and step Update until a condition holds. BuildWorld wraps a build
 * that is expected to succeed, and StepUntil runs frames while a callback watches positions
 * between them. Agent tests share a fixture whose wall forces a detour; where other geometry is
 * needed, a test builds its own world. Expected figures assume the default erosion, so the mesh
 * ends 0.5 short of the board's edges and of obstacle footprints.
 */
#include "platform/nav_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace pf {
namespace {

// Limits in frames below are at 60 a second, so 600 frames are ten seconds.
constexpr float kDt = 1.f / 60.f;
constexpr float kRadius = 0.5f;  // default erosion: 2 cells of 0.25

// A 20x20 board whose top is at y = 0.
NavBox Ground(float half = 10) {
    return {{0, -0.5f, 0}, {half, 0.5f, half}};
}
// Centre and half height are both 1, so a block stands on the board from y = 0 to 2. hx and hz are
// half sizes: a wall with hz = 5 is 10 long.
NavBox Block(float x, float z, float hx, float hz, float yaw = 0) {
    return {{x, 1, z}, {hx, 1, hz}, yaw};
}

// Uses EXPECT because a fatal ASSERT cannot appear in a function that returns a value. After a
// failed build the world is still handed back, and the caller's own checks go on to fail.
NavWorld BuildWorld(const NavBuildInput& input) {
    NavWorld world;
    std::string error;
    EXPECT_TRUE(world.Build(input, {}, &error)) << error;
    return world;
}

// Horizontal distance from p to the footprint of b (0 inside it).
float FootprintDistance(const Vec3& p, const NavBox& b) {
    // Turning the offset back by the yaw makes the box axis-aligned about the origin, so each axis
    // can be clamped on its own. With a half extent of 1, a local x of 1.5 and z of 0 the distance
    // is 0.5. Height is ignored.
    const Vec3 local = glm::inverse(QuatFromEuler({0, b.yawDegrees, 0})) * (p - b.center);
    const float dx = std::max(std::abs(local.x) - b.halfExtents.x, 0.f);
    const float dz = std::max(std::abs(local.z) - b.halfExtents.z, 0.f);
    return std::sqrt(dx * dx + dz * dz);
}

float Flat(const Vec3& a, const Vec3& b) {
    return glm::length(Vec3{a.x - b.x, 0, a.z - b.z});
}

// Steps until done() holds; returns the frames taken, or nullopt after maxFrames.
std::optional<int> StepUntil(NavWorld& world, int maxFrames, const std::function<bool()>& done,
                             const std::function<void()>& each = {}) {
    // The condition is first tested after one update, so the smallest result is 1. Passing a
    // condition that stays false is the way to run exactly maxFrames steps; callers then ignore
    // the nullopt.
    for (int frame = 1; frame <= maxFrames; ++frame) {
        world.Update(kDt);
        // An empty std::function tests false, which makes the observer optional. It runs before
        // done(), so it also sees the final frame.
        if (each) each();
        if (done()) return frame;
    }
    return std::nullopt;
}

// --- building -----------------------------------------------------------------------------------------

struct BadBuild {
    const char* name;
    // Makes one change to input and settings that would otherwise build.
    std::function<void(NavBuildInput&, NavBuildSettings&)> spoil;
    // Text the error has to contain: the path of the offending field, or a phrase where no single
    // field is to blame.
    const char* mentions;
};

TEST(NavWorldBuild, RejectsBadInputNamingTheFieldAndKeepsThePreviousMesh) {
    const BadBuild cases[] = {
        {"no walkable box", [](NavBuildInput& in, NavBuildSettings&) { in.walkable.clear(); }, "walkable"},
        {"flat walkable box", [](NavBuildInput& in, NavBuildSettings&) { in.walkable[0].halfExtents.y = 0; },
         "walkable[0].halfExtents"},
        {"area out of range", [](NavBuildInput& in, NavBuildSettings&) { in.walkable[0].area = 16; },
         "walkable[0].area"},
        {"obstacle at NaN",
         [](NavBuildInput& in, NavBuildSettings&) {
             // A valid obstacle goes in first, so the index in the message has to be 1: an error
             // that just named the first entry would not match.
             in.obstacles.push_back(Block(0, 0, 1, 1));
             in.obstacles.push_back(Block(std::nanf(""), 0, 1, 1));
         },
         "obstacles[1].center"},
        {"zero cell size", [](NavBuildInput&, NavBuildSettings& s) { s.cellSize = 0; }, "settings.cellSize"},
        {"too many verts per poly", [](NavBuildInput&, NavBuildSettings& s) { s.maxVertsPerPoly = 7; },
         "settings.maxVertsPerPoly"},
        {"board too large for the cells",
         [](NavBuildInput& in, NavBuildSettings&) { in.walkable[0] = Ground(1000); }, "settings.cellSize"},
        {"obstacle covers the board",
         [](NavBuildInput& in, NavBuildSettings&) { in.obstacles.push_back(Block(0, 0, 11, 11)); },
         "nothing walkable"},
    };
    // Built once, outside the loop. No build in the loop is meant to succeed, so the sample at the
    // end of each round still reads this mesh.
    NavWorld world = BuildWorld({{Ground()}, {}});
    for (const BadBuild& c : cases) {
        // Fresh copies for each case keep one case's damage from leaking into the next.
        NavBuildInput input{{Ground()}, {}};
        NavBuildSettings settings;
        c.spoil(input, settings);
        std::string error;
        EXPECT_FALSE(world.Build(input, settings, &error)) << c.name;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.name << ": " << error;
        Vec3 hit;
        // (5, 5) is open floor on the first mesh; finding it shows that the failed build did not
        // clear or half replace that mesh.
        EXPECT_TRUE(world.SamplePosition({5, 0, 5}, 0.1f, kAllNavAreas, hit)) << c.name;
    }
}

// --- sampling -----------------------------------------------------------------------------------------

struct SampleCase {
    const char* name;
    Vec3 point;
    float maxDistance;
    int areaMask;
    // nullopt means the query has to report no hit.
    std::optional<Vec3> expected;
};

TEST(NavWorldSample, FindsTheNearestPointWithinATrueDistance) {
    const NavWorld world = BuildWorld({{Ground()}, {Block(0, 0, 1, 1)}});
    // The distances follow from the mesh edge at 9.5: x = 14 is 4.5 beyond it, against a reach of
    // 2. The corner at (9.5, 9.5) is 0.71 from (10, 10), so 0.8 reaches it and 0.6 does not. The
    // ground box keeps its default area, which the mask 1 << 1 leaves out.
    const SampleCase cases[] = {
        {"on the surface", {5, 0, 5}, 0.5f, kAllNavAreas, Vec3{5, 0, 5}},
        {"above, within reach", {5, 0.4f, 5}, 0.5f, kAllNavAreas, Vec3{5, 0, 5}},
        {"above, out of reach", {5, 0.7f, 5}, 0.5f, kAllNavAreas, std::nullopt},
        // The mesh corner is at (9.5, 9.5), 0.71 away: inside a box of half size 0.6, outside the sphere.
        {"past the corner, in the box only", {10, 0, 10}, 0.6f, kAllNavAreas, std::nullopt},
        {"past the corner, within reach", {10, 0, 10}, 0.8f, kAllNavAreas, Vec3{9.5f, 0, 9.5f}},
        {"off the board", {14, 0, 0}, 2, kAllNavAreas, std::nullopt},
        {"area not admitted", {5, 0, 5}, 0.5f, 1 << 1, std::nullopt},
        {"negative distance", {5, 0, 5}, -1, kAllNavAreas, std::nullopt},
    };
    for (const SampleCase& c : cases) {
        // Starts far off the board, so a query that returned true without writing the hit would
        // fail the distance check.
        Vec3 hit{-99.f};
        const bool found = world.SamplePosition(c.point, c.maxDistance, c.areaMask, hit);
        // Fatal, because a hit where none is expected would go on to dereference an empty
        // optional.
        ASSERT_EQ(found, c.expected.has_value()) << c.name;
        if (found) {
            EXPECT_LT(glm::distance(hit, *c.expected), 0.05f) << c.name;
        }
    }
}

TEST(NavWorldSample, PointInsideAnObstacleSnapsToTheNearestFreePoint) {
    // Block and point are off centre so that one side is clearly nearest. The west face at x =
    // -0.5 is 0.8 from the point, or 1.3 with the radius added; the east face comes to 1.7 and the
    // north one to 1.8.
    const NavBox block = Block(0.5f, 0, 1, 1.5f);
    const NavWorld world = BuildWorld({{Ground()}, {block}});
    const Vec3 inside{0.3f, 0, 0.2f};
    Vec3 hit;
    ASSERT_TRUE(world.SamplePosition(inside, 4, kAllNavAreas, hit));
    // The hit should lie one radius outside the footprint. The mesh border follows cells of 0.25,
    // hence the band from 0.2 to 0.8.
    EXPECT_GT(FootprintDistance(hit, block), kRadius - 0.3f);
    EXPECT_LT(FootprintDistance(hit, block), kRadius + 0.3f);
    // Nothing of the mesh is closer.
    Vec3 closer;
    // Asking again with a reach 0.05 shorter than the distance just found has to fail; otherwise
    // the first answer was not the nearest point.
    EXPECT_FALSE(world.SamplePosition(inside, glm::distance(hit, inside) - 0.05f, kAllNavAreas, closer));
}

// --- mesh shape ---------------------------------------------------------------------------------------

TEST(NavWorldTriangulation, IsWeldedLiesOnTheBoardAndCoversItLessTheObstacles) {
    // The three blocks stay clear of one another and of the board's edge even when grown by the
    // radius, so the area sum below can subtract them one by one. The second is turned by 45
    // degrees to cover rotated footprints.
    const std::vector<NavBox> blocks = {Block(-5, -5, 1, 1), Block(4, 3, 2, 0.5f, 45), Block(-3, 5, 0.5f, 2)};
    const NavWorld world = BuildWorld({{Ground()}, blocks});
    std::vector<Vec3> vertices{Vec3(7.f)};  // stale content must be replaced
    std::vector<int> indices{42};
    world.Triangulation(vertices, indices);
    ASSERT_FALSE(indices.empty());
    ASSERT_EQ(indices.size() % 3, 0u);

    for (size_t i = 0; i < vertices.size(); ++i) {
        EXPECT_NEAR(vertices[i].y, 0, 0.02f);
        EXPECT_LE(std::max(std::abs(vertices[i].x), std::abs(vertices[i].z)), 10 - kRadius + 0.01f);
        // Compares each pair once. Triangles that meet have to share a vertex by index, not hold
        // their own copies of it.
        for (size_t j = i + 1; j < vertices.size(); ++j)
            EXPECT_GT(glm::distance(vertices[i], vertices[j]), 1e-3f)
                << "duplicate vertex " << i << ", " << j;
    }
    float area = 0;
    for (size_t t = 0; t < indices.size(); t += 3) {
        for (int k = 0; k < 3; ++k) ASSERT_LT(static_cast<size_t>(indices[t + k]), vertices.size());
        const Vec3 &a = vertices[indices[t]], &b = vertices[indices[t + 1]], &c = vertices[indices[t + 2]];
        // Half the length of the cross product is the triangle's area, whichever way it winds.
        // Overlapping triangles would push the sum up and holes would pull it down.
        area += 0.5f * glm::length(glm::cross(b - a, c - a));
        const Vec3 centroid = (a + b + c) / 3.f;
        // Testing the centroid catches a triangle laid across a block even when its corners are
        // all outside.
        for (const NavBox& block : blocks) EXPECT_GT(FootprintDistance(centroid, block), 0.f);
    }
    // The board shrinks by the radius at its edges; each obstacle grows by it (rounded corners).
    float expected = (20 - 2 * kRadius) * (20 - 2 * kRadius);
    // Growing a w by d box by r adds a strip along each side and four quarter circles, which make
    // one full circle. The 2 x 2 block takes 4 + 4 + 0.79 = 8.79 out of the 19 x 19 = 361 the
    // board has left.
    for (const NavBox& block : blocks) {
        const float w = 2 * block.halfExtents.x, d = 2 * block.halfExtents.z;
        expected -= w * d + 2 * kRadius * (w + d) + 3.14159f * kRadius * kRadius;
    }
    // Two percent of roughly 333 allows for borders that follow cells and for corners cut by
    // straight edges.
    EXPECT_NEAR(area, expected, 0.02f * expected);
}

TEST(NavWorldTriangulation, RandomPointsLieOnTheMeshAndReachEveryQuadrant) {
    const NavBox block = Block(0, 0, 2, 2);
    NavWorld world;
    Vec3 point;
    // A world that has not been built has no surface to pick from, so the call has to report
    // failure.
    EXPECT_FALSE(world.RandomPoint(0.5f, 0.5f, point));
    world = BuildWorld({{Ground()}, {block}});
    int quadrants[4] = {};
    // Walks a 21 by 11 grid over the two random inputs, with both ends 0 and 1 included, which
    // gives 231 points without a random source.
    for (int i = 0; i <= 20; ++i) {
        for (int j = 0; j <= 10; ++j) {
            ASSERT_TRUE(world.RandomPoint(i / 20.f, j / 10.f, point));
            Vec3 hit;
            // A reach of just 0.02 makes this a test that the point lies on the surface, not
            // merely near it.
            EXPECT_TRUE(world.SamplePosition(point, 0.02f, kAllNavAreas, hit)) << i << "," << j;
            EXPECT_GT(FootprintDistance(point, block), 0.f);
            // x picks bit 0 and z bit 1: a point with positive x and negative z counts in slot 1.
            ++quadrants[(point.x > 0 ? 1 : 0) + (point.z > 0 ? 2 : 0)];
        }
    }
    // An even split would be about 58 a quadrant. Over 20 leaves room for an uneven spread but
    // fails if the points crowd into one part.
    for (int count : quadrants) EXPECT_GT(count, 20);
}

// --- connectivity -------------------------------------------------------------------------------------

struct ConnectCase {
    const char* name;
    std::vector<NavBox> obstacles;
    // Expected from IsConnected and FindPath alike, so the two are also held to agree.
    bool connected;
};

TEST(NavWorldPaths, ConnectivityDetectsAWallThatSplitsTheBoard) {
    // The full wall has a half length of 10.5, past the board's 10, so no strip is left at its
    // ends. The wall at z = -1.5 reaches from -10 to 7, and the opening from 7 to 10 keeps about 2
    // after erosion. In the last case the walls leave -1 to 1 open, and the box turned by 45
    // degrees plugs it, reaching about 1.41 each way.
    const ConnectCase cases[] = {
        {"open board", {}, true},
        {"wall across the board", {Block(0, 0, 0.5f, 10.5f)}, false},
        {"wall with a gap an agent fits through", {Block(0, -1.5f, 0.5f, 8.5f)}, true},
        {"wall with a gap narrower than an agent",
         {Block(0, -1.5f, 0.5f, 8.5f), Block(0, 9.5f, 0.5f, 1.2f)},
         false},
        {"wall split by a rotated box",
         {Block(0, -5.5f, 0.5f, 4.5f), Block(0, 5.5f, 0.5f, 4.5f), Block(0, 0, 1, 1, 45)},
         false},
    };
    const Vec3 west{-5, 0, 0}, east{5, 0, 0};
    for (const ConnectCase& c : cases) {
        NavBuildInput input{{Ground()}, c.obstacles};
        const NavWorld world = BuildWorld(input);
        EXPECT_EQ(world.IsConnected(west, east), c.connected) << c.name;
        std::vector<Vec3> corners;
        EXPECT_EQ(world.FindPath(west, east, kAllNavAreas, corners), c.connected) << c.name;
        if (c.connected) {
            // Fatal because front() and back() of an empty vector are undefined. A path holds both
            // its start and its end, so two corners is the least.
            ASSERT_GE(corners.size(), 2u) << c.name;
            EXPECT_LT(glm::distance(corners.front(), west), 0.05f) << c.name;
            EXPECT_LT(glm::distance(corners.back(), east), 0.05f) << c.name;
        }
    }
}

TEST(NavWorldPaths, AreaMasksRestrictPathsAndSampling) {
    // West half area 0, east half area 1.
    const NavWorld world =
        BuildWorld({{{{-5, -0.5f, 0}, {5, 0.5f, 10}, 0, 0}, {{5, -0.5f, 0}, {5, 0.5f, 10}, 0, 1}}, {}});
    const Vec3 west{-5, 0, 0}, east{5, 0, 0};
    // Without a mask argument both areas are admitted, the same as the explicit mask on the next
    // line.
    EXPECT_TRUE(world.IsConnected(west, east));
    EXPECT_TRUE(world.IsConnected(west, east, (1 << 0) | (1 << 1)));
    // With area 1 masked out, the east point cannot be reached even though the surface is
    // continuous.
    EXPECT_FALSE(world.IsConnected(west, east, 1 << 0));
    Vec3 hit;
    EXPECT_TRUE(world.SamplePosition(east, 0.1f, 1 << 1, hit));
    EXPECT_FALSE(world.SamplePosition(east, 0.1f, 1 << 0, hit));
}

// --- agents -------------------------------------------------------------------------------------------

// A wall from z = -5 to 5 across the middle of the board.
class NavAgentTest : public ::testing::Test {
protected:
    // Must stay declared before world, whose initialiser reads it; members are initialised in
    // order of declaration. GoogleTest makes a new fixture for each test, so no agents carry over.
    const NavBox wall = Block(0, 0, 0.5f, 5);
    NavWorld world = BuildWorld({{Ground()}, {wall}});
    const Vec3 west{-5, 0, 0};
    const Vec3 east{5, 0, 0};
};

TEST_F(NavAgentTest, ReachesADestinationAroundAnObstacle) {
    const AgentId id = world.AddAgent({}, west);
    ASSERT_TRUE(world.IsOnNavMesh(id));
    ASSERT_TRUE(world.SetDestination(id, east));
    EXPECT_FALSE(world.HasPath(id));  // planned on the next update
    float closestToWall = 99;
    // The observer records the closest approach over the whole walk, since checking the final
    // position alone would miss a cut corner.
    const auto frames = StepUntil(
        world, 600, [&] { return Flat(world.Position(id), east) < 0.05f; },
        [&] { closestToWall = std::min(closestToWall, FootprintDistance(world.Position(id), wall)); });
    ASSERT_TRUE(frames.has_value()) << "stuck at " << world.Position(id).x << ", " << world.Position(id).z;
    // The path keeps one radius away from the wall; 0.2 is allowed for cell rounding and local
    // steering.
    EXPECT_GT(closestToWall, kRadius - 0.2f);
    EXPECT_TRUE(world.HasPath(id));
    EXPECT_LT(world.RemainingDistance(id), 0.05f);
}

TEST_F(NavAgentTest, RemainingDistanceFollowsThePathNotTheStraightLine) {
    const AgentId id = world.AddAgent({}, west);
    world.SetDestination(id, east);
    // One step is enough to plan the path and hardly moves the agent. The straight line would be
    // 10, well under the lower bound.
    world.Update(kDt);
    // Around the wall's end at z = 5 (grown by the radius): two legs of about sqrt(25 + 30).
    EXPECT_GT(world.RemainingDistance(id), 14.f);
    EXPECT_LT(world.RemainingDistance(id), 16.f);
}

TEST_F(NavAgentTest, StopsOnceWithinStoppingDistance) {
    AgentParams params;
    params.stoppingDistance = 2;
    // z = -8 passes clear of the wall, whose end at -5 grows to -5.5, so the route is straight and
    // Flat can stand for the path length.
    const Vec3 start{-5, 0, -8}, goal{5, 0, -8};
    const AgentId id = world.AddAgent(params, start);
    ASSERT_TRUE(world.SetDestination(id, goal));
    // Needed because the agent starts at rest: the speed test that follows could otherwise hold
    // before it got going.
    StepUntil(world, 120, [] { return false; });  // well under way
    const auto settled = StepUntil(world, 600, [&] { return glm::length(world.Velocity(id)) < 1e-3f; });
    ASSERT_TRUE(settled.has_value());
    const float left = Flat(world.Position(id), goal);
    EXPECT_LE(left, 2.f);
    // 3.5 * 3.5 / (2 * 8) = 0.77, so braking that begins at 2 ends with about 1.23 left. Stopping
    // much nearer would mean it braked too late.
    EXPECT_GT(left, 1.f);  // braking from 3.5 wu/s at 8 wu/s^2 takes about 0.77
    EXPECT_NEAR(world.RemainingDistance(id), left, 0.05f);
    EXPECT_TRUE(world.HasPath(id));
    // Re-aiming at the same point does not set it walking again.
    world.SetDestination(id, goal);
    StepUntil(world, 30, [] { return false; });
    EXPECT_NEAR(Flat(world.Position(id), goal), left, 1e-3f);
}

TEST_F(NavAgentTest, StopHaltsAndResumeWalksOnToTheSameDestination) {
    const AgentId id = world.AddAgent({}, west);
    world.SetDestination(id, east);
    StepUntil(world, 60, [] { return false; });
    world.Stop(id);
    EXPECT_TRUE(world.IsStopped(id));
    // Stopping is braking, not a freeze, so the halt position is taken once the speed has died
    // away.
    ASSERT_TRUE(StepUntil(world, 120, [&] { return glm::length(world.Velocity(id)) < 1e-3f; }).has_value());
    const Vec3 halted = world.Position(id);
    StepUntil(world, 30, [] { return false; });
    EXPECT_LT(glm::distance(world.Position(id), halted), 1e-3f);
    // Stop keeps the destination, which is why Resume needs no new SetDestination.
    EXPECT_TRUE(world.HasDestination(id));

    world.Resume(id);
    EXPECT_FALSE(world.IsStopped(id));
    EXPECT_TRUE(StepUntil(world, 600, [&] { return Flat(world.Position(id), east) < 0.05f; }).has_value());
}

// Pinned mid-stride, an agent halts on the spot (a stop alone brakes over some 0.4 wu) and stays there while
// a walker heads straight through it: the walker swerves round, the pinned one is not pushed.
TEST_F(NavAgentTest, APinnedAgentStaysWhereItStandsWhateverWalksIntoIt) {
    const AgentId pinned = world.AddAgent({}, {0, 0, -6});
    world.SetDestination(pinned, {0, 0, -9});
    // A third of a second brings the agent up to walking pace, so the pin has a real velocity to
    // cancel.
    StepUntil(world, 20, [] { return false; });
    ASSERT_GT(glm::length(world.Velocity(pinned)), 0.5f);
    world.Stop(pinned);
    world.SetPinned(pinned, true);
    EXPECT_TRUE(world.IsPinned(pinned));
    // Read right after pinning, with no update between, so a single frame of drift would show up
    // below. The walker's line takes its z from here and runs straight through the spot.
    const Vec3 stood = world.Position(pinned);
    const Vec3 start{-5, 0, stood.z}, goal{5, 0, stood.z};
    const AgentId walker = world.AddAgent({}, start);
    world.SetDestination(walker, goal);
    float most = 0;
    EXPECT_TRUE(StepUntil(
                    world, 600, [&] { return Flat(world.Position(walker), goal) < 0.2f; },
                    [&] {
                        // An ASSERT inside a lambda returns from that lambda alone; the stepping
                        // goes on after a failure.
                        ASSERT_LT(glm::distance(world.Position(pinned), stood), 1e-4f);
                        EXPECT_EQ(world.Velocity(pinned), Vec3(0.f));
                        most = std::max(most, std::abs(world.Position(walker).z - goal.z));
                    })
                    .has_value());
    // Measures how far the walker left its straight line, which proves that it steered around the
    // pinned agent.
    EXPECT_GT(most, 0.3f);

    // Pinned and stopped are separate states. Both were set above, so both have to be lifted
    // before the agent walks on to its old destination.
    world.SetPinned(pinned, false);
    world.Resume(pinned);
    EXPECT_TRUE(StepUntil(world, 600, [&] {
                    return Flat(world.Position(pinned), {0, 0, -9}) < 0.2f;
                }).has_value());
}

TEST_F(NavAgentTest, WarpMovesAtOnceAndKeepsTheDestination) {
    const AgentId id = world.AddAgent({}, west);
    world.SetDestination(id, east);
    StepUntil(world, 30, [] { return false; });

    // From z = -8 the way round the southern end is the short one; from the original start both
    // ends are equally far.
    const Vec3 elsewhere{-5, 0, -8};
    EXPECT_TRUE(world.Warp(id, elsewhere));
    EXPECT_LT(glm::distance(world.Position(id), elsewhere), 0.01f);
    EXPECT_LT(glm::length(world.Velocity(id)), 1e-4f);
    float lowestZ = 0;
    EXPECT_TRUE(StepUntil(
                    world, 600, [&] { return Flat(world.Position(id), east) < 0.05f; },
                    [&] { lowestZ = std::min(lowestZ, world.Position(id).z); })
                    .has_value());
    EXPECT_LT(lowestZ, -5.f);  // went round the southern end, as the warp made shorter

    // A warp to a place with no mesh nearby fails and leaves the agent off the mesh. Destinations
    // are refused in that state until a later warp puts it back.
    EXPECT_FALSE(world.Warp(id, {50, 0, 50}));
    EXPECT_FALSE(world.IsOnNavMesh(id));
    EXPECT_FALSE(world.SetDestination(id, west));
    EXPECT_TRUE(world.Warp(id, west));
    EXPECT_TRUE(world.SetDestination(id, east));
}

TEST_F(NavAgentTest, DisabledAgentLeavesTheCrowdAndOthersWalkThroughItsPlace) {
    // A walker along z = -8 passes the blocker's spot; its sideways swerve shows whether it avoids.
    const Vec3 start{-5, 0, -8}, goal{5, 0, -8}, spot{0, 0, -8};
    // Builds its own world on each call, so the two runs differ just in whether the blocker takes
    // part.
    auto swerve = [&](bool blockerEnabled) {
        NavWorld w = BuildWorld({{Ground()}, {wall}});
        const AgentId blocker = w.AddAgent({}, spot);
        w.SetEnabled(blocker, blockerEnabled);
        EXPECT_EQ(w.CrowdAgentCount(), blockerEnabled ? 1 : 0);
        const AgentId walker = w.AddAgent({}, start);
        w.SetDestination(walker, goal);
        float most = 0;
        StepUntil(
            w, 400, [&] { return Flat(w.Position(walker), goal) < 0.05f; },
            [&] { most = std::max(most, std::abs(w.Position(walker).z - spot.z)); });
        // An enabled blocker may be nudged by the crowd, within 2; a disabled one takes no part in
        // the simulation and has to stay put.
        EXPECT_LT(Flat(w.Position(blocker), spot), blockerEnabled ? 2.f : 1e-4f);
        return most;
    };
    // The same walk swerves by more than 0.3 around an active blocker and by less than 0.05 once
    // it is out of the crowd.
    EXPECT_GT(swerve(true), 0.3f);
    EXPECT_LT(swerve(false), 0.05f);

    const AgentId id = world.AddAgent({}, west);
    world.SetDestination(id, east);
    StepUntil(world, 30, [] { return false; });
    world.SetEnabled(id, false);
    const Vec3 parked = world.Position(id);
    EXPECT_EQ(world.CrowdAgentCount(), 0);
    // Disabling takes the agent out of the crowd but keeps its slot and id, so the two counts
    // differ here.
    EXPECT_EQ(world.AgentCount(), 1);
    EXPECT_FALSE(world.IsOnNavMesh(id));
    EXPECT_FALSE(world.HasDestination(id));
    EXPECT_FALSE(world.SetDestination(id, east));
    EXPECT_EQ(world.Velocity(id), Vec3(0.f));
    StepUntil(world, 30, [] { return false; });
    // Exact equality is intended: no update may touch the position of a disabled agent.
    EXPECT_EQ(world.Position(id), parked);

    // Enabling puts it back in the crowd at the parked position. The destination was dropped on
    // disabling and would have to be set again.
    world.SetEnabled(id, true);
    EXPECT_EQ(world.CrowdAgentCount(), 1);
    EXPECT_TRUE(world.IsOnNavMesh(id));
    EXPECT_LT(glm::distance(world.Position(id), parked), 1e-3f);
}

TEST_F(NavAgentTest, StaleAndNullIdsAreIgnored) {
    const AgentId old = world.AddAgent({}, west);
    world.RemoveAgent(old);
    const AgentId current = world.AddAgent({}, west);
    ASSERT_EQ(current.index, old.index);  // same slot, new generation
    ASSERT_TRUE(world.SetDestination(current, east));

    // Runs the same calls with an outdated id and with a null one. The targets differ from the
    // live agent's, so a call that slipped through to the reused slot would send it elsewhere.
    for (const AgentId stale : {old, AgentId{}}) {
        EXPECT_FALSE(world.IsValid(stale));
        EXPECT_FALSE(world.SetDestination(stale, {-5, 0, 8}));
        EXPECT_FALSE(world.Warp(stale, {-5, 0, 8}));
        EXPECT_FALSE(world.IsOnNavMesh(stale));
        EXPECT_EQ(world.Position(stale), Vec3(0.f));
        world.Stop(stale);
        world.SetPinned(stale, true);
        EXPECT_FALSE(world.IsPinned(stale));
        world.SetEnabled(stale, false);
        world.RemoveAgent(stale);
    }
    // None of the calls above may have reached the agent now in the slot: it is still valid,
    // running, enabled and on its way east.
    EXPECT_TRUE(world.IsValid(current));
    EXPECT_FALSE(world.IsStopped(current));
    EXPECT_TRUE(world.IsEnabled(current));
    EXPECT_EQ(world.AgentCount(), 1);
    EXPECT_TRUE(
        StepUntil(world, 600, [&] { return Flat(world.Position(current), east) < 0.05f; }).has_value());
}

TEST_F(NavAgentTest, AgentIsConfinedToTheAreasOfItsMask) {
    // West half area 0, east half area 1; the agent may walk area 0 only.
    NavWorld split =
        BuildWorld({{{{-5, -0.5f, 0}, {5, 0.5f, 10}, 0, 0}, {{5, -0.5f, 0}, {5, 0.5f, 10}, 0, 1}}, {}});
    AgentParams westOnly;
    westOnly.areaMask = 1 << 0;
    const AgentId id = split.AddAgent(westOnly, west);
    // The call succeeds although the target lies in a forbidden area; the destination is moved to
    // the nearest point the mask allows, at the border x = 0.
    ASSERT_TRUE(split.SetDestination(id, east));
    EXPECT_LE(split.Destination(id).x, 0.01f);
    StepUntil(split, 400, [] { return false; });
    EXPECT_LE(split.Position(id).x, 0.01f);
    EXPECT_GT(split.Position(id).x, -1.f);  // it did walk up to the border
}

TEST_F(NavAgentTest, ReportsBaseOffsetAndTurnsAtItsAngularSpeed) {
    AgentParams params;
    params.baseOffset = 0.7f;
    params.angularSpeed = 90;
    const Vec3 start{-5, 0, -8};
    const AgentId id = world.AddAgent(params, start);
    EXPECT_NEAR(world.Position(id).y, 0.7f, 0.01f);
    EXPECT_EQ(world.Facing(id), kForward);
    world.SetDestination(id, {5, 0, -8});  // due +X, a quarter turn from the initial facing
    StepUntil(world, 30, [] { return false; });
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN,
    // so it is clamped first.
    const float turned = glm::degrees(std::acos(std::clamp(glm::dot(world.Facing(id), kForward), -1.f, 1.f)));
    EXPECT_GT(turned, 20.f);
    EXPECT_LE(turned, 45.5f);  // at most 90 deg/s for half a second
    EXPECT_GT(world.Facing(id).x, 0.f);
    // Together with the first 30 frames this is 1.5 s, enough for 135 degrees at this speed, so
    // the quarter turn must be complete.
    StepUntil(world, 60, [] { return false; });
    EXPECT_GT(glm::dot(world.Facing(id), kRight), 0.99f);
    EXPECT_NEAR(glm::length(world.Facing(id)), 1, 1e-4f);
}

TEST_F(NavAgentTest, SetVelocityPushesAnIdleAgentThatThenBrakes) {
    const AgentId id = world.AddAgent({}, west);
    const Vec3 start = world.Position(id);
    world.SetVelocity(id, {2, 0, 0});
    // The new velocity is visible at once, before an update has run.
    EXPECT_EQ(world.Velocity(id), Vec3(2, 0, 0));
    world.Update(kDt);
    EXPECT_GT(world.Position(id).x, start.x);
    StepUntil(world, 30, [] { return false; });  // 2 wu/s at 8 wu/s^2 brakes in a quarter second
    EXPECT_LT(glm::length(world.Velocity(id)), 1e-3f);
}

TEST(NavAgentId, KeysRoundTripAndZeroIsNull) {
    const AgentId id{7, 3};
    EXPECT_EQ(AgentId::FromKey(id.Key()), id);
    // A key field left at zero therefore refers to no agent.
    EXPECT_TRUE(AgentId::FromKey(0).IsNull());
}

TEST_F(NavAgentTest, ParamsFromContentAreSanitised) {
    AgentParams bad;
    bad.speed = std::nanf("");
    bad.radius = -1;
    bad.avoidancePriority = 150;
    bad.obstacleAvoidance = static_cast<ObstacleAvoidance>(9);
    const AgentId id = world.AddAgent(bad, west);
    const AgentParams got = world.Params(id);
    // A NaN speed falls back to the default, while values outside their range go to the nearest
    // limit: radius -1 to 0.05, priority 150 to 99, and the unknown quality 9 to High.
    EXPECT_EQ(got.speed, AgentParams{}.speed);
    EXPECT_EQ(got.radius, 0.05f);
    EXPECT_EQ(got.avoidancePriority, 99);
    EXPECT_EQ(got.obstacleAvoidance, ObstacleAvoidance::High);
    world.SetDestination(id, east);
    EXPECT_TRUE(StepUntil(world, 600, [&] { return Flat(world.Position(id), east) < 0.05f; }).has_value());
}

TEST_F(NavAgentTest, RebuildKeepsAgentsAndTheirDestinations) {
    const AgentId id = world.AddAgent({}, west);
    world.SetDestination(id, east);
    StepUntil(world, 30, [] { return false; });
    const Vec3 before = world.Position(id);
    std::string error;
    // Builds again on the same world object, so the agent's id stays in use across the change of
    // mesh.
    ASSERT_TRUE(world.Build({{Ground()}, {}}, {}, &error)) << error;  // the wall is gone
    EXPECT_TRUE(world.IsOnNavMesh(id));
    EXPECT_LT(glm::distance(world.Position(id), before), 0.01f);
    // SetDestination is not called again: the walk has to be picked up on the new mesh by itself.
    EXPECT_TRUE(StepUntil(world, 600, [&] { return Flat(world.Position(id), east) < 0.05f; }).has_value());
}

TEST_F(NavAgentTest, UpdateIgnoresNonPositiveOrBrokenSteps) {
    const AgentId id = world.AddAgent({}, west);
    world.SetDestination(id, east);
    const Vec3 start = world.Position(id);
    // One valid update would plan the path, so the missing path below shows that these steps were
    // dropped entirely, beyond the position merely not moving.
    for (float dt : {0.f, -1.f, std::nanf(""), INFINITY}) world.Update(dt);
    EXPECT_EQ(world.Position(id), start);
    EXPECT_FALSE(world.HasPath(id));
}

}  // namespace
}  // namespace pf
