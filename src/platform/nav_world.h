#pragma once
// Navigation world: a walkable mesh baked from boxes, nearest-point sampling, paths, and a crowd of agents.
// It knows nothing of scene objects; a component layer binds agents to them.
//
// Detour gives the mesh, the queries and a crowd that steers agents along path corridors with local
// avoidance. What it lacks, and what this layer adds:
// - Stable agent ids. Crowd agents are slot indices that change on warp, enable and rebuild; ours are
//   generational handles, and a stale one is ignored by every call.
// - Facing. Crowd agents have no orientation; we turn a facing direction toward the velocity at angularSpeed.
// - Base offset: reported positions are the mesh position raised by baseOffset.
// - Stopping distance. The crowd always walks onto the goal; we stop requesting once the remaining path
//   length is within stoppingDistance.
// - Stop/resume: stop requests zero velocity and keeps the destination; resume requests it again.
// - Pinning: Detour pushes every agent out of its neighbours; a pinned agent is held where it stands.
// - Area masks. Detour filters test poly flags, not area ids, so every poly is flagged 1 << area and each
//   distinct mask takes one of the crowd's 16 filters (masks beyond 16 fall back to all areas).
// - Avoidance priority. Detour has none; three bands of priority set separation weight and neighbour range.
// - Enable/disable. A disabled agent leaves the crowd (others stop avoiding it) and forgets its destination.
// - Destinations are sent to the crowd only when they change, so re-aiming at the same point is free.
// - Sampling checks the true distance: Detour's box search can answer a point outside the sphere.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

class dtNavMesh;

namespace pf {

// Areas are 0..kMaxNavAreas-1; an area mask has bit (1 << area) set for every area it admits.
constexpr int kMaxNavAreas = 16;
constexpr int kAllNavAreas = -1;

// A box turned about the vertical axis. Walkable boxes contribute their upward faces; obstacles carve
// their footprint out of the mesh (obstacles no taller than the climb height stay walkable).
struct NavBox {
    Vec3 center{0.f};
    Vec3 halfExtents{0.5f};  // [Limit: > 0] [Units: wu]
    float yawDegrees = 0;    // rotation about +Y, same convention as QuatFromEuler
    int area = 0;            // area of a walkable box's surface [Limit: 0..15]; ignored for obstacles
};

struct NavBuildInput {
    std::vector<NavBox> walkable;
    std::vector<NavBox> obstacles;
};

// Voxel sizes in world units; the agent-related sizes are in voxels, as the mesh builder counts them.
struct NavBuildSettings {
    float cellSize = 0.25f;               // xz voxel size [Units: wu]
    float cellHeight = 0.125f;            // y voxel size [Units: wu]
    int walkableHeight = 16;              // clearance an agent needs [Units: cells of cellHeight]
    int walkableClimb = 3;                // step an agent can climb [Units: cells of cellHeight]
    int walkableRadius = 2;               // erosion from walls and edges [Units: cells of cellSize]
    int maxEdgeLength = 48;               // longest border edge, 0 for unlimited [Units: cells of cellSize]
    float maxSimplificationError = 1.3f;  // contour deviation [Units: cells of cellSize]
    int minRegionArea = 64;               // smaller islands are dropped [Units: cells]
    int mergeRegionArea = 400;            // smaller regions merge into neighbours [Units: cells]
    int maxVertsPerPoly = 6;              // [Limit: 3..6]
    float detailSampleDistance = 1.5f;    // below 0.9 gives a plain triangulation [Units: cells of cellSize]
    float detailSampleMaxError = 1;       // [Units: cells of cellHeight]
    int maxAgents = 64;                   // crowd capacity, fixed per build [Limit: 1..1024]
    float maxAgentRadius = 1;             // larger agent radii are clamped to this [Units: wu]
    float destinationSearch = 8;          // how far off the mesh a destination may lie [Units: wu]
};

enum class ObstacleAvoidance { None, Low, Medium, Good, High };

// An agent's tuning. Non-finite or negative values are replaced by the defaults or clamped.
struct AgentParams {
    float speed = 3.5f;          // [Units: wu/s]
    float acceleration = 8;      // [Units: wu/s^2]
    float angularSpeed = 120;    // turn rate of the facing direction [Units: degrees/s]
    float radius = 0.5f;         // [Units: wu] [Limit: 0.05 .. NavBuildSettings::maxAgentRadius]
    float height = 2;            // [Units: wu]
    float baseOffset = 0;        // added to the reported position's y [Units: wu]
    float stoppingDistance = 0;  // arrival once the remaining path is this short [Units: wu]
    int areaMask = kAllNavAreas;
    int avoidancePriority = 50;  // 0 most important .. 99 least; the less important yields more
    ObstacleAvoidance obstacleAvoidance = ObstacleAvoidance::High;
};

// Handle of an agent. Value-initialised it is null; once its agent is removed it resolves to nothing.
struct AgentId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsNull() const { return generation == 0; }
    // Packs into one integer for holders that store a plain key; 0 is the null id.
    uint64_t Key() const { return (static_cast<uint64_t>(generation) << 32) | index; }
    static AgentId FromKey(uint64_t key) {
        return {static_cast<uint32_t>(key & 0xffffffffu), static_cast<uint32_t>(key >> 32)};
    }
    friend bool operator==(const AgentId&, const AgentId&) = default;
};

class NavWorld {
public:
    NavWorld();
    ~NavWorld();
    NavWorld(NavWorld&&) noexcept;
    NavWorld& operator=(NavWorld&&) noexcept;
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    // Bakes a single-tile mesh and makes a fresh crowd. On failure the previous mesh stays and error names
    // the bad field. Existing agents survive: enabled ones are placed again and their destinations re-sent.
    // The agent table is sized by the first successful build; later builds keep that capacity.
    bool Build(const NavBuildInput& input, const NavBuildSettings& settings, std::string* error);
    bool IsBuilt() const;

    // Nearest mesh point within maxDistance (a true 3D distance) on a poly of an admitted area.
    bool SamplePosition(const Vec3& point, float maxDistance, int areaMask, Vec3& hit) const;
    // The mesh as welded triangles (three indices each), cached at build. Reuses the callers' capacity.
    void Triangulation(std::vector<Vec3>& vertices, std::vector<int>& indices) const;
    // A point of the mesh, uniform by area, driven by two numbers in [0, 1] from the caller's generator.
    bool RandomPoint(float r01a, float r01b, Vec3& point) const;
    // True when a complete path over admitted areas joins the mesh points nearest to a and b.
    bool IsConnected(const Vec3& a, const Vec3& b, int areaMask = kAllNavAreas) const;
    // Corner points of the path from a to b, both ends included; false when no complete path exists.
    bool FindPath(const Vec3& a, const Vec3& b, int areaMask, std::vector<Vec3>& corners) const;

    // Adds an enabled agent with its feet at pos (snapped onto the mesh when near). Null when full
    // (capacity maxAgents) or not built yet.
    AgentId AddAgent(const AgentParams& params, const Vec3& pos);
    void RemoveAgent(AgentId id);
    bool IsValid(AgentId id) const;
    int AgentCount() const;       // agents that exist, enabled or not
    int CrowdAgentCount() const;  // agents currently steered by the crowd

    void SetParams(AgentId id, const AgentParams& params);
    AgentParams Params(AgentId id) const;

    // Disabling takes the agent out of the crowd and clears its destination; enabling puts it back at its
    // last position. A stop survives both.
    void SetEnabled(AgentId id, bool enabled);
    bool IsEnabled(AgentId id) const;

    // False (and nothing stored) when the agent is disabled, off the mesh, or pos is farther than
    // destinationSearch from the mesh. The path is planned on the next Update.
    bool SetDestination(AgentId id, const Vec3& pos);
    bool HasDestination(AgentId id) const;
    Vec3 Destination(AgentId id) const;  // the mesh point aimed at
    void ResetPath(AgentId id);
    // Moves the agent at once, drops its velocity and re-sends its destination. A disabled agent only
    // records pos for its next enable. True when the agent now stands on the mesh.
    bool Warp(AgentId id, const Vec3& pos);
    void Stop(AgentId id);
    void Resume(AgentId id);
    bool IsStopped(AgentId id) const;
    // A pinned agent ends every Update where it began it, at rest: neither its own steering nor the crowd's
    // pushing moves it, while its neighbours still avoid it and move out of it. Warp still moves it. Survives
    // disable and enable.
    void SetPinned(AgentId id, bool pinned);
    bool IsPinned(AgentId id) const;

    bool IsOnNavMesh(AgentId id) const;
    // Path length still to go: exact when the path's end is among the next corners, else a lower bound.
    float RemainingDistance(AgentId id) const;
    // True once a path to the current destination has been planned.
    bool HasPath(AgentId id) const;
    // The next corners of the agent's path as the crowd steers it (at most `max`, the last may be the
    // destination) into `out`; how many were written. None for an agent off the crowd.
    int PathCorners(AgentId id, Vec3* out, int max) const;
    Vec3 Position(AgentId id) const;  // feet position plus baseOffset
    Vec3 Velocity(AgentId id) const;
    // Overrides the current velocity; steering pulls it back toward the path at the agent's acceleration.
    void SetVelocity(AgentId id, const Vec3& velocity);
    Vec3 Facing(AgentId id) const;  // unit, horizontal; starts as +Z
    void SetFacing(AgentId id, const Vec3& direction);

    // Sends changed destinations, steps the crowd, then applies arrival and turning. Allocates nothing.
    void Update(float dt);

    // The baked mesh itself (null before the first build), for measuring our layer against a crowd of
    // Detour's own on the very same mesh. Valid until the next Build.
    const dtNavMesh* DetourMesh() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pf
