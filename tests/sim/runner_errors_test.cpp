// The headless runner's refusals, as a user meets them: the real `beamduo-sim` (built beside this test) runs
// with bad options, scripts and stores, and must stop with status 2 and say why, or run and show what the
// log says from the very start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/shell.h"

namespace {

namespace fs = std::filesystem;

using test::Outcome;
using test::Quote;

class RunnerErrorsTest : public testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        program_ = fs::read_symlink("/proc/self/exe", ec).parent_path() / "beamduo-sim";
        ASSERT_TRUE(fs::exists(program_)) << "the runner is not built beside this test";
        dir_ = fs::temp_directory_path() / ("beamduo_runner_errors_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    fs::path Write(const std::string& name, const std::string& bytes) const {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    Outcome Sim(const std::string& args) const { return test::Shell(Quote(program_.string()) + " " + args); }

    fs::path program_, dir_;
};

TEST_F(RunnerErrorsTest, BadOptionsAndScriptsStopWithStatusTwoAndSayWhy) {
    const fs::path folder = dir_ / "a_folder";
    fs::create_directories(folder);
    const std::string oneFrame = Quote(Write("one.txt", "frames 1\n").string());
    struct Case {
        const char* what;
        std::string args;
        int exitCode;
        std::string said;
    } cases[] = {
        {"a script that is a folder", Quote(folder.string()), 2,
         folder.string() + ": is a folder, not a script"},
        {"a negative seed", "--seed -1 " + oneFrame, 2,
         "--seed: '-1' is not a whole number from 0 to 18446744073709551615"},
        {"a seed past 64 bits", "--seed 18446744073709551616 " + oneFrame, 2,
         "--seed: '18446744073709551616' is not a whole number from 0 to 18446744073709551615"},
        {"a seed that is no number", "--seed 12abc " + oneFrame, 2, "is not a whole number"},
        {"the largest seed", "--seed 18446744073709551615 " + oneFrame, 0, "ran 1 frames"},
        {"a store path that is a folder", "--prefs " + Quote(folder.string()) + " " + oneFrame, 2,
         folder.string() + ": cannot open the preference store: it is a folder, not a file"},
        {"a store in a folder that does not exist", "--prefs " + Quote((dir_ / "none" / "p.db").string()), 2,
         "cannot open the preference store: the folder '" + (dir_ / "none").string() + "' does not exist"},
        {"a script that starts with a byte-order mark",
         Quote(Write("bom.txt",
                     "\xEF\xBB\xBF"
                     "frames 2\nexpect frame == 2\n")
                   .string()),
         0, "ran 2 frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = Sim(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    }
}

// Conditions joined by "and" and "or" on the running game: "and" binds closer, a failure names the first
// comparison that failed in the first alternative, and an `until` waits for the whole condition.
TEST_F(RunnerErrorsTest, ConditionsJoinedByAndAndOrHoldAsWritten) {
    struct Case {
        const char* script;
        int exitCode;
        std::string said;
    } cases[] = {
        {"expect frame == 2 and timeScale == 1", 0, "ran 2 frames"},
        {"expect frame == 2 and timeScale == 0", 1, "failed, timeScale is 1"},
        {"expect frame == 3 or timeScale == 1", 0, "ran 2 frames"},
        {"expect frame == 3 or timeScale == 0", 1, "failed, frame is 2"},
        {"expect frame == 3 and timeScale == 1 or frame == 2 and timeScale == 1", 0, "ran 2 frames"},
        {"expect frame == 2 or frame == 3 and timeScale == 0", 0, "ran 2 frames"},
        {"until frame >= 5 and frame >= 7 within 10", 0, "ran 7 frames"},
        {"until frame >= 50 or frame == 6 within 10", 0, "ran 6 frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Outcome run = Sim(Quote(Write("and_or.txt", std::string("frames 2\n") + c.script + "\n").string()));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    }
}

TEST_F(RunnerErrorsTest, AScriptErrorEchoesTwoHundredCharactersOfTheLineWithControlBytesEscaped) {
    // A line that would clear the terminal and colour it, and goes on far too long.
    const std::string line = "frames 1\nfoo\x01\x1b[31m" + std::string(5000, 'y') + "\n";
    const Outcome run = Sim(Quote(Write("control.txt", line).string()));
    EXPECT_EQ(run.exitCode, 2) << run.output;
    // "foo", two escaped bytes and "[31m" are 9 characters: 191 of the y follow, then the cut.
    const std::string echoed =
        "control.txt:2: unknown command 'foo\\x01\\x1B[31m" + std::string(191, 'y') + "...'";
    EXPECT_NE(run.output.find(echoed), std::string::npos) << run.output.substr(0, 400);
    for (char c : run.output) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    EXPECT_LT(run.output.size(), 400u);

    // The same at run time: a failed expectation with such a string in it.
    const Outcome failed =
        Sim(Quote(Write("expect.txt", "frames 1\nexpect state == \"\x1b[2J" + std::string(5000, 'z') + "\"\n")
                      .string()));
    EXPECT_EQ(failed.exitCode, 1) << failed.output.substr(0, 400);
    // Echoed from the condition on: `state == "`, the escaped byte and "[2J" are 14 characters.
    EXPECT_NE(failed.output.find("expect state == \"\\x1B[2J" + std::string(186, 'z') + "...: failed"),
              std::string::npos)
        << failed.output.substr(0, 400);
    for (char c : failed.output) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

TEST_F(RunnerErrorsTest, TheLogShowsWhatTheStoreAndTheRecordSayOnOpening) {
    // Not a store at all: the store moves it aside as it opens, before the game starts.
    const fs::path store = Write("prefs.db", std::string(4096, 'x'));
    const Outcome moved =
        Sim("--log --prefs " + Quote(store.string()) + " " + Quote(Write("one.txt", "frames 1\n").string()));
    EXPECT_EQ(moved.exitCode, 0) << moved.output;
    EXPECT_NE(moved.output.find("warning: prefs: '" + store.string() + "' is not a usable preference store"),
              std::string::npos)
        << moved.output;

    // A record out of its ranges is mended at start-up, each field said with its old value.
    const Outcome mended =
        Sim("--log --set-pref '_data=\"{\\\"money\\\":-500,\\\"level\\\":-7,\\\"boySkinUsed\\\":99}\"' " +
            Quote(Write("menu.txt", "until MENU within 600\n").string()));
    EXPECT_EQ(mended.exitCode, 0) << mended.output;
    for (const char* line : {"warning: UserData: the stored money was -500, out of 0 to 2147483647; now 0",
                             "warning: UserData: the stored level was -7, out of 1 to 2147483647; now 1",
                             "warning: UserData: the stored boySkinUsed was 99, out of 0 to 2; now 0"})
        EXPECT_NE(mended.output.find(line), std::string::npos) << line << "\n" << mended.output;
}

}  // namespace
