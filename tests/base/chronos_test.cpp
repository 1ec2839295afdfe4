/*
 * Tests delayed callbacks that a hidden scene object runs as the engine steps its frames. The
 * first request, or CheckInit, makes that host, and later requests share it. Callbacks fire from a
 * later engine.Step, counted in scaled or in real time. The fixture gives each test its own
 * engine.
 */
#include "base/chronos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"

namespace {

struct ChronosTest : ::testing::Test {
    pf::Engine engine;
    int fired = 0;
};

TEST_F(ChronosTest, FirstCallCreatesOneHiddenHostAndLogsItsStart) {
    std::vector<std::string> lines;
    // Capture starts before the first request, because the start-up lines are expected from that
    // request on.
    pf::Log::SetCapture(&lines);
    Chronos::WaitOnSecond([this] { ++fired; }, 0.1f);
    Chronos::WaitOnRealtimeSecond([this] { ++fired; }, 0.1f);
    pf::GameObject* host = engine.scene.Find("[UTILITY]Chronos");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->hideFlags, pf::kHideInHierarchy);
    EXPECT_FALSE(host->dontDestroyOnLoad);
    EXPECT_EQ(engine.scene.objectCount(), 1u) << "no second host";
    for (int i = 0; i < 10; ++i) engine.Step();
    pf::Log::SetCapture(nullptr);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(Chronos::chronosInit());
    int usage = 0, init = 0, done = 0;
    for (const auto& l : lines) {
        usage += l.find("Chronos usage detected!!") != std::string::npos;
        init += l.find("Chronos Init...") != std::string::npos;
        done += l.find("Chronos Init Done!") != std::string::npos;
    }
    EXPECT_EQ(usage, 1);
    EXPECT_EQ(init, 1);
    EXPECT_EQ(done, 1) << "logged once, on the first delayed call that fires";
}

TEST_F(ChronosTest, RealTimeFiresAtTimeScaleZeroAndScaledTimeWaits) {
    engine.clock.timeScale = 0;
    int real = 0, scaled = 0;
    Chronos::WaitOnRealtimeSecond([&] { ++real; }, 0.5f);
    Chronos::WaitOnSecond([&] { ++scaled; }, 0.5f);
    // Forty steps of 1/60 s are about 0.67 s of real time, past the 0.5 s delay, while the scaled
    // clock has not moved.
    for (int i = 0; i < 40; ++i) engine.Step(1.f / 60);
    EXPECT_EQ(real, 1);
    EXPECT_EQ(scaled, 0);
}

TEST_F(ChronosTest, ZeroDelayFiresOnALaterFrameAndRequestsAreIndependent) {
    std::vector<int> order;
    Chronos::WaitOnRealtimeSecond([&] { order.push_back(2); }, 0.2f);
    // Asked for second but due first: the order follows the delays, not the requests.
    Chronos::WaitOnRealtimeSecond([&] { order.push_back(1); }, 0.f);
    EXPECT_TRUE(order.empty()) << "never inside the requesting call";
    engine.Step();
    EXPECT_EQ(order, (std::vector<int>{1}));
    for (int i = 0; i < 15; ++i) engine.Step();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(ChronosTest, ASecondChronosGivesWayToTheFirst) {
    Chronos::CheckInit();
    Chronos* first = Chronos::instance();
    pf::GameObject& other = engine.scene.CreateObject("other");
    other.AddComponent<Chronos>();
    // The step lets the second component find the first one and its object's destruction go
    // through.
    engine.Step();
    EXPECT_EQ(Chronos::instance(), first);
    EXPECT_EQ(engine.scene.Find("other"), nullptr) << "the later one destroys its own object";
}

}  // namespace
