#include "session/session.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <charconv>
#include <climits>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "registry/game_types.h"
#include "session/invariants.h"
#include "session/replay.h"
#include "session/state.h"

namespace sim {

void AddRunOptions(CLI::App& app, RunOptions& o) {
    app.add_option("--seed", o.seed, "seed of all randomness, a whole number from 0 to 18446744073709551615")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // The converter would take "-1" as 2^64 - 1 and clip what is too large.
                uint64_t v = 0;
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
    app.add_option("--fps", o.fps, "simulated frames per real second")->check(CLI::Range(1, 1000))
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
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "--set-pref '" + Echo(text) + "': expected KEY=VALUE";
        return false;
    }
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

std::unique_ptr<Session> Session::Start(const RunOptions& options, std::string& error) {
    // First, so what the store says on opening is seen.
    if (options.log) pf::Log::SetEnabled(true);  // else BEAMDUO_LOG decides
    if (!CheckRunOptions(options, error)) return nullptr;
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
    std::unique_ptr<std::ofstream> trace;
    if (!options.tracePath.empty()) {
        trace = std::make_unique<std::ofstream>(options.tracePath, std::ios::binary | std::ios::trunc);
        if (!*trace) {
            error = options.tracePath + ": cannot write the trace";
            return nullptr;
        }
    }
    std::unique_ptr<std::ostream> replayOut;
    if (!options.recordPath.empty()) {
        replayOut = std::make_unique<std::ofstream>(options.recordPath, std::ios::binary | std::ios::trunc);
        if (!*replayOut) {
            error = options.recordPath + ": cannot write the replay";
            return nullptr;
        }
    } else if (options.recordInMemory) {
        replayOut = std::make_unique<std::ostringstream>();
    }

    pf::Prefs::Use(std::move(store));
    if (!options.assetsDir.empty()) pf::Resources::SetDefaultRoot(options.assetsDir);
    pf::Random::InitState(options.seed);

    std::unique_ptr<Session> s(new Session());
    s->options_ = options;
    s->prefsWarning_ = std::move(prefsWarning);
    s->trace_ = std::move(trace);
    s->engine_ = std::make_unique<pf::Engine>();
    if (options.beforeScene) options.beforeScene(*s->engine_);
    // After the runner's own saves (--from-level's record), which start-up reads as the game's saved
    // progress: only the game's saves are compared with its live record.
    if (options.check) s->checker_ = std::make_unique<InvariantChecker>(pf::Prefs::Current().saveCount());
    // The store and the screen as the game will find them: the start a replay needs.
    if (replayOut) {
        s->replayOut_ = std::move(replayOut);
        s->recorder_ = std::make_unique<ReplayRecorder>(*s, *s->replayOut_);
    }
    RegisterGameTypes();
    auto scene = pf::Resources::Current().Load<pf::SceneAsset>("Scenes/Main");
    if (!scene) {
        error = pf::Resources::Current().root().string() + ": cannot load the scene Scenes/Main";
        return nullptr;
    }
    s->roots_ = pf::Instantiate(*scene);
    return s;
}

Session::~Session() {
    recorder_.reset();  // its end line, while the engine it listens to is still there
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
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text << recorder_->Closing();
    out.flush();
    if (!out) {
        error = path + ": cannot write the replay";
        return false;
    }
    return true;
}

void Session::FrameStepped() {
    ++frame_;
    if (recorder_) recorder_->AfterFrame();
    if (trace_) *trace_ << StateJson() << '\n';
    if (checker_ && brokenInvariant_.empty() && !checker_->CheckFrame(frame_))
        brokenInvariant_ = checker_->failure();
}

std::string Session::StateJson() { return State(true).dump(); }

nlohmann::json Session::State(bool report, std::string_view only) {
    size_t seen = soundSeen_;
    nlohmann::json s = BuildState(*this, seen, only);
    if (report) soundSeen_ = seen;
    return s;
}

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
