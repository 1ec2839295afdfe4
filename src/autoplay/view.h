#pragma once
// What the autoplay player sees of the game on a frame: what a person reads off the screen, and nothing
// the screen does not show (no spawner plans, no random state, no timers but the ones drawn).
//
// Positions are on the ground plane [Units: world units], (x, z). Buffers are sized once; gathering a frame
// allocates nothing in steady play.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/enums.h"
#include "platform/camera.h"
#include "platform/math.h"

namespace autoplay {

// A screen widget the player may press: where its middle is, and whether it is shown.
struct Button {
    bool shown = false;
    pf::Vec2 at{0, 0};  // screen pixels, origin bottom-left
};

struct Figure {
    pf::Vec2 pos{0, 0};
    pf::Vec2 muzzle{0, 0};  // the weapon's end, where the beam starts
    bool steered = false;
    bool invul = false;  // the veil shows
};

struct Foe {
    pf::Vec2 pos{0, 0};
    pf::Vec2 vel{0, 0};  // from the last two frames it was seen [Units: world units per second]
    Enums::EnemyType type = Enums::EnemyType::NORMAL;
    const void* id = nullptr;  // which body, to follow it from frame to frame
};

struct PickUp {
    pf::Vec2 pos{0, 0};
    Enums::POWERUPTYPE type = Enums::POWERUPTYPE::LASERBEAM;
};

// An obstacle on the board, as its box's outline on the ground.
struct Block {
    pf::Vec2 min{0, 0}, max{0, 0};
};

struct View {
    // The screen that is up and takes presses (its own screen shown, no blocker, no transition), if any.
    std::optional<UISTATE> screen;
    int level = 0;         // the level number the menu and the HUD show
    bool playing = false;  // a level is in play (the HUD's board is live)
    bool grabbed = false;  // a grab holds everything still (slow motion, the camera's swoop)
    bool frozen = false;   // the enemies stand in ice
    int hearts = 0;
    int remaining = -1;   // enemies the HUD says are left to beat (-1 when it shows no number)
    float reach = 10;     // how far the beam reaches [Units: world units]
    float cameraYaw = 0;  // degrees: the stick's "up" runs along this heading
    Button tap, play, choosePlay, cont, retry, closeTutorial;
    std::vector<Figure> figures;  // the boy, then the girl
    bool beamOn = false;
    pf::Vec2 beamFrom{0, 0}, beamTo{0, 0};
    std::vector<Foe> foes;  // alive, not dying
    std::vector<PickUp> pickUps;
    std::vector<Block> blocks;  // the board's obstacles, read when a level comes into play
    float dt = 1.f / 60;        // seconds of game time since the previous look
    float realDt = 1.f / 60;    // seconds of real time since the previous look (slow motion does not slow it)

    const Figure* Steered() const;
    const Figure* Partner() const;
};

// Sizes a view's buffers for every enemy and pick-up the pools hold, so looking allocates nothing after.
void Reserve(View& v);

// The screen that is up and takes presses (the runner's `until STATE` test), if any.
std::optional<UISTATE> ScreenTakingInput();

// Looks at the running game once a frame. Keeps last frame's enemy positions to tell their motion.
class Eyes {
public:
    Eyes();
    // Fills `view` from the current engine's scene; `dt` is the game time the last frame took.
    void Look(View& view);

private:
    struct Seen {
        const void* id;
        pf::Vec2 pos;
    };
    std::vector<Seen> previous_, current_;
    // The widgets pressed, by the runner's names, parsed once.
    struct Paths;
    std::shared_ptr<const Paths> paths_;
    bool wasPlaying_ = false;
    pf::Ref<pf::Camera> camera_;
    double lastTime_ = -1;
};

}  // namespace autoplay
