#pragma once
// Animator: the state machine's current state by name and its float parameters. Headless runs keep and
// test the same data; the front end turns the state into simple procedural motion.
#include <array>
#include <string>
#include <string_view>

#include "platform/scene.h"

namespace pf {

class Animator final : public Component {
public:
    Animator() { moments = 0; }
    std::string defaultState = "Idle";

    // Plays the named state from its start; the same state again restarts it.
    void Play(std::string_view state);
    const std::string& currentState() const { return current_.empty() ? defaultState : current_; }
    // Real seconds since the current state started (the front end's motion reads it).
    double stateStartTime() const { return stateStart_; }
    int playCount() const { return plays_; }

    void OnEnable() override;
    void OnDisable() override;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;

private:
    std::string current_;
    double stateStart_ = 0;
    int plays_ = 0;
    struct Param {
        std::string name;
        float value = 0;
    };
    std::array<Param, 8> params_{};
    size_t paramCount_ = 0;
};

}  // namespace pf
