/*
 * Steps a GameManager through engine frames and compares what it leaves in the clock, the
 * preference store and the scene with values worked out by hand. The tests use three settings of
 * growing size: a manager alone in an empty engine, a full board after start-up, and a manager
 * whose preload routine is run on templates written to a temporary folder. Most effects show only
 * after a frame, so a test changes the manager, steps the engine and then reads the result. The
 * preference store, the log capture and the input state are reached through static calls and
 * shared by the tests, so the fixtures here set the first two up and put them back around each
 * test.
 */
#include "core/game_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/board_fixture.h"
#include "core/bought_flags.h"
#include "enemies/enemy_spawner.h"
#include "enemies/stage_config.h"
#include "platform/fields.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "registry/game_types.h"

namespace {

using board::BoardTest;

// A game manager alone: enough for the clock, the countdowns and the stored data.
struct ManagerTest : ::testing::Test {
    // The store is switched before the manager is added, so the manager never meets a store that
    // an earlier test selected.
    void SetUp() override {
        pf::Prefs::Use(nullptr);
        gm = &engine.scene.CreateObject("GameManager").AddComponent<GameManager>();
    }
    void TearDown() override { pf::Prefs::Use(nullptr); }
    // Each turn is one engine frame of dt real seconds. The time scale is not folded into dt: the
    // slow-motion tests expect a change of 4 * dt per frame whatever the scale is at that moment.
    void Step(int frames = 1, float dt = 1.f / 60.f) {
        for (int i = 0; i < frames; ++i) engine.Step(dt);
    }
    float Scale() const { return engine.clock.timeScale; }

    pf::Engine engine;
    GameManager* gm = nullptr;
};

// --- time scale and physics step
// -----------------------------------------------------------------------------

TEST_F(ManagerTest, SlowMotionFallsFourPerRealSecondThenHoldsTheFloorAndThePhysicsStepFollows) {
    // Starting the effect only sets the direction. The scale is still 1 until the first frame,
    // which is why the physics step checked below is still 1 * 0.02.
    gm->StartSpecialEffect();
    EXPECT_TRUE(gm->isSlow);
    EXPECT_FLOAT_EQ(engine.clock.fixedDeltaTime, 0.02f) << "the step follows the scale at once";
    // The expected value of a frame is worked out from the scale the frame before left, so it has
    // to be kept across steps.
    float previous = Scale();
    int framesToFloor = 0;
    for (int frame = 1; frame <= 40; ++frame) {
        Step();
        const float s = Scale();
        ASSERT_GE(s, 0.001f);
        ASSERT_LE(s, 1.f);
        EXPECT_FLOAT_EQ(engine.clock.fixedDeltaTime, s * 0.02f) << "frame " << frame;
        // Above 0.1 the fall is linear. At this frame time one step takes off 0.0667, so a value
        // above 0.1 ends no lower than about 0.033 and the floor inside max is not reached on this
        // branch.
        if (previous > 0.1f) {
            EXPECT_NEAR(s, std::max(0.001f, previous - 4.f / 60.f), 1e-5f) << "frame " << frame;
        } else {
            EXPECT_FLOAT_EQ(s, 0.001f) << "at or below 0.1 it drops to the floor";
        }
        // Keeps the first frame at the floor only. If the floor is never reached the counter stays
        // 0, and the check after the loop fails.
        if (framesToFloor == 0 && s == 0.001f) framesToFloor = frame;
        previous = s;
    }
    // 1 - 14 * 4/60 = 0.0667 is the first value at or below 0.1, so the floor comes on frame 15.
    EXPECT_EQ(framesToFloor, 15);
}

TEST_F(ManagerTest, AfterAGrabTheScaleRestartsAtTheSlowdownFactorAndReachesOneInAboutAQuarterSecond) {
    gm->StartSpecialEffect();
    // 30 frames is twice what the fall needs, so the scale rests at 0.001 here. The 0.05 read
    // after the stop is therefore a jump upwards and not a leftover of the fall.
    Step(30);
    gm->StopSpecialEffect();
    EXPECT_FALSE(gm->isSlow);
    EXPECT_FLOAT_EQ(Scale(), 0.05f);
    Step(14);  // 0.233 s: 0.05 + 0.933 < 1
    EXPECT_NEAR(Scale(), 0.05f + 14 * 4.f / 60.f, 1e-4f);
    EXPECT_LT(Scale(), 1.f);
    Step();  // 0.25 s
    EXPECT_FLOAT_EQ(Scale(), 1.f);
    EXPECT_FLOAT_EQ(engine.clock.fixedDeltaTime, 0.02f);
    // Ten more frames would add another 0.67 if the climb went on, so an unchanged 1 shows that
    // the upper limit holds.
    Step(10);
    EXPECT_FLOAT_EQ(Scale(), 1.f) << "never above 1";
}

TEST_F(ManagerTest, LongFramesClampTheScaleIntoItsRangeEitherWay) {
    struct Case {
        bool slow;
        float start;
        float dt;
        float expected;
    };
    // The rate is 4 per second of dt in both directions. The last row stays inside the range, 0.3
    // + 4 * 0.05 = 0.5, and so checks the plain sum, while the first gives 0.5 - 4 = -3.5 and must
    // come out as 0.001.
    const Case cases[] = {
        {true, 0.5f, 1.f, 0.001f},      // 0.5 - 4 is below the floor
        {true, 0.1f, 0.5f, 0.1f},       // exactly 0.1 is left as it is
        {true, 0.05f, 0.001f, 0.001f},  // below 0.1 drops to 0, clamped
        {false, 0.001f, 2.f, 1.f},      // 0.001 + 8 is above 1
        {false, 0.3f, 0.05f, 0.5f},
    };
    for (const Case& c : cases) {
        // The flag is set directly because StopSpecialEffect also puts the scale to 0.05, which
        // would spoil a row's own starting value.
        gm->isSlow = c.slow;
        pf::Time::SetTimeScale(c.start);
        // One frame of the row's length is enough: the result depends only on the flag, the
        // starting scale and dt.
        Step(1, c.dt);
        EXPECT_NEAR(Scale(), c.expected, 1e-6f) << "slow " << c.slow << " from " << c.start << " dt " << c.dt;
        EXPECT_FLOAT_EQ(engine.clock.fixedDeltaTime, Scale() * 0.02f);
    }
}

// --- countdowns
// ----------------------------------------------------------------------------------------------

TEST_F(ManagerTest, TheTapCountdownOf150EndsOnThe151stUpdateWhateverTheFrameTimeAndScale) {
    struct Case {
        bool slow;
        float dt;
    };
    // The frame times run from 0.004 to 0.25 s, with and without slow motion. A countdown fed by
    // seconds would end at a different update in each row, while one that takes 1 off per update
    // gives the same count in all four.
    for (const Case c :
         {Case{false, 1.f / 60}, Case{true, 1.f / 60}, Case{false, 0.25f}, Case{true, 0.004f}}) {
        gm->isSlow = c.slow;
        // Holding again starts the countdown afresh, so each row begins at 150 although the
        // previous row ran it out. The time scale is not put back between rows, as the countdown
        // does not depend on it.
        gm->grab.Hold({});
        // 150 updates bring the value to 0 but do not end the countdown. The end is noticed by the
        // next update, which is why one more step follows before the flag is expected to be off.
        Step(150, c.dt);
        EXPECT_TRUE(gm->grab.timerStart()) << "slow " << c.slow << " dt " << c.dt;
        EXPECT_FLOAT_EQ(gm->grab.timeRemaining(), 0.f);
        Step(1, c.dt);
        EXPECT_FALSE(gm->grab.timerStart()) << "slow " << c.slow << " dt " << c.dt;
        EXPECT_FALSE(gm->grab.playerAttacked());
    }
}

TEST_F(ManagerTest, PickUpCountdownsRunInGameTimeAndEndOnTheFrameAfterReachingZero) {
    struct Case {
        const char* name;
        bool freeze;       // else the laser
        int framesToZero;  // of 0.125 s, a step that adds up exactly
    };
    // 24 * 0.125 = 3 s for the freeze and 40 * 0.125 = 5 s for the laser. As 0.125 is a power of
    // two the subtractions leave no rounding error, so the value is 0 on exactly that frame.
    for (const Case c : {Case{"freeze", true, 24}, Case{"laser", false, 40}}) {
        auto start = [&] { c.freeze ? gm->StartFreeze() : gm->StartLaser(); };
        // Both are references into the manager, so each later read shows the state after the
        // latest step, and the write at the end of the loop reaches the manager itself.
        bool& running = c.freeze ? gm->timerStartFreeze : gm->timerStartLaser;
        const float& remaining = c.freeze ? gm->timeRemainingFreeze : gm->timeRemainingLaser;
        start();
        Step(c.framesToZero, 0.125f);
        EXPECT_TRUE(running) << c.name << ": at 0 it still runs this frame";
        EXPECT_FLOAT_EQ(remaining, 0.f) << c.name;
        Step(1, 0.125f);
        EXPECT_FALSE(running) << c.name;

        // Game time: at the slow-motion floor the same real time hardly counts.
        gm->isSlow = true;
        pf::Time::SetTimeScale(0.001f);
        start();
        // For the freeze this is 34 frames, or 4.25 real seconds, yet only 34 * 0.125 * 0.001 =
        // 0.00425 s of game time, so nearly the full 3 s remain.
        Step(c.framesToZero + 10, 0.125f);
        EXPECT_TRUE(running) << c.name;
        // The next row counts frames at full scale, so direction, scale and the countdown still
        // running are all put back by hand.
        gm->isSlow = false;
        pf::Time::SetTimeScale(1);
        running = false;
    }
}

TEST_F(ManagerTest, ASecondPickUpRestartsItsCountdownFromTheFullValue) {
    gm->StartFreeze();
    // 120 frames at 1/60 s use up 2 of the 3 seconds, so without a restart only 1 second would be
    // left.
    Step(120);  // 2 s
    EXPECT_TRUE(gm->timerStartFreeze);
    gm->StartFreeze();
    EXPECT_FLOAT_EQ(gm->timeRemainingFreeze, 3.f);
    // 170 frames are well past the second that was left of the first countdown, yet short of the
    // 180 that a full one needs.
    Step(170);  // 2.83 s
    EXPECT_TRUE(gm->timerStartFreeze) << "counted from the second pick-up";
    // 185 frames since the restart are 3.08 s, which covers the 3 s and the extra frame on which
    // the end is noticed.
    Step(15);
    EXPECT_FALSE(gm->timerStartFreeze);
}

// --- stored data
// ---------------------------------------------------------------------------------------------

TEST_F(ManagerTest, EveryPropertyWriteSavesTheWholeRecordAndFlushes) {
    // The process id in the folder name keeps test processes running side by side from writing to
    // one file.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("beamduo-gm-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "prefs.db").string();
    pf::Prefs::Use(pf::PrefStore::Open(path));
    // What another process would read from the file right now.
    auto onDisk = [&] {
        // Opens a second store on the same file. A change held only in the memory of the current
        // store would be missing here, so this shows what has really been flushed.
        auto other = pf::PrefStore::Open(path);
        return UserData::FromJson(other->GetString(USER_DATA_KEY));
    };

    gm->SetMoney(250);
    EXPECT_FALSE(pf::Prefs::Current().HasUnsavedChanges());
    EXPECT_EQ(onDisk().money, 250);
    // The first write could reach the file merely because the key was new. A second write to a key
    // that exists shows that flushing belongs to every write.
    gm->SetMoney(300);
    EXPECT_FALSE(pf::Prefs::Current().HasUnsavedChanges());
    EXPECT_EQ(onDisk(), gm->Data()) << "the second write also went to disk, whole";

    // Each row pairs a setter with a check of its own field. The comparison of whole records alone
    // would also pass for a setter that changed nothing, since the file and the manager would
    // still agree.
    struct Case {
        const char* name;
        std::function<void()> write;
        std::function<bool(const UserData&)> stored;
    };
    const Case cases[] = {
        {"Sound", [&] { gm->SetSound(false); }, [](const UserData& d) { return !d.sound; }},
        {"Vibrate", [&] { gm->SetVibrate(false); }, [](const UserData& d) { return !d.vibrate; }},
        {"BGM", [&] { gm->SetBGM(false); }, [](const UserData& d) { return !d.BGM; }},
        {"Tutorial", [&] { gm->SetTutorial(true); }, [](const UserData& d) { return d.tutorial; }},
        {"Level", [&] { gm->SetLevel(9); }, [](const UserData& d) { return d.level == 9; }},
        {"TotalSkin", [&] { gm->SetTotalSkin(2); }, [](const UserData& d) { return d.totalSkin == 2; }},
        {"BoySkinUsed", [&] { gm->SetBoySkinUsed(1); }, [](const UserData& d) { return d.boySkinUsed == 1; }},
        {"GirlSkinUsed", [&] { gm->SetGirlSkinUsed(2); },
         [](const UserData& d) { return d.girlSkinUsed == 2; }},
        {"TotalWeapon", [&] { gm->SetTotalWeapon(3); }, [](const UserData& d) { return d.totalWeapon == 3; }},
        {"WeaponUsed", [&] { gm->SetWeaponUsed(2); }, [](const UserData& d) { return d.weaponUsed == 2; }},
    };
    for (const Case& c : cases) {
        c.write();
        // The file is read again after each write, and the rows build on one another, so a setter
        // that saved only its own field or dropped an earlier one would make the records differ.
        const UserData disk = onDisk();
        EXPECT_TRUE(c.stored(disk)) << c.name;
        EXPECT_EQ(disk, gm->Data()) << c.name;
    }
    // The file-backed store is let go before its folder is deleted.
    pf::Prefs::Use(nullptr);
    std::filesystem::remove_all(dir);
}

// The three families go through one sequence: defaults, save, stored values, then load over
// changed flags.
TEST_F(ManagerTest, BoughtFlagsSaveAndLoadUnderTheirThreeKeyFamilies) {
    enum Family { Boy, Girl, Weapon };
    struct Case {
        Family family;
        std::string_view prefix;
    };
    // The prefixes are the stored key names and do not share one word order: the boy's has
    // "BoySkin", the girl's "SkinGirl". Evening them out would make flags that are already stored
    // unreachable.
    for (const Case c : {Case{Boy, "SaveBoySkinBought"}, Case{Girl, "SaveSkinGirlBought"},
                         Case{Weapon, "SaveWeaponBought"}}) {
        // A reference, not a copy: the test's writes change the manager's own array, which is what
        // the save and load calls work on.
        std::array<bool, 3>& flags = c.family == Boy    ? gm->skinBoyBought
                                     : c.family == Girl ? gm->skinGirlBought
                                                        : gm->weaponBought;
        auto save = [&] {
            if (c.family == Boy) gm->SaveBoySkinBought();
            if (c.family == Girl) gm->SaveSkinGirlBought();
            if (c.family == Weapon) gm->SaveWeaponBought();
        };
        auto load = [&] {
            if (c.family == Boy) gm->LoadBoySkinBought();
            if (c.family == Girl) gm->LoadSkinGirlBought();
            if (c.family == Weapon) gm->LoadWeaponBought();
        };
        const std::string key(c.prefix);
        EXPECT_EQ(flags, (std::array<bool, 3>{true, false, false})) << key << ": skin 0 owned at start";
        flags[2] = true;
        save();
        // The default of -1 tells a missing key from a stored 0, so the entry for skin 1 proves
        // that flags that are off are written too.
        EXPECT_EQ(pf::Prefs::GetInt(key + "0", -1), 1) << key;
        EXPECT_EQ(pf::Prefs::GetInt(key + "1", -1), 0) << key;
        EXPECT_EQ(pf::Prefs::GetInt(key + "2", -1), 1) << key;

        // A stored 0 for skin 0 takes away what is owned by default; an absent key keeps the value.
        pf::Prefs::SetInt(key + "0", 0);
        pf::Prefs::DeleteKey(key + "2");
        // All flags are set first, so a false after loading can only come from the store. Key 0
        // now holds 0, key 1 still holds the 0 saved above, and key 2 is gone, which gives false,
        // false, true.
        flags = {true, true, true};
        load();
        EXPECT_EQ(flags, (std::array<bool, 3>{false, false, true})) << key;
    }
}

// --- the board after start-up
// --------------------------------------------------------------------------------

struct BootTest : BoardTest {
    // Read afresh from the camera's transform on each call, so it can be used before and after a
    // move.
    pf::Vec3 CameraPosition() const { return board.cam->transform().position(); }
};

TEST_F(BootTest, AFirstRunStartsOnLevelOneWithDefaultsAndStoresTheRecord) {
    GameManager& gm = *board.gm;
    EXPECT_EQ(gm.Money(), 100);
    EXPECT_EQ(gm.Level(), 1);
    EXPECT_TRUE(gm.Sound());
    EXPECT_TRUE(gm.Vibrate());
    EXPECT_TRUE(gm.BGM());
    ASSERT_TRUE(pf::Prefs::HasKey(USER_DATA_KEY)) << "clearing the tutorial saves the record at start-up";
    // Loads the record from the store instead of asking the manager, so a flag cleared only in
    // memory would not pass.
    EXPECT_FALSE(UserData::Load().tutorial);

    // Level 1: the first environment, its stage object 1 and stage configuration 1.
    EXPECT_TRUE(board.stages[0]->gameObject().activeSelf());
    EXPECT_FALSE(board.stages[1]->gameObject().activeSelf());
    EXPECT_TRUE(board.stages[0]->stageEnv[1]->activeSelf());
    // Stage configurations on the test board have a total of 100 plus their own index, so the
    // total tells which one is active: 101 means configuration 1.
    EXPECT_EQ(EnemySpawner::Instance()->totalEnemyToSpawn, 101);

    // The first level reload has run: lives, no play, camera at its reset place, scenery.
    EXPECT_EQ(gm.Lives(), 3);
    EXPECT_FALSE(gm.IsGameplay());
    EXPECT_NEAR(glm::distance(CameraPosition(), pf::Vec3(2.3f, 2.96f, -3.4f)), 0.f, 1e-4f);
    EXPECT_TRUE(board.mainMenu->gameObject().activeSelf());
    EXPECT_FALSE(board.chooseCharacter->gameObject().activeSelf());
}

TEST_F(BootTest, SkinsAndWeaponZeroDressBothCharactersAndBothFigures) {
    // Index 0 is the boy and 1 the girl. For each, the character on the board and the matching
    // figure have to show the same hair, body and weapon.
    for (int i = 0; i < 2; ++i) {
        const std::string hair = i == 0 ? "hairMaleSkin0" : "hairFemaleSkin0";
        const std::string body = i == 0 ? "bodyMaleSkin0" : "bodyFemaleSkin0";
        for (PlayerSkin* s : {&board.skin(i), &board.dummySkin(i)}) {
            EXPECT_EQ(s->bodySkin[0]->material.name, hair);
            EXPECT_EQ(s->bodySkin[1]->material.name, body);
            EXPECT_TRUE(s->weaponType[0]->activeSelf());
            EXPECT_FALSE(s->weaponType[1]->activeSelf());
        }
    }
}

TEST_F(BootTest, ResetPutsTheBoardBackForANewLevel) {
    GameManager& gm = *board.gm;
    // Each thing that the reset restores is first moved away from its reset value. A check below
    // would otherwise pass even if the reset left that part alone.
    board.cam->transform().SetPosition({5, 5, 5});
    board.boy().transform().SetPosition({4, 0, 4});
    board.boy().nextPos = {1, 0, 1};
    board.mainMenu->gameObject().SetActive(false);
    gm.lives = 1;
    gm.isWin = true;
    gm.isSlow = true;
    // Begin and Hold together leave both the attack flag and the tap countdown on, so the reset
    // has two separate things to clear.
    gm.grab.Begin();
    gm.grab.Hold({});
    // The laser is started for the opposite reason: its countdown and beam length of 20 must
    // survive the reset.
    gm.StartLaser();

    gm.Reset();

    EXPECT_NEAR(glm::distance(CameraPosition(), pf::Vec3(2.3f, 2.96f, -3.4f)), 0.f, 1e-4f);
    const pf::Quat expected = pf::QuatFromEuler({148.385f, -24.33398f, 180.f});
    // A rotation can be written as q or as -q, so the dot product of two equal rotations is 1 or
    // -1. The absolute value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(board.cam->transform().rotation(), expected)), 1.f, 1e-5f);
    EXPECT_NEAR(glm::distance(board.boy().transform().position(), board.placement[0]->position()), 0.f,
                1e-4f);
    EXPECT_EQ(board.boy().nextPos, pf::Vec3(0));
    EXPECT_EQ(board.boy().anim->currentState(), "Walk");
    EXPECT_EQ(board.girl().anim->currentState(), "Walk");
    EXPECT_EQ(gm.Lives(), 3);
    EXPECT_FALSE(gm.isWin);
    EXPECT_FALSE(gm.isSlow);
    EXPECT_FALSE(gm.grab.isAttacked());
    EXPECT_FALSE(gm.grab.timerStart());
    EXPECT_TRUE(board.mainMenu->gameObject().activeSelf());
    // Left as they were: the pick-up countdowns and the beam length.
    EXPECT_TRUE(gm.timerStartLaser);
    EXPECT_FLOAT_EQ(gm.MAX_LENGTH, 20.f);
}

// --- stage selection
// -----------------------------------------------------------------------------------------

TEST_F(BootTest, StageSelectionPicksEnvironmentStageObjectAndConfigurationFromTheLevel) {
    struct Case {
        int level;
        int environment;
        int stageObject;
        int config;
    };
    // In these rows the configuration is the level wrapped into 0 to 24 and the stage object the
    // level wrapped into 0 to 4. Level 16 gives 16 and 1. Level -3 wraps upwards to 22 and 2,
    // where a plain C++ remainder would stay negative and index outside the lists.
    const Case cases[] = {
        {1, 0, 1, 1},  {6, 1, 1, 6},   {10, 0, 0, 10}, {16, 1, 1, 16},
        {25, 0, 0, 0}, {-3, 1, 2, 22},  // a damaged stored level still picks entries that exist
    };
    for (const Case& c : cases) {
        // The rows share one board, so each one also shows that the environment and the stage
        // object of the row before are switched off.
        board.gm->SelectStage(c.level);
        for (int e = 0; e < 2; ++e)
            EXPECT_EQ(board.stages[size_t(e)]->gameObject().activeSelf(), e == c.environment)
                << "level " << c.level;
        const auto& objects = board.stages[size_t(c.environment)]->stageEnv;
        for (int k = 0; k < board::kStageObjects; ++k)
            EXPECT_EQ(objects[size_t(k)]->activeSelf(), k == c.stageObject)
                << "level " << c.level << " object " << k;
        EXPECT_EQ(EnemySpawner::Instance()->totalEnemyToSpawn, 100 + c.config) << "level " << c.level;
    }
}

// --- skins and weapons
// ---------------------------------------------------------------------------------------

struct Look {
    // Material names of renderers 0, 1 and 2. The third one holds the eyes, which no swap may
    // change, so it is part of the comparison.
    std::string hair, body, third;
    int weapon = -1;  // the one active weapon, -2 when not exactly one
    // Compares all four members, so one equality check also catches a change in a part that the
    // swap was not meant to touch.
    bool operator==(const Look&) const = default;
};
// Lets a failed comparison print names instead of raw bytes. It stands in the namespace of Look so
// that the test library finds it by argument lookup.
std::ostream& operator<<(std::ostream& os, const Look& l) {
    return os << l.hair << "/" << l.body << "/" << l.third << " weapon " << l.weapon;
}
Look LookOf(const PlayerSkin& s) {
    // Reads three renderers without checking, so the skin passed in must have at least three
    // entries in bodySkin.
    Look l{s.bodySkin[0]->material.name, s.bodySkin[1]->material.name, s.bodySkin[2]->material.name, -2};
    int active = 0;
    for (size_t i = 0; i < s.weaponType.size(); ++i)
        if (s.weaponType[i]->activeSelf()) {
            ++active;
            l.weapon = int(i);
        }
    // The loop leaves the last active index in the weapon field, so with two active weapons it
    // would look valid. The count is what turns none or several into -2.
    if (active != 1) l.weapon = -2;
    return l;
}

TEST_F(BootTest, SwapsDressWhoTheyNameAndNeverTouchTheThirdRenderer) {
    GameManager& gm = *board.gm;
    // Takes a new snapshot at each call, in the order boy, girl, boy figure, girl figure. The
    // indices used below rely on that order.
    auto looks = [&] {
        return std::array<Look, 4>{LookOf(board.skin(0)), LookOf(board.skin(1)), LookOf(board.dummySkin(0)),
                                   LookOf(board.dummySkin(1))};
    };
    const Look boy0{"hairMaleSkin0", "bodyMaleSkin0", "BoyEyes", 0};
    const Look girl0{"hairFemaleSkin0", "bodyFemaleSkin0", "GirlEyes", 0};
    const Look boyDummy0{"hairMaleSkin0", "bodyMaleSkin0", "BoyDummyEyes", 0};
    const Look girlDummy0{"hairFemaleSkin0", "bodyFemaleSkin0", "GirlDummyEyes", 0};
    ASSERT_EQ(looks(), (std::array<Look, 4>{boy0, girl0, boyDummy0, girlDummy0}));

    // Builds an expected look from a base one. A null name or a negative weapon keeps the base
    // value, and as the look is passed by value the constants above stay unchanged.
    auto with = [](Look l, const char* hair, const char* body, int weapon) {
        if (hair) l.hair = hair;
        if (body) l.body = body;
        if (weapon >= 0) l.weapon = weapon;
        return l;
    };

    gm.SwapBoySkin(2);
    // All four looks are compared, so the boy's swap must reach his figure and leave the girl and
    // hers as they were.
    EXPECT_EQ(looks(),
              (std::array<Look, 4>{with(boy0, "hairMaleSkin2", "bodyMaleSkin2", -1), girl0,
                                   with(boyDummy0, "hairMaleSkin2", "bodyMaleSkin2", -1), girlDummy0}));
    gm.SwapGirlSkin(1);
    EXPECT_EQ(looks()[1], with(girl0, "hairFemaleSkin1", "bodyFemaleSkin1", -1));
    EXPECT_EQ(looks()[3], with(girlDummy0, "hairFemaleSkin1", "bodyFemaleSkin1", -1));
    EXPECT_EQ(looks()[0].hair, "hairMaleSkin2") << "the girl's swap leaves the boy alone";

    gm.SwapWeapon(1);
    for (const Look& l : looks()) EXPECT_EQ(l.weapon, 1) << l;

    // The weapon was set to 1 just before. Going back to skin 0 must keep it, which is why the
    // expected looks are the starting ones with only the weapon changed.
    gm.SwapSkin(0);
    EXPECT_EQ(looks(), (std::array<Look, 4>{with(boy0, nullptr, nullptr, 1), with(girl0, nullptr, nullptr, 1),
                                            with(boyDummy0, nullptr, nullptr, 1),
                                            with(girlDummy0, nullptr, nullptr, 1)}));
}

TEST_F(BootTest, AnIndexWithoutContentChangesNothingAndIsLogged) {
    std::vector<std::string> log;
    // The log writes into a local vector from here on, so the capture must end before the function
    // returns. Only non-fatal checks could stand in between, as a fatal one would leave early.
    pf::Log::SetCapture(&log);
    const auto before = std::array<Look, 2>{LookOf(board.skin(0)), LookOf(board.skin(1))};
    // Skins run from 0 to 2, so 3 is the first index past the end. The next two calls try a
    // negative index and one far outside.
    board.gm->SwapBoySkin(3);
    board.gm->SwapSkin(-1);
    board.gm->SwapWeapon(7);
    pf::Log::SetCapture(nullptr);
    EXPECT_EQ((std::array<Look, 2>{LookOf(board.skin(0)), LookOf(board.skin(1))}), before);
    bool named = false;
    // Looks for the field name inside the messages, so the wording around it may change freely.
    for (const auto& l : log) named = named || l.find("PlayerSkin.weaponType") != std::string::npos;
    EXPECT_TRUE(named);
}

// --- debug keys
// ----------------------------------------------------------------------------------------------

TEST_F(BootTest, DebugKeysActOneAFrameInTheirOrder) {
    GameManager& gm = *board.gm;
    pf::InputState& input = pf::InputState::Current();
    struct Case {
        std::vector<pf::Key> pressed;
        Enums::PLAYER player;  // after the frame
        int weapon;
        const char* boyHair;
    };
    const Case cases[] = {
        {{pf::Key::B}, Enums::PLAYER_2, 0, "hairMaleSkin0"},
        {{pf::Key::B}, Enums::PLAYER_1, 0, "hairMaleSkin0"},
        {{pf::Key::L, pf::Key::P}, Enums::PLAYER_1, 2, "hairMaleSkin0"},  // L wins over P
        {{pf::Key::P}, Enums::PLAYER_1, 2, "hairMaleSkin1"},
        {{pf::Key::I, pf::Key::P}, Enums::PLAYER_1, 2, "hairMaleSkin1"},  // P wins over I
        {{pf::Key::I}, Enums::PLAYER_1, 2, "hairMaleSkin0"},
        {{pf::Key::B, pf::Key::L}, Enums::PLAYER_2, 2, "hairMaleSkin0"},
    };
    int row = 0;
    for (const Case& c : cases) {
        // A press lasts for one frame, and a key that loses is not kept for later: after the row
        // with L and P, the single P moves the skin by one step, to 1 and not to 2.
        for (pf::Key k : c.pressed) input.PressKey(k);
        Step();
        EXPECT_EQ(gm.player, c.player) << "row " << row;
        // The weapon is read from the girl and the hair from the boy.
        EXPECT_EQ(LookOf(board.skin(1)).weapon, c.weapon) << "row " << row;
        EXPECT_EQ(board.skin(0).bodySkin[0]->material.name, c.boyHair) << "row " << row;
        ++row;
    }
}

TEST_F(BootTest, KeyKWinsARunningLevelOnly) {
    GameManager& gm = *board.gm;
    pf::InputState::Current().PressKey(pf::Key::K);
    Step();
    EXPECT_FALSE(gm.IsGameplay());
    EXPECT_NE(board.boy().anim->currentState(), "Winning") << "no level running: ignored";
    gm.StartGame();
    // The first press was used up by the frame before the level began, so the key has to be
    // pressed again.
    pf::InputState::Current().PressKey(pf::Key::K);
    Step();
    EXPECT_FALSE(gm.IsGameplay());
    EXPECT_EQ(board.boy().anim->currentState(), "Winning");
}

// --- start and finish
// ----------------------------------------------------------------------------------------

TEST_F(BootTest, StartGameStartsPlayAndResetsTheSpawnCounter) {
    EnemySpawner* spawner = EnemySpawner::Instance();
    // A value other than 0, so that the reset by StartGame can be seen.
    spawner->totalCurrentSpawn = 7;
    board.gm->StartGame();
    EXPECT_TRUE(board.gm->IsGameplay());
    EXPECT_EQ(spawner->totalCurrentSpawn, 0);
}

TEST_F(BootTest, AWinFollowedByALossInTheSameLevelStaysAWin) {
    GameManager& gm = *board.gm;
    gm.StartGame();
    // Both calls come within the same frame, as when the last enemy and a player fall together.
    // The first result has to stand.
    gm.FinishGame(true);
    gm.FinishGame(false);
    for (PlayerControl* pc : {&board.boy(), &board.girl()}) {
        EXPECT_EQ(pc->anim->currentState(), "Winning");
        EXPECT_EQ(pc->nextPos, pf::Vec3(0));
        EXPECT_EQ(pc->rb->velocity(), pf::Vec3(0));
    }
    // The win routine needs 4 s to store the next level. Reaching level 2 after 4.5 s shows that
    // the later loss neither stopped nor replaced it.
    StepSeconds(4.5f);
    EXPECT_EQ(gm.Level(), 2) << "the win's routine ran to its end";
}

TEST_F(BootTest, WinningLevelLStoresLPlusOneFourGameSecondsAfterTheLastKill) {
    GameManager& gm = *board.gm;
    gm.SetLevel(7);
    gm.StartGame();
    gm.FinishGame(true);
    // Just short of the 4 s total. The 0.1 s that follows takes the time to 4.05 s, so the two
    // checks enclose the moment at which the level changes.
    StepSeconds(3.95f);
    EXPECT_EQ(gm.Level(), 7) << "3 s to the win screen, then 1 s";
    StepSeconds(0.1f);
    EXPECT_EQ(gm.Level(), 8);
    EXPECT_EQ(UserData::Load().level, 8) << "stored at once";
    // Longer than a whole second run of the routine would take, so a repeated increment would show
    // up as level 9.
    StepSeconds(5);
    EXPECT_EQ(gm.Level(), 8) << "once";
}

TEST_F(BootTest, ALossChangesNoLevel) {
    GameManager& gm = *board.gm;
    gm.StartGame();
    gm.FinishGame(false);
    EXPECT_EQ(board.girl().anim->currentState(), "Lose");
    // 6 s is well past the 4 s after which a win would have stored the next level.
    StepSeconds(6);
    EXPECT_EQ(gm.Level(), 1);
}

// --- pick-ups on the board
// -----------------------------------------------------------------------------------

TEST_F(BootTest, ASecondLaserPickUpRestartsFiveSecondsAndTheLengthReturnsToTenAtTheEnd) {
    GameManager& gm = *board.gm;
    gm.StartLaser();
    EXPECT_FLOAT_EQ(gm.MAX_LENGTH, 20.f);
    // The beams are widened by hand so that the return to the normal width at the end is a visible
    // change.
    for (PlayerControl* pc : {&board.boy(), &board.girl()}) pc->laserScript->SetLaserWidth(true);
    StepSeconds(3);
    gm.StartLaser();
    EXPECT_FLOAT_EQ(gm.timeRemainingLaser, 5.f);
    EXPECT_FLOAT_EQ(gm.MAX_LENGTH, 20.f);
    // Now 7.9 s after the first pick-up, which alone would have ended at 5 s, but only 4.9 s after
    // the second. The next 0.2 s passes the end of the restarted countdown.
    StepSeconds(4.9f);
    EXPECT_TRUE(gm.timerStartLaser);
    EXPECT_FLOAT_EQ(gm.MAX_LENGTH, 20.f);
    StepSeconds(0.2f);
    EXPECT_FALSE(gm.timerStartLaser);
    EXPECT_FLOAT_EQ(gm.MAX_LENGTH, 10.f);
    for (PlayerControl* pc : {&board.boy(), &board.girl()})
        EXPECT_FLOAT_EQ(pc->laserScript->lineLaser->startWidth, Laser::kWidth) << "narrow beam again";
}

// --- steering, colours and camera
// ----------------------------------------------------------------------------

TEST_F(BootTest, SetupPlayerGivesTheAgentToThePartnerOnly) {
    // Starts with the girl and then goes back to the boy, so each agent has to be switched both on
    // and off by the same call.
    for (Enums::PLAYER steered : {Enums::PLAYER_2, Enums::PLAYER_1}) {
        board.gm->player = steered;
        board.gm->SetupPlayer();
        const bool girlSteered = steered == Enums::PLAYER_2;
        EXPECT_EQ(board.girl().agent->enabled(), !girlSteered);
        EXPECT_EQ(board.boy().agent->enabled(), girlSteered);
    }
}

TEST_F(BootTest, InvulnerabilityTintsTheMarkedRenderersOverTheGivenTime) {
    board.gm->SetTransparancyCharacter(true, 0.5f);
    // Half of the 0.5 s has passed. The check only asks for a green value strictly between the two
    // colours, so it does not depend on the shape of the fade.
    StepSeconds(0.25f);
    const pf::Color mid = board.skin(0).bodySkinInvul[0]->material.color;
    EXPECT_GT(mid.g, board::kInvulColor.g);
    EXPECT_LT(mid.g, board::kBaseColor.g);
    // Brings the total to 0.55 s, past the end of the fade, where the colour must match exactly.
    StepSeconds(0.3f);
    for (int i = 0; i < 2; ++i) {
        for (const auto& r : board.skin(i).bodySkinInvul) {
            EXPECT_EQ(r->material.color, board::kInvulColor);
            EXPECT_TRUE(r->flags.veil) << "the marked renderers are drawn as a veil";
        }
        EXPECT_EQ(board.skin(i).bodySkin[2]->material.color, board::kBaseColor) << "not marked: untouched";
        EXPECT_FALSE(board.skin(i).bodySkin[2]->flags.veil);
    }
    // With a time of 0 the old colour has to be back after a single frame.
    board.gm->SetTransparancyCharacter(false, 0);
    Step();
    EXPECT_EQ(board.skin(1).bodySkinInvul[1]->material.color, board::kBaseColor);
}

TEST_F(BootTest, ZoomOutWithTimeZeroJumpsTheCameraAndInvokesNothing) {
    // No callback is given, so the jump has to finish without one to call.
    board.gm->ZoomOutCamera(0, nullptr);
    Step();
    EXPECT_NEAR(glm::distance(CameraPosition(), pf::Vec3(0, 24.7f, 9.8f)), 0.f, 1e-4f);
    const pf::Quat expected = pf::QuatFromEuler({108.f, 0, 180});
    EXPECT_NEAR(std::abs(glm::dot(board.cam->transform().rotation(), expected)), 1.f, 1e-5f);
}

TEST_F(BootTest, ZoomOutRunsOnRealTimeDuringAGrabAndThenCallsBackOnce) {
    board.gm->StartSpecialEffect();
    StepSeconds(0.5f);  // at the floor now
    ASSERT_FLOAT_EQ(engine.clock.timeScale, 0.001f);
    int called = 0;
    // At a scale of 0.001 a zoom of 1 game second would last 1000 real seconds. Finishing within
    // the 1.1 s stepped below is possible only if it runs on real time.
    board.gm->ZoomOutCamera(1, [&] { ++called; });
    Step();
    // Only the position travels: the rotation already has its final value after the first frame of
    // the zoom.
    const pf::Quat expected = pf::QuatFromEuler({108.f, 0, 180});
    EXPECT_NEAR(std::abs(glm::dot(board.cam->transform().rotation(), expected)), 1.f, 1e-5f) << "at once";
    // With the frame above this makes about 0.92 s, still short of 1 s. The next 0.2 s passes the
    // end, and the counter must then show exactly one call.
    StepSeconds(0.9f);
    EXPECT_EQ(called, 0);
    StepSeconds(0.2f);
    EXPECT_EQ(called, 1);
    EXPECT_NEAR(glm::distance(CameraPosition(), pf::Vec3(0, 24.7f, 9.8f)), 0.f, 1e-4f);
}

// --- the preload on authored templates --------------------------------------------------------------------

// A content folder of its own per test, holding the templates a case writes.
struct PreloadTest : ::testing::Test {
    // The stores, the registered types and the content root are all in place before the manager is
    // created, since the preload later looks up templates under that root and components by their
    // type names.
    void SetUp() override {
        pf::Prefs::Use(nullptr);
        pf::Log::SetCapture(&log);
        RegisterGameTypes();
        // The scenery components, in case the game's list does not carry them yet (registering is
        // idempotent).
        pf::RegisterComponent<MainMenu>("MainMenu");
        pf::RegisterComponent<ChooseCharacter>("ChooseCharacter");
        root = std::filesystem::temp_directory_path() /
               ("beamduo-preload-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "Prefabs");
        pf::Resources::Current().SetRoot(root);
        pf::GameObject& go = engine.scene.CreateObject("GameManager");
        // The manager stands off the origin and is turned by 90 degrees, so scenery placed at its
        // pose can be told from scenery left at the origin.
        go.transform().SetPosition({1, 0, 2});
        go.transform().SetEulerAngles({0, 90, 0});
        gm = &go.AddComponent<GameManager>();
    }
    // Members are destroyed in reverse order, so the log vector goes before the engine. The
    // capture has to end here, or a message logged while the engine shuts down would be written to
    // a vector that no longer exists.
    void TearDown() override {
        pf::Log::SetCapture(nullptr);
        pf::Prefs::Use(nullptr);
        std::filesystem::remove_all(root);
    }
    // The path is relative to the content root and has no extension. The stream is a temporary, so
    // the file is closed by the end of the statement and complete when the preload reads it. Only
    // the Prefabs folder is created, and a path into another one would write nothing.
    void Write(const std::string& path, const std::string& json) {
        std::ofstream(root / (path + ".json")) << json;
    }
    // A stage environment with five stage objects named "<name>/0".."4".
    void WriteStage(const std::string& name) {
        std::string children, refs;
        // Builds two lists side by side, the child objects and the references to them. Both use
        // the same names, "0" to "4", so entry i of stageEnv points to child i. The comma goes in
        // front of every entry but the first, which keeps the JSON valid.
        for (int i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i);
            children += std::string(i ? "," : "") + R"({"name": ")" + n + R"("})";
            refs += std::string(i ? "," : "") + R"({"ref": ")" + n + R"("})";
        }
        Write("Prefabs/" + name, R"({"kind": "Template", "name": ")" + name +
                                     R"(", "components": [{"type": "LevelController", "stageEnv": [)" + refs +
                                     R"(]}], "children": [)" + children + "]}");
    }
    void WriteAllScenery() {
        WriteStage("Stage_1");
        WriteStage("Stage_2");
        Write("Prefabs/MainMenu", R"({"kind": "Template", "components": [{"type": "MainMenu"}]})");
        Write("Prefabs/ChooseCharacter",
              R"({"kind": "Template", "components": [{"type": "ChooseCharacter"}]})");
    }
    // Runs the preload as the screen manager does: started, then waited for. Answers the physics steps it
    // took after its first step, which runs inside the start.
    int RunPreload() {
        pf::RoutineHandle h = gm->StartCoroutine(gm->Preload());
        // Read after the start on purpose, so that only the physics steps the routine had to wait
        // for are counted.
        const uint64_t start = engine.routines.fixedStepCount;
        EXPECT_TRUE(h.IsRunning()) << "it waits before it ends";
        // The limit of 100 frames keeps a routine that never ends from hanging the test.
        for (int frames = 0; h.IsRunning() && frames < 100; ++frames) engine.Step();
        return int(engine.routines.fixedStepCount - start);
    }
    bool Logged(const std::string& part) const {
        for (const auto& l : log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    pf::Engine engine;
    std::vector<std::string> log;
    std::filesystem::path root;
    GameManager* gm = nullptr;
};

TEST_F(PreloadTest, SetsTheDeviceOptionsAndRestoresTheStoredData) {
    WriteAllScenery();
    UserData stored;
    stored.level = 6;
    stored.tutorial = true;
    stored.money = 4321;
    // Saved before the preload runs, as the preload is what reads the record back into the
    // manager.
    stored.Save();
    // One flag is turned on and one default is turned off. The keys of the other flags are absent,
    // so these keep their defaults of true, false, false, and the girl's set shows that case
    // alone.
    pf::Prefs::SetInt("SaveWeaponBought1", 1);
    pf::Prefs::SetInt("SaveBoySkinBought0", 0);

    EXPECT_EQ(RunPreload(), 1) << "everything inside the start, then one physics step";

    EXPECT_EQ(pf::Screen::targetFrameRate, 60);
    EXPECT_EQ(pf::Screen::sleepTimeout, pf::Screen::kNeverSleep);
    EXPECT_FALSE(pf::Input::multiTouchEnabled());
    EXPECT_EQ(gm->weaponBought, (std::array<bool, 3>{true, true, false}));
    EXPECT_EQ(gm->skinBoyBought, (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(gm->skinGirlBought, (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(gm->Money(), 4321);
    EXPECT_FALSE(gm->Tutorial());
    EXPECT_FALSE(UserData::Load().tutorial) << "cleared and saved at every start";
}

TEST_F(PreloadTest, BuildsTheSceneryWhereTheManagerStandsAndSelectsTheStoredLevelsStage) {
    WriteAllScenery();
    UserData stored;
    stored.level = 6;
    stored.Save();
    RunPreload();

    const auto& stages = gm->LevelControllers();
    // A fatal check, because the lines after it use both pointers.
    ASSERT_TRUE(stages[0] && stages[1]);
    EXPECT_EQ(stages[0]->gameObject().name(), "Stage_1");
    EXPECT_EQ(stages[1]->gameObject().name(), "Stage_2");
    EXPECT_FALSE(stages[0]->gameObject().activeSelf());
    EXPECT_TRUE(stages[1]->gameObject().activeSelf()) << "level 6 plays the second environment";
    for (int k = 0; k < 5; ++k) EXPECT_EQ(stages[1]->stageEnv[size_t(k)]->activeSelf(), k == 1);
    for (const auto& s : stages) {
        EXPECT_NEAR(glm::distance(s->transform().position(), pf::Vec3(1, 0, 2)), 0.f, 1e-5f);
        EXPECT_NEAR(s->transform().eulerAngles().y, 90.f, 1e-3f);
    }
    ASSERT_TRUE(gm->mainMenu && gm->chooseCharacter);
    EXPECT_TRUE(gm->mainMenu->gameObject().activeSelf());
    EXPECT_FALSE(gm->chooseCharacter->gameObject().activeSelf());
    // The first level reload ran inside.
    EXPECT_EQ(gm->Lives(), 3);
    EXPECT_FALSE(gm->IsGameplay());
    EXPECT_EQ(gm->TempMoney(), 0);
}

TEST_F(PreloadTest, MissingContentIsLoggedByNameAndTheRestStillRuns) {
    WriteStage("Stage_2");  // nothing else
    // A value other than 0, so the 0 at the end can only come from the level reload inside the
    // preload.
    gm->SetTempMoney(50);
    // Missing content does not change the waiting: the routine still ends after one physics step.
    EXPECT_EQ(RunPreload(), 1);
    EXPECT_TRUE(Logged("Prefabs/Stage_1"));
    EXPECT_TRUE(Logged("Prefabs/MainMenu"));
    EXPECT_TRUE(Logged("Prefabs/ChooseCharacter"));
    EXPECT_TRUE(Logged("ResourceManager.charactersPrefab"));
    EXPECT_FALSE(gm->LevelControllers()[0]);
    ASSERT_TRUE(gm->LevelControllers()[1]);
    // Level 1 asks for the first environment, which is absent. The second one is loaded but must
    // stay off and not step in for it.
    EXPECT_FALSE(gm->LevelControllers()[1]->gameObject().activeSelf()) << "level 1 wants the first one";
    EXPECT_EQ(gm->TempMoney(), 0) << "the level reload still ran";
}

TEST(GameManagerFov, VerticalFieldOfViewMatchesTheHorizontalOneAtTheAspect) {
    struct Case {
        float h, aspect, v;
    };
    // The vertical angle is 2 * atan(tan(h / 2) / aspect). For 90 degrees at 16:9 that is 2 *
    // atan(1 / 1.7778), about 58.72. An aspect below 1 makes the result larger than the input: 60
    // degrees at 0.5625 gives about 91.49.
    for (const Case c : {Case{90, 1, 90}, Case{90, 16.f / 9, 58.7155f}, Case{60, 0.5625f, 91.4928f}})
        EXPECT_NEAR(GameManager::CalcVertivalFOV(c.h, c.aspect), c.v, 1e-3f) << c.h << " at " << c.aspect;
}

}  // namespace
