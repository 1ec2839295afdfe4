#include "core/game_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/checked.h"
#include "base/mdl.h"
#include "characters/laser.h"
#include "characters/player_control.h"
#include "content/audio_manager.h"
#include "content/particle_manager.h"
#include "content/resource_manager.h"
#include "core/bought_flags.h"
#include "core/skins.h"
#include "enemies/enemy_spawner.h"
#include "platform/input.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/screen.h"
#include "platform/template.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "screens/main_menu.h"
#include "screens/ui_manager.h"

namespace {

constexpr float kPhysicsStepAtFullSpeed = 0.02f;
constexpr float kMinTimeScale = 0.001f;
constexpr float kSlowFloor = 0.1f;
constexpr float kLaserPickUpLength = 20;
constexpr int kLivesPerLevel = 3;
constexpr int kStageObjects = 5;
constexpr int kStageConfigs = 25;

const pf::Vec3 kCameraResetPosition{2.3f, 2.96f, -3.4f};
const pf::Vec3 kCameraResetEuler{148.385f, -24.33398f, 180.f};
// The overview of play: steep enough, and far enough with a narrow lens, that the whole board spans the
// width of a portrait screen between the HUD's top row and the switch button below.
const pf::Vec3 kCameraZoomOutPosition{0.f, 24.7f, 9.8f};
const pf::Vec3 kCameraZoomOutEuler{108.f, 0.f, 180.f};
// Horizontal, so a taller phone (9:19.5 against 9:16) sees the same width and more above and below.
constexpr float kPlayHorizontalFieldOfView = 31.f;

// A level number stored on a device may be anything; its remainder must still index the lists.
int PositiveMod(int value, int divisor) {
    const int r = value % divisor;
    return r < 0 ? r + divisor : r;
}

// Indexing authored lists: a missing entry is a content bug, logged once per use, never a crash.
template <class List>
bool HasEntry(const List& list, int index, const char* what) {
    if (index >= 0 && size_t(index) < list.size()) return true;
    MDL::LogError(std::string(what) + ": no entry at index " + std::to_string(index) + " (the list has " +
                  std::to_string(list.size()) + "); add one in the content");
    return false;
}

// Gives a hair and a body renderer (either may be missing) the materials of skin `type`.
void Dress(pf::Renderer* hairRenderer, pf::Renderer* bodyRenderer, const std::vector<pf::Material>& hair,
           const std::vector<pf::Material>& body, int type, const char* who) {
    if (hairRenderer == nullptr && bodyRenderer == nullptr) return;
    const std::string hairName = std::string(who) + " hair material";
    const std::string bodyName = std::string(who) + " body material";
    if (!HasEntry(hair, type, hairName.c_str()) || !HasEntry(body, type, bodyName.c_str())) return;
    if (hairRenderer) hairRenderer->material = hair[size_t(type)];
    if (bodyRenderer) bodyRenderer->material = body[size_t(type)];
}

// Sets hair (0) and body (1) of a look; further renderers keep their materials.
void Dress(PlayerSkin* skin, const std::vector<pf::Material>& hair, const std::vector<pf::Material>& body,
           int type, const char* who) {
    if (skin == nullptr) return;
    auto at = [skin](size_t j) { return j < skin->bodySkin.size() ? skin->bodySkin[j].Get() : nullptr; };
    Dress(at(0), at(1), hair, body, type, who);
    // The look's shapes: its hair style and dress cut shown, the others' hidden.
    for (const std::vector<pf::Ref<pf::GameObject>>* list : {&skin->hairStyles, &skin->styles})
        for (size_t j = 0; j < list->size(); ++j)
            if (pf::GameObject* style = (*list)[j].Get()) style->SetActive(int(j) == type);
}

// The menu's figure at `index` (0 the boy, 1 the girl), dressed as the characters are.
void Dress(const pf::Ref<MainMenu>& menu, size_t index, const std::vector<pf::Material>& hair,
           const std::vector<pf::Material>& body, int type, const char* who) {
    if (!menu) return;
    auto at = [index](const std::vector<pf::Ref<pf::Renderer>>& list) {
        return index < list.size() ? list[index].Get() : nullptr;
    };
    Dress(at(menu->figureHair), at(menu->figureBody), hair, body, type, who);
}

void ArmWith(PlayerSkin* skin, int type) {
    if (skin == nullptr) return;
    if (!HasEntry(skin->weaponType, type, "PlayerSkin.weaponType")) return;
    for (const auto& w : skin->weaponType)
        if (w) w->SetActive(false);
    if (pf::GameObject* w = skin->weaponType[size_t(type)].Get()) w->SetActive(true);
}

// The screen manager, when the scene has one. Boards without screens (tools, tests) have none, and asking
// Instance would make one whose first frame boots the whole game.
UIManager* Screens() {
    return UIManager::Existing();
}

PlayerSkin* SkinOf(const pf::Ref<PlayerControl>& pc) {
    return pc ? pc->playerSkin.Get() : nullptr;
}

PlayerSkin* DummySkin(const pf::Ref<ChooseCharacter>& cc, size_t index) {
    if (!cc || index >= cc->playerSkin.size()) return nullptr;
    return cc->playerSkin[index].Get();
}

}  // namespace

// --- per frame ---------------------------------------------------------------------------------------------

void GameManager::SetIsGameplay(bool v) {
    if (v && !isGameplay_) {
        ParticleManager::WarmEffects();
        // Found now rather than at the first kill, and the camera before the first move.
        (void)ParticleManager::Instance();
        for (const pf::Ref<PlayerControl>& pc : playerControls)
            if (pc) pc->ReadyForPlay();
        // Room for the routines of a level's play, so that none of them reaches the heap: every enemy of
        // the largest board chasing and grabbing, the effects in flight (three frames each while they
        // load), the pick-ups, the screens and the managers. No routine of the game has a frame over
        // 1 KiB, and no frame size is used by more than half of them at once (about 124 KiB in all).
        constexpr size_t kPlayRoutines = 128, kFrameBytes = 1024;
        pf::RoutineFramePool::Reserve(kPlayRoutines / 2, kFrameBytes);
        if (pf::RoutineScheduler* routines = pf::RoutineScheduler::Current())
            routines->Reserve(kPlayRoutines);
    }
    isGameplay_ = v;
}

void GameManager::Update() {
    // Debug keys: the first one pressed this frame wins.
    if (pf::Input::GetKeyDown(pf::Key::B)) {
        SwitchPlayer();
    } else if (pf::Input::GetKeyDown(pf::Key::K)) {
        FinishGame(true);
    } else if (pf::Input::GetKeyDown(pf::Key::L)) {
        SwapWeapon(2);
    } else if (pf::Input::GetKeyDown(pf::Key::P)) {
        SwapSkin(1);
    } else if (pf::Input::GetKeyDown(pf::Key::I)) {
        SwapSkin(0);
    }

    // Framing: follows the screen's shape, which a window may change at any time.
    ApplyFraming();

    // Time scale: slow motion swings over slowdownLength seconds of real time, so it works at any scale.
    const float t = pf::Time::TimeScale();
    const float r = pf::Time::UnscaledDeltaTime();
    float scale = t;
    if (isSlow) {
        if (t > kSlowFloor)
            scale = t - r / slowdownLength;
        else if (t < kSlowFloor)
            scale = 0;
    } else {
        scale = t + r / slowdownLength;
    }
    scale = std::clamp(scale, kMinTimeScale, 1.f);
    pf::Time::SetTimeScale(scale);
    pf::Time::SetFixedDeltaTime(scale * kPhysicsStepAtFullSpeed);

    // Tap escape: counts rendered frames, so it runs out in real time even at the slow-motion floor.
    if (grab.Tick()) {
        UIManager* ui = Screens();
        if (ui != nullptr && ui->tap) ui->tap->gameObject().SetActive(false);
    }

    // Freeze pick-up, in game time.
    if (timerStartFreeze) {
        if (timeRemainingFreeze > 0)
            timeRemainingFreeze -= pf::Time::DeltaTime();
        else
            timerStartFreeze = false;
    }

    // Beam pick-up, in game time.
    if (timerStartLaser) {
        if (timeRemainingLaser > 0) {
            timeRemainingLaser -= pf::Time::DeltaTime();
        } else {
            timerStartLaser = false;
            MAX_LENGTH = 10;
            for (const auto& pc : playerControls)
                if (pc && pc->laserScript) pc->laserScript->SetLaserWidth(false);
        }
    }
}

// --- level flow --------------------------------------------------------------------------------------------

void GameManager::StartGame() {
    SetIsGameplay(true);
    EnemySpawner* spawner = EnemySpawner::Instance();
    if (spawner == nullptr) return;
    spawner->totalCurrentSpawn = 0;
    spawner->StartSpawnEnemies();
    spawner->StartSpawnBuff();
    spawner->SetTotalEnemy();
}

namespace {
constexpr float kConfettiSeconds = 3.5f;  // outlives the 3 s before the win screen

// Confetti over the two characters while they cheer, for the seconds before the win screen.
void Celebrate(const std::array<pf::Ref<PlayerControl>, 2>& characters) {
    pf::Vec3 sum(0);
    int n = 0;
    for (const auto& ref : characters)
        if (const PlayerControl* pc = ref.Get()) sum += pc->transform().position(), ++n;
    if (n == 0) return;
    ParticleManager::Instance()->StartParticle("Confetti", sum / float(n), kConfettiSeconds);
}
}  // namespace

void GameManager::FinishGame(bool win) {
    // A level finishes once: a kill and a lost life in the same frame give one result.
    if (!IsGameplay()) return;
    SetIsGameplay(false);
    if (AudioManager* audio = AudioManager::Instance()) {
        audio->StopLaser();
        // The cheer comes with the confetti; a lost level drops with its last heart.
        audio->PlaySFX(win ? SFX::FINISH : SFX::FINISH_HOLE);
    }

    for (const auto& ref : playerControls) {
        PlayerControl* pc = ref.Get();
        if (pc == nullptr) continue;
        pc->DisableLaser();
        if (pc->rb) pc->rb->SetVelocity(pf::Vec3(0));
        if (pc->agent) pc->agent->SetVelocity(pf::Vec3(0));
        pc->nextPos = pf::Vec3(0);
        if (pc->agent && pc->agent->isOnNavMesh()) pc->agent->SetIsStopped(true);
        if (pc->anim) pc->anim->Play(win ? "Winning" : "Lose");
    }
    if (win) Celebrate(playerControls);

    if (IFinishGame) StopCoroutine(IFinishGame);
    IFinishGame = StartCoroutine(_FinishGame(win));
}

pf::Routine GameManager::_FinishGame(bool win) {
    if (win) {
        co_await pf::WaitForSeconds{3};
        if (UIManager* ui = Screens()) ui->UIState(UISTATE::WIN, 0);
        co_await pf::WaitForSeconds{1};
        AddLatestLevel();
    } else {
        co_await pf::WaitForSeconds{1};
        if (UIManager* ui = Screens()) ui->UIState(UISTATE::LOSE, 0);
    }
}

void GameManager::AddLatestLevel() {
    SetLevel(Checked::Add(Level(), 1));
}

void GameManager::SetupPlayer() {
    // The steered character runs by the joystick, so its agent is off; the partner walks by its agent.
    const size_t steered = player == Enums::PLAYER_2 ? 1 : 0;
    const size_t partner = 1 - steered;
    if (playerControls[steered] && playerControls[steered]->agent)
        playerControls[steered]->agent->SetEnabled(false);
    if (playerControls[partner] && playerControls[partner]->agent)
        playerControls[partner]->agent->SetEnabled(true);
}

void GameManager::SwitchPlayer() {
    const size_t steered = player == Enums::PLAYER_2 ? 1 : 0;
    PlayerControl* wasSteered = playerControls[steered].Get();
    if (wasSteered != nullptr) wasSteered->DisableLaser();
    player = player == Enums::PLAYER_2 ? Enums::PLAYER_1 : Enums::PLAYER_2;
    // Flipping `player` alone leaves the new steered character's agent pulling her against the stick and the
    // new partner without one, frozen where it stood.
    SetupPlayer();
    if (wasSteered != nullptr) {
        wasSteered->nextPos = pf::Vec3(0);
        if (wasSteered->rb) wasSteered->rb->SetVelocity(pf::Vec3(0));
    }
}

void GameManager::Reset() {
    if (cam) {
        pf::Transform& ct = cam->transform();
        // A grab's swoop that began just before the board was left would otherwise carry the camera on
        // past this pose into the menu.
        pf::Tweens::Kill(ct);
        ct.SetPosition(kCameraResetPosition);
        ct.SetEulerAngles(kCameraResetEuler);
        playFraming_ = false;
        ApplyFraming();
    }
    if (AudioManager* audio = AudioManager::Instance()) audio->StopLaser();
    grab.Cancel();

    for (size_t i = 0; i < playerControls.size(); ++i) {
        PlayerControl* pc = playerControls[i].Get();
        if (pc == nullptr) continue;
        pc->DisableLaser();
        if (i < characterPlacement.size() && characterPlacement[i])
            pc->transform().SetPosition(characterPlacement[i]->position());
        if (pc->rb) pc->rb->SetVelocity(pf::Vec3(0));
        pc->nextPos = pf::Vec3(0);
        if (pc->agent && pc->agent->isOnNavMesh()) pc->agent->SetIsStopped(true);
        if (pc->anim) pc->anim->Play("Walk");
    }

    isSlow = false;
    if (EnemySpawner* spawner = EnemySpawner::Instance()) spawner->ResetEnemy();
    lives = kLivesPerLevel;
    isWin = false;
    if (mainMenu) {
        mainMenu->gameObject().SetActive(true);
        mainMenu->SetHomeObstacle();
    }
}

void GameManager::StartFreeze() {
    timeRemainingFreeze = KindOf(Enums::POWERUPTYPE::FREEZE).seconds;
    timerStartFreeze = true;
}

GameManager::Countdown GameManager::PickUpCountdown(Enums::POWERUPTYPE type) const {
    switch (type) {
        case Enums::POWERUPTYPE::LASERBEAM:
            return {timerStartLaser, timeRemainingLaser};
        case Enums::POWERUPTYPE::FREEZE:
            return {timerStartFreeze, timeRemainingFreeze};
        case Enums::POWERUPTYPE::INVUL:
            break;
    }
    return {};
}

void GameManager::StartLaser() {
    timeRemainingLaser = KindOf(Enums::POWERUPTYPE::LASERBEAM).seconds;
    timerStartLaser = true;
    MAX_LENGTH = kLaserPickUpLength;
}

void GameManager::StartSpecialEffect() {
    isSlow = true;
    pf::Time::SetFixedDeltaTime(pf::Time::TimeScale() * kPhysicsStepAtFullSpeed);
}

void GameManager::StopSpecialEffect() {
    isSlow = false;
    pf::Time::SetTimeScale(slowdownFactor);
}

void GameManager::SetTransparancyCharacter(bool isInvul, float time) {
    ResourceManager* resources = ResourceManager::Instance();
    if (resources == nullptr) return;
    const pf::Color target = isInvul ? resources->invulColor : resources->baseColor;
    for (const auto& pc : playerControls) {
        PlayerSkin* skin = SkinOf(pc);
        if (skin == nullptr) continue;
        for (const auto& r : skin->bodySkinInvul)
            if (r) {
                // Drawn as a veil both while it shows and while it fades away again.
                r->flags.veil = true;
                pf::Tweens::DOColor(*r, target, time);
            }
    }
}

void GameManager::ApplyFraming() {
    pf::Camera* camera = cam.Get();
    if (camera == nullptr) return;
    // The menu's shot is authored as a vertical field of view on a 9:16 screen; held at that width, a taller
    // phone keeps the figures whole instead of cutting their sides.
    if (menuHorizontalFieldOfView_ <= 0)
        menuHorizontalFieldOfView_ = CalcVertivalFOV(camera->fieldOfView, 16.f / 9.f);
    const int w = pf::Screen::width(), h = pf::Screen::height();
    const float aspect = w > 0 && h > 0 ? float(w) / float(h) : 1.f;
    camera->fieldOfView =
        CalcVertivalFOV(playFraming_ ? kPlayHorizontalFieldOfView : menuHorizontalFieldOfView_, aspect);
}

void GameManager::ZoomOutCamera(float time, Action com) {
    if (!cam) return;
    playFraming_ = true;
    ApplyFraming();
    pf::Transform& ct = cam->transform();
    // Unscaled: this runs while a grab holds the time scale at its floor.
    pf::Tweens::DOMove(ct, kCameraZoomOutPosition, time).SetUpdate(true).OnComplete(std::move(com));
    pf::Tweens::DORotate(ct, kCameraZoomOutEuler, 0).SetUpdate(true);
}

float GameManager::CalcVertivalFOV(float hFOVInDeg, float aspectRatio) {
    constexpr float kPi = 3.14159265358979323846f;
    const float hFOVInRads = hFOVInDeg * kPi / 180.f;
    const float vFOVInRads = 2.f * std::atan(std::tan(hFOVInRads / 2.f) / aspectRatio);
    return vFOVInRads * 180.f / kPi;
}

int GameManager::RoundOf(int level) {
    return level < 1 ? 1 : 1 + (level - 1) / kStageConfigs;
}

void GameManager::SelectStage(int level) {
    // Levels 0-5 of every ten play the first environment, 6-9 the second.
    const size_t active = PositiveMod(level, 10) < 6 ? 0 : 1;
    for (size_t i = 0; i < levelController_.size(); ++i)
        if (levelController_[i]) levelController_[i]->gameObject().SetActive(i == active);
    if (LevelController* env = levelController_[active].Get()) {
        env->CallStage(PositiveMod(level, kStageObjects));
        env->ShowLook(LevelController::LookFor(level, int(env->groundColors.size())));
    }

    EnemySpawner* spawner = EnemySpawner::Instance();
    ResourceManager* resources = ResourceManager::Instance();
    if (spawner == nullptr || resources == nullptr) return;
    const int config = PositiveMod(level, kStageConfigs);
    if (!HasEntry(resources->sso, config, "ResourceManager.sso")) return;
    spawner->InitStage(resources->sso[size_t(config)]);
}

void GameManager::SetCharacter(Enums::PLAYER who, pf::Ref<PlayerControl> pc) {
    const size_t i = who == Enums::PLAYER_2 ? 1 : 0;
    playerControls[i] = pc;
    players[i] = pc ? &pc->transform() : nullptr;
}

void GameManager::SetLevelController(int index, pf::Ref<LevelController> controller) {
    if (index == 0 || index == 1) levelController_[size_t(index)] = controller;
}

// --- start-up -----------------------------------------------------------------------------

namespace {

// The scenery templates come by the synchronous load: they are built inside one frame of the preload.
pf::GameObject* CreateScenery(const char* path, const pf::Vec3& position, const pf::Quat& rotation) {
    std::shared_ptr<const pf::Template> t = pf::Resources::Current().Load<pf::Template>(path);
    if (!t) {
        MDL::LogError(std::string("GameManager.Preload: the template \"") + path +
                      "\" could not be loaded (see the warning before); the game needs it");
        return nullptr;
    }
    return &pf::Instantiate(*t, position, rotation);
}

template <class T>
pf::Ref<T> ControllerOf(pf::GameObject* root, const char* path) {
    if (root == nullptr) return {};
    T* c = root->GetComponentInChildren<T>(true);
    if (c == nullptr)
        MDL::LogError(std::string("GameManager.Preload: \"") + path + "\" has no " + detail::TypeName<T>() +
                      " component");
    return pf::Ref<T>(c);
}

}  // namespace

void GameManager::CreateCharacter(Enums::PLAYER who) {
    // Under the environment, at the character's placement, unrotated.
    const size_t i = who == Enums::PLAYER_2 ? 1 : 0;
    players[i].Reset();
    playerControls[i].Reset();
    ResourceManager* resources = ResourceManager::Instance();
    if (resources == nullptr ||
        !HasEntry(resources->charactersPrefab, int(i), "ResourceManager.charactersPrefab"))
        return;
    const std::shared_ptr<const pf::Template>& tpl = resources->charactersPrefab[i];
    if (!tpl) {
        MDL::LogError("ResourceManager.charactersPrefab: entry " + std::to_string(i) + " is empty");
        return;
    }
    const pf::Vec3 place = i < characterPlacement.size() && characterPlacement[i]
                               ? characterPlacement[i]->position()
                               : transform().position();
    pf::Transform* parent = environment ? &environment->transform() : nullptr;
    pf::GameObject& made = pf::Instantiate(*tpl, place, pf::Quat(1, 0, 0, 0), parent);
    players[i] = &made.transform();
    playerControls[i] = made.GetComponent<PlayerControl>();
    if (!playerControls[i])
        MDL::LogError("ResourceManager.charactersPrefab: entry " + std::to_string(i) +
                      " has no PlayerControl component");
}

pf::Routine GameManager::Preload() {
    // Device options.
    pf::Screen::targetFrameRate = 60;
    pf::Input::SetMultiTouchEnabled(false);
    pf::Screen::sleepTimeout = pf::Screen::kNeverSleep;

    // Stored data: bought flags first, then the record.
    skinBoyBought = {true, false, false};
    skinGirlBought = {true, false, false};
    LoadBoySkinBought();
    LoadSkinGirlBought();
    weaponBought = {true, false, false};
    LoadWeaponBought();
    userData = UserData::Load();
    SetTutorial(false);

    // Stage environments, placed where the game manager stands.
    const pf::Vec3 here = transform().position();
    const pf::Quat facing = transform().rotation();
    levelController_ = {};
    levelController_[0] =
        ControllerOf<LevelController>(CreateScenery("Prefabs/Stage_1", here, facing), "Prefabs/Stage_1");
    levelController_[1] =
        ControllerOf<LevelController>(CreateScenery("Prefabs/Stage_2", here, facing), "Prefabs/Stage_2");
    SelectStage(Level());

    // Menu and choice scenery.
    mainMenu = ControllerOf<MainMenu>(CreateScenery("Prefabs/MainMenu", here, facing), "Prefabs/MainMenu");
    if (mainMenu) {
        mainMenu->SetDummy();
        mainMenu->SetHomeObstacle();
    }
    chooseCharacter = ControllerOf<ChooseCharacter>(CreateScenery("Prefabs/ChooseCharacter", here, facing),
                                                    "Prefabs/ChooseCharacter");
    if (chooseCharacter) {
        chooseCharacter->SetDummy();
        chooseCharacter->gameObject().SetActive(false);
        chooseCharacter->SetHomeObstacle();
    }

    // The two characters, each dressed as soon as it exists; the weapon once both do.
    CreateCharacter(Enums::PLAYER_1);
    SwapBoySkin(BoySkinUsed());
    CreateCharacter(Enums::PLAYER_2);
    SwapGirlSkin(GirlSkinUsed());
    SwapWeapon(WeaponUsed());
    if (playerControls[0] && playerControls[1]) playerControls[0]->SeeEachOther(*playerControls[1]);

    // The first board reset; it runs its first steps right here.
    StartCoroutine(LoadLevel());
    co_await pf::WaitForFixedUpdate{};
}

// --- level reload ------------------------------------------------------------------------------------------

pf::Routine GameManager::LoadLevel() {
    SetIsGameplay(false);
    SetTempMoney(0);
    Reset();
    co_await pf::WaitForFixedUpdate{};
}

// --- skins and weapons -------------------------------------------------------------------------------------

void GameManager::SwapBoySkin(int type) {
    ResourceManager* resources = ResourceManager::Instance();
    if (resources == nullptr) return;
    Dress(SkinOf(playerControls[0]), resources->hairMaleSkin, resources->bodyMaleSkin, type, "boy");
    Dress(DummySkin(chooseCharacter, 0), resources->hairMaleSkin, resources->bodyMaleSkin, type, "boy");
    Dress(mainMenu, 0, resources->hairMaleSkin, resources->bodyMaleSkin, type, "boy");
}

void GameManager::SwapGirlSkin(int type) {
    ResourceManager* resources = ResourceManager::Instance();
    if (resources == nullptr) return;
    Dress(SkinOf(playerControls[1]), resources->hairFemaleSkin, resources->bodyFemaleSkin, type, "girl");
    Dress(DummySkin(chooseCharacter, 1), resources->hairFemaleSkin, resources->bodyFemaleSkin, type, "girl");
    Dress(mainMenu, 1, resources->hairFemaleSkin, resources->bodyFemaleSkin, type, "girl");
}

void GameManager::SwapSkin(int type) {
    SwapBoySkin(type);
    SwapGirlSkin(type);
}

void GameManager::SwapWeapon(int type) {
    // One weapon index for both characters and both figures.
    for (const auto& pc : playerControls) ArmWith(SkinOf(pc), type);
    if (chooseCharacter)
        for (const auto& s : chooseCharacter->playerSkin) ArmWith(s.Get(), type);
}

// --- persisted data ----------------------------------------------------------------------------------------
// Every write saves the whole record and flushes: the store always equals the live record.

void GameManager::SetVibrate(bool v) {
    userData.vibrate = v;
    userData.Save();
}
void GameManager::SetSound(bool v) {
    userData.sound = v;
    userData.Save();
}
void GameManager::SetBGM(bool v) {
    userData.BGM = v;
    userData.Save();
}
void GameManager::SetTutorial(bool v) {
    userData.tutorial = v;
    userData.Save();
}
void GameManager::SetMoney(int v) {
    userData.money = v;
    userData.Save();
}
void GameManager::SetLevel(int v) {
    userData.level = v;
    userData.Save();
}
void GameManager::SetTotalSkin(int v) {
    userData.totalSkin = v;
    userData.Save();
}
void GameManager::SetBoySkinUsed(int v) {
    userData.boySkinUsed = v;
    userData.Save();
}
void GameManager::SetGirlSkinUsed(int v) {
    userData.girlSkinUsed = v;
    userData.Save();
}
void GameManager::SetTotalWeapon(int v) {
    userData.totalWeapon = v;
    userData.Save();
}
void GameManager::SetWeaponUsed(int v) {
    userData.weaponUsed = v;
    userData.Save();
}

void GameManager::SaveBoySkinBought() {
    SaveBoughtFlags(BOY_SKIN_BOUGHT_PREFIX, skinBoyBought);
}
void GameManager::LoadBoySkinBought() {
    LoadBoughtFlags(BOY_SKIN_BOUGHT_PREFIX, skinBoyBought);
}
void GameManager::SaveSkinGirlBought() {
    SaveBoughtFlags(GIRL_SKIN_BOUGHT_PREFIX, skinGirlBought);
}
void GameManager::LoadSkinGirlBought() {
    LoadBoughtFlags(GIRL_SKIN_BOUGHT_PREFIX, skinGirlBought);
}
void GameManager::SaveWeaponBought() {
    SaveBoughtFlags(WEAPON_BOUGHT_PREFIX, weaponBought);
}
void GameManager::LoadWeaponBought() {
    LoadBoughtFlags(WEAPON_BOUGHT_PREFIX, weaponBought);
}
