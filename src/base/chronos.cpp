/*
 * Runs a callback after a delay as a coroutine on one shared host object. Both wait calls make
 * sure the host exists, then start _Wait on it; the host and the init flag live in statics tied to
 * the engine's epoch.
 */
#include "base/chronos.h"

#include "base/mdl.h"

namespace {
struct ChronosStatics {
    pf::Ref<Chronos> instance;
    bool chronosInit = false;
    uint64_t epoch = 0;
};
ChronosStatics& Statics() {
    static ChronosStatics s;
    // A new engine epoch drops the old host and flag together, so the next wait makes a fresh
    // host.
    if (s.epoch != pf::Engine::Epoch()) s = ChronosStatics{{}, false, pf::Engine::Epoch()};
    return s;
}
}  // namespace

Chronos* Chronos::instance() {
    return Statics().instance.Get();
}
void Chronos::SetInstance(Chronos* c) {
    Statics().instance = c;
}
bool Chronos::chronosInit() {
    return Statics().chronosInit;
}

void Chronos::Awake() {
    Chronos* current = instance();
    // CheckInit may already have registered this very object, so only a different one is
    // destroyed.
    if (current && current != this) {
        gameObject().scene().Destroy(gameObject());  // a second host gives way to the first
        return;
    }
    SetInstance(this);
}

void Chronos::CheckInit() {
    if (instance()) return;
    MDL::Log("Chronos usage detected!!");
    MDL::Log("Chronos Init...");
    pf::GameObject& host = pf::Scene::Current().CreateObject("[UTILITY]Chronos");
    host.hideFlags = pf::kHideInHierarchy;
    SetInstance(&host.AddComponent<Chronos>());
}

void Chronos::IsInitDone() {
    if (Statics().chronosInit) return;
    MDL::Log("Chronos Init Done!");
    Statics().chronosInit = true;
}

void Chronos::WaitOnSecond(Action act, float delay) {
    CheckInit();
    instance()->StartCoroutine(instance()->_Wait(std::move(act), delay, false));
}

void Chronos::WaitOnRealtimeSecond(Action act, float delay) {
    CheckInit();
    instance()->StartCoroutine(instance()->_Wait(std::move(act), delay, true));
}

// `act` is taken by value because the coroutine outlives the call that started it.
pf::Routine Chronos::_Wait(Action act, float delay, bool realtime) {
    if (realtime)
        co_await pf::WaitForSecondsRealtime{delay};
    else
        co_await pf::WaitForSeconds{delay};
    // Set before the callback, which therefore sees chronosInit() as true.
    IsInitDone();
    if (act) act();
}
