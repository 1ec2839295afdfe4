#pragma once
// The game-state manager: the two characters, the level flags, the three countdowns, slow motion, the
// camera's moves, the start and finish of a level, start-up preload and level reload, skins and stages,
// and the persisted properties over the one live UserData record.
#include <array>
#include <memory>
#include <vector>

#include "base/chronos.h"
#include "base/enums.h"
#include "base/singleton.h"
#include "characters/grab.h"
#include "core/user_data.h"
#include "platform/camera.h"
#include "platform/fields_fwd.h"
#include "platform/math.h"

class PlayerControl;
class LevelController;
class MainMenu;
class ChooseCharacter;
class SkinPreview;

class GameManager : public SingletonBehaviour<GameManager> {
public:
    GameManager() { moments = kUpdate; }

    // --- level flow and game clock -----------------------------------------------------------------------
    Enums::PLAYER player = Enums::PLAYER_1;
    pf::Ref<pf::Camera> cam;  // scene-assigned
    Grab grab;                // the grab's state: begun by an enemy, tapped from the HUD, counted down here
    pf::Ref<pf::GameObject> environment;                     // scene-assigned: parent of the two characters
    bool disableUIGameplay = false;                          // scene-assigned
    std::vector<pf::Ref<pf::Transform>> characterPlacement;  // scene-assigned, boy then girl
    pf::Ref<MainMenu> mainMenu;
    pf::Ref<ChooseCharacter> chooseCharacter;
    pf::Ref<SkinPreview> skinPreview;  // scene-assigned: the shop's rotating preview
    int lives = 3;
    float timeRemainingFreeze = 100;  // seconds of game time
    bool timerStartFreeze = false;
    float timeRemainingLaser = 100;  // seconds of game time
    bool timerStartLaser = false;
    float MAX_LENGTH = 10;
    bool isSlow = false;
    bool isWin = false;

    int Lives() const { return lives; }
    void SetLives(int v) { lives = v; }
    const std::array<pf::Ref<PlayerControl>, 2>& PlayerControls() const { return playerControls; }
    const std::array<pf::Ref<pf::Transform>, 2>& Players() const { return players; }
    const std::array<pf::Ref<LevelController>, 2>& LevelControllers() const { return levelController_; }
    int TempMoney() const { return tempMoney_; }
    void SetTempMoney(int v) { tempMoney_ = v; }
    bool IsGameplay() const { return isGameplay_; }
    // Entering play first warms the effect templates, so that no frame of play parses one.
    void SetIsGameplay(bool v);

    void StartGame();
    void FinishGame(bool win);
    void AddLatestLevel();
    void Reset();
    void SetupPlayer();
    // Hands the steering to the other character (the HUD's switch and key B): the steered one's beam off,
    // then the agents handed over as SetupPlayer does, the new partner starting from a fresh walking goal.
    void SwitchPlayer();
    void StartFreeze();
    void StartLaser();
    // The countdown of a pick-up kind that keeps one here (PickUpKind::timer): whether it runs and the
    // seconds of game time left; {false, 0} for a kind whose effect is kept per character.
    struct Countdown {
        bool running = false;
        float remaining = 0;
    };
    Countdown PickUpCountdown(Enums::POWERUPTYPE type) const;
    void StartSpecialEffect();
    void StopSpecialEffect();
    void SetTransparancyCharacter(bool isInvul, float time);
    void ZoomOutCamera(float time, Action com);
    // The camera's lens for the shot it is in, the menu's or play's overview: each keeps a fixed horizontal
    // field of view whatever the screen's shape. Every frame, and at each change of shot.
    void ApplyFraming();
    static float CalcVertivalFOV(float hFOVInDeg, float aspectRatio);
    // Stage selection for a level: environment, stage object and stage configuration. Any level number
    // works: its remainders are taken as non-negative.
    void SelectStage(int level);
    // The stages come round again every 25 levels: levels 1-25 are round 1, 26-50 round 2, and so on.
    static int RoundOf(int level);
    // Start-up hands over what it built (boards built in code do the same): a character, by index
    // (PLAYER_1 boy, PLAYER_2 girl), and a stage environment (0 "Stage_1", 1 "Stage_2").
    void SetCharacter(Enums::PLAYER who, pf::Ref<PlayerControl> pc);
    void SetLevelController(int index, pf::Ref<LevelController> controller);

    // --- start-up and level reload -----------------------------------------------------------------------
    pf::Routine Preload();
    pf::Routine LoadLevel();

    // --- skins and weapons -------------------------------------------------------------------------------
    void SwapBoySkin(int type);
    void SwapGirlSkin(int type);
    void SwapSkin(int type);
    void SwapWeapon(int type);

    // --- persisted data ----------------------------------------------------------------------------------
    bool Vibrate() const { return userData.vibrate; }
    void SetVibrate(bool v);
    bool Sound() const { return userData.sound; }
    void SetSound(bool v);
    bool BGM() const { return userData.BGM; }
    void SetBGM(bool v);
    bool Tutorial() const { return userData.tutorial; }
    void SetTutorial(bool v);
    int Money() const { return userData.money; }
    void SetMoney(int v);
    int Level() const { return userData.level; }
    void SetLevel(int v);
    int TotalSkin() const { return userData.totalSkin; }
    void SetTotalSkin(int v);
    int BoySkinUsed() const { return userData.boySkinUsed; }
    void SetBoySkinUsed(int v);
    int GirlSkinUsed() const { return userData.girlSkinUsed; }
    void SetGirlSkinUsed(int v);
    int TotalWeapon() const { return userData.totalWeapon; }
    void SetTotalWeapon(int v);
    int WeaponUsed() const { return userData.weaponUsed; }
    void SetWeaponUsed(int v);

    std::array<bool, 3> skinBoyBought{true, false, false};
    std::array<bool, 3> skinGirlBought{true, false, false};
    std::array<bool, 3> weaponBought{true, false, false};
    static_assert(std::tuple_size_v<decltype(weaponBought)> == UserData::kSkinsPerKind,
                  "one bought flag per skin the stored indices may name");
    void SaveBoySkinBought();
    void LoadBoySkinBought();
    void SaveSkinGirlBought();
    void LoadSkinGirlBought();
    void SaveWeaponBought();
    void LoadWeaponBought();
    // The live record (read by tests and the state dump).
    const UserData& Data() const { return userData; }
    // Replaces the live record (start-up does this through Load).
    void SetData(UserData d) { userData = std::move(d); }

    void Update() override;

    // The scene-assigned fields.
    static void Reflect(pf::TypeInfoBuilder<GameManager>& b);

private:
    pf::Routine _FinishGame(bool win);
    // The character from its template in the resource holder (start-up).
    void CreateCharacter(Enums::PLAYER who);

    UserData userData;
    std::array<pf::Ref<PlayerControl>, 2> playerControls;
    std::array<pf::Ref<pf::Transform>, 2> players;
    std::array<pf::Ref<LevelController>, 2> levelController_;
    float slowdownFactor = 0.05f;
    float slowdownLength = 0.25f;
    pf::RoutineHandle IFinishGame;
    int tempMoney_ = 0;
    bool isGameplay_ = false;
    bool playFraming_ = false;  // the camera is in play's overview (or a grab's close-up), not the menu's
    float menuHorizontalFieldOfView_ = 0;  // from the scene's own, read on first use
};
