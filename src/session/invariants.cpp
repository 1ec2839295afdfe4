/*
 * Checks rules that the running game must keep and records the first one broken. CheckFrame runs
 * the rules in a fixed order and stops at the first failure; each failure goes through Break,
 * which stores the rule's name and the message that InvariantsHold later hands out. Several rules
 * compare with earlier frames, so the checker remembers the highest level, the first menu's
 * objects, orphaned tweens, frozen positions and the last save count. A rule whose manager or
 * service does not exist yet counts as kept. The rules read the game's state and leave it
 * unchanged.
 */
#include "session/invariants.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <span>
#include <vector>

#include "content/particle_manager.h"
#include "core/game_manager.h"
#include "core/user_data.h"
#include "enemies/enemy.h"
#include "enemies/enemy_spawner.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "screens/ui_manager.h"
#include "session/session.h"

namespace sim {

namespace {

std::string Num(long long v) {
    return std::to_string(v);
}

// One pool's rule; `kind` and `key` name it in the message ("enemy pool 0"), made only on a break.
bool PoolHolds(const ObjectPool& pool, const char* kind, int key, std::string& detail) {
    auto name = [&] { return std::string(kind) + " pool " + Num(key); };
    // A negative authored size counts as 0, so the cast cannot turn it into a huge number.
    const size_t size = size_t(std::max(pool.Size, 0));
    if (pool.allObjectPools.size() != size) {
        detail = name() + " has " + Num(long(pool.allObjectPools.size())) + " instances, authored " +
                 Num(pool.Size);
        return false;
    }
    // Counted here and compared at the end with the length of the available list.
    size_t inactive = 0;
    for (size_t i = 0; i < pool.allObjectPools.size(); ++i) {
        const pf::GameObject* go = pool.allObjectPools[i].Get();
        // An object queued for destruction counts as destroyed although its reference still
        // resolves.
        if (!go || go->IsDestroyQueued()) {
            detail = name() + ": instance " + Num(long(i)) + " is destroyed";
            return false;
        }
        if (!go->activeInHierarchy()) ++inactive;
    }
    const auto& available = pool.AvailableObjectsPool;
    // Each available entry has to be alive, inactive, listed once and one of this pool's own
    // instances. The final count below depends on all four.
    for (size_t i = 0; i < available.size(); ++i) {
        const PoolableObject* obj = available[i].Get();
        if (!obj) {
            detail = name() + ": available entry " + Num(long(i)) + " is destroyed";
            return false;
        }
        if (obj->gameObject().activeInHierarchy()) {
            detail = name() + ": '" + obj->gameObject().name() + "' is listed as available while active";
            return false;
        }
        // Looks at earlier entries only, which is enough to meet each pair once.
        for (size_t j = 0; j < i; ++j)
            if (available[j].Id() == available[i].Id()) {
                detail = name() + ": '" + obj->gameObject().name() + "' is listed as available twice";
                return false;
            }
        const bool member =
            std::any_of(pool.allObjectPools.begin(), pool.allObjectPools.end(),
                        [&](const pf::Ref<pf::GameObject>& g) { return g.Get() == &obj->gameObject(); });
        if (!member) {
            detail = name() + ": '" + obj->gameObject().name() +
                     "' is listed as available but not one of its instances";
            return false;
        }
    }
    // The entries are now known to be distinct inactive instances of this pool, so equal counts
    // mean the list is exactly the inactive ones. A pool of 10 with 3 active must list 7; with 6,
    // one instance could never be handed out again.
    if (available.size() != inactive) {
        detail = name() + ": " + Num(long(inactive)) + " instances are inactive but " +
                 Num(long(available.size())) + " are listed as available";
        return false;
    }
    return true;
}

// Every object's name, sorted: taken at the first menu and on a break only, never per frame.
std::vector<std::string> ObjectNames() {
    std::vector<std::string> names;
    // An explicit stack replaces recursion. The order of the visit does not matter, because the
    // names are sorted afterwards.
    std::vector<const pf::Transform*> stack;
    for (const pf::GameObject* root : pf::Scene::Current().roots()) stack.push_back(&root->transform());
    while (!stack.empty()) {
        const pf::Transform* t = stack.back();
        stack.pop_back();
        names.push_back(t->gameObject().name());
        for (const pf::Transform* child : t->children()) stack.push_back(child);
    }
    // NameDifference needs this order: std::set_difference works on sorted ranges.
    std::sort(names.begin(), names.end());
    return names;
}

// "2 more ('Thunder' x2), 1 fewer ('Coin')": what one sorted list of names has beyond the other.
std::string NameDifference(const std::vector<std::string>& was, const std::vector<std::string>& now) {
    auto list = [](const std::vector<std::string>& a, const std::vector<std::string>& b, const char* word) {
        std::vector<std::string> extra;
        // Duplicates are counted: three of a name against one leaves two in `extra`.
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(extra));
        if (extra.empty()) return std::string();
        std::string text = std::to_string(extra.size()) + " " + word + " (";
        // Walks runs of equal names and stops after five different ones, while the total before
        // the bracket covers them all. {Coin, Thunder, Thunder} gives 'Coin', then 'Thunder' x2.
        for (size_t i = 0, shown = 0; i < extra.size() && shown < 5; ++shown) {
            size_t j = i;
            while (j < extra.size() && extra[j] == extra[i]) ++j;
            text += (shown ? ", '" : "'") + extra[i] + "'" + (j - i > 1 ? " x" + std::to_string(j - i) : "");
            i = j;
        }
        return text + ")";
    };
    const std::string more = list(now, was, "more"), fewer = list(was, now, "fewer");
    // The comma is added only when both halves have text.
    return more + (more.empty() || fewer.empty() ? "" : ", ") + fewer;
}

// Counts by the hierarchy, as PoolHolds does, so an instance under an inactive parent is not
// active.
size_t ActiveInstances(const ObjectPool& pool) {
    size_t n = 0;
    for (const auto& g : pool.allObjectPools)
        if (const pf::GameObject* go = g.Get(); go && go->activeInHierarchy()) ++n;
    return n;
}

}  // namespace

bool InvariantsHold(Session& session, std::string& why) {
    // A session without a checker passes, as there is nothing that could have recorded a break.
    if (session.brokenInvariant().empty() || !session.checker()) return true;
    why = session.checker()->what();
    return false;
}

// Returns false so that a rule can end with `return Break(...)`. The first break is kept and later
// ones are dropped, since they may be mere consequences of it. `failure_` is the same message with
// the frame in front.
bool InvariantChecker::Break(const char* invariant, long long frame, const std::string& detail) {
    if (!broken_) {
        broken_ = invariant;
        what_ = std::string("broken invariant \"") + invariant + "\": " + detail;
        failure_ = "frame " + Num(frame) + ": " + what_;
    }
    return false;
}

bool InvariantChecker::CheckFrame(long long frame) {
    // The && chain stops at the first broken rule, so the rules behind it do not run that frame
    // and what they remember is not brought up to date.
    return CheckMoneyAndLevel(frame) && CheckLives(frame) && CheckPools(frame) && CheckMenuObjects(frame) &&
           CheckRoutineOwners(frame) && CheckTweenTargets(frame) && CheckSavedRecord(frame) &&
           CheckFrozenEnemies(frame);
}

bool InvariantChecker::CheckMoneyAndLevel(long long frame) {
    const GameManager* gm = GameManager::Instance();
    if (!gm) return true;
    const UserData& d = gm->Data();
    if (d.money < 0) return Break(kMoneyAndLevel, frame, "money is " + Num(d.money) + ", below 0");
    if (gm->TempMoney() < 0)
        return Break(kMoneyAndLevel, frame, "the level's earnings are " + Num(gm->TempMoney()) + ", below 0");
    if (d.level < 1) return Break(kMoneyAndLevel, frame, "level is " + Num(d.level) + ", below 1");
    // The level may stay or rise but not fall: after 12, an 11 breaks the rule. The mark moves up
    // only once the checks have passed.
    if (d.level < highestLevel_)
        return Break(kMoneyAndLevel, frame,
                     "level went down from " + Num(highestLevel_) + " to " + Num(d.level) + " (wrapped?)");
    highestLevel_ = d.level;
    return true;
}

bool InvariantChecker::CheckLives(long long frame) {
    const GameManager* gm = GameManager::Instance();
    // Both ends are allowed: 0 and 3 lives pass.
    if (!gm || (gm->lives >= 0 && gm->lives <= 3)) return true;
    return Break(kLives, frame, "lives is " + Num(gm->lives) + ", not within 0..3");
}

bool InvariantChecker::CheckPools(long long frame) {
    const EnemySpawner* spawner = EnemySpawner::Instance();
    if (!spawner) return true;
    std::string detail;
    size_t activeEnemies = 0;
    for (const auto& [key, pool] : spawner->EnemyObjectPools) {
        if (!pool) continue;
        // The pool's own rule runs first; its active instances are counted only when it holds.
        if (!PoolHolds(*pool, "enemy", key, detail)) return Break(kPools, frame, detail);
        activeEnemies += ActiveInstances(*pool);
    }
    for (const auto& [key, pool] : spawner->BuffObjectPools)
        if (pool && !PoolHolds(*pool, "pick-up", key, detail)) return Break(kPools, frame, detail);
    const int alive = spawner->spawnedEnemies, spawned = spawner->totalCurrentSpawn,
              total = spawner->totalEnemyToSpawn;
    // The spawn count belongs to the level last played until StartGame clears it, while the next stage's
    // total is set when a won level's screen moves on: between levels a long stage's count may stand above a
    // short next stage's total.
    const GameManager* gm = GameManager::Instance();
    // Without a manager this is false, and the stage total is then left out of the comparison.
    const bool playing = gm && gm->IsGameplay();
    // With 3 alive, 12 spawned and a total of 10, the counts break the rule during play but pass
    // between levels.
    if (alive < 0 || alive > spawned || (playing && spawned > total))
        return Break(kPools, frame,
                     "spawner counts out of order: alive " + Num(alive) + ", spawned " + Num(spawned) +
                         ", stage total " + Num(total) +
                         (playing ? " (want 0 <= alive <= spawned <= total in play)"
                                  : " (want 0 <= alive <= spawned)"));
    // The cast is fine because a negative `alive` has already returned above. More active
    // instances than living enemies is accepted; fewer is not.
    if (size_t(alive) > activeEnemies)
        return Break(
            kPools, frame,
            Num(alive) + " enemies alive but only " + Num(long(activeEnemies)) + " enemy instances active");
    return true;
}

bool InvariantChecker::CheckMenuObjects(long long frame) {
    const UIManager* ui = UIManager::Instance();
    if (!ui) return true;
    // Settled means the menu is the current state, its screen is on and neither the transition nor
    // the loading screen covers it.
    const bool settled = ui->currState == UISTATE::MENU && ui->mainMenu && ui->mainMenu->activeSelf() &&
                         !(ui->transition && ui->transition->activeSelf()) &&
                         !(ui->loadingScreen && ui->loadingScreen->activeSelf());
    // Only the change from unsettled to settled asks for a count, so a long stay at the menu is
    // counted once.
    if (settled && !menuSettled_) menuCountDue_ = true;
    menuSettled_ = settled;
    if (!settled) menuCountDue_ = false;  // left before the effects ended: this return goes uncounted
    // While effects are still running the request stays set and is tried again on the next frame.
    if (!menuCountDue_ || EffectsPending()) return true;
    menuCountDue_ = false;
    const long long count = (long long)pf::Scene::Current().objectCount();
    // A negative count means there is no baseline yet: the first settled menu supplies it, and
    // later returns are measured against it.
    if (menuObjects_ < 0) {
        menuObjects_ = count;
        menuNames_ = ObjectNames();
        return true;
    }
    // Only the totals are compared; names are gathered again just to explain a difference.
    if (count == menuObjects_) return true;
    return Break(kMenuObjects, frame,
                 "back at the menu with " + Num(count) + " scene objects, " + Num(menuObjects_) +
                     " the first time: " + NameDifference(menuNames_, ObjectNames()));
}

bool InvariantChecker::EffectsPending() {
    // A one-shot effect lives until its request routine destroys it; a pick-up taken on the result screen
    // can still be showing its effect when the menu comes up.
    const pf::RoutineScheduler* routines = pf::RoutineScheduler::Current();
    const ParticleManager* effects = ParticleManager::Instance();
    if (!routines || !effects) return false;
    // Routines carry the id of the component they belong to, so one live routine owned by the
    // particle manager is enough to wait.
    const pf::ObjectId id = effects->Id();
    for (const pf::RoutineState* s : routines->Live())
        if (s->owner == id) return true;
    return false;
}

bool InvariantChecker::CheckRoutineOwners(long long frame) {
    const pf::RoutineScheduler* routines = pf::RoutineScheduler::Current();
    if (!routines) return true;
    for (const pf::RoutineState* s : routines->Live()) {
        // Both ids are resolved anew, so a destroyed component is noticed even when its object
        // lives on. The dynamic_cast also gives null when the id resolves to nothing.
        const pf::Object* owner = pf::ObjectTable::Resolve(s->owner);
        const auto* object = dynamic_cast<const pf::GameObject*>(pf::ObjectTable::Resolve(s->ownerObject));
        if (!owner || !object)
            return Break(kRoutineOwners, frame,
                         "routine " + Num(s->index) + " runs on after its " +
                             (owner ? "object" : "component") + " was destroyed");
        if (!object->activeInHierarchy())
            return Break(kRoutineOwners, frame,
                         "routine " + Num(s->index) + " runs on '" + object->name() + "', which is inactive");
    }
    return true;
}

bool InvariantChecker::CheckTweenTargets(long long frame) {
    // The service only when it exists: asking for it would make one.
    const pf::TweenRunner* tweens = pf::Engine::Current().Find<pf::TweenRunner>();
    if (!tweens) return true;
    // The count is capped at the number of slots, so the loops below stay inside the arrays.
    const size_t count = std::min(tweens->OrphanKeys(orphans_), kOrphanSlots);
    const std::span<const uint64_t> previous(previousOrphans_.data(), previousOrphanCount_);
    // A tween may be orphaned at one check, because its target can be destroyed after the tween
    // stage has run. Finding the same key at two checks in a row means that a stage in between did
    // not remove it.
    for (size_t i = 0; i < count; ++i)
        if (std::find(previous.begin(), previous.end(), orphans_[i]) != previous.end())
            return Break(kTweenTargets, frame,
                         "tween " + Num(long(orphans_[i] >> 32)) +
                             " outlived a tween stage after its target was destroyed");
    // Stored after the comparison; doing it earlier would make each orphan match itself at once.
    std::copy_n(orphans_.begin(), count, previousOrphans_.begin());
    previousOrphanCount_ = count;
    return true;
}

bool InvariantChecker::CheckFrozenEnemies(long long frame) {
    const EnemySpawner* spawner = EnemySpawner::Instance();
    if (!spawner) return true;
    // Makes one slot per enemy instance, once the pools have any. A slot belongs to an instance by
    // its position in this walk, which holds as long as pools and instances keep their order.
    if (frozen_.empty()) {
        size_t instances = 0;
        for (const auto& [key, pool] : spawner->EnemyObjectPools)
            if (pool) instances += pool->allObjectPools.size();
        frozen_.resize(instances);
    }
    size_t i = 0;
    for (const auto& [key, pool] : spawner->EnemyObjectPools) {
        if (!pool) continue;
        for (const pf::Ref<pf::GameObject>& ref : pool->allObjectPools) {
            if (i == frozen_.size()) return true;  // the pools grew: the rule on pools reports that
            // The index moves on for inactive and missing enemies too, or the slots behind them
            // would belong to the wrong instance.
            FrozenAt& was = frozen_[i++];
            const pf::GameObject* go = ref.Get();
            const Enemy* enemy = go && go->activeInHierarchy() ? go->GetComponent<Enemy>() : nullptr;
            // Frozen as drawn (and as the state line says): an enemy spawned during a freeze was never
            // frozen, and stands unheld until the freeze ends.
            const pf::Renderer* look = enemy ? enemy->mat.Get() : nullptr;
            const bool frozen = look && look->flags.frozen && !enemy->isDeath;
            if (!frozen) {
                // Forgets the freeze, so the next one starts from a new position. The old
                // coordinates may stay, as they are not used while the flag is off.
                was.frozen = false;
                continue;
            }
            const pf::Vec3 now = go->transform().position();
            const float moved = glm::distance(now, pf::Vec3(was.x, was.y, was.z));
            // The first frozen frame only records the position; from the second on, a move of more
            // than 0.0001 since the last check breaks the rule.
            if (was.frozen && moved > 1e-4f)
                return Break(kFrozenEnemies, frame,
                             "'" + go->name() + "' moved " + std::to_string(moved) + " while frozen");
            was = {true, now.x, now.y, now.z};
        }
    }
    return true;
}

bool InvariantChecker::CheckSavedRecord(long long frame) {
    const pf::PrefStore& store = pf::Prefs::Current();
    // Reading and parsing the record is done only after a save. Between saves the live data may
    // run ahead of the stored record.
    if (store.saveCount() == saveCount_) return true;
    // Noted before the checks, so a save is examined once whatever the outcome.
    saveCount_ = store.saveCount();
    const GameManager* gm = GameManager::Instance();
    if (!gm) return true;
    const std::string text = store.GetString(USER_DATA_KEY);
    std::string problems;
    const UserData stored = UserData::FromJson(text, &problems);
    if (!problems.empty())
        return Break(kSavedRecord, frame, "the stored record does not read back: " + problems);
    // Compares with the live data as it is now, so a change made after the save but before this
    // check also shows up as a difference.
    if (stored == gm->Data()) return true;
    // Name the members that differ.
    const nlohmann::json a = nlohmann::json::parse(stored.ToJson()),
                         b = nlohmann::json::parse(gm->Data().ToJson());
    std::string diff;
    for (auto it = a.begin(); it != a.end(); ++it)
        if (b.value(it.key(), nlohmann::json()) != it.value())
            diff += (diff.empty() ? "" : ", ") + it.key() + " stored " + it.value().dump() + ", live " +
                    b[it.key()].dump();
    return Break(kSavedRecord, frame, "the stored record differs from the live one after a save: " + diff);
}

}  // namespace sim
