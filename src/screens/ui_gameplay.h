#pragma once
// The in-game HUD: level label, progress bar, enemies still to beat, hearts, pick-up labels, and the home,
// switch and close-tutorial buttons. Entering the HUD starts the level.
#include <vector>

#include "platform/fields_fwd.h"
#include "platform/scene.h"

namespace pf {
class Button;
class Image;
class Text;
}  // namespace pf

class UIGameplay : public pf::Component {
public:
    UIGameplay() { moments = 0; }

    pf::Ref<pf::Button> home, switchBtn, closeTutor;
    pf::Ref<pf::Text> level;
    pf::Ref<pf::Image> fill;
    std::vector<pf::Ref<pf::Image>> heart;
    pf::Ref<pf::Text> totalEnemy;
    std::vector<pf::Ref<pf::Text>> textEffect;

    void EnableUI();
    void ResetHeart();
    // Hides the heart at `currHeart`; an index outside `heart` does nothing.
    void EraseHeart(int currHeart);
    void CloseTutorial();
    void UpdateProgress(float percent);
    void Home();
    void Switch();
    void SetTotalEnemy(int currHealth);
    void SetTextEffect(int type);
    void CloseEffect(pf::Ref<pf::GameObject> go);

    void Start() override;

    static void Reflect(pf::TypeInfoBuilder<UIGameplay>& b);
};
