#include "platform/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/assert.h"
#include "platform/render.h"
#include "platform/time.h"

namespace pf {

namespace {

struct ClipName {
    std::string_view name;
    PoseClip clip;
};
constexpr ClipName kClips[] = {{"Breathe", PoseClip::Breathe}, {"Bob", PoseClip::Bob},
                               {"Sway", PoseClip::Sway},       {"Rise", PoseClip::Rise},
                               {"Topple", PoseClip::Topple},   {"Tremble", PoseClip::Tremble},
                               {"Hop", PoseClip::Hop},         {"Slump", PoseClip::Slump}};

std::span<const StateClip> gStateClips;

constexpr float kTau = 6.28318530718f;

float Clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}
// Fast at first, slow at the end: k = 0.5 already gives 0.875.
float EaseOutCubic(float k) {
    return 1.f - (1.f - k) * (1.f - k) * (1.f - k);
}
// Runs from 0 to 1 but passes its target on the way, peaking at about 1.1 near k = 0.58.
float EaseOutBack(float k) {
    const float c = 1.70158f, m = k - 1.f;
    return 1.f + (c + 1.f) * m * m * m + c * m * m;
}
Mat4 RotateX(float degrees) {
    return glm::rotate(Mat4(1), glm::radians(degrees), Vec3(1, 0, 0));
}
Mat4 RotateY(float degrees) {
    return glm::rotate(Mat4(1), glm::radians(degrees), Vec3(0, 1, 0));
}
Mat4 RotateZ(float degrees) {
    return glm::rotate(Mat4(1), glm::radians(degrees), Vec3(0, 0, 1));
}
Mat4 Move(float x, float y, float z) {
    return glm::translate(Mat4(1), Vec3(x, y, z));
}
Mat4 Scale(float x, float y, float z) {
    return glm::scale(Mat4(1), Vec3(x, y, z));
}
// Where `u` seconds fall in a cycle of `period` seconds, in [0, 1).
float Cycle(float u, float period) {
    // fmod keeps the sign of u, so negative times are shifted up: with a period of 1, -0.25
    // becomes 0.75.
    const float k = std::fmod(u, period) / period;
    return k < 0 ? k + 1.f : (k >= 1.f ? 0.f : k);
}

}  // namespace

void SetStateClips(std::span<const StateClip> table) {
    gStateClips = table;
}

PoseClip ClipForState(std::string_view state) {
    for (const StateClip& c : gStateClips)
        if (c.state == state) return c.clip;
    for (const ClipName& c : kClips)
        if (c.name == state) return c.clip;
    return PoseClip::Still;
}

std::string_view ToString(PoseClip clip) {
    for (const ClipName& c : kClips)
        if (c.clip == clip) return c.name;
    return "Still";
}

AnimPose EvaluatePose(PoseClip clip, float t, float offset, bool withMotion) {
    // Bodies stand on their object's origin (the feet), +y up, +z ahead; every motion pivots there.
    AnimPose p;
    p.clip = clip;
    p.time = t;
    const float u = t + offset;
    // Only the motion breathes: a pose without it (the engine's per-frame one) pays no sine for it.
    const auto breath = [u] { return std::sin(u * 2.4f); };
    switch (clip) {
        case PoseClip::Still:
            break;
        case PoseClip::Bob: {
            const float step = u * kTau * 1.8f;
            p.phase = Cycle(u, 1.f / 1.8f);
            if (withMotion)
                p.motion = Move(0, std::fabs(std::sin(step)) * 0.07f, 0) * RotateZ(std::sin(step) * 4.f) *
                           RotateX(3.f);
            break;
        }
        case PoseClip::Breathe:
            p.phase = Cycle(u, kTau / 2.4f);
            if (withMotion) p.motion = Scale(1, 1 + 0.018f * breath(), 1);
            break;
        case PoseClip::Sway: {
            const float sway = std::sin(u * 1.1f);
            p.phase = Cycle(u, kTau / 1.1f);
            if (withMotion)
                p.motion = RotateY(sway * 12.f) * RotateZ(std::sin(u * 0.9f) * 3.f) *
                           Scale(1, 1 + 0.02f * breath(), 1);
            break;
        }
        case PoseClip::Rise: {  // rises out of the ground with a little overshoot
            const float k = Clamp01(t / 0.45f);
            const float s = std::max(EaseOutBack(k), 0.02f);
            p.phase = k;
            if (withMotion) p.motion = Move(0, -0.35f * (1.f - EaseOutCubic(k)), 0) * Scale(s, s, s);
            break;
        }
        case PoseClip::Topple: {  // topples backwards and settles; its shadow fades with it
            const float k = EaseOutCubic(Clamp01(t / 0.55f));
            p.phase = Clamp01(t / 0.55f);
            p.shadow = Clamp01(1.f - (t - 0.4f) / 1.4f);
            if (withMotion) p.motion = Move(0, -0.06f * k, -0.15f * k) * RotateX(-82.f * k);
            break;
        }
        case PoseClip::Tremble:  // trembles, crouched
            p.phase = Cycle(u, kTau / 31.f);
            if (withMotion)
                p.motion = Move(std::sin(u * 47.f) * 0.035f, 0, std::sin(u * 31.f + 1.f) * 0.02f) *
                           RotateZ(std::sin(u * 53.f) * 5.f) * Scale(1.04f, 0.92f, 1.04f);
            break;
        case PoseClip::Hop: {  // hops, squashing a little on each landing
            const float k = Cycle(t + offset * 0.1f, 0.7f);
            const float h = 4.f * k * (1.f - k);
            const float squash = 1.f - 0.12f * std::max(0.f, 1.f - h * 6.f);
            p.phase = k;
            if (withMotion)
                p.motion = Move(0, h * 0.55f, 0) * RotateY(std::sin(t * 3.f) * 10.f) *
                           Scale(1.f / std::sqrt(squash), squash, 1.f / std::sqrt(squash));
            break;
        }
        case PoseClip::Slump: {  // slumps forward, then breathes heavily
            const float k = EaseOutCubic(Clamp01(t / 0.7f));
            p.phase = Clamp01(t / 0.7f);
            if (withMotion)
                p.motion = Move(0, -0.03f * k, 0) * RotateX(26.f * k) *
                           Scale(1, 1 - 0.1f * k + 0.015f * breath() * k, 1);
            break;
        }
    }
    return p;
}

Mat4 LimbMotion(const AnimPose& pose, Limb limb) {
    if (limb == Limb::None) return Mat4(1);
    const bool arm = limb == Limb::LeftArm || limb == Limb::RightArm;
    const float side = (limb == Limb::LeftArm || limb == Limb::LeftLeg) ? 1.f : -1.f;
    const float u = pose.time;
    float swing = 0, spread = 0, nod = 0;  // degrees about x (forward), about z (outwards), the head's nod
    switch (pose.clip) {
        case PoseClip::Still:
        case PoseClip::Rise:
            break;
        case PoseClip::Bob: {
            // Legs in opposition, each arm against its own leg; arms that hold the weapon swing less.
            const float s = std::sin(pose.phase * kTau);
            swing = arm ? -side * s * 14.f : side * s * 34.f;
            nod = std::sin(pose.phase * kTau * 2.f) * 4.f;
            break;
        }
        case PoseClip::Breathe:
        case PoseClip::Sway:
            swing = arm ? std::sin(u * 2.4f) * 3.f : 0.f;
            nod = std::sin(u * 2.4f) * 3.f;
            break;
        case PoseClip::Topple: {  // arms fly up and legs kick as the body topples
            const float k = std::min(pose.phase * 1.6f, 1.f);
            swing = arm ? -150.f * k : side * 25.f * k;
            spread = arm ? side * 30.f * k : 0.f;
            nod = -30.f * k;
            break;
        }
        case PoseClip::Tremble:  // hands to the face, knees shaking
            swing = arm ? -115.f + std::sin(u * 41.f) * 6.f : side * std::sin(u * 37.f) * 6.f;
            spread = arm ? -side * 25.f : 0.f;
            nod = 12.f;
            break;
        case PoseClip::Hop: {  // arms up in the air, legs tucked at the top of each hop
            const float h = 4.f * pose.phase * (1.f - pose.phase);
            swing = arm ? -160.f + std::sin(u * 9.f) * 10.f : -30.f * h;
            spread = arm ? side * 20.f : 0.f;
            nod = -10.f;
            break;
        }
        case PoseClip::Slump:  // arms hang, head down
            swing = arm ? 8.f : 0.f;
            spread = arm ? -side * 4.f : 0.f;
            nod = 28.f * std::min(pose.phase * 1.5f, 1.f);
            break;
    }
    if (limb == Limb::Head) return RotateX(nod);
    return RotateZ(spread) * RotateX(swing);
}

void Animator::OnEnable() {
    // A steady per-object offset, so a crowd in one state does not move in lockstep. Taken from the order
    // of enabling, so a replay of the same game shows the same poses.
    offset_ = float(DrawList::Enabled(*this) % 97u) * 0.137f;
}
void Animator::OnDisable() {
    DrawList::Disabled(*this);
}

// The clip is looked up once here instead of every frame. The start is in unscaled time, so
// EvaluatePose must be given the same clock.
void Animator::Play(std::string_view state) {
    current_.assign(state);
    clip_ = ClipForState(current_);
    stateStart_ = Time::UnscaledTime();
    ++plays_;
}

void Animator::EvaluatePose(double now, bool withMotion) {
    // Until the first Play, defaultState is looked up on each call and time counts from 0. A `now`
    // before the start is held at 0.
    pose_ = pf::EvaluatePose(current_.empty() ? ClipForState(defaultState) : clip_,
                             float(std::max(0.0, now - stateStart_)), offset_, withMotion);
    if (!withMotion || pose_.motion == Mat4(1)) {
        worldMotion_ = Mat4(1);
        return;
    }
    // Going through body space makes a rotation turn about the feet, at (5, 0, 0) say, and not
    // about the world origin.
    const Mat4 root = transform().localToWorldMatrix();
    worldMotion_ = root * pose_.motion * glm::inverse(root);
}

void Animator::SetFloat(std::string_view name, float value) {
    for (size_t i = 0; i < paramCount_; ++i)
        if (params_[i].name == name) {
            params_[i].value = value;
            return;
        }
    PF_ASSERT(paramCount_ < params_.size(), "Animator: too many float parameters");
    if (paramCount_ == params_.size()) return;
    params_[paramCount_++] = {std::string(name), value};
}

// An unknown name reads as 0, the same as a parameter set to 0.
float Animator::GetFloat(std::string_view name) const {
    for (size_t i = 0; i < paramCount_; ++i)
        if (params_[i].name == name) return params_[i].value;
    return 0.f;
}

}  // namespace pf
