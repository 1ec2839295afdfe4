#pragma once
// The autoplay player: looks at the screen (View) once a frame and answers with a person's inputs
// (Controls). It plays a level with the beam, breaks free of grabs with the taps, and goes through the
// result screen, the menu and the character choice into the next level.
//
// It keeps nothing but what it did last (its heading, a press under way, how long a screen has been up),
// so the same frames seen give the same inputs: a run is as repeatable as the game under it.
#include <cstddef>

#include "autoplay/controls.h"
#include "autoplay/view.h"

namespace autoplay {

// What the player weighs when it picks a heading; the defaults are the tuned ones.
struct Tuning {
    float runSpeed = 5;        // how fast the steered character runs [Units: world units per second]
    float horizon = 0.8f;      // how far ahead each heading is tried [Units: seconds]
    float step = 0.1f;         // the look-ahead's time step [Units: seconds]
    float contact = 1.15f;     // closer than this to an enemy is a grab [Units: world units]
    float safe = 1.6f;         // closer than this to an enemy is uncomfortable [Units: world units]
    float nearMargin = 1.2f;   // the partner closer than this beyond the beam's shortest is too close
    float reachMargin = 1.2f;  // stay this far inside the beam's reach
    float kill = 12;           // worth of an enemy the beam would sweep
    float danger = 12;         // cost of coming uncomfortably close, per unit squared and step
    float range = 8;           // cost of leaving the comfortable beam length, per unit squared
    float hunt = 1.5f;         // cost per unit of an enemy's distance from the beam
    float pickUp = 2.f;        // worth per unit gained towards a pick-up, when none is near an enemy
    float keep = 0.6f;         // worth of keeping the last heading (no dithering)
    float clearance = 0.9f;    // stay this far from walls and blocks [Units: world units]
    float beamMargin = 0.1f;   // beyond the shortest the beam burns at, to be sure it does
    float stalemate = 25;      // seconds without a kill before a grab is sought on purpose
    float selfUrgency = 3;     // extra worth of a foe near the steered one
    float partnerUrgency = 3;  // extra worth of a foe near the partner
    float partnerWatch = 4;    // a foe this near the partner is urgent [Units: world units]
    float pickUpNear = 1e9f;   // a pick-up farther than this is not gone for [Units: world units]
};

class Player {
public:
    explicit Player(Controls& controls, Tuning tuning = {});

    // Looks at this frame's view and sends this frame's inputs.
    void Act(const View& view);
    // Lets go of the stick and lifts a pointer held down (control goes back to a person).
    void Release();
    const Tuning& tuning() const { return t_; }

private:
    void Press(const Button& b);
    void Steer(const View& v);
    bool Stalemate(const View& v, const Figure& self);
    void StickTo(pf::Vec2 worldDir, float cameraYaw);
    void LetGo();

    Controls& controls_;
    Tuning t_;
    bool pointerDown_ = false;
    pf::Vec2 downAt_{0, 0};
    bool stickHeld_ = false;
    pf::Vec2 heading_{0, 0};         // last world heading run, (0, 0) standing
    std::optional<UISTATE> screen_;  // the screen seen last frame
    float screenSeconds_ = 0;        // how long it has been up
    pf::Vec2 lastPartner_{0, 0};     // where the partner stood last frame, to tell where it walks
    bool havePartner_ = false;
    size_t lastFoes_ = 0;  // foes seen last frame
    float sinceKill_ = 0;  // seconds since the foes last grew fewer
};

}  // namespace autoplay
