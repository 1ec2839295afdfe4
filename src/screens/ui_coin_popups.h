#pragma once
// The money a kill earns, shown where it happened: a "+120" with a coin that rises from the enemy and fades.
// The labels are an authored pool on the HUD, so a kill allocates nothing.
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace pf {
class Text;
template <class T>
class TypeInfoBuilder;
}  // namespace pf

// Sits on the HUD panel.
class UICoinPopups : public pf::Component {
public:
    UICoinPopups() { moments = kUpdate; }

    std::vector<pf::Ref<pf::Text>> labels;  // authored pool, hidden; each shows "<sprite=0>+N"
    float seconds = 0.9f;                   // authored: how long one is seen, real seconds
    float rise = 150;                       // authored: how far it rises meanwhile, canvas units

    // Shows `amount` over the world point `at` as seen by the game camera; when every label is busy the
    // oldest is taken. Nothing shows without a camera or for a point behind it.
    void Show(pf::Vec3 at, int amount);
    // Labels showing now.
    int Alive() const;

    void Start() override;
    void Update() override;
    static void Reflect(pf::TypeInfoBuilder<UICoinPopups>& b);

private:
    struct Popup {
        float age = 0;
        pf::Vec3 from{0, 0, 0};  // screen pixels where it started
        bool alive = false;
    };
    void Place(size_t i);
    std::vector<Popup> popups_;  // one per label, sized at Start
};

// Shows a pop-up on the HUD of the UIManager, when there is one: the kill's hook.
void ShowCoinPopup(pf::Vec3 at, int amount);
