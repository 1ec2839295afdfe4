/*
 * Boots the game for one run and hands out its state as JSON. Start checks the options, fills the
 * preference store, sets the process-wide services, then builds the engine and the scene on top of
 * them. StepFrame follows the engine's step with FrameStepped, which counts the frame, writes the
 * trace line and checks the invariants. The trace and other callers of StateJson share soundSeen_,
 * so a clip already listed for one is not listed again for the other.
 */
#include "sim/session.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <climits>
#include <cmath>
#include <fstream>
#include <ostream>

#include "content/game_types.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "sim/invariants.h"
#include "sim/state.h"

namespace sim {

// CLI11 keeps references to the fields of `o`, so `o` must outlive the parse.
void AddRunOptions(CLI::App& app, RunOptions& o) {
    app.add_option("--seed", o.seed, "seed of all randomness")->capture_default_str();
    app.add_option("--prefs", o.prefsPath,
                   "preference store file to use (default: a fresh store that lives only in this run)");
    // Without allow_extra_args(false) this repeatable option would swallow the words after its
    // value, such as the script's name.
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
    app.add_flag("--check", o.check,
                 "check the game's invariants after every frame; the first broken one ends the run (exit 1)");
}

bool ParsePrefSetting(const std::string& text, PrefSetting& out, std::string& error) {
    // Splits at the first =, so a string value may hold more of them. coins=5 gives an int and
    // coins="5" a string; coins=5.0 is neither and fails, as does text that is not JSON.
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "--set-pref '" + text + "': expected KEY=VALUE";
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
        // A number without a minus sign parses as unsigned and has to be compared as such:
        // 18446744073709551615 read as int64_t would be -1 and pass. 2147483647 fits, 2147483648
        // does not.
        const bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= uint64_t(INT_MAX)
                                                 : j.get<int64_t>() >= INT_MIN && j.get<int64_t>() <= INT_MAX;
        if (fits) {
            out.intValue = int(j.get<int64_t>());
            return true;
        }
        error = "--set-pref " + out.key + ": " + value + " does not fit a 32-bit int";
        return false;
    }
    error = "--set-pref " + out.key + ": the value must be a JSON string (in double quotes) or an integer, got '" +
            value + "'";
    return false;
}

// Start repeats these checks for callers that fill RunOptions without the command line. An fps of
// at least 1 also keeps the division in StepFrame away from zero.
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
    if (!CheckRunOptions(options, error)) return nullptr;
    std::unique_ptr<pf::PrefStore> store = pf::PrefStore::Open(options.prefsPath.empty() ? ":memory:"
                                                                                          : options.prefsPath);
    if (!store) {
        error = options.prefsPath + ": cannot open the preference store";
        return nullptr;
    }
    PrefSetting p;
    // Parsing cannot fail here, since CheckRunOptions has just accepted the same strings.
    for (const std::string& s : options.setPrefs) {
        ParsePrefSetting(s, p, error);
        if (p.isString)
            store->SetString(p.key, p.stringValue);
        else
            store->SetInt(p.key, p.intValue);
    }
    std::unique_ptr<std::ofstream> trace;
    if (!options.tracePath.empty()) {
        trace = std::make_unique<std::ofstream>(options.tracePath, std::ios::binary | std::ios::trunc);
        if (!*trace) {
            error = options.tracePath + ": cannot write the trace";
            return nullptr;
        }
    }

    // The failures above return before the log, preferences, content root and random state are
    // changed, and those belong to the whole process. They are set ahead of the engine and the
    // scene so that start-up already runs with them.
    if (options.log) pf::Log::SetEnabled(true);  // else BEAMDUO_LOG decides
    pf::Prefs::Use(std::move(store));
    if (!options.assetsDir.empty()) pf::Resources::SetDefaultRoot(options.assetsDir);
    pf::Random::InitState(options.seed);

    std::unique_ptr<Session> s(new Session());
    s->options_ = options;
    s->trace_ = std::move(trace);
    if (options.check) s->checker_ = std::make_unique<InvariantChecker>();
    s->engine_ = std::make_unique<pf::Engine>();
    if (options.beforeScene) options.beforeScene(*s->engine_);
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
    // Emptied while the engine still exists, so what the roots hold is not released after it.
    roots_.clear();
    engine_.reset();
}

void Session::StepFrame() {
    engine_->Step(1.f / float(options_.fps));
    FrameStepped();
}

void Session::FrameStepped() {
    ++frame_;
    if (trace_) *trace_ << StateJson() << '\n';
    // After the first failure the checker is not asked again, so brokenInvariant_ keeps the
    // earliest message.
    if (checker_ && brokenInvariant_.empty() && !checker_->CheckFrame(frame_))
        brokenInvariant_ = checker_->failure();
}

std::string Session::StateJson() { return State(true).dump(); }

nlohmann::json Session::State(bool report) {
    // BuildState advances a copy. With soundSeen_ at 3 and 5 mixer events, either kind of call
    // lists the last two clips; with `report` the count moves to 5, without it the count stays at
    // 3 and the next call lists them again.
    size_t seen = soundSeen_;
    nlohmann::json s = BuildState(*this, seen);
    if (report) soundSeen_ = seen;
    return s;
}

std::string Session::PrefsJson() const {
    // Starts as an object so that an empty store prints {} rather than null.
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
