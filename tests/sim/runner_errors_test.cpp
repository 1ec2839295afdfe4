// The headless runner's refusals, as a user meets them: the real `beamduo-sim` (built beside this test) runs
// with bad options, scripts and stores, and must stop with status 2 and say why, or run and show what the
// log says from the very start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/shell.h"
#include "common/skip.h"

namespace {

namespace fs = std::filesystem;

using test::Outcome;
using test::Quote;

// Runs the real runner as a child process through a shell and judges it by its exit code and by
// text found in its captured output. For each test, SetUp locates the program and makes an empty
// scratch folder, and TearDown deletes that folder. Write puts a script or store into the folder
// and returns its path, Sim builds the command line, and ExpectEach does this for a table of
// cases. Arguments reach the shell as written, so a path must go through Quote first. Some tests
// run the program once beforehand to make a store or replay that later runs depend on.
class RunnerErrorsTest : public testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        // If the link cannot be read, the path comes back empty and the name turns relative to the
        // working directory, so the assertion below normally reports it instead of an exception.
        program_ = fs::read_symlink("/proc/self/exe", ec).parent_path() / "beamduo-sim";
        ASSERT_TRUE(fs::exists(program_)) << "the runner is not built beside this test";
        // The process id keeps test processes running side by side out of each other's folder.
        // Tests within one process share the name, hence the wipe before the folder is made.
        dir_ = fs::temp_directory_path() / ("beamduo_runner_errors_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // TearDown also runs when SetUp stopped at its assertion, and dir_ is still empty then.
        // The error code keeps a failed clean-up from throwing.
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    fs::path Write(const std::string& name, const std::string& bytes) const {
        const fs::path p = dir_ / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a child process opens the file. Binary mode keeps the bytes exact, and a second
        // write under the same name replaces the first.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Only the program's path is quoted here; `args` is pasted in as shell text, so callers quote
    // their own paths.
    Outcome Sim(const std::string& args) const { return test::Shell(Quote(program_.string()) + " " + args); }

    // A run of the runner with `args` that must end with `exitCode` and say `said`.
    struct Case {
        const char* what;
        std::string args;
        int exitCode;
        // A part of the output that must appear, not the whole of it, so a case can leave out the
        // variable pieces.
        std::string said;
    };
    // Uses EXPECT rather than ASSERT, so one failing case does not hide those after it; the trace
    // names the case.
    void ExpectEach(const std::vector<Case>& cases) const {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const Outcome run = Sim(c.args);
            EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
            EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        }
    }

    fs::path program_, dir_;
};

TEST_F(RunnerErrorsTest, BadOptionsAndScriptsStopWithStatusTwoAndSayWhy) {
    const fs::path folder = dir_ / "a_folder";
    fs::create_directories(folder);
    const std::string oneFrame = Quote(Write("one.txt", "frames 1\n").string());
    // The seed limit is tested on both sides: 18446744073709551615, which is 2^64 - 1, runs, and
    // one more is refused. In the byte-order mark case the literal is split after \xBF because a
    // hex escape takes in as many hex digits as follow, and the "f" of "frames" is one.
    ExpectEach({
        {"a script that is a folder", Quote(folder.string()), 2,
         folder.string() + ": is a folder, not a script"},
        {"a negative seed", "--seed -1 " + oneFrame, 2,
         "--seed: '-1' is not a whole number from 0 to 18446744073709551615"},
        {"a seed past 64 bits", "--seed 18446744073709551616 " + oneFrame, 2,
         "--seed: '18446744073709551616' is not a whole number from 0 to 18446744073709551615"},
        {"a seed that is no number", "--seed 12abc " + oneFrame, 2, "is not a whole number"},
        {"the largest seed", "--seed 18446744073709551615 " + oneFrame, 0, "ran 1 frames"},
        {"a skill nobody has", "--autoplay --skill pro", 2, "--skill: pro not in {casual,expert,novice}"},
        {"a skill by its number", "--autoplay --skill 1", 2, "--skill: 1 not in {casual,expert,novice}"},
        {"a skill with no autoplay", "--skill casual " + oneFrame, 2, "--skill requires --autoplay"},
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
    });
}

TEST_F(RunnerErrorsTest, AnOutputThatIsTheSameFileAsAnInputIsRefusedBeforeAnythingIsWritten) {
    const std::string script = Quote(Write("s.txt", "frames 1\n").string());
    // Makes the store that the links below point at; without the file, create_hard_link would
    // throw.
    ASSERT_EQ(Sim("--prefs " + Quote((dir_ / "st.db").string()) + " " + script).exitCode, 0);
    // Makes a valid replay for the case that plays one and traces over it.
    ASSERT_EQ(Sim("--record " + Quote((dir_ / "r.replay").string()) + " " + script).exitCode, 0);
    // A hard link is a second name for the same file, with nothing in its path to show it, so
    // comparing paths alone would miss it.
    fs::create_hard_link(dir_ / "st.db", dir_ / "hard.db");
    fs::create_symlink(dir_ / "st.db", dir_ / "soft.db");
    // The folder has to exist for "sub/../st.db" to resolve, since the system looks up "sub"
    // before going back up.
    fs::create_directories(dir_ / "sub");
    fs::create_directories(dir_ / "content");
    // Quotes for the shell; the expected messages are built from the bare path instead.
    auto at = [&](const char* name) { return Quote((dir_ / name).string()); };
    const std::string store = "--prefs " + at("st.db") + " ";
    // Hides the fixture's Case within this test. It has no exit code because each refusal here
    // must end with 2.
    struct Case {
        const char* what;
        std::string args;
        std::string said;
    } cases[] = {
        {"a replay over the store", store + "--record " + at("st.db") + " " + script,
         "--record '" + (dir_ / "st.db").string() + "' is the same file as --prefs"},
        {"the store spelled another way", store + "--record " + at("sub/../st.db") + " " + script,
         "is the same file as --prefs"},
        {"a hard link to the store", store + "--trace " + at("hard.db") + " " + script,
         "is the same file as --prefs"},
        {"a symbolic link to the store", store + "--trace " + at("soft.db") + " " + script,
         "is the same file as --prefs"},
        {"the store's log", store + "--trace " + at("st.db-wal") + " " + script,
         "is the same file as --prefs"},
        {"a store not made yet", "--prefs " + at("new.db") + " --record " + at("new.db") + " " + script,
         "is the same file as --prefs"},
        {"the script", "--trace " + at("s.txt") + " " + script, "is the same file as the script"},
        {"the replay played", "--replay " + at("r.replay") + " --trace " + at("r.replay"),
         "is the same file as --replay"},
        {"two outputs", "--trace " + at("t.txt") + " --record " + at("t.txt") + " " + script,
         "is the same file as --trace"},
        {"the content folder", "--assets " + at("content") + " --trace " + at("content/t.txt") + " " + script,
         "lies in the content folder"},
    };
    // A file that cannot be opened reads as an empty string, so a deleted store or replay shows up
    // as a difference from its saved bytes.
    auto bytes = [&](const char* name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // Taken after the two preparing runs and before the first refusal, so each case is compared
    // with the same starting state.
    const std::string storeBytes = bytes("st.db"), replayBytes = bytes("r.replay");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = Sim(c.args);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_EQ(bytes("st.db"), storeBytes);
        EXPECT_EQ(bytes("r.replay"), replayBytes);
        EXPECT_EQ(bytes("s.txt"), "frames 1\n");
        // This file and the three below do not exist beforehand. Finding one would mean that the
        // run opened an output or the store before it refused.
        EXPECT_FALSE(fs::exists(dir_ / "st.db-wal"));
        EXPECT_FALSE(fs::exists(dir_ / "new.db"));
        EXPECT_FALSE(fs::exists(dir_ / "t.txt"));
        EXPECT_FALSE(fs::exists(dir_ / "content" / "t.txt"));
    }
}

TEST_F(RunnerErrorsTest, AWriteThatFailsEndsTheRunNamingTheFileAndWhy) {
    // /dev/full takes the open and refuses every write, as a full disk does.
    if (!fs::exists("/dev/full")) BEAMDUO_SKIP_WITHOUT("/dev/full") << "it stands for a full disk";
    const std::string script = Quote(Write("s.txt", "seconds 2\n").string());
    // Recorded to an ordinary file first, because the last case needs a complete replay to play
    // while its trace fails.
    ASSERT_EQ(Sim("--record " + Quote((dir_ / "r.replay").string()) + " " + script).exitCode, 0);
    // The exit codes differ on purpose: a trace that cannot be written ends with 1, a replay that
    // cannot be written with 2.
    ExpectEach({
        {"the trace, at its first lines", "--trace /dev/full " + script, 1,
         "/dev/full: cannot write the trace: No space left on device"},
        {"the replay, at its start", "--record /dev/full " + script, 2,
         "/dev/full: cannot write the replay: No space left on device"},
        {"the autoplay's replay", "--record /dev/full --autoplay --levels 1", 2,
         "/dev/full: cannot write the replay: No space left on device"},
        {"a replay's trace", "--replay " + Quote((dir_ / "r.replay").string()) + " --trace /dev/full", 1,
         "/dev/full: cannot write the trace: No space left on device"},
    });
}

// Conditions joined by "and" and "or" on the running game: "and" binds closer, a failure names the first
// comparison that failed in the first alternative, and an `until` waits for the whole condition.
TEST_F(RunnerErrorsTest, ConditionsJoinedByAndAndOrHoldAsWritten) {
    // Each script first runs two frames, so `frame` is 2 and `timeScale` is 1 when the condition
    // is read. In "frame == 2 or frame == 3 and timeScale == 0", "and" binding closer gives true
    // or (false and false), which holds; reading left to right would give (true or false) and
    // false, which fails. With "frame >= 5 and frame >= 7" the wait must end at 7, not 5.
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
        const Outcome run =
            Sim(Quote(Write("and_or.txt", std::string("frames 2\n") + c.script + "\n").string()));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    }
}

TEST_F(RunnerErrorsTest, ThePlayerIsToldOfAStoreMovedAsideAndOfSavesThatFail) {
    const std::string script = Quote(Write("s.txt", "frames 1\n").string());
    // Plain text in place of a store. The run must still succeed, and the message must name the
    // copy that was kept; the end of the copy's name is left unchecked.
    const fs::path damaged = Write("damaged.db", "not a store at all");
    const Outcome moved = Sim("--prefs " + Quote(damaged.string()) + " " + script);
    EXPECT_EQ(moved.exitCode, 0) << moved.output;
    EXPECT_NE(moved.output.find("beamduo-sim: YOUR SAVED GAME COULD NOT BE READ: '" + damaged.string() +
                                "' is not a usable store (file is not a database); it is kept as '" +
                                damaged.string() + ".corrupt-"),
              std::string::npos)
        << moved.output;

    // A file-size limit stands for a disk that fills up as the store's log grows: each switch of a
    // setting saves, and soon the saves are refused.
    std::string toggles = "until MENU within 600\nclick UIMenu.settings\nuntil SETTINGS\n";
    // Forty switches write far more than one save would, so the limit is met part of the way
    // through, after the store has opened normally.
    for (int i = 0; i < 40; ++i) toggles += "click UISettings.toggleData[1]\nframes 2\n";
    const std::string store = Quote((dir_ / "small.db").string());
    // Going past a file-size limit raises XFSZ, which would kill the program. An ignored signal
    // stays ignored across exec, so the write fails with an error the program can report. Exec
    // also makes the exit status the program's own. The script is written by the test process,
    // outside the limit.
    const Outcome full =
        test::Shell("trap '' XFSZ; ulimit -f 64; exec " + Quote(program_.string()) + " --prefs " + store +
                    " " + Quote(Write("toggles.txt", toggles).string()));
    EXPECT_EQ(full.exitCode, 1) << full.output;
    EXPECT_NE(full.output.find("beamduo-sim: PROGRESS COULD NOT BE SAVED: cannot save to '" +
                               (dir_ / "small.db").string() + "'"),
              std::string::npos)
        << full.output;
    // The number before this text is not checked, since it depends on how many saves fit under the
    // limit.
    EXPECT_NE(full.output.find(" saves of progress failed ("), std::string::npos) << full.output;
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
    // The cast matters where char is signed: a byte of 0x80 or more would be negative and wrongly
    // count as a control byte.
    for (char c : run.output) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    // Leaves room for the script's path and the 200 echoed characters, but not for the 5000 in the
    // line.
    EXPECT_LT(run.output.size(), 400u);

    // The same at run time: a failed expectation with such a string in it.
    const Outcome failed =
        Sim(Quote(Write("expect.txt", "frames 1\nexpect state == \"\x1b[2J" + std::string(5000, 'z') + "\"\n")
                      .string()));
    // The script parses, so this is a failed expectation with status 1, unlike the unknown command
    // above, which gives 2.
    EXPECT_EQ(failed.exitCode, 1) << failed.output.substr(0, 400);
    // Echoed from the condition on: `state == "`, the escaped byte and "[2J" are 14 characters.
    EXPECT_NE(failed.output.find("expect state == \"\\x1B[2J" + std::string(186, 'z') + "...: failed"),
              std::string::npos)
        << failed.output.substr(0, 400);
    for (char c : failed.output) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);

    // A path a megabyte long, which the failure names as well as the line.
    const Outcome longPath = Sim(Quote(
        Write("path.txt", "frames 1\nexpect camera." + std::string(1 << 20, 'p') + " == 1\n").string()));
    EXPECT_EQ(longPath.exitCode, 1) << longPath.output.substr(0, 400);
    // The named path has its own limit of 200 characters: "camera." is 7, so 193 of the p follow.
    EXPECT_NE(longPath.output.find(": failed, camera." + std::string(193, 'p') + "... is missing"),
              std::string::npos)
        << longPath.output.substr(0, 600);
    // Two cut echoes and the script's path fit in this; the megabyte path does not.
    EXPECT_LT(longPath.output.size(), 1000u);
}

TEST_F(RunnerErrorsTest, TheLogShowsWhatTheStoreAndTheRecordSayOnOpening) {
    // Not a store at all: the store moves it aside as it opens, before the game starts.
    const fs::path store = Write("prefs.db", std::string(4096, 'x'));
    const Outcome moved =
        Sim("--log --prefs " + Quote(store.string()) + " " + Quote(Write("one.txt", "frames 1\n").string()));
    EXPECT_EQ(moved.exitCode, 0) << moved.output;
    // This is the log's wording, shown with --log; the message to the player is worded differently
    // and is checked in an earlier test.
    EXPECT_NE(moved.output.find("warning: prefs: '" + store.string() + "' is not a usable preference store"),
              std::string::npos)
        << moved.output;

    // A record out of its ranges is mended at start-up, each field said with its old value.
    const Outcome mended =
        Sim("--log --set-pref '_data=\"{\\\"money\\\":-500,\\\"level\\\":-7,\\\"boySkinUsed\\\":99}\"' " +
            Quote(Write("menu.txt", "until MENU within 600\n").string()));
    // Bad values do not stop the run. The record is passed as a quoted string holding JSON; the
    // shell's single quotes keep its backslashes for the program to read.
    EXPECT_EQ(mended.exitCode, 0) << mended.output;
    // A value out of range is not always moved to the nearest end: boySkinUsed 99, above 0 to 2,
    // becomes 0 and not 2. Money -500 becomes 0 and level -7 becomes 1, the low ends of their
    // ranges.
    for (const char* line : {"warning: UserData: the stored money was -500, out of 0 to 2147483647; now 0",
                             "warning: UserData: the stored level was -7, out of 1 to 2147483647; now 1",
                             "warning: UserData: the stored boySkinUsed was 99, out of 0 to 2; now 0"})
        EXPECT_NE(mended.output.find(line), std::string::npos) << line << "\n" << mended.output;
}

}  // namespace
