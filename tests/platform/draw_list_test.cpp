// The draw list follows what is enabled, so the front end never has to search the scene for it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace pf {
namespace {

TEST(DrawListTest, HoldsWhatIsEnabledAndActiveOnceEachInEnableOrder) {
    Engine engine;
    Scene& scene = engine.scene;
    EXPECT_EQ(DrawList::Find(), nullptr) << "nothing drawable yet";
    GameObject& a = scene.CreateObject("a");
    GameObject& b = scene.CreateObject("b");
    Renderer& ra = a.AddComponent<Renderer>();
    Renderer& rb = b.AddComponent<Renderer>();
    b.AddComponent<Animator>();
    a.AddComponent<LineRenderer>();
    ASSERT_NE(DrawList::Find(), nullptr);

    std::vector<Renderer*> renderers;
    DrawList::Find()->Renderers(renderers);
    EXPECT_EQ(renderers, (std::vector<Renderer*>{&ra, &rb}));

    // A disabled component and an inactive object leave; coming back puts them last, never twice.
    ra.SetEnabled(false);
    b.SetActive(false);
    DrawList::Find()->Renderers(renderers);
    EXPECT_TRUE(renderers.empty());
    std::vector<Animator*> animators;
    DrawList::Find()->Animators(animators);
    EXPECT_TRUE(animators.empty());
    b.SetActive(true);
    ra.SetEnabled(true);
    ra.SetEnabled(true);
    DrawList::Find()->Renderers(renderers);
    EXPECT_EQ(renderers, (std::vector<Renderer*>{&rb, &ra}));

    // Destroyed objects leave with their components.
    scene.Destroy(a);
    engine.Step();
    DrawList::Find()->Renderers(renderers);
    EXPECT_EQ(renderers, (std::vector<Renderer*>{&rb}));
    std::vector<LineRenderer*> lines;
    DrawList::Find()->Lines(lines);
    EXPECT_TRUE(lines.empty());
}

// The view shown is the camera of highest depth among those enabled on active objects: a scene's own
// camera covers the game's while its scene is up, and the game's comes back when it goes.
TEST(DrawListTest, TheViewIsTheHighestEnabledCameraAndTheLaterOnATie) {
    Engine engine;
    GameObject& game = engine.scene.CreateObject("game");
    Camera& main = game.AddComponent<Camera>();
    GameObject& choice = engine.scene.CreateObject("choice");
    Camera& own = choice.AddComponent<Camera>();
    own.depth = 1;
    ASSERT_NE(DrawList::Find(), nullptr);
    EXPECT_EQ(DrawList::Find()->ViewCamera(), &own);
    choice.SetActive(false);
    EXPECT_EQ(DrawList::Find()->ViewCamera(), &main);
    choice.SetActive(true);
    own.depth = 0;
    EXPECT_EQ(DrawList::Find()->ViewCamera(), &own) << "enabled later";
    main.SetEnabled(false);
    own.SetEnabled(false);
    EXPECT_EQ(DrawList::Find()->ViewCamera(), nullptr);
}

}  // namespace
}  // namespace pf
