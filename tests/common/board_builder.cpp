/*
 * Builds a game board object by object in the current scene, wiring fields in code. A tree whose
 * fields must be in place first is created for construction, given components and children through
 * Part, and handed to Scene::Awaken once complete. Build runs the helpers in dependency order:
 * ground, camera, resources and manager come first, then the optional scenery and characters are
 * linked into that manager. The boot steps come last because they work on all of these. In paired
 * lists, index 0 is the boy or first stage and index 1 the girl or second stage.
 */
#include "common/board_builder.h"

#include <string>

namespace board {

pf::Material NamedMaterial(const std::string& name) {
    pf::Material m;
    m.name = name;
    return m;
}

// The offset is relative to the parent, so a part moves with its figure. Nothing is awakened here:
// the caller still has to awaken the root after adding components to the returned object.
pf::GameObject& Part(pf::GameObject& parent, std::string name, pf::Vec3 local) {
    pf::GameObject& go =
        pf::Scene::Current().CreateObjectForConstruction(std::move(name), &parent.transform());
    go.transform().SetLocalPosition(local);
    return go;
}

// Creation order fixes the indices: Hair lands at bodySkin[0], Body at 1 and Eyes at 2. Material
// names join figure and part, so "Boy" gives "BoyHair". The root must still be under construction,
// as both callers awaken it only afterwards.
PlayerSkin& DressableFigure(pf::GameObject& root, const std::string& who) {
    PlayerSkin& skin = root.AddComponent<PlayerSkin>();
    const char* parts[] = {"Hair", "Body", "Eyes"};
    for (const char* p : parts) {
        pf::Renderer& r = Part(root, p, {0, 1, 0}).AddComponent<pf::Renderer>();
        r.material = NamedMaterial(who + p);
        skin.bodySkin.push_back(&r);
    }
    // Shares the hair and body renderers with bodySkin instead of making new ones, so the loop
    // above must have filled at least two entries. The eyes stay out.
    skin.bodySkinInvul = {skin.bodySkin[0], skin.bodySkin[1]};
    for (int i = 0; i < kSkins; ++i) {
        pf::GameObject& w = Part(root, "Weapon" + std::to_string(i), {0.3f, 1, 0.2f});
        w.SetActive(i == 0);
        skin.weaponType.push_back(&w);
    }
    return skin;
}

// Any value other than PLAYER_1 yields the girl. The look and muzzle are built before
// PlayerControl is filled, since it points at both, and the root is awakened only when every link
// is set.
PlayerControl& MakeCharacter(Enums::PLAYER who, pf::Vec3 at, pf::Transform* parent) {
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
    // Half of the 1.6 height, which puts the bottom of the capsule at the root's origin, so a
    // character placed at y = 0 stands on the ground's top.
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

// Needs pc.muzzle to be set, as MakeCharacter does, because the beam is created as its child. The
// character then gets both the beam object and its script.
Laser& MakeBeam(PlayerControl& pc, bool effects) {
    pf::Scene& scene = pf::Scene::Current();
    pf::GameObject& go = scene.CreateObjectForConstruction("Laser", &pc.muzzle->transform());
    pf::LineRenderer& line = go.AddComponent<pf::LineRenderer>();
    line.material = NamedMaterial("Beam");
    line.material.shader = "Beam";
    line.startWidth = line.endWidth = Laser::kWidth;  // as the beam's template has it
    line.material.SetTextureScale("_MainTex", {1, 1});
    line.material.SetTextureScale("_Noise", {1, 1});
    if (effects) go.AddComponent<pf::ParticleSystem>().loop = true;
    Laser& laser = go.AddComponent<Laser>();
    // The end effect and ray layers are assigned before Awaken below, so they are in place when
    // the beam awakens. Without effects both keep the values Laser gives them.
    if (effects) {
        pf::GameObject& end = Part(go, "HitEffect");
        end.AddComponent<pf::ParticleSystem>().loop = true;
        laser.HitEffect = &end;
        laser.layers = pf::Layers::GetMask("Default", "Character", "Enemy");
    }
    scene.Awaken(go);
    pc.laserGO = &go;
    pc.SetLaserScript(&laser);
    // Comes after awakening and the handover to the character, so the caller receives a beam that
    // is wired up but off.
    laser.DisableLaser();
    return laser;
}

// Every link is made crosswise, so both characters must exist with their muzzles set. The dummies
// are read at the time of the call.
void Pair(PlayerControl& boy, PlayerControl& girl, bool beams, bool effects) {
    boy.SetPartnerMuzzle(girl.muzzle);
    boy.SetLookPartner(&girl.transform());
    boy.otherDummy = girl.dummy;
    girl.SetPartnerMuzzle(boy.muzzle);
    girl.SetLookPartner(&boy.transform());
    girl.otherDummy = boy.dummy;
    if (!beams) return;
    // Each beam hangs under its own character's muzzle and is given the other one's as partner, so
    // the two beams point to opposite ends of the pair.
    MakeBeam(boy, effects).SetPartnerMuzzle(girl.muzzle);
    MakeBeam(girl, effects).SetPartnerMuzzle(boy.muzzle);
}

LevelController& MakeStage(const char* name) {
    pf::Scene& scene = pf::Scene::Current();
    pf::GameObject& root = scene.CreateObjectForConstruction(name);
    LevelController& lc = root.AddComponent<LevelController>();
    // Drops whatever the list held before, so that it ends up with exactly kStageObjects entries,
    // named "Stage_1/0" to "Stage_1/4" for the first stage.
    lc.stageEnv.clear();
    for (int i = 0; i < kStageObjects; ++i)
        lc.stageEnv.push_back(&Part(root, std::string(name) + "/" + std::to_string(i)));
    scene.Awaken(root);
    return lc;
}

pf::Ref<pf::GameObject> Obstacles(pf::GameObject& root, int i) {
    return &Part(root, "Obstacle" + std::to_string(i));
}

MainMenu& MakeMenuScenery() {
    pf::Scene& scene = pf::Scene::Current();
    pf::GameObject& root = scene.CreateObjectForConstruction("MainMenu");
    MainMenu& menu = root.AddComponent<MainMenu>();
    for (int i = 0; i < 2; ++i)
        menu.dummy.push_back(&Part(root, "Dummy" + std::to_string(i)).AddComponent<pf::Animator>());
    for (int i = 0; i < 2; ++i) menu.obstacle.push_back(Obstacles(root, i));
    scene.Awaken(root);
    return menu;
}

ChooseCharacter& MakeChoiceScenery() {
    pf::Scene& scene = pf::Scene::Current();
    pf::GameObject& root = scene.CreateObjectForConstruction("ChooseCharacter");
    ChooseCharacter& cc = root.AddComponent<ChooseCharacter>();
    const char* who[] = {"BoyDummy", "GirlDummy"};
    for (int i = 0; i < 2; ++i) {
        // The figures stand at x = 77 and 78, far outside the default ground, which spans -10 to
        // 10, so they don't mix with the characters in play.
        pf::GameObject& figure = Part(root, who[i], {77.f + i, 0, -5.85f});
        figure.SetTag(i == 0 ? "Chara_1" : "Chara_2");
        cc.dummy.push_back(&figure.AddComponent<pf::Animator>());
        // The same object serves as animated dummy and dressed figure, so dummy[i] and
        // playerSkin[i] must keep matching indices.
        cc.playerSkin.push_back(&DressableFigure(figure, who[i]));
    }
    for (int i = 0; i < 2; ++i) cc.obstacle.push_back(Obstacles(root, i));
    cc.cam = &Part(root, "ChoiceCamera", {77.3f, 2, -10}).AddComponent<pf::Camera>();
    scene.Awaken(root);
    return cc;
}

// Appends to all lists without clearing them, so a second call on the same holder would double the
// entries. A count of zero adds no stage entries.
void FillResources(ResourceManager& rm, int stageConfigs, std::vector<std::shared_ptr<StageConfig>>& out) {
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
        // Both lists share one object, so a test that changes an entry through the board changes
        // what the resource holder sees.
        out.push_back(c);
        rm.sso.push_back(c);
    }
}

Board Build(const Options& o) {
    pf::Scene& scene = pf::Scene::Current();
    Board b;

    pf::GameObject& ground = scene.CreateObjectForConstruction("Ground");
    ground.SetLayer(pf::Layers::NameToLayer("Ground"));
    // The box is 0.2 thick and centred on the object, so lowering it by 0.1 brings its top to y =
    // 0.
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
    // Filled before the holder is awakened, so the materials and stage entries are already there
    // at that moment.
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
    // The placements are added boy first, matching the character indices, and before the manager
    // is awakened.
    for (size_t i = 0; i < 2; ++i) {
        pf::GameObject& p = scene.CreateObject(i == 0 ? "BoyPlacement" : "GirlPlacement");
        p.transform().SetPosition(places[i]);
        b.placement[i] = &p.transform();
        gm.characterPlacement.push_back(b.placement[i]);
    }
    scene.Awaken(managerObject);
    b.gm = &gm;

    // Without scenery the stage, menu and choice references on the board stay empty, so callers
    // must not use them.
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

    // A missing part skips the boot silently, since the steps below dereference the menu and
    // choice scenery and dress the characters.
    if (o.boot && o.scenery && o.characters) {
        // The preload's order: stored data, stage, scenery, looks, then the first level reload.
        gm.LoadBoySkinBought();
        gm.LoadSkinGirlBought();
        gm.LoadWeaponBought();
        gm.SetData(UserData::Load());
        gm.SetTutorial(false);
        // The level is read after SetData has handed over the stored data, as are the skins and
        // weapon used below.
        gm.SelectStage(gm.Level());
        b.mainMenu->SetDummy();
        b.mainMenu->SetHomeObstacle();
        b.chooseCharacter->SetDummy();
        b.chooseCharacter->gameObject().SetActive(false);
        b.chooseCharacter->SetHomeObstacle();
        gm.SwapBoySkin(gm.BoySkinUsed());
        gm.SwapGirlSkin(gm.GirlSkinUsed());
        gm.SwapWeapon(gm.WeaponUsed());
        // Started as a coroutine, so whatever LoadLevel does after a yield happens in later engine
        // steps, possibly after Build has returned.
        gm.StartCoroutine(gm.LoadLevel());
    }
    return b;
}

}  // namespace board
