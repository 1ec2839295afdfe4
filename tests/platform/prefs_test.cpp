/*
 * Runs the preference store mostly against real SQLite files in a temporary folder and checks what
 * a later open finds there. The fixture gives each test its own folder, a store path inside it and
 * a captured log, so a test can assert both the stored values and how much was logged. Helpers
 * write files behind the store's back, as raw bytes or through SQL, and CorruptCopies finds what
 * an open moved aside. The kill tests fork a writer that reports each finished save through a
 * pipe; the parent kills it, waits for its end and reopens the file. Later tests put several
 * copies on one file and cover the static facade and the default path.
 */
#include "platform/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"

namespace pf {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, because the iterator of a failed stream
// equals the end iterator at once.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates first, so an empty string leaves a file of length zero, which
// AnEmptyFileBecomesAStoreInPlace relies on.
void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Builds a SQLite file by hand, as another program (or an older or newer game) would.
void MakeDatabase(const fs::path& p, const char* sql) {
    sqlite3* db = nullptr;
    // A failing ASSERT leaves this helper alone: the failure is recorded, but the calling test
    // runs on.
    ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Looks at the folder itself, not below it, and returns the matches in no particular order. The
// folder must exist, or the iterator throws.
std::vector<fs::path> CorruptCopies(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) found.push_back(e.path());
    }
    return found;
}

class PrefStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so it needs a writable buffer, and the same
        // string then holds the real folder name.
        std::string pattern = (fs::path(::testing::TempDir()) / "prefsXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        path = (dir / "prefs.db").string();
        // The log is given a pointer to a member of the fixture, so TearDown has to detach it.
        // Stores local to a test body are closed before TearDown, so what they log on closing is
        // still captured and their files are closed before the folder goes.
        Log::SetCapture(&lines);
    }
    void TearDown() override {
        Log::SetCapture(nullptr);
        fs::remove_all(dir);
    }

    fs::path dir;
    std::string path;
    std::vector<std::string> lines;
};

TEST_F(PrefStoreTest, KindsAreSeparateAndReadingTheOtherKindAnswersTheDefault) {
    auto store = PrefStore::Open(":memory:");
    ASSERT_TRUE(store);
    store->SetInt("i", 7);
    store->SetString("s", "seven");
    store->SetString("empty", "");
    EXPECT_EQ(store->GetInt("i"), 7);
    // Asking for the wrong kind gives the caller's default; the integer 7 is not turned into text.
    EXPECT_EQ(store->GetString("i", "def"), "def");
    EXPECT_EQ(store->GetString("s"), "seven");
    EXPECT_EQ(store->GetInt("s", -1), -1);
    EXPECT_EQ(store->GetString("empty", "def"), "") << "an empty string is a value, not an absence";
    EXPECT_EQ(store->GetInt("absent", 5), 5);
    EXPECT_EQ(store->KindOf("i"), PrefKind::Int);
    EXPECT_EQ(store->KindOf("s"), PrefKind::String);
    EXPECT_EQ(store->KindOf("absent"), std::nullopt);

    store->SetString("i", "now text");
    EXPECT_EQ(store->GetInt("i", -1), -1) << "setting the other kind replaces the key";
    EXPECT_EQ(store->GetString("i"), "now text");

    store->DeleteKey("s");
    EXPECT_FALSE(store->HasKey("s"));
    // The indexes below need a fixed order. "empty" before "i" is order by key, although "i" was
    // the first one set.
    const std::vector<PrefEntry> entries = store->Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key, "empty");
    EXPECT_EQ(entries[1].key, "i");
    EXPECT_EQ(entries[1].kind, PrefKind::String);
    EXPECT_EQ(entries[1].stringValue, "now text");
    store->DeleteAll();
    EXPECT_TRUE(store->Entries().empty());
}

TEST_F(PrefStoreTest, SavedChangesDeletesAndClearsSurviveReopening) {
    {
        auto store = PrefStore::Open(path);
        ASSERT_TRUE(store);
        EXPECT_FALSE(store->HasUnsavedChanges());
        // The smallest 32-bit int, written as a subtraction because 2147483648 does not fit an
        // int.
        store->SetInt("a", -2147483647 - 1);
        // The explicit length of 8 keeps the embedded zero byte and the three letters after it;
        // without it the string would end after "with". Reading it back shows that the file keeps
        // the full length.
        store->SetString("b", std::string("with\0nul", 8));
        store->SetInt("c", 3);
        EXPECT_TRUE(store->HasUnsavedChanges());
        EXPECT_TRUE(store->Save());
        EXPECT_FALSE(store->HasUnsavedChanges());
    }
    {
        auto store = PrefStore::Open(path);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetInt("a"), -2147483647 - 1);
        EXPECT_EQ(store->GetString("b"), std::string("with\0nul", 8));
        EXPECT_EQ(store->GetInt("c"), 3);
        store->DeleteKey("c");
        // "a" was saved as an integer, so this also checks that a change of kind replaces the
        // stored row.
        store->SetString("a", "text now");
        // No Save: closing saves what is left.
    }
    {
        auto store = PrefStore::Open(path);
        ASSERT_TRUE(store);
        EXPECT_FALSE(store->HasKey("c"));
        EXPECT_EQ(store->GetString("a"), "text now");
        // The clear and the new key go into the same save, so their order counts: "d" must outlive
        // a DeleteAll made before it.
        store->DeleteAll();
        store->SetInt("d", 4);
        EXPECT_TRUE(store->Save());
    }
    auto store = PrefStore::Open(path);
    ASSERT_TRUE(store);
    const std::vector<PrefEntry> entries = store->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, "d");
    EXPECT_EQ(entries[0].intValue, 4);
    EXPECT_TRUE(CorruptCopies(dir).empty());
    // The message is evaluated only when the check fails, and then there is a line, so front() is
    // valid.
    EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(PrefStoreTest, UnusableFilesAreMovedAsideIntactAndAFreshStoreIsUsed) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"garbage bytes",
         [](const fs::path& p) { WriteFile(p, std::string(5000, '\x5a') + "not a database"); }},
        {"another program's database",
         [](const fs::path& p) {
             // A sound SQLite file, but its application_id is left at SQLite's default of 0.
             MakeDatabase(p, "CREATE TABLE scores(name, points); INSERT INTO scores VALUES(1,2);");
         }},
        {"our id but not our table",
         [](const fs::path& p) {
             // The id and version match those of the accepted database in
             // RowsOfUnknownFormAreSkippedWithAWarning; the columns of prefs are what differs.
             MakeDatabase(
                 p, "PRAGMA application_id = 1111773254; PRAGMA user_version = 1; CREATE TABLE prefs(x);");
         }},
        {"a damaged store",
         [](const fs::path& p) {
             {
                 // The inner block closes the store, which saves it, before the bytes are damaged.
                 // 200 values of 100 characters make at least 20000 bytes, so the offset written
                 // to below lies well inside the file.
                 auto store = PrefStore::Open(p.string());
                 for (int i = 0; i < 200; ++i) {
                     store->SetString("key" + std::to_string(i), std::string(100, 'v'));
                 }
             }
             // Opening for both reading and writing keeps the existing content; a plain output
             // stream would truncate the file.
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(4096 + 8);  // inside the table's first page, past its header
             f << std::string(300, '\xff');
         }},
        {"a newer format",
         [](const fs::path& p) {
             MakeDatabase(p,
                          "PRAGMA application_id = 1111773254; PRAGMA user_version = 2; CREATE TABLE t(x);");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, or the copy set aside by the previous case would
        // break the count of one below.
        fs::remove_all(dir);
        fs::create_directories(dir);
        lines.clear();
        c.make(path);
        // Taken after make and before Open, so the copy set aside can be compared byte for byte.
        // The log was cleared before make, so make itself must log nothing.
        const std::string original = ReadFile(path);

        auto store = PrefStore::Open(path);
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->Entries().empty());
        const std::vector<fs::path> aside = CorruptCopies(dir);
        ASSERT_EQ(aside.size(), 1u);
        // rfind with position 0 matches only at the start, so this is a test for a prefix.
        EXPECT_EQ(aside[0].filename().string().rfind("prefs.db.corrupt-", 0), 0u) << aside[0];
        EXPECT_TRUE(ReadFile(aside[0]) == original) << "the copy set aside differs from the file";
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("warning: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(aside[0].string()), std::string::npos) << lines[0];

        store->SetInt("fresh", 1);
        // Closing is what saves "fresh" here. The next open must accept the file, so the number of
        // copies set aside stays at one.
        store.reset();
        store = PrefStore::Open(path);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetInt("fresh"), 1) << "the fresh store at the old path is a working one";
        EXPECT_EQ(CorruptCopies(dir).size(), 1u);
    }
}

TEST_F(PrefStoreTest, RowsOfUnknownFormAreSkippedWithAWarning) {
    // Kind 0 is an integer and kind 1 a string. Of the five rows three are refused: text under
    // kind 0, 4294967296 (2^32, which cut to 32 bits would read as 0), and the unknown kind 7.
    // That leaves "good" and "name", and one warning covers all three.
    MakeDatabase(
        path,
        "PRAGMA application_id = 1111773254; PRAGMA user_version = 1;"
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;"
        "INSERT INTO prefs VALUES('good', 0, 5), ('text as int', 0, 'x'), ('too big', 0, 4294967296),"
        "('unknown kind', 7, 1), ('name', 1, 'ok');");
    auto store = PrefStore::Open(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->Entries().size(), 2u);
    EXPECT_EQ(store->GetInt("good"), 5);
    EXPECT_EQ(store->GetString("name"), "ok");
    EXPECT_FALSE(store->HasKey("too big"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ignored 3"), std::string::npos) << lines[0];
    EXPECT_TRUE(CorruptCopies(dir).empty());
}

TEST_F(PrefStoreTest, AnEmptyFileBecomesAStoreInPlace) {
    // SQLite takes a file of length zero for a new, empty database, so there is nothing to move
    // aside or warn about.
    WriteFile(path, "");
    auto store = PrefStore::Open(path);
    ASSERT_TRUE(store);
    EXPECT_TRUE(CorruptCopies(dir).empty());
    EXPECT_TRUE(lines.empty());
}

TEST_F(PrefStoreTest, APathThatCannotBeOpenedAnswersNullAndMovesNothing) {
    fs::create_directories(path);  // a folder where the file should be
    EXPECT_EQ(PrefStore::Open(path), nullptr);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_TRUE(CorruptCopies(dir).empty());
    // Must be an ASSERT, since back() on an empty vector is undefined. Just the last line has to
    // be the error; others may come before it.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("error: ", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find(path), std::string::npos) << lines.back();
}

// The child opens the store, runs body with a pipe to report on, and is killed by the parent.
template <class Body>
pid_t ForkWriter(const std::string& path, int& readEnd, Body body) {
    int fds[2];
    // On a failed pipe or fork the caller gets -1, which its ASSERT_GT(pid, 0) catches.
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        auto store = PrefStore::Open(path);
        if (store) body(*store, fds[1]);
        // Reached when the store did not open. _exit skips destructors and exit handlers, so the
        // child does not run on into the parent's test run.
        _exit(3);
    }
    // The parent must drop its copy of the write end. Otherwise a read after the child's death
    // would block forever instead of returning 0.
    close(fds[1]);
    readEnd = fds[0];
    return pid;
}

// SIGKILL cannot be caught, so the writer gets no chance to save or close. Waiting for its end
// means that its file locks are gone before the caller reopens the store.
void KillAndReap(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

TEST_F(PrefStoreTest, AValueSavedBeforeAKillIsThereAfterwards) {
    int fromChild = -1;
    const pid_t pid = ForkWriter(path, fromChild, [](PrefStore& store, int toParent) {
        store.SetInt("money", 4321);
        store.SetString("name", "saved");
        // Ending without a report closes the pipe, so the parent reads 0 bytes and fails with its
        // own message instead of hanging.
        if (!store.Save()) _exit(4);
        const char done = 'k';
        (void)!write(toParent, &done, 1);
        // Keeps the store open until the kill, so the value can only be there because of Save, not
        // because of a clean close.
        for (;;) pause();
    });
    ASSERT_GT(pid, 0);
    char got = 0;
    const ssize_t n = read(fromChild, &got, 1);
    // The child is killed before the result is asserted, so a failure leaves no process behind.
    KillAndReap(pid);
    close(fromChild);
    ASSERT_EQ(n, 1) << "the writer did not report its save";

    auto store = PrefStore::Open(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("money"), 4321);
    EXPECT_EQ(store->GetString("name"), "saved");
}

TEST_F(PrefStoreTest, AKillDuringAStreamOfSavesLeavesAWholeLastSave) {
    // Each save writes a counter and a text derived from it in one transaction; whatever the moment of
    // the kill, the file opens and holds one whole save no older than the last one reported.
    for (int killAfter : {1, 4, 17, 60}) {
        SCOPED_TRACE(killAfter);
        int fromChild = -1;
        const pid_t pid = ForkWriter(path, fromChild, [](PrefStore& store, int toParent) {
            // The file is kept between rounds, so each writer goes on from the counter the last
            // one left, and the first starts at 1.
            for (int i = store.GetInt("n") + 1;; ++i) {
                store.SetInt("n", i);
                // The text follows from the counter: 27 gives 527 times 'b', since 27 % 26 is 1. A
                // counter from one save beside a text from another would show as a mismatch.
                store.SetString("text", std::string(size_t(500 + i % 700), char('a' + i % 26)));
                if (!store.Save()) _exit(4);
                (void)!write(toParent, &i, sizeof i);
            }
        });
        ASSERT_GT(pid, 0);
        int last = 0;
        // After this loop last holds the newest report read. The writer may have committed more
        // before the kill, so the file may be ahead of it but not behind.
        for (int k = 0; k < killAfter; ++k)
            ASSERT_EQ(read(fromChild, &last, sizeof last), ssize_t(sizeof last));
        KillAndReap(pid);
        close(fromChild);

        auto store = PrefStore::Open(path);
        ASSERT_TRUE(store);
        const int n = store->GetInt("n");
        EXPECT_GE(n, last);
        EXPECT_EQ(store->GetString("text"), std::string(size_t(500 + n % 700), char('a' + n % 26)));
    }
    EXPECT_TRUE(CorruptCopies(dir).empty());
    EXPECT_TRUE(lines.empty()) << lines.front();
}

// Two copies of the game on one file: each save takes in what the other committed since, so neither writes
// the other's progress over with a stale copy.
int Sum(const int* base, int theirs, int mine) {
    // Adds both sides' changes to the common base: from 100, theirs at 150 and mine at 70 give 150
    // + 70 - 100 = 120. Without a base it counts as 0 and the two values are added.
    return theirs + mine - (base != nullptr ? *base : 0);
}
// Ignores the base and shows the argument order in the result: "a+b" means that "a" was already
// committed and "b" is being saved.
std::string Joined(const std::string*, std::string_view theirs, std::string_view mine) {
    return std::string(theirs) + "+" + std::string(mine);
}

TEST_F(PrefStoreTest, ASaveTakesInWhatAnotherCopyCommittedAndMergesWhatBothChanged) {
    {
        auto first = PrefStore::Open(path);
        ASSERT_TRUE(first);
        first->SetInt("coins", 100);
        first->SetInt("plain", 1);
        first->SetString("text", "old");
        first->SetInt("gone", 7);
        ASSERT_TRUE(first->Save());
    }
    // Both are opened before either changes anything, so they share the same base, coins at 100.
    auto a = PrefStore::Open(path);
    auto b = PrefStore::Open(path);
    ASSERT_TRUE(a && b);
    for (PrefStore* s : {a.get(), b.get()}) {
        // The rule is given "coin" while the key is "coins", and the merged 120 expected below
        // depends on the rule applying to it.
        s->MergeInts("coin", Sum);
        s->MergeText("text", Joined);
    }
    a->SetInt("coins", 150);  // earned 50
    a->SetInt("plain", 2);
    a->SetString("text", "a");
    a->SetInt("onlyA", 1);
    a->DeleteKey("gone");
    ASSERT_TRUE(a->Save());
    EXPECT_EQ(a->mergeCount(), 0u) << "nothing of another copy's to take in";

    b->SetInt("coins", 70);  // spent 30 of what it last saw
    b->SetInt("plain", 3);   // no merge rule: the later save wins
    b->SetString("text", "b");
    ASSERT_TRUE(b->Save());
    // Both coins and text are merged in this save, yet the count is 1: it counts saves that took
    // something in, not keys.
    EXPECT_EQ(b->mergeCount(), 1u);
    const struct {
        const char* key;
        std::optional<int> intValue;
        const char* text;
    } want[] = {
        {"coins", 120, nullptr}, {"plain", 3, nullptr},           {"text", std::nullopt, "a+b"},
        {"onlyA", 1, nullptr},   {"gone", std::nullopt, nullptr},
    };
    // A row with a number expects an integer, one with text a string, and one with neither expects
    // the key to be absent, as for "gone", which b still had when it opened.
    auto holds = [&](const PrefStore& s, const char* who) {
        for (const auto& w : want) {
            SCOPED_TRACE(std::string(who) + " " + w.key);
            if (w.intValue) {
                EXPECT_EQ(s.GetInt(w.key, -1), *w.intValue);
            } else if (w.text != nullptr) {
                EXPECT_EQ(s.GetString(w.key), w.text);
            } else {
                EXPECT_FALSE(s.HasKey(w.key));
            }
        }
    };
    holds(*b, "the saving copy");
    b.reset();
    holds(*PrefStore::Open(path), "the file");

    // The next save of the other copy starts from what is there now: nothing is merged twice.
    a->SetInt("plain", 4);
    ASSERT_TRUE(a->Save());
    // Copy a has not touched coins since its own save, so it takes b's 120 as it is. A second
    // merge would show in the text, for example as "a+b+a".
    EXPECT_EQ(a->GetInt("coins"), 120);
    EXPECT_EQ(a->GetString("text"), "a+b");
    a.reset();
    EXPECT_EQ(PrefStore::Open(path)->GetInt("coins"), 120);
    EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(PrefStoreTest, CopiesOpeningOneNewStoreAtOnceAllGetItWhole) {
    // Each round: several processes wait at one pipe, then all open the same new path at once and save a
    // key of their own. None may fail, find another program's database, or move the file aside.
    constexpr int kCopies = 6, kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        fs::remove(path);
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> pids;
        for (int c = 0; c < kCopies; ++c) {
            const pid_t pid = fork();
            if (pid == 0) {
                // Each child must close its inherited write end. The read below returns 0 only
                // once no process holds one, so a single open copy would keep them all waiting.
                close(go[1]);
                char byte;
                if (read(go[0], &byte, 1) != 0) _exit(5);  // the parent closes it: everyone starts
                // The child's copy of the fixture's lines is invisible to the parent, so it
                // captures its own log and reports through stderr and the exit status.
                std::vector<std::string> childLines;
                Log::SetCapture(&childLines);
                auto store = PrefStore::Open(path);
                int status = 0;
                if (!store) {
                    status = 3;
                } else {
                    store->SetInt("copy" + std::to_string(c), 1);
                    if (!store->Save()) status = 4;
                    // Closed by hand because _exit runs no destructors, and before the loop below
                    // so that messages from closing are printed too.
                    store.reset();
                }
                for (const std::string& l : childLines) std::fprintf(stderr, "copy %d: %s\n", c, l.c_str());
                // Status 3 is a failed open, 4 a failed save, 5 an unexpected result from the
                // starting pipe, and 6 means that all worked but something was logged.
                _exit(status != 0 ? status : childLines.empty() ? 0 : 6);
            }
            pids.push_back(pid);
        }
        close(go[0]);
        close(go[1]);
        for (pid_t pid : pids) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "a copy ended with " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }
        auto store = PrefStore::Open(path);
        ASSERT_TRUE(store);
        // Each copy wrote a key of its own, so a save that put a stale view over the file would
        // lose another copy's key here.
        for (int c = 0; c < kCopies; ++c) EXPECT_EQ(store->GetInt("copy" + std::to_string(c)), 1) << c;
        ASSERT_TRUE(CorruptCopies(dir).empty());
    }
}

TEST_F(PrefStoreTest, TheFacadeServesAnInMemoryStoreUntilOneIsBound) {
    // The facade is shared by the whole process, so the test first replaces whatever store is
    // bound with an empty one in memory.
    Prefs::Use(nullptr);
    Prefs::SetInt("x", 1);
    EXPECT_EQ(Prefs::GetInt("x"), 1);
    EXPECT_EQ(Prefs::Current().Path(), ":memory:");

    Prefs::Use(PrefStore::Open(path));
    EXPECT_FALSE(Prefs::HasKey("x")) << "binding a store replaces the in-memory one";
    Prefs::SetString("y", "kept");
    Prefs::Use(nullptr);  // replacing a store saves it
    EXPECT_FALSE(Prefs::HasKey("y"));
    EXPECT_EQ(PrefStore::Open(path)->GetString("y"), "kept");
}

TEST_F(PrefStoreTest, DefaultPathFollowsTheEnvironment) {
    // The order must match the values array in the loop below, which is paired with it by index.
    const char* names[] = {"BEAMDUO_PREFS", "XDG_DATA_HOME", "HOME"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names) {
        const char* v = std::getenv(name);
        // Copied into a string because setenv may invalidate the pointer from getenv. The optional
        // keeps an unset variable apart from one set to nothing, so the end of the test can
        // restore either.
        saved.push_back(v != nullptr ? std::optional<std::string>(v) : std::nullopt);
    }
    const std::string xdg = (dir / "xdg").string(), home = (dir / "home").string();
    struct Case {
        const char* prefs;
        const char* xdgHome;
        const char* homeDir;
        std::string expected;
    } cases[] = {
        {"/elsewhere/p.db", xdg.c_str(), home.c_str(), "/elsewhere/p.db"},
        {nullptr, xdg.c_str(), home.c_str(), xdg + "/beamduo/prefs.db"},
        {"", "relative/ignored", home.c_str(), home + "/.local/share/beamduo/prefs.db"},
        {nullptr, nullptr, nullptr, ":memory:"},
    };
    // The cases go down the order of choice: an explicit path wins, then XDG_DATA_HOME, then HOME.
    // The third shows that an empty explicit path counts as unset and a relative XDG_DATA_HOME is
    // passed over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const char* values[] = {c.prefs, c.xdgHome, c.homeDir};
        for (int i = 0; i < 3; ++i) {
            if (values[i] != nullptr) {
                setenv(names[i], values[i], 1);
            } else {
                unsetenv(names[i]);
            }
        }
        std::string why;
        const std::string got = DefaultPrefsPath(&why);
        EXPECT_EQ(got, c.expected);
        // Only a store in memory needs a reason, for the player.
        EXPECT_EQ(why, got == ":memory:" ? "neither XDG_DATA_HOME nor HOME is set" : "");
        // A folder is expected to exist only for a path derived from XDG_DATA_HOME or HOME; one
        // given explicitly is not checked for it.
        if (got != ":memory:" && (c.prefs == nullptr || *c.prefs == '\0')) {
            EXPECT_TRUE(fs::is_directory(fs::path(got).parent_path()));
        }
    }
    // The checks above are EXPECTs, so a failed one still reaches this loop and later tests get
    // their environment back.
    for (int i = 0; i < 3; ++i) {
        if (saved[size_t(i)]) {
            setenv(names[i], saved[size_t(i)]->c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
}

}  // namespace
}  // namespace pf
