// The game's animation states, as the characters and enemies play them: each plays a clip of its own once
// the game's types are registered, and the state line names a pose by its state again.
#include "content/poses.h"

#include <gtest/gtest.h>

#include <set>

#include "registry/game_types.h"

namespace {

TEST(GamePoses, EachStatePlaysAClipOfItsOwnAndIsNamedByIt) {
    RegisterGameTypes();
    std::set<pf::PoseClip> clips;
    for (const pf::StateClip& c : kStateClips) {
        EXPECT_EQ(pf::ClipForState(c.state), c.clip) << c.state;
        EXPECT_NE(c.clip, pf::PoseClip::Still) << c.state;
        EXPECT_TRUE(clips.insert(c.clip).second) << c.state << " shares its clip";
        EXPECT_EQ(PoseName(c.clip), c.state);
    }
    EXPECT_EQ(PoseName(pf::PoseClip::Still), "Still");
    EXPECT_EQ(pf::ClipForState("Open"), pf::PoseClip::Still) << "a screen's state stands still";
}

}  // namespace
