/*
 * Turns boxes into one Detour navigation mesh through Recast, then answers point and path queries
 * on it and moves agents over it with a Detour crowd. Agents live in slots that outlast the crowd:
 * a slot keeps parameters, destination and last position, so a rebuild can swap mesh, query and
 * crowd and put the agents back in. Callers hold an index with a generation, which stops matching
 * once the agent is removed. Setting a destination snaps it and marks the slot dirty; Update hands
 * it to the crowd, steps the crowd, restores pinned agents, then settles arrival and facing. Slots
 * come into being with the first successful Build, so no agent can be added before it.
 */
#include "platform/nav_world.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>

#include "platform/assert.h"

namespace pf {
namespace {

// Bounds the polygon path and the corner list alike. A route over more polygons cannot end on the
// goal's polygon within the buffer, so PolyPath reports it as not connected.
constexpr int kMaxPathPolys = 256;
// Size of the A* node pool. A search that runs out of nodes before the goal yields a partial
// result, which PolyPath turns into a failure.
constexpr int kQueryNodes = 2048;
// Corners closer than this are pruned by the corridor, so an agent this near its goal has arrived.
constexpr float kArriveEpsilon = 0.01f;
// Beyond this the heightfield alone would take tens of megabytes.
constexpr int kMaxGridCells = 1024;
// Upper bound for the search box in SamplePosition, so that an infinite maxDistance still gives
// finite extents.
constexpr float kHugeDistance = 1e6f;
// The crowd slows agents within two radii of the goal; a zero radius divides by zero and freezes them.
constexpr float kMinAgentRadius = 0.05f;

// Keeps the low 16 bits, the width of Detour's polygon flags. A mask of -1 gives 0xffff and admits
// the sixteen areas; 1 << 16 gives 0 and admits none.
uint16_t FlagsFromMask(int mask) {
    return static_cast<uint16_t>(static_cast<uint32_t>(mask) & 0xffffu);
}

float* Ptr(Vec3& v) {
    return glm::value_ptr(v);
}
// Binds to temporaries as well, as in Ptr(Vec3(0.f)). Such a pointer is good until the end of the
// full expression, long enough for a call that copies the three floats.
const float* Ptr(const Vec3& v) {
    return glm::value_ptr(v);
}
Vec3 ToVec(const float* p) {
    return {p[0], p[1], p[2]};
}

// Recast objects come from its own allocation functions and have to go back through the matching
// free function; the overloads let one deleter serve the five types.
struct RcDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
struct DtDeleter {
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
    void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};
template <class T>
using RcPtr = std::unique_ptr<T, RcDeleter>;
template <class T>
using DtPtr = std::unique_ptr<T, DtDeleter>;

// Keeps Recast's last error line so a failed build can say what went wrong.
class BuildContext final : public rcContext {
public:
    // The base constructor turns on logging and timers together. Logging has to stay on, since
    // doLog is what fills lastError.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string lastError;

protected:
    // A later error overwrites an earlier one, and warnings and progress lines are dropped.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) lastError.assign(msg, static_cast<size_t>(len));
    }
};

// One place for an agent, reused after removal. While crowdIndex is 0 or more, the crowd's npos is
// the true position and `position` may lag behind; LeaveCrowd copies it back. The generation
// starts at 1, so an id with generation 0 matches no slot.
struct AgentSlot {
    uint32_t generation = 1;
    bool used = false;
    bool enabled = true;
    // Stopping keeps the destination; Resume sends it to the crowd again.
    bool stopped = false;
    bool pinned = false;  // kept where it stood at the start of each step
    bool hasDestination = false;
    bool dirty = false;      // destination not yet sent to the crowd
    bool arrived = false;    // within stopping distance; the crowd is asked for zero velocity
    bool pathKnown = false;  // the crowd has planned a path to the current destination
    int crowdIndex = -1;     // -1 while out of the crowd
    // An index into Impl::filterFlags and the crowd's filter table, not an area mask.
    int filter = 0;
    // Held as Sanitize returned them, so later code can divide by or index with these values
    // without checking again.
    AgentParams params;
    Vec3 position{0.f};  // feet; authoritative while out of the crowd
    Vec3 pinnedAt{0.f};  // a pinned agent's feet before this step
    Vec3 facing = kForward;
    Vec3 requested{0.f};  // destination as asked, kept to re-snap after a rebuild
    Vec3 target{0.f};     // destination snapped onto the mesh
    // Refers to a polygon of the mesh it was snapped on. After a rebuild it means nothing until
    // SnapDestination has run again.
    dtPolyRef targetRef = 0;
    uint64_t snappedOn = 0;  // the mesh serial when `requested` was last snapped, 0 for never
    int snappedFilter = 0;   // ... and the filter it was snapped with
};

// A NaN or infinite value takes the default, while a finite one is clamped to its range: a radius
// of 0 becomes 0.05, a speed of NaN becomes the default speed. The area mask passes through
// unchanged, as FlagsFromMask accepts any int.
AgentParams Sanitize(AgentParams p) {
    const AgentParams d;
    auto fix = [](float v, float fallback, float lo, float hi) {
        return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
    };
    p.speed = fix(p.speed, d.speed, 0, 1e4f);
    p.acceleration = fix(p.acceleration, d.acceleration, 0, 1e5f);
    p.angularSpeed = fix(p.angularSpeed, d.angularSpeed, 0, 1e6f);
    p.radius = fix(p.radius, d.radius, kMinAgentRadius, 1e3f);
    p.height = fix(p.height, d.height, 0.01f, 1e3f);
    p.baseOffset = fix(p.baseOffset, d.baseOffset, -1e4f, 1e4f);
    p.stoppingDistance = fix(p.stoppingDistance, d.stoppingDistance, 0, 1e4f);
    p.avoidancePriority = std::clamp(p.avoidancePriority, 0, 99);
    // The range matters to ToCrowdParams, which subtracts one to pick a preset: 4 becomes preset
    // 3, the last one Build fills.
    const int quality = std::clamp(static_cast<int>(p.obstacleAvoidance), 0, 4);
    p.obstacleAvoidance = static_cast<ObstacleAvoidance>(quality);
    return p;
}

// Speed, acceleration and avoidance are the crowd's business. Angular speed, stopping distance and
// base offset are left out here because Update and Position apply them. The radius is capped at
// the value the crowd was initialised with, since its neighbour grid and placement search are
// sized from that.
dtCrowdAgentParams ToCrowdParams(const AgentParams& p, int filter, float maxAgentRadius) {
    dtCrowdAgentParams c{};
    c.radius = std::min(p.radius, maxAgentRadius);
    c.height = p.height;
    c.maxAcceleration = p.acceleration;
    c.maxSpeed = p.speed;
    // Priority bands: a less important agent pushes itself away harder and looks further ahead, so it
    // yields to the more important ones around it.
    const int band = p.avoidancePriority / 34;  // 0..33, 34..67, 68..99
    // Sanitize keeps the priority in 0..99, so the band stays in 0..2. Priority 50 gives band 1:
    // with a radius of 0.5 the separation weight is 2 and the neighbour range 0.5 * 12 = 6.
    static constexpr float kSeparation[3] = {1.f, 2.f, 3.f};
    static constexpr float kQueryRadii[3] = {8.f, 12.f, 16.f};
    c.separationWeight = kSeparation[band];
    c.collisionQueryRange = c.radius * kQueryRadii[band];
    // Also scaled by radius, so that large agents look proportionally further along the corridor
    // for shortcuts: a radius of 0.5 gives 15.
    c.pathOptimizationRange = c.radius * 30.f;
    c.updateFlags =
        DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
    // Without the flag the crowd takes the steering velocity as it is and samples no alternatives,
    // so the preset index stays unused at 0.
    if (p.obstacleAvoidance != ObstacleAvoidance::None) {
        c.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        c.obstacleAvoidanceType = static_cast<unsigned char>(static_cast<int>(p.obstacleAvoidance) - 1);
    }
    // Fits a byte because FilterFor hands out indices below DT_CROWD_MAX_QUERY_FILTER_TYPE.
    c.queryFilterType = static_cast<unsigned char>(filter);
    return c;
}

// Returns the message for the first setting that fails, or an empty string when they pass. Build
// runs it before anything else because later steps divide by the cell sizes and allocate from
// these numbers.
std::string ValidateSettings(const NavBuildSettings& s) {
    // NaN and infinity fail here too, not just zero and negatives.
    auto positive = [](float v) { return std::isfinite(v) && v > 0; };
    if (!positive(s.cellSize)) return "settings.cellSize must be > 0";
    if (!positive(s.cellHeight)) return "settings.cellHeight must be > 0";
    if (s.walkableHeight < 3) return "settings.walkableHeight must be >= 3 cells";
    if (s.walkableClimb < 0) return "settings.walkableClimb must be >= 0";
    if (s.walkableRadius < 0) return "settings.walkableRadius must be >= 0";
    if (s.maxEdgeLength < 0) return "settings.maxEdgeLength must be >= 0";
    if (!std::isfinite(s.maxSimplificationError) || s.maxSimplificationError < 0)
        return "settings.maxSimplificationError must be >= 0";
    if (s.minRegionArea < 0) return "settings.minRegionArea must be >= 0";
    if (s.mergeRegionArea < 0) return "settings.mergeRegionArea must be >= 0";
    // The upper limit is the size of Detour's fixed vertex array in a polygon; dtCreateNavMeshData
    // refuses anything larger.
    if (s.maxVertsPerPoly < 3 || s.maxVertsPerPoly > DT_VERTS_PER_POLYGON)
        return "settings.maxVertsPerPoly must be 3..6";
    if (!std::isfinite(s.detailSampleDistance) || s.detailSampleDistance < 0)
        return "settings.detailSampleDistance must be >= 0";
    if (!std::isfinite(s.detailSampleMaxError) || s.detailSampleMaxError < 0)
        return "settings.detailSampleMaxError must be >= 0";
    if (s.maxAgents < 1 || s.maxAgents > 1024) return "settings.maxAgents must be 1..1024";
    if (!positive(s.maxAgentRadius)) return "settings.maxAgentRadius must be > 0";
    if (!positive(s.destinationSearch)) return "settings.destinationSearch must be > 0";
    return {};
}

std::string ValidateBoxes(const std::vector<NavBox>& boxes, const char* list, bool checkArea) {
    for (size_t i = 0; i < boxes.size(); ++i) {
        const NavBox& b = boxes[i];
        const std::string name = std::string(list) + "[" + std::to_string(i) + "]";
        if (!Finite(b.center)) return name + ".center must be finite";
        if (!Finite(b.halfExtents) || b.halfExtents.x <= 0 || b.halfExtents.y <= 0 || b.halfExtents.z <= 0)
            return name + ".halfExtents must be finite and > 0";
        if (!std::isfinite(b.yawDegrees)) return name + ".yawDegrees must be finite";
        // The area becomes a bit in a 16-bit flag field and, plus one, a Recast area, hence the
        // range.
        if (checkArea && (b.area < 0 || b.area >= kMaxNavAreas)) return name + ".area must be 0..15";
    }
    return {};
}

// Eight corners and twelve triangles of a box; the two of its top face get topArea, the rest faceArea.
void AppendBox(const NavBox& b, unsigned char topArea, unsigned char faceArea, std::vector<float>& verts,
               std::vector<int>& tris, std::vector<unsigned char>& areas) {
    // Boxes turn about the vertical axis alone, so a top face stays level and needs no slope test
    // before it counts as walkable.
    const Quat yaw = QuatFromEuler({0.f, b.yawDegrees, 0.f});
    // Taken before the corners go in, since several boxes share one vertex array. For the second
    // box it is 8, and its first triangle uses vertices 10, 14 and 15.
    const int base = static_cast<int>(verts.size() / 3);
    for (int c = 0; c < 8; ++c) {  // bit 0: +x, bit 1: +y, bit 2: +z
        // Corner 6 is binary 110, so it lies at -x, +y, +z.
        const Vec3 local{(c & 1) ? b.halfExtents.x : -b.halfExtents.x,
                         (c & 2) ? b.halfExtents.y : -b.halfExtents.y,
                         (c & 4) ? b.halfExtents.z : -b.halfExtents.z};
        const Vec3 p = b.center + yaw * local;
        verts.insert(verts.end(), {p.x, p.y, p.z});
    }
    // Quads of corner numbers, split along the diagonal from the first to the third: {2, 6, 7, 3}
    // gives the triangles 2, 6, 7 and 2, 7, 3. The top face has to stay at index 0, which the area
    // choice below relies on.
    static constexpr int kFaces[6][4] = {
        {2, 6, 7, 3},  // +y first: its winding faces up
        {0, 1, 5, 4}, {0, 4, 6, 2}, {1, 3, 7, 5}, {0, 2, 3, 1}, {4, 5, 7, 6},
    };
    for (int f = 0; f < 6; ++f) {
        const int* q = kFaces[f];
        tris.insert(tris.end(),
                    {base + q[0], base + q[1], base + q[2], base + q[0], base + q[2], base + q[3]});
        const unsigned char area = f == 0 ? topArea : faceArea;
        // One entry per triangle. Build also passes the length of this list as the triangle count,
        // so it must stay in step with tris.
        areas.insert(areas.end(), {area, area});
    }
}

// A position rounded to a 1/1024 grid, so near-equal vertices compare as equal integers.
struct WeldKey {
    int32_t x, y, z;
    bool operator==(const WeldKey&) const = default;
};
// The casts to unsigned keep a negative coordinate from filling the upper half of the hash with
// ones. Multiplying between coordinates makes their order count, and the last shift folds high
// bits into the low ones that pick a bucket.
struct WeldKeyHash {
    size_t operator()(const WeldKey& k) const {
        uint64_t h = static_cast<uint32_t>(k.x);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(k.y);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(k.z);
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

}  // namespace

// Mesh, query and crowd are null together until the first successful Build and are replaced
// together after it, so code that has tested one may use the others. The slot vector gets its size
// once and keeps it, which is what lets an id be an index.
struct NavWorld::Impl {
    NavBuildSettings settings;
    // Declared ahead of query and crowd, which hold raw pointers to it: members are destroyed in
    // reverse order, so the mesh goes last.
    DtPtr<dtNavMesh> mesh;
    DtPtr<dtNavMeshQuery> query;
    uint64_t meshSerial = 0;  // goes up with every mesh built: a snap onto an older one is stale
    DtPtr<dtCrowd> crowd;
    // Triangle t uses indices 3t to 3t + 2 and entry t of cumulativeArea; BuildTriangulation fills
    // the three lists together.
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    // Running totals: triangles of area 2, 3 and 5 are stored as 2, 5 and 10.
    std::vector<float> cumulativeArea;  // per triangle, for area-uniform random points
    std::vector<AgentSlot> agents;      // sized by the first build
    // Crowd filter slots by include flags; slot 0 admits every area.
    std::array<uint16_t, DT_CROWD_MAX_QUERY_FILTER_TYPE> filterFlags{0xffff};
    // Grows and does not shrink, so a filter index held by a slot keeps its meaning for the life
    // of the world.
    int filterCount = 1;
    // Scratch for path queries; the world runs on one thread.
    mutable std::array<dtPolyRef, kMaxPathPolys> pathPolys{};
    mutable std::array<float, kMaxPathPolys * 3> straightPath{};

    // Yields null for a null id, an index out of range, a free slot or a slot reused since. An id
    // with index 3 and generation 1 stops resolving once that agent is removed, because the slot
    // then carries generation 2.
    AgentSlot* Resolve(AgentId id) {
        if (id.IsNull() || id.index >= agents.size()) return nullptr;
        AgentSlot& s = agents[id.index];
        return s.used && s.generation == id.generation ? &s : nullptr;
    }
    const AgentSlot* Resolve(AgentId id) const { return const_cast<Impl*>(this)->Resolve(id); }

    // Null means the agent is outside the crowd, and callers then fall back on the slot's own
    // state.
    const dtCrowdAgent* CrowdAgent(const AgentSlot& s) const {
        return s.crowdIndex >= 0 && crowd ? crowd->getAgent(s.crowdIndex) : nullptr;
    }

    // Agents with equal masks share a slot. The first mask of 5 takes slot 1 and later ones find
    // it there; a mask of -1 matches slot 0 at once.
    int FilterFor(int areaMask) {
        const uint16_t flags = FlagsFromMask(areaMask);
        for (int i = 0; i < filterCount; ++i)
            if (filterFlags[i] == flags) return i;
        if (filterCount == DT_CROWD_MAX_QUERY_FILTER_TYPE) return 0;  // out of slots: admit all areas
        filterFlags[filterCount] = flags;
        // Covers the current crowd; Build copies the whole table into a new one.
        if (crowd) crowd->getEditableFilter(filterCount)->setIncludeFlags(flags);
        return filterCount++;
    }

    dtCrowdAgentParams CrowdParams(const AgentSlot& s) const {
        return ToCrowdParams(s.params, s.filter, settings.maxAgentRadius);
    }

    // Does nothing without a crowd or for an agent already in it. The crowd looks for a polygon
    // near the position and stands the agent on it. If it finds none, the agent still gets an
    // index but is not in the walking state, so IsOnNavMesh is false.
    void EnterCrowd(AgentSlot& s) {
        if (!crowd || s.crowdIndex >= 0) return;
        const dtCrowdAgentParams p = CrowdParams(s);
        s.crowdIndex = crowd->addAgent(Ptr(s.position), &p);
        // Reads back where the crowd put the agent, which may differ from the point handed in.
        if (const dtCrowdAgent* ag = CrowdAgent(s)) s.position = ToVec(ag->npos);
        s.arrived = false;
        s.pathKnown = false;
        // The new crowd agent knows nothing of an earlier target, so an existing destination is
        // marked for Update to send again.
        s.dirty = s.hasDestination;
    }

    // The position is copied before removal, as the crowd's record is free for reuse afterwards.
    // The destination stays in the slot, which is how Warp and Build carry it over to the next
    // EnterCrowd.
    void LeaveCrowd(AgentSlot& s) {
        if (const dtCrowdAgent* ag = CrowdAgent(s)) {
            s.position = ToVec(ag->npos);
            crowd->removeAgent(s.crowdIndex);
        }
        s.crowdIndex = -1;
    }

    // `requested` and `target` keep their old values; hasDestination is the test for whether they
    // mean anything. resetMoveTarget also cancels a velocity request in the crowd, so ResetPath
    // asks for zero velocity again when the agent is stopped.
    void ClearDestination(AgentSlot& s) {
        s.hasDestination = s.dirty = s.arrived = s.pathKnown = false;
        s.targetRef = 0;
        if (s.crowdIndex >= 0) crowd->resetMoveTarget(s.crowdIndex);
    }

    // Nearest mesh point to pos for this agent's areas, searched within destinationSearch.
    bool SnapDestination(const AgentSlot& s, const Vec3& pos, Vec3& snapped, dtPolyRef& ref) const {
        // The query test covers the crowd used below too, since Build sets both in one go.
        if (!query || !Finite(pos)) return false;
        const float r = settings.destinationSearch;
        // The vertical reach is at least the agent's headroom, so a small search radius still
        // finds ground a little above or below the point. With a search of 0.5, 10 cells of height
        // and cells of 0.2, the box reaches 0.5 sideways and 2 up and down.
        const float ext[3] = {r, std::max(r, settings.walkableHeight * settings.cellHeight), r};
        ref = 0;
        const dtStatus st =
            query->findNearestPoly(Ptr(pos), ext, crowd->getFilter(s.filter), &ref, Ptr(snapped));
        // Detour reports success even when no polygon lies in the box, so the reference has to be
        // tested as well.
        return dtStatusSucceed(st) && ref != 0;
    }

    // The request is only filed here; the crowd plans the path during its updates. pathKnown
    // therefore stays false until Update sees a valid target.
    void SendDestination(AgentSlot& s) {
        s.dirty = false;
        s.arrived = false;
        s.pathKnown = false;
        if (s.crowdIndex >= 0) crowd->requestMoveTarget(s.crowdIndex, s.targetRef, Ptr(s.target));
    }

    // Path length left; exact is set when the path's end is among the corners the crowd keeps.
    float Remaining(const AgentSlot& s, const dtCrowdAgent& ag, bool& exact) const {
        exact = false;
        if (!s.hasDestination) return 0;
        // While the path is being planned, the straight line to the target stands in. exact stays
        // false, so this estimate cannot trigger an arrival.
        if (ag.targetState != DT_CROWDAGENT_TARGET_VALID || s.dirty) return dtVdist(ag.npos, Ptr(s.target));
        if (ag.ncorners == 0) {  // the corridor dropped the final corner: we are on it
            exact = true;
            return dtVdist(ag.npos, ag.targetPos);
        }
        // Adds up the legs from corner to corner. From (0,0,0) through corners (3,0,0) and (3,0,4)
        // that is 3 + 4 = 7.
        float d = 0;
        const float* from = ag.npos;
        for (int i = 0; i < ag.ncorners; ++i) {
            d += dtVdist(from, &ag.cornerVerts[i * 3]);
            from = &ag.cornerVerts[i * 3];
        }
        // The crowd keeps just the next few corners. If the last of them is not the path's end,
        // the rest is taken as a straight line, so the sum may be shorter than the real way.
        exact = (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END) != 0;
        if (!exact) d += dtVdist(from, ag.targetPos);
        return d;
    }

    // Looks two agent radii sideways and one headroom up and down, independent of
    // destinationSearch. It makes its own filter because the caller passes a mask and there is no
    // agent to take one from. A mask of 0 lets no polygon through, so the call fails.
    bool NearestPoly(const Vec3& p, int areaMask, dtPolyRef& ref, Vec3& nearest) const {
        if (!query || !Finite(p)) return false;
        dtQueryFilter filter;
        filter.setIncludeFlags(FlagsFromMask(areaMask));
        const float r = settings.maxAgentRadius * 2;
        const float ext[3] = {r, settings.walkableHeight * settings.cellHeight, r};
        ref = 0;
        return dtStatusSucceed(query->findNearestPoly(Ptr(p), ext, &filter, &ref, Ptr(nearest))) && ref != 0;
    }

    // Polygon path from a to b into pathPolys; complete when it ends on b's poly.
    bool PolyPath(const Vec3& a, const Vec3& b, int areaMask, Vec3& start, Vec3& end, int& count) const {
        // Both ends are snapped first and the snapped points are returned, for FindPath to pull
        // its corners between.
        dtPolyRef startRef = 0, endRef = 0;
        count = 0;
        if (!NearestPoly(a, areaMask, startRef, start) || !NearestPoly(b, areaMask, endRef, end))
            return false;
        dtQueryFilter filter;
        filter.setIncludeFlags(FlagsFromMask(areaMask));
        const dtStatus st = query->findPath(startRef, endRef, Ptr(start), Ptr(end), &filter, pathPolys.data(),
                                            &count, kMaxPathPolys);
        // Detour counts a search that stopped short of the goal as a success and returns the way
        // to the closest polygon reached. The partial flag and the check of the last polygon turn
        // that into a failure.
        return dtStatusSucceed(st) && !dtStatusDetail(st, DT_PARTIAL_RESULT) && count > 0 &&
               pathPolys[count - 1] == endRef;
    }

    // Rebuilds the triangle lists from the detail mesh, which follows the surface height more
    // closely than the flat polygons do.
    void BuildTriangulation() {
        vertices.clear();
        indices.clear();
        cumulativeArea.clear();
        std::unordered_map<WeldKey, int, WeldKeyHash> welded;
        auto weld = [&](const float* p) {
            // Detail vertices on shared edges are stored once per poly; 1/1024 wu apart counts as one.
            const WeldKey key{static_cast<int32_t>(std::lround(p[0] * 1024.f)),
                              static_cast<int32_t>(std::lround(p[1] * 1024.f)),
                              static_cast<int32_t>(std::lround(p[2] * 1024.f))};
            // The map holds the index the vertex will have, read before the push. Of several
            // points with one key the first is kept: x values of 1.0 and 1.0003 both round to
            // 1024, so the second reuses the first.
            auto [it, added] = welded.try_emplace(key, static_cast<int>(vertices.size()));
            if (added) vertices.push_back(ToVec(p));
            return it->second;
        };
        const dtNavMesh& nav = *mesh;
        float total = 0;
        for (int t = 0; t < nav.getMaxTiles(); ++t) {
            const dtMeshTile* tile = nav.getTile(t);
            // A tile slot without a header holds no data.
            if (!tile || !tile->header) continue;
            for (int p = 0; p < tile->header->polyCount; ++p) {
                const dtPoly& poly = tile->polys[p];
                // These are two-point links without a surface and have no detail triangles to
                // read.
                if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
                const dtPolyDetail& pd = tile->detailMeshes[p];
                for (int j = 0; j < pd.triCount; ++j) {
                    // Four bytes per triangle: three vertex numbers and a byte of edge flags,
                    // which is not needed here.
                    const unsigned char* tri = &tile->detailTris[(pd.triBase + j) * 4];
                    int idx[3];
                    for (int k = 0; k < 3; ++k) {
                        // Numbers below vertCount mean the polygon's own vertices and the rest its
                        // extra detail vertices. In a polygon of 4 vertices, number 5 is detail
                        // vertex vertBase + 1.
                        const int v = tri[k];
                        const float* pos = v < poly.vertCount
                                               ? &tile->verts[poly.verts[v] * 3]
                                               : &tile->detailVerts[(pd.vertBase + v - poly.vertCount) * 3];
                        idx[k] = weld(pos);
                    }
                    // Welding can fold a sliver onto an edge. It is skipped before either list
                    // grows, so entry t of cumulativeArea still belongs to triangle t.
                    if (idx[0] == idx[1] || idx[1] == idx[2] || idx[0] == idx[2]) continue;
                    indices.insert(indices.end(), {idx[0], idx[1], idx[2]});
                    const Vec3 e0 = vertices[idx[1]] - vertices[idx[0]];
                    const Vec3 e1 = vertices[idx[2]] - vertices[idx[0]];
                    // Half the cross product's length is the area: legs of 3 and 4 at a right
                    // angle give 6.
                    total += 0.5f * glm::length(glm::cross(e0, e1));
                    cumulativeArea.push_back(total);
                }
            }
        }
    }
};

NavWorld::NavWorld() : impl_(std::make_unique<Impl>()) {}
NavWorld::~NavWorld() = default;
// The destructor and moves are defined here because Impl is complete only in this source. A
// moved-from world has a null impl_ and can just be destroyed or assigned to.
NavWorld::NavWorld(NavWorld&&) noexcept = default;
NavWorld& NavWorld::operator=(NavWorld&&) noexcept = default;

// Null before the first successful Build. The world keeps ownership, and the next successful Build
// frees the mesh behind this pointer.
const dtNavMesh* NavWorld::DetourMesh() const {
    return impl_->mesh.get();
}

// Everything new is made in local owners and moved into the world at the very end. A failure at
// any stage returns before that, so the old mesh, its crowd and the agents carry on unchanged.
bool NavWorld::Build(const NavBuildInput& input, const NavBuildSettings& s, std::string* error) {
    // The caller may pass null when it has no use for the message.
    auto fail = [error](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    if (std::string e = ValidateSettings(s); !e.empty()) return fail(e);
    if (input.walkable.empty()) return fail("walkable: at least one box is needed");
    if (std::string e = ValidateBoxes(input.walkable, "walkable", true); !e.empty()) return fail(e);
    if (std::string e = ValidateBoxes(input.obstacles, "obstacles", false); !e.empty()) return fail(e);

    // Geometry. Recast's area 0 means "not walkable", so our area a is voxelised as a + 1.
    std::vector<float> groundVerts, obstacleVerts;
    std::vector<int> groundTris, obstacleTris;
    std::vector<unsigned char> groundAreas, obstacleAreas;
    // Ground and obstacles go into separate lists because they are rasterised in two passes, one
    // after the other.
    for (const NavBox& b : input.walkable)
        AppendBox(b, static_cast<unsigned char>(b.area + 1), RC_NULL_AREA, groundVerts, groundTris,
                  groundAreas);
    for (const NavBox& b : input.obstacles)
        AppendBox(b, RC_NULL_AREA, RC_NULL_AREA, obstacleVerts, obstacleTris, obstacleAreas);

    float bmin[3], bmax[3];
    // Bounds come from the walkable boxes alone, so parts of obstacles that stick out beyond them
    // are clipped by the rasteriser.
    rcCalcBounds(groundVerts.data(), static_cast<int>(groundVerts.size() / 3), bmin, bmax);
    // Voxel tops round up to the next cell, so a surface on a cell boundary would float a whole cell high.
    // Place the grid so the largest box's top lies just under a boundary: its mesh then sits on the box.
    const NavBox& board =
        *std::max_element(input.walkable.begin(), input.walkable.end(), [](const NavBox& a, const NavBox& b) {
            return a.halfExtents.x * a.halfExtents.z < b.halfExtents.x * b.halfExtents.z;
        });
    const float boardTop = board.center.y + board.halfExtents.y;
    // With a top at 1, a bottom at 0 and cells of 0.25 this is 4 + 1 = 5, so the floor becomes
    // 1.0025 - 1.25 = -0.2475. The top then lies 4.99 cells up, rounds to 5 and comes out at
    // 1.0025. The extra cell keeps the new floor below the old one.
    const float cellsBelow = std::ceil((boardTop - bmin[1]) / s.cellHeight) + 1;
    bmin[1] = boardTop + 0.01f * s.cellHeight - cellsBelow * s.cellHeight;
    bmax[1] += s.walkableHeight * s.cellHeight;  // room above the highest surface for the clearance test
    int gw = 0, gh = 0;
    rcCalcGridSize(bmin, bmax, s.cellSize, &gw, &gh);
    // Tested before the heightfield is allocated, since its column table grows with width times
    // depth.
    if (gw > kMaxGridCells || gh > kMaxGridCells)
        return fail("walkable: boxes span " + std::to_string(gw) + "x" + std::to_string(gh) +
                    " cells, at most " + std::to_string(kMaxGridCells) +
                    " per side (raise settings.cellSize)");
    // Span heights sit in narrow bit fields, so a taller grid could not be represented.
    if ((bmax[1] - bmin[1]) / s.cellHeight >= RC_SPAN_MAX_HEIGHT)
        return fail("walkable: boxes are too tall for settings.cellHeight");

    BuildContext ctx;
    auto recastFail = [&](const char* stage) {
        return fail(std::string("navigation build failed at ") + stage +
                    (ctx.lastError.empty() ? "" : ": " + ctx.lastError));
    };

    // Voxelise. Obstacles go in after the ground: a merged span takes the area of the higher top, so the
    // obstacle's null area wins over the ground beneath it.
    RcPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, gw, gh, bmin, bmax, s.cellSize, s.cellHeight))
        return recastFail("heightfield");
    if (!rcRasterizeTriangles(&ctx, groundVerts.data(), static_cast<int>(groundVerts.size() / 3),
                              groundTris.data(), groundAreas.data(), static_cast<int>(groundAreas.size()),
                              *solid, s.walkableClimb))
        return recastFail("rasterising walkable boxes");
    if (!obstacleTris.empty() &&
        !rcRasterizeTriangles(&ctx, obstacleVerts.data(), static_cast<int>(obstacleVerts.size() / 3),
                              obstacleTris.data(), obstacleAreas.data(),
                              static_cast<int>(obstacleAreas.size()), *solid, s.walkableClimb))
        return recastFail("rasterising obstacles");

    // Filter spans an agent cannot stand on. No ledge filter: erosion already keeps walkableRadius from every
    // drop, and the filter would eat one more cell, leaving board edges further than the radius.
    rcFilterLowHangingWalkableObstacles(&ctx, s.walkableClimb, *solid);
    // Has to come second: the filter before it can make a span walkable again when it lies within
    // walkableClimb of one below, and would undo a verdict on headroom made earlier.
    rcFilterWalkableLowHeightSpans(&ctx, s.walkableHeight, *solid);

    // Regions, contours, polygons.
    RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, s.walkableHeight, s.walkableClimb, *solid, *chf))
        return recastFail("compact heightfield");
    // The compact field has its own copy of the spans, so the larger structure can go before the
    // next allocations.
    solid.reset();
    // Runs ahead of the distance field and regions, so they see ground already shrunk by
    // walkableRadius cells. What remains is where an agent's centre may be, not its outline.
    if (!rcErodeWalkableArea(&ctx, s.walkableRadius, *chf)) return recastFail("erosion");
    // rcBuildRegions grows its regions from this field, so it must exist first.
    if (!rcBuildDistanceField(&ctx, *chf)) return recastFail("distance field");
    // The border size is 0 because the mesh is a single tile without neighbours to line up with.
    if (!rcBuildRegions(&ctx, *chf, 0, s.minRegionArea, s.mergeRegionArea)) return recastFail("regions");
    RcPtr<rcContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, s.maxSimplificationError, s.maxEdgeLength, *cset))
        return recastFail("contours");
    RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, s.maxVertsPerPoly, *pmesh)) return recastFail("polygons");
    // Recast treats an empty result as success. Caught here, it gets a message about the boxes
    // instead of one about tile size from the Detour step.
    if (pmesh->npolys == 0)
        return fail(
            "walkable: nothing walkable is left after obstacles and erosion (check the boxes and "
            "settings.walkableRadius)");
    RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    // Zero turns height sampling off inside polygons. Otherwise the setting counts cells: 6 with
    // cells of 0.25 samples every 1.5 units.
    const float sampleDist = s.detailSampleDistance < 0.9f ? 0 : s.cellSize * s.detailSampleDistance;
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, sampleDist, s.cellHeight * s.detailSampleMaxError, *dmesh))
        return recastFail("detail mesh");

    // Detour filters test flags, not areas: flag each poly with its area's bit.
    for (int i = 0; i < pmesh->npolys; ++i) {
        // Undoes the + 1 from voxelising. Recast area 3 becomes our area 2 with flag 1 << 2 = 4,
        // the bit an areaMask tests. Polygons grow from walkable cells, so the area here is not
        // negative.
        const int area = pmesh->areas[i] - 1;
        pmesh->areas[i] = static_cast<unsigned char>(area);
        pmesh->flags[i] = static_cast<unsigned short>(1u << area);
    }

    // The pointers are borrowed: dtCreateNavMeshData copies what it needs into one block, so the
    // Recast meshes may be freed when Build returns. Fields left at zero mean no off-mesh links.
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // The settings count cells while Detour wants world units, hence the products.
    params.walkableHeight = s.walkableHeight * s.cellHeight;
    params.walkableRadius = s.walkableRadius * s.cellSize;
    params.walkableClimb = s.walkableClimb * s.cellHeight;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = s.cellSize;
    params.ch = s.cellHeight;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize))
        return fail("walkable: the mesh is too large for one tile (raise settings.cellSize)");
    DtPtr<dtNavMesh> mesh(dtAllocNavMesh());
    // On success DT_TILE_FREE_DATA makes the mesh the owner of the block. On failure it is still
    // ours and has to be freed by hand.
    if (!mesh || dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return fail("navigation mesh could not be initialised");
    }
    DtPtr<dtNavMeshQuery> query(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), kQueryNodes)))
        return fail("navigation query could not be initialised");

    Impl& w = *impl_;
    // The first build fixes the number of agents. Later ones reuse it whatever s.maxAgents says,
    // because ids already given out index these slots.
    const int capacity = w.agents.empty() ? s.maxAgents : static_cast<int>(w.agents.size());
    DtPtr<dtCrowd> crowd(dtAllocCrowd());
    if (!crowd || !crowd->init(capacity, s.maxAgentRadius, mesh.get()))
        return fail("navigation crowd could not be initialised");
    // Avoidance qualities Low, Medium, Good, High: velocity bias 0.5 and growing adaptive sampling.
    static constexpr unsigned char kSampling[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    // Starts from the crowd's own first preset, so the weights not set below keep Detour's
    // defaults.
    dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
    // Preset i serves avoidance quality i + 1, matching the minus one in ToCrowdParams.
    for (int i = 0; i < 4; ++i) {
        avoid.velBias = 0.5f;
        avoid.adaptiveDivs = kSampling[i][0];
        avoid.adaptiveRings = kSampling[i][1];
        avoid.adaptiveDepth = kSampling[i][2];
        crowd->setObstacleAvoidanceParams(i, &avoid);
    }
    // Slots store filter indices, so the new crowd needs the same flags at the same places before
    // an agent enters it.
    for (int i = 0; i < w.filterCount; ++i) crowd->getEditableFilter(i)->setIncludeFlags(w.filterFlags[i]);

    // Commit: agents leave the old crowd with their last positions and enter the new one.
    for (AgentSlot& a : w.agents)
        if (a.used) w.LeaveCrowd(a);
    // The crowd is replaced first, then the query, then the mesh, so the old objects that point to
    // the old mesh are gone before it is freed.
    w.crowd = std::move(crowd);
    w.query = std::move(query);
    w.mesh = std::move(mesh);
    // Makes the shortcut in SetDestination fail for points snapped on the previous mesh.
    ++w.meshSerial;
    // SnapDestination and EnterCrowd read these settings, so they must be in place before the loop
    // below.
    w.settings = s;
    if (w.agents.empty()) w.agents.resize(static_cast<size_t>(capacity));
    w.BuildTriangulation();
    for (AgentSlot& a : w.agents) {
        if (!a.used) continue;
        // Polygon references of the old mesh are void, so the point first asked for is snapped
        // anew. If nothing lies near it now, the destination is dropped and HasDestination turns
        // false.
        if (a.hasDestination && !w.SnapDestination(a, a.requested, a.target, a.targetRef))
            a.hasDestination = false;
        // EnterCrowd marks a surviving destination dirty, and the next Update plans it on the new
        // mesh.
        if (a.enabled) w.EnterCrowd(a);
    }
    return true;
}

bool NavWorld::IsBuilt() const {
    return impl_->mesh != nullptr;
}

bool NavWorld::SamplePosition(const Vec3& point, float maxDistance, int areaMask, Vec3& hit) const {
    const Impl& w = *impl_;
    // Written as a negated comparison so that a NaN distance is refused too.
    if (!w.query || !Finite(point) || !(maxDistance >= 0)) return false;
    const uint16_t flags = FlagsFromMask(areaMask);
    if (flags == 0) return false;
    dtQueryFilter filter;
    filter.setIncludeFlags(flags);
    // A distance of 0 still needs a box with some volume, and an infinite one is cut to a finite
    // size. The test below uses the caller's own distance, so the clamp does not widen what is
    // accepted.
    const float r = std::clamp(maxDistance, 1e-4f, kHugeDistance);
    const float ext[3] = {r, r, r};
    dtPolyRef ref = 0;
    Vec3 nearest = point;
    const dtStatus st = w.query->findNearestPoly(Ptr(point), ext, &filter, &ref, Ptr(nearest));
    // The box search may succeed with no poly, or with a point in the box's corners beyond the sphere.
    if (dtStatusFailed(st) || ref == 0 || glm::distance(nearest, point) > maxDistance) return false;
    // Written on success alone; after a failure the caller's variable is as it was.
    hit = nearest;
    return true;
}

// Copies into the caller's vectors and so replaces their contents. Before the first build both
// come back empty.
void NavWorld::Triangulation(std::vector<Vec3>& vertices, std::vector<int>& indices) const {
    vertices.assign(impl_->vertices.begin(), impl_->vertices.end());
    indices.assign(impl_->indices.begin(), impl_->indices.end());
}

bool NavWorld::RandomPoint(float r01a, float r01b, Vec3& point) const {
    const Impl& w = *impl_;
    if (w.cumulativeArea.empty() || w.cumulativeArea.back() <= 0) return false;
    // A value that is not finite counts as 0, and the rest is clamped to 0..1, so the lookup below
    // stays in range.
    const float a = std::isfinite(r01a) ? std::clamp(r01a, 0.f, 1.f) : 0.f;
    const float b = std::isfinite(r01b) ? std::clamp(r01b, 0.f, 1.f) : 0.f;
    // The first number picks a triangle by area; its remainder inside that triangle's share is again uniform
    // and serves as the second coordinate, so two numbers suffice.
    const float x = a * w.cumulativeArea.back();
    // With totals 2, 5 and 10 and a first number of 0.4, x is 4 and the first total above it is 5,
    // so triangle 1 is picked. Its share is 3, and u becomes (4 - 2) / 3 = 0.67.
    const auto it = std::upper_bound(w.cumulativeArea.begin(), w.cumulativeArea.end(), x);
    // A first number of 1 makes x equal to the whole area, where upper_bound finds nothing; the
    // minimum then picks the last triangle.
    const size_t tri =
        std::min(static_cast<size_t>(it - w.cumulativeArea.begin()), w.cumulativeArea.size() - 1);
    const float before = tri == 0 ? 0.f : w.cumulativeArea[tri - 1];
    const float share = w.cumulativeArea[tri] - before;
    const float u = share > 0 ? std::clamp((x - before) / share, 0.f, 1.f) : 0.f;
    const Vec3& A = w.vertices[w.indices[tri * 3]];
    const Vec3& B = w.vertices[w.indices[tri * 3 + 1]];
    const Vec3& C = w.vertices[w.indices[tri * 3 + 2]];
    // The part of a triangle near A grows with the square of the distance from A, so the root
    // spreads points evenly: u = 0.25 gives 0.5, and the half of the height next to A holds a
    // quarter of the area. b then slides the point from the AB side to the AC side.
    const float su = std::sqrt(u);
    point = A * (1 - su) + B * (su * (1 - b)) + C * (su * b);
    return true;
}

// False as well when either point has no matching polygon within reach of NearestPoly.
bool NavWorld::IsConnected(const Vec3& a, const Vec3& b, int areaMask) const {
    Vec3 start, end;
    int count = 0;
    return impl_->PolyPath(a, b, areaMask, start, end, count);
}

// On success the corners run from the snapped start to the snapped end, so they can differ
// slightly from a and b. On failure the list is left empty.
bool NavWorld::FindPath(const Vec3& a, const Vec3& b, int areaMask, std::vector<Vec3>& corners) const {
    const Impl& w = *impl_;
    corners.clear();
    Vec3 start, end;
    int count = 0;
    if (!w.PolyPath(a, b, areaMask, start, end, count)) return false;
    int n = 0;
    // Pulls the polygon path taut. The two null arguments are the flags and polygons per corner,
    // which are not needed.
    if (dtStatusFailed(w.query->findStraightPath(Ptr(start), Ptr(end), w.pathPolys.data(), count,
                                                 w.straightPath.data(), nullptr, nullptr, &n, kMaxPathPolys)))
        return false;
    for (int i = 0; i < n; ++i) corners.push_back(ToVec(&w.straightPath[i * 3]));
    return true;
}

// Takes the first free slot. The id comes back empty when the slots are used up, or when no Build
// has succeeded and there are none.
AgentId NavWorld::AddAgent(const AgentParams& params, const Vec3& pos) {
    PF_ASSERT(Finite(pos), "an agent is added at a finite position");
    Impl& w = *impl_;
    for (size_t i = 0; i < w.agents.size(); ++i) {
        AgentSlot& s = w.agents[i];
        if (s.used) continue;
        // Survives the reset below, so ids of the slot's earlier agents stay invalid.
        const uint32_t generation = s.generation;
        s = AgentSlot{};
        s.generation = generation;
        s.used = true;
        s.params = Sanitize(params);
        s.filter = w.FilterFor(s.params.areaMask);
        // A position that is not finite falls back to the origin.
        s.position = Finite(pos) ? pos : Vec3(0.f);
        w.EnterCrowd(s);
        return {static_cast<uint32_t>(i), generation};
    }
    return {};
}

// An unknown or stale id is ignored. Raising the generation invalidates every copy of the id at
// once, before AddAgent can give the slot to another agent.
void NavWorld::RemoveAgent(AgentId id) {
    Impl& w = *impl_;
    AgentSlot* s = w.Resolve(id);
    if (!s) return;
    w.LeaveCrowd(*s);
    s->used = false;
    if (++s->generation == 0) s->generation = 1;  // zero is the null id
}

bool NavWorld::IsValid(AgentId id) const {
    return impl_->Resolve(id) != nullptr;
}

int NavWorld::AgentCount() const {
    return static_cast<int>(
        std::count_if(impl_->agents.begin(), impl_->agents.end(), [](const AgentSlot& s) { return s.used; }));
}

// Lower than AgentCount when some agents are disabled, as they keep a slot but leave the crowd.
int NavWorld::CrowdAgentCount() const {
    return static_cast<int>(std::count_if(impl_->agents.begin(), impl_->agents.end(),
                                          [](const AgentSlot& s) { return s.used && s.crowdIndex >= 0; }));
}

void NavWorld::SetParams(AgentId id, const AgentParams& params) {
    Impl& w = *impl_;
    AgentSlot* s = w.Resolve(id);
    if (!s) return;
    const int oldFilter = s->filter;
    s->params = Sanitize(params);
    s->filter = w.FilterFor(s->params.areaMask);
    // Nothing to pass on yet: EnterCrowd builds the crowd parameters from the slot when the agent
    // goes in.
    if (s->crowdIndex < 0) return;
    const dtCrowdAgentParams p = w.CrowdParams(*s);
    w.crowd->updateAgentParameters(s->crowdIndex, &p);
    // A destination snapped for other areas may now lie on a poly the agent may not enter.
    if (s->filter != oldFilter && s->hasDestination) {
        // Works from the point first asked for, not the old snapped one, so a wider mask can bring
        // the target nearer to the wish.
        if (w.SnapDestination(*s, s->requested, s->target, s->targetRef)) {
            // A stopped agent keeps the new target in its slot and gets it sent by Resume.
            if (!s->stopped) w.SendDestination(*s);
        } else {
            w.ClearDestination(*s);
        }
    }
}

AgentParams NavWorld::Params(AgentId id) const {
    const AgentSlot* s = impl_->Resolve(id);
    return s ? s->params : AgentParams{};
}

// Disabling drops the destination but keeps the position, so the agent reappears where it left, on
// the nearest mesh point found. The stopped flag survives too.
void NavWorld::SetEnabled(AgentId id, bool enabled) {
    Impl& w = *impl_;
    AgentSlot* s = w.Resolve(id);
    if (!s || s->enabled == enabled) return;
    s->enabled = enabled;
    if (enabled) {
        w.EnterCrowd(*s);
        // The fresh crowd agent has no velocity request, so the stop is put in place again.
        if (s->stopped && s->crowdIndex >= 0) w.crowd->requestMoveVelocity(s->crowdIndex, Ptr(Vec3(0.f)));
    } else {
        w.ClearDestination(*s);
        w.LeaveCrowd(*s);
    }
}

bool NavWorld::IsEnabled(AgentId id) const {
    const AgentSlot* s = impl_->Resolve(id);
    return s && s->enabled;
}

// Returns whether the agent has this destination now. An agent that is disabled or off the mesh is
// refused. Nothing reaches the crowd until the next Update, so several calls in one frame cost a
// single request.
bool NavWorld::SetDestination(AgentId id, const Vec3& pos) {
    PF_ASSERT(Finite(pos), "a destination is a finite point");
    Impl& w = *impl_;
    AgentSlot* s = w.Resolve(id);
    if (!s || !IsOnNavMesh(id)) return false;
    // The point last asked for, asked again (a follower re-aiming at a target that stood still), on the same
    // mesh with the same areas: it snaps where it did, which changed nothing then either.
    if (s->hasDestination && s->snappedOn == w.meshSerial && s->snappedFilter == s->filter &&
        std::memcmp(&pos, &s->requested, sizeof pos) == 0)
        return true;
    // Snapped into locals first, so a failed search leaves the present destination untouched.
    Vec3 snapped{0.f};
    dtPolyRef ref = 0;
    if (!w.SnapDestination(*s, pos, snapped, ref)) return false;
    s->requested = pos;
    s->snappedOn = w.meshSerial;
    s->snappedFilter = s->filter;
    // A different request that snaps to within 0.0001 of the old target changes nothing the agent
    // would notice. Path and arrival state are then kept, which avoids planning again.
    const bool changed = !s->hasDestination || glm::distance(snapped, s->target) > 1e-4f;
    s->hasDestination = true;
    if (!changed) return true;
    s->target = snapped;
    s->targetRef = ref;
    s->dirty = true;
    s->arrived = false;
    s->pathKnown = false;
    return true;
}

bool NavWorld::HasDestination(AgentId id) const {
    const AgentSlot* s = impl_->Resolve(id);
    return s && s->hasDestination;
}

// The point on the mesh, not the one asked for. Without a destination it is the origin, so
// HasDestination is needed to tell the two apart.
Vec3 NavWorld::Destination(AgentId id) const {
    const AgentSlot* s = impl_->Resolve(id);
    return s && s->hasDestination ? s->target : Vec3(0.f);
}

void NavWorld::ResetPath(AgentId id) {
    Impl& w = *impl_;
    if (AgentSlot* s = w.Resolve(id)) {
        w.ClearDestination(*s);
        // ClearDestination has just cancelled the zero-velocity request that held a stopped agent,
        // so it is made again.
        if (s->stopped && s->crowdIndex >= 0) w.crowd->requestMoveVelocity(s->crowdIndex, Ptr(Vec3(0.f)));
    }
}

bool NavWorld::Warp(AgentId id, const Vec3& pos) {
    Impl& w = *impl_;
    PF_ASSERT(Finite(pos), "an agent is warped to a finite point");
    AgentSlot* s = w.Resolve(id);
    if (!s || !Finite(pos)) return false;
    // Outside the crowd the point is stored as given, without snapping. The result is false
    // although the agent did move, because it does not stand on the mesh.
    if (!s->enabled || s->crowdIndex < 0) {
        s->position = pos;
        return false;
    }
    // The crowd cannot teleport an agent; leaving and entering again resets its corridor and velocity.
    w.LeaveCrowd(*s);
    s->position = pos;
    w.EnterCrowd(*s);
    // Entering the crowd again lost the request that kept the agent stopped. A destination needs
    // nothing here, as EnterCrowd has marked it dirty.
    if (s->stopped && s->crowdIndex >= 0) w.crowd->requestMoveVelocity(s->crowdIndex, Ptr(Vec3(0.f)));
    return IsOnNavMesh(id);
}

// The velocity request takes the place of the crowd's move target, and the agent brakes within its
// acceleration instead of halting at once. The slot keeps the destination for Resume.
void NavWorld::Stop(AgentId id) {
    Impl& w = *impl_;
    AgentSlot* s = w.Resolve(id);
    if (!s) return;
    s->stopped = true;
    if (s->crowdIndex >= 0) w.crowd->requestMoveVelocity(s->crowdIndex, Ptr(Vec3(0.f)));
}

void NavWorld::Resume(AgentId id) {
    Impl& w = *impl_;
    AgentSlot* s = w.Resolve(id);
    if (!s || !s->stopped) return;
    s->stopped = false;
    if (s->crowdIndex < 0) return;
    if (s->hasDestination) {
        // The crowd lost the target when the stop was requested, so the path is planned afresh and
        // arrival is judged again.
        w.SendDestination(*s);
    } else {
        // Takes the agent out of velocity control, leaving it idle without a target.
        w.crowd->resetMoveTarget(s->crowdIndex);
    }
}

// Sets the flag alone; Update does the holding, so the pin counts from the next step on.
void NavWorld::SetPinned(AgentId id, bool pinned) {
    if (AgentSlot* s = impl_->Resolve(id)) s->pinned = pinned;
}

bool NavWorld::IsPinned(AgentId id) const {
    const AgentSlot* s = impl_->Resolve(id);
    return s && s->pinned;
}

bool NavWorld::IsStopped(AgentId id) const {
    const AgentSlot* s = impl_->Resolve(id);
    return s && s->stopped;
}

// An agent the crowd took in without finding a polygon has an index but is not walking, so the
// index alone would not be enough.
bool NavWorld::IsOnNavMesh(AgentId id) const {
    const Impl& w = *impl_;
    const AgentSlot* s = w.Resolve(id);
    const dtCrowdAgent* ag = s ? w.CrowdAgent(*s) : nullptr;
    return ag && ag->state == DT_CROWDAGENT_STATE_WALKING;
}

// Returns 0 outside the crowd and without a destination, so 0 does not prove arrival. The value
// can be a straight-line estimate; see Remaining.
float NavWorld::RemainingDistance(AgentId id) const {
    const Impl& w = *impl_;
    const AgentSlot* s = w.Resolve(id);
    const dtCrowdAgent* ag = s ? w.CrowdAgent(*s) : nullptr;
    if (!ag) return 0;
    bool exact = false;
    return w.Remaining(*s, *ag, exact);
}

// The corners date from the crowd's last step and cover just the next few, so the list may end
// before the destination.
int NavWorld::PathCorners(AgentId id, Vec3* out, int max) const {
    PF_ASSERT(max >= 0 && (out || max == 0), "room for `max` corners at `out`");
    const Impl& w = *impl_;
    const AgentSlot* s = w.Resolve(id);
    const dtCrowdAgent* ag = s ? w.CrowdAgent(*s) : nullptr;
    if (!ag || !s->hasDestination) return 0;
    const int n = std::min(ag->ncorners, max);
    for (int i = 0; i < n; ++i) out[i] = ToVec(&ag->cornerVerts[i * 3]);
    return n;
}

// False between SetDestination and the first Update that finds the planned path in place.
bool NavWorld::HasPath(AgentId id) const {
    const AgentSlot* s = impl_->Resolve(id);
    return s && s->hasDestination && s->pathKnown;
}

Vec3 NavWorld::Position(AgentId id) const {
    const Impl& w = *impl_;
    const AgentSlot* s = w.Resolve(id);
    if (!s) return Vec3(0.f);
    const dtCrowdAgent* ag = w.CrowdAgent(*s);
    // The crowd's position is ahead of the slot's while the agent is in it. baseOffset is added on
    // the way out alone, so the stored values stay at the feet.
    Vec3 p = ag ? ToVec(ag->npos) : s->position;
    p.y += s->params.baseOffset;
    return p;
}

Vec3 NavWorld::Velocity(AgentId id) const {
    const Impl& w = *impl_;
    const AgentSlot* s = w.Resolve(id);
    const dtCrowdAgent* ag = s ? w.CrowdAgent(*s) : nullptr;
    return ag ? ToVec(ag->vel) : Vec3(0.f);
}

// Overwrites the current velocity, from which the next step accelerates towards the one it wants.
// An agent outside the crowd is left alone.
void NavWorld::SetVelocity(AgentId id, const Vec3& velocity) {
    Impl& w = *impl_;
    AgentSlot* s = w.Resolve(id);
    if (!s || s->crowdIndex < 0 || !Finite(velocity)) return;
    dtVcopy(w.crowd->getEditableAgent(s->crowdIndex)->vel, Ptr(velocity));
}

Vec3 NavWorld::Facing(AgentId id) const {
    const AgentSlot* s = impl_->Resolve(id);
    return s ? s->facing : kForward;
}

void NavWorld::SetFacing(AgentId id, const Vec3& direction) {
    AgentSlot* s = impl_->Resolve(id);
    const Vec3 flat{direction.x, 0.f, direction.z};
    const float len = glm::length(flat);
    // A zero or purely vertical direction has no heading and is ignored, as is one that is not
    // finite. Update turns the agent away from this facing again once it moves.
    if (s && std::isfinite(len) && len > 1e-6f) s->facing = flat / len;
}

void NavWorld::Update(float dt) {
    Impl& w = *impl_;
    if (!w.crowd || !std::isfinite(dt) || dt <= 0) return;

    // Send destinations that changed since the last frame.
    for (AgentSlot& s : w.agents)
        if (s.used && s.crowdIndex >= 0 && s.dirty && !s.stopped) w.SendDestination(s);

    // Plan, steer, avoid and move. Detour pushes every walking agent out of its neighbours, and a stopped
    // one still slows down over a few frames: a pinned agent is put back where it stood, still, and its
    // neighbours are left to move out of it.
    for (AgentSlot& s : w.agents)
        if (s.used && s.pinned && s.crowdIndex >= 0)
            s.pinnedAt = ToVec(w.crowd->getAgent(s.crowdIndex)->npos);
    // Each agent's place was noted just before this call, since the step overwrites npos.
    w.crowd->update(dt, nullptr);
    for (AgentSlot& s : w.agents) {
        if (!s.used || !s.pinned || s.crowdIndex < 0) continue;
        dtCrowdAgent& ag = *w.crowd->getEditableAgent(s.crowdIndex);
        // The corridor must start at the agent's position, so it is moved back along with npos. An
        // agent that is not walking has no polygon to start from.
        if (ag.state == DT_CROWDAGENT_STATE_WALKING)
            ag.corridor.movePosition(Ptr(s.pinnedAt), w.query.get(), w.crowd->getFilter(s.filter));
        dtVcopy(ag.npos, Ptr(s.pinnedAt));
        // The actual, desired and chosen velocities are cleared together, so the next step starts
        // from rest. It also keeps the turning code below from following a push.
        dtVset(ag.vel, 0, 0, 0);
        dtVset(ag.dvel, 0, 0, 0);
        dtVset(ag.nvel, 0, 0, 0);
    }

    // Arrival and turning.
    for (AgentSlot& s : w.agents) {
        if (!s.used || s.crowdIndex < 0) continue;
        const dtCrowdAgent& ag = *w.crowd->getAgent(s.crowdIndex);
        // The arrived flag lets the stop be requested once. A dirty destination is left out,
        // because the crowd may still be on the previous target.
        if (s.hasDestination && !s.stopped && !s.arrived && !s.dirty &&
            ag.targetState == DT_CROWDAGENT_TARGET_VALID) {
            s.pathKnown = true;
            bool exact = false;
            const float left = w.Remaining(s, ag, exact);
            // With a stopping distance of 0 the agent arrives within 0.01. An estimate does not
            // count, as a straight line through a wall could be short while the way round is long.
            if (exact && left <= std::max(s.params.stoppingDistance, kArriveEpsilon)) {
                // This replaces the crowd's target, but the slot's destination stays, so
                // HasDestination remains true after arrival.
                w.crowd->requestMoveVelocity(s.crowdIndex, Ptr(Vec3(0.f)));
                s.arrived = true;
            }
        }
        const Vec3 flat{ag.vel[0], 0.f, ag.vel[2]};
        const float speed = glm::length(flat);
        // Standing still gives no direction to turn to, and dividing by such a speed would blow up
        // noise.
        if (speed < 1e-3f) continue;
        const Vec3 want = flat / speed;
        // Rounding can push the dot product of two unit vectors just past 1, where acos returns
        // NaN.
        const float angle = std::acos(std::clamp(glm::dot(s.facing, want), -1.f, 1.f));
        // The largest turn this frame: 120 degrees per second over 0.1 s is 12 degrees. A heading
        // 90 degrees away takes eight frames, the last of which lands exactly on it.
        const float step = glm::radians(s.params.angularSpeed) * dt;
        if (angle <= step) {
            s.facing = want;
        } else {
            // Turn about +Y toward want: positive angles carry +Z toward +X.
            const float turn = (s.facing.z * want.x - s.facing.x * want.z) >= 0 ? step : -step;
            // A heading exactly opposite gives a cross term of 0 and turns the positive way, so
            // the agent does not get stuck facing backwards.
            const float c = std::cos(turn), sn = std::sin(turn);
            // Normalising stops rounding errors from adding up over many frames, which the dot
            // product above depends on.
            s.facing = glm::normalize(
                Vec3{s.facing.x * c + s.facing.z * sn, 0.f, -s.facing.x * sn + s.facing.z * c});
        }
    }
}

}  // namespace pf
