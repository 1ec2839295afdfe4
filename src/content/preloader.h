#pragma once
// Loading by resource path without blocking a frame. Every operation is a routine for the caller to run
// (normally `co_await PreLoader::Load(...)` inside its own routine); the result goes to the callback `act`,
// which must be given.
//
// Each load requests the resource, polls the request at once and after every physics step until it is
// finished, then waits one more physics step (so even a request finished at its first poll costs one) before
// delivering. Nothing is cached here: two loads of one path make two requests and, for Load, two instances.
// A path that names nothing, or a resource of another kind, delivers an empty result after a warning line
// "This Path: <path> may not be found, therefore return null". A routine abandoned before delivering never
// calls its callback.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace pf {
class Template;
}

class PreLoader {
public:
    // Receives the new instance, or an empty reference.
    using ObjectAction = std::function<void(pf::Ref<pf::GameObject>)>;
    using TemplateAction = std::function<void(std::shared_ptr<const pf::Template>)>;
    using AudioAction = std::function<void(std::shared_ptr<const pf::AudioClip>)>;

    // An instance of the template at `path`, made without a parent.
    static pf::Routine Load(std::string path, ObjectAction act);
    // An instance made under `parent`, keeping the template's local placement (not its world placement).
    // An empty parent makes it at the root.
    static pf::Routine Load(std::string path, ObjectAction act, pf::Ref<pf::Transform> parent);
    static pf::Routine Load(std::string path, ObjectAction act, pf::Transform* parent) {
        return Load(std::move(path), std::move(act), pf::Ref<pf::Transform>(parent));
    }
    // An instance made without a parent; its active flag is set to `active` after `act` returns (so the
    // callback sees the instance as the template was saved). Not touched when nothing was loaded.
    static pf::Routine Load(std::string path, ObjectAction act, bool active);
    // Both of the above.
    static pf::Routine Load(std::string path, ObjectAction act, pf::Ref<pf::Transform> parent, bool active);
    static pf::Routine Load(std::string path, ObjectAction act, pf::Transform* parent, bool active) {
        return Load(std::move(path), std::move(act), pf::Ref<pf::Transform>(parent), active);
    }
    // The template itself; no instance is made.
    static pf::Routine LoadRaw(std::string path, TemplateAction act);
    // A sound clip.
    static pf::Routine LoadAudio(std::string path, AudioAction act);

    // The first component of type T on `obj`; empty when it has none or `obj` is empty.
    template <class T>
    static pf::Ref<T> Get(pf::Ref<pf::GameObject> obj) {
        pf::GameObject* go = obj.Get();
        return go ? pf::Ref<T>(go->GetComponent<T>()) : pf::Ref<T>();
    }

    // The pacing every load shares: check `request` at once and after every physics step until it is done,
    // then wait one more physics step, so even a request that is already done costs one.
    static pf::Routine WaitFor(pf::ResourceRequest request);

    // The warning text for a path that delivered nothing.
    static std::string MissingText(const std::string& path);

private:
    friend class ParticleManager;
    // The four Load variants and the effects' own load. With `setActive`, the active flag is set after the
    // callback; with `warn`, an empty result is reported first.
    static pf::Routine _LoadObject(std::string path, ObjectAction act, pf::Ref<pf::Transform> parent,
                                   bool setActive, bool active, bool warn);
    // The same steps for a path kept elsewhere for the whole load (a constant, or the awaiting routine's
    // own string): nothing is copied.
    static pf::Routine LoadObjectAt(std::string_view path, ObjectAction act, pf::Ref<pf::Transform> parent,
                                    bool setActive, bool active, bool warn);
};
