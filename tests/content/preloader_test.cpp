/*
 * Runs the PreLoader routines on a host component against a small content folder written for each
 * test, and checks what their callbacks receive and on which physics step. A load goes from the
 * routine to the resource store, waits for the request to finish and then one more physics step,
 * and then calls back with an instance, a raw asset or nothing. The tests therefore step the
 * engine until the callback or the routine's end is seen. Callbacks write into locals by
 * reference, so these must outlive the routine.
 */
#include "content/preloader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content_fixture.h"
#include "platform/render.h"
#include "platform/template.h"

namespace {

using content_test::TempContent;

// The saved position matters: the parenting test expects exactly (1, 2, 3) as the local placement.
// The template is saved active, the counterpart to the one below.
constexpr const char* kBox = R"({"kind": "Template", "name": "Box", "active": true,
  "transform": {"position": [1, 2, 3]}, "components": [{"type": "Renderer", "mesh": "Box"}]})";
constexpr const char* kHidden = R"({"kind": "Template", "name": "Hidden", "active": false})";
// A file that exists but is no template, for the cases that ask for the wrong kind.
constexpr const char* kRed = R"({"kind": "Material", "shader": "Unlit", "color": [1, 0, 0, 1]})";

// The base class has already emptied the folder and pointed the resource store at it, so the files
// written here are the ones the loads find.
struct PreLoaderTest : TempContent {
    PreLoaderTest() {
        Write("Prefabs/Box.json", kBox);
        Write("Prefabs/Hidden.json", kHidden);
        Write("Materials/Red.json", kRed);
        CopyClip("Audio/SFX/Coin.wav", "Audio/Beep.wav");
    }
};

// What a callback saw, and when.
struct Delivery {
    int calls = 0;
    uint64_t step = 0;  // physics steps completed when it ran
    // Starts as true, so it says something only once the call count shows that the callback ran.
    bool empty = true;
    bool activeInCallback = false;
};

// The rows mix files that do not exist with files that exist but hold another kind of asset. Both
// must end alike: one callback with nothing in it, one warning naming the path, and no new object.
TEST_F(PreLoaderTest, MissingPathsAndWrongKindsDeliverEmptyOnePhysicsStepAfterTheRequestFinishes) {
    enum class Op { Load, LoadRaw, LoadAudio };
    const struct {
        const char* path;
        Op op;
    } cases[] = {
        {"Prefabs/NoSuch", Op::Load},    {"Materials/Red", Op::Load},    {"Audio/Beep", Op::Load},
        {"Prefabs/NoSuch", Op::LoadRaw}, {"Materials/Red", Op::LoadRaw}, {"Audio/NoSuch", Op::LoadAudio},
        {"Prefabs/Box", Op::LoadAudio},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Two paths come up twice, once for Load and once for LoadRaw. Without clearing, the
        // second round would count two warnings instead of one.
        log.clear();
        Delivery d;
        const size_t objectsBefore = engine.scene.objectCount();
        const uint64_t start = PhysicsSteps();
        auto note = [this, &d](bool empty) {
            ++d.calls;
            d.step = PhysicsSteps();
            d.empty = empty;
        };
        pf::Routine r;
        switch (c.op) {
            case Op::Load:
                r = PreLoader::Load(
                    c.path, [&](pf::Ref<pf::GameObject> go) { note(!go); }, false);
                break;
            case Op::LoadRaw:
                r = PreLoader::LoadRaw(c.path, [&](std::shared_ptr<const pf::Template> t) { note(!t); });
                break;
            case Op::LoadAudio:
                r = PreLoader::LoadAudio(c.path, [&](std::shared_ptr<const pf::AudioClip> a) { note(!a); });
                break;
        }
        pf::RoutineHandle h = host.StartCoroutine(std::move(r));
        // Waits for the end of the routine rather than for the callback, so that a second call
        // would still be counted, and so that nothing refers to this round's locals after they are
        // gone.
        ASSERT_TRUE(StepUntil([&] { return !h.IsRunning(); }));
        EXPECT_EQ(d.calls, 1);
        EXPECT_TRUE(d.empty);
        // The store finishes a request at the end of the next physics step; delivery comes one step later.
        EXPECT_EQ(d.step, start + 2);
        EXPECT_EQ(
            WarningsWith(std::string("This Path: ") + c.path + " may not be found, therefore return null"),
            1u);
        EXPECT_EQ(engine.scene.objectCount(), objectsBefore);
    }
}

TEST_F(PreLoaderTest, TheActiveFlagIsAppliedAfterTheCallbackSawTheSavedState) {
    Delivery d;
    pf::Ref<pf::GameObject> got;
    host.StartCoroutine(PreLoader::Load(
        "Prefabs/Box",
        [&](pf::Ref<pf::GameObject> go) {
            ++d.calls;
            got = go;
            d.activeInCallback = go && go->activeSelf();
        },
        false));
    ASSERT_TRUE(StepUntil([&] { return d.calls > 0; }));
    // Box is saved active and the flag is false, so the callback must still see it active; the
    // flag has taken effect by the time the wait returns.
    EXPECT_TRUE(d.activeInCallback);
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->activeSelf());

    // And the other way round: a template saved inactive is shown after the callback.
    d = {};
    host.StartCoroutine(PreLoader::Load(
        "Prefabs/Hidden",
        [&](pf::Ref<pf::GameObject> go) {
            ++d.calls;
            got = go;
            d.activeInCallback = go && go->activeSelf();
        },
        true));
    // The count was reset above. Without that the wait would return at once, with the Box from the
    // first load still in hand.
    ASSERT_TRUE(StepUntil([&] { return d.calls > 0; }));
    EXPECT_FALSE(d.activeInCallback);
    EXPECT_TRUE(got->activeSelf());
    EXPECT_EQ(WarningsWith("This Path"), 0u);
}

TEST_F(PreLoaderTest, WithoutAnActiveFlagTheInstanceKeepsItsSavedState) {
    pf::Ref<pf::GameObject> got;
    host.StartCoroutine(PreLoader::Load("Prefabs/Hidden", [&](pf::Ref<pf::GameObject> go) { got = go; }));
    ASSERT_TRUE(StepUntil([&] { return bool(got); }));
    // One more frame, so that a change of the active state made after the callback would show.
    engine.Step();
    EXPECT_FALSE(got->activeSelf());
    EXPECT_EQ(got->transform().parent(), nullptr);
}

TEST_F(PreLoaderTest, AParentedInstanceKeepsTheTemplatesLocalPlacement) {
    pf::GameObject& parent = engine.scene.CreateObject("parent");
    parent.transform().SetPosition({10, 0, 0});
    // Covers the overload with the active flag and the one without. The local (1, 2, 3) under a
    // parent at (10, 0, 0) gives the world position (11, 2, 3), whole numbers that can be compared
    // exactly.
    for (bool withFlag : {false, true}) {
        pf::Ref<pf::GameObject> got;
        auto keep = [&](pf::Ref<pf::GameObject> go) { got = go; };
        host.StartCoroutine(withFlag ? PreLoader::Load("Prefabs/Box", keep, &parent.transform(), true)
                                     : PreLoader::Load("Prefabs/Box", keep, &parent.transform()));
        ASSERT_TRUE(StepUntil([&] { return bool(got); }));
        EXPECT_EQ(got->transform().parent(), &parent.transform());
        EXPECT_EQ(got->transform().localPosition(), pf::Vec3(1, 2, 3));
        EXPECT_EQ(got->transform().position(), pf::Vec3(11, 2, 3));
    }
}

TEST_F(PreLoaderTest, TwoLoadsOfOnePathMakeTwoInstances) {
    std::vector<pf::Ref<pf::GameObject>> got;
    auto keep = [&](pf::Ref<pf::GameObject> go) { got.push_back(go); };
    host.StartCoroutine(PreLoader::Load("Prefabs/Box", keep));
    host.StartCoroutine(PreLoader::Load("Prefabs/Box", keep));
    ASSERT_TRUE(StepUntil([&] { return got.size() == 2; }));
    ASSERT_TRUE(got[0] && got[1]);
    EXPECT_NE(got[0].Get(), got[1].Get());
    EXPECT_EQ(got[0]->name(), "Box");
    EXPECT_EQ(got[1]->name(), "Box");
    // Independent: changing one leaves the other alone.
    got[0]->GetComponent<pf::Renderer>()->material.color = {0, 1, 0, 1};
    EXPECT_NE(got[1]->GetComponent<pf::Renderer>()->material.color, (pf::Color{0, 1, 0, 1}));
}

TEST_F(PreLoaderTest, ARequestAlreadyDoneAtTheFirstPollStillWaitsOnePhysicsStep) {
    // Asked of the store directly, so that the request is finished before WaitFor first looks at
    // it. A fresh load takes two physics steps to deliver; here only the waiting step is left.
    pf::ResourceRequest request = pf::Resources::Current().LoadAsync("Prefabs/Box", pf::AssetKind::Template);
    ASSERT_TRUE(StepUntil([&] { return request.isDone(); }));
    const uint64_t start = PhysicsSteps();
    pf::RoutineHandle h = host.StartCoroutine(PreLoader::WaitFor(request));
    EXPECT_TRUE(h.IsRunning());  // not delivered inside the call
    ASSERT_TRUE(StepUntil([&] { return !h.IsRunning(); }));
    EXPECT_EQ(PhysicsSteps(), start + 1);
}

TEST_F(PreLoaderTest, RawAndAudioLoadsDeliverTheAssetItselfAndMakeNoInstance) {
    std::shared_ptr<const pf::Template> tpl;
    std::shared_ptr<const pf::AudioClip> clip;
    const size_t objectsBefore = engine.scene.objectCount();
    host.StartCoroutine(
        PreLoader::LoadRaw("Prefabs/Box", [&](std::shared_ptr<const pf::Template> t) { tpl = t; }));
    host.StartCoroutine(
        PreLoader::LoadAudio("Audio/Beep", [&](std::shared_ptr<const pf::AudioClip> a) { clip = a; }));
    ASSERT_TRUE(StepUntil([&] { return tpl && clip; }));
    EXPECT_EQ(tpl->name(), "Box");
    // The clip goes by the name of the file it was loaded from, not by that of the clip it was
    // copied from.
    EXPECT_EQ(clip->Name(), "Beep");
    EXPECT_GT(clip->Length(), 0.0);
    EXPECT_EQ(engine.scene.objectCount(), objectsBefore);
}

TEST_F(PreLoaderTest, AnAbandonedLoadNeverCallsBack) {
    int calls = 0;
    host.StartCoroutine(PreLoader::Load("Prefabs/Box", [&](pf::Ref<pf::GameObject>) { ++calls; }));
    // The routine runs on the host, so destroying the host's object before the load is delivered
    // must end it without a callback.
    engine.scene.Destroy(host.gameObject());
    for (int i = 0; i < 30; ++i) engine.Step();
    EXPECT_EQ(calls, 0);
}

TEST_F(PreLoaderTest, GetFindsTheFirstComponentOfAType) {
    pf::GameObject& go = engine.scene.CreateObject("screen");
    pf::Renderer& first = go.AddComponent<pf::Renderer>();
    go.AddComponent<pf::Renderer>();
    EXPECT_EQ(PreLoader::Get<pf::Renderer>(go).Get(), &first);
    // A component the object lacks and a null object both give an empty reference.
    EXPECT_FALSE(PreLoader::Get<content_test::Host>(go));
    EXPECT_FALSE(PreLoader::Get<pf::Renderer>(nullptr));
}

}  // namespace
