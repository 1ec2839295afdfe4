#pragma once
// The in-game HUD: level label, progress bar, enemies still to beat, hearts, pick-up labels, and the home,
// switch and close-tutorial buttons. Entering the HUD starts the level.
#include <vector>

#include "platform/fields_fwd.h"
#include "platform/math.h"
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
    pf::Ref<pf::Text> round;  // "ROUND " and the round, from the second round on; optional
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
    // The row a showing pick-up label holds (0 the top one), or -1 while it is hidden: labels that show at
    // once stack downwards instead of covering each other.
    int LabelSlot(int type) const;
    static constexpr float kLabelRowHeight = 170;  // canvas units between stacked labels

    void Start() override;

    static void Reflect(pf::TypeInfoBuilder<UIGameplay>& b);

private:
    std::vector<int> labelSlot_;         // by label; meaningful while the label is shown
    std::vector<pf::Vec2> labelAnchor_;  // each label's authored place: the top row
};
