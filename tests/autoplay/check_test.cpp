// The autoplay under --check: a broken invariant ends the run with status 1, named with its frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "autoplay/autoplay.h"
#include "core/game_manager.h"
#include "session/invariants.h"
#include "session/session.h"

namespace {

std::unique_ptr<sim::Session> CheckedSession(int fromLevel = 0) {
    sim::RunOptions options;
    if (const char* assets = std::getenv("BEAMDUO_ASSETS")) options.assetsDir = assets;
    options.check = true;
    autoplay::ApplyFromLevel(options, fromLevel);  // as --from-level has it
    std::string error;
    auto session = sim::Session::Start(options, error);
    EXPECT_TRUE(session) << error;
    return session;
}

TEST(AutoplayCheckTest, ABrokenInvariantEndsThePlayWithItsNameAndFrame) {
    auto session = CheckedSession();
    ASSERT_TRUE(session);
    GameManager::Instance()->SetLives(5);
    std::ostringstream out, err;
    autoplay::AutoplayOptions play;
    play.levels = 1;
    play.afterFrame = sim::InvariantsHold;  // as beamduo-sim --autoplay --check has it
    EXPECT_EQ(autoplay::RunAutoplay(*session, play, out, err), 1);
    EXPECT_EQ(err.str(), "autoplay: frame 1: broken invariant \"lives\": lives is 5, not within 0..3\n");
    EXPECT_EQ(session->frame(), 1);
}

TEST(AutoplayCheckTest, TwoPlayedLevelsKeepEveryInvariant) {
    auto session = CheckedSession();
    ASSERT_TRUE(session);
    std::ostringstream out, err;
    autoplay::AutoplayOptions play;
    play.levels = 2;
    play.afterFrame =
        sim::InvariantsHold;  // through a result screen, back to the menu and into the next level
    EXPECT_EQ(autoplay::RunAutoplay(*session, play, out, err), 0) << err.str();
    EXPECT_EQ(session->brokenInvariant(), "");
}

// --from-level stores its level before start-up; that save is the progress the game starts from, not a
// save of the game's to compare with a record it has not read yet.
TEST(AutoplayCheckTest, ALevelStartedFromAStoredLevelKeepsEveryInvariant) {
    auto session = CheckedSession(5);
    ASSERT_TRUE(session);
    std::ostringstream out, err;
    autoplay::AutoplayOptions play;
    play.levels = 1;
    play.afterFrame = sim::InvariantsHold;
    EXPECT_EQ(autoplay::RunAutoplay(*session, play, out, err), 0) << err.str();
    EXPECT_EQ(GameManager::Instance()->Level(), 5 + (out.str().find(" won ") != std::string::npos));
}

}  // namespace
