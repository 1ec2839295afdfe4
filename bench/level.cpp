// Per-frame cost of a level on the real content: the authored scene booted to the menu, then the stage
// with the most enemies at once played with N enemies out on the board (45 = every pooled enemy). The frame
// is split by the engine's stages into logic (the game's moments, routines and destruction), physics (the
// world step and contact delivery) and navigation (the crowd update); heap allocations per frame, whose goal
// is zero in steady play. Beside it, the raw physics step and crowd update of the same bodies and agents.
//
// So that the count on the board stays N: both characters stay invulnerable (no grab), the beams ray-cast
// and draw as in play but kill nothing, the spawner sends nobody on its own and no pick-up is dropped.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "characters/laser.h"
#include "characters/player_control.h"
#include "content/resource_manager.h"
#include "core/game_manager.h"
#include "enemies/enemy_spawner.h"
#include "enemies/stage_config.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/layers.h"
#include "platform/log.h"
#include "platform/nav_world.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/physics_world.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/template.h"
#include "platform/time.h"
#include "registry/game_types.h"
#include "screens/main_menu.h"
#include "screens/ui_manager.h"

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr int kFewest = 5;
constexpr int kMost = 45;  // three pools of 15: every pooled enemy
constexpr int kMaxBootFrames = 600;
constexpr int kWarmUpFrames = 600;  // 10 s of play: paths planned, buffers grown, every routine awake
constexpr double kForever = 1e9;    // seconds; longer than any run

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The stage that puts the most enemies on the board at once (the alive-count threshold), the longer one
// on a tie; answers its entry of `sso`, which is also a level number that selects it.
int HeaviestStage(const ResourceManager& rm) {
    int best = -1;
    for (size_t i = 0; i < rm.sso.size(); ++i) {
        const StageConfig* c = rm.sso[i].get();
        if (c == nullptr) continue;
        const StageConfig* b = best < 0 ? nullptr : rm.sso[size_t(best)].get();
        if (!b || c->NumberOfEnemiesToSpawn > b->NumberOfEnemiesToSpawn ||
            (c->NumberOfEnemiesToSpawn == b->NumberOfEnemiesToSpawn &&
             c->TotalEnemyToSpawn > b->TotalEnemyToSpawn))
            best = int(i);
    }
    return best;
}

// The booted game in play on the heaviest stage with `enemies` enemies walking.
class Level {
public:
    explicit Level(int enemies) {
        // Seeded as a session is by default: each board starts the same whatever ran before it in the process
        // (how long an earlier benchmark ran would otherwise decide where this one's enemies walk).
        pf::Random::InitState(1);
        pf::Prefs::Use(nullptr);  // a new player
        RegisterGameTypes();
        pf::Log::SetCapture(&log_);  // the boot's notes would swamp the figures
        if (!Boot()) return;
        if (!Play(enemies)) return;
        ok_ = true;
    }
    ~Level() {
        engine.timings = nullptr;
        pf::Log::SetCapture(nullptr);
        pf::Prefs::Use(nullptr);
    }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    int stage() const { return stage_; }

    // One frame of play: the steered character circles under the stick so the pair keeps crossing in and
    // out of each other's sight, as a player's would.
    void Frame() {
        t_ += kFrame;
        pf::InputState::Current().SetAxisOverride(std::sin(t_), std::cos(t_));
        engine.Step(kFrame);
    }

    int Alive() const {
        EnemySpawner* spawner = EnemySpawner::Instance();
        int alive = 0;
        for (const auto& [kind, pool] : spawner->EnemyObjectPools)
            for (const auto& go : pool->allObjectPools) alive += go && go->activeSelf() ? 1 : 0;
        return alive;
    }

    pf::Engine engine;

private:
    bool Fail(std::string what) {
        error_ = std::move(what);
        if (!log_.empty()) error_ += " (last log line: " + log_.back() + ")";
        return false;
    }

    bool Boot() {
        auto scene = pf::Resources::Current().Load<pf::SceneAsset>("Scenes/Main");
        if (!scene) return Fail("cannot load Scenes/Main from " + std::string(pf::Resources::DefaultRoot()));
        roots_ = pf::Instantiate(*scene);
        for (int frame = 0; frame < kMaxBootFrames; ++frame) {
            engine.Step(kFrame);
            // The menu is up once shown with the input blocker lowered and the loading screen gone.
            UIManager* ui = UIManager::Instance();
            if (ui && ui->currState == UISTATE::MENU && ui->raycast && !ui->raycast->activeSelf() &&
                ui->mainMenu && ui->mainMenu->activeSelf() &&
                !(ui->loadingScreen && ui->loadingScreen->activeSelf()))
                return true;
        }
        return Fail("no menu within " + std::to_string(kMaxBootFrames) + " frames");
    }

    bool Play(int enemies) {
        GameManager* gm = GameManager::Instance();
        ResourceManager* rm = ResourceManager::Instance();
        EnemySpawner* spawner = EnemySpawner::Instance();
        UIManager* ui = UIManager::Instance();
        if (!gm || !rm || !spawner || !ui) return Fail("a manager is missing after boot");
        stage_ = HeaviestStage(*rm);
        if (stage_ < 0) return Fail("no stage configuration");

        // What the choice screen's play does, on the heaviest stage, without the tutorial.
        gm->SetTutorial(false);
        gm->SetLevel(stage_);
        gm->SelectStage(stage_);
        gm->player = Enums::PLAYER_1;
        if (gm->chooseCharacter) gm->chooseCharacter->gameObject().SetActive(false);
        if (gm->mainMenu) gm->mainMenu->gameObject().SetActive(false);
        gm->SetupPlayer();
        // The spawner's own routines stay idle: the count on the board is set below.
        spawner->totalEnemyToSpawn = 0;
        spawner->waitBuff = float(kForever);
        ui->UIState(UISTATE::INGAME, 0);
        if (!engine.StepUntil([&] { return gm->IsGameplay(); }, 120)) return Fail("the level did not start");
        for (const auto& [kind, pool] : spawner->BuffObjectPools) pool->DisableAll();  // the first pick-up

        for (const auto& pc : gm->PlayerControls()) {
            if (!pc || !pc->LaserScript()) return Fail("a character or its beam is missing");
            pc->StartInvul();
            pc->timeRemaining = float(kForever);
            pc->LaserScript()->LayersToKill = 0;
        }

        // Enemies of every kind in turn, as many as asked (a placement that finds no mesh is retried).
        const int kinds = int(spawner->EnemyObjectPools.size());
        if (kinds == 0) return Fail("no enemy pools");
        int placed = 0;
        for (int attempt = 0; placed < enemies && attempt < enemies * 10; ++attempt)
            if (spawner->DoSpawnEnemy(placed % kinds)) ++placed;
        if (placed < enemies)
            return Fail("placed " + std::to_string(placed) + " of " + std::to_string(enemies) + " enemies");
        spawner->totalCurrentSpawn = spawner->totalEnemyToSpawn = spawner->spawnedEnemies = placed;
        spawner->SetTotalEnemy();
        for (int i = 0; i < kWarmUpFrames; ++i) Frame();
        if (Alive() != enemies) return Fail("enemies left the board during the warm-up");
        if (!gm->IsGameplay()) return Fail("the level ended during the warm-up");
        return true;
    }

    std::vector<std::string> log_;
    std::vector<pf::Ref<pf::GameObject>> roots_;
    std::string error_;
    int stage_ = -1;
    bool ok_ = false;
    float t_ = 0;
};

// Microseconds per frame, from nanoseconds summed over the run.
benchmark::Counter PerFrame(int64_t ns) {
    return benchmark::Counter(double(ns) / 1e3, benchmark::Counter::kAvgIterations);
}

void BM_LevelFrame(benchmark::State& state) {
    const int enemies = int(state.range(0));
    Level level(enemies);
    if (!level.ok()) {
        state.SkipWithError(level.error().c_str());
        return;
    }
    pf::FrameTimings timings;
    level.engine.timings = &timings;
    const long long before = gAllocations.load();
    for (auto _ : state) level.Frame();
    const long long allocations = gAllocations.load() - before;
    level.engine.timings = nullptr;
    if (level.Alive() != enemies) state.SkipWithError("enemies left the board during the run");

    using pf::Stage;
    const auto& s = timings.stage;
    const int64_t physics = s[size_t(Stage::BeforePhysics)] + s[size_t(Stage::AfterPhysics)];
    const int64_t navigation = s[size_t(Stage::BeforeUpdate)];
    const int64_t logic = timings.Behaviour();
    const int64_t other = timings.frame - physics - navigation - logic;  // input, tweens, audio
    const double frame = double(std::max<int64_t>(timings.frame, 1));
    state.counters["logic us"] = PerFrame(logic);
    state.counters["physics us"] = PerFrame(physics);
    state.counters["nav us"] = PerFrame(navigation);
    state.counters["other us"] = PerFrame(other);
    state.counters["logic %"] = 100.0 * double(logic) / frame;
    state.counters["physics %"] = 100.0 * double(physics) / frame;
    state.counters["nav %"] = 100.0 * double(navigation) / frame;
    state.counters["steps/frame"] = double(timings.fixedSteps) / double(std::max<int64_t>(timings.frames, 1));
    // Every allocation, the libraries' mallocs (Bullet, Detour) as well as operator new (alloc_counter.h).
    state.counters["allocs/frame"] =
        benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
    // Growth against the smallest board, which runs first (the range goes upwards).
    static double smallestFrame = 0;
    const double perFrame = frame / double(std::max<int64_t>(timings.frames, 1));
    if (enemies == kFewest) smallestFrame = perFrame;
    if (smallestFrame > 0) state.counters["x of 5"] = perFrame / smallestFrame;
    state.SetLabel("stage " + std::to_string(level.stage()));
}
BENCHMARK(BM_LevelFrame)->DenseRange(kFewest, kMost, 10)->Unit(benchmark::kMicrosecond);

// The same level, and after each frame of play one more physics step and crowd update straight on the
// worlds that hold the level's bodies and agents, timed apart (the iteration time is theirs alone). The
// frame's own physics and navigation stages are timed alongside, so both figures come from the same frames.
// (The extra updates make everything on the board move a little faster than in play; the cost per update
// is what is compared.)
void BM_LevelRawWorlds(benchmark::State& state) {
    const int enemies = int(state.range(0));
    Level level(enemies);
    if (!level.ok()) {
        state.SkipWithError(level.error().c_str());
        return;
    }
    pf::PhysicsSystem* physicsSystem = pf::PhysicsSystem::Find();
    pf::NavigationSystem* navigationSystem = pf::NavigationSystem::Find();
    if (!physicsSystem || !navigationSystem) {
        state.SkipWithError("no physics or navigation system");
        return;
    }
    pf::PhysicsWorld& physics = physicsSystem->world();
    pf::NavWorld& crowd = navigationSystem->world();
    const float step = pf::Time::FixedDeltaTime();
    pf::FrameTimings timings;
    double rawPhysics = 0, rawCrowd = 0;
    for (auto _ : state) {
        level.engine.timings = &timings;
        level.Frame();
        level.engine.timings = nullptr;
        const double t0 = Now();
        physics.Step(step);
        benchmark::DoNotOptimize(physics.BeganContacts().size());
        const double t1 = Now();
        crowd.Update(kFrame);
        const double t2 = Now();
        rawPhysics += t1 - t0;
        rawCrowd += t2 - t1;
        state.SetIterationTime(t2 - t0);
    }
    using pf::Stage;
    const auto& s = timings.stage;
    const double steps = double(std::max<int64_t>(timings.fixedSteps, 1));
    const double frames = double(std::max<int64_t>(timings.frames, 1));
    const double stagePhysics =
        double(s[size_t(Stage::BeforePhysics)] + s[size_t(Stage::AfterPhysics)]) / 1e3;
    const double stageNav = double(s[size_t(Stage::BeforeUpdate)]) / 1e3;
    const double n = double(std::max<int64_t>(int64_t(state.iterations()), 1));
    state.counters["raw step us"] = rawPhysics * 1e6 / n;
    state.counters["stage step us"] = stagePhysics / steps;  // per physics step of the frames
    state.counters["raw crowd us"] = rawCrowd * 1e6 / n;
    state.counters["stage nav us"] = stageNav / frames;
    state.counters["step stage/raw"] = stagePhysics / steps / std::max(rawPhysics * 1e6 / n, 1e-9);
    state.counters["nav stage/raw"] = stageNav / frames / std::max(rawCrowd * 1e6 / n, 1e-9);
    state.counters["bodies"] = physicsSystem->enabledColliderCount();
    state.counters["agents"] = crowd.CrowdAgentCount();
    state.SetLabel("stage " + std::to_string(level.stage()));
}
BENCHMARK(BM_LevelRawWorlds)->DenseRange(kFewest, kMost, 10)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------------------
// The game's frame against the raw libraries.
//
// The same board as above, with pick-ups lying about too, timed frame by frame against what the libraries
// alone would do for the same scene: a dtCrowd of Detour's own, on the very mesh our layer baked with
// Recast from the board's sources, holding the same agents with the same parameters and sent the same
// destinations, snapped onto the mesh within the same search box; and a Bullet world of its own holding
// the same bodies (same shapes, the pairs admitted by the project's layer matrix with triggers meeting
// everything, triggers as no-response objects; see PairFilter) with the enemy bodies following the raw
// crowd and the characters given the game's velocities, stepped as often as the game stepped its own. The
// raw work is what any engine on these libraries pays; everything above it (components, routines, tweens,
// contacts delivered, poses synchronised) is ours. The raw side turns the enemy bodies to face the way
// their raw agents move, as the game turns its kinematic bodies. It also casts the rays the game casts, from
// the same points the same way, through Bullet's own btCollisionWorld::rayTest (each character's line of
// sight to the partner's marker while in reach, each shown beam), timed apart: the stock query costs about
// 3 us a ray where the game's own cast (its broadphase walk with shape tests of its own) costs a fraction of
// that, so counting them would make the baseline slow rather than fair. vs_raw is the game frame over the
// raw work without those rays (the figure the goal reads); vs_raw_stock_rays counts them. Not on the raw side: the partner's wander points (navigation samples a few times a
// second).

class RawLibraries {
public:
    bool Build(std::string& error) {
        pf::NavigationSystem* nav = pf::NavigationSystem::Find();
        pf::PhysicsSystem* physics = pf::PhysicsSystem::Find();
        if (!nav || !physics || !nav->world().DetourMesh()) {
            error = "no navigation mesh or physics system";
            return false;
        }
        pf::NavWorld& world = nav->world();
        // A destination is snapped to the mesh within the box our layer searches (NavWorld's SnapDestination).
        const pf::NavBuildSettings& settings = nav->settings();
        const float r = settings.destinationSearch;
        extents_[0] = extents_[2] = r;
        extents_[1] = std::max(r, float(settings.walkableHeight) * settings.cellHeight);
        crowd_ = dtAllocCrowd();
        if (!crowd_->init(nav->settings().maxAgents, nav->settings().maxAgentRadius,
                          const_cast<dtNavMesh*>(world.DetourMesh()))) {
            error = "the raw crowd could not be made";
            return false;
        }
        // The avoidance settings our layer gives the crowd (qualities Low to High).
        static constexpr unsigned char kSampling[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
        dtObstacleAvoidanceParams avoid = *crowd_->getObstacleAvoidanceParams(0);
        for (int i = 0; i < 4; ++i) {
            avoid.velBias = 0.5f;
            avoid.adaptiveDivs = kSampling[i][0];
            avoid.adaptiveRings = kSampling[i][1];
            avoid.adaptiveDepth = kSampling[i][2];
            crowd_->setObstacleAvoidanceParams(i, &avoid);
        }

        std::vector<pf::NavMeshAgent*> agents;
        pf::Scene::Current().FindObjectsOfType(agents);
        for (pf::NavMeshAgent* a : agents) {
            if (!a->isActiveAndEnabled() || a->agentKey == 0) continue;
            const pf::AgentId id = pf::AgentId::FromKey(a->agentKey);
            const pf::AgentParams p = world.Params(id);
            dtCrowdAgentParams c{};
            c.radius = std::min(p.radius, nav->settings().maxAgentRadius);
            c.height = p.height;
            c.maxAcceleration = p.acceleration;
            c.maxSpeed = p.speed;
            const int band = p.avoidancePriority / 34;
            c.separationWeight = float(1 + band);
            c.collisionQueryRange = c.radius * float(8 + 4 * band);
            c.pathOptimizationRange = c.radius * 30.f;
            c.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                            DT_CROWD_SEPARATION;
            if (p.obstacleAvoidance != pf::ObstacleAvoidance::None) {
                c.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
                c.obstacleAvoidanceType = static_cast<unsigned char>(int(p.obstacleAvoidance) - 1);
            }
            const pf::Vec3 at = world.Position(id) - pf::Vec3(0, p.baseOffset, 0);
            const float pos[3] = {at.x, at.y, at.z};
            const int index = crowd_->addAgent(pos, &c);
            if (index < 0) continue;
            agents_.push_back({a, index, {}, false});
        }

        // Bodies: every enabled collider of the scene, as it stands now.
        world_.setGravity(btVector3(0, -9.81f, 0));
        pairFilter_.matrix = pf::Physics::GetCollisionMatrix();
        world_.getPairCache()->setOverlapFilterCallback(&pairFilter_);
        pf::Scene::Current().FindObjectsOfType(characters_);
        pf::Scene::Current().FindObjectsOfType(beams_);
        std::vector<pf::Collider*> colliders;
        pf::Scene::Current().FindObjectsOfType(colliders);
        for (pf::Collider* c : colliders) {
            if (!c->isActiveAndEnabled()) continue;
            AddBody(*c);
        }
        return true;
    }

    ~RawLibraries() {
        for (auto& b : bodies_) world_.removeRigidBody(b.rigid.get());
        dtFreeCrowd(crowd_);
    }

    int agentCount() const { return int(agents_.size()); }
    int bodyCount() const { return int(bodies_.size()); }
    double raysPerFrame() const { return double(rays_) / double(std::max<int64_t>(frames_, 1)); }
    double rayTime() const { return rayTime_; }  // seconds in the stock rays, all frames
    int pairCount() { return world_.getBroadphase()->getOverlappingPairCache()->getNumOverlappingPairs(); }

    // One frame: destinations the game's agents hold now, the crowd's update, then the bodies follow and
    // the world steps `steps` times.
    void Frame(float dt, int steps, float h) {
        ++frames_;
        const dtQueryFilter* filter = crowd_->getFilter(0);
        const float extents[3] = {extents_[0], extents_[1], extents_[2]};
        for (RawAgent& r : agents_) {
            const pf::Vec3 d = r.game->destination();
            if (r.sent && d == r.target) continue;
            r.target = d;
            r.sent = true;
            const float pos[3] = {d.x, d.y, d.z};
            dtPolyRef ref = 0;
            float nearest[3];
            crowd_->getNavMeshQuery()->findNearestPoly(pos, extents, filter, &ref, nearest);
            if (ref) crowd_->requestMoveTarget(r.index, ref, nearest);
        }
        crowd_->update(dt, nullptr);
        for (RawBody& b : bodies_) {
            if (b.agent >= 0) {
                const dtCrowdAgent* a = crowd_->getAgent(b.agent);
                const float* p = a->npos;
                btTransform xf = b.rigid->getWorldTransform();
                xf.setOrigin(btVector3(p[0], p[1], p[2]) + b.offset);
                if (a->vel[0] * a->vel[0] + a->vel[2] * a->vel[2] > 1e-6f)
                    xf.setRotation(btQuaternion(btVector3(0, 1, 0), std::atan2(a->vel[0], a->vel[2])));
                b.rigid->setWorldTransform(xf);
            } else if (b.velocityFrom) {
                const pf::Vec3 v = b.velocityFrom->velocity();
                b.rigid->setLinearVelocity(btVector3(v.x, v.y, v.z));
            }
        }
        for (int i = 0; i < steps; ++i) world_.stepSimulation(h, 1, h);
        const double raysFrom = Now();
        // The game's rays, read off its objects as they stand (the reads are ours, the casts the library's).
        const GameManager* gm = GameManager::Instance();
        for (const PlayerControl* pc : characters_) {
            const pf::GameObject* mark = pc->dummy.Get();
            const pf::GameObject* other = pc->otherDummy.Get();
            const pf::Transform* muzzle = pc->muzzle.Get();
            const pf::Transform* partner = pc->partnerMuzzle.Get();
            if (!pc->isActiveAndEnabled() || !gm || !mark || !other || !muzzle || !partner) continue;
            if (!(glm::distance(muzzle->position(), partner->position()) <= gm->MAX_LENGTH)) continue;
            Ray(mark->transform().position(), -other->transform().forward(),
                pf::PhysicsWorld::kMaxRayDistance, pf::Layers::kDefaultRaycastLayers);
        }
        for (const Laser* beam : beams_) {
            if (!beam->isActiveAndEnabled() || !gm || !gm->IsGameplay() || !beam->partnerMuzzle ||
                !beam->lineLaser || beam->UpdateSaver)
                continue;
            const pf::Transform& t = beam->transform();
            Ray(t.position(), t.forward(), beam->MaxLength, beam->layers);
        }
        rayTime_ += Now() - raysFrom;
    }

private:
    struct RawAgent {
        pf::NavMeshAgent* game;
        int index;
        pf::Vec3 target;
        bool sent;
    };
    struct RawBody {
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btRigidBody> rigid;
        int agent = -1;                               // the raw crowd agent it follows
        const pf::Rigidbody* velocityFrom = nullptr;  // a character: runs at the game's velocity
        btVector3 offset{0, 0, 0};
    };

    // Closest hit on the layers of `mask`, triggers passed over (the game's world default).
    void Ray(const pf::Vec3& from, const pf::Vec3& dir, float length, uint32_t mask) {
        struct Closest : btCollisionWorld::ClosestRayResultCallback {
            using ClosestRayResultCallback::ClosestRayResultCallback;
            uint32_t mask = 0;
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                const auto& o = *static_cast<const btCollisionObject*>(proxy->m_clientObject);
                return ((mask >> o.getUserIndex2()) & 1u) && o.hasContactResponse();
            }
        };
        const btVector3 a(from.x, from.y, from.z);
        const btVector3 b = a + btVector3(dir.x, dir.y, dir.z).normalized() * length;
        Closest cb(a, b);
        cb.mask = mask;
        world_.rayTest(a, b, cb);
        ++rays_;
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
    }

    void AddBody(pf::Collider& c) {
        const pf::Vec3 scale = c.transform().lossyScale();
        const auto abs = [](float x) { return std::abs(x); };
        RawBody b;
        if (auto* box = dynamic_cast<pf::BoxCollider*>(&c)) {
            b.shape = std::make_unique<btBoxShape>(btVector3(abs(box->size.x * scale.x) * 0.5f,
                                                             abs(box->size.y * scale.y) * 0.5f,
                                                             abs(box->size.z * scale.z) * 0.5f));
        } else if (auto* sphere = dynamic_cast<pf::SphereCollider*>(&c)) {
            b.shape = std::make_unique<btSphereShape>(sphere->radius *
                                                      std::max({abs(scale.x), abs(scale.y), abs(scale.z)}));
        } else if (auto* capsule = dynamic_cast<pf::CapsuleCollider*>(&c)) {
            const float r = capsule->radius * std::max(abs(scale.x), abs(scale.z));
            b.shape =
                std::make_unique<btCapsuleShape>(r, std::max(0.f, capsule->height * abs(scale.y) - 2 * r));
        } else {
            return;
        }
        const pf::Rigidbody* rb = c.attachedRigidbody();
        const pf::NavMeshAgent* agent = c.GetComponent<pf::NavMeshAgent>();
        const bool moving = rb && rb->isActiveAndEnabled();
        const bool dynamic =
            moving && !rb->isKinematic && !(agent && agent->isActiveAndEnabled()) && !c.isTrigger;
        const float mass = dynamic ? 1.f : 0.f;
        btVector3 inertia(0, 0, 0);
        if (dynamic) b.shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.shape.get(), inertia);
        const pf::Vec3 p = c.transform().position();
        const pf::Quat q = c.transform().rotation();
        const pf::Vec3 centre = q * (c.center * scale);
        b.offset = btVector3(centre.x, centre.y, centre.z);
        info.m_startWorldTransform =
            btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z) + b.offset);
        info.m_friction = dynamic ? 0.f : 0.6f;
        b.rigid = std::make_unique<btRigidBody>(info);
        int flags = b.rigid->getCollisionFlags();
        if (moving && !dynamic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        b.rigid->setCollisionFlags(flags);
        if (dynamic) {
            b.rigid->setAngularFactor(0);
            b.velocityFrom = rb;
        }
        if (moving) b.rigid->forceActivationState(DISABLE_DEACTIVATION);
        b.rigid->setUserIndex2(c.gameObject().layer());
        if (agent) {
            for (const RawAgent& r : agents_)
                if (r.game == agent) b.agent = r.index;
        }
        world_.addRigidBody(b.rigid.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        bodies_.push_back(std::move(b));
    }

    // Which pairs the broadphase admits: the project's layer matrix, and a trigger meets everything, moved
    // or not (Bullet's default groups would keep a kinematic body from ever touching a static trigger, so
    // no pick-up or grab could be found). Any engine on Bullet that has triggers and layers admits these.
    struct PairFilter : btOverlapFilterCallback {
        pf::CollisionMatrix matrix;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            const auto& a = *static_cast<const btCollisionObject*>(p0->m_clientObject);
            const auto& b = *static_cast<const btCollisionObject*>(p1->m_clientObject);
            if (!matrix.Collides(a.getUserIndex2(), b.getUserIndex2())) return false;
            if (!a.hasContactResponse() || !b.hasContactResponse()) return true;
            return !(a.isStaticOrKinematicObject() && b.isStaticOrKinematicObject());
        }
    };

    PairFilter pairFilter_;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    dtCrowd* crowd_ = nullptr;
    float extents_[3] = {2, 4, 2};
    std::vector<RawAgent> agents_;
    std::vector<RawBody> bodies_;
    std::vector<PlayerControl*> characters_;
    std::vector<Laser*> beams_;
    int64_t rays_ = 0, frames_ = 0;
    double rayTime_ = 0;
};

// Every pick-up pool's instances laid on the board. They are re-tagged so that a character walking over
// one leaves it there (its contact is still found and delivered; only the pick-up's effect is skipped).
int LayPickUps() {
    EnemySpawner* spawner = EnemySpawner::Instance();
    int laid = 0;
    for (const auto& [kind, pool] : spawner->BuffObjectPools) {
        for (size_t i = 0; i < pool->allObjectPools.size(); ++i) spawner->DoSpawnRandomBuff(kind);
        for (const auto& go : pool->allObjectPools) {
            if (!go || !go->activeSelf()) continue;
            go->SetTag("Untagged");
            ++laid;
        }
    }
    return laid;
}

void BM_FrameVsRawLibraries(benchmark::State& state) {
    const int enemies = int(state.range(0));
    Level level(enemies);
    if (!level.ok()) {
        state.SkipWithError(level.error().c_str());
        return;
    }
    const int pickUps = LayPickUps();
    for (int i = 0; i < 60; ++i) level.Frame();
    RawLibraries raw;
    std::string error;
    if (!raw.Build(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const float h = pf::Time::FixedDeltaTime();
    // The raw crowd and world settle for as long as the game did. The game's steps are read off its routine
    // clock, not its stage timings: timing each stage reads the clock a dozen times a frame, a cost of the
    // measuring alone.
    const auto gameSteps = [&] { return int64_t(level.engine.routines.fixedStepCount); };
    for (int i = 0; i < 60; ++i) {
        const int64_t steps = gameSteps();
        level.Frame();
        raw.Frame(kFrame, int(gameSteps() - steps), h);
    }
    const int64_t firstStep = gameSteps();
    // The two take turns at going first, so neither always runs with the other's data in the caches. The
    // raw side keeps its own fixed-step clock (the game's runs at the same rate), since when it goes first
    // the game's steps for that frame are not known yet.
    double game = 0, rawTime = 0, rawClock = 0;
    int64_t rawSteps = 0, frames = 0;
    const auto rawFrame = [&] {
        rawClock += kFrame;
        int steps = 0;
        for (; rawClock >= h; rawClock -= h) ++steps;
        rawSteps += steps;
        const double t0 = Now();
        raw.Frame(kFrame, steps, h);
        rawTime += Now() - t0;
    };
    const double settleRays = raw.rayTime();
    for (auto _ : state) {
        const bool rawFirst = (frames++ & 1) != 0;
        if (rawFirst) rawFrame();
        const double t0 = Now();
        level.Frame();
        const double t1 = Now();
        if (!rawFirst) rawFrame();
        game += t1 - t0;
        state.SetIterationTime(t1 - t0);
    }
    state.counters["step gap"] = double(gameSteps() - firstStep - rawSteps);  // 0 or 1: the same work on both
    const double n = double(std::max<int64_t>(int64_t(state.iterations()), 1));
    const double rays = raw.rayTime() - settleRays;
    state.counters["vs_raw"] = game / std::max(rawTime - rays, 1e-12);
    state.counters["vs_raw_stock_rays"] = game / std::max(rawTime, 1e-12);
    state.counters["frame us"] = game * 1e6 / n;
    state.counters["raw us"] = (rawTime - rays) * 1e6 / n;
    state.counters["raw stock rays us"] = rays * 1e6 / n;
    state.counters["of 16.7ms %"] = 100.0 * (game / n) / (1.0 / 60.0);
    state.counters["enemies"] = level.Alive();
    state.counters["pick-ups"] = pickUps;
    state.counters["agents"] = raw.agentCount();
    state.counters["bodies"] = raw.bodyCount();
    state.counters["raw pairs"] = raw.pairCount();
    state.counters["raw rays"] = raw.raysPerFrame();  // a frame's, the game's count
    state.counters["pairs"] = pf::PhysicsSystem::Find()->world().OverlappingPairCount();
    state.SetLabel("stage " + std::to_string(level.stage()));
}
BENCHMARK(BM_FrameVsRawLibraries)
    ->Arg(kFewest)
    ->Arg(15)
    ->Arg(25)
    ->Arg(kMost)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
