#pragma once
// A small game board built in code, for tests and benchmarks of the game logic: ground with a navigation
// mesh, the game camera, the game manager and resource holder, the two characters (body, look, weapons,
// muzzle, optional beams), the two stage environments and the menu and choice scenery. Booting it does what
// the game's preload does with the objects it made, so a caller starts where the game stands after start-up.
//
//   pf::Engine engine; board::Board b = board::Build();
//
// No screens: the managers run without a screen manager (HUD and screen changes are skipped). Free of
// GoogleTest; the test fixture over it is board_fixture.h.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "characters/laser.h"
#include "characters/player_control.h"
#include "content/resource_manager.h"
#include "core/game_manager.h"
#include "core/skins.h"
#include "enemies/stage_config.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/layers.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "screens/main_menu.h"

namespace board {

struct Options {
    // The two characters with rigid body, collider (tag "Character"), agent, animator, look and weapons.
    bool characters = true;
    // A beam built in code on each character, paired as SeeEachOther pairs them (no template needed).
    bool beams = true;
    // The beams also get what the beam template gives them beyond the line: a glow of their own, an end
    // effect at the hit point and the template's ray layers (what a benchmark of the beam in play wants).
    bool beamEffects = false;
    // Stage environments (5 stage objects each), menu and choice scenery.
    bool scenery = true;
    // Run the preload's steps on what was built: stage selection for the stored level, looks and weapon,
    // and the first level reload. Needs characters and scenery.
    bool boot = true;
    // Entries of `sso`; entry i has TotalEnemyToSpawn 100 + i, so a test can tell which one was taken.
    int stageConfigs = 25;
    // Ground: a walkable box this wide and deep, its top at y = 0.
    float groundSize = 20;
    // Where the boy and the girl stand.
    pf::Vec3 boyPlacement{-2, 0, 0};
    pf::Vec3 girlPlacement{2, 0, 0};
};

// Skin materials are named "<list><index>", e.g. "hairMaleSkin2".
inline constexpr int kSkins = 3;
inline constexpr int kStageObjects = 5;
inline const pf::Color kInvulColor{1, 0.2f, 0.2f, 0.5f};
inline const pf::Color kBaseColor{1, 1, 1, 1};

// What Build made. References, so a test can also destroy parts and see the code cope.
struct Board {
    pf::Ref<GameManager> gm;
    pf::Ref<ResourceManager> resources;
    pf::Ref<pf::Camera> cam;
    pf::Ref<pf::GameObject> ground;
    pf::Ref<pf::GameObject> environment;
    std::array<pf::Ref<pf::Transform>, 2> placement;
    std::array<pf::Ref<PlayerControl>, 2> characters;  // 0 boy, 1 girl
    std::array<pf::Ref<LevelController>, 2> stages;    // 0 "Stage_1", 1 "Stage_2"
    pf::Ref<MainMenu> mainMenu;
    pf::Ref<ChooseCharacter> chooseCharacter;
    std::vector<std::shared_ptr<StageConfig>> configs;  // the same objects as resources->sso

    PlayerControl& boy() const { return *characters[0]; }
    PlayerControl& girl() const { return *characters[1]; }
    PlayerSkin& skin(int i) const { return *characters[size_t(i)]->playerSkin; }
    // The choice scenery's figure looks: 0 boy, 1 girl.
    PlayerSkin& dummySkin(int i) const { return *chooseCharacter->playerSkin[size_t(i)]; }
};

inline pf::Material NamedMaterial(const std::string& name) {
    pf::Material m;
    m.name = name;
    return m;
}

// A child under a tree being built; Awaken of the root finishes the whole tree.
inline pf::GameObject& Part(pf::GameObject& parent, std::string name, pf::Vec3 local = pf::Vec3(0)) {
    pf::GameObject& go =
        pf::Scene::Current().CreateObjectForConstruction(std::move(name), &parent.transform());
    go.transform().SetLocalPosition(local);
    return go;
}

// Hair (0), body (1) and a third renderer that swaps never touch; weapons 0..kSkins-1, weapon 0 shown.
inline PlayerSkin& DressableFigure(pf::GameObject& root, const std::string& who) {
    PlayerSkin& skin = root.AddComponent<PlayerSkin>();
    const char* parts[] = {"Hair", "Body", "Eyes"};
    for (const char* p : parts) {
        pf::Renderer& r = Part(root, p, {0, 1, 0}).AddComponent<pf::Renderer>();
        r.material = NamedMaterial(who + p);
        skin.bodySkin.push_back(&r);
    }
    skin.bodySkinInvul = {skin.bodySkin[0], skin.bodySkin[1]};
    for (int i = 0; i < kSkins; ++i) {
        pf::GameObject& w = Part(root, "Weapon" + std::to_string(i), {0.3f, 1, 0.2f});
        w.SetActive(i == 0);
        skin.weaponType.push_back(&w);
    }
    return skin;
}

inline PlayerControl& MakeCharacter(Enums::PLAYER who, pf::Vec3 at, pf::Transform* parent) {
    pf::Scene& scene = pf::Scene::Current();
    const std::string name = who == Enums::PLAYER_1 ? "Boy" : "Girl";
    pf::GameObject& root = scene.CreateObjectForConstruction(name, parent);
    root.transform().SetPosition(at);
    root.SetTag("Character");
    root.SetLayer(pf::Layers::NameToLayer("Character"));
    root.AddComponent<pf::Rigidbody>();
    pf::CapsuleCollider& body = root.AddComponent<pf::CapsuleCollider>();
    body.radius = 0.3f;
    body.height = 1.6f;
    body.center = {0, 0.8f, 0};
    pf::NavMeshAgent& agent = root.AddComponent<pf::NavMeshAgent>();
    agent.radius = 0.3f;
    agent.speed = 5;
    root.AddComponent<pf::Animator>().defaultState = "Walk";
    PlayerSkin& skin = DressableFigure(root, name);
    pf::GameObject& muzzle = Part(root, "Muzzle", {0, 1, 0.4f});
    PlayerControl& pc = root.AddComponent<PlayerControl>();
    pc.player = who;
    pc.playerSkin = &skin;
    pc.muzzle = &muzzle.transform();
    pc.layers = pf::Layers::GetMask("Character");
    scene.Awaken(root);
    return pc;
}

// What InitLaser makes from the beam template: a switched-off beam under the muzzle, along its forward axis.
inline Laser& MakeBeam(PlayerControl& pc, bool effects = false) {
    pf::Scene& scene = pf::Scene::Current();
    pf::GameObject& go = scene.CreateObjectForConstruction("Laser", &pc.muzzle->transform());
    pf::LineRenderer& line = go.AddComponent<pf::LineRenderer>();
    line.material = NamedMaterial("Beam");
    line.material.shader = "Beam";
    line.material.SetTextureScale("_MainTex", {1, 1});
    line.material.SetTextureScale("_Noise", {1, 1});
    if (effects) go.AddComponent<pf::ParticleSystem>().loop = true;
    Laser& laser = go.AddComponent<Laser>();
    if (effects) {
        pf::GameObject& end = Part(go, "HitEffect");
        end.AddComponent<pf::ParticleSystem>().loop = true;
        laser.HitEffect = &end;
        laser.layers = pf::Layers::GetMask("Default", "Character", "Enemy");
    }
    scene.Awaken(go);
    pc.laserGO = &go;
    pc.SetLaserScript(&laser);
    laser.DisableLaser();
    return laser;
}

// The pairing half of SeeEachOther, with beams built in code instead of from the template.
inline void Pair(PlayerControl& boy, PlayerControl& girl, bool beams, bool effects = false) {
    boy.SetPartnerMuzzle(girl.muzzle);
    boy.SetLookPartner(&girl.transform());
    boy.otherDummy = girl.dummy;
    girl.SetPartnerMuzzle(boy.muzzle);
    girl.SetLookPartner(&boy.transform());
    girl.otherDummy = boy.dummy;
    if (!beams) return;
    MakeBeam(boy, effects).SetPartnerMuzzle(girl.muzzle);
    MakeBeam(girl, effects).SetPartnerMuzzle(boy.muzzle);
}

inline LevelController& MakeStage(const char* name) {
    pf::Scene& scene = pf::Scene::Current();
    pf::GameObject& root = scene.CreateObjectForConstruction(name);
    LevelController& lc = root.AddComponent<LevelController>();
    lc.stageEnv.clear();
    for (int i = 0; i < kStageObjects; ++i)
        lc.stageEnv.push_back(&Part(root, std::string(name) + "/" + std::to_string(i)));
    scene.Awaken(root);
    return lc;
}

inline pf::Ref<pf::GameObject> Obstacles(pf::GameObject& root, int i) {
    return &Part(root, "Obstacle" + std::to_string(i));
}

inline MainMenu& MakeMenuScenery() {
    pf::Scene& scene = pf::Scene::Current();
    pf::GameObject& root = scene.CreateObjectForConstruction("MainMenu");
    MainMenu& menu = root.AddComponent<MainMenu>();
    for (int i = 0; i < 2; ++i)
        menu.dummy.push_back(&Part(root, "Dummy" + std::to_string(i)).AddComponent<pf::Animator>());
    for (int i = 0; i < 2; ++i) menu.obstacle.push_back(Obstacles(root, i));
    scene.Awaken(root);
    return menu;
}

inline ChooseCharacter& MakeChoiceScenery() {
    pf::Scene& scene = pf::Scene::Current();
    pf::GameObject& root = scene.CreateObjectForConstruction("ChooseCharacter");
    ChooseCharacter& cc = root.AddComponent<ChooseCharacter>();
    const char* who[] = {"BoyDummy", "GirlDummy"};
    for (int i = 0; i < 2; ++i) {
        pf::GameObject& figure = Part(root, who[i], {77.f + i, 0, -5.85f});
        figure.SetTag(i == 0 ? "Chara_1" : "Chara_2");
        cc.dummy.push_back(&figure.AddComponent<pf::Animator>());
        cc.playerSkin.push_back(&DressableFigure(figure, who[i]));
    }
    for (int i = 0; i < 2; ++i) cc.obstacle.push_back(Obstacles(root, i));
    cc.cam = &Part(root, "ChoiceCamera", {77.3f, 2, -10}).AddComponent<pf::Camera>();
    scene.Awaken(root);
    return cc;
}

inline void FillResources(ResourceManager& rm, int stageConfigs,
                          std::vector<std::shared_ptr<StageConfig>>& out) {
    for (int i = 0; i < kSkins; ++i) {
        const std::string n = std::to_string(i);
        rm.hairMaleSkin.push_back(NamedMaterial("hairMaleSkin" + n));
        rm.bodyMaleSkin.push_back(NamedMaterial("bodyMaleSkin" + n));
        rm.hairFemaleSkin.push_back(NamedMaterial("hairFemaleSkin" + n));
        rm.bodyFemaleSkin.push_back(NamedMaterial("bodyFemaleSkin" + n));
    }
    rm.invulColor = kInvulColor;
    rm.baseColor = kBaseColor;
    for (int i = 0; i < stageConfigs; ++i) {
        auto c = std::make_shared<StageConfig>();
        c->TotalEnemyToSpawn = 100 + i;
        out.push_back(c);
        rm.sso.push_back(c);
    }
}

// Builds the board in the current engine's scene. The preference store is whatever is bound (tests bind a
// fresh in-memory one first; BoardTest does).
inline Board Build(const Options& o = {}) {
    pf::Scene& scene = pf::Scene::Current();
    Board b;

    pf::GameObject& ground = scene.CreateObjectForConstruction("Ground");
    ground.SetLayer(pf::Layers::NameToLayer("Ground"));
    ground.transform().SetPosition({0, -0.1f, 0});
    pf::NavMeshSource& walk = ground.AddComponent<pf::NavMeshSource>();
    walk.size = {o.groundSize, 0.2f, o.groundSize};
    ground.AddComponent<pf::BoxCollider>().size = {o.groundSize, 0.2f, o.groundSize};
    scene.Awaken(ground);
    b.ground = &ground;

    pf::GameObject& camera = scene.CreateObject("Main Camera");
    camera.SetTag("MainCamera");
    b.cam = &camera.AddComponent<pf::Camera>();

    pf::GameObject& resources = scene.CreateObjectForConstruction("ResourceManager");
    ResourceManager& rm = resources.AddComponent<ResourceManager>();
    FillResources(rm, o.stageConfigs, b.configs);
    scene.Awaken(resources);
    b.resources = &rm;

    pf::GameObject& env = scene.CreateObject("Environment");
    b.environment = &env;
    pf::GameObject& managerObject = scene.CreateObjectForConstruction("GameManager");
    GameManager& gm = managerObject.AddComponent<GameManager>();
    gm.cam = b.cam;
    gm.environment = &env;
    const pf::Vec3 places[2] = {o.boyPlacement, o.girlPlacement};
    for (size_t i = 0; i < 2; ++i) {
        pf::GameObject& p = scene.CreateObject(i == 0 ? "BoyPlacement" : "GirlPlacement");
        p.transform().SetPosition(places[i]);
        b.placement[i] = &p.transform();
        gm.characterPlacement.push_back(b.placement[i]);
    }
    scene.Awaken(managerObject);
    b.gm = &gm;

    if (o.scenery) {
        b.stages[0] = &MakeStage("Stage_1");
        b.stages[1] = &MakeStage("Stage_2");
        for (int i = 0; i < 2; ++i) gm.SetLevelController(i, b.stages[size_t(i)]);
        b.mainMenu = &MakeMenuScenery();
        b.chooseCharacter = &MakeChoiceScenery();
        gm.mainMenu = b.mainMenu;
        gm.chooseCharacter = b.chooseCharacter;
    }

    if (o.characters) {
        b.characters[0] = &MakeCharacter(Enums::PLAYER_1, o.boyPlacement, &env.transform());
        b.characters[1] = &MakeCharacter(Enums::PLAYER_2, o.girlPlacement, &env.transform());
        gm.SetCharacter(Enums::PLAYER_1, b.characters[0]);
        gm.SetCharacter(Enums::PLAYER_2, b.characters[1]);
        Pair(*b.characters[0], *b.characters[1], o.beams, o.beamEffects);
    }

    if (o.boot && o.scenery && o.characters) {
        // The preload's order: stored data, stage, scenery, looks, then the first level reload.
        gm.LoadBoySkinBought();
        gm.LoadSkinGirlBought();
        gm.LoadWeaponBought();
        gm.SetData(UserData::Load());
        gm.SetTutorial(false);
        gm.SelectStage(gm.Level());
        b.mainMenu->SetDummy();
        b.mainMenu->SetHomeObstacle();
        b.chooseCharacter->SetDummy();
        b.chooseCharacter->gameObject().SetActive(false);
        b.chooseCharacter->SetHomeObstacle();
        gm.SwapBoySkin(gm.BoySkinUsed());
        gm.SwapGirlSkin(gm.GirlSkinUsed());
        gm.SwapWeapon(gm.WeaponUsed());
        gm.StartCoroutine(gm.LoadLevel());
    }
    return b;
}

}  // namespace board
