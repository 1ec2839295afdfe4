/*
 * Exercises the static Device and Screen state behind an Engine. Both are reached through static
 * calls, so values set in one test would still be there in the next. Constructing an Engine puts
 * the checked values back to their defaults, which is why each test builds one first.
 */
#include "platform/device.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/screen.h"

namespace pf {
namespace {

TEST(DeviceTest, VibrationIsCountedOnlyWhileEnabled) {
    Engine engine;
    std::vector<int> rumbles;
    Device::SetVibrationHook([&rumbles](int ms) { rumbles.push_back(ms); });
    Device::Vibrate(25);
    // A negative duration still counts as a call but is raised to 0: two calls, a total of 25 + 0,
    // and the hook receives 25 then 0.
    Device::Vibrate(-3);
    EXPECT_EQ(Device::VibrationCount(), 2u);
    EXPECT_EQ(Device::VibrationTotalMs(), 25);
    Device::SetVibrationEnabled(false);
    Device::Vibrate(25);
    EXPECT_EQ(Device::VibrationCount(), 2u);
    EXPECT_EQ(Device::VibrationTotalMs(), 25);
    EXPECT_EQ(rumbles, (std::vector<int>{25, 0}));
    // The hook holds a reference to the local rumbles, so it must be dropped before that vector
    // goes out of scope.
    Device::SetVibrationHook(nullptr);
}

TEST(DeviceTest, ANewEngineStartsWithVibrationOnAndNothingCounted) {
    {
        Engine engine;
        Device::Vibrate(25);
        Device::SetVibrationEnabled(false);
        Device::Quit();
        EXPECT_TRUE(Device::QuitRequested());
    }
    Engine engine;
    EXPECT_TRUE(Device::IsVibrationEnabled());
    EXPECT_EQ(Device::VibrationCount(), 0u);
    EXPECT_FALSE(Device::QuitRequested());
}

TEST(ScreenTest, ResolutionRequestsAreStoredCountedAndKeptPositive) {
    Engine engine;
    EXPECT_EQ(Screen::width(), Screen::kDefaultWidth);
    EXPECT_EQ(Screen::height(), Screen::kDefaultHeight);
    Screen::SetResolution(810, 1440, true);
    EXPECT_EQ(Screen::width(), 810);
    EXPECT_EQ(Screen::height(), 1440);
    EXPECT_EQ(Screen::resolutionRequests(), 1u);
    Screen::SetSize(540, 960);  // the window's report is not a request
    EXPECT_EQ(Screen::resolutionRequests(), 1u);
    Screen::SetResolution(0, -5, false);
    EXPECT_EQ(Screen::width(), 1);
    EXPECT_EQ(Screen::height(), 1);
    EXPECT_FALSE(Screen::fullScreen());
    Screen::sleepTimeout = Screen::kNeverSleep;
    Screen::targetFrameRate = 60;
    // The first engine is still alive here; construction alone resets the screen.
    Engine next;
    EXPECT_EQ(Screen::width(), Screen::kDefaultWidth);
    EXPECT_EQ(Screen::sleepTimeout, Screen::kSystemSetting);
    EXPECT_EQ(Screen::targetFrameRate, -1);
}

}  // namespace
}  // namespace pf
