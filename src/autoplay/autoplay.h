#pragma once
// Autoplay over a booted session: the player at the controls, and a referee that watches each level from
// its start to its result screen and reports it. Shared by `beamduo-sim --autoplay` and `beamduo --autoplay`.
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "platform/input.h"

#include "autoplay/controls.h"
#include "autoplay/player.h"
#include "autoplay/skill.h"
#include "autoplay/view.h"
#include "session/script.h"

namespace sim {
class Session;
struct RunOptions;
}  // namespace sim

namespace autoplay {

struct AutoplayOptions {
    int levels = 3;                        // levels to play [Limit: >= 1]
    int fromLevel = 0;                     // the stored level set before start-up; 0 keeps the stored one
    bool json = false;                     // one JSON object per level instead of the text line
    long long levelFrames = 60 * 60 * 10;  // a level not over within this many frames is stuck
    Skill skill = Skill::Expert;           // who plays
    // Called after every frame; false stops the run with status 1, `why` naming what broke (the runner's
    // invariant checks hook in here). Empty: nothing checked.
    std::function<bool(sim::Session& session, std::string& why)> afterFrame;
};

// One level as the referee saw it.
struct LevelResult {
    int level = 0;
    bool won = false;
    int kills = 0, enemies = 0;
    int livesLeft = 0;
    int earned = 0;
    double gameSeconds = 0;  // game clock from the level's start to its finish
    double wallMs = 0;       // real time the level took to run, including its screens
    long long frames = 0;    // frames from the previous result (or start-up) to this one
    uint64_t seed = 0;
    int grabbedSteered = 0, grabbedPartner = 0;  // grabs of the steered character and of its partner
    double crowded = 0;                          // share of the game time with at least two enemies alive
};

// "level  1  won   kills 9/9   lives 3/3  earned 1080  game 48.2 s  wall 96 ms"
std::string LevelLine(const LevelResult& r);
// {"level":1,"won":true,...}
std::string LevelJson(const LevelResult& r);
// "3 levels: 3 won, 0 lost; 8,640 frames; 540x real time"
std::string SummaryLine(int won, int lost, long long frames, double simSeconds, double wallSeconds);

// Makes `--from-level L` happen: stores level L in the saved record before the scene starts (chained in
// front of any `beforeScene` already set).
void ApplyFromLevel(sim::RunOptions& run, int level);

// Watches the game (not through the player's eyes: it reads the level's own counts) and tells, on the
// frame a level's result screen shows, how that level went. Call After once per frame stepped.
class Referee {
public:
    explicit Referee(uint64_t seed);
    std::optional<LevelResult> After();
    // Frames since the current level began (or since the previous result).
    long long framesInLevel() const { return frames_; }

private:
    uint64_t seed_;
    bool inLevel_ = false, finished_ = false;
    LevelResult current_;
    double startTime_ = 0, lastTime_ = 0, crowdedSeconds_ = 0;
    bool wasHeld_ = false;
    long long frames_ = 0;
    std::chrono::steady_clock::time_point wallStart_;
};

// The player and the referee, frame by frame: call BeforeFrame, step the engine, call AfterFrame.
class Autopilot {
public:
    Autopilot(Controls& controls, uint64_t seed, Skill skill = Skill::Expert);
    // Looks at the screen and sends the player's inputs for the next frame.
    void BeforeFrame();
    // Looks once without acting, between frames: what a first look takes from the heap (its lists, the
    // board's blocks, the camera's search) is taken then, not in a frame of play. The next look sees the
    // same moment, so the player acts as it would have.
    void Prepare() { eyes_.Look(view_); }
    // Watches the frame just stepped; answers the level's result on the frame its result screen shows.
    std::optional<LevelResult> AfterFrame() { return referee_.After(); }
    // Lets go of every input (a person takes over).
    void Release();
    long long framesInLevel() const { return referee_.framesInLevel(); }

private:
    Eyes eyes_;
    View view_;
    std::optional<Player> expert_;
    std::optional<PersonPlayer> person_;
    Referee referee_;
};

// The script command "autoplay on|off", for both front ends: the player at the controls while a script's
// frames run, so a script can name moments of real play by conditions instead of fixed stick moves.
class ScriptAutoplay {
public:
    static constexpr const char* kCommand = "autoplay";
    // The command as sim::ParseScript is told of it (one word: on or off).
    static constexpr sim::ExtraCommand kExtra{kCommand, 1, 1};
    // The input service must outlive this object.
    ScriptAutoplay(pf::InputState& input, uint64_t seed) : controls_(input), seed_(seed) {}
    // "on" or "off"; anything else answers false with `error`.
    bool Command(const std::string& arg, std::string& error);
    // Around each frame the script steps.
    void BeforeFrame() {
        if (pilot_) pilot_->BeforeFrame();
    }
    void AfterFrame() {
        if (pilot_) pilot_->AfterFrame();
    }

private:
    InputControls controls_;
    uint64_t seed_;
    std::optional<Autopilot> pilot_;
};

// Runs `options.levels` levels on the session, writing one line (or JSON object) per level and the
// summary to `out`. Answers the exit status: 0 played, 1 stuck or over --max-frames.
int RunAutoplay(sim::Session& session, const AutoplayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace autoplay
