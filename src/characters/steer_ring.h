#pragma once
// The ring on the ground under the character the stick steers, so the player always sees whom they move;
// on the choice screen the same ring marks the chosen figure.
#include "core/enums.h"
#include "platform/scene.h"

namespace pf {
class Renderer;
template <class T>
class TypeInfoBuilder;
}  // namespace pf

// Sits on the ring's own object, beside its Renderer, under the character or figure it marks.
class SteerRing : public pf::Component {
public:
    SteerRing() { moments = kUpdate; }

    Enums::PLAYER who = Enums::PLAYER_1;  // authored: the character this ring marks
    bool inPlayOnly = true;               // authored: board characters show it only while a level is played

    // Whether the ring shows now (the rule; the renderer's flag follows it every frame).
    bool Shown() const;

    void Awake() override;
    void Update() override;
    static void Reflect(pf::TypeInfoBuilder<SteerRing>& b);

private:
    pf::Vec3 baseScale_{1, 1, 1};
};
