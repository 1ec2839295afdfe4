// Colliders and rigid bodies on scene objects: bodies follow their objects, triggers reach both sides,
// rays and overlaps answer with colliders.
#include "platform/physics.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "common/field_text.h"
#include "platform/engine.h"

namespace pf {
namespace {

constexpr float kDt = 0.02f;  // one physics step per frame
const int kEnemy = Layers::NameToLayer("Enemy");
const int kCharacter = Layers::NameToLayer("Character");
const int kGround = Layers::NameToLayer("Ground");

// Hears trigger contacts of its object.
class Recorder : public Component {
public:
    Recorder() { moments = 0; }
    // A second contact with the same collider is appended again, so the size counts contact starts
    // and not distinct colliders.
    std::vector<Ref<Collider>> others;
    std::function<void(Collider&)> onEnter;
    void OnTriggerEnter(Collider& other) override {
        // The contact is recorded before the hook runs, so a hook that switches objects off still
        // leaves its own call counted.
        others.push_back(&other);
        if (onEnter) onEnter(other);
    }
};

// How an enemy is backed: Static adds no Rigidbody at all, Kinematic adds one with isKinematic
// set.
enum class Mover { Static, Kinematic };

// Gives each test an engine of its own, with helpers that build typical objects in its scene. The
// helpers only set objects up; a test calls Frames afterwards so that the physics sees them.
struct PhysicsTest : ::testing::Test {
    Engine engine;
    // Refers into engine, so it has to stay declared after it: members are initialised in the
    // order of declaration.
    Scene& scene = engine.scene;

    // Runs whole engine steps of kDt. Fifty frames make one second, which the distances expected
    // in the motion tests rest on.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }

    BoxCollider& Box(const char* name, Vec3 at, Vec3 size, int layer = 0, bool trigger = false) {
        GameObject& go = scene.CreateObject(name);
        go.SetLayer(layer);
        go.transform().SetPosition(at);
        auto& box = go.AddComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        // The fields above were written after the component was added, so the shape has to be
        // rebuilt from them.
        box.RefreshShape();
        return box;
    }

    // A slab one unit thick centred at y = -0.5, so its top face lies at y = 0, where characters
    // stand.
    BoxCollider& Ground() { return Box("ground", {0, -0.5f, 0}, {40, 1, 40}, kGround); }

    // A character as the templates make it: a capsule standing on its position, on a dynamic body.
    Rigidbody& Character(Vec3 at) {
        GameObject& go = scene.CreateObject("character");
        go.SetLayer(kCharacter);
        go.SetTag("Character");
        go.transform().SetPosition(at);
        auto& capsule = go.AddComponent<CapsuleCollider>();
        capsule.radius = 0.4f;
        capsule.height = 1.8f;
        // Half of the height 1.8, which puts the lower end of the capsule at the object's
        // position, its feet.
        capsule.center = {0, 0.9f, 0};
        capsule.RefreshShape();
        go.AddComponent<Recorder>();
        // The body is what tests mostly steer, so it is returned; they reach the object, the
        // Recorder and the capsule through it.
        return go.AddComponent<Rigidbody>();
    }

    // An enemy as the pools make it: moved by its transform, with a trigger sphere that meets characters.
    GameObject& Enemy(Vec3 at, Mover mover) {
        GameObject& go = scene.CreateObject("enemy");
        go.SetLayer(kEnemy);
        go.SetTag("Enemy");
        go.transform().SetPosition(at);
        if (mover == Mover::Kinematic) go.AddComponent<Rigidbody>().isKinematic = true;
        auto& sphere = go.AddComponent<SphereCollider>();
        sphere.isTrigger = true;
        sphere.radius = 0.6f;
        // Level with the middle of a character's capsule, so on flat ground only the horizontal
        // distance counts: radius 0.6 plus the capsule's 0.4 makes them touch when closer than
        // 1.0.
        sphere.center = {0, 0.9f, 0};
        sphere.RefreshShape();
        go.AddComponent<Recorder>();
        return go;
    }
};

// Runs the same contact story once per Mover, since an enemy must be heard both with and without a
// Rigidbody of its own.
struct TriggerTest : PhysicsTest, ::testing::WithParamInterface<Mover> {};

TEST_P(TriggerTest, ContactStartReachesBothObjectsOnceWithTheOtherCollider) {
    Ground();
    Rigidbody& character = Character({0, 0, 0});
    // Without gravity the character stays exactly where it was put, so only the enemy's moves can
    // start a contact.
    character.useGravity = false;
    GameObject& enemy = Enemy({5, 0, 0}, GetParam());
    auto& heardByCharacter = *character.GetComponent<Recorder>();
    auto& heardByEnemy = *enemy.GetComponent<Recorder>();
    Frames(3);
    EXPECT_TRUE(heardByCharacter.others.empty());

    // Walk the enemy in by its transform, as an agent would, and let it stand there.
    for (int i = 0; i < 20; ++i) {
        enemy.transform().Translate({-0.25f, 0, 0});
        Frames(1);
    }
    Frames(10);
    // These are ASSERTs because the element accesses below would be out of bounds on an empty
    // list.
    ASSERT_EQ(heardByCharacter.others.size(), 1u);
    ASSERT_EQ(heardByEnemy.others.size(), 1u);
    EXPECT_EQ(heardByCharacter.others[0].Get(), enemy.GetComponent<SphereCollider>());
    EXPECT_EQ(heardByEnemy.others[0].Get(), character.GetComponent<CapsuleCollider>());

    // Leaving and coming back is a second contact start.
    enemy.transform().SetPosition({5, 0, 0});
    // The frames in between let the physics see the two apart. Without them the enemy would jump
    // from one touching place to another and no new contact would start.
    Frames(2);
    enemy.transform().SetPosition({0.5f, 0, 0});
    Frames(2);
    EXPECT_EQ(heardByCharacter.others.size(), 2u);
    EXPECT_EQ(heardByEnemy.others.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(EnemyBody, TriggerTest, ::testing::Values(Mover::Static, Mover::Kinematic));

TEST_F(PhysicsTest, ContactsGoToEveryEnabledComponentOfTheObject) {
    Rigidbody& character = Character({0, 0, 0});
    character.useGravity = false;
    auto& second = character.gameObject().AddComponent<Recorder>();
    auto& switchedOff = character.gameObject().AddComponent<Recorder>();
    // Switched off before the enemy exists, so the contact cannot slip in first.
    switchedOff.SetEnabled(false);
    Frames(1);
    // Created already within the reach of 1.0, so appearing on top of the character counts as a
    // contact start too.
    Enemy({0.3f, 0, 0}, Mover::Static);
    Frames(2);
    EXPECT_EQ(character.GetComponent<Recorder>()->others.size(), 1u);
    EXPECT_EQ(second.others.size(), 1u);
    EXPECT_TRUE(switchedOff.others.empty());
}

TEST_F(PhysicsTest, AHandlerThatDeactivatesTheOtherSideStopsDeliveryToIt) {
    // A pick-up collected by the character goes back to its pool inside the character's handler.
    Rigidbody& character = Character({0, 0, 0});
    character.useGravity = false;
    GameObject& pickUp = Enemy({5, 0, 0}, Mover::Static);
    auto& heardByCharacter = *character.GetComponent<Recorder>();
    auto& heardByPickUp = *pickUp.GetComponent<Recorder>();
    // Each handler switches off the other side, so whichever is called first must keep the second
    // from being called.
    heardByCharacter.onEnter = [](Collider& other) { other.gameObject().SetActive(false); };
    heardByPickUp.onEnter = [&](Collider&) { character.gameObject().SetActive(false); };
    Frames(1);
    pickUp.transform().SetPosition({0.3f, 0, 0});
    Frames(2);
    // The sum is checked because the order of delivery is left open: 1 + 0 and 0 + 1 are both
    // right, while 2 would mean an inactive object was still told.
    EXPECT_EQ(heardByCharacter.others.size() + heardByPickUp.others.size(), 1u);
}

// The ways an enemy can be taken out of the physics: its collider alone, its own object, or an
// object above it in the hierarchy.
enum class Off { ColliderDisabled, ObjectInactive, ParentInactive };

// Runs the test below once for each way of switching off, all of which must look the same from
// outside.
struct SwitchedOffTest : PhysicsTest, ::testing::WithParamInterface<Off> {};

TEST_P(SwitchedOffTest, GetsNoContactsAndIsNotHitUntilSwitchedBackOn) {
    Rigidbody& character = Character({0, 0, 0});
    character.useGravity = false;
    GameObject& parent = scene.CreateObject("pool");
    GameObject& enemy = Enemy({5, 0, 0}, Mover::Static);
    enemy.transform().SetParent(&parent.transform());
    // Applies the way under test in either direction, so the body of the test need not know which
    // one it is.
    auto switchOn = [&](bool on) {
        switch (GetParam()) {
            case Off::ColliderDisabled:
                enemy.GetComponent<SphereCollider>()->SetEnabled(on);
                break;
            case Off::ObjectInactive:
                enemy.SetActive(on);
                break;
            case Off::ParentInactive:
                parent.SetActive(on);
                break;
        }
    };
    // The enemy's sphere is a trigger, so queries are told to see triggers for this one ray and
    // set back before returning. The ray comes from x = 10 at the height of the sphere's centre
    // and meets the enemy before the character. With the enemy off it goes on to the character's
    // capsule, which is why the transform is compared and a plain hit is not enough.
    auto rayHitsEnemy = [&] {
        Physics::SetQueriesHitTriggers(true);
        RaycastHit hit;
        const bool any = Physics::Raycast({10, 0.9f, 0}, {-1, 0, 0}, hit);
        Physics::SetQueriesHitTriggers(false);
        return any && hit.transform.Get() == &enemy.transform();
    };
    Frames(1);
    ASSERT_TRUE(rayHitsEnemy());

    switchOn(false);
    // Moved while off to a place well inside the reach of 1.0, so a body that was still active
    // would be noticed by both recorders.
    enemy.transform().SetPosition({0.3f, 0, 0});
    Frames(3);
    EXPECT_FALSE(rayHitsEnemy());
    EXPECT_TRUE(character.GetComponent<Recorder>()->others.empty());
    EXPECT_TRUE(enemy.GetComponent<Recorder>()->others.empty());

    // Back on where it was moved meanwhile: it is there for rays and touches the character.
    switchOn(true);
    Frames(2);
    EXPECT_TRUE(rayHitsEnemy());
    EXPECT_EQ(character.GetComponent<Recorder>()->others.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ways, SwitchedOffTest,
                         ::testing::Values(Off::ColliderDisabled, Off::ObjectInactive, Off::ParentInactive));

// Boxes of size 1 centred at x = -3 and x = 3; from x = -10 the first face is at -3.5, hence a
// distance of 6.5 and a normal pointing back along the ray.
TEST_F(PhysicsTest, RayHitsTheFirstColliderAndItsRefsEmptyOnceItIsDestroyed) {
    BoxCollider& near = Box("near", {-3, 0, 0}, {1, 1, 1}, kEnemy);
    BoxCollider& far = Box("far", {3, 0, 0}, {1, 1, 1}, kEnemy);
    Frames(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-10, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider.Get(), &near);
    EXPECT_EQ(hit.transform.Get(), &near.transform());
    EXPECT_NEAR(hit.distance, 6.5f, 1e-3f);
    EXPECT_NEAR(hit.point.x, -3.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.f, 1e-3f);

    scene.Destroy(near.gameObject());
    // The refs are looked at after a frame, once the destruction has gone through.
    Frames(1);
    EXPECT_FALSE(hit.collider);
    EXPECT_FALSE(hit.transform);
    // A new hit is used for the second ray, so the refs found empty above were emptied by the
    // destruction and not by a later query writing over them.
    RaycastHit next;
    ASSERT_TRUE(Physics::Raycast({-10, 0, 0}, {1, 0, 0}, next));
    EXPECT_EQ(next.collider.Get(), &far);
}

TEST_F(PhysicsTest, RaysKeepToTheirMaskLengthAndSkipTriggersUnlessAsked) {
    // Seen from x = -10 the near faces lie at 4.5 for the ignored box, 6.5 for the trigger and 9.5
    // for the enemy. Each case lets the ray pass some of them, and the length of 9 ends just short
    // of the enemy.
    Box("enemy", {0, 0, 0}, {1, 1, 1}, kEnemy);
    Box("pickUp", {-3, 0, 0}, {1, 1, 1}, 0, true);
    Box("ignored", {-5, 0, 0}, {1, 1, 1}, Layers::NameToLayer("Ignore Raycast"));
    Frames(1);
    struct Case {
        const char* what;
        float maxDistance;
        uint32_t mask;
        bool hitTriggers;
        const char* expected;  // nullptr: no hit
    };
    const Case cases[] = {
        {"default layers pass the ignored box and the trigger", Physics::kInfinity,
         Layers::kDefaultRaycastLayers, false, "enemy"},
        {"every layer", Physics::kInfinity, Layers::kAllLayers, false, "ignored"},
        {"triggers seen when asked", Physics::kInfinity, Layers::kDefaultRaycastLayers, true, "pickUp"},
        {"too short", 9.f, Layers::kDefaultRaycastLayers, false, nullptr},
        {"other layers only", Physics::kInfinity, Layers::GetMask("Character", "Ground"), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for every case, since the setting stays in force from one query to the next.
        Physics::SetQueriesHitTriggers(c.hitTriggers);
        RaycastHit hit;
        const bool any = Physics::Raycast({-10, 0, 0}, {1, 0, 0}, hit, c.maxDistance, c.mask);
        ASSERT_EQ(any, c.expected != nullptr);
        if (any) {
            EXPECT_EQ(hit.transform->gameObject().name(), c.expected);
        }
    }
}

TEST_F(PhysicsTest, ALayerChangeAtRunTimeReachesTheBody) {
    BoxCollider& box = Box("enemy", {0, 0, 0}, {1, 1, 1}, 0);
    const uint32_t enemies = Layers::GetMask("Enemy");
    Frames(1);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({-10, 0, 0}, {1, 0, 0}, hit, Physics::kInfinity, enemies));
    box.gameObject().SetLayer(kEnemy);
    // The new layer is looked for after a frame, when the body has been brought in line with its
    // object.
    Frames(1);
    EXPECT_TRUE(Physics::Raycast({-10, 0, 0}, {1, 0, 0}, hit, Physics::kInfinity, enemies));
}

TEST_F(PhysicsTest, ShapesTakeTheObjectScaleAndFollowItsMoves) {
    GameObject& parent = scene.CreateObject("stage");
    parent.transform().SetLocalScale({4, 4, 4});
    BoxCollider& box = Box("wall", {0, 0, 0}, {1, 1, 1});
    // With false the child keeps its local values instead of its place and size in the world, so
    // the parent's scale of 4 makes the unit box 4 wide and puts its face at x = -2.
    box.transform().SetParent(&parent.transform(), false);
    // The scale came in with the new parent, after Box had already built the shape, so it has to
    // be built again.
    box.RefreshShape();
    Frames(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-10, 0, 0}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.point.x, -2.f, 1e-3f);

    // The parent carries the child along; the body follows at the next step.
    parent.transform().SetPosition({0, 0, 20});
    EXPECT_TRUE(Physics::Raycast({-10, 0, 0}, {1, 0, 0}, hit));  // not yet: queries see the last step
    Frames(1);
    EXPECT_FALSE(Physics::Raycast({-10, 0, 0}, {1, 0, 0}, hit));
    ASSERT_TRUE(Physics::Raycast({-10, 0, 20}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider.Get(), &box);
}

// The query reaches 3 units: the body starts at 0.5 and the trigger at 1.5, while the far box
// starts at 9.5. The ground is in reach as well and is kept out by the mask alone. Triggers are
// found here without asking for them.
TEST_F(PhysicsTest, OverlapSphereFindsCollidersAndTriggersOnTheMask) {
    Box("enemyBody", {1, 0, 0}, {1, 1, 1}, kEnemy);
    Box("enemyTrigger", {0, 0, 2}, {1, 1, 1}, kEnemy, true);
    Box("farEnemy", {10, 0, 0}, {1, 1, 1}, kEnemy);
    Box("ground", {0, -1, 0}, {10, 1, 10}, kGround);
    Frames(1);
    std::array<Collider*, 8> found{};
    const int n = Physics::OverlapSphere({0, 0, 0}, 3.f, found, Layers::GetMask("Enemy"));
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(found[size_t(i)]->gameObject().name());
    // Sorted because the order in which an overlap lists its colliders is not part of what is
    // promised.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"enemyBody", "enemyTrigger"}));
    std::array<Collider*, 1> one{};
    // Several colliders are in reach, but the result is capped by the buffer: it is the number
    // written, not the number found.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 3.f, one), 1);
}

TEST_F(PhysicsTest, QueriesWithoutAnyColliderFindNothing) {
    RaycastHit hit;
    // Filled with a value beforehand to show that a ray without a hit clears the result rather
    // than leaving old data in it.
    hit.distance = 5;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.distance, 0.f);
    std::array<Collider*, 4> found{};
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 10.f, found), 0);
    // No collider was ever made, so the system does not exist yet. Queries must answer without it
    // and must not create it.
    EXPECT_EQ(engine.Find<PhysicsSystem>(), nullptr);
}

TEST_F(PhysicsTest, CharacterRunsAtTheVelocitySetAndStaysUpright) {
    Ground();
    Rigidbody& rb = Character({0, 0.01f, 0});
    Transform& t = rb.transform();
    Frames(10);  // settle on the ground
    for (int i = 0; i < 50; ++i) {
        const Vec3 v = rb.velocity();
        // Only the horizontal part is commanded. The vertical speed is read back and kept, so that
        // gravity and the ground go on deciding it.
        rb.SetVelocity({3, v.y, 0});
        // The transform is written on every frame while the body is moving; the turn must be taken
        // over without costing any of the distance checked below.
        t.SetRotation(QuatFromEuler({0, 90, 0}));  // faces its run, as the game turns it
        Frames(1);
    }
    EXPECT_NEAR(t.position().x, 3.f, 0.1f);  // one second at 3 units per second
    EXPECT_NEAR(t.position().y, 0.f, 0.05f);
    EXPECT_NEAR(t.position().z, 0.f, 1e-3f);
    EXPECT_NEAR(glm::dot(t.up(), kUp), 1.f, 1e-4f);
    // A yaw of 90 degrees turns forward onto the positive x axis, the direction of the run.
    EXPECT_NEAR(glm::dot(t.forward(), kRight), 1.f, 1e-4f);
    EXPECT_NEAR(rb.velocity().x, 3.f, 1e-3f);

    // Zero velocity stops it where it is.
    rb.SetVelocity({0, 0, 0});
    const Vec3 stopped = t.position();
    Frames(20);
    EXPECT_NEAR(glm::distance(t.position(), stopped), 0.f, 0.02f);
}

// There is no ground here, and the characters are 5 apart so that they cannot touch. After one
// second of fall the first is near 10 - 4.9 = 5.1, under the limit of 6.
TEST_F(PhysicsTest, GravityPullsRigidBodiesThatUseItOnly) {
    Rigidbody& falling = Character({0, 10, 0});
    Rigidbody& floating = Character({5, 10, 0});
    floating.useGravity = false;
    Frames(50);
    EXPECT_LT(falling.transform().position().y, 6.f);  // about 4.9 units in a second
    EXPECT_NEAR(floating.transform().position().y, 10.f, 1e-3f);
}

TEST_F(PhysicsTest, DynamicBodyMovedByItsTransformIsTeleported) {
    Ground();
    Rigidbody& rb = Character({0, 0.01f, 0});
    Frames(5);
    rb.transform().SetPosition({7, 0.01f, -2});  // the level placing its characters
    Frames(5);
    EXPECT_NEAR(rb.transform().position().x, 7.f, 1e-3f);
    EXPECT_NEAR(rb.transform().position().z, -2.f, 1e-3f);
}

TEST_F(PhysicsTest, KinematicOrDisabledRigidBodiesLetTheTransformLead) {
    Ground();
    Rigidbody& rb = Character({0, 3, 0});
    rb.isKinematic = true;
    // Off and on again, because changing isKinematic alone does not reach a body that is already
    // running.
    rb.SetEnabled(false);
    rb.SetEnabled(true);  // fields take effect on enable
    rb.SetVelocity({5, 0, 0});
    Frames(20);
    // Compared exactly: while the transform leads, the physics must not write to it, not even a
    // rounding error.
    EXPECT_EQ(rb.transform().position(), Vec3(0, 3, 0));
    EXPECT_EQ(rb.velocity(), Vec3(5, 0, 0));  // kept, not used

    // Dynamic again: it starts with the velocity asked for while it was not.
    rb.isKinematic = false;
    rb.useGravity = false;
    rb.SetEnabled(false);
    rb.SetEnabled(true);
    Frames(10);
    // Ten frames are 0.2 seconds, and at 5 units per second that is 1 unit.
    EXPECT_NEAR(rb.transform().position().x, 1.f, 1e-3f);
}

TEST_F(PhysicsTest, OnlyOneColliderOfARigidBodyCarriesIt) {
    // A solid capsule and a trigger sphere on one dynamic object: the solid one moves it, the trigger
    // follows, and the two never push each other apart.
    Rigidbody& rb = Character({0, 0, 0});
    rb.useGravity = false;
    auto& reach = rb.gameObject().AddComponent<SphereCollider>();
    reach.isTrigger = true;
    reach.radius = 1.f;
    reach.RefreshShape();
    // Fifty frames at 2 units per second should give x = 2. A push between the two overlapping
    // colliders would show up as a different x or y.
    rb.SetVelocity({2, 0, 0});
    Frames(50);
    EXPECT_NEAR(rb.transform().position().x, 2.f, 1e-2f);
    EXPECT_NEAR(rb.transform().position().y, 0.f, 1e-3f);
    // With triggers seen, the sphere could be hit as well, but it is centred on the feet and its
    // top is at y = 1, so the ray from above meets the capsule first.
    Physics::SetQueriesHitTriggers(true);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({2, 10, 0}, {0, -1, 0}, hit));
    Physics::SetQueriesHitTriggers(false);
    EXPECT_NEAR(hit.point.y, 1.8f, 1e-3f);  // the capsule's top, carried along

    // Switching the capsule off hands the body over to the trigger, still moving.
    rb.GetComponent<CapsuleCollider>()->SetEnabled(false);
    // The velocity is given again after the handover; 25 frames at 2 units per second then add 1
    // to the 2 already travelled.
    rb.SetVelocity({2, 0, 0});
    Frames(25);
    EXPECT_NEAR(rb.transform().position().x, 3.f, 2e-2f);
}

// Authored fields, as the content loader reads them from a template.
std::vector<std::string> ReadComponent(Component& c, const char* json) {
    RegisterPhysicsTypes();
    return testing::ReadComponentText(c, json, "enemy.json");
}

TEST_F(PhysicsTest, CollidersAndRigidBodiesReadTheirAuthoredFields) {
    // An object made for construction does not take part until Awaken, so its components can be
    // filled from text first and need no RefreshShape afterwards.
    GameObject& go = scene.CreateObjectForConstruction("enemy");
    auto& capsule = go.AddComponent<CapsuleCollider>();
    auto& rb = go.AddComponent<Rigidbody>();
    EXPECT_TRUE(
        ReadComponent(capsule, R"({"isTrigger": true, "center": [0, 1, 0], "radius": 0.4, "height": 1.8})")
            .empty());
    EXPECT_TRUE(ReadComponent(rb, R"({"isKinematic": true, "useGravity": false, "mass": 2})").empty());
    EXPECT_TRUE(capsule.isTrigger);
    EXPECT_EQ(capsule.center, Vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(capsule.radius, 0.4f);
    EXPECT_FLOAT_EQ(capsule.height, 1.8f);
    EXPECT_TRUE(rb.isKinematic);
    EXPECT_FALSE(rb.useGravity);
    EXPECT_FLOAT_EQ(rb.mass, 2.f);

    // Bad values are refused with the field named, and the construction default stays.
    auto& box = go.AddComponent<BoxCollider>();
    const auto errors = ReadComponent(box, R"({"size": [1, 0, 1], "friction": 1})");
    // One error for the zero in the second element of size, named by its index as /size/1, and one
    // for a field that BoxCollider does not have. Reading goes on after the first error.
    ASSERT_EQ(errors.size(), 2u);
    const std::string all = errors[0] + "\n" + errors[1];
    EXPECT_NE(all.find("enemy.json: /size/1"), std::string::npos) << all;
    EXPECT_NE(all.find("enemy.json: /friction"), std::string::npos) << all;
    EXPECT_EQ(box.size, Vec3(1, 1, 1));
    // Looking a type up by name and by its C++ type must lead to the same entry.
    EXPECT_EQ(TypeRegistry::FindByName("SphereCollider"), TypeRegistry::Find(typeid(SphereCollider)));

    // Awakened with those fields, the body is a kinematic trigger of that size.
    go.SetLayer(kEnemy);
    go.transform().SetPosition({0, 0, 0});
    scene.Awaken(go);
    Frames(1);
    Physics::SetQueriesHitTriggers(true);
    RaycastHit hit;
    // The object also carries the box of size 1 from above, but its top is at 0.5, so the ray
    // meets the capsule first.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 1.9f, 1e-3f);  // center 1 plus half the height
}

}  // namespace
}  // namespace pf
