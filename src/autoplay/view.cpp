/*
 * Copies one frame of the running game into a View. Look reads the screen and HUD, then the
 * figures and the beam, then the enemies and pick-ups in the spawner's pools. Eyes carries the
 * clock, the camera, the last enemy positions and whether a level was in play from one call to the
 * next, so speeds and obstacles need the same Eyes and the same View passed in frame after frame.
 */
#include "autoplay/view.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "characters/laser.h"
#include "characters/player_control.h"
#include "core/game_manager.h"
#include "core/skins.h"
#include "enemies/enemy.h"
#include "enemies/enemy_config.h"
#include "enemies/enemy_spawner.h"
#include "platform/assert.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "screens/ui_gameplay.h"
#include "screens/ui_manager.h"
#include "session/widgets.h"

namespace autoplay {

namespace {

// Enough for every enemy and pick-up pool of the stages, so the buffers never grow during play.
constexpr size_t kCapacity = 128;

pf::Vec2 Ground(const pf::Vec3& v) {
    return {v.x, v.z};
}

sim::WidgetPath Parsed(const char* name) {
    sim::WidgetPath path;
    std::string error;
    [[maybe_unused]] const bool known = sim::ParseWidgetPath(name, path, error);
    PF_ASSERT(known, "the player presses widgets the runner knows");
    return path;
}

// A widget by its screen controller's field, as the runner's `click` names it.
Button Widget(const sim::WidgetPath& path) {
    // Every early return hands back this default, hidden and placed at the origin, so `shown` must
    // be tested before `at` is used.
    Button b;
    std::string error;
    if (path.entry < 0) return b;
    const pf::Selectable* w = sim::ResolveWidget(path, error);
    if (!w || !w->gameObject().activeInHierarchy() || !w->IsInteractable()) return b;
    const pf::RectTransform* rect = w->GetComponent<pf::RectTransform>();
    if (!rect) return b;
    b.shown = true;
    b.at = rect->ScreenRect().center();
    return b;
}

void Blocks(const GameManager& gm, std::vector<Block>& out) {
    out.clear();
    static thread_local std::vector<pf::BoxCollider*> boxes;
    for (const pf::Ref<LevelController>& lc : gm.LevelControllers()) {
        if (!lc || !lc->gameObject().activeSelf()) continue;
        // The walls and the shown stage object's blocks; the ground is the one box whose top is the floor.
        boxes.clear();
        lc->gameObject().GetComponentsInChildren(boxes);
        for (const pf::BoxCollider* box : boxes) {
            const pf::Vec3 c = box->transform().TransformPoint(box->center);
            // The absolute value keeps min below max under a mirrored transform: scale -2 on size
            // 3 gives a half extent of 3, not -3.
            const pf::Vec3 half = glm::abs(box->transform().lossyScale() * box->size * 0.5f);
            // Judged by the top face: a floor centred at -0.5 with half height 0.5 tops out at 0
            // and is skipped; a wall centred at 0.5 reaches 1 and stays.
            if (c.y + half.y <= 0.05f) continue;
            out.push_back({{c.x - half.x, c.z - half.z}, {c.x + half.x, c.z + half.z}});
        }
    }
}

}  // namespace

// Defined here so that the header needs only the forward declaration. A shared_ptr allows that,
// since make_shared fixes how to destroy the object where the type is complete.
struct Eyes::Paths {
    sim::WidgetPath tap = Parsed("UIManager.tap"), play = Parsed("UIMenu.play"),
                    choosePlay = Parsed("UIChooseCharacter.play"), cont = Parsed("UIWin.cont"),
                    retry = Parsed("UILose.retry"), closeTutorial = Parsed("UIGameplay.closeTutor");
};

void Reserve(View& v) {
    // Look calls this on every frame. The foes' capacity stands for all four buffers, which are
    // reserved together, so later calls return here.
    if (v.foes.capacity() >= kCapacity) return;
    v.foes.reserve(kCapacity);
    v.pickUps.reserve(kCapacity);
    v.figures.reserve(2);
    v.blocks.reserve(32);
}

std::optional<UISTATE> ScreenTakingInput() {
    const UIManager* ui = UIManager::Instance();
    return ui ? ui->StateTakingInput() : std::nullopt;
}

const Figure* View::Steered() const {
    for (const Figure& f : figures)
        if (f.steered) return &f;
    return nullptr;
}

// Null unless there are exactly two figures and at least one is steered; a lone figure has no
// partner.
const Figure* View::Partner() const {
    if (figures.size() != 2) return nullptr;
    return figures[0].steered ? &figures[1] : figures[1].steered ? &figures[0] : nullptr;
}

Eyes::Eyes() : paths_(std::make_shared<const Paths>()) {
    previous_.reserve(kCapacity);
    current_.reserve(kCapacity);
}

void Eyes::Look(View& v) {
    const UIManager* ui = UIManager::Instance();
    const GameManager* gm = GameManager::Instance();
    const double now = pf::Time::Get().time;
    // The first look has no earlier time to measure from, so dt is 0 and no foe gets a speed.
    // Later, looks at 2.00 and 2.02 give 0.02.
    v.dt = lastTime_ >= 0 ? float(now - lastTime_) : 0.f;
    lastTime_ = now;
    v.realDt = pf::Time::UnscaledDeltaTime();
    Reserve(v);

    v.screen = ui ? ui->StateTakingInput() : std::nullopt;
    v.level = gm ? gm->Level() : 0;
    v.playing = gm && gm->IsGameplay();
    v.grabbed = gm && gm->grab.isAttacked();
    v.frozen = gm && gm->timerStartFreeze;
    v.reach = gm ? gm->MAX_LENGTH : 10.f;
    v.hearts = 0;
    v.remaining = -1;
    if (const UIGameplay* hud = ui ? ui->uiGameplay.Get() : nullptr) {
        for (const auto& h : hud->heart) v.hearts += h && h->gameObject().activeSelf();
        if (const pf::Text* label = hud->totalEnemy.Get()) {
            int count = 0;
            const std::string& text = label->text;
            // The whole label must be a number: "12" gives 12, while "12/30" or an empty label
            // leaves -1, the mark for no number shown.
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
            if (ec == std::errc() && end == text.data() + text.size()) v.remaining = count;
        }
    }
    // The camera as last found: looking it up searches the whole scene, so only when it is gone or off.
    pf::Camera* cam = camera_.Get();
    if (!cam || !cam->isActiveAndEnabled()) {
        cam = pf::Camera::main();
        camera_ = cam;
    }
    v.cameraYaw = cam ? cam->transform().eulerAngles().y : 0.f;

    v.tap = Widget(paths_->tap);
    v.play = Widget(paths_->play);
    v.choosePlay = Widget(paths_->choosePlay);
    v.cont = Widget(paths_->cont);
    v.retry = Widget(paths_->retry);
    v.closeTutorial = Widget(paths_->closeTutorial);

    v.figures.clear();
    v.beamOn = false;
    if (gm)
        for (const pf::Ref<PlayerControl>& pc : gm->PlayerControls()) {
            if (!pc) continue;
            Figure f;
            f.pos = Ground(pc->transform().position());
            f.muzzle = pc->muzzle ? Ground(pc->muzzle->position()) : f.pos;
            f.steered = gm->player == pc->player;
            f.invul = pc->isInvul;
            v.figures.push_back(f);
            const Laser* beam = pc->LaserScript().Get();
            const pf::LineRenderer* line = beam ? beam->lineLaser.Get() : nullptr;
            // One beam is kept: if both figures' lines are on, the later figure's ends overwrite
            // the earlier one's.
            if (line && line->enabled() && line->gameObject().activeInHierarchy()) {
                v.beamOn = true;
                v.beamFrom = Ground(line->GetPosition(0));
                v.beamTo = Ground(line->GetPosition(1));
            }
        }

    // Enemies and pick-ups: what stands on the board. Motion from the last frame each was seen.
    v.foes.clear();
    v.pickUps.clear();
    current_.clear();
    // Out of play the spawner is not read, so the lists stay empty. The swap below then empties
    // previous_ too, and no old position gives a speed in the next level.
    if (const EnemySpawner* spawner = v.playing ? EnemySpawner::Instance() : nullptr) {
        for (const auto& [key, pool] : spawner->EnemyObjectPools) {
            if (!pool) continue;
            for (const pf::Ref<pf::GameObject>& go : pool->allObjectPools) {
                if (!go || !go->activeInHierarchy()) continue;
                const Enemy* e = go->GetComponent<Enemy>();
                if (!e || e->isDeath || v.foes.size() == kCapacity) continue;
                Foe f;
                f.id = go.Get();
                f.pos = Ground(go->transform().position());
                if (e->enemyConfig) f.type = e->enemyConfig->enemyType;
                // A body absent from the last look finds no match and keeps zero velocity, so a
                // pooled body that was off during that look starts afresh. One that moved 0.06 in
                // 0.02 s gets 3 units per second.
                for (const Seen& s : previous_)
                    if (s.id == f.id && v.dt > 0) f.vel = (f.pos - s.pos) / v.dt;
                v.foes.push_back(f);
                current_.push_back({f.id, f.pos});
            }
        }
        for (const auto& [key, pool] : spawner->BuffObjectPools) {
            if (!pool) continue;
            for (const pf::Ref<pf::GameObject>& go : pool->allObjectPools) {
                if (!go || !go->activeInHierarchy() || v.pickUps.size() == kCapacity) continue;
                const PowerUp* p = go->GetComponent<PowerUp>();
                if (!p) continue;
                v.pickUps.push_back({Ground(go->transform().position()), p->POWERUPTYPE});
            }
        }
    }
    std::swap(previous_, current_);

    // Obstacles are gathered only on the look where play begins, because the search walks the
    // whole level. This test needs the previous value of wasPlaying_, so that is updated last.
    if (v.playing && !wasPlaying_ && gm) Blocks(*gm, v.blocks);
    if (!v.playing) v.blocks.clear();
    wasPlaying_ = v.playing;
}

}  // namespace autoplay
