#pragma once
// Animator: the state machine's current state by name and its float parameters, and the pose it shows.
// Each state name picks one of a few procedural clips through the game's table of state names
// (SetStateClips); the pose (clip, how far into it, the motion it makes) is evaluated every frame in the
// engine, so headless runs see the same pose the front end draws.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/math.h"
#include "platform/scene.h"

namespace pf {

// The procedural clips: Bob (a walk), Breathe, Sway, Rise (out of the ground), Topple (backwards, its shadow
// fading), Tremble (crouched), Hop, Slump (forward, breathing heavily); Still stands.
enum class PoseClip : uint8_t { Still, Breathe, Bob, Sway, Rise, Topple, Tremble, Hop, Slump };

// A state name of the game and the clip it plays.
struct StateClip {
    std::string_view state;
    PoseClip clip;
};
// Installs the game's state names; the table must outlive every animator (a static one). Until one is
// installed, and for a name it lacks, a clip's own name ("Topple") plays that clip.
void SetStateClips(std::span<const StateClip> table);
// The clip a state name plays (Still for a name without one).
PoseClip ClipForState(std::string_view state);
// The clip's own name ("Still" for none).
std::string_view ToString(PoseClip clip);

// A body's pose at one moment. The motion is in the body's own space, pivoting on its origin (the feet).
struct AnimPose {
    PoseClip clip = PoseClip::Still;
    float time = 0;  // real seconds into the clip
    // How far through the clip: a looping clip's place in its cycle in [0, 1); a one-shot's progress, which
    // stays at 1 once played.
    float phase = 0;
    float shadow = 1;  // how much of the ground shadow shows (a toppled body fades away)
    Mat4 motion{1};
};

// The pose of `clip` `t` real seconds after it began; `offset` [s] shifts the cycles so a crowd does not
// move in lockstep. Pure and cheap: no allocation. Without `withMotion` the motion is left identity (what a
// headless run needs is the clip and its phase).
AnimPose EvaluatePose(PoseClip clip, float t, float offset, bool withMotion = true);

// A part of a figure that swings on its own inside the body's pose: it turns about the origin of its
// parent object (a shoulder, a hip, the neck), which is where the part hangs from.
enum class Limb : uint8_t { None, LeftArm, RightArm, LeftLeg, RightLeg, Head };

// The turn of `limb` in its parent's space at `pose` (identity for Limb::None): legs and arms swing in
// step with a walk, the head nods with a breath, arms fly up in a death, a hop and a fright.
Mat4 LimbMotion(const AnimPose& pose, Limb limb);

class Animator final : public Component {
public:
    Animator() { moments = 0; }
    std::string defaultState;  // the state shown before the first Play (none: Still)

    // Plays the named state from its start; the same state again restarts it.
    void Play(std::string_view state);
    const std::string& currentState() const { return current_.empty() ? defaultState : current_; }
    // Real seconds since the current state started.
    double stateStartTime() const { return stateStart_; }
    int playCount() const { return plays_; }

    // The pose as last evaluated: every frame by the draw list (clip, time, phase, shadow), with its motion
    // when a front end brings the list up to date for drawing.
    const AnimPose& pose() const { return pose_; }
    // The world-space form of the pose's motion: the body's world matrix, moved by the motion, times its
    // inverse. A part's world matrix multiplied by it is where the part is drawn.
    const Mat4& worldMotion() const { return worldMotion_; }
    // Evaluates the pose of the current state at real time `now` [s]; its motion (and worldMotion) only
    // `withMotion`, for drawing.
    void EvaluatePose(double now, bool withMotion = true);

    void OnEnable() override;
    void OnDisable() override;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;

private:
    std::string current_;
    double stateStart_ = 0;
    int plays_ = 0;
    AnimPose pose_;
    float offset_ = 0;                 // [s] shifts the cycles
    PoseClip clip_ = PoseClip::Still;  // of current_, found when it is played
    Mat4 worldMotion_{1};
    struct Param {
        std::string name;
        float value = 0;
    };
    std::array<Param, 8> params_{};
    size_t paramCount_ = 0;
};

}  // namespace pf
