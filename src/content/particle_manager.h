#pragma once
// One-shot visual effects: load by name, place, destroy after their lifetime.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "base/chronos.h"
#include "base/singleton.h"
#include "platform/math.h"

// Every request loads its own instance (no pooling, no cache), places it after creation, and destroys it
// `time` seconds of scaled time after the physics step that follows placement; a `time` of exactly 0 leaves
// it in the scene for good. A name without a template shows nothing and raises nothing. Requests belong to
// the manager's component and stop with it.
class ParticleManager : public SingletonBehaviour<ParticleManager> {
public:
    ParticleManager() { moments = 0; }

    // Every effect the game requests, by name under Const::PARTICLE_PATH.
    static constexpr std::array<const char*, 6> kEffects = {"Hit",         "FXThunder",    "Upgrade_Green",
                                                            "Upgrade_Red", "Upgrade_Blue", "Confetti"};
    // How many instances of each effect play shows at once at most, kept built when play begins: a hit
    // lasts half a second (kills come a few frames apart at the most), a thunder three seconds, an upgrade
    // one, and the confetti comes once.
    static constexpr std::array<size_t, kEffects.size()> kReady = {8, 2, 2, 2, 2, 1};
    // Parses every effect template into the resource store's cache now, so the first use of an effect in
    // play neither reads nor parses a file, and has the scene keep kReady instances of each built, so
    // that showing them reaches no heap (the game calls it as play begins). A request's timing depends
    // on neither.
    static void WarmEffects();

    void StartParticle(std::string obj, pf::Vec3 pos, pf::Quat rot, float time);
    void StartParticle(std::string obj, pf::Vec3 pos, float time);
    void StartParticle(std::string obj, pf::Vec3 pos, float time, pf::Ref<pf::Transform> parent);
    void StartParticle(std::string obj, float time, pf::Ref<pf::Transform> parent);

    // Destroys the newest instance of the game's effect `obj` now, before its lifetime ends (the confetti
    // when the win screen shows); nothing when none is in the scene.
    void EndParticle(std::string_view obj);

    // The request routine behind every StartParticle variant (callers may start it directly).
    enum class Placement { PositionRotation, Position, PositionParent, Parent };
    pf::Routine _StartParticle(std::string obj, pf::Vec3 pos, pf::Quat rot, float time,
                               pf::Ref<pf::Transform> parent, Placement placement);

    // The effect's own load: the steps of PreLoader's parented Load (an empty parent makes the instance at
    // the root), but an empty result comes without a warning.
    static pf::Routine LoadParticle(std::string path, std::function<void(pf::Ref<pf::GameObject>)> act,
                                    pf::Ref<pf::Transform> parent);

private:
    std::array<pf::Ref<pf::GameObject>, kEffects.size()> newest_;  // by kEffects index
};
