#include "content/preloader.h"

#include <utility>

#include "base/mdl.h"
#include "platform/assert.h"
#include "platform/template.h"

std::string PreLoader::MissingText(const std::string& path) {
    return "This Path: " + path + " may not be found, therefore return null";
}

pf::Routine PreLoader::WaitFor(pf::ResourceRequest request) {
    // Polled on physics steps only, never by frame or by time: the physics step paces every load.
    while (!request.isDone()) co_await pf::WaitForFixedUpdate{};
    co_await pf::WaitForFixedUpdate{};
}

pf::Routine PreLoader::_LoadObject(std::string path, ObjectAction act, pf::Ref<pf::Transform> parent,
                                   bool setActive, bool active, bool warn) {
    // The path lives in this frame while the nested load runs.
    co_await LoadObjectAt(path, std::move(act), parent, setActive, active, warn);
}

pf::Routine PreLoader::LoadObjectAt(std::string_view path, ObjectAction act, pf::Ref<pf::Transform> parent,
                                    bool setActive, bool active, bool warn) {
    PF_ASSERT(act, "PreLoader: a load needs a callback");
    pf::ResourceRequest request = pf::Resources::Current().LoadAsync(path, pf::AssetKind::Template);
    co_await WaitFor(request);

    // Anything but a template counts as missing.
    std::shared_ptr<const pf::Template> asset = request.asset<pf::Template>();
    pf::Ref<pf::GameObject> instance;
    // An empty parent (never set, or destroyed meanwhile) makes the instance at the root.
    if (asset) instance = &pf::Instantiate(*asset, parent.Get());

    if (!instance) {
        if (warn) MDL::LogWarning(MissingText(std::string(path)));
        if (act) act(nullptr);
        co_return;
    }
    if (act) act(instance);
    // After the callback, so it sees the instance as the template was saved.
    if (setActive)
        if (pf::GameObject* go = instance.Get()) go->SetActive(active);
}

pf::Routine PreLoader::Load(std::string path, ObjectAction act) {
    return _LoadObject(std::move(path), std::move(act), nullptr, false, false, true);
}

pf::Routine PreLoader::Load(std::string path, ObjectAction act, pf::Ref<pf::Transform> parent) {
    return _LoadObject(std::move(path), std::move(act), parent, false, false, true);
}

pf::Routine PreLoader::Load(std::string path, ObjectAction act, bool active) {
    return _LoadObject(std::move(path), std::move(act), nullptr, true, active, true);
}

pf::Routine PreLoader::Load(std::string path, ObjectAction act, pf::Ref<pf::Transform> parent, bool active) {
    return _LoadObject(std::move(path), std::move(act), parent, true, active, true);
}

pf::Routine PreLoader::LoadRaw(std::string path, TemplateAction act) {
    PF_ASSERT(act, "PreLoader: a load needs a callback");
    pf::ResourceRequest request = pf::Resources::Current().LoadAsync(path, pf::AssetKind::Template);
    co_await WaitFor(request);
    std::shared_ptr<const pf::Template> asset = request.asset<pf::Template>();
    if (!asset) MDL::LogWarning(MissingText(path));
    if (act) act(std::move(asset));
}

pf::Routine PreLoader::LoadAudio(std::string path, AudioAction act) {
    PF_ASSERT(act, "PreLoader: a load needs a callback");
    pf::ResourceRequest request = pf::Resources::Current().LoadAsync(path, pf::AssetKind::AudioClip);
    co_await WaitFor(request);
    std::shared_ptr<const pf::AudioClip> clip = request.asset<pf::AudioClip>();
    if (!clip) MDL::LogWarning(MissingText(path));
    if (act) act(std::move(clip));
}
