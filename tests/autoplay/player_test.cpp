// The autoplay player: it wins the first level, everything it does is a person's input (a replay of its
// recorded inputs alone plays the same level), and a seed gives the same levels every time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <vector>

#include "autoplay/autoplay.h"
#include "autoplay/recorder.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "session/session.h"

namespace {

using autoplay_test::Recorder;
using autoplay_test::Sent;

// Returns null when the session fails to start, after recording the error as a non-fatal failure,
// so callers must test the pointer before using it.
std::unique_ptr<sim::Session> Boot(uint64_t seed, int fromLevel = 0) {
    sim::RunOptions options;
    options.seed = seed;
    if (const char* assets = std::getenv("BEAMDUO_ASSETS")) options.assetsDir = assets;
    autoplay::ApplyFromLevel(options, fromLevel);
    std::string error;
    auto session = sim::Session::Start(options, error);
    EXPECT_TRUE(session) << error;
    return session;
}

// Whether a press at this pixel lands on a widget a person can press.
bool LandsOnAWidget(pf::Engine& engine, pf::Vec2 at) {
    // The ray gives the topmost graphic, which may be just a label or image inside a button, so
    // the walk climbs through its parents. The nearest Selectable decides: if it is not
    // interactable the answer is false, even when a parent further up could be pressed. With
    // nothing hit the loop does not run.
    const pf::Graphic* hit = engine.Get<pf::UIEventSystem>().Raycast(at);
    for (const pf::Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        if (const pf::Selectable* s = t->gameObject().GetComponent<pf::Selectable>())
            return s->IsInteractable();
    return false;
}

// 18,000 frames. It bounds both the played and the replayed loop, so a level that never reaches a
// result fails the test instead of hanging it.
constexpr long long kLevelBound = 60 * 60 * 5;

struct FirstLevel {
    // Keeps its default value when the session does not start or the frame bound passes without a
    // result.
    autoplay::LevelResult result;
    std::vector<Sent> sent;
    // Starts true and can only be cleared, so a run without a single press leaves it true; the
    // seed test therefore counts the presses as well.
    bool pressesOnWidgets = true;
};

FirstLevel PlayFirstLevel(uint64_t seed, autoplay::Skill skill = autoplay::Skill::Expert) {
    FirstLevel out;
    auto session = Boot(seed);
    if (!session) return out;
    long long frame = 0;
    autoplay::InputControls input(session->engine().Get<pf::InputState>());
    // The recorder sits between the pilot and the engine's input, so each input is both noted with
    // its frame and passed on. The counter is declared outside the loop because the recorder is
    // built on it.
    Recorder recorder(frame, &input);
    autoplay::Autopilot pilot(recorder, seed, skill);
    for (; frame < kLevelBound; ++frame) {
        const size_t before = recorder.sent.size();
        pilot.BeforeFrame();
        // Looks only at the inputs added for this frame, and does so before the step, since
        // stepping may change the screen and take away the widget that was pressed.
        for (size_t i = before; i < recorder.sent.size(); ++i)
            if (recorder.sent[i].kind == Sent::Down)
                out.pressesOnWidgets &= LandsOnAWidget(session->engine(), recorder.sent[i].value);
        session->StepFrame();
        // A result ends the loop before the counter moves on.
        if (auto r = pilot.AfterFrame()) {
            out.result = *r;
            break;
        }
    }
    out.sent = std::move(recorder.sent);
    return out;
}

class FirstLevelBySeed : public ::testing::TestWithParam<uint64_t> {};

TEST_P(FirstLevelBySeed, IsWonAndAReplayOfTheInputsAlonePlaysItTheSame) {
    const uint64_t seed = GetParam();
    const FirstLevel played = PlayFirstLevel(seed);
    EXPECT_EQ(played.result.level, 1);
    EXPECT_TRUE(played.result.won) << autoplay::LevelLine(played.result);
    EXPECT_EQ(played.result.kills, played.result.enemies);
    EXPECT_TRUE(played.pressesOnWidgets) << "a press landed beside every widget";
    size_t sticks = 0, downs = 0, ups = 0;
    for (const Sent& s : played.sent) {
        sticks += s.kind == Sent::Stick;
        downs += s.kind == Sent::Down;
        ups += s.kind == Sent::Up;
        if (s.kind == Sent::Stick) {
            EXPECT_LE(std::abs(s.value.x), 1.f);
            EXPECT_LE(std::abs(s.value.y), 1.f);
        }
    }
    EXPECT_GT(sticks, 100u) << "the level is played with the stick";
    EXPECT_GE(downs, 2u) << "at least the menu's and the character choice's play buttons";
    EXPECT_EQ(downs, ups) << "every press is lifted";

    // The same game fed only the recorded inputs, with no player at all, plays the same level: the player
    // reached the game through nothing but these inputs.
    auto session = Boot(seed);
    // The played session ended when PlayFirstLevel returned, so this one starts afresh from the
    // same seed.
    ASSERT_TRUE(session);
    autoplay::InputControls input(session->engine().Get<pf::InputState>());
    // Takes the pilot's place after each step: it reports the level's result, while the inputs
    // come from the recording alone.
    autoplay::Referee referee(seed);
    std::optional<autoplay::LevelResult> replayed;
    size_t next = 0;
    for (long long frame = 0; frame < kLevelBound && !replayed; ++frame) {
        // Sends the frame's inputs in recorded order and before the step, as they were first sent.
        // With entries at frames 0, 0 and 3, frame 0 sends two and the third waits for frame 3.
        // The index never goes back, so the recording must be in frame order.
        for (; next < played.sent.size() && played.sent[next].frame == frame; ++next) {
            const Sent& s = played.sent[next];
            if (s.kind == Sent::Stick) input.Stick(s.value.x, s.value.y);
            if (s.kind == Sent::Down) input.PointerDown(s.value);
            if (s.kind == Sent::Up) input.PointerUp(s.value);
        }
        session->StepFrame();
        replayed = referee.After();
    }
    // Fatal, because the lines below dereference the optional.
    ASSERT_TRUE(replayed);
    EXPECT_EQ(replayed->won, played.result.won);
    EXPECT_EQ(replayed->kills, played.result.kills);
    EXPECT_EQ(replayed->livesLeft, played.result.livesLeft);
    EXPECT_EQ(replayed->earned, played.result.earned);
    EXPECT_EQ(replayed->frames, played.result.frames);
    // The wall-clock time is left out of the comparison, as it differs between two equal runs.
    EXPECT_DOUBLE_EQ(replayed->gameSeconds, played.result.gameSeconds);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FirstLevelBySeed, ::testing::Values(1u, 2u, 3u, 7u, 11u));

// Every skill: the same seed sends the same inputs twice, and each press lands on a widget shown.
TEST(Skills, EachPlaysTheSameForASeedAndPressesOnlyWidgets) {
    // Winning is not required here, only a result that repeats.
    for (autoplay::Skill skill :
         {autoplay::Skill::Expert, autoplay::Skill::Casual, autoplay::Skill::Novice}) {
        SCOPED_TRACE(int(skill));
        const FirstLevel first = PlayFirstLevel(4, skill);
        const FirstLevel again = PlayFirstLevel(4, skill);
        EXPECT_EQ(first.result.level, 1);
        EXPECT_GT(first.result.frames, 0) << "the level came to a result";
        // Compared inside EXPECT_TRUE so that a failure prints the two sizes, not every input.
        EXPECT_TRUE(first.sent == again.sent) << first.sent.size() << " inputs, then " << again.sent.size();
        EXPECT_EQ(first.result.frames, again.result.frames);
        EXPECT_TRUE(first.pressesOnWidgets) << "a press landed beside every widget";
    }
}

// The per-level lines without their wall-clock parts, which vary from run to run.
std::string Played(uint64_t seed, int fromLevel, int levels) {
    auto session = Boot(seed, fromLevel);
    if (!session) return {};
    autoplay::AutoplayOptions options;
    options.levels = levels;
    std::ostringstream out, err;
    EXPECT_EQ(autoplay::RunAutoplay(*session, options, out, err), 0) << err.str();
    // Turns "8,640 frames; 540x real time" into "8,640 frames", so frame counts and game seconds
    // are still compared.
    return std::regex_replace(out.str(), std::regex(R"(wall \d+ ms|; [\d,]+x real time)"), "");
}

TEST(Autoplay, TheSameSeedPlaysTheSameLevelsTwice) {
    const std::string first = Played(5, 3, 2);
    EXPECT_EQ(first, Played(5, 3, 2));
    // Two spaces, because the level number is padded to two columns.
    EXPECT_NE(first.find("level  3 "), std::string::npos) << first;
    EXPECT_NE(first.find("level  4 "), std::string::npos) << first;
    EXPECT_NE(first.find("2 levels: "), std::string::npos) << first;
}

TEST(Autoplay, FromLevelStartsThereAndTheLinesSayHowEachWent) {
    auto session = Boot(1, 6);
    ASSERT_TRUE(session);
    autoplay::AutoplayOptions options;
    options.levels = 1;
    // With JSON the summary goes to err, whereas the text form puts it in out, where the test
    // above finds it.
    options.json = true;
    std::ostringstream out, err;
    ASSERT_EQ(autoplay::RunAutoplay(*session, options, out, err), 0) << err.str();
    const std::string line = out.str();
    EXPECT_NE(line.find("\"level\":6,"), std::string::npos) << line;
    EXPECT_NE(line.find("\"enemies\":11,"), std::string::npos) << line;
    EXPECT_NE(line.find("\"seed\":1"), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << "one object a line, the summary apart";
    EXPECT_NE(err.str().find("1 level: "), std::string::npos) << err.str();
}

TEST(Autoplay, AFrameCheckThatFailsStopsTheRunAndIsNamed) {
    auto session = Boot(1);
    ASSERT_TRUE(session);
    autoplay::AutoplayOptions options;
    options.levels = 1;
    // Passes for frames 1 to 99 and fails first at 100, where the session must stand still; the
    // reason given in `why` ends the error line.
    options.afterFrame = [](sim::Session& s, std::string& why) {
        if (s.frame() < 100) return true;
        why = "the test's check broke";
        return false;
    };
    std::ostringstream out, err;
    EXPECT_EQ(autoplay::RunAutoplay(*session, options, out, err), 1);
    EXPECT_EQ(session->frame(), 100);
    EXPECT_EQ(err.str(), "autoplay: frame 100: the test's check broke\n");
}

TEST(Autoplay, LinesAndSummaryReadAsDocumented) {
    autoplay::LevelResult r;
    r.level = 1;
    r.won = true;
    r.kills = r.enemies = 9;
    r.livesLeft = 3;
    r.earned = 1080;
    r.gameSeconds = 48.24;
    r.wallMs = 96.3;
    EXPECT_EQ(autoplay::LevelLine(r),
              "level  1  won   kills 9/9   lives 3/3  earned 1080  game 48.2 s  wall 96 ms");
    // The game and wall times carry over from the won level. The new values test the column
    // widths: "21/32" fills the space that "9/9" left padded, and "10" is padded to the width of
    // "1080".
    r.won = false;
    r.level = 24;
    r.kills = 21;
    r.enemies = 32;
    r.livesLeft = 0;
    r.earned = 10;
    EXPECT_EQ(autoplay::LevelLine(r),
              "level 24  lost  kills 21/32 lives 0/3  earned 10    game 48.2 s  wall 96 ms");
    // 144 game seconds over 144/540 wall seconds gives 540x.
    EXPECT_EQ(autoplay::SummaryLine(3, 0, 8640, 144, 144.0 / 540),
              "3 levels: 3 won, 0 lost; 8,640 frames; 540x real time");
    // One level in total takes the singular, even though none was won.
    EXPECT_EQ(autoplay::SummaryLine(0, 1, 1234567, 1, 1),
              "1 level: 0 won, 1 lost; 1,234,567 frames; 1x real time");
}

}  // namespace
