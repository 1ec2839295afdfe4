/*
 * Finds a clip's state name by scanning kStateClips in order.
 */
#include "content/poses.h"

std::string_view PoseName(pf::PoseClip clip) {
    for (const pf::StateClip& c : kStateClips)
        if (c.clip == clip) return c.state;
    return "Still";
}
