#pragma once
// The 3D backdrops of the menu and the character choice: posed figures and the two obstacle sets that follow
// the current level's environment.
#include <vector>

#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/fields_fwd.h"
#include "platform/render.h"
#include "platform/scene.h"

class PlayerSkin;

// The menu scenery ("Prefabs/MainMenu").
class MainMenu : public pf::Component {
public:
    MainMenu() { moments = 0; }

    std::vector<pf::Ref<pf::Animator>> dummy;       // the posed figures
    std::vector<pf::Ref<pf::GameObject>> obstacle;  // 0: first environment's set, 1: second's
    // The figures' hair and body (0 the boy's, 1 the girl's): dressed with the equipped skins, as the choice
    // scene's figures are, so the menu shows a purchase at once. Their one weapon model stays as it is.
    std::vector<pf::Ref<pf::Renderer>> figureHair, figureBody;

    // Plays "IdlePose" on every figure.
    void SetDummy();
    // Shows the obstacle set of the current level's environment: set 0 for levels whose last digit is 0 to
    // 5, set 1 for 6 to 9.
    void SetHomeObstacle();

    // The figures strike their pose again whenever the backdrop shows.
    void OnEnable() override;

    static void Reflect(pf::TypeInfoBuilder<MainMenu>& b);
};

// The character-choice scenery ("Prefabs/ChooseCharacter"). Its figures carry the "Chara_1" (boy) and
// "Chara_2" (girl) colliders that the choice screen's taps hit.
class ChooseCharacter : public pf::Component {
public:
    ChooseCharacter() { moments = 0; }

    std::vector<pf::Ref<pf::Animator>> dummy;       // 0 the boy's figure, 1 the girl's
    pf::Ref<pf::Camera> cam;                        // the choice scene's camera; taps are cast from it
    std::vector<pf::Ref<pf::GameObject>> obstacle;  // as MainMenu::obstacle
    std::vector<pf::Ref<PlayerSkin>> playerSkin;    // 0 the boy dummy's look, 1 the girl dummy's

    void SetDummy();
    void SetHomeObstacle();

    static void Reflect(pf::TypeInfoBuilder<ChooseCharacter>& b);
};
