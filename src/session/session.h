#pragma once
// One booted game driven by a script: shared by the headless runner and the desktop window.
//
// A Session owns the engine, binds the preference store, seeds all randomness, points the resource store at
// the assets and instantiates the scene "Scenes/Main", so the real start-up sequence runs on its first
// frames. It assumes no screen size: widget positions are computed from the current pf::Screen size.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "session/files.h"
#include "session/output_file.h"
#include "session/script.h"

// The command-line library is heavy; only the sources that define options include it.
namespace CLI {
class App;
}  // namespace CLI

namespace sim {

// One "--set-pref KEY=VALUE" setting, parsed.
struct PrefSetting {
    std::string key;
    bool isString = false;
    int intValue = 0;
    std::string stringValue;
};
class ReplayRecorder;
class InvariantChecker;

struct RunOptions {
    uint64_t seed = 1;
    std::string prefsPath;              // empty: a fresh store that lives only in this run
    std::vector<std::string> setPrefs;  // "KEY=VALUE", VALUE a JSON string or integer
    std::string assetsDir;              // empty: the resource store's default root
    int fps = 60;
    long long maxFrames = 10'000'000;
    std::string tracePath;  // one state line per frame, when set
    bool log = false;
    std::string recordPath;       // a replay of the run is written there, when set
    bool recordInMemory = false;  // without recordPath: kept in memory for SaveReplay (the window's F9)
    std::vector<PrefSetting> prefsAtStart;  // stored before start-up, after setPrefs (a replay's store)
    // A store that cannot be opened for writing: play on one that lives only in this run, with a warning
    // (the window: a player's game starts anyway), instead of refusing to start (the runner).
    bool prefsFallback = false;
    bool check = false;  // check the game's invariants after every frame (see invariants.h)
    // Files the run reads or writes besides the store, the trace and the replay (the script, a replay played
    // again, screenshots): none may be written over (files.h).
    std::vector<NamedFile> readFiles, writtenFiles;
    // Called with the new engine before the scene is made: the window reports its size and installs its
    // mixer here. Headless runs keep the recording mixer and the default phone screen.
    std::function<void(pf::Engine&)> beforeScene;
};

// The shared command-line options (--seed, --prefs, --set-pref, --assets, --fps, --max-frames, --trace, --log).
void AddRunOptions(CLI::App& app, RunOptions& options);

// Parses "KEY=VALUE": a JSON string stores a string, a JSON integer (in int range) an int. Anything else
// answers false with `error` saying what is wrong.
bool ParsePrefSetting(const std::string& text, PrefSetting& out, std::string& error);
// Checks every setting of `options` (and that fps and max-frames are sane) without starting anything.
bool CheckRunOptions(const RunOptions& options, std::string& error);
// Refuses a run whose outputs (--trace, --record, writtenFiles) would write over one of its inputs (--prefs
// and its journal files, readFiles), over each other, or into the content folder (CheckFilesNamedOnce).
bool CheckRunFiles(const RunOptions& options, std::string& error);

class Session {
public:
    // Boots the game: nullptr and `error` when the options are bad, the store cannot be opened or the scene
    // cannot be loaded.
    static std::unique_ptr<Session> Start(const RunOptions& options, std::string& error);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    pf::Engine& engine() { return *engine_; }
    const RunOptions& options() const { return options_; }

    // One frame of 1/fps seconds (the headless default); writes the trace line when tracing.
    void StepFrame();
    // Steps the engine one frame of `dt` seconds, telling the replay recorder first; the caller then calls
    // FrameStepped. Every driver steps the game through here, so a recording sees every frame.
    void Advance(float dt);
    // Writes the replay so far (complete, with its end line) to `path`; the recording goes on. False and
    // `error` when nothing is being recorded or the file cannot be written.
    bool SaveReplay(const std::string& path, std::string& error);

    // The state line: one JSON object, no newline. Clip names played are those since the previous line.
    std::string StateJson();
    // The same as an object; with `report` false the clips played stay for the next state line. `only` names
    // one top-level key wanted, so the rest may be left out (BuildState).
    nlohmann::json State(bool report, std::string_view only = {});
    // The preference store as one JSON object.
    std::string PrefsJson() const;
    long long frame() const { return frame_; }
    // Empty, or why progress will not be kept (the store fell back to one in memory).
    const std::string& prefsWarning() const { return prefsWarning_; }
    // What the player must be told about their saved game, as it happens: the store moved aside as
    // unreadable, a store on memory only, saves that fail. Each is handed out once.
    struct Notice {
        enum class Kind { MemoryOnly, MovedAside, SaveFailed };
        Kind kind = Kind::MemoryOnly;
        std::string headline;  // a few words in capitals: "PROGRESS COULD NOT BE SAVED"
        std::string text;      // what happened and where, in a sentence
    };
    std::vector<Notice> TakeNotices();

    // Counts a frame and writes its trace line. StepFrame calls it; RunScript calls it after a driver's own
    // stepFrame, so a driver that steps outside a script calls it itself.
    void FrameStepped();
    // With --check: the first broken invariant with its frame ("frame 812: broken invariant ..."), empty
    // while every one holds (and always without --check). Drivers stop once it is set.
    const std::string& brokenInvariant() const { return brokenInvariant_; }
    // The first write to the trace or the replay that failed ("t.txt: cannot write the trace: No space left
    // on device"), empty while all went through. Drivers stop once it is set (exit status 1).
    const std::string& writeError() const { return writeError_; }
    // Ends the run's files: the replay's closing lines, then every file flushed and closed, and the store
    // saved. False and `error` naming the file and the reason when any write failed, or any save of the
    // store did (progress may be lost). Once; the session is done recording.
    bool Finish(std::string& error);
    // The checker of a --check run, nullptr otherwise.
    InvariantChecker* checker() { return checker_.get(); }

private:
    Session() = default;

    RunOptions options_;
    std::unique_ptr<pf::Engine> engine_;
    std::vector<pf::Ref<pf::GameObject>> roots_;
    void NoteWriteFailures();

    std::unique_ptr<OutputFile> trace_;
    std::unique_ptr<std::ostream> replayOut_;
    OutputFile* replayFile_ = nullptr;  // replayOut_ when it is a file
    std::string writeError_;
    bool finished_ = false;
    std::vector<Notice> notices_;
    uint64_t savesSeen_ = 0, failedSavesSeen_ = 0;
    bool savesFailing_ = false;
    std::unique_ptr<ReplayRecorder> recorder_;
    std::string prefsWarning_;
    size_t soundSeen_ = 0;  // recorded mixer events already reported
    long long frame_ = 0;
    std::unique_ptr<InvariantChecker> checker_;
    std::string brokenInvariant_;
};

// How a driver advances one frame and handles its own commands (the window: step+draw+swap, "screenshot").
struct Driver {
    // Steps the engine one frame (and draws); RunScript counts the frame. Default: session.StepFrame().
    std::function<void()> stepFrame;
    std::function<bool(const Command&, std::string& error)> extra;  // for ExtraCommand names
};

// Runs the whole script; returns the exit status (0 ran to the end, 1 failed expect/until/max-frames).
// `state` and `prefs` lines go to `out`, failures (with the script line) to `err`.
int RunScript(Session& session, const Script& script, Driver driver, std::ostream& out, std::ostream& err);

}  // namespace sim
