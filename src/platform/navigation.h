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
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace pf {

class NavWorld;
struct NavBuildSettings;

enum class ObstacleAvoidanceType {
    NoObstacleAvoidance = 0,
    LowQuality = 1,
    MedQuality = 2,
    GoodQuality = 3,
    HighQuality = 4
};

// Marks the object's box as walkable ground or as an obstacle carved out of it.
class NavMeshSource final : public Component {
public:
    NavMeshSource() { moments = 0; }
    enum class Kind { Walkable, Obstacle };
    Kind kind = Kind::Walkable;
    Vec3 size{1, 1, 1};  // box, in the object's local axes (scaled by its lossy scale)
    Vec3 center{0, 0, 0};
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationSystem;
    int slot_ = -1;  // index in the navigation system's list of enabled sources
};

class NavMeshAgent final : public Component {
public:
    NavMeshAgent() { moments = 0; }

    float speed = 3.5f;          // units per second
    float acceleration = 8.f;    // units per second squared
    float angularSpeed = 120.f;  // degrees per second
    float radius = 0.5f;
    float height = 2.f;
    float baseOffset = 0.f;  // the object's position is the agent's position plus this, on y
    float stoppingDistance = 0.f;
    int areaMask = -1;           // all areas
    int avoidancePriority = 50;  // 0 most important .. 99 least
    ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::LowQuality;
    bool updateRotation = true;

    // Answers false when the agent is not on the mesh or the target has no reachable point.
    bool SetDestination(const Vec3& target);
    // The mesh point aimed at (the target snapped onto the mesh).
    Vec3 destination() const { return destination_; }
    // Moves the agent and its object to the position at once (nearest mesh point; position is the agent's
    // feet, baseOffset is added for the object); false when off the mesh. A disabled agent's object is
    // moved all the same, and the agent starts there when enabled.
    bool Warp(const Vec3& position);
    bool isStopped() const { return isStopped_; }
    void SetIsStopped(bool stopped);
    // A pinned agent stays exactly where it stands, whatever walks into it (others steer around it and
    // move out of it); Warp still moves it. For a body a game rule holds still.
    bool isPinned() const { return isPinned_; }
    void SetPinned(bool pinned);
    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    bool isOnNavMesh() const;
    float remainingDistance() const;
    bool hasPath() const;
    // The next corners of the path the agent walks (at most `max`) into `out`; how many were written.
    int PathCorners(Vec3* out, int max) const;
    // Re-applies the fields above after a change at run time (enabling applies them too).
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
    bool isPinned_ = false;
    int slot_ = -1;           // index in the navigation system's list of enabled agents
    Vec3 lastPosition_{0.f};  // the object's position as last written; a different one was moved by game code
    Vec3 lastWritten_{NAN};   // the agent position last written to the object
    Vec3 lastFacing_{NAN};    // the facing last written as the object's rotation
    Quat lastRotation_{NAN, NAN, NAN, NAN};  // the local rotation that write gave
    // The transform's change stamp when lastPosition_ was last its position: while it holds, nothing has
    // moved the object and its position need not be worked out to know. kNoStamp: not known.
    static constexpr uint64_t kNoStamp = ~uint64_t{0};
    uint64_t positionStamp_ = kNoStamp;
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

// Registers the authored fields of NavMeshSource and NavMeshAgent with the content loader (called from
// RegisterEngineTypes). Idempotent.
void RegisterNavigationTypes();

// Engine service (Engine::Get<NavigationSystem>(), made by the first source or agent enabled): owns the
// navigation world. At BeforeUpdate: rebuild if the sources changed, re-place agents whose objects game
// code moved, step the crowd by the scaled frame time, then write every enabled agent's pose to its object.
// The first mesh is also built on demand (by a query or an agent enabled before any frame has run), so
// start-up code can sample the board it has just made.
class NavigationSystem final : public Service {
public:
    explicit NavigationSystem(Engine& engine);
    ~NavigationSystem() override;

    // The system of the current engine, or nullptr when there is none yet.
    static NavigationSystem* Find();

    NavWorld& world();
    // Bake settings used by the next rebuild. The crowd's capacity (maxAgents) is fixed by the first build.
    NavBuildSettings& settings();
    bool dirty() const;
    void RebuildIfDirty();
    int buildCount() const;  // successful rebuilds so far
    // Agents enabled but not in the world (no mesh yet, or the crowd is full).
    int pendingAgentCount() const;
    // The enabled agents (a debug view draws their paths); valid until an agent is enabled or disabled.
    const std::vector<NavMeshAgent*>& agents() const;

    void Step(Stage stage) override;

    // Internal, called by the components.
    void AddSource(NavMeshSource& s);
    void RemoveSource(NavMeshSource& s);
    void EnableAgent(NavMeshAgent& a);
    void DisableAgent(NavMeshAgent& a);
    void ApplyParameters(NavMeshAgent& a);
    bool EnsureMesh();  // builds the first mesh if sources wait for it; answers whether a mesh exists

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pf
