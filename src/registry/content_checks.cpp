/*
 * Checks that a content folder holds what the game needs, beyond each file being valid by itself.
 * A table pairs a readable description with a check function, and CheckContentRequirements runs
 * the table in order, handing every check the same store and the same error list. A check appends
 * what it finds and never stops the ones after it. Files named by path go through Need, which
 * tells a missing file from one of the wrong kind, while the checks of lists held by the scene
 * first get the ResourceManager through Holder. KindOfJsonFile stands apart and picks the asset
 * kind for a JSON file from its contents.
 */
#include "registry/content_checks.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

#include "base/const.h"
#include "content/audio_manager.h"
#include "content/particle_manager.h"
#include "content/resource_manager.h"
#include "enemies/enemy.h"
#include "enemies/enemy_config.h"
#include "enemies/enemy_movement.h"
#include "enemies/enemy_spawner.h"
#include "enemies/stage_config.h"
#include "platform/layers.h"
#include "platform/resources.h"
#include "platform/template.h"

namespace {

// Written without an extension, as asset paths are here; Need and DisplayName are given ".json"
// separately.
constexpr const char* kScenePath = "Scenes/Main";

// Loaded in the start-up sequence, in this order.
constexpr std::array<const char*, 12> kScreens = {"Loading", "MainMenu",        "Gameplay",   "Tutorial",
                                                  "Shop",    "Settings",        "Win",        "Lose",
                                                  "Leave",   "ChooseCharacter", "Transition", "Raycast"};
// Paths are complete here, whereas the screen names above get Const::UI_PATH put in front of them.
constexpr std::array<const char*, 4> kScenery = {"Prefabs/Stage_1", "Prefabs/Stage_2", "Prefabs/MainMenu",
                                                 "Prefabs/ChooseCharacter"};
// A level plays entry level % 25, so indices 0 to 24 are reached: level 27 plays entry 2. The 25
// is also written out in the error text of Stages and in the requirement table, so they must
// change together.
constexpr int kStagesNeeded = 25;
constexpr int kCharactersNeeded = 2;
// The payout text in Coins and the requirement table spell out the 6 as well; change them along
// with this.
constexpr int kCoins = 6;

// "A, B, C": the kinds a list must hold, for its error.
template <class Table>
std::string NamesOf(const Table& kinds) {
    std::string names;
    // The separator goes in front of every name but the first, so no trailing comma has to be
    // removed. Wrapping the name in std::string makes the + join text, since the separator is only
    // a character pointer.
    for (const auto& k : kinds) names += (names.empty() ? "" : ", ") + std::string(k.name);
    return names;
}

// The extension is appended to the text before the path is joined to the store's root. The
// error_code overload does not throw on a file system error; it returns false, so a file that
// cannot be looked up counts as missing.
bool Exists(pf::Resources& store, const std::string& path, const char* extension) {
    std::error_code ec;
    return std::filesystem::exists(store.root() / (path + extension), ec);
}

// The "kind" a JSON file declares, or empty when it cannot be read or declares none (the file's own load
// reports that).
std::string DeclaredKind(pf::Resources& store, const std::string& path) {
    pf::Bytes text;
    std::string why;
    pf::Json doc;
    std::vector<pf::ContentError> ignored;
    // The order matters: parsing needs the bytes that were read, and find needs an object. Reading
    // is bounded by kMaxJsonBytes, and each failure ends in the same empty result.
    if (!pf::ReadFileBytes(store.root() / (path + ".json"), pf::kMaxJsonBytes, text, why) ||
        !pf::ParseJson(text, "", doc, ignored) || !doc.is_object())
        return {};
    const auto kind = doc.find("kind");
    return kind != doc.end() && kind->is_string() ? kind->get<std::string>() : std::string();
}

// Gives the "kind" text a JSON asset of type T must declare, chosen at compile time. For textures
// and audio clips it gives null, which makes Need skip the kind comparison. A further JSON type
// used with Need must get a branch here, or its kind goes unchecked.
template <class T>
constexpr const char* KindName() {
    if constexpr (std::is_same_v<T, pf::Template>) return "Template";
    if constexpr (std::is_same_v<T, pf::SceneAsset>) return "Scene";
    return nullptr;  // not a JSON asset
}

// Reports `path` missing, or holding another kind of asset than the game loads from it (the game would get
// nothing there and stick, as a Win screen that is a Material leaves it in WIN); a file of the right kind
// but broken was reported when it was loaded.
template <class T>
std::shared_ptr<const T> Need(pf::Resources& store, const std::string& path, const char* extension,
                              const std::string& why, std::vector<pf::ContentError>& errors) {
    // Existence is tested first so that an absent file gets one clear error saying what it is for,
    // and no attempt is made to load it.
    if (!Exists(store, path, extension)) {
        errors.push_back({store.DisplayName(path, extension), "", "missing: " + why});
        return nullptr;
    }
    // Only JSON types get past this condition; for a texture or a clip the null name leads
    // straight to the load.
    if (const char* wanted = KindName<T>()) {
        const std::string declared = DeclaredKind(store, path);
        // An empty kind means the file was unreadable or declared none, so it is left to the load
        // below and not called a mismatch. A file declaring "Material" where a Template is wanted
        // gets an error at "/kind" and null is returned.
        if (!declared.empty() && declared != wanted) {
            errors.push_back({store.DisplayName(path, extension), "/kind",
                              "is \"" + declared + "\", but " + why + " must be a " + wanted});
            return nullptr;
        }
    }
    // Load errors are dropped here because they are reported elsewhere. A null result therefore
    // does not mean that an error was added, and callers that use the result must test it.
    std::vector<pf::ContentError> ignored;
    return store.LoadChecked(path, pf::AssetKindOf<T>(), ignored).template As<T>();
}

// The returned templates are discarded; the call is made for the errors it adds. The asset type is
// given explicitly because no argument of Need reveals it.
void Screens(pf::Resources& store, std::vector<pf::ContentError>& errors) {
    for (const char* name : kScreens)
        Need<pf::Template>(store, std::string(Const::UI_PATH) + name, ".json", "a screen the start-up loads",
                           errors);
}

void Scenery(pf::Resources& store, std::vector<pf::ContentError>& errors) {
    for (const char* path : kScenery)
        Need<pf::Template>(store, path, ".json", "scenery the game preload makes", errors);
}

void Effects(pf::Resources& store, std::vector<pf::ContentError>& errors) {
    // The particle manager's own list, so an effect added to the game is checked too (the confetti was not).
    for (const char* name : ParticleManager::kEffects)
        Need<pf::Template>(store, std::string(Const::PARTICLE_PATH) + name, ".json",
                           "an effect the game requests", errors);
}

// Every named clip of one of the audio manager's lists, under its folder.
void Clips(pf::Resources& store, const char* folder, int count, std::string_view (*name)(int),
           const char* why, std::vector<pf::ContentError>& errors) {
    // Tags run from 0 to count - 1, and a tag whose name is empty is passed over without an error,
    // so a numbering may have gaps. The length of the list and its names come from the caller,
    // which keeps this loop the same for effects and music.
    for (int tag = 0; tag < count; ++tag)
        if (const std::string_view n = name(tag); !n.empty())
            Need<pf::AudioClip>(store, std::string(folder) + std::string(n), ".wav", why, errors);
}

// The names come from the audio manager's own lookup, so no second list has to be kept here. The
// lookup must stay a static function, or its address would not fit the plain function pointer
// Clips takes.
void Sounds(pf::Resources& store, std::vector<pf::ContentError>& errors) {
    Clips(store, Const::SFX_PATH, Const::TOTAL_SFX, &AudioManager::SBSFX,
          "a sound effect the audio preload loads", errors);
}

// Without its track a screen plays in silence, with nothing said.
void Music(pf::Resources& store, std::vector<pf::ContentError>& errors) {
    Clips(store, Const::BGM_PATH, Const::TOTAL_BGM, &AudioManager::SBBGM,
          "a music track the audio preload loads", errors);
}

// The scene's resource holder; `scene` keeps the record alive while it is read.
struct HolderView {
    std::shared_ptr<const pf::SceneAsset> scene;
    const ResourceManager* holder = nullptr;
    // True only when the ResourceManager was found. A view can hold a scene and still be false, so
    // code that needs just the scene tests the scene member instead.
    explicit operator bool() const { return holder != nullptr; }
    const ResourceManager* operator->() const { return holder; }
};

// Gives back the scene, and the ResourceManager within it if there is one. With a null error list
// it stays silent: Need writes to a local list that is thrown away, and a missing holder is simply
// a false view.
HolderView Holder(pf::Resources& store, std::vector<pf::ContentError>* errors) {
    std::vector<pf::ContentError> none;
    HolderView view;
    view.scene =
        Need<pf::SceneAsset>(store, kScenePath, ".json", "the game's one scene", errors ? *errors : none);
    // Without a scene there is nothing to search, and Need has already dealt with the error.
    if (!view.scene) return view;
    // The pointer refers into the scene record, so it must not be kept longer than the view that
    // owns that record.
    view.holder = view.scene->FindComponent<ResourceManager>();
    if (!view.holder && errors)
        errors->push_back({store.DisplayName(kScenePath, ".json"), "", "the scene holds no ResourceManager"});
    return view;
}

// The one caller that passes the error list on to Holder. The other scene checks return quietly
// when the scene or holder is absent, so this entry must stay in the table for the absence to be
// reported, and to be reported once.
void Scene(pf::Resources& store, std::vector<pf::ContentError>& errors) {
    Holder(store, &errors);
}

// The screen state machine boots the game, and its tap button is the only way out of a grab.
void ScreenMachine(pf::Resources& store, std::vector<pf::ContentError>& errors) {
    const HolderView holder = Holder(store, nullptr);
    // Tests the scene and not the whole view, because a scene lacking a ResourceManager can still
    // be checked for its UIManager.
    if (!holder.scene) return;
    const std::string file = store.DisplayName(kScenePath, ".json");
    if (holder.scene->CountComponents("UIManager") == 0) {
        errors.push_back({file, "", "the scene holds no UIManager: nothing would load the screens"});
        // Stops here because a missing UIManager would also lack its tap field, and a second error
        // would only repeat the first problem.
        return;
    }
    // Looks at the field as written in the scene's JSON, found by component and field name, so
    // renaming either in content means changing these strings. A field left out and one set to
    // null both count as no button.
    const pf::Json* tap = holder.scene->FindAuthoredField("UIManager", "tap");
    if (!tap || tap->is_null())
        errors.push_back(
            {file, "", "UIManager.tap names no button: a grabbed character could never tap free"});
}

void Characters(pf::Resources& store, std::vector<pf::ContentError>& errors) {
    const HolderView holder = Holder(store, nullptr);
    if (!holder) return;
    int present = 0;
    // Only filled entries are counted: a list of three with one null gives 2, which is enough.
    for (const auto& t : holder->charactersPrefab) present += t ? 1 : 0;
    if (present < kCharactersNeeded || int(holder->charactersPrefab.size()) < kCharactersNeeded)
        errors.push_back({store.DisplayName(kScenePath, ".json"), "",
                          "ResourceManager.charactersPrefab needs the boy and the girl (2 templates), has " +
                              std::to_string(present)});
}

void Stages(pf::Resources& store, std::vector<pf::ContentError>& errors) {
    const HolderView holder = Holder(store, nullptr);
    if (!holder) return;
    int present = 0;
    for (const auto& s : holder->sso) present += s ? 1 : 0;
    // This is a lower bound, so longer lists pass. Falling short does not end the check: the
    // entries that are there are still examined below.
    if (present < kStagesNeeded)
        errors.push_back({store.DisplayName(kScenePath, ".json"), "",
                          "ResourceManager.sso needs at least " + std::to_string(kStagesNeeded) +
                              " stage configurations (a level plays entry level % 25), has " +
                              std::to_string(present)});
    // Each configuration is reported in its own file, found by the path the scene names it by.
    const pf::Json* paths = holder.scene->FindAuthoredField("ResourceManager", "sso");
    // The loaded list and the list of paths in the scene's JSON run in parallel, so the same index
    // gives a configuration and the path it was named by.
    for (size_t i = 0; i < holder->sso.size(); ++i) {
        const StageConfig* s = holder->sso[i].get();
        if (!s) continue;
        // The path is null when the authored field is absent, is not an array or is shorter than
        // the loaded list. The errors then name the scene's file, so a problem is still reported
        // even without the configuration's own path.
        const pf::Json* path = paths && paths->is_array() && i < paths->size() ? &(*paths)[i] : nullptr;
        const std::string file = path && path->is_string()
                                     ? store.DisplayName(path->get<std::string>(), ".json")
                                     : store.DisplayName(kScenePath, ".json");
        // Added to each message so the reader can find the entry in the scene; the fourth entry
        // reads (ResourceManager.sso[3]). A configuration listed twice is examined for each entry,
        // and this part tells the messages apart.
        const std::string at = "(ResourceManager.sso[" + std::to_string(i) + "])";
        // Captures by reference, which holds because it is called only within this pass of the
        // loop. The field is a JSON pointer into the configuration, such as "/enemy".
        auto refuse = [&](const char* field, const std::string& what) {
            errors.push_back({file, field, what + " " + at});
        };
        // The level is won by the kill of the last of TotalEnemyToSpawn.
        if (s->TotalEnemyToSpawn < 1)
            refuse("/TotalEnemyToSpawn",
                   "is " + std::to_string(s->TotalEnemyToSpawn) +
                       ": with no enemy to spawn the stage can never be won (at least 1)");
        // Separate from the count above, since a stage may ask for 10 enemies and list none. A
        // stage with both faults gets both errors.
        if (s->enemy.empty()) refuse("/enemy", "lists no enemy: the stage can never be won");
        // Weight picks the first entry whose chance the draw passes and falls back to a uniform choice
        // when none does, so chances of 0 (or none) still spawn; one past the list of enemies has no entry.
        if (s->spawnMethod == Enums::SpawnMethod::Weight && s->EnemyChances.size() > s->enemy.size())
            refuse("/EnemyChances", "has " + std::to_string(s->EnemyChances.size()) + " chances for " +
                                        std::to_string(s->enemy.size()) +
                                        " enemies: one per entry of \"enemy\"");
    }
}

void Enemies(pf::Resources& store, std::vector<pf::ContentError>& errors) {
    const HolderView holder = Holder(store, nullptr);
    if (!holder) return;
    const std::string file = store.DisplayName(kScenePath, ".json");
    // The count must match exactly, unlike the stages, since a position in this list stands for an
    // enemy type.
    if (holder->enemiesPrefab.size() != kEnemyKinds.size())
        errors.push_back({file, "",
                          "ResourceManager.enemiesPrefab needs one template per enemy type (" +
                              NamesOf(kEnemyKinds) + "), has " +
                              std::to_string(holder->enemiesPrefab.size())});
    // Goes through the whole list, even past the known kinds, so surplus templates still have
    // their tag, layer and components checked. Only the type comparison needs a matching kind and
    // guards its index.
    for (size_t i = 0; i < holder->enemiesPrefab.size(); ++i) {
        const pf::Template* t = holder->enemiesPrefab[i].get();
        if (!t) continue;
        // Errors from here on name the template's own file, where the correction has to be made,
        // and not the scene that lists it.
        const std::string own = t->file();
        pf::ObjectTreeAsset::ObjectInfo root;
        t->FindObject("", root);
        if (root.tag != "Enemy") errors.push_back({own, "/tag", "an enemy template is tagged \"Enemy\""});
        // The layer is held as a value and not as text, so the name is translated before
        // comparing.
        if (root.layer != pf::Layers::NameToLayer("Enemy"))
            errors.push_back({own, "/layer", "an enemy template is on the layer \"Enemy\""});
        // The config test is in an else branch because it reads through the pointer, which is null
        // when the Enemy is missing.
        const Enemy* enemy = t->GetComponent<Enemy>();
        if (!enemy)
            errors.push_back({own, "/components", "an enemy template's root carries an Enemy"});
        else if (!enemy->enemyConfig)
            errors.push_back({own, "/components", "the Enemy has no enemyConfig"});
        // A missing movement and a wrong type are exclusive, so at most one of the two errors
        // appears. If two otherwise correct templates of different types swap places in the list,
        // each gets a type error, because each is compared with the kind at its new position.
        const EnemyMovement* movement = t->FindComponent<EnemyMovement>();
        if (!movement)
            errors.push_back({own, "/components", "an enemy template carries an EnemyMovement"});
        else if (i < kEnemyKinds.size() && movement->enemyType != kEnemyKinds[i].type)
            errors.push_back(
                {own, "/components",
                 "its EnemyMovement.enemyType must be " + std::string(kEnemyKinds[i].name) +
                     ": ResourceManager.enemiesPrefab lists the types in order, and pools are keyed by "
                     "position"});
    }
}

void PickUps(pf::Resources& store, std::vector<pf::ContentError>& errors) {
    const HolderView holder = Holder(store, nullptr);
    if (!holder) return;
    // As with enemies, one template is expected per kind and the position decides which kind it is
    // compared with.
    if (holder->powerUpPrefab.size() != kPickUpKinds.size())
        errors.push_back({store.DisplayName(kScenePath, ".json"), "",
                          "ResourceManager.powerUpPrefab needs one template per pick-up (" +
                              NamesOf(kPickUpKinds) + "), has " +
                              std::to_string(holder->powerUpPrefab.size())});
    // Bounded by both lists, since each step needs a template and the kind at the same index.
    // Templates beyond the known kinds are not examined; the count error above already covers
    // them.
    for (size_t i = 0; i < holder->powerUpPrefab.size() && i < kPickUpKinds.size(); ++i) {
        const PickUpKind& kind = kPickUpKinds[i];
        const pf::Template* t = holder->powerUpPrefab[i].get();
        if (!t) continue;
        pf::ObjectTreeAsset::ObjectInfo root;
        t->FindObject("", root);
        if (root.tag != kind.tag)
            errors.push_back({t->file(), "/tag",
                              std::string("pick-up ") + kind.name + " is tagged \"" + kind.tag +
                                  "\" (the tag decides its effect)"});
        // The null test comes first so that the type is read only from a PowerUp that was found.
        // Missing and mistyped share one message, because either way the pool key is wrong.
        const PowerUp* p = t->FindComponent<PowerUp>();
        if (!p || p->POWERUPTYPE != kind.type)
            errors.push_back(
                {t->file(), "/components",
                 std::string("a PowerUp with POWERUPTYPE ") + kind.name + " is needed (it keys the pool)"});
    }
    // Its label's icon (its effect is one of the particle manager's, checked with them).
    for (const PickUpKind& kind : kPickUpKinds)
        Need<pf::Texture>(store, std::string("Sprites/UI/") + kind.icon, ".png",
                          std::string("the label icon of the pick-up ") + kind.name, errors);
}

void Coins(pf::Resources& store, std::vector<pf::ContentError>& errors) {
    // Pairs each screen's file name with the component on it that holds the coins; both are needed
    // to reach the field.
    const std::array<std::pair<const char*, const char*>, 2> screens = {
        {{"Win", "UIWin"}, {"Lose", "UILose"}}};
    for (const auto& [name, controller] : screens) {
        const std::string path = std::string(Const::UI_PATH) + name;
        // Uses the same reason text as Screens, so a missing Win screen produces an identical
        // error from both checks. Keep the two wordings alike, because the report is meant to list
        // each problem once.
        auto t = Need<pf::Template>(store, path, ".json", "a screen the start-up loads", errors);
        // Null covers a missing file, a wrong kind and a failed load; in none of these can the
        // coins be counted.
        if (!t) continue;
        const pf::Json* coins = t->FindAuthoredField(controller, "getCoin");
        // A field that is absent or not an array counts as 0 coins, so it falls under the same
        // error as a wrong number.
        const size_t count = coins && coins->is_array() ? coins->size() : 0;
        // The number must be exact: 5 coins and 7 coins are both refused. Only the number of
        // entries is looked at, not what they refer to.
        if (count != kCoins)
            errors.push_back({t->file(), "",
                              std::string(controller) + ".getCoin holds " + std::to_string(count) +
                                  " coins; the payout flies 6"});
    }
}

// The order here is the order in which the checks run and their errors appear. The descriptions
// are plain text with the counts typed in, so a change to a list or constant above must be carried
// over by hand.
constexpr ContentRequirement kRequirements[] = {
    {"the 12 screen templates under Prefabs/UI/", &Screens},
    {"the 4 scenery templates (two stage environments, menu and choose-character scenery)", &Scenery},
    {"the 5 effect templates under Prefabs/VFX/", &Effects},
    {"the 14 sound-effect clips under Audio/SFX/", &Sounds},
    {"the 2 music tracks under Audio/BGM/", &Music},
    {"the scene Scenes/Main with a ResourceManager", &Scene},
    {"the scene's UIManager with its tap button", &ScreenMachine},
    {"two character templates in the resource holder", &Characters},
    {"at least 25 stage configurations, each with enemies", &Stages},
    {"enemy templates in type order, tagged and layered \"Enemy\", with their configuration", &Enemies},
    {"pick-up templates in type order with their tags, effects and label icons", &PickUps},
    {"6 flying coins on the win and lose screens", &Coins},
};

}  // namespace

// The span does not own the table, but the table has static storage, so the span stays valid for
// the whole run of the program.
std::span<const ContentRequirement> ContentRequirements() {
    return kRequirements;
}

// Appends to the caller's list without clearing it, so errors already gathered from loading stay
// in front.
void CheckContentRequirements(pf::Resources& store, std::vector<pf::ContentError>& errors) {
    for (const ContentRequirement& r : kRequirements) r.check(store, errors);
}

// Decides which kind of asset a JSON file should be loaded as. Three cases differ: a file that
// cannot be read or parsed, or is not an object, gives Template; an object with no textual "kind"
// gives Record; otherwise the text decides.
pf::AssetKind KindOfJsonFile(const std::filesystem::path& file) {
    pf::Bytes text;
    std::string why;
    pf::Json doc;
    std::vector<pf::ContentError> ignored;
    if (!pf::ReadFileBytes(file, pf::kMaxJsonBytes, text, why) || !pf::ParseJson(text, "", doc, ignored) ||
        !doc.is_object())
        return pf::AssetKind::Template;
    auto kind = doc.find("kind");
    if (kind == doc.end() || !kind->is_string()) return pf::AssetKind::Record;
    // A reference into doc, which avoids a copy and is valid because doc lives until the function
    // returns. The string test above must come first, since get_ref throws on another type.
    const std::string& k = kind->get_ref<const std::string&>();
    if (k == "Template") return pf::AssetKind::Template;
    if (k == "Scene") return pf::AssetKind::Scene;
    if (k == "Material") return pf::AssetKind::Material;
    if (k == "SpriteSet") return pf::AssetKind::SpriteSet;
    // A kind not named above is also treated as a Record, so a new asset kind needs its own line
    // before this one.
    return pf::AssetKind::Record;
}
