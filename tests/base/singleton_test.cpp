/*
 * Checks how a singleton type finds, makes, marks and forgets its component, always through the
 * engine that is current. Instance creates a host object when the scene has none, while Existing
 * answers null and creates nothing. Both leave a lone placed component unmarked, and with two of
 * them answer the first and mark it to outlive scene loads. Each case builds its pf::Engine before
 * it asks for anything, as the answers come from that engine's scene.
 */
#include "base/singleton.h"

#include <gtest/gtest.h>

#include <memory>

// At global scope, so the full type name is just the class name, as for the game's managers.
class Alpha : public SingletonBehaviour<Alpha> {};
// A second type, so the tests can show that shutting down and looking up are kept per type.
class Beta : public SingletonBehaviour<Beta> {};

namespace {

TEST(Singleton, FirstReadWithoutAComponentCreatesANamedHostThatSurvivesLoads) {
    pf::Engine engine;
    Alpha* a = Alpha::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->gameObject().name(), "(singleton) Alpha");
    EXPECT_TRUE(a->gameObject().dontDestroyOnLoad);
    EXPECT_EQ(Alpha::Instance(), a);
    // The second read has to find the host the first one made, so the scene holds one object and
    // not two.
    EXPECT_EQ(engine.scene.objectCount(), 1u);
}

TEST(Singleton, ASingleComponentInTheSceneIsAnsweredUnmarked) {
    pf::Engine engine;
    Alpha& placed = engine.scene.CreateObject("GameManagers").AddComponent<Alpha>();
    EXPECT_EQ(Alpha::Instance(), &placed);
    // Only a host that Instance makes itself, or the first of several, gets the flag. A lone
    // placed component keeps the lifetime its scene gives it.
    EXPECT_FALSE(placed.gameObject().dontDestroyOnLoad);
}

TEST(Singleton, WithTwoComponentsTheFirstFoundIsMarkedAndTheSecondLeftAlone) {
    pf::Engine engine;
    Alpha& first = engine.scene.CreateObject("a").AddComponent<Alpha>();
    Alpha& second = engine.scene.CreateObject("b").AddComponent<Alpha>();
    EXPECT_EQ(Alpha::Instance(), &first);
    EXPECT_TRUE(first.gameObject().dontDestroyOnLoad);
    // The duplicate is neither marked nor removed, so the next scene load may take it while the
    // first one stays.
    EXPECT_FALSE(second.gameObject().dontDestroyOnLoad);
}

TEST(Singleton, DestroyingAnyComponentOfTheTypeAnswersNoneForeverButOnlyForThatType) {
    pf::Engine engine;
    Alpha& first = engine.scene.CreateObject("a").AddComponent<Alpha>();
    Alpha& duplicate = engine.scene.CreateObject("b").AddComponent<Alpha>();
    // Read before the destroy, so the later comparison shows Beta keeps its very instance while
    // Alpha shuts down.
    Beta* beta = Beta::Instance();
    EXPECT_EQ(Alpha::Instance(), &first);
    engine.scene.Destroy(duplicate.gameObject());
    // Destroy only queues the object. The step carries it out and runs OnDestroy, which is what
    // shuts the type down.
    engine.Step();
    EXPECT_EQ(Alpha::Instance(), nullptr) << "the first one is alive, yet the type is shutting down";
    EXPECT_EQ(Beta::Instance(), beta);
    // By now two live Alphas are in the scene, the first and this one, and still none is answered:
    // a new component does not undo the shutdown.
    engine.scene.CreateObject("c").AddComponent<Alpha>();
    EXPECT_EQ(Alpha::Instance(), nullptr);
}

TEST(Singleton, ANewEngineStartsClean) {
    {
        pf::Engine engine;
        engine.scene.CreateObject("a").AddComponent<Alpha>();
    }
    pf::Engine engine;
    // The new scene has no Alpha, so Instance has to make one. Null here would mean the type still
    // held on to the first engine's state.
    EXPECT_NE(Alpha::Instance(), nullptr);
}

TEST(SingletonExisting, WithNoneInTheSceneAnswersNoneAndMakesNothing) {
    pf::Engine engine;
    EXPECT_EQ(Alpha::Existing(), nullptr);
    // Made but never added to an object, as a template keeps its components' defaults: not in the scene.
    const auto loose = std::make_unique<Alpha>();
    // The loose component exists in memory but belongs to no object, so a lookup that counted
    // every constructed Alpha would wrongly answer it.
    EXPECT_EQ(Alpha::Existing(), nullptr);
    EXPECT_EQ(engine.scene.objectCount(), 0u);
    // Once Instance has made one, that is the one there is.
    Alpha* made = Alpha::Instance();
    EXPECT_EQ(Alpha::Existing(), made);
    EXPECT_EQ(engine.scene.objectCount(), 1u);
}

TEST(SingletonExisting, AnswersThePlacedOneActiveOrNotAndAgreesWithInstance) {
    pf::Engine engine;
    pf::GameObject& host = engine.scene.CreateObject("Managers");
    // Switched off before the component is added, so the component is not awakened and Existing
    // has to find it on an inactive host.
    host.SetActive(false);
    Alpha& placed = host.AddComponent<Alpha>();
    EXPECT_EQ(Alpha::Existing(), &placed);
    host.SetActive(true);
    EXPECT_EQ(Alpha::Instance(), &placed);
    EXPECT_EQ(Alpha::Existing(), &placed);
    EXPECT_FALSE(placed.gameObject().dontDestroyOnLoad);
    EXPECT_EQ(Beta::Existing(), nullptr) << "per type";
    EXPECT_EQ(engine.scene.objectCount(), 1u);
}

TEST(SingletonExisting, WithTwoTheFirstMadeIsAnsweredAndMarkedAsInstanceDoes) {
    pf::Engine engine;
    Alpha& first = engine.scene.CreateObject("a").AddComponent<Alpha>();
    Alpha& second = engine.scene.CreateObject("b").AddComponent<Alpha>();
    EXPECT_EQ(Alpha::Existing(), &first);
    // Existing is no pure read: with two components it sets the flag just as Instance does.
    EXPECT_TRUE(first.gameObject().dontDestroyOnLoad);
    EXPECT_FALSE(second.gameObject().dontDestroyOnLoad);
    EXPECT_EQ(Alpha::Instance(), &first);
}

TEST(SingletonExisting, ADestroyedOneReadsEmptyFromTheDestroyOn) {
    struct Case {
        const char* what;
        bool awakened;    // only an awakened component's OnDestroy shuts the type down
        bool knownFirst;  // asked for before the destroy, so it is the remembered instance
    };
    for (const Case& c : {Case{"never awakened, never asked", false, false},
                          Case{"never awakened, asked", false, true}, Case{"awakened, asked", true, true}}) {
        SCOPED_TRACE(c.what);
        pf::Engine engine;
        pf::GameObject& host = engine.scene.CreateObject("Managers");
        // This has to come before AddComponent, since on an active host the component would be
        // awakened as it is added.
        if (!c.awakened) host.SetActive(false);
        Alpha& placed = host.AddComponent<Alpha>();
        if (c.knownFirst) {
            // Asking here makes the type remember the component, so the reads after the destroy
            // would show a stale remembered pointer.
            ASSERT_EQ(Alpha::Existing(), &placed);
        }
        engine.scene.Destroy(host);
        // The component is still in memory until the step, so the lookup has to pass over what is
        // queued for destruction.
        EXPECT_EQ(Alpha::Existing(), nullptr) << "queued: gone for the rest of the frame";
        engine.Step();
        EXPECT_EQ(Alpha::Existing(), nullptr) << "freed";
        EXPECT_EQ(engine.scene.objectCount(), 0u);
    }
}

TEST(SingletonExisting, AComponentDestroyedOnItsOwnReadsEmptyToo) {
    pf::Engine engine;
    pf::GameObject& host = engine.scene.CreateObject("Managers");
    host.SetActive(false);
    Alpha& placed = host.AddComponent<Alpha>();
    ASSERT_EQ(Alpha::Existing(), &placed);
    // Only the component is destroyed. The host lives on and takes the later one below.
    engine.scene.Destroy(placed);
    EXPECT_EQ(Alpha::Existing(), nullptr);
    engine.Step();
    EXPECT_EQ(Alpha::Existing(), nullptr);
    // A later one is found again: the type never shut down, as that one was never awakened.
    host.SetActive(true);
    Alpha& later = host.AddComponent<Alpha>();
    EXPECT_EQ(Alpha::Existing(), &later);
}

TEST(SingletonExisting, ANewEngineForgetsTheLastOnesComponents) {
    {
        pf::Engine engine;
        // This Alpha is never asked for through Instance or Existing, so the next engine could
        // answer it only by mixing up the scenes.
        ASSERT_NE(engine.scene.CreateObject("a").AddComponent<Alpha>().Id().index, 0u);
    }
    pf::Engine engine;
    EXPECT_EQ(Alpha::Existing(), nullptr);
    EXPECT_EQ(engine.scene.objectCount(), 0u);
}

}  // namespace
