#pragma once
// Records every input a player sends, with the frame it went in before, and passes it on (when given
// somewhere to pass it).
#include <vector>

#include "autoplay/controls.h"

namespace autoplay_test {

struct Sent {
    enum Kind { Stick, Down, Up } kind;
    long long frame;
    pf::Vec2 value;
    bool operator==(const Sent&) const = default;
};

class Recorder final : public autoplay::Controls {
public:
    explicit Recorder(const long long& frame, autoplay::Controls* pass = nullptr)
        : frame_(frame), pass_(pass) {}
    void Stick(float x, float z) override {
        sent.push_back({Sent::Stick, frame_, {x, z}});
        if (pass_) pass_->Stick(x, z);
    }
    void PointerDown(pf::Vec2 at) override {
        sent.push_back({Sent::Down, frame_, at});
        if (pass_) pass_->PointerDown(at);
    }
    void PointerUp(pf::Vec2 at) override {
        sent.push_back({Sent::Up, frame_, at});
        if (pass_) pass_->PointerUp(at);
    }
    std::vector<Sent> sent;

private:
    const long long& frame_;
    autoplay::Controls* pass_;
};

}  // namespace autoplay_test
