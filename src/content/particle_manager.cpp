/*
 * Turns a named effect request into a placed instance with a limited lifetime. Each StartParticle
 * overload starts _StartParticle as a coroutine with its own Placement; that routine waits a
 * physics step, loads through PreLoader, places the result, waits out the lifetime and destroys
 * it. For names in kEffects it also records the instance in newest_, which EndParticle reads to
 * end an effect early.
 */
#include "content/particle_manager.h"

#include <string_view>
#include <utility>

#include "base/const.h"
#include "content/preloader.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/template.h"

namespace {
// The content paths of the game's effects, made once, so that a request in play builds no string.
const std::array<std::string, ParticleManager::kEffects.size()>& EffectPaths() {
    static const auto paths = [] {
        std::array<std::string, ParticleManager::kEffects.size()> p;
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = std::string(Const::PARTICLE_PATH) + ParticleManager::kEffects[i];
        return p;
    }();
    return paths;
}

// Answers a pointer into the EffectPaths() array, not a copy, because callers subtract data() from
// it to get the kEffects index: "Upgrade_Green" gives 2. Any other name gives null.
const std::string* EffectPath(std::string_view name) {
    for (size_t i = 0; i < ParticleManager::kEffects.size(); ++i)
        if (name == ParticleManager::kEffects[i]) return &EffectPaths()[i];
    return nullptr;
}
}  // namespace

void ParticleManager::WarmEffects() {
    pf::Resources& store = pf::Resources::Current();
    for (size_t i = 0; i < kEffects.size(); ++i)
        if (auto tpl = store.Load<pf::Template>(EffectPaths()[i])) pf::KeepInstances(*tpl, kReady[i]);
}

void ParticleManager::StartParticle(std::string obj, pf::Vec3 pos, pf::Quat rot, float time) {
    StartCoroutine(_StartParticle(std::move(obj), pos, rot, time, nullptr, Placement::PositionRotation));
}

void ParticleManager::StartParticle(std::string obj, pf::Vec3 pos, float time) {
    // The identity rotation only fills the parameter: Placement::Position never applies it, so the
    // template's own rotation stays.
    StartCoroutine(
        _StartParticle(std::move(obj), pos, pf::Quat(1, 0, 0, 0), time, nullptr, Placement::Position));
}

void ParticleManager::StartParticle(std::string obj, pf::Vec3 pos, float time,
                                    pf::Ref<pf::Transform> parent) {
    StartCoroutine(
        _StartParticle(std::move(obj), pos, pf::Quat(1, 0, 0, 0), time, parent, Placement::PositionParent));
}

void ParticleManager::StartParticle(std::string obj, float time, pf::Ref<pf::Transform> parent) {
    StartCoroutine(
        _StartParticle(std::move(obj), pf::Vec3(0), pf::Quat(1, 0, 0, 0), time, parent, Placement::Parent));
}

pf::Routine ParticleManager::LoadParticle(std::string path, std::function<void(pf::Ref<pf::GameObject>)> act,
                                          pf::Ref<pf::Transform> parent) {
    return PreLoader::_LoadObject(std::move(path), std::move(act), parent, false, false, false);
}

void ParticleManager::EndParticle(std::string_view obj) {
    const std::string* kept = EffectPath(obj);
    if (!kept) return;
    // Only the latest instance is tracked: with two "Hit" effects alive, the older one runs out
    // its own lifetime.
    if (pf::GameObject* go = newest_[size_t(kept - EffectPaths().data())].Get()) go->scene().Destroy(*go);
}

pf::Routine ParticleManager::_StartParticle(std::string obj, pf::Vec3 pos, pf::Quat rot, float time,
                                            pf::Ref<pf::Transform> parent, Placement placement) {
    pf::Ref<pf::GameObject> instance;
    co_await pf::WaitForFixedUpdate{};

    const bool parented = placement == Placement::PositionParent || placement == Placement::Parent;
    // The callback runs inside the nested load, while this routine's frame (and `instance`) is alive.
    // The game's own effects load from their kept paths; any other name from one made here.
    const std::string* kept = EffectPath(obj);
    // LoadObjectAt takes a view of the path, so the string has to live in this frame until the
    // load ends.
    const std::string other = kept ? std::string() : std::string(Const::PARTICLE_PATH) + obj;
    co_await PreLoader::LoadObjectAt(
        kept ? *kept : other, [&instance](pf::Ref<pf::GameObject> go) { instance = go; },
        parented ? parent : nullptr, false, false, false);

    pf::GameObject* go = instance.Get();
    if (!go) co_return;  // no such effect: nothing shown, nothing to destroy
    // Recorded only once loaded, so an EndParticle call made during the load does not reach this
    // instance.
    if (kept) newest_[size_t(kept - EffectPaths().data())] = instance;
    switch (placement) {
        case Placement::PositionRotation:
            go->transform().SetPosition(pos);
            go->transform().SetRotation(rot);
            break;
        case Placement::Position:
        case Placement::PositionParent:
            go->transform().SetPosition(pos);
            break;
        case Placement::Parent:
            // Neither pos nor rot is read here; the instance keeps the template's local placement
            // under its parent.
            break;
    }

    co_await pf::WaitForFixedUpdate{};
    // EndParticle may destroy the instance during this wait, so the reference is resolved again
    // afterwards instead of reusing go.
    co_await pf::WaitForSeconds{time};
    // A lifetime of exactly 0 leaves the effect in the scene for good.
    if (time != 0)
        if (pf::GameObject* alive = instance.Get()) alive->scene().Destroy(*alive);
}
