/*
 * Turns run options into a booted game, steps it frame by frame and closes its files at the end.
 * Session::Start checks the options, opens the store and the output files, then binds the
 * process-wide store, content root and random seed before it builds the engine and the scene. A
 * frame is Advance, which feeds the recorder and the engine, followed by FrameStepped, which
 * counts it, writes the trace and checks the invariants. The first write failure stays in
 * writeError_, and Finish reports it after saving the store.
 */
#include "session/session.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <charconv>
#include <climits>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

#include "platform/echo.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "registry/game_types.h"
#include "session/invariants.h"
#include "session/replay.h"
#include "session/state.h"

namespace sim {

// CLI11 keeps references to the fields of `o`, so `o` must outlive the parse. The defaults in the
// help are the values `o` holds at this call.
void AddRunOptions(CLI::App& app, RunOptions& o) {
    app.add_option("--seed", o.seed, "seed of all randomness, a whole number from 0 to 18446744073709551615")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // The converter would take "-1" as 2^64 - 1 and clip what is too large.
                uint64_t v = 0;
                // For an unsigned type from_chars takes no sign and no leading blank, and it
                // reports a value past 64 bits in `ec`. It stops quietly at the first other
                // character, so "12x" leaves `end` at the x and only the comparison with the end
                // of the text refuses it.
                const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
                if (text.empty() || ec != std::errc() || end != text.data() + text.size())
                    return "'" + Echo(text) + "' is not a whole number from 0 to 18446744073709551615";
                return {};
            },
            "UINT64"))
        ->capture_default_str();
    app.add_option("--prefs", o.prefsPath,
                   "preference store file to use (default: a fresh store that lives only in this run)");
    app.add_option("--set-pref", o.setPrefs,
                   "KEY=VALUE stored before start-up; a JSON string stores a string, an integer an int "
                   "(repeatable)")
        ->allow_extra_args(false);
    app.add_option("--assets", o.assetsDir, "content folder (default: BEAMDUO_ASSETS or the built-in one)");
    app.add_option("--fps", o.fps, "simulated frames per real second")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    app.add_option("--max-frames", o.maxFrames, "hard bound on frames run; exceeding it is an error")
        ->check(CLI::Range(1LL, 1'000'000'000LL))
        ->capture_default_str();
    app.add_option("--trace", o.tracePath, "file that gets one state line per frame");
    app.add_flag("--log", o.log, "write the game's log to standard error");
    app.add_option("--record", o.recordPath, "write a replay of the game to this file");
    app.add_flag("--check", o.check,
                 "check the game's invariants after every frame; the first broken one ends the run (exit 1)");
}

bool ParsePrefSetting(const std::string& text, PrefSetting& out, std::string& error) {
    // The split is at the first '=', so a value may hold more of them: name="a=b" gives the key
    // name and the string a=b. An '=' in front would mean an empty key and is refused.
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "--set-pref '" + Echo(text) + "': expected KEY=VALUE";
        return false;
    }
    // Callers reuse one PrefSetting for several settings, so what the last one left, isString
    // above all, must go first.
    out = {};
    out.key = text.substr(0, eq);
    const std::string value = text.substr(eq + 1);
    const nlohmann::json j = nlohmann::json::parse(value, nullptr, /*allow_exceptions=*/false);
    if (j.is_string()) {
        out.isString = true;
        out.stringValue = j.get<std::string>();
        return true;
    }
    if (j.is_number_integer()) {
        // The parser stores 0 and up as unsigned and negatives as signed, so each is compared in
        // its own type: 2147483648 is refused, -2147483648 fits. An integer too large for 64 bits
        // has already become a floating-point value and gets the last message instead.
        const bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= uint64_t(INT_MAX)
                                                 : j.get<int64_t>() >= INT_MIN && j.get<int64_t>() <= INT_MAX;
        if (fits) {
            out.intValue = int(j.get<int64_t>());
            return true;
        }
        error = "--set-pref " + Echo(out.key) + ": " + Echo(value) + " does not fit a 32-bit int";
        return false;
    }
    error = "--set-pref " + Echo(out.key) +
            ": the value must be a JSON string (in double quotes) or an integer, got '" + Echo(value) + "'";
    return false;
}

// Opens nothing, so it can run before there is a store or an engine. fps must not be 0 because
// StepFrame divides by it. Each setting is parsed into a scratch value just for its error; Start
// parses them again to store them.
bool CheckRunOptions(const RunOptions& options, std::string& error) {
    if (options.fps < 1 || options.fps > 1000) {
        error = "--fps must be from 1 to 1000";
        return false;
    }
    if (options.maxFrames < 1) {
        error = "--max-frames must be at least 1";
        return false;
    }
    PrefSetting p;
    for (const std::string& s : options.setPrefs)
        if (!ParsePrefSetting(s, p, error)) return false;
    return true;
}

bool CheckRunFiles(const RunOptions& options, std::string& error) {
    std::vector<NamedFile> inputs = options.readFiles, outputs = options.writtenFiles;
    if (!options.prefsPath.empty()) {
        // SQLite's files beside the store belong to it.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            inputs.push_back({"--prefs", options.prefsPath + suffix});
    }
    outputs.push_back({"--trace", options.tracePath});
    outputs.push_back({"--record", options.recordPath});
    const std::string content = options.assetsDir.empty() ? pf::Resources::DefaultRoot() : options.assetsDir;
    return CheckFilesNamedOnce(inputs, outputs, content, error);
}

// The order matters. Everything up to pf::Prefs::Use works on local objects, so a refusal there
// leaves the store bound before in place. The settings go into the store before the recorder and
// the scene are made, so both find them there.
std::unique_ptr<Session> Session::Start(const RunOptions& options, std::string& error) {
    // First, so what the store says on opening is seen.
    if (options.log) pf::Log::SetEnabled(true);  // else BEAMDUO_LOG decides
    if (!CheckRunOptions(options, error)) return nullptr;
    if (!CheckRunFiles(options, error)) return nullptr;
    std::string why, prefsWarning;
    std::unique_ptr<pf::PrefStore> store =
        pf::PrefStore::Open(options.prefsPath.empty() ? ":memory:" : options.prefsPath, &why);
    if (!store && options.prefsFallback) {
        prefsWarning = "progress will not be kept: cannot open the preference store '" + options.prefsPath +
                       "' for writing: " + why + "; playing on a store that lives only in this run";
        store = pf::PrefStore::Open(":memory:");
    }
    if (!store) {
        error = options.prefsPath + ": cannot open the preference store: " + why;
        return nullptr;
    }
    PrefSetting p;
    for (const std::string& s : options.setPrefs) {
        // The result can be ignored: CheckRunOptions has already parsed these same texts without
        // error.
        ParsePrefSetting(s, p, error);
        if (p.isString)
            store->SetString(p.key, p.stringValue);
        else
            store->SetInt(p.key, p.intValue);
    }
    for (const PrefSetting& q : options.prefsAtStart) {
        if (q.isString)
            store->SetString(q.key, q.stringValue);
        else
            store->SetInt(q.key, q.intValue);
    }
    std::unique_ptr<OutputFile> trace;
    if (!options.tracePath.empty()) {
        trace = std::make_unique<OutputFile>(options.tracePath);
        if (!trace->ok()) {
            error = options.tracePath + ": cannot write the trace: " + trace->error();
            return nullptr;
        }
    }
    std::unique_ptr<std::ostream> replayOut;
    OutputFile* replayFile = nullptr;
    if (!options.recordPath.empty()) {
        auto file = std::make_unique<OutputFile>(options.recordPath);
        if (!file->ok()) {
            error = options.recordPath + ": cannot write the replay: " + file->error();
            return nullptr;
        }
        // Taken before the move. replayOut owns the file as a plain std::ostream, and this pointer
        // is how ok(), error(), Flush() and Close() stay in reach; it is valid only as long as
        // that stream.
        replayFile = file.get();
        replayOut = std::move(file);
    } else if (options.recordInMemory) {
        replayOut = std::make_unique<std::ostringstream>();
    }

    pf::Prefs::Use(std::move(store));
    if (!options.assetsDir.empty()) pf::Resources::SetDefaultRoot(options.assetsDir);
    pf::Random::InitState(options.seed);

    // The constructor is private, which std::make_unique cannot reach. An early return below
    // destroys this Session, so its destructor still closes the files handed over by then and
    // saves the store.
    std::unique_ptr<Session> s(new Session());
    s->options_ = options;
    s->prefsWarning_ = std::move(prefsWarning);
    if (!s->prefsWarning_.empty())
        s->notices_.push_back({Notice::Kind::MemoryOnly, "PROGRESS WILL NOT BE KEPT", s->prefsWarning_});
    if (const pf::PrefStore& bound = pf::Prefs::Current(); !bound.movedAsideTo().empty()) {
        s->notices_.push_back({Notice::Kind::MovedAside, "YOUR SAVED GAME COULD NOT BE READ",
                               "'" + pf::Echo(bound.Path()) + "' is not a usable store (" +
                                   pf::Echo(bound.movedAsideWhy()) + "); it is kept as '" +
                                   pf::Echo(bound.movedAsideTo()) + "' and the game starts over"});
    }
    // The baseline for TakeNotices: saves made or failed up to here raise no notice there. Finish
    // looks at the store's whole count of failures instead.
    s->savesSeen_ = pf::Prefs::Current().saveCount();
    s->failedSavesSeen_ = pf::Prefs::Current().failedSaves();
    s->trace_ = std::move(trace);
    s->engine_ = std::make_unique<pf::Engine>();
    if (options.beforeScene) options.beforeScene(*s->engine_);
    // After the runner's own saves (--from-level's record), which start-up reads as the game's saved
    // progress: only the game's saves are compared with its live record.
    if (options.check) s->checker_ = std::make_unique<InvariantChecker>(pf::Prefs::Current().saveCount());
    // The store and the screen as the game will find them: the start a replay needs.
    if (replayOut) {
        s->replayOut_ = std::move(replayOut);
        s->replayFile_ = replayFile;
        std::string hashError;
        const std::string content = ContentHash(options.assetsDir, &hashError);
        if (content.empty()) {
            error = "cannot record a replay: " + hashError;
            return nullptr;
        }
        s->recorder_ = std::make_unique<ReplayRecorder>(*s, *s->replayOut_, content);
        // The start is on disk before the first frame, so a run that ends at once still leaves it.
        if (replayFile != nullptr && !replayFile->Flush()) {
            error = options.recordPath + ": cannot write the replay: " + replayFile->error();
            return nullptr;
        }
    }
    RegisterGameTypes();
    auto scene = pf::Resources::Current().Load<pf::SceneAsset>("Scenes/Main");
    if (!scene && pf::Resources::Current().root().empty()) {
        error =
            "no content: this program is not installed with its content (share/beamduo/assets beside "
            "its folder); name the content folder with --assets DIR or BEAMDUO_ASSETS";
        return nullptr;
    }
    if (!scene) {
        error = pf::Resources::Current().root().string() + ": cannot load the scene Scenes/Main";
        return nullptr;
    }
    s->roots_ = pf::Instantiate(*scene);
    return s;
}

// If the driver has already called Finish, the call here does no more work. If not, the files are
// still closed and the store saved, but a failure goes unreported.
Session::~Session() {
    std::string ignored;
    Finish(ignored);
    recorder_.reset();  // while the engine it listens to is still there
    roots_.clear();
    engine_.reset();
}

void Session::StepFrame() {
    Advance(1.f / float(options_.fps));
    FrameStepped();
}

void Session::Advance(float dt) {
    if (recorder_) recorder_->BeforeFrame(dt);
    engine_->Step(dt);
}

bool Session::SaveReplay(const std::string& path, std::string& error) {
    if (!recorder_) {
        error = "no replay is being recorded";
        return false;
    }
    replayOut_->flush();
    std::string text;
    if (auto* memory = dynamic_cast<std::ostringstream*>(replayOut_.get())) {
        text = memory->str();
    } else {
        std::ifstream in(options_.recordPath, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    OutputFile out(path);
    // Closing() goes only into the copy and not into the live stream, so later frames can still be
    // added to the recording.
    out << text << recorder_->Closing();
    if (!out.Close()) {
        error = path + ": cannot write the replay: " + out.error();
        return false;
    }
    return true;
}

void Session::NoteWriteFailures() {
    if (!writeError_.empty()) return;
    if (trace_ && !trace_->ok())
        writeError_ = options_.tracePath + ": cannot write the trace: " + trace_->error();
    else if (replayFile_ != nullptr && !replayFile_->ok())
        writeError_ = options_.recordPath + ": cannot write the replay: " + replayFile_->error();
}

std::vector<Session::Notice> Session::TakeNotices() {
    // Saves that fail: said when they start failing, again if they fail after working once more.
    const pf::PrefStore& store = pf::Prefs::Current();
    // Counts are compared with those of the last call. Failures going 0, 1, 2 over three calls
    // give one notice, at 1; a call that sees a new save and no new failure ends the streak, and
    // the next failure is told again. If both grew between two calls, the failure counts.
    if (store.failedSaves() > failedSavesSeen_) {
        if (!savesFailing_)
            notices_.push_back(
                {Notice::Kind::SaveFailed, "PROGRESS COULD NOT BE SAVED",
                 "cannot save to '" + pf::Echo(store.Path()) + "': " + pf::Echo(store.lastSaveError())});
        savesFailing_ = true;
    } else if (store.saveCount() > savesSeen_) {
        savesFailing_ = false;
    }
    failedSavesSeen_ = store.failedSaves();
    savesSeen_ = store.saveCount();
    std::vector<Notice> out;
    out.swap(notices_);
    return out;
}

bool Session::Finish(std::string& error) {
    if (!finished_) {
        // Set first, so a second call, such as the destructor's, skips to the same answer in
        // writeError_.
        finished_ = true;
        if (recorder_) recorder_->Finish();
        if (trace_) trace_->Close();
        if (replayFile_ != nullptr) replayFile_->Close();
        NoteWriteFailures();
        // What is still unsaved goes now, so a failure here is heard too.
        pf::PrefStore& store = pf::Prefs::Current();
        store.Save();
        if (store.failedSaves() > 0 && writeError_.empty()) {
            writeError_ = pf::Echo(store.Path()) + ": " + std::to_string(store.failedSaves()) +
                          (store.failedSaves() == 1 ? " save" : " saves") + " of progress failed (" +
                          pf::Echo(store.lastSaveError()) + ")" +
                          (store.HasUnsavedChanges() ? "; the latest progress is lost"
                                                     : "; the latest progress was saved after all");
        }
    }
    error = writeError_;
    return writeError_.empty();
}

void Session::FrameStepped() {
    ++frame_;
    if (recorder_) recorder_->AfterFrame();
    if (trace_) *trace_ << StateJson() << '\n';
    NoteWriteFailures();
    // After the first broken invariant the checker is no longer called, so the message keeps the
    // frame where it was found.
    if (checker_ && brokenInvariant_.empty() && !checker_->CheckFrame(frame_))
        brokenInvariant_ = checker_->failure();
}

std::string Session::StateJson() {
    return State(true).dump();
}

// BuildState works on a copy of the counter, and only a reporting call stores it back. StateJson
// reports, so the trace line uses up the frame's clips; a look with `report` false leaves them for
// the next line.
nlohmann::json Session::State(bool report, std::string_view only) {
    size_t seen = soundSeen_;
    nlohmann::json s = BuildState(*this, seen, only);
    if (report) soundSeen_ = seen;
    return s;
}

// Texts stay texts here, even when they hold JSON, while State shows a stored object as an object.
std::string Session::PrefsJson() const {
    nlohmann::json j = nlohmann::json::object();
    for (const pf::PrefEntry& e : pf::Prefs::Current().Entries()) {
        if (e.kind == pf::PrefKind::Int)
            j[e.key] = e.intValue;
        else
            j[e.key] = e.stringValue;
    }
    return j.dump();
}

}  // namespace sim
