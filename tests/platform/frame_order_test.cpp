// The frame as a whole: the order of its moments and stages, the order of services that share a stage, and
// DestroyImmediate refused while a frame or a moment still walks what it would free.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace pf {
namespace {

using Events = std::vector<std::string>;

// Writes a word for the stage it steps at.
struct Probe final : Service {
    Events* events;
    const char* word;
    Probe(Events* e, const char* w) : events(e), word(w) {}
    void Step(Stage) override { events->push_back(word); }
};

// Every moment of a component, as words.
class Moments final : public Component {
public:
    Events* events = nullptr;
    Transform* mover = nullptr;  // put onto this object in the first Update, so a contact begins
    Ref<GameObject> victim;      // destroyed (deferred) in the second Update
    float value = 0;
    int updates = 0;

    void Start() override {
        events->push_back("Start");
        StartCoroutine(AfterEachStep());
        StartCoroutine(EachFrame());
        Tweens::DOFloat(
            *this, [](Moments& m) { return m.value; },
            [](Moments& m, float v) {
                m.value = v;
                m.events->push_back("tween");
            },
            1.f, 10.f);
    }
    void FixedUpdate() override { events->push_back("FixedUpdate"); }
    void Update() override {
        events->push_back("Update");
        if (++updates == 1 && mover) mover->SetPosition(transform().position());
        if (updates == 2 && victim) scene().Destroy(*victim);
    }
    void LateUpdate() override { events->push_back("LateUpdate"); }
    void OnTriggerEnter(Collider&) override { events->push_back("contact"); }

private:
    Scene& scene() const { return gameObject().scene(); }
    Routine AfterEachStep() {
        for (;;) {
            co_await WaitForFixedUpdate{};
            events->push_back("routine after step");
        }
    }
    Routine EachFrame() {
        for (;;) {
            co_await NextFrame{};
            events->push_back("routine");
        }
    }
};

class Farewell final : public Component {
public:
    Events* events = nullptr;
    Farewell() { moments = 0; }
    void OnDestroy() override { events->push_back("destruction"); }
};

TEST(FrameOrder, AFrameDeliversItsMomentsInTheWrittenOrder) {
    Engine engine;
    Events events;
    Probe begin(&events, "begin"), physics(&events, "physics"), end(&events, "end");
    engine.Subscribe(Stage::BeginFrame, begin);
    engine.Get<PhysicsSystem>();  // the world steps before the probe that says it has
    engine.Subscribe(Stage::BeforePhysics, physics);
    engine.Subscribe(Stage::EndFrame, end);

    GameObject& a = engine.scene.CreateObject("a");
    auto& box = a.AddComponent<BoxCollider>();
    box.isTrigger = true;
    box.RefreshShape();
    auto& moments = a.AddComponent<Moments>();
    moments.events = &events;
    GameObject& b = engine.scene.CreateObject("b");
    b.transform().SetPosition({50, 0, 0});
    b.AddComponent<Rigidbody>().isKinematic = true;
    b.AddComponent<SphereCollider>().RefreshShape();
    moments.mover = &b.transform();
    GameObject& victim = engine.scene.CreateObject("victim");
    victim.AddComponent<Farewell>().events = &events;
    moments.victim = &victim;

    // Frames of exactly one physics step each.
    for (int i = 0; i < 3; ++i) {
        events.push_back("-- frame " + std::to_string(i + 1));
        engine.Step(engine.clock.fixedDeltaTime);
    }
    const Events expected = {
        "-- frame 1",
        "begin",
        "Start",
        "FixedUpdate",
        "physics",
        "routine after step",
        "Update",
        "tween",
        "LateUpdate",
        "end",
        // b was moved onto a in the first Update: the contact is seen after the next world step.
        "-- frame 2",
        "begin",
        "FixedUpdate",
        "physics",
        "contact",
        "routine after step",
        "Update",
        "routine",
        "tween",
        "LateUpdate",
        "destruction",
        "end",
        "-- frame 3",
        "begin",
        "FixedUpdate",
        "physics",
        "routine after step",
        "Update",
        "routine",
        "tween",
        "LateUpdate",
        "end",
    };
    EXPECT_EQ(events, expected);
}

// Services that share a stage step by their written rank, whatever order they were made in.
TEST(FrameOrder, ServicesOfOneStageStepByRankNotByFirstUse) {
    Engine engine;
    Events events;
    Probe other(&events, "other"), resources(&events, "resources"), physics(&events, "physics");
    engine.Subscribe(Stage::AfterPhysics, other);
    engine.Subscribe(Stage::AfterPhysics, resources, ServiceOrder::Resources);
    engine.Subscribe(Stage::AfterPhysics, physics, ServiceOrder::Physics);
    engine.Step(engine.clock.fixedDeltaTime);
    EXPECT_EQ(events, (Events{"physics", "resources", "other"}));
}

// Hears a contact and looks whether a load that is due at the same step has completed yet.
class ContactWatcher final : public Component {
public:
    ContactWatcher() { moments = 0; }
    ResourceRequest request;
    std::vector<bool> doneAtContact;
    void OnTriggerEnter(Collider&) override { doneAtContact.push_back(request.isDone()); }
};

class ServiceOrderOfUse : public ::testing::TestWithParam<bool> {};

TEST_P(ServiceOrderOfUse, ContactsComeBeforeLoadsDueAtTheSameStep) {
    Engine engine;
    if (GetParam()) {
        engine.Get<Resources>();
        engine.Get<PhysicsSystem>();
    } else {
        engine.Get<PhysicsSystem>();
        engine.Get<Resources>();
    }
    GameObject& a = engine.scene.CreateObject("a");
    auto& box = a.AddComponent<BoxCollider>();
    box.isTrigger = true;
    box.RefreshShape();
    auto& watcher = a.AddComponent<ContactWatcher>();
    GameObject& b = engine.scene.CreateObject("b");
    b.AddComponent<Rigidbody>().isKinematic = true;
    b.AddComponent<SphereCollider>().RefreshShape();
    watcher.request = Resources::Current().LoadAsync("Materials/Default", AssetKind::Material);
    for (int i = 0; i < 3 && watcher.doneAtContact.empty(); ++i) engine.Step(engine.clock.fixedDeltaTime);
    ASSERT_EQ(watcher.doneAtContact.size(), 1u);
    EXPECT_FALSE(watcher.doneAtContact[0]);
    EXPECT_TRUE(watcher.request.isDone());
}

INSTANTIATE_TEST_SUITE_P(EitherMadeFirst, ServiceOrderOfUse, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "ResourcesFirst" : "PhysicsFirst"; });

// ---------------------------------------------------------------------------------------------------------
// DestroyImmediate inside a walk

// Calls `act` once, from the moment named `when`.
class Hook final : public Component {
public:
    std::string when;
    std::function<void(Hook&)> act;
    void Awake() override { Fire("Awake"); }
    void Start() override {
        Fire("Start");
        StartCoroutine(Later());
    }
    void FixedUpdate() override { Fire("FixedUpdate"); }
    void Update() override { Fire("Update"); }
    void LateUpdate() override { Fire("LateUpdate"); }
    void OnDisable() override { Fire("OnDisable"); }
    void OnDestroy() override { Fire("OnDestroy"); }

private:
    void Fire(const char* moment) {
        if (when != moment || !act) return;
        auto once = std::move(act);
        act = nullptr;
        once(*this);
    }
    Routine Later() {
        co_await NextFrame{};
        Fire("routine");
    }
};

struct ImmediateCase {
    const char* when;
    bool self;  // the hook's own object, else another one
};

class DestroyImmediateInWalk : public ::testing::TestWithParam<ImmediateCase> {};

TEST_P(DestroyImmediateInWalk, IsRefusedNamingDestroy) {
    const ImmediateCase& c = GetParam();
    Engine engine;
    Events lines;
    Log::SetCapture(&lines);
    GameObject& other = engine.scene.CreateObject("victim");
    other.AddComponent<Hook>();
    GameObject& holder = engine.scene.CreateObject(c.self ? "victim" : "holder");
    auto& hook = holder.AddComponent<Hook>();
    hook.when = c.when;
    holder.AddComponent<Hook>();  // a component the walk reaches after the hook's own: freed, were it allowed
    GameObject& target = c.self ? holder : other;
    std::vector<bool> answers;
    hook.act = [&](Hook&) { answers.push_back(engine.scene.DestroyImmediate(target)); };
    const Ref<GameObject> ref = &target;
    // A later frame turns the holder off, and the destruction test destroys it (deferred).
    for (int i = 0; i < 3; ++i) engine.Step(engine.clock.fixedDeltaTime);
    if (std::string(c.when) == "OnDisable") holder.SetActive(false);
    if (std::string(c.when) == "OnDestroy") {
        engine.scene.Destroy(holder);
        engine.Step(engine.clock.fixedDeltaTime);
    }
    Log::SetCapture(nullptr);

    ASSERT_EQ(answers, std::vector<bool>{false}) << c.when;
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("DestroyImmediate(\"victim\") refused"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("use Destroy"), std::string::npos) << lines[0];
    // Refused means untouched: unless it went the deferred way, it is still there, and outside the frame
    // the same call works.
    if (std::string(c.when) == "OnDestroy" && c.self) {
        EXPECT_FALSE(ref);
        return;
    }
    ASSERT_TRUE(ref) << c.when;
    EXPECT_TRUE(engine.scene.DestroyImmediate(*ref));
    EXPECT_FALSE(ref);
}

INSTANTIATE_TEST_SUITE_P(Moments, DestroyImmediateInWalk,
                         ::testing::Values(ImmediateCase{"Update", true}, ImmediateCase{"Update", false},
                                           ImmediateCase{"Start", true}, ImmediateCase{"FixedUpdate", false},
                                           ImmediateCase{"LateUpdate", true}, ImmediateCase{"routine", true},
                                           ImmediateCase{"OnDisable", false},
                                           ImmediateCase{"OnDestroy", false},
                                           ImmediateCase{"OnDestroy", true}),
                         [](const auto& p) {
                             return std::string(p.param.when) + (p.param.self ? "Self" : "Other");
                         });

// A service stepping inside the frame is refused too; the same service outside a frame is not.
TEST(DestroyImmediateInWalk, IsRefusedFromAServiceAndAllowedOutsideTheFrame) {
    Engine engine;
    Events lines;
    Log::SetCapture(&lines);
    GameObject& victim = engine.scene.CreateObject("victim");
    struct Destroyer final : Service {
        Scene* scene;
        GameObject* target;
        std::vector<bool> answers;
        void Step(Stage) override { answers.push_back(scene->DestroyImmediate(*target)); }
    } destroyer;
    destroyer.scene = &engine.scene;
    destroyer.target = &victim;
    engine.Subscribe(Stage::EndFrame, destroyer);
    engine.Step();
    Log::SetCapture(nullptr);
    EXPECT_EQ(destroyer.answers, std::vector<bool>{false});
    EXPECT_EQ(lines.size(), 1u);
    const Ref<GameObject> ref = &victim;
    destroyer.Step(Stage::EndFrame);
    EXPECT_EQ(destroyer.answers, (std::vector<bool>{false, true}));
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace pf
