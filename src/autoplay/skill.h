#pragma once
// Players of several skills. The expert is the autoplay player itself. The casual and the novice players
// are people: the same eyes (View) and the same way of weighing a heading (Player), behind a person's
// perception and hands. They see the screen a reaction time late, see a new enemy only once it has been
// on screen a moment, change the stick a few times a second with a turn that is noisy and overshoots, tap
// at a person's pace, take a pick-up only when they pass near it, never walk into an enemy on purpose and
// notice a threat to the partner late.
//
// A person makes up for the lag as people do: the steered one has gone where the thumb took it, and what
// was seen moving has gone on moving.
//
// A person reads nothing but the views it is given and draws its noise from a stream of its own seeded
// from the run's seed (never the game's random numbers), so the same views and seed give the same inputs.
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "autoplay/controls.h"
#include "autoplay/player.h"
#include "autoplay/view.h"

namespace autoplay {

enum class Skill { Expert, Casual, Novice };

// The names the options take, "expert", "casual" and "novice".
inline const std::map<std::string, Skill> kSkillNames = {
    {"expert", Skill::Expert}, {"casual", Skill::Casual}, {"novice", Skill::Novice}};

// How a person differs from the expert. One row per skill in `kPeople`; the expert's row is unused (the
// expert plays with no person in between).
struct Person {
    float reaction;        // from a thing shown to acting on it [Units: seconds]
    float notice;          // a new enemy is on screen this long before it is seen [Units: seconds]
    float stickRate;       // stick changes a second, on average, while the heading wanted changes little
    float settle;          // the least time between two stick changes [Units: seconds]
    float bigTurn;         // a change of the heading wanted this large is made at once [Units: degrees]
    float aimNoise;        // spread of the heading held [Units: degrees, one standard deviation]
    float overshoot;       // share of a turn that is turned too far
    float tapRate;         // taps a second, on average
    float lookAhead;       // how far ahead a heading is thought through [Units: seconds]
    float pickUpNear;      // a pick-up this near is gone for [Units: world units]
    float partnerUrgency;  // the weight of a foe near the partner (the expert's 3)
    float partnerWatch;    // a foe this near the partner is seen as a threat [Units: world units]
    float wary;            // the expert's distances kept from enemies, times this (a less sure hand)
    float restless;        // this long with nothing falling, a person goes elsewhere on the board [Units: s]
    float wander;          // for this long, towards the board's middle [Units: seconds]
};

inline constexpr std::array<Person, 3> kPeople = {{
    // reaction notice stick settle bigTurn aim overshoot taps lookAhead pickUpNear partner watch wary
    // restless wander
    {0.f, 0.f, 60.f, 0.f, 0.f, 0.f, 0.f, 30.f, 0.8f, 1e9f, 3.f, 4.f, 1.f, 1e9f, 0.f},  // expert (not used)
    {0.30f, 0.25f, 4.f, 0.15f, 40.f, 10.f, 0.25f, 6.f, 0.6f, 2.5f, 1.5f, 2.5f, 1.3f, 25.f, 1.5f},  // casual
    {0.45f, 0.40f, 3.f, 0.20f, 50.f, 12.f, 0.30f, 4.f, 0.6f, 1.5f, 0.5f, 2.f, 1.3f, 25.f, 1.5f},   // novice
}};

inline const Person& PersonOf(Skill skill) {
    return kPeople[size_t(skill)];
}

// The expert's weighing, as a person of this row thinks: never seeks a grab, goes for near pick-ups only,
// weighs the partner's danger less, thinks less far ahead.
Tuning TuningOf(const Person& person);

// A small random stream of the player's own (splitmix64): deterministic for a seed, apart from the game's.
class Noise {
public:
    explicit Noise(uint64_t seed) : state_(seed ^ 0x9e3779b97f4a7c15ull) {}
    uint64_t Next();
    float Unit();      // [0, 1)
    float Gaussian();  // mean 0, deviation 1
    // A wait around `mean`, between 0.7 and 1.3 of it.
    float Around(float mean) { return mean * (0.7f + 0.6f * Unit()); }

private:
    uint64_t state_;
};

// A person at the controls: sees the views `reaction` late, plays them with the expert's weighing of this
// row, and sends the result through a person's hands.
class PersonPlayer {
public:
    PersonPlayer(Controls& controls, Skill skill, uint64_t seed);
    void Act(const View& view);
    void Release();

private:
    // Catches what the weighing would do; the hands decide what is sent.
    class Intent final : public Controls {
    public:
        void Stick(float x, float z) override {
            stick = {x, z};
            held = x != 0 || z != 0;
        }
        void PointerDown(pf::Vec2 at) override {
            press = at;
            wantsPress = true;
        }
        void PointerUp(pf::Vec2) override {}
        pf::Vec2 stick{0, 0};
        bool held = false;
        pf::Vec2 press{0, 0};
        bool wantsPress = false;
    };
    // The view a reaction time ago, with the enemies seen for less than `notice` left out.
    const View& Perceived(const View& now);
    // Nothing has fallen for long (the few left stand where the beam cannot be brought on them): the
    // person goes towards the board's middle for a moment instead of what the weighing says.
    void Restless(const View& seen);
    void Hands(const View& now);

    static constexpr size_t kMemory = 64;  // views remembered: a reaction time at up to 140 frames a second
    static constexpr size_t kFoesKnown = 128;

    Controls& controls_;
    Person person_;
    Noise noise_;
    Intent intent_;
    Player mind_;
    std::array<View, kMemory> memory_;
    std::array<double, kMemory> stamp_{};
    std::array<pf::Vec2, kMemory> thumb_{};  // the run heading held into each view
    size_t next_ = 0, filled_ = 0;
    View seen_;
    double clock_ = 0;
    size_t lastFoes_ = 0;
    float sinceKill_ = 0, wandering_ = 0;  // real seconds since the person sat down
    struct Known {
        const void* id;
        double since;
    };
    std::array<Known, kFoesKnown> known_{};
    size_t knownCount_ = 0;

    // The hands.
    bool stickHeld_ = false;
    float stickAngle_ = 0;  // radians, of the stick's axes
    pf::Vec2 stickWorld_{0, 0};
    double nextStick_ = 0, lastStick_ = -1;
    bool pointerDown_ = false;
    pf::Vec2 downAt_{0, 0};
    double nextPress_ = 0;
};

}  // namespace autoplay
