/*
 * Describes the running game at one moment as a JSON object, for trace lines and for scripts that
 * wait on or check a value. BuildState writes the cheap values itself and calls one helper for
 * each costlier part, skipping the parts that do not hold the key asked for. The helpers read the
 * managers, widgets and pools directly, any of which may be missing; a gap then shows as null,
 * false, 0, -1 or something empty. Sound alone carries something from call to call: a count of
 * reported events, which the caller owns.
 */
#include "session/state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/enums.h"
#include "characters/laser.h"
#include "characters/player_control.h"
#include "characters/steer_ring.h"
#include "content/audio_manager.h"
#include "content/poses.h"
#include "core/game_manager.h"
#include "core/motion.h"
#include "core/skins.h"
#include "enemies/enemy.h"
#include "enemies/enemy_config.h"
#include "enemies/enemy_spawner.h"
#include "enemies/object_pool.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/audio_source.h"
#include "platform/camera.h"
#include "platform/device.h"
#include "platform/navigation.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/texture.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "screens/main_menu.h"
#include "screens/toggle_data.h"
#include "screens/ui_coin_popups.h"
#include "screens/ui_gameplay.h"
#include "screens/ui_hints.h"
#include "screens/ui_lose.h"
#include "screens/ui_manager.h"
#include "screens/ui_menu.h"
#include "screens/ui_settings.h"
#include "screens/ui_shop.h"
#include "screens/ui_tap_prompt.h"
#include "screens/ui_win.h"
#include "session/session.h"

namespace sim {

namespace {

using nlohmann::json;

json Vec(const pf::Vec3& v) {
    return json::array({v.x, v.y, v.z});
}

// A label's text, or null when the label is missing.
json TextOf(const pf::Ref<pf::Text>& t) {
    // An empty label gives "", so a script can tell it from a missing one. Both branches are
    // wrapped in json because the two sides of ?: need a common type.
    return t ? json(t->text) : json(nullptr);
}

// Asks for the object's own flag (activeSelf), unlike ButtonState, which asks for
// activeInHierarchy. A missing object counts as not active.
bool Active(const pf::Ref<pf::GameObject>& go) {
    return go && go->activeSelf();
}

// The pose an animator shows: its clip and how far through it (to a thousandth), as the window draws it.
json PoseOf(const pf::Animator* a) {
    if (!a) return nullptr;
    // The phase is widened to double before rounding, so the line prints a short number: 0.33349
    // becomes 333.49, then 333, then 0.333. Rounded as a float it would print with a tail of stray
    // digits.
    return {{"clip", std::string(PoseName(a->pose().clip))},
            {"phase", std::round(double(a->pose().phase) * 1000.0) / 1000.0}};
}

json ButtonState(const pf::Ref<pf::Button>& b) {
    // A missing button keeps the same two keys, both false, so a script's path into it still
    // resolves. The two values are read separately: "usable" says nothing about whether the button
    // is on screen.
    if (!b) return {{"shown", false}, {"usable", false}};
    return {{"shown", b->gameObject().activeInHierarchy()}, {"usable", b->IsInteractable()}};
}

json ToggleValue(const std::vector<ToggleData>& toggles, size_t i) {
    // Null means there is no such switch, either because the list is too short or because the
    // entry is unset; false means it is there and off.
    if (i >= toggles.size() || !toggles[i].toggle) return nullptr;
    return toggles[i].toggle->isOn();
}

// How a switch shows its value: the picture, where that picture sits and the switch's colour.
json ToggleLook(const ToggleData& t) {
    // The three keys start as null and each is filled only if its part exists, so an image without
    // a sprite still reports where it sits.
    json look = {{"icon", nullptr}, {"x", nullptr}, {"color", nullptr}};
    if (const pf::Image* image = t.target.Get()) {
        if (image->sprite) look["icon"] = image->sprite->name;
        if (const pf::RectTransform* rect = image->GetComponent<pf::RectTransform>())
            look["x"] = rect->anchoredPosition().x;
    }
    if (const pf::Toggle* toggle = t.toggle.Get())
        if (const pf::Image* face = toggle->GetComponent<pf::Image>()) {
            // Channels from 0 to 1 become two hex digits each: 0.5 gives 127.5, which lround takes
            // to 128, written 80. "#rrggbb" and its end need 8 of the 10 chars, and snprintf cuts
            // off whatever a channel above 1 would add. Alpha is left out.
            const pf::Color c = face->color;
            char hex[10];
            std::snprintf(hex, sizeof hex, "#%02x%02x%02x", int(std::lround(c.r * 255)),
                          int(std::lround(c.g * 255)), int(std::lround(c.b * 255)));
            look["color"] = hex;
        }
    return look;
}

json Timer(bool running, float remaining) {
    return {{"running", running}, {"remaining", remaining}};
}

// Without a UI manager "screens" is an empty object, not one full of false values. The table holds
// pointers to the references, so none is copied; a new screen needs a row here to be seen by
// scripts.
void Screens(json& s, const UIManager* ui) {
    json screens = json::object();
    if (ui) {
        const std::pair<const char*, const pf::Ref<pf::GameObject>*> table[] = {
            {"Loading", &ui->loadingScreen},
            {"MainMenu", &ui->mainMenu},
            {"Gameplay", &ui->gameplay},
            {"Tutorial", &ui->tutorial},
            {"Shop", &ui->shop},
            {"Settings", &ui->settings},
            {"Win", &ui->win},
            {"Lose", &ui->lose},
            {"Leave", &ui->leave},
            {"ChooseCharacter", &ui->chooseCharacter},
            {"Transition", &ui->transition},
        };
        for (const auto& [name, ref] : table) screens[name] = Active(*ref);
    }
    s["screens"] = std::move(screens);
}

// The win and lose screens share this one shape. Without the screen both fields are still there as
// null.
void Result(json& s, const char* key, const UIResult* r) {
    s[key] = r ? json{{"reward", TextOf(r->reward)}, {"playerCoin", TextOf(r->playerCoin)}}
               : json{{"reward", nullptr}, {"playerCoin", nullptr}};
}

// `soundSeen` is the number of mixer events already reported, counted since recording began. It
// moves on only when there is a recording output; without one "played" stays empty, while the
// counts in "plays" still come from the audio manager.
void Sound(json& s, Session& session, size_t& soundSeen) {
    json sound = json::object();
    const AudioManager* am = AudioManager::Instance();
    sound["muted"] = am && am->audioSourceSFX ? json(am->audioSourceSFX->mute) : json(nullptr);
    sound["humVolume"] =
        am && am->audioSourceSFXLaser ? json(am->audioSourceSFXLaser->volume) : json(nullptr);
    json played = json::array();
    if (const pf::AudioSystem* audio = session.engine().Find<pf::AudioSystem>())
        if (const pf::RecordingAudioOutput* rec = audio->recording()) {
            // The ring keeps the newest events: the total ever recorded is what it holds plus what it dropped.
            const size_t total = rec->DroppedCount() + rec->EventCount();
            // With 100 seen, 40 dropped and 64 held, the total is 104, so 4 are fresh and the loop
            // starts at index 60. With 236 dropped the total is 300 and 200 are fresh, but only
            // the 64 still held can be listed. The test keeps the unsigned subtraction from
            // wrapping if the total is below the count seen.
            const size_t fresh = total > soundSeen ? total - soundSeen : 0;
            const size_t count = rec->EventCount();
            for (size_t i = count - std::min(fresh, count); i < count; ++i) {
                const auto& e = rec->EventAt(i);
                // Only what is heard: a muted source or a silent loop (the beam hum waits at volume 0) is left out.
                const bool starts = e.kind == pf::RecordingAudioOutput::Kind::OneShot ||
                                    e.kind == pf::RecordingAudioOutput::Kind::Play;
                if (starts && !e.clip.empty() && !e.muted && e.volume > 0) played.push_back(e.clip);
            }
            // Moves past the events left out above as well, so a clip played while muted is not
            // listed later.
            soundSeen = total;
        }
    sound["played"] = std::move(played);
    // Each kind heard since start-up, by its name: a flow checks that its moment made its sound.
    json plays = json::object();
    // The count is looked up by the number of kind.sfx, not by the row in kSoundKinds, so the
    // order of that table does not matter here.
    if (am)
        for (const SoundKind& kind : kSoundKinds)
            plays[std::string(kind.key)] = am->plays()[size_t(kind.sfx)];
    sound["plays"] = std::move(plays);
    // The track asked for and whether it reaches the ear: playing, not muted, not faded to nothing.
    json music = {{"track", nullptr}, {"heard", false}, {"volume", nullptr}, {"ducked", false}};
    // A negative currentBGM means no track. "track" is what was asked for, so it can be set while
    // "heard" is false.
    if (am && am->currentBGM() >= 0) music["track"] = std::string(AudioManager::SBBGM(am->currentBGM()));
    if (const pf::AudioSource* player = am ? am->audioSourceBGM.Get() : nullptr) {
        music["heard"] = player->isPlaying() && !player->mute && player->volume > 0;
        music["volume"] = player->volume;
        music["ducked"] = am->musicDuck() < 1;
    }
    sound["music"] = std::move(music);
    s["sound"] = std::move(sound);
}

// The materials the character wears (hair, body), by name.
json SkinOf(const pf::Ref<PlayerSkin>& skin) {
    // A missing renderer leaves a null in its place, so the entries after it keep their index.
    // Without a skin the list is empty.
    json names = json::array();
    if (skin)
        for (const pf::Ref<pf::Renderer>& r : skin->bodySkin)
            names.push_back(r ? json(r->material.name) : json(nullptr));
    return names;
}
// The index of the one weapon model shown, or -1.
int WeaponOf(const pf::Ref<PlayerSkin>& skin) {
    // The first active model wins if several are on. -1 covers both a missing skin and a skin with
    // no model active.
    if (skin)
        for (size_t i = 0; i < skin->weaponType.size(); ++i)
            if (Active(skin->weaponType[i])) return int(i);
    return -1;
}

// Whether the character's ground ring shows (its renderer is on), or null without one.
json RingOf(const PlayerControl& pc) {
    const SteerRing* ring = pc.GetComponentInChildren<SteerRing>(true);
    const pf::Renderer* look = ring ? ring->GetComponent<pf::Renderer>() : nullptr;
    // A ring that is there but not showing reads false. Null is kept for a character with no ring,
    // or a ring with no renderer.
    return look ? json(look->enabled() && look->gameObject().activeInHierarchy()) : json(nullptr);
}

// The feedback over the board: the tap prompt's ring and count, kill pop-ups, hints, pick-up labels.
void Feedback(json& hud, const UIManager* ui, const UIGameplay* g) {
    // The tap prompt hangs on the UI manager and the rest on the gameplay HUD, so each is tested
    // on its own. The keys are added to the "hud" object that BuildState has just assigned; called
    // before that assignment, they would be lost.
    const UITapPrompt* tap = ui && ui->tap ? ui->tap->GetComponent<UITapPrompt>() : nullptr;
    hud["tapRing"] = tap && tap->ring ? json(tap->ring->fillAmount) : json(nullptr);
    hud["tapCount"] = tap ? TextOf(tap->count) : json(nullptr);
    const UICoinPopups* popups = g ? g->GetComponent<UICoinPopups>() : nullptr;
    json shown = json::array();
    if (popups)
        for (const auto& l : popups->labels)
            if (l && l->gameObject().activeSelf()) shown.push_back(l->text);
    hud["popups"] = std::move(shown);
    const UIHints* hints = g ? g->GetComponent<UIHints>() : nullptr;
    // "" while no hint shows, null on a HUD without hints.
    hud["hint"] =
        !hints ? json(nullptr) : json(hints->Current() >= 0 && hints->text ? hints->text->text : "");
    // Which hint shows, by what it teaches ("pickup" for any pick-up's), and which have been seen, by name:
    // scripts then wait for "a pick-up's hint" or check one hint's bit without naming every kind.
    const auto hintName = [](int bit) -> const char* {
        switch (bit) {
            case UIHints::kSteer:
                return "steer";
            case UIHints::kBeam:
                return "beam";
            case UIHints::kGrab:
                return "grab";
            default:
                return nullptr;
        }
    };
    if (!hints) {
        hud["hintOf"] = nullptr;
    } else {
        const int bit = hints->Current();
        const char* name = bit < 0 ? "" : hintName(bit);
        // Three answers besides a known name: null without hints, "" while none shows, and
        // "pickup" for a bit that hintName does not know. The null pointer hintName gives for such
        // a bit must not reach json, which would read it as a string.
        hud["hintOf"] = name ? name : "pickup";
    }
    // Read from the stored mask, which needs no HUD, so "hintsSeen" is filled even when "hint" is
    // null. Each hint has a bit number: with a mask of 5, bits 0 and 2 are seen and bit 1 is not.
    const int seen = UIHints::StoredMask();
    json seenBy = json::object();
    for (const int bit : {int(UIHints::kSteer), int(UIHints::kBeam), int(UIHints::kGrab)})
        seenBy[hintName(bit)] = (seen >> bit & 1) != 0;
    for (const PickUpKind& k : kPickUpKinds) seenBy[k.name] = (seen >> k.hintBit & 1) != 0;
    hud["hintsSeen"] = std::move(seenBy);
    // One entry per label, with null for a label that has no slot, so an index here is the same
    // index in textEffect. "slot" can differ from that index.
    json labels = json::array();
    if (g)
        for (size_t i = 0; i < g->textEffect.size(); ++i) {
            const int slot = g->LabelSlot(int(i));
            labels.push_back(slot >= 0 ? json{{"text", TextOf(g->textEffect[i])}, {"slot", slot}}
                                       : json(nullptr));
        }
    hud["labels"] = std::move(labels);
}

// Confetti playing on the board: the celebration before the win screen.
bool Celebrating(const pf::Scene& scene) {
    // Found by its name in the scene, so renaming that object would make this false for good
    // without any error. One playing system among its children is enough.
    const pf::GameObject* confetti = scene.Find("Confetti");
    if (confetti == nullptr) return false;
    std::vector<pf::ParticleSystem*> systems;
    confetti->GetComponentsInChildren(systems);
    for (const pf::ParticleSystem* ps : systems)
        if (ps->isPlaying()) return true;
    return false;
}

void Characters(json& s, const GameManager* gm) {
    json list = json::array();
    if (gm)
        for (const pf::Ref<PlayerControl>& pc : gm->PlayerControls()) {
            // A missing character leaves a null, so the others keep their index in the list.
            if (!pc) {
                list.push_back(nullptr);
                continue;
            }
            // A character may lack the beam, and the beam its line; "laserOn" is then false. It
            // needs the line both enabled and active in the hierarchy, so a line enabled under a
            // hidden parent does not count.
            const Laser* beam = pc->LaserScript().Get();
            const pf::LineRenderer* line = beam ? beam->lineLaser.Get() : nullptr;
            list.push_back(
                {{"position", Vec(pc->transform().position())},
                 {"steered", gm->player == pc->player},
                 {"invul", pc->isInvul},
                 {"laserOn", line != nullptr && line->enabled() && line->gameObject().activeInHierarchy()},
                 {"anim", pc->Anim() ? json(pc->Anim()->currentState()) : json(nullptr)},
                 {"pose", PoseOf(pc->Anim().Get())},
                 {"skin", SkinOf(pc->playerSkin)},
                 {"weapon", WeaponOf(pc->playerSkin)},
                 {"ring", RingOf(*pc)},
                 {"warned", pc->threatened},
                 {"agentOn", pc->agent && pc->agent->isActiveAndEnabled()}});
        }
    s["characters"] = std::move(list);
}

// The spawning routines running on the spawner (its enemy and pick-up routines, each a level's).
int SpawnerRoutines(const EnemySpawner& spawner) {
    // Routines are matched by owner id, so those that other objects run are not counted. Without a
    // scheduler the answer is 0.
    const pf::RoutineScheduler* routines = pf::RoutineScheduler::Current();
    int n = 0;
    if (routines)
        for (const pf::RoutineState* r : routines->Live()) n += r->owner == spawner.Id() ? 1 : 0;
    return n;
}

// Fills three top-level keys in one pass: "enemies", "pickups" and "spawner". BuildState must
// therefore call it when any of the three is wanted. Without a spawner the lists are empty,
// "alive" is 0 and the spawner's fields are null.
void Enemies(json& s, const EnemySpawner* spawner) {
    json list = json::array();
    int alive = 0;
    std::vector<json> dying, icy;
    json pickups = json::array();
    if (spawner) {
        for (const auto& [key, pool] : spawner->EnemyObjectPools) {
            if (!pool) continue;
            for (const pf::Ref<pf::GameObject>& go : pool->allObjectPools) {
                // Pools also hold objects waiting for reuse; the inactive ones are skipped.
                if (!go || !go->activeInHierarchy()) continue;
                const Enemy* e = go->GetComponent<Enemy>();
                if (!e) continue;
                // Counted before isDeath is looked at, so "alive" includes the dying and equals
                // the length of "list". With three enemies active and one of them dying, "alive"
                // is 3 and "dying" has one entry.
                ++alive;
                const pf::Animator* anim = go->GetComponentInChildren<pf::Animator>();
                const bool frozen = e->mat && e->mat->flags.frozen;
                list.push_back(
                    {{"type", e->enemyConfig ? json(std::string(ToString(e->enemyConfig->enemyType)))
                                             : json(nullptr)},
                     {"position", Vec(go->transform().position())},
                     {"anim", anim ? json(anim->currentState()) : json(nullptr)},
                     {"pose", PoseOf(anim)},
                     {"frozen", frozen},
                     {"dissolve", e->mat ? json(e->mat->flags.dissolve) : json(nullptr)},
                     {"dying", e->isDeath}});
                // Death goes before ice: an enemy both dying and frozen is copied to "dying" only,
                // though its entry still says it is frozen. The two side lists therefore never
                // share an enemy.
                if (e->isDeath)
                    dying.push_back(list.back());
                else if (frozen)
                    icy.push_back(list.back());
            }
        }
        // The longest dead first: a death's pose runs to its end (phase 1) before its dissolve begins, so
        // (dissolve, phase) grows with the time since the death. A script can then follow the first death
        // through to its dissolve while others die.
        auto gone = [](const json& e) {
            // A missing material gives a null dissolve and a missing animator a null pose. Both
            // count as 0 here, since get<double> on a null would throw.
            const double dissolve = e["dissolve"].is_number() ? e["dissolve"].get<double>() : 0;
            const double phase = e["pose"].is_object() ? e["pose"]["phase"].get<double>() : 0;
            return std::pair(dissolve, phase);
        };
        // The pairs (0, 0.4), (0.3, 1) and (0, 1) come out as (0.3, 1), (0, 1), (0, 0.4). The sort
        // is stable, so equal pairs keep the order of the list.
        std::stable_sort(dying.begin(), dying.end(),
                         [&](const json& a, const json& b) { return gone(a) > gone(b); });
        for (const auto& [key, pool] : spawner->BuffObjectPools) {
            if (!pool) continue;
            for (const pf::Ref<pf::GameObject>& go : pool->allObjectPools) {
                if (!go || !go->activeInHierarchy()) continue;
                const PowerUp* p = go->GetComponent<PowerUp>();
                // A pick-up without a PowerUp is still listed, with a null type, whereas an object
                // without an Enemy is passed over in the loop above.
                pickups.push_back({{"type", p ? json(std::string(ToString(p->POWERUPTYPE))) : json(nullptr)},
                                   {"position", Vec(go->transform().position())}});
            }
        }
    }
    s["enemies"] = {
        {"alive", alive}, {"list", std::move(list)}, {"frozen", std::move(icy)}, {"dying", std::move(dying)}};
    s["pickups"] = std::move(pickups);
    s["spawner"] = spawner ? json{{"totalCurrentSpawn", spawner->totalCurrentSpawn},
                                  {"totalEnemyToSpawn", spawner->totalEnemyToSpawn},
                                  {"spawnedEnemies", spawner->spawnedEnemies},
                                  {"routines", SpawnerRoutines(*spawner)}}
                           : json{{"totalCurrentSpawn", nullptr},
                                  {"totalEnemyToSpawn", nullptr},
                                  {"spawnedEnemies", nullptr},
                                  {"routines", nullptr}};
}

void Stage(json& s, const GameManager* gm) {
    int environment = -1, object = -1, look = -1;
    if (gm) {
        const auto& stages = gm->LevelControllers();
        for (size_t i = 0; i < stages.size(); ++i) {
            // The first active stage is the answer, and within it the first active object; later
            // active ones are ignored. If stage 2 is on with object 0 off and object 1 on, the
            // result is environment 2, object 1. A stage with no object on gives its own index and
            // object -1.
            if (!stages[i] || !stages[i]->gameObject().activeSelf()) continue;
            environment = int(i);
            look = stages[i]->look();
            for (size_t k = 0; k < stages[i]->stageEnv.size(); ++k)
                if (Active(stages[i]->stageEnv[k])) {
                    object = int(k);
                    break;
                }
            break;
        }
    }
    s["stage"] = {{"environment", environment}, {"object", object}, {"look", look}};
}

// The preference store; a text holding a JSON object (the saved record) is shown as that object, so a
// script can expect `prefs._data.money`.
void Prefs(json& s) {
    json prefs = json::object();
    for (const pf::PrefEntry& e : pf::Prefs::Current().Entries()) {
        if (e.kind == pf::PrefKind::Int) {
            prefs[e.key] = e.intValue;
            continue;
        }
        // Text that is not JSON comes back as a discarded value, which is no object, and is shown
        // as it is. So is text that parses to something else: a stored string 12 stays the string
        // "12", so it can be told from an integer entry.
        json parsed = json::parse(e.stringValue, nullptr, /*allow_exceptions=*/false);
        prefs[e.key] = parsed.is_object() ? std::move(parsed) : json(e.stringValue);
    }
    s["prefs"] = std::move(prefs);
}

}  // namespace

json BuildState(Session& session, size_t& soundSeen, std::string_view only) {
    // The scalars at the top cost nothing and are always there; each costlier part is built when the whole
    // line is asked for or it holds the key asked for.
    auto want = [only](std::initializer_list<std::string_view> keys) {
        // An empty `only` asks for everything. The keys given to `want` must match those its part
        // writes: a key left out would be missing when it is asked for alone. A name that no part
        // lists gets just the scalars.
        if (only.empty()) return true;
        for (std::string_view k : keys)
            if (k == only) return true;
        return false;
    };
    json s = json::object();
    const pf::Clock& clock = pf::Time::Get();
    s["frame"] = session.frame();
    s["realTime"] = clock.unscaledTime;
    s["gameTime"] = clock.time;
    s["timeScale"] = clock.timeScale;
    s["physicsStep"] = clock.fixedDeltaTime;

    // Either manager may be null, so each use below tests for it and the line can still be
    // written.
    const UIManager* ui = UIManager::Instance();
    const GameManager* gm = GameManager::Instance();
    s["state"] = ui ? json(std::string(ToString(ui->currState))) : json(nullptr);
    s["blocker"] = ui && ui->raycast && ui->raycast->activeInHierarchy();
    if (want({"screens"})) Screens(s, ui);

    if (gm) {
        s["level"] = gm->Level();
        s["money"] = gm->Money();
        s["tempMoney"] = gm->TempMoney();
        s["lives"] = gm->lives;
        s["isGameplay"] = gm->IsGameplay();
        s["isAttacked"] = gm->grab.isAttacked();
        // The character held while the tap window is open (null outside it).
        const PlayerControl* held = gm->grab.playerAttacked().Get();
        s["grabbed"] = held ? json(std::string(ToString(held->player))) : json(nullptr);
        s["isWin"] = gm->isWin;
        s["player"] = std::string(ToString(gm->player));
        s["maxLength"] = gm->MAX_LENGTH;
        s["totalTap"] = gm->grab.totalTap();
        // "tap" is always there; a pick-up kind adds a timer only if its table row names one. The
        // reference stays valid because the loop adds keys to this object and none to `s`.
        json& timers = s["timers"] = {{"tap", Timer(gm->grab.timerStart(), gm->grab.timeRemaining())}};
        for (const PickUpKind& kind : kPickUpKinds)
            if (kind.timer) {
                const GameManager::Countdown c = gm->PickUpCountdown(kind.type);
                timers[kind.timer] = Timer(c.running, c.remaining);
            }
    } else {
        // The same keys as in the branch above, so a script's path does not vanish with the
        // manager. A key added there belongs here too.
        for (const char* k : {"level", "money", "tempMoney", "lives", "isGameplay", "isAttacked", "grabbed",
                              "isWin", "player", "maxLength", "totalTap", "timers"})
            s[k] = nullptr;
    }

    if (want({"hud"})) {
        const UIGameplay* hud = ui ? ui->uiGameplay.Get() : nullptr;
        // Unlike the texts beside it, the count is 0 and not null when there is no HUD. Each heart
        // adds 1 if it exists and its own flag is on.
        int hearts = 0;
        if (hud)
            for (const auto& h : hud->heart) hearts += h && h->gameObject().activeSelf();
        s["hud"] = {{"level", hud ? TextOf(hud->level) : json(nullptr)},
                    {"round", hud ? TextOf(hud->round) : json(nullptr)},
                    {"totalEnemy", hud ? TextOf(hud->totalEnemy) : json(nullptr)},
                    {"hearts", hearts},
                    {"progress", hud && hud->fill ? json(hud->fill->fillAmount) : json(nullptr)},
                    {"tap", ui && ui->tap && ui->tap->gameObject().activeInHierarchy()}};
        Feedback(s["hud"], ui, hud);
    }
    if (want({"celebrating"})) s["celebrating"] = Celebrating(session.engine().scene);

    if (want({"menu"})) {
        const UIMenu* menu = ui ? ui->uiMenu.Get() : nullptr;
        s["menu"] = {{"money", menu ? TextOf(menu->money) : json(nullptr)},
                     {"level", menu ? TextOf(menu->level) : json(nullptr)},
                     {"round", menu ? TextOf(menu->round) : json(nullptr)},
                     {"sound", menu ? ToggleValue(menu->toggleData, 0) : json(nullptr)}};
        // The speaker's look, and what the backdrop's two figures wear (hair and body).
        s["menu"]["soundLook"] =
            menu && !menu->toggleData.empty() ? ToggleLook(menu->toggleData[0]) : json(nullptr);
        json figures = json::array();
        // The hair and body lists may differ in length, so an index past the end, or an empty
        // entry, gives null. The hair list decides how many figures there are.
        auto material = [](const std::vector<pf::Ref<pf::Renderer>>& list, size_t i) {
            return i < list.size() && list[i] ? json(list[i]->material.name) : json(nullptr);
        };
        if (const MainMenu* scenery = gm ? gm->mainMenu.Get() : nullptr)
            for (size_t i = 0; i < scenery->figureHair.size(); ++i)
                figures.push_back(
                    {{"skin", {material(scenery->figureHair, i), material(scenery->figureBody, i)}}});
        s["menu"]["figures"] = std::move(figures);
    }
    if (want({"win"})) Result(s, "win", ui ? ui->uiWin.Get() : nullptr);
    if (want({"lose"})) Result(s, "lose", ui ? ui->uiLose.Get() : nullptr);

    if (want({"shop"})) {
        const UIShop* shop = ui ? ui->uiShop.Get() : nullptr;
        // Without a shop the whole value is null, where "menu", "win" and "lose" keep their keys
        // with nulls inside.
        s["shop"] = !shop ? json(nullptr) : json{{"boyPrice", TextOf(shop->boyPrice)},
                                                 {"girlPrice", TextOf(shop->girlPrice)},
                                                 {"weaponPrice", TextOf(shop->weaponPrice)},
                                                 {"playerCoin", TextOf(shop->playerCoin)},
                                                 {"buyBoy", ButtonState(shop->buyBoy)},
                                                 {"buyGirl", ButtonState(shop->buyGirl)},
                                                 {"buyWeapon", ButtonState(shop->buyWeapon)},
                                                 {"equipBoy", ButtonState(shop->equipBoy)},
                                                 {"equipGirl", ButtonState(shop->equipGirl)},
                                                 {"equipWeapon", ButtonState(shop->equipWeapon)}};
    }
    const UISettings* settings = ui ? ui->uiSettings.Get() : nullptr;
    if (want({"settings"})) {
        // Sound and vibration are known only by their place in toggleData, 0 and 1, and the looks
        // below use the same places. Music and reduced motion have members of their own.
        s["settings"] = {{"sound", settings ? ToggleValue(settings->toggleData, 0) : json(nullptr)},
                         {"vibrate", settings ? ToggleValue(settings->toggleData, 1) : json(nullptr)},
                         {"reducedMotion", settings && settings->reducedMotion.toggle
                                               ? json(settings->reducedMotion.toggle->isOn())
                                               : json(nullptr)}};
        s["settings"]["music"] =
            settings && settings->music.toggle ? json(settings->music.toggle->isOn()) : json(nullptr);
        json looks = json::object();
        if (settings) {
            // Each entry is added only if its switch is in the list, so "looks" may lack a key
            // here, and without a settings screen it is empty.
            if (!settings->toggleData.empty()) looks["sound"] = ToggleLook(settings->toggleData[0]);
            if (settings->toggleData.size() > 1) looks["vibrate"] = ToggleLook(settings->toggleData[1]);
            looks["music"] = ToggleLook(settings->music);
            looks["reducedMotion"] = ToggleLook(settings->reducedMotion);
        }
        s["settings"]["looks"] = std::move(looks);
    }

    if (want({"sound"})) Sound(s, session, soundSeen);
    s["vibrations"] = pf::Device::VibrationCount();
    s["vibrationEnabled"] = pf::Device::IsVibrationEnabled();

    if (want({"camera"})) {
        const pf::Camera* cam = pf::Camera::main();
        // The game manager's camera stands in when there is no main one. The shake is read from
        // whichever was chosen, so "shake" is null if that camera has no CameraShake.
        if (!cam && gm) cam = gm->cam.Get();
        s["camera"] = cam ? json{{"position", Vec(cam->transform().position())},
                                 {"euler", Vec(cam->transform().eulerAngles())}}
                          : json{{"position", nullptr}, {"euler", nullptr}};
        const CameraShake* shake = cam ? cam->GetComponent<CameraShake>() : nullptr;
        s["camera"]["shake"] = shake ? json(shake->Amount()) : json(nullptr);
    }
    if (want({"characters"})) Characters(s, gm);
    if (want({"enemies", "pickups", "spawner"})) Enemies(s, EnemySpawner::Instance());
    if (want({"stage"})) Stage(s, gm);
    s["quitRequested"] = pf::Device::QuitRequested();
    // Each stored text is parsed again on every call, so this part is built only when it is
    // wanted.
    if (want({"prefs"})) Prefs(s);
    return s;
}

}  // namespace sim
