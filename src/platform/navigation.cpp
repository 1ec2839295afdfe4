#include "platform/navigation.h"

#include <cmath>
#include <string>

#include "platform/fields.h"
#include "platform/log.h"
#include "platform/nav_world.h"
#include "platform/physics.h"
#include "platform/random.h"

namespace pf {

namespace {

// Below this horizontal speed an agent is standing, and its object keeps the facing game code gave it.
constexpr float kMovingSpeed = 1e-3f;

// Read afresh on each join and each ApplyParameters, so fields edited while the agent is outside
// the world take effect when it joins. The avoidance type is cast by number, so both enums must
// keep their values in the same order.
AgentParams ParamsOf(const NavMeshAgent& a) {
    AgentParams p;
    p.speed = a.speed;
    p.acceleration = a.acceleration;
    p.angularSpeed = a.angularSpeed;
    p.radius = a.radius;
    p.height = a.height;
    p.baseOffset = a.baseOffset;
    p.stoppingDistance = a.stoppingDistance;
    p.areaMask = a.areaMask;
    p.avoidancePriority = a.avoidancePriority;
    p.obstacleAvoidance = static_cast<ObstacleAvoidance>(static_cast<int>(a.obstacleAvoidanceType));
    return p;
}

// The source's box in world space. Only the object's yaw turns it: the mesh builder takes upright boxes.
bool WorldBox(const NavMeshSource& s, NavBox& out) {
    const Transform& t = s.transform();
    const Vec3 scale = t.lossyScale();
    out.center = t.TransformPoint(s.center);
    // The absolute value keeps mirrored objects usable: size (2, 1, 4) under scale (-1, 2, 1)
    // gives half extents (1, 1, 2).
    out.halfExtents = glm::abs(s.size * scale) * 0.5f;
    out.yawDegrees = t.eulerAngles().y;
    // All boxes bake as area 0, so an agent or query needs bit 0 in its area mask; a mask of 2
    // admits none of this mesh.
    out.area = 0;
    return Finite(out.center) && Finite(out.halfExtents) && out.halfExtents.x > 0 && out.halfExtents.y > 0 &&
           out.halfExtents.z > 0;
}

}  // namespace

struct NavigationSystem::Impl {
    NavWorld world;
    NavBuildSettings settings;
    NavBuildInput input;
    // Enabled components. A component leaves its list in OnDisable, which the scene always delivers before
    // it frees one, so the pointers never outlive their targets.
    std::vector<NavMeshSource*> sources;
    std::vector<NavMeshAgent*> agents;
    bool dirty = false;
    int builds = 0;
    std::string error;

    // Each item remembers its index in slot_, with -1 for unlisted, which makes a second Add
    // harmless and lets Remove work without a search.
    template <class T>
    static void Add(std::vector<T*>& list, T& item) {
        if (item.slot_ >= 0) return;
        item.slot_ = int(list.size());
        list.push_back(&item);
    }
    // Swaps the last item into the gap, so removal takes constant time but does not keep the
    // order. Removing slot 1 of [A, B, C] gives [A, C] with C's slot_ now 1. The item's own slot_
    // is reset last because it may itself be the last element, whose slot_ was just rewritten.
    template <class T>
    static void Remove(std::vector<T*>& list, T& item) {
        if (item.slot_ < 0) return;
        const size_t slot = size_t(item.slot_);
        list[slot] = list.back();
        list[slot]->slot_ = int(slot);
        list.pop_back();
        item.slot_ = -1;
    }

    // Inverse of the offset the world adds to reported positions: an object at y 2 with baseOffset
    // 0.5 has its feet at y 1.5.
    static Vec3 Feet(const NavMeshAgent& a) { return a.transform().position() - Vec3(0, a.baseOffset, 0); }

    // Puts an enabled agent into the world at its object's position, with its stop flag and, after the
    // world was reset, the destination it had.
    void Join(NavMeshAgent& a) {
        if (a.agentKey != 0 || !world.IsBuilt()) return;
        Transform& t = a.transform();
        const AgentId id = world.AddAgent(ParamsOf(a), Feet(a));
        if (id.IsNull()) {
            Log::Warning("navigation: no room for the agent on '" + a.gameObject().name() +
                         "' (raise NavBuildSettings::maxAgents before the first build)");
            return;
        }
        a.agentKey = id.Key();
        a.lastPosition_ = t.position();
        a.positionStamp_ = NavMeshAgent::kNoStamp;
        world.SetFacing(id, t.forward());
        if (a.isStopped_) world.Stop(id);
        if (a.isPinned_) world.SetPinned(id, true);
        if (a.hasDestination_) {
            a.hasDestination_ = world.SetDestination(id, a.destination_);
            if (a.hasDestination_) a.destination_ = world.Destination(id);
        }
    }

    void Rebuild() {
        // Cleared before the work, so a failed bake is not repeated every step; the next source
        // added or removed sets it again.
        dirty = false;
        input.walkable.clear();
        input.obstacles.clear();
        for (const NavMeshSource* s : sources) {
            NavBox box;
            if (!WorldBox(*s, box)) {
                Log::Warning("navigation: NavMeshSource on '" + s->gameObject().name() +
                             "' has an empty or non-finite box (size, scale); it is left out of the mesh");
                continue;
            }
            (s->kind == NavMeshSource::Kind::Walkable ? input.walkable : input.obstacles).push_back(box);
        }
        if (input.walkable.empty()) {
            // Nothing to walk on: no mesh. Agents wait for the next one, keeping their destinations.
            if (world.IsBuilt()) {
                // Handles belong to the world being replaced, so every key is zeroed with it.
                // Otherwise an old key would be used on the new world, and Join would skip the
                // agent as already placed.
                world = NavWorld();
                for (NavMeshAgent* a : agents) a->agentKey = 0;
            }
            return;
        }
        if (!world.Build(input, settings, &error)) {
            Log::Warning("navigation: the mesh was not rebuilt, the previous one stays: " + error);
            return;
        }
        ++builds;
        // Agents in the world were placed again by the build; a destination no longer on the mesh is gone.
        for (NavMeshAgent* a : agents) {
            if (a->agentKey == 0) {
                Join(*a);
                continue;
            }
            const AgentId id = AgentId::FromKey(a->agentKey);
            a->hasDestination_ = world.HasDestination(id);
            if (a->hasDestination_) a->destination_ = world.Destination(id);
        }
    }

    void Update(float dt) {
        // Objects moved by game code (placed, tweened) take their agents along.
        for (NavMeshAgent* a : agents) {
            if (a->agentKey == 0) continue;
            if (a->positionStamp_ != NavMeshAgent::kNoStamp &&
                a->transform().changeStamp() == a->positionStamp_)
                continue;
            const Vec3 p = a->transform().position();
            if (p == a->lastPosition_) continue;
            world.Warp(AgentId::FromKey(a->agentKey), p - Vec3(0, a->baseOffset, 0));
            a->lastPosition_ = p;
            a->lastWritten_ = Vec3(NAN);
        }

        // Plan, steer and move.
        world.Update(dt);

        // Agents drive their objects; then lastPosition_ is the object's position (as it was after the loop
        // above), which its stamp keeps track of until something moves it.
        for (NavMeshAgent* a : agents) {
            if (a->agentKey == 0) continue;
            WriteBack(*a);
            a->positionStamp_ =
                a->lastPosition_ == a->lastPosition_ ? a->transform().changeStamp() : NavMeshAgent::kNoStamp;
        }
    }

    // The agent's pose written to its object.
    void WriteBack(NavMeshAgent& a) {
        const AgentId id = AgentId::FromKey(a.agentKey);
        if (!world.IsOnNavMesh(id)) return;
        // Only what changed is written: an agent standing still (most of them, between re-aims or while
        // frozen) costs no transform work.
        Transform& t = a.transform();
        const Vec3 p = world.Position(id);
        if (p != a.lastWritten_) {
            t.SetPosition(p);
            a.lastWritten_ = p;
            a.lastPosition_ = t.position();
        }
        if (!a.updateRotation) return;
        const Vec3 v = world.Velocity(id);
        if (v.x * v.x + v.z * v.z < kMovingSpeed * kMovingSpeed) return;
        const Vec3 f = world.Facing(id);
        // Unless game code turned the object meanwhile.
        if (f == a.lastFacing_ && t.localRotation() == a.lastRotation_) return;
        a.lastFacing_ = f;
        t.SetRotation(QuatFromEuler({0, glm::degrees(std::atan2(f.x, f.z)), 0}));
        a.lastRotation_ = t.localRotation();
    }
};

NavigationSystem::NavigationSystem(Engine& engine) : impl_(std::make_unique<Impl>()) {
    impl_->sources.reserve(64);
    // Only avoids early reallocation; the list may grow past this, while the world's own capacity
    // limits who can join.
    impl_->agents.reserve(size_t(impl_->settings.maxAgents));
    engine.Subscribe(Stage::BeforeUpdate, *this, ServiceOrder::Navigation);
}

NavigationSystem::~NavigationSystem() = default;

// Null when no engine is current, as can happen during teardown; callers then do nothing or report
// failure.
NavigationSystem* NavigationSystem::Find() {
    return Engine::HasCurrent() ? Engine::Current().Find<NavigationSystem>() : nullptr;
}

NavWorld& NavigationSystem::world() {
    return impl_->world;
}
NavBuildSettings& NavigationSystem::settings() {
    return impl_->settings;
}
bool NavigationSystem::dirty() const {
    return impl_->dirty;
}
// Counts successful bakes only; failed ones and a mesh dropped for lack of walkable boxes are not
// included.
int NavigationSystem::buildCount() const {
    return impl_->builds;
}

int NavigationSystem::pendingAgentCount() const {
    int n = 0;
    for (const NavMeshAgent* a : impl_->agents) n += a->agentKey == 0;
    return n;
}

const std::vector<NavMeshAgent*>& NavigationSystem::agents() const {
    return impl_->agents;
}

void NavigationSystem::RebuildIfDirty() {
    if (impl_->dirty) impl_->Rebuild();
}

// Bakes only when there is no mesh at all. An existing mesh is used even if stale, so queries in
// the middle of a frame do not each pay for a rebuild; call RebuildIfDirty first when the latest
// sources must count.
bool NavigationSystem::EnsureMesh() {
    if (!impl_->world.IsBuilt() && impl_->dirty) impl_->Rebuild();
    return impl_->world.IsBuilt();
}

void NavigationSystem::Step(Stage stage) {
    if (stage != Stage::BeforeUpdate) return;
    RebuildIfDirty();
    impl_->Update(Time::DeltaTime());
}

// Only marks the mesh stale, so many sources enabled together share one bake. Boxes are read at
// that bake, and moving a source later does not by itself trigger another.
void NavigationSystem::AddSource(NavMeshSource& s) {
    Impl::Add(impl_->sources, s);
    impl_->dirty = true;
}

void NavigationSystem::RemoveSource(NavMeshSource& s) {
    Impl::Remove(impl_->sources, s);
    impl_->dirty = true;
}

// The agent is listed before the mesh is ensured, so a first bake triggered here already joins it;
// the Join after that then returns at once. When a mesh exists, that last call does the work.
void NavigationSystem::EnableAgent(NavMeshAgent& a) {
    Impl::Add(impl_->agents, a);
    EnsureMesh();
    impl_->Join(a);
}

// Harmless when repeated, which OnDestroy relies on. The destination is forgotten but the stop
// flag stays, so Join can apply it on the next enable.
void NavigationSystem::DisableAgent(NavMeshAgent& a) {
    Impl::Remove(impl_->agents, a);
    if (a.agentKey != 0) impl_->world.RemoveAgent(AgentId::FromKey(a.agentKey));
    a.agentKey = 0;
    a.hasDestination_ = false;
}

void NavigationSystem::ApplyParameters(NavMeshAgent& a) {
    if (a.agentKey != 0) impl_->world.SetParams(AgentId::FromKey(a.agentKey), ParamsOf(a));
}

// ---------------------------------------------------------------------------------------------------------
// Components

void NavMeshSource::OnEnable() {
    Engine::Current().Get<NavigationSystem>().AddSource(*this);
}

void NavMeshSource::OnDisable() {
    if (NavigationSystem* s = NavigationSystem::Find()) s->RemoveSource(*this);
}

namespace {
// The world of an agent that is in it, else nullptr.
NavWorld* WorldOf(const NavMeshAgent& a) {
    if (a.agentKey == 0) return nullptr;
    NavigationSystem* s = NavigationSystem::Find();
    return s ? &s->world() : nullptr;
}
}  // namespace

// Refused while the agent is outside the world. On failure the earlier destination is left as it
// was; on success destination_ holds the mesh point, which may differ from target.
bool NavMeshAgent::SetDestination(const Vec3& target) {
    NavWorld* w = WorldOf(*this);
    if (!w) return false;
    const AgentId id = AgentId::FromKey(agentKey);
    if (!w->SetDestination(id, target)) return false;
    hasDestination_ = true;
    destination_ = w->Destination(id);
    return true;
}

bool NavMeshAgent::Warp(const Vec3& position) {
    NavigationSystem* s = NavigationSystem::Find();
    if (!s) return false;
    Transform& t = transform();
    if (NavWorld* w = WorldOf(*this)) {
        const AgentId id = AgentId::FromKey(agentKey);
        if (!w->Warp(id, position)) return false;
        t.SetPosition(w->Position(id));
        // Recorded so that the next Update does not take this move for one by game code and warp
        // the agent again.
        lastPosition_ = t.position();
        hasDestination_ = w->HasDestination(id);
        return true;
    }
    // Not in the world (disabled, or no mesh yet): place the object on the mesh, the agent follows on enable.
    Vec3 hit;
    // The search reaches twice the largest agent radius, 2 units with the default of 1.
    if (!s->EnsureMesh() ||
        !s->world().SamplePosition(position, 2 * s->settings().maxAgentRadius, areaMask, hit))
        return false;
    t.SetPosition(hit + Vec3(0, baseOffset, 0));
    lastPosition_ = t.position();
    return true;
}

// The flag is kept on the component too, so a stop set outside the world is applied on joining.
void NavMeshAgent::SetIsStopped(bool stopped) {
    isStopped_ = stopped;
    if (NavWorld* w = WorldOf(*this)) {
        if (stopped)
            w->Stop(AgentId::FromKey(agentKey));
        else
            w->Resume(AgentId::FromKey(agentKey));
    }
}

void NavMeshAgent::SetPinned(bool pinned) {
    isPinned_ = pinned;
    if (NavWorld* w = WorldOf(*this)) w->SetPinned(AgentId::FromKey(agentKey), pinned);
}

Vec3 NavMeshAgent::velocity() const {
    const NavWorld* w = WorldOf(*this);
    return w ? w->Velocity(AgentId::FromKey(agentKey)) : Vec3(0.f);
}

void NavMeshAgent::SetVelocity(const Vec3& v) {
    if (NavWorld* w = WorldOf(*this)) w->SetVelocity(AgentId::FromKey(agentKey), v);
}

bool NavMeshAgent::isOnNavMesh() const {
    const NavWorld* w = WorldOf(*this);
    return w && w->IsOnNavMesh(AgentId::FromKey(agentKey));
}

// Also 0 for an agent outside the world, so 0 alone does not prove arrival.
float NavMeshAgent::remainingDistance() const {
    const NavWorld* w = WorldOf(*this);
    return w ? w->RemainingDistance(AgentId::FromKey(agentKey)) : 0.f;
}

bool NavMeshAgent::hasPath() const {
    const NavWorld* w = WorldOf(*this);
    return w && w->HasPath(AgentId::FromKey(agentKey));
}

int NavMeshAgent::PathCorners(Vec3* out, int max) const {
    const NavWorld* w = WorldOf(*this);
    return w && agentKey != 0 ? w->PathCorners(AgentId::FromKey(agentKey), out, max) : 0;
}

void NavMeshAgent::ApplyParameters() {
    if (NavigationSystem* s = NavigationSystem::Find()) s->ApplyParameters(*this);
}

void NavMeshAgent::OnEnable() {
    Engine::Current().Get<NavigationSystem>().EnableAgent(*this);
    // A rigid body on the object turns kinematic, so physics and the agent never both move it.
    if (Rigidbody* rb = GetComponent<Rigidbody>()) rb->SetDrivenByAgent(true);
}

void NavMeshAgent::OnDisable() {
    if (NavigationSystem* s = NavigationSystem::Find()) s->DisableAgent(*this);
    if (Rigidbody* rb = GetComponent<Rigidbody>()) rb->SetDrivenByAgent(false);
}

void NavMeshAgent::OnDestroy() {
    // OnDisable has taken the agent out of the world already; this covers an agent never disabled.
    if (NavigationSystem* s = NavigationSystem::Find()) s->DisableAgent(*this);
}

// ---------------------------------------------------------------------------------------------------------
// Queries

bool NavMesh::SamplePosition(const Vec3& source, NavMeshHit& hit, float maxDistance, int areaMask) {
    // Reset first, so a failed query never leaves an earlier hit in the caller's struct.
    hit = {};
    NavigationSystem* s = NavigationSystem::Find();
    if (!s || !s->EnsureMesh()) return false;
    Vec3 p;
    if (!s->world().SamplePosition(source, maxDistance, areaMask, p)) return false;
    hit.position = p;
    hit.distance = glm::distance(p, source);
    hit.hit = true;
    return true;
}

void NavMesh::CalculateTriangulation(NavMeshTriangulation& out) {
    NavigationSystem* s = NavigationSystem::Find();
    if (!s || !s->EnsureMesh()) {
        out.vertices.clear();
        out.indices.clear();
        return;
    }
    s->world().Triangulation(out.vertices, out.indices);
}

bool NavMesh::RandomPoint(Vec3& out) {
    NavigationSystem* s = NavigationSystem::Find();
    if (!s || !s->EnsureMesh()) return false;
    // Drawn in separate statements because C++ does not fix the order in which arguments are
    // evaluated; this keeps a seeded sequence repeatable. Nothing is drawn when there is no mesh.
    const float a = Random::Value();
    const float b = Random::Value();
    return s->world().RandomPoint(a, b, out);
}

// Lets callers see added or removed sources at once instead of at the next step.
void NavMesh::RebuildIfDirty() {
    if (NavigationSystem* s = NavigationSystem::Find()) s->RebuildIfDirty();
}

}  // namespace pf
