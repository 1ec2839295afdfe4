#pragma once
// The game's animation states and the engine clip each plays: the characters and enemies play these by
// name, the state line shows a pose by its state's name.
#include <array>
#include <string_view>

#include "platform/animation.h"

inline constexpr std::array<pf::StateClip, 8> kStateClips = {{
    {"Idle", pf::PoseClip::Breathe},
    {"Walk", pf::PoseClip::Bob},
    {"IdlePose", pf::PoseClip::Sway},
    {"Start", pf::PoseClip::Rise},
    {"Death", pf::PoseClip::Topple},
    {"Scared", pf::PoseClip::Tremble},
    {"Winning", pf::PoseClip::Hop},
    {"Lose", pf::PoseClip::Slump},
}};

// The state name a clip is played by ("Still" for none).
std::string_view PoseName(pf::PoseClip clip);
