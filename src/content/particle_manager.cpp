#include "content/particle_manager.h"

#include <utility>

#include "base/const.h"
#include "content/preloader.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/template.h"

void ParticleManager::WarmEffects() {
    pf::Resources& store = pf::Resources::Current();
    for (const char* name : kEffects)
        (void)store.Load<pf::Template>(std::string(Const::PARTICLE_PATH) + name);
}

void ParticleManager::StartParticle(std::string obj, pf::Vec3 pos, pf::Quat rot, float time) {
    StartCoroutine(_StartParticle(std::move(obj), pos, rot, time, nullptr, Placement::PositionRotation));
}

void ParticleManager::StartParticle(std::string obj, pf::Vec3 pos, float time) {
    StartCoroutine(_StartParticle(std::move(obj), pos, pf::Quat(1, 0, 0, 0), time, nullptr, Placement::Position));
}

void ParticleManager::StartParticle(std::string obj, pf::Vec3 pos, float time, pf::Ref<pf::Transform> parent) {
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

pf::Routine ParticleManager::_StartParticle(std::string obj, pf::Vec3 pos, pf::Quat rot, float time,
                                            pf::Ref<pf::Transform> parent, Placement placement) {
    pf::Ref<pf::GameObject> instance;
    co_await pf::WaitForFixedUpdate{};

    const bool parented = placement == Placement::PositionParent || placement == Placement::Parent;
    // The callback runs inside the nested load, while this routine's frame (and `instance`) is alive.
    co_await LoadParticle(
        std::string(Const::PARTICLE_PATH) + obj, [&instance](pf::Ref<pf::GameObject> go) { instance = go; },
        parented ? parent : nullptr);

    pf::GameObject* go = instance.Get();
    if (!go) co_return;  // no such effect: nothing shown, nothing to destroy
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
            break;
    }

    co_await pf::WaitForFixedUpdate{};
    co_await pf::WaitForSeconds{time};
    // A lifetime of exactly 0 leaves the effect in the scene for good.
    if (time != 0)
        if (pf::GameObject* alive = instance.Get()) alive->scene().Destroy(*alive);
}
