/*
 * Checks layer lookup, ray and sphere queries, contact reports and body handling by calling them
 * with known geometry and comparing the answers with values worked out by hand. Small helpers
 * build collider descriptions, Create turns these into bodies and returns their ids, and queries
 * or contact lists are then matched against those ids. Queries see a new body at once, while
 * contacts and motion appear only after Step, so tests of those set transforms or velocities
 * first, step, then read. Worlds are built inside the test or the case that uses them, so no body
 * carries over from one test to the next.
 */
#include "platform/physics_world.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace pf {
namespace {

// Seconds per step. Loop counts below are chosen with it in mind: 100 steps are 2 s and 150 steps
// are 3 s, which fixes how far a body at a given speed should travel.
constexpr float kStep = 0.02f;
// Looked up by name rather than written as numbers. NameToLayer gives -1 for a name it does not
// know, so renaming a layer in the table would turn its constant into -1 and upset the tests that
// use it.
const int kEnemy = Layers::NameToLayer("Enemy");
const int kCharacter = Layers::NameToLayer("Character");
const int kGround = Layers::NameToLayer("Ground");
const int kPickUp = Layers::NameToLayer("PickUp");

ColliderDesc BoxDesc(int layer, uint64_t userData, BodyType type = BodyType::Static, bool trigger = false) {
    ColliderDesc d;
    // Half extents, so the cube has sides of 1 and its faces lie 0.5 from its centre. The expected
    // distances below rest on this.
    d.shape = Shape::Box({0.5f, 0.5f, 0.5f});
    d.layer = layer;
    d.userData = userData;
    d.type = type;
    d.isTrigger = trigger;
    return d;
}

ColliderDesc GroundDesc() {
    ColliderDesc d = BoxDesc(kGround, 1);
    // Half a unit thick on either side of its centre: created at y = -0.5, its top face is at y =
    // 0, the level the characters stand on.
    d.shape = Shape::Box({50, 0.5f, 50});
    return d;
}

// Leaves userData and the body type at the ColliderDesc defaults; a test that needs others sets
// them on the returned description before Create.
ColliderDesc SphereDesc(float radius, int layer, bool trigger = false) {
    ColliderDesc d;
    d.shape = Shape::Sphere(radius);
    d.layer = layer;
    d.isTrigger = trigger;
    return d;
}

TEST(Layers, NamesAndMasksFollowTheProjectTable) {
    EXPECT_EQ(Layers::NameToLayer("Default"), 0);
    EXPECT_EQ(Layers::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(Layers::NameToLayer("Enemy"), 8);
    EXPECT_EQ(Layers::NameToLayer("PickUp"), 12);
    // Names are matched with case, and a failed lookup gives -1, not layer 0, which is a real
    // layer.
    EXPECT_EQ(Layers::NameToLayer("enemy"), -1);
    EXPECT_EQ(Layers::NameToLayer(""), -1);
    EXPECT_EQ(Layers::LayerToName(9), "Character");
    // Layer 3 is in range but has no name, while 32 and -1 lie outside the 32 bits a mask can
    // hold. All three give an empty name.
    EXPECT_EQ(Layers::LayerToName(3), "");
    EXPECT_EQ(Layers::LayerToName(32), "");
    EXPECT_EQ(Layers::LayerToName(-1), "");
    EXPECT_EQ(Layers::GetMask("Enemy"), 1u << 8);
    // An unknown name adds no bit and does not spoil the others: the result is 256 + 1024 = 1280.
    EXPECT_EQ(Layers::GetMask("Enemy", "Ground", "NoSuchLayer"), (1u << 8) | (1u << 10));
    const std::vector<std::string> killable = {"Enemy"};
    EXPECT_EQ(Layers::GetMask(killable), 1u << 8);
    // Bit 2 is the "Ignore Raycast" layer. The mask test below relies on its absence when it moves
    // an obstacle there to hide it from the ray.
    EXPECT_EQ(Layers::kDefaultRaycastLayers & (1u << 2), 0u);
}

TEST(Layers, CollisionMatrixIsSymmetricAndAllOnByDefault) {
    CollisionMatrix m;
    EXPECT_TRUE(m.Collides(kEnemy, kPickUp));
    m.Set(kEnemy, kPickUp, false);
    // Set was called with the enemy first; asking with the pick-up first proves that both orders
    // share one answer.
    EXPECT_FALSE(m.Collides(kPickUp, kEnemy));
    EXPECT_TRUE(m.Collides(kEnemy, kEnemy));
    // A layer beyond the table collides with nothing.
    EXPECT_FALSE(m.Collides(40, 0));
}

TEST(PhysicsRaycast, FirstBoxAlongTheRayDecidesFromEitherSide) {
    PhysicsWorld world;
    const BodyId left = world.Create(BoxDesc(kEnemy, 1), {-3, 0, 0});
    const BodyId right = world.Create(BoxDesc(kEnemy, 2), {3, 0, 0});
    struct Case {
        Vec3 origin, direction;
        BodyId expected;
        float distance, normalX;
    };
    // The faces that count are 0.5 from each centre. From x = -10 the left box, centred at -3, is
    // met at -3.5, so the distance is 6.5. The last ray starts between the boxes and meets the
    // right one at 2.5. Normals point back towards the ray's origin.
    const Case cases[] = {
        {{-10, 0, 0}, {1, 0, 0}, left, 6.5f, -1},
        {{10, 0, 0}, {-2, 0, 0}, right, 6.5f, 1},  // direction need not be unit
        {{0, 0, 0}, {1, 0, 0}, right, 2.5f, -1},
    };
    for (const Case& c : cases) {
        BodyHit hit;
        ASSERT_TRUE(world.Raycast(c.origin, c.direction, 100, Layers::kAllLayers, hit));
        EXPECT_EQ(hit.body, c.expected);
        EXPECT_EQ(hit.userData, world.UserData(c.expected));
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.x, c.normalX, 1e-3f);
        // Distance is measured in world units along the normalised direction, not in multiples of
        // the vector passed in. For direction -2 from x = 10 the point is 10 - 6.5 = 3.5.
        EXPECT_NEAR(hit.point.x, c.origin.x + glm::normalize(c.direction).x * c.distance, 1e-3f);
    }
    BodyHit hit;
    // The near face is 6.5 away, so a reach of 6.4 ends just short of it.
    EXPECT_FALSE(world.Raycast({-10, 0, 0}, {1, 0, 0}, 6.4f, Layers::kAllLayers, hit)) << "out of reach";
    EXPECT_TRUE(world.Raycast({-10, 0, 0}, {1, 0, 0}, INFINITY, Layers::kAllLayers, hit)) << "unlimited";
}

TEST(PhysicsRaycast, SpheresCapsulesAndTurnedBoxesAreMetAtTheirSurface) {
    // One body at a time at a known place; the ray's entry point and normal follow from the shape alone.
    struct Case {
        const char* what;
        ColliderDesc desc;
        Vec3 at;
        Quat rotation;
        Vec3 origin, direction;
        bool hits;
        float distance;
        Vec3 normal;
    };
    // A character's position is at its feet, not its middle: with height 2 the capsule spans y = 0
    // to 2. That is why the ray from y = 5 straight down travels 3, and the one at y = 2.01 passes
    // over.
    ColliderDesc capsule = CharacterBody(0.5f, 2, kEnemy, 1);
    capsule.type = BodyType::Kinematic;
    ColliderDesc box = BoxDesc(kEnemy, 1);
    // Quat takes w first, so this is the identity rotation.
    const Quat none{1, 0, 0, 0};
    const Quat yaw45 = QuatFromEuler({0, 45, 0});
    // Half the diagonal of a unit square, about 0.707. A cube turned by 45 degrees reaches that
    // far towards the ray, so its edge is met at 5 - 0.707 = 4.293.
    const float s = std::sqrt(0.5f);
    // In the off-centre sphere case the ray runs 0.6 beside the centre of a unit sphere. Half the
    // chord is sqrt(1 - 0.36) = 0.8, which gives distance 5 - 0.8 = 4.2 and normal (0.6, 0, -0.8).
    const Case cases[] = {
        {"sphere head on", SphereDesc(1, kEnemy), {0, 0, 5}, none, {0, 0, 0}, {0, 0, 1}, true, 4, {0, 0, -1}},
        {"sphere off centre",
         SphereDesc(1, kEnemy),
         {0, 0, 5},
         none,
         {0.6f, 0, 0},
         {0, 0, 1},
         true,
         4.2f,
         {0.6f, 0, -0.8f}},
        {"sphere missed", SphereDesc(1, kEnemy), {0, 0, 5}, none, {1.01f, 0, 0}, {0, 0, 1}, false, 0, {}},
        {"capsule side", capsule, {0, 0, 5}, none, {0, 1, 0}, {0, 0, 1}, true, 4.5f, {0, 0, -1}},
        {"capsule top cap from above", capsule, {0, 0, 5}, none, {0, 5, 5}, {0, -1, 0}, true, 3, {0, 1, 0}},
        {"capsule over its top", capsule, {0, 0, 5}, none, {0, 2.01f, 0}, {0, 0, 1}, false, 0, {}},
        {"box turned 45 degrees meets its edge",
         box,
         {0, 0, 5},
         yaw45,
         {0, 0, 0},
         {0, 0, 1},
         true,
         5 - s,
         {-s, 0, -s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsWorld world;
        const BodyId body = world.Create(c.desc, c.at, c.rotation);
        BodyHit hit;
        ASSERT_EQ(world.Raycast(c.origin, c.direction, 100, Layers::kAllLayers, hit), c.hits);
        // Must come before the checks below: the miss cases hold a zero normal, which cannot be
        // normalised, and no meaningful distance.
        if (!c.hits) continue;
        EXPECT_EQ(hit.body, body);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        const Vec3 n = glm::normalize(c.normal);
        // A box edge has two faces: either one's normal will do, as long as it faces the ray.
        if (c.desc.shape.kind == Shape::Kind::Box)
            EXPECT_LT(glm::dot(hit.normal, c.direction), 0.f);
        else
            EXPECT_NEAR(glm::distance(hit.normal, n), 0.f, 1e-3f);
        EXPECT_NEAR(glm::distance(hit.point, c.origin + glm::normalize(c.direction) * c.distance), 0.f,
                    1e-3f);
    }
}

// This lets a character cast a ray from within its own capsule without masking out its own layer.
TEST(PhysicsRaycast, StartingInsideABodyDoesNotHitIt) {
    PhysicsWorld world;
    ColliderDesc own = CharacterBody(0.5f, 2, kCharacter, 1);
    own.type = BodyType::Kinematic;
    world.Create(own, {0, 0, 0});
    const BodyId enemy = world.Create(BoxDesc(kEnemy, 2), {0, 1, 5});
    BodyHit hit;
    // The origin lies on the capsule's axis at mid-height, and the mask lets every layer through,
    // so only the rule about starting inside can keep the capsule out of the result.
    ASSERT_TRUE(world.Raycast({0, 1, 0}, {0, 0, 1}, 20, Layers::kAllLayers, hit));
    EXPECT_EQ(hit.body, enemy);
}

TEST(PhysicsRaycast, MaskIsMatchedAgainstTheBodyLayerOnly) {
    PhysicsWorld world;
    const BodyId obstacle = world.Create(BoxDesc(Layers::NameToLayer("Obstacle"), 1), {0, 0, 2});
    const BodyId enemy = world.Create(BoxDesc(kEnemy, 2), {0, 0, 5});
    BodyHit hit;
    // The obstacle is nearer but not in the mask. It must not block the ray either, so the enemy
    // behind it is the hit.
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 20, Layers::GetMask("Enemy"), hit));
    EXPECT_EQ(hit.body, enemy);
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 20, Layers::kDefaultRaycastLayers, hit));
    EXPECT_EQ(hit.body, obstacle);
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 20, Layers::GetMask("Water"), hit));

    // The new layer counts for the very next query, with no Step in between.
    world.SetLayer(obstacle, Layers::NameToLayer("Ignore Raycast"));
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 20, Layers::kDefaultRaycastLayers, hit));
    EXPECT_EQ(hit.body, enemy);
}

TEST(PhysicsRaycast, TriggersAreSkippedUnlessAsked) {
    PhysicsWorld world;
    const BodyId pickUp = world.Create(BoxDesc(kPickUp, 1, BodyType::Static, true), {0, 0, 2});
    const BodyId enemy = world.Create(BoxDesc(kEnemy, 2, BodyType::Kinematic), {0, 0, 5});
    BodyHit hit;
    // Without the last argument the world's own setting decides, and that starts out as skipping
    // triggers.
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 20, Layers::kAllLayers, hit));
    EXPECT_EQ(hit.body, enemy);
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 20, Layers::kAllLayers, hit, QueryTriggers::Collide));
    EXPECT_EQ(hit.body, pickUp);

    world.SetQueriesHitTriggers(true);
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 20, Layers::kAllLayers, hit));
    EXPECT_EQ(hit.body, pickUp);
    // An explicit argument wins over the world setting, here Ignore against a world that hits
    // triggers; the Collide call above is the reverse case.
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 20, Layers::kAllLayers, hit, QueryTriggers::Ignore));
    EXPECT_EQ(hit.body, enemy);

    // Once it is no longer a trigger the pick-up is an ordinary solid body, so even Ignore finds
    // it.
    world.SetTrigger(pickUp, false);
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 20, Layers::kAllLayers, hit, QueryTriggers::Ignore));
    EXPECT_EQ(hit.body, pickUp);
}

TEST(PhysicsOverlap, SphereFindsBodiesUpToItsRadius) {
    struct Case {
        const char* what;
        Shape shape;
        float surfaceGap;  // distance from the query's edge to the body's surface; negative overlaps
        bool found;
    };
    // Each shape is tried 0.01 on either side of the limit, with centres at x = 3.49 and 3.51 for
    // a query radius of 3. A test against bounding volumes with a loose margin, or against centres
    // alone, would fail one of the two.
    const Case cases[] = {
        {"sphere just inside", Shape::Sphere(0.5f), -0.01f, true},
        {"sphere just outside", Shape::Sphere(0.5f), 0.01f, false},
        {"box just inside", Shape::Box({0.5f, 0.5f, 0.5f}), -0.01f, true},
        {"box just outside", Shape::Box({0.5f, 0.5f, 0.5f}), 0.01f, false},
        {"capsule just inside", Shape::Capsule(0.5f, 2), -0.01f, true},
        {"capsule just outside", Shape::Capsule(0.5f, 2), 0.01f, false},
    };
    constexpr float kRadius = 3;
    for (const Case& c : cases) {
        PhysicsWorld world;
        ColliderDesc d;
        d.shape = c.shape;
        d.layer = kEnemy;
        // Every shape's surface lies 0.5 from its centre along x.
        const BodyId body = world.Create(d, {kRadius + 0.5f + c.surfaceGap, 0, 0});
        std::array<BodyId, 4> out{};
        const int n = world.OverlapSphere({0, 0, 0}, kRadius, Layers::kAllLayers, out);
        EXPECT_EQ(n, c.found ? 1 : 0) << c.what;
        if (n == 1) {
            EXPECT_EQ(out[0], body) << c.what;
        }
    }
}

TEST(PhysicsOverlap, SphereHonoursMaskTriggersAndBufferSize) {
    PhysicsWorld world;
    // Centres are 1 from the origin, so the near faces are 0.5 away and well within the radius of
    // 1. The ground box is equally close, and only the mask keeps it out.
    const BodyId a = world.Create(BoxDesc(kEnemy, 1), {1, 0, 0});
    const BodyId b = world.Create(BoxDesc(kEnemy, 2), {-1, 0, 0});
    world.Create(BoxDesc(kGround, 3), {0, 1, 0});
    const BodyId trigger = world.Create(BoxDesc(kEnemy, 4, BodyType::Kinematic, true), {0, 0, 1});

    std::array<BodyId, 8> out{};
    int n = world.OverlapSphere({0, 0, 0}, 1, Layers::GetMask("Enemy"), out);
    ASSERT_EQ(n, 2);
    // Results come in no promised order, so both are accepted.
    EXPECT_TRUE((out[0] == a && out[1] == b) || (out[0] == b && out[1] == a));

    n = world.OverlapSphere({0, 0, 0}, 1, Layers::GetMask("Enemy"), out, QueryTriggers::Collide);
    EXPECT_EQ(n, 3);
    // Only the first n entries are results, so the search ends there and not at the end of the
    // buffer.
    EXPECT_NE(std::find(out.begin(), out.begin() + n, trigger), out.begin() + n);

    // Three solid bodies are in reach but there is room for one. The return value counts what was
    // written, not what was found, and a full buffer ends the query without an overrun.
    std::array<BodyId, 1> small{};
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 1, Layers::kAllLayers, small), 1);
}

// Steps a kinematic mover along x through a static trigger box at the origin and records on which
// steps a contact between the two began.
TEST(PhysicsContacts, TriggerBeginIsReportedOncePerContactStart) {
    struct Case {
        const char* what;
        BodyType moverType;
        bool moverIsTrigger, zoneIsTrigger;
    };
    // One trigger in the pair is enough, whichever side it is on, and even two static bodies are
    // reported when one of them is a trigger.
    const Case cases[] = {
        {"kinematic body into static trigger", BodyType::Kinematic, false, true},
        {"static body into static trigger", BodyType::Static, false, true},
        {"kinematic trigger onto static body", BodyType::Kinematic, true, false},
    };
    // Mover x per step: outside, inside, inside (stay), outside (leave), inside again.
    const float path[] = {-3, -0.5f, 0.2f, 3, 0.3f};
    // Box and sphere each reach 0.5 from their centres, so they overlap while the mover is less
    // than 1 from the origin. Going from -3 to -0.5 begins a contact, 0.2 only continues it, 3
    // ends it, and 0.3 begins a new one.
    const bool expectBegin[] = {false, true, false, false, true};
    for (const Case& c : cases) {
        PhysicsWorld world;
        const BodyId zone = world.Create(BoxDesc(kPickUp, 10, BodyType::Static, c.zoneIsTrigger), {0, 0, 0});
        ColliderDesc d = SphereDesc(0.5f, kCharacter, c.moverIsTrigger);
        d.type = c.moverType;
        d.userData = 20;
        const BodyId mover = world.Create(d, {path[0], 0, 0});
        for (size_t i = 0; i < std::size(path); ++i) {
            world.SetTransform(mover, {path[i], 0, 0}, Quat{1, 0, 0, 0});
            world.Step(kStep);
            // The list covers the latest Step alone: at index 2 it is empty again although the
            // bodies still overlap.
            const auto& began = world.BeganContacts();
            ASSERT_EQ(began.size(), expectBegin[i] ? 1u : 0u) << c.what << " step " << i;
            if (expectBegin[i]) {
                const ContactPair& p = began[0];
                // Which body comes as a and which as b is left open. The sum 10 + 20 = 30 below
                // likewise holds in either order.
                EXPECT_TRUE((p.a == zone && p.b == mover) || (p.a == mover && p.b == zone)) << c.what;
                EXPECT_EQ(p.userDataA + p.userDataB, 30u) << c.what;
            }
        }
    }
}

TEST(PhysicsContacts, DynamicCharacterWalkingIntoAPickUpBeginsOnce) {
    PhysicsWorld world;
    world.Create(GroundDesc(), {0, -0.5f, 0});  // top face at y = 0
    const BodyId pickUp = world.Create(SphereDesc(0.5f, kPickUp, true), {3, 0.5f, 0});
    const BodyId character = world.Create(CharacterBody(0.5f, 2, kCharacter, 3), {0, 0, 0});
    int begins = 0;
    for (int i = 0; i < 100; ++i) {
        // The vertical speed is read back and passed on, so gravity and the ground's support keep
        // working while the walk sets x and z.
        const Vec3 v = world.GetLinearVelocity(character);
        world.SetLinearVelocity(character, {2, v.y, 0});
        world.Step(kStep);
        // Counts this pair alone, since the character also stands on the ground and its other
        // contacts are of no interest here.
        for (const ContactPair& p : world.BeganContacts()) {
            if ((p.a == pickUp && p.b == character) || (p.a == character && p.b == pickUp)) ++begins;
        }
    }
    // At speed 2 the character covers about 4 units in 2 s. A solid sphere of radius 0.5 at x = 3
    // would hold it near x = 2.
    EXPECT_GT(world.GetTransform(character).position.x, 3.5f) << "the pick-up must not block the character";
    EXPECT_EQ(begins, 1);
}

TEST(PhysicsContacts, LayerMatrixCanSilenceATriggerPair) {
    PhysicsWorld world;
    CollisionMatrix m;
    m.Set(kPickUp, kGround, false);
    world.SetCollisionMatrix(m);
    world.Create(BoxDesc(kGround, 1), {0, 0, 0});
    // The pick-up overlaps both the ground box and the enemy. With the matrix silencing pick-up
    // against ground, even though static pairs with a trigger are normally reported, the enemy is
    // the one partner left.
    world.Create(BoxDesc(kPickUp, 2, BodyType::Static, true), {0.5f, 0, 0});
    const BodyId enemy = world.Create(BoxDesc(kEnemy, 3, BodyType::Kinematic), {1, 0, 0});
    world.Step(kStep);
    ASSERT_EQ(world.BeganContacts().size(), 1u);
    EXPECT_EQ(world.BeganContacts()[0].b, enemy);
}

TEST(PhysicsWorldBodies, DisabledBodyTakesNoPartUntilEnabled) {
    PhysicsWorld world;
    const BodyId trigger = world.Create(BoxDesc(kPickUp, 1, BodyType::Static, true), {0, 0, 0});
    const BodyId enemy = world.Create(BoxDesc(kEnemy, 2, BodyType::Kinematic), {5, 0, 0});
    world.SetEnabled(enemy, false);
    world.SetTransform(enemy, {0.2f, 0, 0}, Quat{1, 0, 0, 0});  // moved while off, onto the trigger
    world.Step(kStep);
    EXPECT_TRUE(world.BeganContacts().empty());
    BodyHit hit;
    // The ray also passes through the trigger at the origin, but default queries skip triggers, so
    // only the enemy could give a hit.
    EXPECT_FALSE(world.Raycast({0.2f, 0, -5}, {0, 0, 1}, 10, Layers::kAllLayers, hit));
    std::array<BodyId, 4> out{};
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 1, Layers::GetMask("Enemy"), out), 0);

    // The pose set while the body was off is the one it comes back with, already on the trigger,
    // so the next step reports a begin.
    world.SetEnabled(enemy, true);
    world.Step(kStep);
    EXPECT_EQ(world.BeganContacts().size(), 1u);
    ASSERT_TRUE(world.Raycast({0.2f, 0, -5}, {0, 0, 1}, 10, Layers::kAllLayers, hit));
    EXPECT_EQ(hit.body, enemy);

    // Switching off while touching and on again is a fresh contact.
    world.SetEnabled(trigger, false);
    world.Step(kStep);
    // Ending a contact is not an event in this list; only beginnings are.
    EXPECT_TRUE(world.BeganContacts().empty());
    world.SetEnabled(trigger, true);
    world.Step(kStep);
    EXPECT_EQ(world.BeganContacts().size(), 1u);
}

TEST(PhysicsWorldBodies, StaleIdIsIgnoredEvenWhenItsSlotIsReused) {
    PhysicsWorld world;
    const BodyId old = world.Create(BoxDesc(kEnemy, 1, BodyType::Dynamic), {0, 0, 0});
    world.Destroy(old);
    const BodyId fresh = world.Create(BoxDesc(kEnemy, 2, BodyType::Kinematic), {0, 0, 0});
    // The rest of the test means something only if the slot was really reused, so it stops here
    // otherwise. The index being equal, the ids must differ in their other part for old to be
    // recognised as stale.
    ASSERT_EQ(fresh.index, old.index);
    EXPECT_FALSE(world.IsValid(old));
    // A default id and an index far beyond the bodies created are invalid too.
    EXPECT_FALSE(world.IsValid(BodyId{}));
    EXPECT_FALSE(world.IsValid(BodyId{999, 1}));

    // Each of these calls must leave the new body in the same slot untouched, including the second
    // Destroy, which would otherwise remove it. The checks on fresh below cover them.
    world.SetTransform(old, {9, 9, 9}, Quat{1, 0, 0, 0});
    world.SetEnabled(old, false);
    world.SetLayer(old, kGround);
    world.SetTrigger(old, true);
    world.SetShape(old, Shape::Sphere(5), {0, 0, 0});
    world.Destroy(old);
    // Reads through a stale id give neutral values, -1 for the layer and 0 for the user data, not
    // those of the slot's new owner.
    EXPECT_EQ(world.GetLayer(old), -1);
    EXPECT_EQ(world.UserData(old), 0u);

    EXPECT_TRUE(world.IsEnabled(fresh));
    EXPECT_EQ(world.GetLayer(fresh), kEnemy);
    EXPECT_FALSE(world.IsTrigger(fresh));
    EXPECT_EQ(world.GetTransform(fresh).position, Vec3(0, 0, 0));
    EXPECT_EQ(world.BodyCount(), 1);
    BodyHit hit;
    ASSERT_TRUE(world.Raycast({0, 0, -5}, {0, 0, 1}, 10, Layers::kAllLayers, hit));
    EXPECT_EQ(hit.body, fresh);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f) << "the stale SetShape must not have grown the new body";
}

TEST(PhysicsWorldBodies, ShapeChangeKeepsThePoseAndMovesTheSurface) {
    PhysicsWorld world;
    const BodyId body = world.Create(SphereDesc(0.5f, kEnemy), {0, 0, 0});
    // The vector shifts the shape within the body without moving the body itself. The sphere's
    // centre is now at y = 1, so the ray at that height meets it at z = -2, 8 from its start. Had
    // the shift been ignored, the distance would be about 8.27.
    world.SetShape(body, Shape::Sphere(2), {0, 1, 0});
    EXPECT_EQ(world.GetTransform(body).position, Vec3(0, 0, 0));
    BodyHit hit;
    ASSERT_TRUE(world.Raycast({0, 1, -10}, {0, 0, 1}, 20, Layers::kAllLayers, hit));
    EXPECT_NEAR(hit.distance, 8, 1e-3f);
}

TEST(PhysicsWorldBodies, CharacterOnGroundKeepsCommandedVelocityAndStaysUpright) {
    PhysicsWorld world;
    world.Create(GroundDesc(), {0, -0.5f, 0});  // top face at y = 0
    const BodyId character = world.Create(CharacterBody(0.5f, 2, kCharacter, 3), {0, 0.01f, 0});
    const Vec3 commanded{3, 0, 1};
    for (int i = 0; i < 150; ++i) {
        // Run as the game does: horizontal velocity commanded, vertical one kept.
        const Vec3 v = world.GetLinearVelocity(character);
        world.SetLinearVelocity(character, {commanded.x, v.y, commanded.z});
        world.Step(kStep);
        const Vec3 after = world.GetLinearVelocity(character);
        // The first six steps are left out, while the character drops the last 0.01 onto the
        // ground. From then on friction must not eat into the commanded speed.
        if (i > 5) {
            EXPECT_NEAR(after.x, commanded.x, 0.05f) << "step " << i;
            EXPECT_NEAR(after.z, commanded.z, 0.05f) << "step " << i;
        }
    }
    const Pose pose = world.GetTransform(character);
    EXPECT_NEAR(pose.position.y, 0, 0.05f) << "fell through or bounced off the ground";
    EXPECT_NEAR(pose.position.x, 3 * 150 * kStep, 0.5f);
    // The dot product with the identity is 1 when nothing has turned. The absolute value is needed
    // because a quaternion and its negative stand for the same rotation.
    EXPECT_NEAR(std::abs(glm::dot(pose.rotation, Quat{1, 0, 0, 0})), 1, 1e-4f) << "tipped over";
}

TEST(PhysicsWorldBodies, CharacterRunningIntoALowObstacleIsStoppedButNotTipped) {
    PhysicsWorld world;
    world.Create(GroundDesc(), {0, -0.5f, 0});
    // The box is 1 high against a character of 2, and sits 0.2 to one side, so the push comes low
    // and off centre, which would topple or spin a body free to rotate.
    world.Create(BoxDesc(Layers::NameToLayer("Obstacle"), 2, BodyType::Kinematic), {3, 0.5f, 0.2f});
    const BodyId character = world.Create(CharacterBody(0.5f, 2, kCharacter, 3), {0, 0.01f, 0});
    for (int i = 0; i < 100; ++i) {
        const Vec3 v = world.GetLinearVelocity(character);
        world.SetLinearVelocity(character, {5, v.y, 0});
        world.Step(kStep);
    }
    const Pose pose = world.GetTransform(character);
    // The box's face is at x = 2.5, so a capsule of radius 0.5 should stop near 2. Unhindered it
    // would reach 5 * 2 = 10.
    EXPECT_LT(pose.position.x, 2.6f) << "ran through the obstacle";
    EXPECT_NEAR(pose.position.y, 0, 0.05f);
    EXPECT_NEAR(std::abs(glm::dot(pose.rotation, Quat{1, 0, 0, 0})), 1, 1e-4f) << "tipped over";
}

// A grab runs the physics at its slow-motion floor, steps of 0.001 x 0.02 s. Resolving a character's slight
// overlap with the ground (or an enemy pressed against it) through its velocity would then take a speed of
// hundreds of units per second, kept once time runs again: the character would shoot off the board.
TEST(PhysicsWorldBodies, TinyStepsOfSlowMotionNeverLaunchACharacterOffTheGround) {
    PhysicsWorld world;
    world.Create(GroundDesc(), {0, -0.5f, 0});
    const BodyId character =
        world.Create(CharacterBody(0.35f, 1.6f, kCharacter, 3), {0, -0.02f, 0});  // sunk in
    // Its near face is at x = 0.3 while the capsule reaches 0.35, so the two overlap by 0.05 from
    // the side, on top of the 0.02 sunk into the ground.
    const BodyId pressing = world.Create(BoxDesc(kEnemy, 4, BodyType::Kinematic), {0.8f, 0.5f, 0});
    // Clearing 0.02 within one tiny step of 0.00002 s would take 1000 units per second. The middle
    // run at normal length checks the return from slow motion, and the last one the entry into it
    // from a settled state.
    for (const float step : {0.001f * kStep, kStep, 0.001f * kStep}) {
        for (int i = 0; i < 400; ++i) {
            world.SetLinearVelocity(character, {0, world.GetLinearVelocity(character).y, 0});
            world.Step(step);
            // Checked after each step, and as a full length, because the sideways speed is reset
            // to zero before the next step and a short burst would otherwise go unseen.
            ASSERT_LT(glm::length(world.GetLinearVelocity(character)), 2.f)
                << "step length " << step << ", step " << i;
        }
    }
    // No velocity is set here, so any speed left over from the slow steps has 2 s to carry the
    // character away before its height is checked.
    for (int i = 0; i < 100; ++i) world.Step(kStep);  // time runs again
    EXPECT_NEAR(world.GetTransform(character).position.y, 0, 0.05f);
    (void)pressing;
}

}  // namespace
}  // namespace pf
