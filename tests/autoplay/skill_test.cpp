// The casual and the novice players are people: they act on nothing but the views they are given, see a
// new enemy and the tap button only a reaction time (and a moment of noticing) late, and tap at a person's
// pace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "autoplay/autoplay.h"
#include "autoplay/recorder.h"
#include "autoplay/skill.h"
#include "session/session.h"

namespace {

using autoplay::Skill;
using autoplay_test::Sent;
using Log = autoplay_test::Recorder;

constexpr float kFrame = 1.f / 60;

// A board in play: the steered boy at the middle, the girl 4 units off, nothing else.
autoplay::View Board() {
    autoplay::View v;
    v.screen = UISTATE::INGAME;
    v.playing = true;
    v.hearts = 3;
    v.remaining = 5;
    v.figures = {{{0, 0}, {0, 0.5f}, true, false}, {{0, 4}, {0, 3.5f}, false, false}};
    v.dt = v.realDt = kFrame;
    return v;
}

// The frame of the first input in which the two logs part, or -1.
long long FirstDifference(const std::vector<Sent>& a, const std::vector<Sent>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (!(a[i] == b[i])) return std::min(a[i].frame, b[i].frame);
    if (a.size() == b.size()) return -1;
    return a.size() < b.size() ? b[a.size()].frame : a[b.size()].frame;
}

class People : public ::testing::TestWithParam<Skill> {};

// An enemy comes on at frame 60 right beside the steered one. Until it has been on screen for the moment
// it takes to notice it and the reaction time after, the person's inputs are those of the same person on
// a board without it; after that they are not (it steps away).
TEST_P(People, AnEnemyChangesNothingBeforeItCouldHaveBeenSeen) {
    const Skill skill = GetParam();
    const autoplay::Person& who = autoplay::PersonOf(skill);
    constexpr int kComes = 60, kFrames = 180;
    long long frame = 0;
    Log calm(frame), threatened(frame);
    autoplay::PersonPlayer a(calm, skill, 7), b(threatened, skill, 7);
    autoplay::View quiet = Board(), busy = Board();
    for (frame = 0; frame < kFrames; ++frame) {
        busy.foes.clear();
        if (frame >= kComes) busy.foes.push_back({{1.6f, 0.2f}, {0, 0}, Enums::EnemyType::NORMAL, &busy});
        a.Act(quiet);
        b.Act(busy);
    }
    const long long parted = FirstDifference(calm.sent, threatened.sent);
    ASSERT_GE(parted, 0) << "the enemy beside it never changed what the person did";
    EXPECT_GE(float(parted - kComes) * kFrame, who.notice + who.reaction - 1.5f * kFrame)
        << "acted on the enemy " << parted - kComes << " frames after it came";
    EXPECT_LE(float(parted - kComes) * kFrame, who.notice + who.reaction + 1.f) << "never reacted in time";
}

// The tap button shows at frame 30 and goes at frame 150: the first press comes a reaction time after it
// showed, the presses come at most about the person's pace, each is lifted, and none lands once it is
// gone.
TEST_P(People, TapsComeAReactionLateAtAPersonsPaceAndOnlyWhileTheButtonShows) {
    const Skill skill = GetParam();
    const autoplay::Person& who = autoplay::PersonOf(skill);
    constexpr int kShows = 30, kGoes = 150, kFrames = 200;
    long long frame = 0;
    Log log(frame);
    autoplay::PersonPlayer person(log, skill, 3);
    autoplay::View v = Board();
    v.grabbed = true;
    for (frame = 0; frame < kFrames; ++frame) {
        v.tap.shown = frame >= kShows && frame < kGoes;
        v.tap.at = {270, 200};
        person.Act(v);
    }
    std::vector<long long> downs;
    int ups = 0;
    for (const Sent& s : log.sent) {
        if (s.kind == Sent::Down) downs.push_back(s.frame);
        ups += s.kind == Sent::Up;
    }
    ASSERT_FALSE(downs.empty()) << "never tapped";
    EXPECT_GE(float(downs.front() - kShows) * kFrame, who.reaction - 1.5f * kFrame);
    for (size_t i = 1; i < downs.size(); ++i)
        EXPECT_GE(float(downs[i] - downs[i - 1]) * kFrame, 0.7f / who.tapRate - kFrame) << "tap " << i;
    EXPECT_LT(downs.back(), kGoes) << "pressed where nothing showed any more";
    const float window = float(kGoes - kShows) * kFrame - who.reaction;
    EXPECT_GE(float(downs.size()), window * who.tapRate * 0.6f) << "taps far slower than the person's pace";
    EXPECT_EQ(size_t(ups), downs.size()) << "every press is lifted";
}

// A level played by the person from the game's views, then the same views played back to a new person of
// the same seed with no game left at all: the same inputs. So the person acted on the views alone, the
// same views the expert reads, and on its own random stream.
TEST_P(People, ActsOnTheViewsAloneTheSameForASeed) {
    const Skill skill = GetParam();
    std::vector<autoplay::View> views;
    std::vector<Sent> played;
    long long frame = 0;
    {
        sim::RunOptions options;
        options.seed = 9;
        if (const char* assets = std::getenv("BEAMDUO_ASSETS")) options.assetsDir = assets;
        std::string error;
        auto session = sim::Session::Start(options, error);
        ASSERT_TRUE(session) << error;
        autoplay::InputControls input(session->engine().Get<pf::InputState>());
        Log log(frame, &input);
        autoplay::PersonPlayer person(log, skill, 9);
        autoplay::Referee referee(9);
        autoplay::Eyes eyes;
        autoplay::View v;
        bool done = false;
        for (frame = 0; frame < 60 * 60 * 5 && !done; ++frame) {
            eyes.Look(v);
            views.push_back(v);
            person.Act(v);
            session->StepFrame();
            done = referee.After().has_value();
        }
        ASSERT_TRUE(done) << "the level came to no result";
        played = log.sent;
    }
    size_t sticks = 0;
    for (const Sent& s : played) sticks += s.kind == Sent::Stick;
    EXPECT_GT(sticks, 20u) << "the level is played with the stick";

    Log replay(frame);
    autoplay::PersonPlayer person(replay, skill, 9);
    for (frame = 0; frame < (long long)views.size(); ++frame) person.Act(views[size_t(frame)]);
    EXPECT_EQ(FirstDifference(played, replay.sent), -1);
}

INSTANTIATE_TEST_SUITE_P(Skills, People, ::testing::Values(Skill::Casual, Skill::Novice),
                         [](const auto& p) { return p.param == Skill::Casual ? "Casual" : "Novice"; });

}  // namespace
