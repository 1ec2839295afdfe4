#pragma once
// Replays: a game kept as its start (version, seed, content, the preference store) and, per frame, the
// frame's time step and the inputs a driver fed, so it can be played again exactly, headless or in the
// window. Every kHashEvery frames the recording also keeps a hash of the state line, field by field, so a
// playback that drifts stops where it drifts and names the first field that differs.
//
// The file is line-oriented text ("beamduo-replay 1" first); see the README's section on replays. Its
// "fps" line is informational: playback steps each frame by the frame's own recorded step.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/input.h"
#include "session/session.h"

namespace sim {

inline constexpr int kReplayFormat = 1;
inline constexpr long long kHashEvery = 60;

// The game's version, as recorded in replays and shown by --version.
const char* GameVersion();

// FNV-1a hash of the files under `dir` the resource loader reads (*.json, *.png, *.wav: relative path and
// bytes, in path order): which content a game was played on. Each file is read only up to the loader's limit
// for its kind; empty, with `error` naming the file and why, when one is past it or cannot be read (or the
// folder holds none). Empty `dir`: the resource store's root.
std::string ContentHash(const std::string& dir, std::string* error = nullptr);

// The hashes kept at one frame: the whole state line's and each top-level field's, in the line's order.
struct StateHashes {
    long long frame = 0;
    uint64_t total = 0;
    std::vector<std::pair<std::string, uint64_t>> fields;
};
// The state line's hashes as a replay keeps them. What depends on the front end rather than the game (the
// clips a recording mixer heard) is left out, so a window's game and its headless playback agree.
StateHashes HashState(Session& session);

// Writes a replay while the session plays: the start when made, then each frame as Session::Advance runs.
class ReplayRecorder {
public:
    // `out` must outlive the recorder. Writes the start at once from the session's options, `contentHash`
    // (ContentHash of its content) and its store as it is now (call it before the first frame).
    ReplayRecorder(Session& session, std::ostream& out, const std::string& contentHash);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Before the engine steps a frame of `dt` seconds: the screen size if it changed, then the frame.
    void BeforeFrame(float dt);
    // After the frame: every kHashEvery frames, the state's hashes.
    void AfterFrame();
    // The closing lines (the last frame's hashes, the end line); a file without them reads as truncated.
    // Also flushes.
    void Finish();
    // What Finish would write now: for a copy of the replay so far.
    std::string Closing();
    long long frames() const { return frames_; }

private:
    void Heard(const pf::DriverInput& input);

    Session& session_;
    std::ostream& out_;
    int screenW_ = 0, screenH_ = 0;
    long long frames_ = 0;
    bool finished_ = false;
};

// A replay file read whole and checked.
struct Replay {
    struct Event {
        enum class Kind : uint8_t { Input, Screen };
        Kind kind = Kind::Input;
        pf::DriverInput input;
        int width = 0, height = 0;  // Screen
    };
    struct Frame {
        float dt = 0;
        uint32_t firstEvent = 0, eventCount = 0;  // the events fed before this frame
    };

    std::string source;  // the file's name, for messages
    std::string version;
    uint64_t seed = 1;
    int fps = 60;
    int screenW = 0, screenH = 0;
    std::string assetsHash;
    std::vector<PrefSetting> prefs;
    std::vector<Event> events;
    std::vector<Frame> frames;
    std::vector<StateHashes> hashes;  // in frame order
};

// Parses a whole replay. nullptr and `error` ("FILE:LINE: what is wrong") for another format or version, a
// malformed line or a truncated file.
std::unique_ptr<Replay> ParseReplay(const std::string& text, const std::string& source, std::string& error);

// Run options that give the recorded game's start: its seed, fps and store, over `base` (assets, trace, log).
RunOptions ReplayRunOptions(const Replay& replay, const RunOptions& base);

// Feeds a replay into a session started with ReplayRunOptions, frame by frame.
class ReplayPlayer {
public:
    ReplayPlayer(Session& session, const Replay& replay) : session_(session), replay_(replay) {}
    bool done() const { return next_ >= replay_.frames.size(); }
    size_t frame() const { return next_; }
    // The next frame's inputs, then the frame itself (stepped through `step`, or Session::Advance when
    // empty), then its hash check. False and `error` when the state differs from the recording.
    bool Step(std::string& error, const std::function<void(float)>& step = {});

private:
    Session& session_;
    const Replay& replay_;
    size_t next_ = 0;
    size_t nextHash_ = 0;
};

// beamduo-sim --replay: checks the content, plays the whole replay, prints the final state line. Exit 0 when
// it played through with every hash matching, 1 when the state drifted, 2 for a file that cannot be played.
int RunReplay(const std::string& path, const RunOptions& base, std::ostream& out, std::ostream& err);

}  // namespace sim
