/*
 * Plays levels without a person and reports how each one went. In every step of RunAutoplay the
 * Autopilot looks at the game and works the controls, the session advances one frame, and the
 * outcome is read afterwards. The Referee follows a level through three points: play begins, play
 * stops, and the win or lose screen takes input, when the result is handed over. ScriptAutoplay
 * switches an Autopilot on and off by a script's command instead.
 */
#include "autoplay/autoplay.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>

#include "characters/player_control.h"
#include "core/game_manager.h"
#include "core/user_data.h"
#include "enemies/enemy_spawner.h"
#include "platform/input.h"
#include "platform/time.h"
#include "session/session.h"

namespace autoplay {

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// 8640 -> "8,640"
std::string Grouped(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left, this one included, are a multiple of three: in
        // 8640 that is i = 1, with 3 left. The test on i keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

// A bound on the frames from the last result back to the menu, so a run cannot hang there.
constexpr long long kBackToMenuFrames = 60 * 60;

}  // namespace

std::string LevelLine(const LevelResult& r) {
    char kills[32], buf[200];
    // Joined first so that the pair is padded as one column in the line below.
    std::snprintf(kills, sizeof kills, "%d/%d", r.kills, r.enemies);
    std::snprintf(buf, sizeof buf,
                  "level %2d  %-4s  kills %-5s lives %d/3  earned %-5d game %.1f s  wall %.0f ms", r.level,
                  r.won ? "won" : "lost", kills, r.livesLeft, r.earned, r.gameSeconds, r.wallMs);
    return buf;
}

std::string LevelJson(const LevelResult& r) {
    const nlohmann::json j = {{"level", r.level},
                              {"won", r.won},
                              {"kills", r.kills},
                              {"enemies", r.enemies},
                              {"livesLeft", r.livesLeft},
                              {"earned", r.earned},
                              {"gameSeconds", std::round(r.gameSeconds * 1000) / 1000},
                              {"wallMs", std::round(r.wallMs * 10) / 10},
                              {"frames", r.frames},
                              {"seed", r.seed},
                              {"grabbedSteered", r.grabbedSteered},
                              {"grabbedPartner", r.grabbedPartner},
                              {"crowded", std::round(r.crowded * 1000) / 1000}};
    return j.dump();
}

std::string SummaryLine(int won, int lost, long long frames, double simSeconds, double wallSeconds) {
    const int levels = won + lost;
    std::string s = std::to_string(levels) + (levels == 1 ? " level: " : " levels: ") + std::to_string(won) +
                    " won, " + std::to_string(lost) + " lost; " + Grouped(frames) + " frames; ";
    // Simulated over real seconds: 600 s played in 0.5 s prints as 1,200x. A zero wall time gives
    // 0 instead of a division by zero.
    const double x = wallSeconds > 0 ? simSeconds / wallSeconds : 0;
    return s + Grouped(std::llround(x)) + "x real time";
}

void ApplyFromLevel(sim::RunOptions& run, int level) {
    if (level <= 0) return;
    // The store is bound by now and the scene not yet made: start-up then reads the record with this level,
    // as it would a player's saved progress.
    run.beforeScene = [prior = run.beforeScene, level](pf::Engine& engine) {
        UserData d = UserData::Load();
        d.level = level;
        d.Save();
        // Runs after the save, so the earlier hook finds the new level in the record and may still
        // change it.
        if (prior) prior(engine);
    };
}

Autopilot::Autopilot(Controls& controls, uint64_t seed, Skill skill) : referee_(seed) {
    Reserve(view_);
    // Just one of the two players is made, and the other optional stays empty; BeforeFrame and
    // Release rely on that. The expert is given no seed.
    if (skill == Skill::Expert)
        expert_.emplace(controls);
    else
        person_.emplace(controls, skill, seed);
}

void Autopilot::BeforeFrame() {
    eyes_.Look(view_);
    if (expert_) expert_->Act(view_);
    if (person_) person_->Act(view_);
}

void Autopilot::Release() {
    if (expert_) expert_->Release();
    if (person_) person_->Release();
}

Referee::Referee(uint64_t seed) : seed_(seed), wallStart_(Clock::now()) {}

std::optional<LevelResult> Referee::After() {
    // Counted outside levels too, so a result's frames include the menus before it, while
    // gameSeconds covers play alone.
    ++frames_;
    const GameManager* gm = GameManager::Instance();
    const EnemySpawner* spawner = EnemySpawner::Instance();
    if (!gm || !spawner) return std::nullopt;
    const double now = pf::Time::Get().time;
    if (!inLevel_ && gm->IsGameplay()) {
        inLevel_ = true;
        finished_ = false;
        current_ = {};
        current_.level = gm->Level();
        current_.enemies = spawner->totalEnemyToSpawn;
        current_.seed = seed_;
        // Starting both times at now makes the first interval zero, so nothing from before the
        // level counts as crowded.
        startTime_ = lastTime_ = now;
        crowdedSeconds_ = 0;
        wasHeld_ = false;
    }
    if (inLevel_ && !finished_) {
        // The whole interval since the last call is credited according to the enemy count as it
        // stands now.
        if (spawner->spawnedEnemies >= 2) crowdedSeconds_ += now - lastTime_;
        lastTime_ = now;
        // A grab is counted once its character is held, by who was held.
        const bool held = gm->grab.timerStart();
        // Only the change from free to held counts, so a hold lasting many frames is one grab. If
        // no character is found on that frame, the hold stays uncounted, as wasHeld_ is set
        // regardless.
        if (held && !wasHeld_)
            if (const PlayerControl* who = gm->grab.playerAttacked().Get())
                (who->player == gm->player ? current_.grabbedSteered : current_.grabbedPartner) += 1;
        wasHeld_ = held;
    }
    if (inLevel_ && !finished_ && !gm->IsGameplay()) {
        // The finish: the board stops here; the result screen follows a few seconds later.
        finished_ = true;
        // Taken when play stops, so the wait for the result screen is left out.
        current_.gameSeconds = now - startTime_;
        // Enemies on the board plus those still to come. With 20 in the level, 15 sent out and 2
        // standing, 2 + 20 - 15 leaves 7, so 13 kills.
        const int left = spawner->spawnedEnemies + spawner->totalEnemyToSpawn - spawner->totalCurrentSpawn;
        current_.kills = current_.enemies - left;
        current_.livesLeft = gm->lives;
        current_.won = gm->isWin;
        current_.crowded = current_.gameSeconds > 0 ? crowdedSeconds_ / current_.gameSeconds : 0;
    }
    if (!finished_) return std::nullopt;
    const std::optional<UISTATE> up = ScreenTakingInput();
    // An empty optional differs from both values, so having no screen up also means waiting on.
    if (up != UISTATE::WIN && up != UISTATE::LOSE) return std::nullopt;
    current_.earned = gm->TempMoney();
    current_.frames = frames_;
    current_.wallMs = MsSince(wallStart_);
    frames_ = 0;
    wallStart_ = Clock::now();
    // Clearing both flags lets the next frame of play open a new level; the frame and wall counts
    // have already restarted for it.
    inLevel_ = finished_ = false;
    return current_;
}

int RunAutoplay(sim::Session& session, const AutoplayOptions& options, std::ostream& out, std::ostream& err) {
    InputControls controls(session.engine().Get<pf::InputState>());
    Autopilot pilot(controls, session.options().seed, options.skill);
    const Clock::time_point start = Clock::now();
    const long long maxFrames = session.options().maxFrames;
    int won = 0, lost = 0;
    auto step = [&]() -> bool {
        // Tested before stepping, so a session already at the limit is not advanced further. The
        // way back to the menu uses this step too and shares the limit.
        if (session.frame() >= maxFrames) {
            err << "autoplay: more than --max-frames " << maxFrames << " frames\n";
            return false;
        }
        pilot.BeforeFrame();
        session.StepFrame();
        std::string why;
        if (options.afterFrame && !options.afterFrame(session, why)) {
            err << "autoplay: frame " << session.frame() << ": " << why << "\n";
            return false;
        }
        if (!session.writeError().empty()) {
            err << session.writeError() << "\n";
            return false;
        }
        return true;
    };
    // A lost level counts towards the total as much as a won one.
    while (won + lost < options.levels) {
        if (!step()) return 1;
        if (std::optional<LevelResult> r = pilot.AfterFrame()) {
            (r->won ? won : lost) += 1;
            out << (options.json ? LevelJson(*r) : LevelLine(*r)) << "\n" << std::flush;
            continue;
        }
        // Reached only on a frame without a result, so one arriving just past the limit is still
        // accepted.
        if (pilot.framesInLevel() > options.levelFrames) {
            const GameManager* gm = GameManager::Instance();
            err << "autoplay: level " << (gm ? gm->Level() : 0) << " reached no result within "
                << options.levelFrames << " frames (frame " << session.frame() << ")\n";
            return 1;
        }
    }
    // Back to the menu, as a person ends a session.
    for (long long i = 0; i < kBackToMenuFrames && ScreenTakingInput() != UISTATE::MENU; ++i)
        if (!step()) return 1;
    pilot.Release();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    // Simulated time follows from the frame count, menus included: 36,000 frames at 60 fps are 600
    // s.
    const double sim = double(session.frame()) / double(session.options().fps);
    // With --json the standard output stays one object a line; the summary goes beside it.
    (options.json ? err : out) << SummaryLine(won, lost, session.frame(), sim, wall) << "\n";
    // Losing levels is still a completed run; 1 is kept for runs that were cut short.
    return 0;
}

bool ScriptAutoplay::Command(const std::string& arg, std::string& error) {
    if (arg == "on") {
        // A repeated "on" keeps the pilot already playing. After an "off", a new one is built from
        // the same seed.
        if (!pilot_) {
            pilot_.emplace(controls_, seed_);
            pilot_->Prepare();
        }
        return true;
    }
    if (arg == "off") {
        // Release has to come before the reset, which destroys the pilot that works the controls.
        // With no pilot, "off" still succeeds.
        if (pilot_) pilot_->Release();
        pilot_.reset();
        return true;
    }
    error = "autoplay takes on or off, not '" + arg + "'";
    return false;
}

}  // namespace autoplay
