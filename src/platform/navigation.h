#pragma once
// Navigation as components: the board's mesh built from the active scene's nav sources, agents that
// walk it, and the queries game code asks. The scene side of nav_world.h.
//
// The mesh is rebuilt at the start of the next frame whenever a NavMeshSource is enabled, disabled or
// destroyed (a stage object switched), before agents move. Agents keep their destinations across a
// rebuild when their position is still on the mesh.
//
// An enabled agent drives its object's transform each frame (position and, unless updateRotation is
// off, facing). A disabled agent leaves the crowd. A character with an agent and a rigid body: while
// the agent is enabled the body is kinematic to it; while disabled the body moves the object.
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace pf {

enum class ObstacleAvoidanceType { NoObstacleAvoidance = 0, LowQuality = 1, MedQuality = 2, GoodQuality = 3,
                                   HighQuality = 4 };

// Marks the object's box as walkable ground or as an obstacle carved out of it.
class NavMeshSource final : public Component {
public:
    NavMeshSource() { moments = 0; }
    enum class Kind { Walkable, Obstacle };
    Kind kind = Kind::Walkable;
    Vec3 size{1, 1, 1};    // box, in the object's local axes (scaled by its lossy scale)
    Vec3 center{0, 0, 0};
    void OnEnable() override;
    void OnDisable() override;
};

class NavMeshAgent final : public Component {
public:
    NavMeshAgent() { moments = 0; }

    float speed = 3.5f;           // units per second
    float acceleration = 8.f;     // units per second squared
    float angularSpeed = 120.f;   // degrees per second
    float radius = 0.5f;
    float height = 2.f;
    float baseOffset = 0.f;       // the object's position is the agent's position plus this, on y
    float stoppingDistance = 0.f;
    int areaMask = -1;            // all areas
    int avoidancePriority = 50;   // 0 most important .. 99 least
    ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::LowQuality;
    bool updateRotation = true;

    // Answers false when the agent is not on the mesh or the target has no reachable point.
    bool SetDestination(const Vec3& target);
    Vec3 destination() const { return destination_; }
    // Moves the agent to the position at once (nearest mesh point); false when off the mesh.
    bool Warp(const Vec3& position);
    bool isStopped() const { return isStopped_; }
    void SetIsStopped(bool stopped);
    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    bool isOnNavMesh() const;
    float remainingDistance() const;
    bool hasPath() const;
    // Re-applies the fields above after a change at run time.
    void ApplyParameters();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Internal: the agent in the navigation world.
    uint64_t agentKey = 0;

private:
    friend class NavigationSystem;
    Vec3 destination_{0, 0, 0};
    bool hasDestination_ = false;
    bool isStopped_ = false;
};

struct NavMeshHit {
    Vec3 position{0, 0, 0};
    float distance = 0;
    bool hit = false;
};

struct NavMeshTriangulation {
    std::vector<Vec3> vertices;
    std::vector<int> indices;  // three per triangle
};

class NavMesh {
public:
    static constexpr int AllAreas = -1;
    // Nearest mesh point within maxDistance (true distance) on the areas of areaMask.
    static bool SamplePosition(const Vec3& source, NavMeshHit& hit, float maxDistance, int areaMask);
    // The current mesh as welded triangles. Fills caller-owned buffers.
    static void CalculateTriangulation(NavMeshTriangulation& out);
    // A random point of the mesh, drawn with the game's seeded generator; false when there is no mesh.
    static bool RandomPoint(Vec3& out);
    // Rebuilds now if a source changed (normally done at the start of a frame).
    static void RebuildIfDirty();
};

}  // namespace pf
