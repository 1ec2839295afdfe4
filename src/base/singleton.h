#pragma once
// The base of every manager: one process-wide `Instance`, found in the scene or made on demand, and none at
// all once a component of that type has been destroyed (shutdown).
#include <cxxabi.h>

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
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status),
                                               std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(T).name());
}
}  // namespace detail

template <class T>
class SingletonBehaviour : public pf::Component {
public:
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
    struct State {
        pf::Ref<T> _instance;
        std::mutex _lock;
        bool applicationIsQuitting = false;
        uint64_t epoch = 0;
    };
    // Per-type statics, reset when a new engine starts (each test runs a fresh game).
    static State& Statics() {
        static State s;
        if (s.epoch != pf::Engine::Epoch()) {
            s.epoch = pf::Engine::Epoch();
            s._instance.Reset();
            s.applicationIsQuitting = false;
        }
        return s;
    }
};
