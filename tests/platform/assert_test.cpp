// Programmer errors stop the program with the caller's mistake named: each public call below is given an
// argument no correct caller passes. Outside input never reaches these (it gets its own errors, tested with
// each loader). The abort happens in debug and sanitizer builds; release builds compile the checks out, so
// there the table is not run and only the handler is tested.
#include "platform/assert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/engine.h"
#include "platform/nav_world.h"
#include "platform/physics_world.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace pf {
namespace {

[[noreturn]] void Throw(const char*, const char* message, const char*, int) {
    throw std::runtime_error(message);
}

TEST(Assert, AReplacedHandlerHearsTheMessageAndTheDefaultComesBack) {
    const AssertHandler before = SetAssertHandler(&Throw);
    try {
        AssertFailed("x > 0", "x is above 0", __FILE__, __LINE__);
        ADD_FAILURE() << "AssertFailed returned";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "x is above 0");
    }
    EXPECT_EQ(SetAssertHandler(before), &Throw);
}

#if PF_ASSERTS
const float kNaN = std::nanf("");

struct Misuse {
    const char* name;
    std::function<void()> call;
    const char* message;  // a part of what the failure says
};

void PrintTo(const Misuse& m, std::ostream* os) {
    *os << m.name;
}

ColliderDesc Dynamic(float mass) {
    ColliderDesc d;
    d.type = BodyType::Dynamic;
    d.mass = mass;
    return d;
}

const Misuse kMisuses[] = {
    {"ZeroMass", [] { PhysicsWorld().Create(Dynamic(0), Vec3(0)); }, "mass"},
    {"NaNMass", [] { PhysicsWorld().Create(Dynamic(kNaN), Vec3(0)); }, "mass"},
    {"LayerOutOfRange",
     [] {
         ColliderDesc d;
         d.layer = 40;
         PhysicsWorld().Create(d, Vec3(0));
     },
     "layer"},
    {"ZeroStep", [] { PhysicsWorld().Step(0); }, "physics step"},
    {"NegativeRay",
     [] {
         BodyHit hit;
         PhysicsWorld().Raycast(Vec3(0), Vec3(1, 0, 0), -1, Layers::kAllLayers, hit);
     },
     "length"},
    {"NaNRay",
     [] {
         BodyHit hit;
         PhysicsWorld().Raycast(Vec3(0), Vec3(kNaN, 0, 0), 10, Layers::kAllLayers, hit);
     },
     "finite"},
    {"NegativeOverlap",
     [] {
         std::array<BodyId, 4> out;
         PhysicsWorld().OverlapSphere(Vec3(0), -1, Layers::kAllLayers, out);
     },
     "radius"},
    {"AgentAtNaN", [] { NavWorld().AddAgent({}, Vec3(kNaN)); }, "finite"},
    {"TooFewCorners", [] { NavWorld().PathCorners({}, nullptr, 4); }, "corners"},
    {"OwnDescendant",
     [] {
         Engine engine;
         GameObject& a = engine.scene.CreateObject("a");
         GameObject& b = engine.scene.CreateObject("b", &a.transform());
         a.transform().SetParent(&b.transform());
     },
     "descendant"},
    {"DestroyATransform",
     [] {
         Engine engine;
         GameObject& a = engine.scene.CreateObject("a");
         engine.scene.Destroy(a.transform());
     },
     "transform"},
    {"NaNAnchoredPosition",
     [] {
         Engine engine;
         engine.scene.CreateObject("a").AddComponent<RectTransform>().SetAnchoredPosition({kNaN, 0});
     },
     "anchored position"},
};

class Precondition : public testing::TestWithParam<Misuse> {};

TEST_P(Precondition, StopsTheProgramNamingTheMistake) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(GetParam().call(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Calls, Precondition, testing::ValuesIn(kMisuses),
                         [](const testing::TestParamInfo<Misuse>& i) { return std::string(i.param.name); });
#endif

}  // namespace
}  // namespace pf
