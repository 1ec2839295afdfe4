// The grab controller on its own: what each step does to the state the HUD, the state line and the enemies
// read, in the orders play can bring them in, and that the held character is told how it went.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "characters/grab.h"
#include "characters/player_control.h"
#include "common/board_fixture.h"
#include "core/game_manager.h"

namespace {

struct GrabCase {
    const char* what;
    std::string steps;  // B begin, H hold the boy, T tap, K tick one frame, E end, C cancel
    bool attacked;
    bool window;
    int taps;
    float framesLeft;
    bool held;
    std::optional<Grab::TapResult> lastTap;  // of the last T
    int closedByTicks;                       // ticks that answered "ran out"
};

std::string Times(int n, char step) {
    return std::string(size_t(n), step);
}

void PrintTo(const GrabCase& c, std::ostream* os) {
    *os << c.what;
}

class GrabControllerTest : public board::BoardTest, public ::testing::WithParamInterface<GrabCase> {};

// The game manager's own controller, driven by hand: no frame runs, so its Update never ticks it.
TEST_P(GrabControllerTest, EachStepLeavesTheStateTheReadersExpect) {
    const GrabCase& c = GetParam();
    PlayWithTheGirlHeld();
    Grab& grab = board.gm->grab;
    std::optional<Grab::TapResult> lastTap;
    int closed = 0;
    for (char step : c.steps) {
        switch (step) {
            case 'B':
                grab.Begin();
                break;
            case 'H':
                grab.Hold(&board.boy());
                break;
            case 'T':
                lastTap = grab.Tap();
                break;
            case 'K':
                closed += grab.Tick() ? 1 : 0;
                break;
            case 'E':
                grab.End();
                break;
            case 'C':
                grab.Cancel();
                break;
            default:
                FAIL() << "unknown step " << step;
        }
    }
    EXPECT_EQ(grab.isAttacked(), c.attacked);
    EXPECT_EQ(grab.timerStart(), c.window);
    EXPECT_EQ(grab.totalTap(), c.taps);
    EXPECT_EQ(grab.timeRemaining(), c.framesLeft);
    EXPECT_EQ(bool(grab.playerAttacked()), c.held);
    if (c.held) {
        EXPECT_EQ(grab.playerAttacked(), pf::Ref<PlayerControl>(&board.boy()));
    }
    EXPECT_EQ(lastTap, c.lastTap);
    EXPECT_EQ(closed, c.closedByTicks);
}

using R = Grab::TapResult;
INSTANTIATE_TEST_SUITE_P(
    Steps, GrabControllerTest,
    ::testing::Values(
        GrabCase{"a tap with no grab counts nothing", "T", false, false, 0, 100, false, R::Ignored, 0},
        GrabCase{"a tick with no grab does nothing", "KK", false, false, 0, 100, false, std::nullopt, 0},
        GrabCase{"begun: the grab holds before any window", "B", true, false, 0, 100, false, std::nullopt, 0},
        GrabCase{"a tap between the catch and the hold counts nothing", "BT", true, false, 0, 100, false,
                 R::Ignored, 0},
        GrabCase{"held: a full window, no taps", "BH", true, true, 0, 150, true, std::nullopt, 0},
        GrabCase{"six taps count", "BH" + Times(6, 'T'), true, true, 6, 150, true, R::Counted, 0},
        GrabCase{"the seventh escapes: window shut, the count stays at six, the grab goes on",
                 "BH" + Times(7, 'T'), true, false, 6, 150, false, R::Escaped, 0},
        GrabCase{"an eighth tap is nobody's", "BH" + Times(8, 'T'), true, false, 6, 150, false, R::Ignored,
                 0},
        GrabCase{"150 frames empty the window but it is still open", "BH" + Times(150, 'K'), true, true, 0, 0,
                 true, std::nullopt, 0},
        GrabCase{"the next frame closes it, once", "BH" + Times(153, 'K'), true, false, 0, 0, false,
                 std::nullopt, 1},
        GrabCase{"taps after the window ran out count nothing", "BHTT" + Times(151, 'K') + "T", true, false,
                 2, 0, false, R::Ignored, 1},
        GrabCase{"an escape then frames: no second close", "BH" + Times(7, 'T') + Times(200, 'K'), true,
                 false, 6, 150, false, R::Escaped, 0},
        GrabCase{"ended: the next grab may begin", "BH" + Times(7, 'T') + "E", false, false, 6, 150, false,
                 R::Escaped, 0},
        GrabCase{"ended twice is ended", "BH" + Times(7, 'T') + "EE", false, false, 6, 150, false, R::Escaped,
                 0},
        GrabCase{"a second grab after the end starts afresh",
                 "BH" + Times(7, 'T') + Times(9, 'K') + "EBH" + Times(5, 'K'), true, true, 0, 145, true,
                 R::Escaped, 0},
        GrabCase{"cancelled mid-window: nothing left but the count", "BHTTT" + Times(10, 'K') + "C", false,
                 false, 3, 140, false, R::Counted, 0},
        GrabCase{"a tap after a cancel counts nothing",
                 "BHTC"
                 "T",
                 false, false, 1, 150, false, R::Ignored, 0}));

struct OutcomeCase {
    const char* what;
    bool escape;  // seven taps, else the window runs out
    bool invulnerableAfter;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.what;
}

class GrabOutcomeTest : public board::BoardTest, public ::testing::WithParamInterface<OutcomeCase> {};

// Closing the window tells the character; its outcome, a second later when the camera is back, ends the grab
// and costs the life.
TEST_P(GrabOutcomeTest, TheHeldCharacterIsToldAndItsOutcomeEndsTheGrab) {
    const OutcomeCase& c = GetParam();
    PlayWithTheGirlHeld();
    Grab& grab = board.gm->grab;
    grab.Begin();
    grab.Hold(&board.boy());
    if (c.escape)
        for (int i = 0; i < Grab::kTaps; ++i) grab.Tap();
    else
        for (int i = 0; i <= int(Grab::kWindowFrames); ++i) grab.Tick();
    ASSERT_FALSE(grab.timerStart());
    EXPECT_TRUE(grab.isAttacked()) << "until the camera is back";
    EXPECT_EQ(board.gm->lives, 3);
    StepSeconds(1.1f);
    EXPECT_FALSE(grab.isAttacked());
    EXPECT_EQ(board.gm->lives, 2);
    EXPECT_EQ(board.boy().isInvul, c.invulnerableAfter);
    EXPECT_FALSE(board.girl().isInvul);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, GrabOutcomeTest,
                         ::testing::Values(OutcomeCase{"broke free", true, false},
                                           OutcomeCase{"the window ran out", false, true}));

class GrabHeldGoneTest : public board::BoardTest {};

// A held character destroyed mid-window (the level torn down): the window still closes, nobody is told.
TEST_F(GrabHeldGoneTest, AWindowWhoseCharacterIsGoneClosesQuietly) {
    PlayWithTheGirlHeld();
    Grab& grab = board.gm->grab;
    grab.Begin();
    grab.Hold(&board.boy());
    engine.scene.Destroy(board.boy().gameObject());
    Step();  // the flush frees it; the manager's frame ticks the window once
    EXPECT_FALSE(grab.playerAttacked());
    EXPECT_EQ(grab.timeRemaining(), Grab::kWindowFrames - 1);
    int closed = 0;
    for (int i = 0; i < int(Grab::kWindowFrames); ++i) closed += grab.Tick() ? 1 : 0;
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(grab.timerStart());
    EXPECT_TRUE(grab.isAttacked()) << "no outcome runs, so only End or Cancel lets the next grab begin";
    grab.Cancel();
    EXPECT_FALSE(grab.isAttacked());
}

}  // namespace
