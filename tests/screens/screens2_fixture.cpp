/*
 * Builds the menu, character choice and shop screens in code and poses the scenery of the
 * character choice. Each builder hangs a full-screen object under the given root, adds the
 * screen's component and fills its references, leaving it to the caller to swap the result into
 * the manager with Replace. Button places are given as screen points and turned into offsets from
 * the centre on the way. The shop builder also creates the skin preview and stores it in the game
 * manager, so it has to run before anything reads the preview from there.
 */
#include "screens/screens2_fixture.h"

#include <string>

namespace screens {

// Destroys the object the field held, if there is one, before the field is overwritten, since
// afterwards it could no longer be reached from here. The new screen is left hidden until the
// manager shows it.
void Replace(pf::Ref<pf::GameObject>& field, pf::GameObject& screen) {
    if (pf::GameObject* old = field.Get()) pf::Scene::Current().Destroy(*old);
    field = &screen;
    screen.SetActive(false);
}

// Takes the middle of the 1080x1920 screen as origin: {540, 460} becomes {0, -500}. The result
// fits only a parent centred on the screen, such as one made by FullScreen.
pf::Vec2 FromCentre(pf::Vec2 screenPoint) {
    return screenPoint - pf::Vec2{540, 960};
}

pf::Button& IconButton(pf::Transform& parent, std::string name, pf::Vec2 size, pf::Vec2 screenPoint) {
    return MakeButton(parent, std::move(name), size, FromCentre(screenPoint));
}

UIMenu& BuildMenu(pf::Transform& root) {
    pf::GameObject& go = FullScreen(root, "MainMenu");
    UIMenu& menu = go.AddComponent<UIMenu>();
    menu.money = &MakeText(go.transform(), "Money");
    menu.play = &IconButton(go.transform(), "Play", {600, 210}, At::kMenuPlay);
    menu.shop = &IconButton(go.transform(), "Shop", {480, 176}, At::kMenuShop);
    menu.settings = &IconButton(go.transform(), "Settings", {150, 150}, At::kMenuSettings);
    ToggleData sound;
    sound.name = "Sound";
    sound.icon = {NamedSprite("SoundOn"), NamedSprite("SoundOff")};
    pf::GameObject& sw = Widget(go.transform(), "Sound", {150, 150}, FromCentre(At::kMenuSound));
    sw.AddComponent<pf::Image>();
    sound.toggle = &sw.AddComponent<pf::Toggle>();
    sound.target = &Widget(sw.transform(), "Icon", {96, 96}).AddComponent<pf::Image>();
    // The icon lies on top of the switch, so it must let presses through to the toggle beneath.
    sound.target->raycastTarget = false;
    sound.target->sprite = sound.icon[0];
    menu.toggleData.push_back(sound);
    return menu;
}

UIChooseCharacter& BuildChoose(pf::Transform& root) {
    pf::GameObject& go = FullScreen(root, "ChooseCharacter");
    UIChooseCharacter& choose = go.AddComponent<UIChooseCharacter>();
    choose.play = &IconButton(go.transform(), "Play", {600, 210}, At::kChoosePlay);
    return choose;
}

UIShop& BuildShop(pf::Transform& root, GameManager& gm) {
    pf::GameObject& go = FullScreen(root, "Shop");
    go.AddComponent<pf::Image>().color = {0.11f, 0.14f, 0.25f, 0.94f};
    UIShop& shop = go.AddComponent<UIShop>();
    pf::Transform& t = go.transform();
    shop.backHome = &IconButton(t, "Back", {150, 150}, At::kShopBack);
    shop.playerCoin = &MakeText(t, "Money");
    shop.colors = {{1, 0.965f, 0.898f, 1}, {1, 0.788f, 0.235f, 1}};
    // These five arrays run in step with kCategories: index 0 is boy, 1 girl, 2 weapon. Changing
    // the order in one of them would wire a category to another's widgets.
    pf::Ref<pf::Button>* tabs[] = {&shop.boyBtn, &shop.girlBtn, &shop.weaponBtn};
    pf::Ref<pf::Button>* buys[] = {&shop.buyBoy, &shop.buyGirl, &shop.buyWeapon};
    pf::Ref<pf::Button>* equips[] = {&shop.equipBoy, &shop.equipGirl, &shop.equipWeapon};
    pf::Ref<pf::Text>* prices[] = {&shop.boyPrice, &shop.girlPrice, &shop.weaponPrice};
    std::vector<pf::Ref<SkinButton>>* grids[] = {&shop.boySkin, &shop.girlSkin, &shop.weaponSkin};
    pf::GameObject& grid = FullScreen(t, "Grid");
    for (size_t c = 0; c < 3; ++c) {
        const std::string cat = kCategories[c];
        *tabs[c] = &IconButton(t, cat + "Tab", {300, 150}, At::Tab(int(c)));
        *buys[c] = &IconButton(t, "Buy" + cat, {620, 200}, At::kBuy);
        *prices[c] = &MakeText((*buys[c])->transform(), "Price");
        *equips[c] = &IconButton(t, "Equip" + cat, {620, 200}, At::kBuy);
        (*buys[c])->gameObject().SetActive(false);
        (*equips[c])->gameObject().SetActive(false);
        // All three categories put their cells at the same three places, x = 250, 540 and 830, so
        // only one category can be usable at a time.
        for (int i = 0; i < 3; ++i) {
            pf::Button& cell = IconButton(grid.transform(), cat + std::to_string(i), {250, 250}, At::Cell(i));
            SkinButton& sb = cell.gameObject().AddComponent<SkinButton>();
            // The ID matches the cell's position in its list and the model's position in the
            // preview list below.
            sb.skinID = i;
            sb.btn = &cell;
            grids[c]->push_back(&sb);
        }
    }
    // The preview: one model per skin of each category.
    pf::GameObject& preview = Widget(t, "SkinPreview", {0, 0}, {0, 210});
    SkinPreview& sp = preview.AddComponent<SkinPreview>();
    std::vector<pf::Ref<pf::GameObject>>* models[] = {&sp.boySkinObj, &sp.girlSkinObj, &sp.weaponSkinObj};
    for (size_t c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i) {
            pf::GameObject& m =
                pf::Scene::Current().CreateObject(kCategories[c] + std::to_string(i), &preview.transform());
            m.SetActive(false);
            models[c]->push_back(&m);
        }
    gm.skinPreview = &sp;
    return shop;
}

void PoseChoiceScenery(ChooseCharacter& cc, const UIChooseCharacter& screen) {
    const pf::Vec3 places[2] = {screen.frontPos, screen.femalePos};
    for (size_t i = 0; i < 2; ++i) {
        pf::GameObject& figure = cc.dummy[i]->gameObject();
        figure.transform().SetPosition(places[i]);
        pf::CapsuleCollider& body = figure.AddComponent<pf::CapsuleCollider>();
        body.radius = 0.4f;
        body.height = 1.7f;
        // Half the height, so the capsule reaches from the figure's feet at 0 up to 1.7, and a
        // press aimed at the chest at 0.9 falls inside it.
        body.center = {0, 0.85f, 0};
    }
    pf::Transform& cam = cc.cam->transform();
    cam.SetPosition({77.45f, 1.55f, -0.2f});
    cam.SetEulerAngles({10, 180, 0});
}

}  // namespace screens
