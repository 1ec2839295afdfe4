#pragma once
// Delayed callbacks in scaled or real time, run as routines on one hidden host object.
#include <functional>

#include "platform/engine.h"

using Action = std::function<void()>;

class Chronos : public pf::Component {
public:
    Chronos() { moments = 0; }

    // Calls `act` once `delay` seconds of scaled game time have passed.
    static void WaitOnSecond(Action act, float delay);
    // Calls `act` once `delay` seconds of real time have passed, whatever the time scale.
    static void WaitOnRealtimeSecond(Action act, float delay);
    // Makes the host on first use.
    static void CheckInit();
    void IsInitDone();

    static Chronos* instance();
    static void SetInstance(Chronos* c);
    static bool chronosInit();

    void Awake() override;

private:
    pf::Routine _Wait(Action act, float delay, bool realtime);
};
