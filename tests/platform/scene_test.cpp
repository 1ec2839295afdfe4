/*
 * Tests when and in which order a scene runs the moments of its components, and what happens to
 * objects queued for destruction. Probe components write a line per moment to a shared log, and
 * tests compare the whole log, so an extra or misplaced call fails as well. Destroy only queues an
 * object: lookups stop finding it at once, while its moments and the emptying of references wait
 * for the flush at the end of a frame. The remaining tests cover transforms, exact rotation bits,
 * sibling order, and the release of an object at program exit.
 */
#include "platform/scene.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace pf {
namespace {

// Points at the running fixture's log and is null otherwise. Say then drops its line, so nothing
// is recorded after TearDown, when the engine is destroyed.
std::vector<std::string>* gLog = nullptr;

// Records each moment as id:moment, for example a:Awake, so that lines from several objects can be
// told apart in one log.
class Probe : public Component {
public:
    explicit Probe(std::string name) : id(std::move(name)) {}
    std::string id;
    void Say(const char* what) {
        if (gLog) gLog->push_back(id + ":" + what);
    }
    void Awake() override { Say("Awake"); }
    void OnEnable() override { Say("OnEnable"); }
    void Start() override { Say("Start"); }
    void Update() override { Say("Update"); }
    void OnDisable() override { Say("OnDisable"); }
    void OnDestroy() override { Say("OnDestroy"); }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { gLog = &log; }
    void TearDown() override { gLog = nullptr; }
    Probe& AddProbe(GameObject& go, std::string id) { return go.AddComponent<Probe>(std::move(id)); }
    std::vector<std::string> log;
    Engine engine;
    // Refers into engine, which must therefore stay declared above it.
    Scene& scene = engine.scene;
};

TEST_F(SceneTest, RefsReadEmptyOnlyAfterTheDeferredDestroyIsFlushed) {
    GameObject& go = scene.CreateObject("a");
    auto& probe = AddProbe(go, "a");
    // References to the object, to a component and to its transform must all empty together,
    // though just the object is destroyed by name.
    Ref<GameObject> goRef(go);
    Ref<Probe> probeRef(probe);
    Ref<Transform> tRef(go.transform());
    scene.Destroy(go);
    EXPECT_TRUE(goRef) << "destroy waits for the end of the frame";
    engine.Step();
    EXPECT_FALSE(goRef);
    EXPECT_FALSE(probeRef);
    EXPECT_FALSE(tRef);
    EXPECT_EQ(goRef.Get(), nullptr);
    // A new object reusing the slot must not revive the old reference.
    GameObject& other = scene.CreateObject("b");
    EXPECT_FALSE(goRef);
    EXPECT_TRUE(Ref<GameObject>(other));
}

TEST_F(SceneTest, DestroyingAParentTakesItsChildrenAndTheirRefs) {
    GameObject& parent = scene.CreateObject("p");
    GameObject& child = scene.CreateObject("c", &parent.transform());
    Ref<GameObject> childRef(child);
    Ref<Probe> probe(AddProbe(child, "c"));
    engine.Step();
    scene.Destroy(parent);
    // Cleared after Destroy and before the flush: if Destroy ran the moments itself, their lines
    // would be lost here and the last check would fail.
    log.clear();
    // Called directly instead of through a frame, so no Update line can get into the log.
    scene.FlushDestroyed();
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(probe);
    EXPECT_EQ(log, (std::vector<std::string>{"c:OnDisable", "c:OnDestroy"}));
}

// Within the frame of Destroy(parent) the whole tree is already gone for every lookup, children included,
// and anything added to it or moved under it meanwhile goes with it; the moments still wait for the flush.
class Marker : public Component {};

TEST_F(SceneTest, DestroyingAParentHidesItsWholeTreeFromLookupsInTheSameFrame) {
    GameObject& parent = scene.CreateObject("p");
    GameObject& child = scene.CreateObject("c", &parent.transform());
    GameObject& grandchild = scene.CreateObject("g", &child.transform());
    GameObject& stray = scene.CreateObject("s");
    Marker& marker = grandchild.AddComponent<Marker>();
    AddProbe(child, "c");
    engine.Step();
    log.clear();

    scene.Destroy(parent);
    // Adding to a tree that is already queued still works, but the newcomer is queued with it.
    GameObject& late = scene.CreateObject("late", &grandchild.transform());
    stray.transform().SetParent(&child.transform(), false);
    Marker& added = child.AddComponent<Marker>();
    for (GameObject* go : {&parent, &child, &grandchild, &stray, &late}) {
        EXPECT_TRUE(go->IsDestroyQueued()) << go->name();
        EXPECT_EQ(scene.Find(go->name()), nullptr) << go->name();
    }
    EXPECT_TRUE(marker.IsDestroyQueued());
    EXPECT_TRUE(added.IsDestroyQueued());
    EXPECT_EQ(grandchild.GetComponent<Marker>(), nullptr);
    EXPECT_EQ(child.GetComponent<Marker>(), nullptr);
    // Passing true includes inactive objects, so an empty answer means that queued ones are
    // skipped and not merely treated as inactive.
    EXPECT_EQ(scene.FindObjectOfType<Marker>(true), nullptr);
    EXPECT_EQ(parent.GetComponentInChildren<Marker>(true), nullptr);
    EXPECT_TRUE(log.empty()) << "the moments wait for the flush";

    Ref<GameObject> strayRef(stray), lateRef(late);
    engine.Step();
    EXPECT_FALSE(strayRef);
    EXPECT_FALSE(lateRef);
    // Only the child carries a Probe. There is no c:Update although a whole frame ran, so a queued
    // object is not updated in the frame that flushes it.
    EXPECT_EQ(log, (std::vector<std::string>{"c:OnDisable", "c:OnDestroy"}));
}

// A child taken out of a tree queued for destruction was destroyed with it: it stays unfound and goes at
// the flush, on its own.
TEST_F(SceneTest, AChildMovedOutOfADestroyedTreeGoesAtTheFlushAllTheSame) {
    GameObject& parent = scene.CreateObject("p");
    GameObject& child = scene.CreateObject("c", &parent.transform());
    GameObject& keeper = scene.CreateObject("k");
    Ref<GameObject> childRef(child), keeperRef(keeper);
    engine.Step();
    scene.Destroy(parent);
    // The new parent is not queued. The child keeps its queued state through the move and does not
    // pass it on to the keeper.
    child.transform().SetParent(&keeper.transform(), false);
    EXPECT_TRUE(child.IsDestroyQueued());
    EXPECT_EQ(scene.Find("c"), nullptr);
    engine.Step();
    EXPECT_FALSE(childRef);
    ASSERT_TRUE(keeperRef);
    EXPECT_EQ(keeper.transform().childCount(), 0);
}

TEST_F(SceneTest, LifecycleOrderAcrossFrames) {
    GameObject& go = scene.CreateObject("a");
    AddProbe(go, "a");
    // Awake and OnEnable run inside AddComponent, while Start waits for the first frame and comes
    // once, just before the first Update.
    EXPECT_EQ(log, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
    engine.Step();
    engine.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:Update"}));
    log.clear();
    go.SetActive(false);
    engine.Step();
    go.SetActive(true);
    // The frame spent inactive leaves no Update, and activating again repeats OnEnable but not
    // Awake.
    EXPECT_EQ(log, (std::vector<std::string>{"a:OnDisable", "a:OnEnable"}));
}

TEST_F(SceneTest, InactiveObjectAwakensOnFirstActivationAndStartsBeforeItsFirstUpdate) {
    GameObject& parent = scene.CreateObject("p");
    parent.SetActive(false);
    GameObject& child = scene.CreateObject("c", &parent.transform());
    AddProbe(child, "c");
    EXPECT_TRUE(log.empty());
    // The child's own flag is still set; it is the parent's that makes it inactive in the
    // hierarchy.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());
    engine.Step();
    EXPECT_TRUE(log.empty()) << "nothing runs below an inactive parent";
    parent.SetActive(true);
    engine.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"c:Awake", "c:OnEnable", "c:Start", "c:Update"}));
}

TEST_F(SceneTest, ActivationPropagatesParentFirst) {
    GameObject& parent = scene.CreateObject("p");
    AddProbe(parent, "p");
    GameObject& child = scene.CreateObject("c", &parent.transform());
    AddProbe(child, "c");
    GameObject& hidden = scene.CreateObject("h", &parent.transform());
    AddProbe(hidden, "h");
    // Switched off by its own flag before the log is cleared, so it stays silent in both checks:
    // activating the parent does not activate a child that is off by itself.
    hidden.SetActive(false);
    log.clear();
    parent.SetActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"p:OnDisable", "c:OnDisable"}));
    log.clear();
    parent.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"p:OnEnable", "c:OnEnable"}));
}

TEST_F(SceneTest, DisabledComponentGetsNoUpdateAndComponentDestroyLeavesTheObject) {
    GameObject& go = scene.CreateObject("a");
    auto& p = AddProbe(go, "a");
    engine.Step();
    log.clear();
    p.SetEnabled(false);
    engine.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"a:OnDisable"}));
    Ref<Probe> ref(p);
    // Destroying a component is also deferred to the flush, and takes the component but not its
    // object.
    scene.Destroy(p);
    engine.Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(go.GetComponent<Probe>(), nullptr);
    EXPECT_TRUE(Ref<GameObject>(go));
}

TEST_F(SceneTest, FindsComponentsOnChildrenAndInTheScene) {
    GameObject& root = scene.CreateObject("root");
    GameObject& a = scene.CreateObject("a", &root.transform());
    GameObject& b = scene.CreateObject("b", &a.transform());
    auto& pb = AddProbe(b, "b");
    EXPECT_EQ(root.GetComponentInChildren<Probe>(), &pb);
    // The path is followed child by child from this transform, and one missing name makes the
    // whole answer null.
    EXPECT_EQ(root.transform().Find("a/b"), &b.transform());
    EXPECT_EQ(root.transform().Find("a/x"), nullptr);
    // Switches off b as well, through the hierarchy, so the searches below find its Probe only
    // when asked to include inactive objects.
    a.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<Probe>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Probe>(true), &pb);
    EXPECT_EQ(scene.FindObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(scene.FindObjectOfType<Probe>(true), &pb);
}

TEST_F(SceneTest, ConstructionHoldsMomentsUntilAwaken) {
    // Objects made this way hold back their moments, so a whole tree can be put together before
    // any of its code runs.
    GameObject& root = scene.CreateObjectForConstruction("t");
    GameObject& child = scene.CreateObjectForConstruction("c", &root.transform());
    AddProbe(root, "t");
    AddProbe(child, "c");
    EXPECT_TRUE(log.empty());
    scene.Awaken(root);
    // The parent gets both its moments before the child gets Awake; it is not all Awake calls
    // first and then all OnEnable calls.
    EXPECT_EQ(log, (std::vector<std::string>{"t:Awake", "t:OnEnable", "c:Awake", "c:OnEnable"}));
}

TEST_F(SceneTest, DestroyFromOnDestroyIsFlushedInTheSameFrame) {
    struct Chain : Component {
        Ref<GameObject> next;
        void OnDestroy() override {
            // Queues another object while the flush is already running. The flush has to pick it
            // up too, or b would last until the next frame.
            if (next) gameObject().scene().Destroy(*next);
        }
    };
    GameObject& a = scene.CreateObject("a");
    GameObject& b = scene.CreateObject("b");
    a.AddComponent<Chain>().next = Ref<GameObject>(b);
    Ref<GameObject> bRef(b);
    scene.Destroy(a);
    engine.Step();
    EXPECT_FALSE(bRef);
}

TEST(Transform, WorldAndLocalPoseAndDirections) {
    Engine engine;
    GameObject& parent = engine.scene.CreateObject("p");
    GameObject& child = engine.scene.CreateObject("c", &parent.transform());
    Transform& p = parent.transform();
    Transform& c = child.transform();
    p.SetPosition({1, 0, 0});
    p.SetEulerAngles({0, 90, 0});
    // Two units ahead in the parent's frame. With the parent at x = 1 and turned by 90 degrees,
    // that is x = 1 + 2 = 3 and z = 0 in the world.
    c.SetLocalPosition({0, 0, 2});
    // Yaw 90 turns forward (+z) to +x.
    EXPECT_NEAR(c.position().x, 3.f, 1e-5f);
    EXPECT_NEAR(c.position().z, 0.f, 1e-5f);
    EXPECT_NEAR(c.forward().x, 1.f, 1e-5f);
    // The same turn takes right from +x to -z.
    EXPECT_NEAR(p.right().z, -1.f, 1e-5f);
    EXPECT_NEAR(c.eulerAngles().y, 90.f, 1e-3f);
    // Reparenting keeps the world pose by default.
    c.SetParent(nullptr);
    EXPECT_NEAR(c.position().x, 3.f, 1e-5f);
    // Without a parent, local and world angles agree, so the 90 degrees that came from the old
    // parent are now the child's own.
    EXPECT_NEAR(c.localEulerAngles().y, 90.f, 1e-3f);
    // From (3, 0, 0) this target lies straight along +z.
    c.LookAt({3, 0, 5});
    EXPECT_NEAR(c.forward().z, 1.f, 1e-5f);
    const Vec3 local = p.InverseTransformDirection(p.forward());
    EXPECT_NEAR(local.z, 1.f, 1e-5f);
}

TEST(Transform, EulerRoundTripTable) {
    const Vec3 cases[] = {{0, 0, 0},     {30, 0, 0},   {0, 45, 0}, {0, 0, 60},
                          {10, 200, 30}, {350, 10, 5}, {80, 90, 0}};
    for (const Vec3& e : cases) {
        const Quat q = QuatFromEuler(e);
        const Quat back = QuatFromEuler(EulerFromQuat(q));
        // Compares turns, not angles, since different angles can name one turn: 350 degrees may
        // come back as -10. A quaternion and its negative are the same turn too, so the dot
        // product may be 1 or -1.
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.f, 1e-5f) << e.x << "," << e.y << "," << e.z;
    }
}

// The turn is the product of the three axis turns bit for bit, zero angles included (the replays are bound
// to the exact bits, and a -0 turn is not the identity's +0).
TEST(Transform, EulerTurnIsTheAxisProductExactly) {
    const Vec3 cases[] = {{0, 0, 0},  {0, 37.5f, 0}, {0, -0.f, 0}, {-0.f, 0, -0.f}, {12, 0, 0},
                          {0, 0, -7}, {10, 200, 30}, {0, 180, 0},  {-90, 0, 0},     {1e-30f, 0, 0}};
    // Compares raw bits, because == on floats treats -0 and +0 as equal and would hide the
    // difference this test is about.
    const auto bits = [](const Quat& q) {
        std::array<uint32_t, 4> b;
        std::memcpy(b.data(), &q, sizeof b);
        return b;
    };
    for (const Vec3& e : cases) {
        const Vec3 r = glm::radians(e);
        // The rightmost factor acts first: roll about forward, then pitch about right, then yaw
        // about up. Changing the order or leaving out the normalising can change the bits.
        const Quat full = glm::normalize(glm::angleAxis(r.y, kUp) * glm::angleAxis(r.x, kRight) *
                                         glm::angleAxis(r.z, kForward));
        EXPECT_EQ(bits(QuatFromEuler(e)), bits(full)) << e.x << "," << e.y << "," << e.z;
    }
}

TEST(Transform, SiblingOrderMovesToLast) {
    Engine engine;
    GameObject& root = engine.scene.CreateObject("r");
    GameObject& a = engine.scene.CreateObject("a", &root.transform());
    GameObject& b = engine.scene.CreateObject("b", &root.transform());
    EXPECT_EQ(a.transform().GetSiblingIndex(), 0);
    // With a moved to the end, b closes the gap: it goes from index 1 to 0, and a from 0 to 1.
    a.transform().SetAsLastSibling();
    EXPECT_EQ(root.transform().GetChild(0), &b.transform());
    EXPECT_EQ(a.transform().GetSiblingIndex(), 1);
}

// An object kept by a static made before the object table's first use (a tool's cached template, a fuzz
// target's store) is unregistered at exit after that table would be gone: the table must outlive it. Run in
// a fresh process, where nothing has touched the table yet; the sanitizer build sees the freed table.
TEST(ObjectTableTest, AnObjectHeldByAnEarlierStaticIsReleasedSafelyAtExit) {
    // In this style the test program is started again for the death test, which gives the fresh
    // process needed here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit destroys statics in the reverse order of their making, inside the child process. A
    // crash while the held object is released would end it with something other than code 0.
    EXPECT_EXIT(
        {
            struct Holder {
                // Empty at first, so the holder can be made before any object exists.
                std::unique_ptr<Object> object;
            };
            static Holder holder;  // made first, destroyed last
            holder.object = std::make_unique<Transform>();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pf
