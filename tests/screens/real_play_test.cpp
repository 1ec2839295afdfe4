// Levels of the authored game, some played by a small closed-loop player: the steering switch, the beam between
// the muzzles, the partner never held in place, the camera after home during a grab, the board's framing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "characters/laser.h"
#include "characters/player_control.h"
#include "core/game_manager.h"
#include "core/skins.h"
#include "core/user_data.h"
#include "platform/navigation.h"
#include "platform/render.h"
#include "platform/screen.h"
#include "real_game_fixture.h"
#include "screens/ui_choose_character.h"
#include "screens/ui_gameplay.h"
#include "screens/ui_hints.h"
#include "screens/ui_menu.h"

namespace {

class RealPlay : public screens::RealGame {
protected:
    // From a fresh start with `level` stored to the first frame of play (the HUD up, the level running).
    bool StartLevel(int level, uint64_t seed = 1) {
        UserData d;
        d.level = level;
        if (!Boot(d, seed)) return Fail("boot");
        if (!Click(ui().uiMenu->play) || !StepUntilState(UISTATE::CHOOSECHARACTER)) return Fail("choice");
        // The transition's overlay takes presses until it has opened again.
        if (!StepUntil([&] { return !(ui().transition && ui().transition->activeSelf()); }))
            return Fail("open");
        if (!Click(ui().uiChooseCharacter->play)) return Fail("play");
        if (!StepUntil([&] { return ui().currState == UISTATE::INGAME && !Blocked() && gm().IsGameplay(); }))
            return Fail("in play");
        return true;
    }
    bool Fail(const char* step) {
        ADD_FAILURE() << "the level did not start: " << step << " (state " << int(ui().currState)
                      << ", blocked " << Blocked() << ", in play " << gm().IsGameplay() << ")\n"
                      << Log();
        return false;
    }
    void Stick(float x, float z) {
        if (x == 0 && z == 0)
            pf::InputState::Current().ClearAxisOverride();
        else
            pf::InputState::Current().SetAxisOverride(x, z);
    }
    PlayerControl& Character(int i) { return *gm().PlayerControls()[size_t(i)].Get(); }
    static pf::Vec3 Flat(pf::Vec3 v) { return {v.x, 0, v.z}; }
};

// --- the switch ------------------------------------------------------------------------------------------

TEST_F(RealPlay, AfterTheSwitchTheNewlySteeredCharacterRunsAlongTheStickAtFullSpeedAndThePartnerFollows) {
    ASSERT_TRUE(StartLevel(1));
    PlayerControl& boy = Character(0);
    PlayerControl& girl = Character(1);
    const float speed = girl.speed;

    // The boy under the stick first: where "up" on the stick takes a steered character on this board.
    const pf::Vec3 boyFrom = Flat(boy.transform().position());
    Stick(0, 1);
    StepSeconds(0.5f);
    Stick(0, 0);
    const pf::Vec3 boyRun = Flat(boy.transform().position()) - boyFrom;
    ASSERT_GT(glm::length(boyRun), 0.8f * speed * 0.5f);

    ASSERT_TRUE(Click(ui().uiGameplay->switchBtn));
    ASSERT_EQ(gm().player, Enums::PLAYER_2);
    EXPECT_FALSE(girl.agent->isActiveAndEnabled());
    EXPECT_TRUE(boy.agent->isActiveAndEnabled());

    const pf::Vec3 girlFrom = Flat(girl.transform().position());
    const pf::Vec3 boyStands = Flat(boy.transform().position());
    Stick(0, 1);
    StepSeconds(0.5f);
    const pf::Vec3 girlRun = Flat(girl.transform().position()) - girlFrom;
    // Along the stick as the boy ran, at the authored speed (a frame or two of start-up aside).
    EXPECT_GT(glm::length(girlRun), 0.8f * speed * 0.5f);
    EXPECT_GT(glm::dot(glm::normalize(girlRun), glm::normalize(boyRun)), 0.95f);
    StepSeconds(1.5f);
    Stick(0, 0);
    // The boy walks by himself again, towards goals near her.
    EXPECT_GT(glm::distance(Flat(boy.transform().position()), boyStands), 1.f);
    EXPECT_LT(glm::distance(Flat(boy.transform().position()), Flat(girl.transform().position())), 10.f);

    // And back: the key B hands the steering over the same way.
    PressKey(pf::Key::B);
    EXPECT_EQ(gm().player, Enums::PLAYER_1);
    EXPECT_FALSE(boy.agent->isActiveAndEnabled());
    EXPECT_TRUE(girl.agent->isActiveAndEnabled());
    const pf::Vec3 boyFrom2 = Flat(boy.transform().position());
    Stick(0, -1);
    StepSeconds(0.5f);
    Stick(0, 0);
    const pf::Vec3 boyBack = Flat(boy.transform().position()) - boyFrom2;
    EXPECT_GT(glm::length(boyBack), 0.8f * speed * 0.5f);
    EXPECT_LT(glm::dot(glm::normalize(boyBack), glm::normalize(boyRun)), -0.95f);
}

// --- a small closed-loop player ----------------------------------------------------------------------------

// Picks a point of the board every second or two and runs the steered character there, with a little
// wandering; enough to take the pair over the whole board, through its corridors, as a player does.
class Wanderer {
public:
    explicit Wanderer(uint32_t seed) : rnd_(seed) {}
    pf::Vec2 StickFor(pf::Vec3 at, float dt, const pf::Camera* cam) {
        left_ -= dt;
        if (left_ <= 0 || glm::distance(pf::Vec2(at.x, at.z), goal_) < 0.5f) {
            std::uniform_real_distribution<float> x(-5.5f, 5.5f), z(-5.5f, 7.5f), t(0.8f, 2.2f);
            goal_ = {x(rnd_), z(rnd_)};
            left_ = t(rnd_);
        }
        const pf::Vec2 d = goal_ - pf::Vec2(at.x, at.z);
        if (glm::length(d) < 1e-3f) return {0, 0};
        // The stick's heading is turned by the camera's yaw; take it off so the character heads for the goal.
        const float yaw = cam ? glm::radians(cam->transform().eulerAngles().y) : 0.f;
        const float a = std::atan2(d.x, d.y) - yaw;
        return {std::sin(a), std::cos(a)};
    }

private:
    std::mt19937 rnd_;
    pf::Vec2 goal_{0, 0};
    float left_ = 0;
};

// One frame of the steered character's beam.
struct BeamFrame {
    bool on = false;
    bool endsAtPartner = false;
    float length = 0;
};

BeamFrame BeamOf(const PlayerControl& steered, const PlayerControl& partner) {
    BeamFrame f;
    const Laser* beam = steered.laserScript.Get();
    const pf::LineRenderer* line = beam ? beam->lineLaser.Get() : nullptr;
    if (!line || !line->enabled() || !line->gameObject().activeInHierarchy()) return f;
    f.on = true;
    const pf::Vec3 end = line->GetPosition(1);
    f.length = glm::distance(line->GetPosition(0), end);
    // Drawn this frame before the partner took its own step: allow a frame's walk and turn.
    f.endsAtPartner = partner.muzzle && glm::distance(end, partner.muzzle->position()) < 0.5f;
    return f;
}

}  // namespace

class RealPlayLevel : public RealPlay {
public:
    // Plays the level until it ends or `seconds` have passed, the wanderer at the stick; `each` sees every
    // frame. With `keepLives` the hearts are topped up, so a poor player still covers the whole time.
    template <class Each>
    void Play(float seconds, uint32_t seed, bool keepLives, Each&& each) {
        Wanderer player(seed);
        const int frames = int(seconds / kFrame);
        for (int f = 0; f < frames && gm().IsGameplay(); ++f) {
            PlayerControl& steered = Character(gm().player == Enums::PLAYER_2 ? 1 : 0);
            const pf::Vec2 st = player.StickFor(steered.transform().position(), kFrame, pf::Camera::main());
            Stick(st.x, st.y);
            Step();
            if (keepLives && gm().Lives() < 2) gm().SetLives(3);
            each();
        }
        Stick(0, 0);
    }
};

// --- the beam ----------------------------------------------------------------------------------------------

TEST_F(RealPlayLevel, OverPlayedLevelsTheDrawnBeamEndsAtThePartnersMuzzleOnAtLeast99PercentOfItsFrames) {
    struct Run {
        int level;
        uint32_t seed;
    };
    int on = 0, atPartner = 0;
    for (const Run run : {Run{1, 1}, Run{1, 2}, Run{5, 3}, Run{12, 4}, Run{18, 5}}) {
        ASSERT_TRUE(StartLevel(run.level, run.seed));
        Play(30, run.seed, false, [&] {
            const int s = gm().player == Enums::PLAYER_2 ? 1 : 0;
            const BeamFrame b = BeamOf(Character(s), Character(1 - s));
            on += b.on;
            atPartner += b.on && b.endsAtPartner;
            // A beam that misses her is drawn its whole reach ahead, past her and into the wall.
            if (b.on) {
                EXPECT_LE(b.length, gm().MAX_LENGTH + 1.f) << "level " << run.level << " seed " << run.seed;
            }
        });
    }
    ASSERT_GT(on, 1500) << "too little play with the beam on to judge it";
    EXPECT_GE(double(atPartner), 0.99 * double(on)) << atPartner << " of " << on << " frames";
}

// --- the partner never held in place -----------------------------------------------------------------------

// Layout 0 of the first environment (levels 5, 15, 25) has the corridor between a block and the west wall
// where the partner and an enemy once locked for good. Played on many seeds, she never stands in one spot
// for long outside a grab, and no one leaves the board (a character launched off it leaves her goals, which
// are picked near him, unreachable).
TEST_F(RealPlayLevel, OnTheCorridorLayoutThePartnerIsNeverHeldInPlaceAndNobodyLeavesTheBoard) {
    constexpr float kHeldSeconds = 6;
    constexpr float kHeldRadius = 0.3f;
    struct Run {
        int level;
        uint32_t seed;
    };
    // Ten seeds of 18 s each: enough for the partner to be held (6 s) several times over, short enough for
    // the sanitizer build.
    const Run runs[] = {{5, 1},  {5, 2},  {5, 3},   {5, 4},   {5, 5},
                        {5, 14}, {15, 9}, {15, 14}, {25, 15}, {25, 20}};
    for (const Run run : runs) {
        ASSERT_TRUE(StartLevel(run.level, run.seed));
        ASSERT_EQ(gm().LevelControllers()[0]->stageEnv[0]->activeSelf(), true) << "not the corridor layout";
        pf::Vec3 anchor = Character(1).transform().position();
        float held = 0, worst = 0;
        Play(18, run.seed, true, [&] {
            for (int i = 0; i < 2; ++i) {
                const pf::Vec3 p = Character(i).transform().position();
                ASSERT_TRUE(std::abs(p.y) < 0.5f && std::abs(p.x) < 6.5f && p.z > -6.5f && p.z < 8.5f)
                    << "character " << i << " left the board at (" << p.x << ", " << p.y << ", " << p.z
                    << "), level " << run.level << " seed " << run.seed;
            }
            const PlayerControl& partner = Character(gm().player == Enums::PLAYER_2 ? 0 : 1);
            const pf::Vec3 at = partner.transform().position();
            if (gm().grab.isAttacked() || glm::distance(Flat(at), Flat(anchor)) > kHeldRadius) {
                anchor = at;
                held = 0;
            } else {
                held += pf::Time::DeltaTime();
                worst = std::max(worst, held);
            }
        });
        if (HasFatalFailure()) return;
        EXPECT_LT(worst, kHeldSeconds) << "held in place near (" << anchor.x << ", " << anchor.z
                                       << "), level " << run.level << " seed " << run.seed;
    }
}

// --- home during a grab's first moments ------------------------------------------------------------------

// A grab holds 0.3 s before its camera swoop starts. Home pressed within that time used to leave the swoop
// to start after home had stopped the camera's moves: the menu then showed the close-up.
class RealHomeDuringGrab : public RealPlay, public ::testing::WithParamInterface<float> {};

TEST_P(RealHomeDuringGrab, TheMenuOpensAtTheCamerasResetPose) {
    const float afterGrab = GetParam();
    ASSERT_TRUE(StartLevel(1));
    ASSERT_TRUE(StepUntil([&] { return gm().grab.isAttacked(); }, 60 * 60)) << "no enemy grabbed anyone";
    StepSeconds(afterGrab);
    ASSERT_TRUE(Click(ui().uiGameplay->home));
    ASSERT_TRUE(StepUntil([] { return MenuUp(); }, 300));
    // Long enough for any swoop or zoom-out begun before the reset to have run its course.
    StepSeconds(2);
    const pf::Transform& cam = gm().cam->transform();
    EXPECT_NEAR(glm::distance(cam.position(), pf::Vec3(2.3f, 2.96f, -3.4f)), 0, 1e-3f)
        << cam.position().x << " " << cam.position().y << " " << cam.position().z;
    const pf::Vec3 e = cam.eulerAngles();
    const pf::Quat expected = pf::QuatFromEuler({148.385f, -24.33398f, 180.f});
    EXPECT_NEAR(std::abs(glm::dot(cam.rotation(), expected)), 1, 1e-4f) << e.x << " " << e.y << " " << e.z;
    EXPECT_FALSE(ui().tap && ui().tap->gameObject().activeInHierarchy()) << "the tap prompt over the menu";
    EXPECT_FLOAT_EQ(pf::Time::TimeScale(), 1);
}

INSTANTIATE_TEST_SUITE_P(SecondsAfterTheGrab, RealHomeDuringGrab,
                         ::testing::Values(0.f, 0.1f, 0.2f, 0.28f, 0.35f, 1.f));

// --- a hint cut short ---------------------------------------------------------------------------------------

// A pick-up's hint cuts in at once; the hint it cut short comes back later only when it had not yet been on
// screen long enough to read.
TEST_F(RealPlay, AHintCutShortByAPickUpComesBackOnlyIfItWasNotYetRead) {
    const struct {
        float shownFor;  // real seconds the steering hint was up before the pick-up
        bool comesBack;
    } cases[] = {{0.5f, true},
                 {UIHints::kReadSeconds - 0.1f, true},
                 {UIHints::kReadSeconds + 0.1f, false},
                 {3.9f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownFor);
        pf::Prefs::Use(nullptr);  // a new player: no hint seen yet
        ASSERT_TRUE(StartLevel(1));
        UIHints& hints = *ui().gameplay->GetComponent<UIHints>();
        ASSERT_TRUE(StepUntil([&] { return hints.Current() == UIHints::kSteer; }));
        StepSeconds(c.shownFor);
        ASSERT_EQ(hints.Current(), UIHints::kSteer);
        const PickUpKind& freeze = KindOf(Enums::POWERUPTYPE::FREEZE);
        hints.PickedUp(freeze.label);  // as taking a freeze says it
        EXPECT_EQ(hints.Current(), freeze.hintBit);
        bool back = false;
        for (int f = 0; f < 600 && gm().IsGameplay(); ++f) {
            Step();
            back = back || hints.Current() == UIHints::kSteer;
        }
        EXPECT_EQ(back, c.comesBack);
    }
}

// --- the board's framing -----------------------------------------------------------------------------------

struct ScreenShape {
    const char* name;
    int width, height;
};
void PrintTo(const ScreenShape& s, std::ostream* os) {
    *os << s.name;
}

class RealFraming : public RealPlay, public ::testing::WithParamInterface<ScreenShape> {
protected:
};

// In play the board, walls included, spans the width of a portrait screen (its near edge within a few pixels
// of both sides, nothing cut off), and lies between the HUD's top row and the switch button.
TEST_P(RealFraming, ThePlayedBoardFillsTheScreensWidthWithTheHudClearOfIt) {
    const ScreenShape shape = GetParam();
    ASSERT_TRUE(StartLevel(1));
    pf::Screen::SetSize(shape.width, shape.height);  // as a window does when it is resized
    Step();
    const pf::Camera& camera = *gm().cam;
    const pf::Vec2 screen = ScreenSize();
    ASSERT_EQ(screen, pf::Vec2(float(shape.width), float(shape.height)));
    float left = screen.x, right = 0, top = 0, bottom = screen.y;
    for (float x : {-6.4f, 6.4f})
        for (float y : {0.f, 0.6f})
            for (float z : {-6.4f, 8.4f}) {
                const pf::Vec3 p = camera.WorldToScreenPoint({x, y, z}, screen);
                left = std::min(left, p.x);
                right = std::max(right, p.x);
                top = std::max(top, p.y);
                bottom = std::min(bottom, p.y);
            }
    const float slack = 0.03f * screen.x;
    EXPECT_GE(left, 0.f);
    EXPECT_LE(right, screen.x);
    EXPECT_LE(left, slack) << "the board leaves the screen's left side bare";
    EXPECT_GE(right, screen.x - slack) << "the board leaves the screen's right side bare";

    const UIGameplay& hud = *ui().uiGameplay;
    float hudRowBottom = screen.y;
    for (const auto& h : hud.heart)
        hudRowBottom = std::min(hudRowBottom, h->GetComponent<pf::RectTransform>()->ScreenRect().min.y);
    const float switchTop = hud.switchBtn->GetComponent<pf::RectTransform>()->ScreenRect().max.y;
    EXPECT_LT(top, hudRowBottom) << "the hearts stand over the board";
    EXPECT_GT(bottom, switchTop) << "the switch button stands over the board";
    // Most of the height between them is board.
    EXPECT_GT(top - bottom,
              0.85f * (hudRowBottom - switchTop) * (shape.height * 9 <= shape.width * 16 ? 1.f : 0.7f));
}

INSTANTIATE_TEST_SUITE_P(PortraitPhones, RealFraming,
                         ::testing::Values(ScreenShape{"w540_9x16", 540, 960},
                                           ScreenShape{"w1080_9x16", 1080, 1920},
                                           ScreenShape{"w540_9x19_5", 540, 1170},
                                           ScreenShape{"w1080_9x19_5", 1080, 2340}));
