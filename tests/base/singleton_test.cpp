#include "base/singleton.h"

#include <gtest/gtest.h>

// At global scope, so the full type name is just the class name, as for the game's managers.
class Alpha : public SingletonBehaviour<Alpha> {};
class Beta : public SingletonBehaviour<Beta> {};

namespace {

TEST(Singleton, FirstReadWithoutAComponentCreatesANamedHostThatSurvivesLoads) {
    pf::Engine engine;
    Alpha* a = Alpha::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->gameObject().name(), "(singleton) Alpha");
    EXPECT_TRUE(a->gameObject().dontDestroyOnLoad);
    EXPECT_EQ(Alpha::Instance(), a);
    EXPECT_EQ(engine.scene.objectCount(), 1u);
}

TEST(Singleton, ASingleComponentInTheSceneIsAnsweredUnmarked) {
    pf::Engine engine;
    Alpha& placed = engine.scene.CreateObject("GameManagers").AddComponent<Alpha>();
    EXPECT_EQ(Alpha::Instance(), &placed);
    EXPECT_FALSE(placed.gameObject().dontDestroyOnLoad);
}

TEST(Singleton, WithTwoComponentsTheFirstFoundIsMarkedAndTheSecondLeftAlone) {
    pf::Engine engine;
    Alpha& first = engine.scene.CreateObject("a").AddComponent<Alpha>();
    Alpha& second = engine.scene.CreateObject("b").AddComponent<Alpha>();
    EXPECT_EQ(Alpha::Instance(), &first);
    EXPECT_TRUE(first.gameObject().dontDestroyOnLoad);
    EXPECT_FALSE(second.gameObject().dontDestroyOnLoad);
}

TEST(Singleton, DestroyingAnyComponentOfTheTypeAnswersNoneForeverButOnlyForThatType) {
    pf::Engine engine;
    Alpha& first = engine.scene.CreateObject("a").AddComponent<Alpha>();
    Alpha& duplicate = engine.scene.CreateObject("b").AddComponent<Alpha>();
    Beta* beta = Beta::Instance();
    EXPECT_EQ(Alpha::Instance(), &first);
    engine.scene.Destroy(duplicate.gameObject());
    engine.Step();
    EXPECT_EQ(Alpha::Instance(), nullptr) << "the first one is alive, yet the type is shutting down";
    EXPECT_EQ(Beta::Instance(), beta);
    engine.scene.CreateObject("c").AddComponent<Alpha>();
    EXPECT_EQ(Alpha::Instance(), nullptr);
}

TEST(Singleton, ANewEngineStartsClean) {
    { pf::Engine engine; engine.scene.CreateObject("a").AddComponent<Alpha>(); }
    pf::Engine engine;
    EXPECT_NE(Alpha::Instance(), nullptr);
}

}  // namespace
