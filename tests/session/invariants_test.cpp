// --check: each rule, broken on purpose in a booted game, stops the run at the frame it broke, naming the
// rule; a game left alone keeps every rule.
#include "session/invariants.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "common/session_script.h"
#include "content/particle_manager.h"
#include "core/game_manager.h"
#include "enemies/enemy.h"
#include "enemies/enemy_spawner.h"
#include "platform/prefs.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "session/session.h"

namespace {

using Checker = sim::InvariantChecker;

// Boots a game with the checker on and brings it to the menu, so each test starts from a state
// that keeps the rules and breaks one itself.
class InvariantsTest : public ::testing::Test {
protected:
    // Also called by hand from the table test, once for each case, so it must work again after
    // session has been reset.
    void SetUp() override {
        sim::RunOptions options = test::RunOptionsForTests();
        options.check = true;
        std::string error;
        session = sim::Session::Start(options, error);
        ASSERT_TRUE(session) << error;
        // A result of 0 shows that the boot and two frames at the menu broke no rule, so a later
        // failure comes from the test's own change.
        ASSERT_EQ(Run("until MENU within 600\nframes 2\n"), 0) << err.str();
    }

    // Empties both streams first, so out and err hold what the latest script printed and nothing
    // older. Returns the script's exit status: 0 when it ran through, 1 when a rule broke.
    int Run(const std::string& text) {
        out.str("");
        err.str("");
        return test::RunScriptText(*session, text, "t.txt", out, err);
    }

    static GameManager& Gm() { return *GameManager::Instance(); }
    // The first pool in the spawner's map. It is dereferenced without a check, so the spawner must
    // have filled its pools by then.
    static ObjectPool& EnemyPool() { return *EnemySpawner::Instance()->EnemyObjectPools.begin()->second; }
    // Changes a copy of the record and hands the whole of it back through the game manager. The
    // parameter is a plain function pointer, so the lambdas passed here cannot capture anything.
    static void SetData(void (*change)(UserData&)) {
        UserData d = Gm().Data();
        change(d);
        Gm().SetData(d);
    }

    std::unique_ptr<sim::Session> session;
    std::ostringstream out, err;
};

// A component with nothing of its own, to own routines.
struct Idle : pf::Component {};
// Yields once a frame and never finishes, so the routine is still with the scheduler when its
// owner is taken away.
pf::Routine Forever() {
    for (;;) co_await pf::NextFrame{};
}

// One way to break a rule: breakIt does the damage on a freshly booted game, then script runs the
// frames in which the checker has to notice it.
struct Case {
    const char* what;
    // One of the checker's own name constants, compared with both the message and broken().
    const char* invariant;
    std::function<void(sim::Session&)> breakIt;
    const char* script = "frames 3\n";  // what runs after the break
};

TEST_F(InvariantsTest, EachBrokenRuleStopsTheRunAtItsFrameAndIsNamed) {
    const std::vector<Case> cases = {
        {"money below 0", Checker::kMoneyAndLevel,
         [](sim::Session&) { SetData([](UserData& d) { d.money = -1; }); }},
        {"a wrapped level", Checker::kMoneyAndLevel,
         [](sim::Session&) { SetData([](UserData& d) { d.level = INT_MIN; }); }},
        {"the level going down", Checker::kMoneyAndLevel,
         [](sim::Session& s) {
             SetData([](UserData& d) { d.level = 7; });
             // Without this frame the checker would never see level 7, and the later 3 would not
             // count as a fall from it.
             s.StepFrame();  // checked: a rise is fine
             SetData([](UserData& d) { d.level = 3; });
         }},
        {"earnings below 0", Checker::kMoneyAndLevel, [](sim::Session&) { Gm().SetTempMoney(-120); }},
        {"four lives", Checker::kLives, [](sim::Session&) { Gm().SetLives(4); }},
        {"lives below 0", Checker::kLives, [](sim::Session&) { Gm().SetLives(-1); }},
        {"an instance listed twice", Checker::kPools,
         [](sim::Session&) {
             ObjectPool& pool = EnemyPool();
             // The same instance now stands in the list twice, at the front and at the back.
             pool.AvailableObjectsPool.push_back(pool.AvailableObjectsPool.front());
         }},
        {"an instance missing from its pool", Checker::kPools,
         [](sim::Session&) { EnemyPool().allObjectPools.pop_back(); }},
        {"an active instance listed as available", Checker::kPools,
         [](sim::Session&) { EnemyPool().AvailableObjectsPool.front()->gameObject().SetActive(true); }},
        {"more alive than spawned", Checker::kPools,
         [](sim::Session&) { EnemySpawner::Instance()->spawnedEnemies = 2; }},
        {"more spawned than the stage holds, in play", Checker::kPools,
         [](sim::Session&) {
             EnemySpawner& spawner = *EnemySpawner::Instance();
             // One more than the stage holds. Gameplay is switched on below because the case is
             // about a count that is too high while in play.
             spawner.totalCurrentSpawn = spawner.totalEnemyToSpawn + 1;
             Gm().SetIsGameplay(true);
         }},
        {"a frozen enemy moved", Checker::kFrozenEnemies,
         [](sim::Session& s) {
             Gm().timeRemainingFreeze = 100;
             // The freeze has to be running with time left, or the enemy would be free to move and
             // its new position would break nothing.
             Gm().timerStartFreeze = true;
             auto* enemy = static_cast<Enemy*>(EnemyPool().GetObject());
             enemy->ShowFrozen(true);
             s.StepFrame();  // checked where it stands
             // A shift of 0.2 along x from the position the checker saw in the frame just stepped.
             enemy->transform().SetPosition(enemy->transform().position() + pf::Vec3(0.2f, 0, 0));
         }},
        {"an object left behind by a visit to the settings", Checker::kMenuObjects,
         [](sim::Session&) { pf::Scene::Current().CreateObject("left behind"); },
         "click UIMenu.settings\nuntil SETTINGS\nclick UISettings.accept\nuntil MENU\nframes 3\n"},
        {"an effect left in the scene for good", Checker::kMenuObjects,
         [](sim::Session&) { ParticleManager::Instance()->StartParticle("Upgrade_Green", pf::Vec3(0), 0.f); },
         "click UIMenu.settings\nuntil SETTINGS\nclick UISettings.accept\nuntil MENU\nframes 3\n"},
        {"a routine whose owner the scheduler lost", Checker::kRoutineOwners,
         [](sim::Session&) {
             // The routine starts with a proper owner, and only the scheduler's note of that owner
             // is cleared. The object itself stays in the scene.
             Idle& idle = pf::Scene::Current().CreateObject("owner").AddComponent<Idle>();
             const pf::RoutineHandle h = idle.StartCoroutine(Forever());
             pf::RoutineScheduler::Current()->StateOf(h)->owner = {};  // as if its stop had been missed
         }},
        {"a live record changed without being written before a save", Checker::kSavedRecord,
         [](sim::Session&) {
             // Alters the live record alone, so the save that follows stores the older one and the
             // two disagree.
             SetData([](UserData& d) { d.money = 555; });
             pf::Prefs::Save();
         }},
        {"a stored record that does not read back", Checker::kSavedRecord,
         [](sim::Session&) {
             // Well-formed JSON, but money is a string where the record needs a number, so it
             // fails on reading the field and not on parsing.
             pf::Prefs::SetString(USER_DATA_KEY, R"({"money":"lots"})");
             pf::Prefs::Save();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The assignment in SetUp would otherwise start the new game while the old one still
        // exists. The game that the fixture booted before the test body is dropped here too.
        session.reset();  // one game at a time
        SetUp();
        c.breakIt(*session);
        // Breaking the rule must not be reported yet, not even by a case that steps a frame
        // itself. The script below has to be what runs into it.
        ASSERT_EQ(session->brokenInvariant(), "");
        EXPECT_EQ(Run(c.script), 1);
        // The run stops at the broken frame, so the session's frame number read afterwards is the
        // one the message must carry.
        const std::string expected =
            "frame " + std::to_string(session->frame()) + ": broken invariant \"" + c.invariant + "\": ";
        EXPECT_NE(err.str().find(expected), std::string::npos)
            << "wanted " << expected << "\ngot " << err.str();
        ASSERT_NE(session->checker(), nullptr);
        // Compares the characters, since both sides are C strings.
        EXPECT_STREQ(session->checker()->broken(), c.invariant);
    }
}

TEST_F(InvariantsTest, TheMessageSaysWhatWasFound) {
    Gm().SetLives(4);
    EXPECT_EQ(Run("frames 5\n"), 1);
    // The whole output is compared, so nothing else may be printed. The prefix t.txt:1 is the
    // script name given by Run and the line of the command that was running.
    EXPECT_EQ(err.str(), "t.txt:1: frame " + std::to_string(session->frame()) +
                             ": broken invariant \"lives\": lives is 4, not within 0..3\n");
}

// A one-shot effect still showing when the menu comes back is not a leftover: the count waits for it.
TEST_F(InvariantsTest, AnEffectStillShowingAtTheMenuIsCountedOnceItIsGone) {
    ParticleManager::Instance()->StartParticle("Upgrade_Green", pf::Vec3(0), 2.f);
    // Two visits to the settings with a wait between them: 3 seconds outlast the 2 given to the
    // effect, so it may still show at the first return but not at the second.
    EXPECT_EQ(Run("click UIMenu.settings\nuntil SETTINGS\nclick UISettings.accept\nuntil MENU\nseconds 3\n"
                  "click UIMenu.settings\nuntil SETTINGS\nclick UISettings.accept\nuntil MENU\nframes 3\n"),
              0)
        << err.str();
}

// The tween stage ends a tween whose target is gone, so the first frame end after the destruction may still
// list it; the second one must not.
TEST_F(InvariantsTest, ATweenOnADestroyedTargetIsAllowedOneFrameEndAndNoMore) {
    pf::GameObject& go = pf::Scene::Current().CreateObject("tweened");
    // Ten seconds long, so the tween cannot finish by itself during the test.
    pf::Tweens::DOMove(go.transform(), {0, 5, 0}, 10.f);
    pf::Scene::Current().DestroyImmediate(go);
    Checker checker;
    // A checker of the test's own, called directly with made-up frame numbers. No engine frame
    // runs between the calls, so the tween stays listed for both.
    EXPECT_TRUE(checker.CheckTweenTargets(10));
    EXPECT_FALSE(checker.CheckTweenTargets(11));  // no tween stage ran in between
    EXPECT_STREQ(checker.broken(), Checker::kTweenTargets);
    EXPECT_NE(checker.failure().find("frame 11: broken invariant \"tween targets\": tween "),
              std::string::npos)
        << checker.failure();

    // Through the engine's own frames the stage ends it: the rule holds.
    pf::GameObject& again = pf::Scene::Current().CreateObject("tweened again");
    pf::Tweens::DOMove(again.transform(), {0, 5, 0}, 10.f);
    pf::Scene::Current().DestroyImmediate(again);
    // Run goes through the session's own checker and real frames, whose tween stage drops the
    // tween before a second frame end can find it.
    EXPECT_EQ(Run("frames 3\n"), 0) << err.str();
}

}  // namespace
