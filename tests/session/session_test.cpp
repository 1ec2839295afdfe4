// A booted session driven by scripts: clicks go through the normal pointer dispatch, so the input blocker
// stops them; failed expectations name the line and the value found.
#include "session/session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/session_script.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "screens/ui_manager.h"
#include "session/widgets.h"

namespace {

// Each test begins with a session already on the menu, and Run drives it with script text. A test
// that needs other options calls Restart, which leaves the new session at its start, so such
// scripts wait for MENU themselves when they need it.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Restart(test::RunOptionsForTests()));
        ASSERT_EQ(Run("until MENU within 600\n"), 0) << err.str();
    }

    // Drops the running game (one at a time) and starts another with `options`.
    ::testing::AssertionResult Restart(const sim::RunOptions& options) {
        // Dropping the old session must be its own step: assigning the result of Start alone would
        // create the new game while the old one still lived.
        session.reset();
        std::string error;
        session = sim::Session::Start(options, error);
        // The << binds tighter than the ?:, so the error text goes to the failure result only.
        return session ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << error;
    }
    // Ends the game and closes its store, which saves it.
    void Stop() {
        // The session goes first, so the game ends while its store is still in use. Tests that
        // reopen the same file call this before Restart, which by itself does not detach the
        // store.
        session.reset();
        pf::Prefs::Use(nullptr);
    }

    int Run(const std::string& text) {
        // Both streams are emptied first, so after a call they hold the output of that script
        // alone. The result is 0 when the script passes, and 1 in the failing cases below.
        out.str("");
        err.str("");
        return test::RunScriptText(*session, text, "t.txt", out, err);
    }

    std::unique_ptr<sim::Session> session;
    std::ostringstream out, err;
};

TEST_F(SessionTest, TheBlockerStopsAClickThatGoesThroughWithoutIt) {
    UIManager* ui = UIManager::Instance();
    ASSERT_NE(ui, nullptr);
    ui->RaycastTarget(true);
    // A blocked click is a note and not a failure, so the script still returns 0. The five frames
    // give a screen switch time to show if the press had gone through.
    EXPECT_EQ(
        Run("click UIMenu.settings\nframes 5\nexpect screens.Settings == false\nexpect vibrations == 0\n"), 0)
        << err.str();
    EXPECT_NE(err.str().find("t.txt:1: note: click UIMenu.settings: the press lands on"), std::string::npos)
        << err.str();
    EXPECT_EQ(ui->currState, UISTATE::MENU);

    ui->RaycastTarget(false);
    // The vibration count goes from 0 to 1 here, so the click that landed is the only one that
    // counted.
    EXPECT_EQ(Run("click UIMenu.settings\nuntil SETTINGS within 10\nexpect vibrations == 1\n"), 0)
        << err.str();
    EXPECT_EQ(err.str().find("note:"), std::string::npos) << err.str();
}

TEST_F(SessionTest, EveryKnownWidgetIsThereInTheAuthoredScreens) {
    for (std::string name : sim::KnownWidgets()) {
        // Names ending in "[]" stand for a list of widgets. The last two characters become "[0]",
        // so the first element is the one looked up; name is a copy, so the list being walked is
        // unaffected.
        if (name.ends_with("[]")) name.replace(name.size() - 2, 2, "[0]");
        sim::WidgetPath path;
        std::string error;
        ASSERT_TRUE(sim::ParseWidgetPath(name, path, error)) << error;
        EXPECT_NE(sim::ResolveWidget(path, error), nullptr) << error;
    }
}

TEST_F(SessionTest, AFailedExpectationNamesTheLineAndTheValueAndStopsTheScript) {
    // The result alone would not show that the script stopped, so the trailing "frames 100" is
    // there to be skipped.
    EXPECT_EQ(Run("frames 1\nexpect lives == 2\nframes 100\n"), 1);
    EXPECT_EQ(err.str(), "t.txt:2: expect lives == 2: failed, lives is 3\n");
    EXPECT_EQ(out.str().find("ran "), std::string::npos);
}

TEST_F(SessionTest, AnUntilThatIsNotReachedFailsAfterItsBound) {
    // SetUp has already run frames to reach the menu, so the bound is checked as a difference and
    // not as an absolute frame number.
    const long long before = session->frame();
    EXPECT_EQ(Run("until WIN within 30\n"), 1);
    EXPECT_EQ(session->frame(), before + 30);
    EXPECT_EQ(err.str(),
              "t.txt:1: until WIN within 30: not reached within 30 frames (state \"MENU\", blocker false)\n");
}

TEST_F(SessionTest, TheStateLineReportsTheClipsPlayedSinceThePreviousOne) {
    // The first state line takes up whatever was played before the click. The click then falls
    // between the first and second lines, and no frame runs between the second and third, so the
    // last list must be empty.
    ASSERT_EQ(Run("state\nclick UIMenu.settings\nstate\nstate\n"), 0) << err.str();
    std::istringstream lines(out.str());
    std::string first, second, third;
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, third);
    const auto a = nlohmann::json::parse(first), b = nlohmann::json::parse(second),
               c = nlohmann::json::parse(third);
    EXPECT_EQ(b["frame"].get<long long>(), a["frame"].get<long long>() + 2);  // down one frame, up the next
    EXPECT_EQ(b["sound"]["played"], nlohmann::json::array({"Button"}));
    EXPECT_EQ(c["sound"]["played"], nlohmann::json::array());
    // The switch itself runs on a later frame: until then input is blocked.
    EXPECT_EQ(b["state"], "MENU");
    EXPECT_EQ(b["blocker"], true);
}

// A condition reads only the part of the line it names; that part must be the whole line's, on every screen.
TEST_F(SessionTest, EachPartOfTheStateLineIsTheWholeLinesPart) {
    // No frame is run between reading the whole line and reading its parts, so both describe the
    // same moment and can be compared exactly.
    auto samePartsAsTheWholeLine = [&](const char* moment) {
        const nlohmann::json whole = session->State(/*report=*/false);
        for (const auto& [key, value] : whole.items())
            EXPECT_EQ(session->State(false, key)[key], value) << moment << ": " << key;
        // This asks with contains because [] on a mutable json object would itself add the missing
        // key as null.
        EXPECT_FALSE(session->State(false, "noSuchKey").contains("noSuchKey"));
    };
    samePartsAsTheWholeLine("menu");
    // Waiting for two live enemies and pushing the stick gives the comparison a state with play
    // under way, unlike the menu.
    ASSERT_EQ(Run("click UIMenu.play\nuntil CHOOSECHARACTER\nclick UIChooseCharacter.play\nuntil INGAME\n"
                  "until enemies.alive >= 2 within 900\nstick 1 0\nframes 30\n"),
              0)
        << err.str();
    samePartsAsTheWholeLine("in play");
    ASSERT_EQ(Run("click UIGameplay.home\nuntil MENU within 300\nkey ESCAPE\nuntil LEAVE within 10\n"), 0)
        << err.str();
    samePartsAsTheWholeLine("leave screen");
}

// The process id keeps test processes running side by side apart. Within one process the same name
// gives the same path, so each test picks its own.
std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("beamduo_session_" + std::to_string(getpid()) + "_" + name);
}

TEST_F(SessionTest, TheTraceHasOneStateLinePerFrame) {
    const std::filesystem::path trace = TempPath("trace.jsonl");
    sim::RunOptions options = test::RunOptionsForTests();
    options.tracePath = trace.string();
    ASSERT_TRUE(Restart(options));
    ASSERT_EQ(Run("frames 3\n"), 0) << err.str();
    session.reset();  // closes the file
    std::ifstream in(trace);
    std::vector<long long> frames;
    for (std::string line; std::getline(in, line);) frames.push_back(nlohmann::json::parse(line)["frame"]);
    std::filesystem::remove(trace);
    // Numbering starts at 1 with the first frame run. The restarted session is not taken to the
    // menu first, since those frames would be in the trace too.
    EXPECT_EQ(frames, (std::vector<long long>{1, 2, 3}));
}

TEST_F(SessionTest, ANamedStoreKeepsWhatTheRunChangedForTheNextRun) {
    const std::filesystem::path store = TempPath("prefs.db");
    // A file left by an earlier run could already have vibration off, and the single toggle below
    // would then turn it on.
    std::filesystem::remove(store);
    sim::RunOptions options = test::RunOptionsForTests();
    options.prefsPath = store.string();
    ASSERT_TRUE(Restart(options));
    ASSERT_EQ(
        Run("until MENU within 600\nclick UIMenu.settings\nuntil SETTINGS\nclick UISettings.toggleData[1]\n"),
        0)
        << err.str();
    // The store has to be closed before the restart, so that the second session reads what was
    // saved to the file and not what is still in memory.
    Stop();
    ASSERT_TRUE(Restart(options));
    EXPECT_EQ(
        Run("until MENU within 600\nexpect settings.vibrate == false\nexpect vibrationEnabled == false\n"), 0)
        << err.str();
    Stop();
    std::filesystem::remove(store);
}

TEST_F(SessionTest, ASettingChangedOnAStaleRecordKeepsWhatAnotherCopySavedMeanwhile) {
    // This session is the copy left on its menu; a second store on the same file is the copy that played.
    const std::filesystem::path store = TempPath("two_copies.db");
    std::filesystem::remove(store);
    sim::RunOptions options = test::RunOptionsForTests();
    options.prefsPath = store.string();
    ASSERT_TRUE(Restart(options));
    ASSERT_EQ(Run("until MENU within 600\n"), 0) << err.str();
    {
        // The inner scope closes the second store before the click, so the session meets a
        // finished save in the file.
        auto other = pf::PrefStore::Open(store.string());
        ASSERT_TRUE(other);
        // The record differs from the session's own in level and money but has vibrate true, so
        // one toggle must end at false.
        other->SetString("_data",
                         R"({"sound":true,"vibrate":true,"BGM":true,"tutorial":false,"boySkinUsed":1,)"
                         R"("girlSkinUsed":0,"weaponUsed":0,"totalSkin":1,"totalWeapon":0,"level":4,)"
                         R"("money":2900,"upgradeIncome":1,"upgradeHP":1,"upgradeReload":1})");
        // This key lies outside the _data record, so it checks that saving the setting leaves
        // separate entries alone as well.
        other->SetInt("SaveBoySkinBought1", 1);
        ASSERT_TRUE(other->Save());
    }
    // The toggle must change vibrate within the newer record: level 4 and money 2900 stay while
    // vibrate turns false. Writing back the copy held since the menu would lose both numbers. The
    // plain "level == 4" checks that the running game has taken them over too.
    ASSERT_EQ(Run("click UIMenu.settings\nuntil SETTINGS\nclick UISettings.toggleData[1]\n"
                  "expect prefs._data.level == 4\nexpect prefs._data.money == 2900\nexpect level == 4\n"
                  "expect prefs._data.vibrate == false\nexpect prefs.SaveBoySkinBought1 == 1\n"),
              0)
        << err.str();
    Stop();
    ASSERT_TRUE(Restart(options));
    EXPECT_EQ(Run("until MENU within 600\nexpect level == 4\nexpect money == 2900\n"
                  "expect settings.vibrate == false\n"),
              0)
        << err.str();
    Stop();
    std::filesystem::remove(store);
}

TEST_F(SessionTest, TheMusicSwitchedOffStaysSilentAtTheNextStart) {
    const std::filesystem::path store = TempPath("music.db");
    std::filesystem::remove(store);
    sim::RunOptions options = test::RunOptionsForTests();
    options.prefsPath = store.string();
    ASSERT_TRUE(Restart(options));
    // Music must first be heard, otherwise the silence after the switch would prove nothing.
    ASSERT_EQ(Run("until MENU within 600\nuntil sound.music.heard == true within 60\nclick UIMenu.settings\n"
                  "until SETTINGS\nclick UISettings.music\nexpect sound.music.heard == false\n"),
              0)
        << err.str();
    Stop();
    ASSERT_TRUE(Restart(options));
    // The menu track is still selected while it is silent. The extra second catches music that
    // would start only some frames after the menu appears.
    EXPECT_EQ(
        Run("until MENU within 600\nexpect settings.music == false\nexpect sound.music.track == \"Menu\"\n"
            "seconds 1\nexpect sound.music.heard == false\n"),
        0)
        << err.str();
    Stop();
    std::filesystem::remove(store);
}

TEST_F(SessionTest, MaxFramesBoundsTheWholeRun) {
    sim::RunOptions options = test::RunOptionsForTests();
    options.maxFrames = 10;
    ASSERT_TRUE(Restart(options));
    EXPECT_EQ(Run("frames 10\nframes 1\n"), 1);
    EXPECT_EQ(session->frame(), 10);
    EXPECT_EQ(err.str(), "t.txt:2: more than --max-frames 10 frames\n");
}

}  // namespace

namespace {

TEST_F(SessionTest, AStoreThatCannotBeOpenedStopsTheRunnerAndSendsTheWindowToOneInMemory) {
    // A folder where the file should be: no store opens there, whoever runs the test.
    const std::filesystem::path folder = TempPath("prefs_folder");
    std::filesystem::create_directories(folder);
    sim::RunOptions options = test::RunOptionsForTests();
    options.prefsPath = folder.string();
    std::string error;
    // The session from SetUp is dropped by hand because this test calls Start directly and not
    // through Restart.
    session.reset();
    EXPECT_FALSE(sim::Session::Start(options, error));
    EXPECT_EQ(error, folder.string() + ": cannot open the preference store: it is a folder, not a file");

    options.prefsFallback = true;
    session = sim::Session::Start(options, error);
    // The session itself is tested, since error still holds the text of the failed start above.
    ASSERT_TRUE(session) << error;
    EXPECT_EQ(session->prefsWarning(),
              "progress will not be kept: cannot open the preference store '" + folder.string() +
                  "' for writing: it is a folder, not a file; playing on a store that "
                  "lives only in this run");
    EXPECT_EQ(pf::Prefs::Current().Path(), ":memory:");
    // The game plays and saves as usual, into memory.
    ASSERT_EQ(Run("until MENU within 600\nexpect prefs._data.tutorial == false\n"), 0) << err.str();
    // The fallback must leave nothing behind at the path it could not open.
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    // A store that opens gives no warning.
    options.prefsPath = TempPath("fallback_ok.db").string();
    // The fallback is still switched on here, so the empty warning shows that it depends on the
    // open failing and not on the option.
    ASSERT_TRUE(Restart(options));
    EXPECT_EQ(session->prefsWarning(), "");
    // The store is detached before its file is removed below.
    Stop();
    std::filesystem::remove_all(folder);
    std::filesystem::remove(options.prefsPath);
}

}  // namespace
