#include "platform/animation.h"

#include <cassert>

#include "platform/render.h"
#include "platform/time.h"

namespace pf {

void Animator::OnEnable() { DrawList::Enabled(*this); }
void Animator::OnDisable() { DrawList::Disabled(*this); }

void Animator::Play(std::string_view state) {
    current_.assign(state);
    stateStart_ = Time::UnscaledTime();
    ++plays_;
}

void Animator::SetFloat(std::string_view name, float value) {
    for (size_t i = 0; i < paramCount_; ++i)
        if (params_[i].name == name) {
            params_[i].value = value;
            return;
        }
    assert(paramCount_ < params_.size() && "Animator: too many float parameters");
    if (paramCount_ == params_.size()) return;
    params_[paramCount_++] = {std::string(name), value};
}

float Animator::GetFloat(std::string_view name) const {
    for (size_t i = 0; i < paramCount_; ++i)
        if (params_[i].name == name) return params_[i].value;
    return 0.f;
}

}  // namespace pf
