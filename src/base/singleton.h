#pragma once
// The base of every manager: one process-wide `Instance`, found in the scene or made on demand, and none at
// all once a component of that type has been destroyed (shutdown); `Existing` answers without making one.
#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/engine.h"

namespace detail {
// The type's readable name, e.g. "GameManager".
template <class T>
std::string TypeName() {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(T).name());
}
}  // namespace detail

template <class T>
class SingletonBehaviour : public pf::Component {
public:
    // Every component of the type is noted as it is made, so that Existing needs no look through the scene.
    SingletonBehaviour() {
        State& s = Statics();
        // Its own lock: Instance makes one while it holds the instance lock.
        std::lock_guard<std::mutex> guard(s.madeLock);
        std::erase_if(s.made, [](const pf::Ref<pf::Component>& r) { return !r; });
        s.made.emplace_back(this);
    }

    // The instance when the scene has one (active or not), never making one: boards without screens or
    // holders (tools, tests) have none, and Instance would make an empty manager whose first frame may boot
    // the whole game. Constant time once the instance is known, so it may be asked on every kill. None once
    // the type is shutting down, as Instance.
    static T* Existing() {
        State& s = Statics();
        if (s.applicationIsQuitting) return nullptr;
        std::lock_guard<std::mutex> guard(s._lock);
        if (T* live = s._instance.Get(); live && !Leaving(*live)) return live;
        std::lock_guard<std::mutex> madeGuard(s.madeLock);
        T* first = nullptr;
        size_t count = 0;
        for (const pf::Ref<pf::Component>& r : s.made)
            if (pf::Component* c = r.Get(); c && !Leaving(*c)) {
                if (first == nullptr) first = static_cast<T*>(c);
                ++count;
            }
        if (first == nullptr) return nullptr;
        s._instance = first;
        // As Instance: of several, the one answered outlives level loads.
        if (count > 1) first->gameObject().dontDestroyOnLoad = true;
        return first;
    }

    // The instance, or nullptr once any component of type T has been destroyed.
    static T* Instance() {
        State& s = Statics();
        if (s.applicationIsQuitting) return nullptr;
        std::lock_guard<std::mutex> guard(s._lock);
        if (T* live = s._instance.Get(); live && !live->gameObject().IsDestroyQueued()) return live;
        pf::Scene& scene = pf::Scene::Current();
        s._instance = scene.FindObjectOfType<T>();
        std::vector<T*> all;
        scene.FindObjectsOfType<T>(all);
        if (all.size() > 1) {
            s._instance->gameObject().dontDestroyOnLoad = true;
            return s._instance.Get();
        }
        if (!s._instance) {
            pf::GameObject& host = scene.CreateObject("(singleton) " + detail::TypeName<T>());
            T& made = host.AddComponent<T>();
            s._instance = &made;
            host.dontDestroyOnLoad = true;
        }
        return s._instance.Get();
    }

    // Managers that override OnDestroy call this too.
    void OnDestroy() override { Statics().applicationIsQuitting = true; }

private:
    // Not in the scene: made but never added to an object, or destroyed this frame, itself or with its
    // object (the flush frees it at the end of the frame).
    static bool Leaving(const pf::Component& c) {
        return !c.attached() || c.IsDestroyQueued() || c.gameObject().IsDestroyQueued();
    }

    struct State {
        pf::Ref<T> _instance;
        std::mutex _lock;
        bool applicationIsQuitting = false;
        uint64_t epoch = 0;
        std::mutex madeLock;
        std::vector<pf::Ref<pf::Component>> made;  // in the order made; empty ones are dropped on the next
    };
    // Per-type statics, reset when a new engine starts (each test runs a fresh game).
    static State& Statics() {
        static State s;
        if (s.epoch != pf::Engine::Epoch()) {
            s.epoch = pf::Engine::Epoch();
            s._instance.Reset();
            s.made.clear();
            s.applicationIsQuitting = false;
        }
        return s;
    }
};
