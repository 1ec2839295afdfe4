#pragma once
// The ring on the ground under the character the stick steers, so the player always sees whom they move;
// on the choice screen the same ring marks the chosen figure.
#include "base/enums.h"
#include "platform/scene.h"

class UIManager;
namespace pf {
class Renderer;
template <class T>
class TypeInfoBuilder;
}  // namespace pf

// Sits on the ring's own object, beside its Renderer, under the character or figure it marks.
class SteerRing final : public pf::Component {
public:
    SteerRing() { moments = kUpdate; }

    Enums::PLAYER who = Enums::PLAYER_1;  // authored: the character this ring marks
    // Authored: board characters show it only while a level is played or the choice screen is up (the
    // window shows the board behind that screen); the choice scene's own figures always.
    bool inPlayOnly = true;

    // Whether the ring shows now (the rule; the renderer's flag follows it every frame).
    bool Shown() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    static void Reflect(pf::TypeInfoBuilder<SteerRing>& b);

private:
    pf::Vec3 baseScale_{1, 1, 1};
    pf::Ref<UIManager> screens_;  // found once: a board without screens (a test's) has none
};
