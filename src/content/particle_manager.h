#pragma once
// One-shot visual effects: load by name, place, destroy after their lifetime.
#include <string>

#include "core/chronos.h"
#include "core/singleton.h"
#include "platform/math.h"

class ParticleManager : public SingletonBehaviour<ParticleManager> {
public:
    ParticleManager() { moments = 0; }

    void StartParticle(std::string obj, pf::Vec3 pos, pf::Quat rot, float time);
    void StartParticle(std::string obj, pf::Vec3 pos, float time);
    void StartParticle(std::string obj, pf::Vec3 pos, float time, pf::Ref<pf::Transform> parent);
    void StartParticle(std::string obj, float time, pf::Ref<pf::Transform> parent);

    // The request routine behind every StartParticle variant (callers may start it directly).
    enum class Placement { PositionRotation, Position, PositionParent, Parent };
    pf::Routine _StartParticle(std::string obj, pf::Vec3 pos, pf::Quat rot, float time,
                               pf::Ref<pf::Transform> parent, Placement placement);
};
