// Replays: a recorded game plays again frame for frame; a file that cannot be played, or a game that drifts
// from its recording, is refused naming the line or the frame and field.
#include "session/replay.h"
#include "platform/engine.h"
#include "platform/input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "session/session.h"

namespace {

namespace fs = std::filesystem;

// Reads bytes as they are, without newline translation. A file that cannot be opened gives an
// empty string and no error, so callers that compare two files must also check that one is not
// empty.
std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
void WriteAll(const fs::path& p, const std::string& text) {
    // The stream is a temporary, closed at the end of the statement, so the text is complete on
    // disk when the function returns. An older file of that name is replaced.
    std::ofstream(p, std::ios::binary) << text;
}

// A game with presses, a held stick, key presses and an uneven frame time: through the menu into a level.
constexpr const char* kGame = R"(until MENU within 600
click UIMenu.play
until CHOOSECHARACTER
pick girl
click UIChooseCharacter.play
until INGAME
stick 1 0.5
seconds 1.5
key B
stick -0.3 -1
seconds 1
)";

// Records one game for the whole suite and keeps its text in memory. The tests play that text back
// as it is or with a small edit, so none of them needs a recording of its own.
class ReplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder.
        dir_ = new fs::path(fs::temp_directory_path() / ("beamduo_replay_" + std::to_string(getpid())));
        fs::create_directories(*dir_);
        sim::RunOptions o = Base();
        o.recordPath = (*dir_ / "game.replay").string();
        o.tracePath = (*dir_ / "recorded.trace").string();
        o.seed = 7;
        // A start that differs from the defaults in record and seed. Play passes neither of them,
        // so a replay can match only if the file carries them.
        o.setPrefs = {R"(_data="{\"money\":250,\"level\":2}")"};
        std::string error;
        auto session = sim::Session::Start(o, error);
        ASSERT_TRUE(session) << error;
        auto script = sim::ParseScript(kGame, "game.txt", error);
        ASSERT_TRUE(script) << error;
        std::ostringstream out, err;
        ASSERT_EQ(sim::RunScript(*session, *script, {}, out, err), 0) << err.str();
        // One frame of another length, as a window's frames are.
        session->Advance(0.031f);
        // Advance and FrameStepped are called by hand in place of StepFrame, which takes no length
        // and so could not give this frame its 0.031 s.
        session->FrameStepped();
        // Must be read before the session goes. It counts the uneven frame too, and the tests look
        // for it in the last hash and the end line.
        frames_ = session->frame();
        // The recording is finished when the session is destroyed, so the file is read only after
        // this. Earlier it could lack its last frames, their hash and the end line.
        session.reset();
        recorded_ = new std::string(ReadAll(*dir_ / "game.replay"));
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        // The overload with an error code reports a failed removal through ec and does not throw,
        // so the two deletes below still run.
        fs::remove_all(*dir_, ec);
        delete dir_;
        delete recorded_;
    }

    // Options shared by recording and playback. BEAMDUO_ASSETS picks the content folder when it is
    // set, and otherwise assetsDir keeps its default.
    static sim::RunOptions Base() {
        sim::RunOptions o;
        if (const char* assets = std::getenv("BEAMDUO_ASSETS")) o.assetsDir = assets;
        return o;
    }

    // Plays `text` as a replay file; the exit status, with what was printed.
    int Play(const std::string& text, const sim::RunOptions& base = Base()) {
        // One file name for each call, overwritten every time, which is why the expected messages
        // begin with play.replay.
        const fs::path p = *dir_ / "play.replay";
        WriteAll(p, text);
        out.str("");
        err.str("");
        // The statuses the tests rely on: 0 for a replay that ran to its end, 2 for a file that is
        // refused, 1 for a game that drifted from its recording.
        return sim::RunReplay(p.string(), base, out, err);
    }

    // Static because SetUpTestSuite fills them once, before any fixture object exists. dir_ and
    // recorded_ are owned here and deleted in TearDownTestSuite.
    static fs::path* dir_;
    static std::string* recorded_;
    static long long frames_;
    std::ostringstream out, err;
};
fs::path* ReplayTest::dir_ = nullptr;
std::string* ReplayTest::recorded_ = nullptr;
long long ReplayTest::frames_ = 0;

TEST_F(ReplayTest, PlaysTheRecordedGameFrameForFrame) {
    sim::RunOptions base = Base();
    base.tracePath = (*dir_ / "replayed.trace").string();
    ASSERT_EQ(Play(*recorded_, base), 0) << err.str();
    const std::string recorded = ReadAll(*dir_ / "recorded.trace");
    // Two files that could not be read would both be empty and compare equal, so this has to be
    // checked along with the comparison.
    EXPECT_FALSE(recorded.empty());
    EXPECT_EQ(ReadAll(base.tracePath), recorded) << "every frame's state line, byte for byte";
    EXPECT_NE(out.str().find("replayed " + std::to_string(frames_) + " frames"), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("\"state\":\"INGAME\""), std::string::npos) << out.str();
}

TEST_F(ReplayTest, KeepsTheStartTheInputsAndAHashEverySixtyFrames) {
    const std::string& r = *recorded_;
    // A search backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(r.rfind("beamduo-replay 1\ngame ", 0), 0u);
    // The newlines on both sides make this match a whole line: "seed 70" or a longer name ending
    // in "seed" would not do.
    EXPECT_NE(r.find("\nseed 7\n"), std::string::npos);
    EXPECT_NE(r.find("\nscreen 1080 1920\n"), std::string::npos);
    EXPECT_NE(r.find("\npref \"_data\" string "), std::string::npos);
    // From "stick 1 0.5" in the script: the recording keeps the stick as an "a" line with its two
    // values.
    EXPECT_NE(r.find("\na 1 0.5\n"), std::string::npos) << "the stick";
    EXPECT_NE(r.find("\nk B\n"), std::string::npos) << "a key";
    EXPECT_NE(r.find("\nd "), std::string::npos) << "a press";
    EXPECT_NE(r.find("\nu "), std::string::npos) << "a release";
    EXPECT_NE(r.find("\nf 0.031\n"), std::string::npos) << "the uneven frame, exact and short";
    EXPECT_NE(r.find("\nH 60 "), std::string::npos);
    EXPECT_NE(r.find("\nH 120 "), std::string::npos);
    // The last frame has a hash whether or not its number is a multiple of 60.
    EXPECT_NE(r.find("\nH " + std::to_string(frames_) + " "), std::string::npos) << "the last frame's hash";
    // Only the last 20 characters are searched, so the end line has to close the file and may not
    // just occur somewhere in it.
    EXPECT_EQ(r.substr(r.size() - 20).find("\nend " + std::to_string(frames_) + "\n") != std::string::npos,
              true);
}

// A file a little different from the recorded one.
struct Broken {
    // One damaged or altered recording: edit turns the good text into the bad one, and exit and
    // message say how playback must answer.
    const char* name;
    std::function<std::string(const std::string&)> edit;
    // 2 when the file or its content is refused, 1 when it plays but the state stops matching.
    int exit;
    const char* message;  // a regular expression the error must match
};

// Changes the first match only, and returns the text as it was when there is none. Callers compare
// the result with the original to catch an edit that no longer applies.
std::string Replace(const std::string& text, const std::string& what, const std::string& with) {
    std::string t = text;
    const size_t at = t.find(what);
    if (at != std::string::npos) t.replace(at, what.size(), with);
    return t;
}

// The "fps" line says what the recording ran at; each frame keeps its own step (a window's frames are
// uneven, as this one's last is), and playback follows those alone.
TEST_F(ReplayTest, TheFrameRateLineIsInformationalAndEachFramePlaysItsOwnStep) {
    for (const char* fps : {"fps 30", "fps 1000"}) {
        SCOPED_TRACE(fps);
        sim::RunOptions base = Base();
        base.tracePath = (*dir_ / "other_rate.trace").string();
        // Matching the newlines as well changes exactly the fps line and leaves other text that
        // contains "fps 60" alone.
        const std::string text = Replace(*recorded_, "\nfps 60\n", std::string("\n") + fps + "\n");
        ASSERT_NE(text, *recorded_);
        ASSERT_EQ(Play(text, base), 0) << err.str();
        // Had playback taken its step from the fps line, 30 would double the length of the frames
        // and the traces would part.
        EXPECT_EQ(ReadAll(base.tracePath), ReadAll(*dir_ / "recorded.trace"));
    }
}

TEST_F(ReplayTest, RefusesWhatCannotBePlayedAndStopsWhereTheGameDrifts) {
    const std::vector<Broken> cases = {
        {"another format",
         [](const std::string& t) { return Replace(t, "beamduo-replay 1", "beamduo-replay 2"); }, 2,
         R"(play\.replay:1: replay format 2; this game reads format 1)"},
        {"another version",
         [](const std::string& t) {
             // Built from the running version, so the edit still finds its line after the version
             // changes.
             return Replace(t, std::string("game ") + sim::GameVersion(), "game 0.0.1");
         },
         2, R"(play\.replay:2: recorded by beamduo 0\.0\.1; this is beamduo )"},
        {"not a replay", [](const std::string&) { return std::string("until MENU\n"); }, 2,
         R"(play\.replay:1: not a replay)"},
        {"cut short in a line", [](const std::string& t) { return t.substr(0, t.rfind("\nf ") + 3); }, 2,
         R"(play\.replay:(\d+): the file is cut short in this line \(expected 'f SECONDS')"},
        {"cut short after a line",
         [](const std::string& t) { return t.substr(0, t.find('\n', t.size() / 2) + 1); }, 2,
         R"(play\.replay:\d+: the file is cut short after this line: it ends without its 'end' line)"},
        {"cut in its header", [](const std::string& t) { return t.substr(0, t.find("\nframes\n") + 1); }, 2,
         R"(play\.replay:\d+: the file is cut short in its header)"},
        {"an end that does not add up", [](const std::string& t) { return Replace(t, "\nend ", "\nend 1"); },
         2,
         R"(play\.replay:\d+: the end line says 1\d+ frames, the file holds \d+ \(it was cut or edited\))"},
        {"an empty file", [](const std::string&) { return std::string(); }, 2,
         R"(play\.replay: the file is empty, not a replay)"},
        {"inputs after the last frame",
         [](const std::string& t) { return Replace(t, "\nend ", "\nk B\nend "); }, 2,
         R"(play\.replay:\d+: 1 input line after the last frame: an input comes before the 'f' line of its frame)"},
        {"a malformed frame", [](const std::string& t) { return Replace(t, "\nf 0.031\n", "\nf soon\n"); }, 2,
         R"(play\.replay:\d+: expected 'f SECONDS' \(0 to 10\))"},
        {"an unknown line", [](const std::string& t) { return Replace(t, "\nk B\n", "\nzap\x01\n"); }, 2,
         R"(play\.replay:\d+: expected an input, 'f', 'H' or 'end' line, not 'zap\\x01')"},
        {"a version with a terminal escape",
         [](const std::string& t) {
             // The escape byte must come out as the visible text \x1B in the message, so a file
             // cannot send control codes to the terminal through its version line.
             return Replace(t, std::string("game ") + sim::GameVersion(), "game \x1b[31mred");
         },
         2, R"(play\.replay:2: recorded by beamduo \\x1B\[31mred; this is beamduo )"},
        {"an unknown key", [](const std::string& t) { return Replace(t, "\nk B\n", "\nk Hyper\n"); }, 2,
         R"(play\.replay:\d+: expected a key name)"},
        // Hash lines elsewhere than after every 60th and the last frame, once each: a file that could
        // otherwise stop every later hash from being compared.
        {"a hash before the first frame",
         [](const std::string& t) { return Replace(t, "\nframes\n", "\nframes\nH 0 0123456789abcdef\n"); }, 2,
         R"(play\.replay:\d+: a hash line before the first frame for frame 0: hash lines come after frames 60, )"
         R"(120, \.\.\. and after the last frame, once each)"},
        {"a hash line twice",
         [](const std::string& t) {
             // The search hits the newline before the hash line, and adding 1 moves to the "H"
             // itself.
             const size_t at = t.find("\nH 60 ") + 1;
             const std::string line = t.substr(at, t.find('\n', at) + 1 - at);
             // Puts a copy, with its own newline, directly in front of the original, so two equal
             // hash lines for frame 60 follow each other.
             return t.substr(0, at) + line + t.substr(at);
         },
         2, R"(play\.replay:\d+: a second hash line for frame 60)"},
        {"a hash line left out",
         [](const std::string& t) {
             const size_t at = t.find("\nH 60 ") + 1;
             // Joins what comes before the line to what comes after its newline, so the line goes
             // without leaving an empty one behind.
             return t.substr(0, at) + t.substr(t.find('\n', at) + 1);
         },
         2, R"(play\.replay:\d+: no hash line after frame 60)"},
        {"the last frame's hash left out",
         [](const std::string& t) {
             // Searching from the back finds the hash of the last frame, whatever its number is.
             const size_t at = t.rfind("\nH ") + 1;
             return t.substr(0, at) + t.substr(t.find('\n', at) + 1);
         },
         2, R"(play\.replay:\d+: no hash line after the last frame)"},
        {"a hash at a frame of its own",
         [](const std::string& t) {
             const size_t at = t.find("\nH 60 ");
             // The first "f" line after the hash of frame 60 is frame 61, and after is the newline
             // that ends it.
             const size_t next = t.find("\nf ", at + 1);
             const size_t after = t.find('\n', next + 1);
             // The new hash line lands right behind frame 61. A hash there would be in order if
             // the recording ended with that frame, so the fault shows only when the next frame
             // follows, as the message says.
             return t.substr(0, after) + "\nH 61 0123456789abcdef" + t.substr(after);
         },
         2, R"(play\.replay:\d+: a frame after the hash of frame 61, which must be the last)"},
        {"a hash that differs",
         [](const std::string& t) {
             // Changes the first hash line only, which is frame 60. The new value still has 16 hex
             // digits, so the file is accepted and the mismatch appears during play, with status 1
             // and not 2.
             return std::regex_replace(t, std::regex(" camera=[0-9a-f]{16}"), " camera=0000000000000000",
                                       std::regex_constants::format_first_only);
         },
         1, R"(play\.replay: frame 60: the state differs from the recording, first at 'camera')"},
        {"an input taken away", [](const std::string& t) { return Replace(t, "\na 1 0.5\n", "\n"); }, 1,
         R"(play\.replay: frame \d+: the state differs from the recording, first at 'characters')"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.edit(*recorded_);
        // Guards against an edit that no longer finds its text. The unchanged recording would play
        // well and the failure would point at the wrong thing.
        ASSERT_NE(text, *recorded_) << "the edit changed nothing";
        EXPECT_EQ(Play(text), c.exit) << err.str();
        // Searches within the output, because the message has the folder of play.replay in front
        // of the part the pattern describes.
        EXPECT_TRUE(std::regex_search(err.str(), std::regex(c.message))) << err.str();
    }
}

TEST_F(ReplayTest, WhatWasPlayedIsOnDiskFromTheStartAndAtEveryHash) {
    // What a crash would leave: the file as it stands while the game still runs.
    sim::RunOptions o = Base();
    o.recordPath = (*dir_ / "running.replay").string();
    std::string error;
    auto session = sim::Session::Start(o, error);
    ASSERT_TRUE(session) << error;
    // Read before the first frame is stepped, so what is found here was written by Start alone.
    std::string text = ReadAll(o.recordPath);
    EXPECT_EQ(text.rfind("beamduo-replay 1\n", 0), 0u);
    EXPECT_NE(text.find("\nframes\n"), std::string::npos) << "the whole start, before any frame";
    // 130 frames pass the hashes at 60 and 120. The ten after that need not be on disk yet, so the
    // test asks for nothing beyond frame 120.
    for (int i = 0; i < 130; ++i) session->StepFrame();
    text = ReadAll(o.recordPath);
    EXPECT_NE(text.find("\nH 120 "), std::string::npos) << "every frame up to the latest hash";
    // The file must stop at the end of a line, so what is left after a sudden stop holds no
    // half-written one.
    EXPECT_EQ(text.back(), '\n');
    session.reset();
}

TEST_F(ReplayTest, RefusesOtherContentAndAFolder) {
    // The test alters a content file, so it works on a copy in the suite's own folder and leaves
    // the real assets as they are.
    const fs::path copy = *dir_ / "assets";
    fs::copy(Base().assetsDir.empty() ? fs::path(BEAMDUO_ASSET_DIR) : fs::path(Base().assetsDir), copy,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    sim::RunOptions base = Base();
    base.assetsDir = copy.string();
    // Only what the files hold may count, not where they lie, or this copy would already be
    // refused.
    ASSERT_EQ(Play(*recorded_, base), 0) << "the same content in another place plays: " << err.str();

    // One newline at the end leaves the JSON with the same meaning but changes its bytes, and that
    // alone must be enough to change the content hash.
    std::ofstream(copy / "Configs" / "Enemy_Chase.json", std::ios::app) << "\n";
    EXPECT_EQ(Play(*recorded_, base), 2);
    // The 6 is the line of the file's header that names the content, so the message points at that
    // line and gives both hashes.
    EXPECT_TRUE(std::regex_search(
        err.str(),
        std::regex(R"(play\.replay:6: recorded on content fnv1a64:[0-9a-f]{16}, this content is fnv1a64:)")))
        << err.str();

    // RunReplay is called directly here with a folder, so the streams have to be emptied by hand
    // as Play would do.
    out.str("");
    err.str("");
    EXPECT_EQ(sim::RunReplay(dir_->string(), Base(), out, err), 2);
    EXPECT_NE(err.str().find("is a folder, not a replay"), std::string::npos) << err.str();
}

TEST_F(ReplayTest, TheContentHashCoversWhatTheLoaderReadsEachUnderItsLimit) {
    const fs::path copy = *dir_ / "content";
    fs::copy(Base().assetsDir.empty() ? fs::path(BEAMDUO_ASSET_DIR) : fs::path(Base().assetsDir), copy,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::string error;
    // The hash of the untouched copy, which the later ones are compared with. An empty string
    // means failure, with the reason in error.
    const std::string whole = sim::ContentHash(copy.string(), &error);
    ASSERT_FALSE(whole.empty()) << error;
    // A file the game never loads is no part of its content, however large.
    std::ofstream(copy / "left_here.bin", std::ios::binary) << std::string(size_t(5) << 20, 'x');
    // The stray file is 5 MiB, past the 4 MiB limit for JSON, yet it neither changes the hash nor
    // raises an error.
    EXPECT_EQ(sim::ContentHash(copy.string(), &error), whole) << error;
    // For each kind of file, a size one byte past its limit: 4 << 20 is 4194304, so the JSON file
    // gets 4194305 bytes and is the smallest that must be refused.
    const struct {
        const char* file;
        size_t bytes;
        const char* limit;
    } past[] = {
        {"Huge.json", (size_t(4) << 20) + 1, "file is larger than 4194304 bytes"},
        {"Huge.png", (size_t(16) << 20) + 1, "file is larger than 16777216 bytes"},
        {"Audio/Huge.wav", (size_t(32) << 20) + 1, "file is larger than 33554432 bytes"},
    };
    sim::RunOptions base = Base();
    base.assetsDir = copy.string();
    for (const auto& p : past) {
        SCOPED_TRACE(p.file);
        // Makes the Audio folder for the sound if it is not there. A folder that already exists is
        // no error.
        fs::create_directories((copy / p.file).parent_path());
        {
            // The inner block closes the stream before the hash is taken, so the file has its full
            // size by then.
            std::ofstream big(copy / p.file, std::ios::binary);
            // Seeking to bytes - 1 and writing a single byte gives a file of exactly that many
            // bytes.
            big.seekp(std::streamoff(p.bytes - 1));
            big.put('\0');  // sparse: the size is there, the disk is not filled
        }
        EXPECT_EQ(sim::ContentHash(copy.string(), &error), "");
        EXPECT_NE(error.find((copy / p.file).string() + ": " + p.limit), std::string::npos) << error;
        // Playback has to refuse the same content with the same reason, and not go on with a hash
        // it could not compute.
        EXPECT_EQ(Play(*recorded_, base), 2);
        EXPECT_NE(err.str().find(std::string(p.file) + ": " + p.limit), std::string::npos) << err.str();
        // Removed before the next round, where this file could be reported in place of the one
        // under test.
        fs::remove(copy / p.file);
    }
    // With the large files gone the hash is the first one again, so the failed attempts left
    // nothing behind.
    EXPECT_EQ(sim::ContentHash(copy.string(), &error), whole) << error;
}

}  // namespace

namespace {

// Every driver call a replay keeps is heard as made and fed back alike, the gamepad's stick included.
TEST(ReplayInput, EveryDriverCallIsHeardAsMadeAndAppliedAlike) {
    using K = pf::DriverInput::Kind;
    // The fields are kind, key, held and value, and those left out keep their defaults. The order
    // matters for the last check: the axis override is cleared before the pad stick is set, and W
    // stays held throughout.
    const std::vector<pf::DriverInput> calls = {
        {K::PressKey, pf::Key::B},
        {K::KeyHeld, pf::Key::W, true},
        {K::PointerDown, pf::Key::None, false, {10, 20}},
        {K::PointerMove, pf::Key::None, false, {15, 25}},
        {K::PointerUp, pf::Key::None, false, {15, 25}},
        {K::AxisOverride, pf::Key::None, false, {0.5f, -1}},
        {K::ClearAxisOverride},
        {K::PadStick, pf::Key::None, false, {-0.25f, 0.75f}},
    };
    pf::Engine engine;
    pf::InputState& input = engine.Get<pf::InputState>();
    std::vector<pf::DriverInput> heard;
    // The listener stores each call in heard by reference, so it is taken off again before the
    // engine steps.
    input.SetListener([&](const pf::DriverInput& in) { heard.push_back(in); });
    for (const pf::DriverInput& c : calls) input.Apply(c);
    input.SetListener({});
    // Fatal on a difference, because the loop below indexes both lists with the same i.
    ASSERT_EQ(heard.size(), calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[i].kind, calls[i].kind);
        EXPECT_EQ(heard[i].key, calls[i].key);
        EXPECT_EQ(heard[i].held, calls[i].held);
        EXPECT_EQ(heard[i].value.x, calls[i].value.x);
        EXPECT_EQ(heard[i].value.y, calls[i].value.y);
    }
    // Applied input becomes visible to the game in a frame, so the engine steps once before the
    // key and the axes are read.
    engine.Step(1.f / 60);
    EXPECT_TRUE(input.GetKeyDown(pf::Key::B));
    // The pad alone would give 0.75 and the cleared override -1, so a value of 1 can come only
    // from the held key.
    EXPECT_FLOAT_EQ(input.axes().y, 1) << "W held wins over the pad";
}

}  // namespace
