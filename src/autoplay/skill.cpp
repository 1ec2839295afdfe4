#include "autoplay/skill.h"

#include <cmath>
#include <limits>

namespace autoplay {

namespace {

constexpr float kPi = 3.14159265f;

float Wrapped(float a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}

// Whether a button of this view is shown at the pixel, on a screen that takes presses (the hands press
// only what the eyes show now; the tap button takes them in the middle of a grab's swoop too).
bool ShownAt(const View& v, pf::Vec2 at) {
    for (const Button* b : {&v.tap, &v.play, &v.choosePlay, &v.cont, &v.retry, &v.closeTutorial})
        if (b->shown && (b == &v.tap || v.screen) && std::abs(b->at.x - at.x) < 1.f &&
            std::abs(b->at.y - at.y) < 1.f)
            return true;
    return false;
}

}  // namespace

Tuning TuningOf(const Person& p) {
    Tuning t;
    t.horizon = p.lookAhead;
    t.stalemate = std::numeric_limits<float>::infinity();
    t.pickUpNear = p.pickUpNear;
    t.partnerUrgency = p.partnerUrgency;
    t.partnerWatch = p.partnerWatch;
    t.contact *= p.wary;
    t.safe *= p.wary;
    return t;
}

uint64_t Noise::Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

float Noise::Unit() {
    return float(Next() >> 40) / float(1ull << 24);
}

float Noise::Gaussian() {
    // Box-Muller; the first draw kept away from 0.
    const float u = std::max(Unit(), 1e-7f), w = Unit();
    return std::sqrt(-2.f * std::log(u)) * std::cos(2 * kPi * w);
}

PersonPlayer::PersonPlayer(Controls& controls, Skill skill, uint64_t seed)
    : controls_(controls),
      person_(PersonOf(skill)),
      noise_(seed * 0x2545f4914f6cdd1dull + uint64_t(skill)),
      mind_(intent_, TuningOf(person_)) {
    for (View& v : memory_) Reserve(v);
    Reserve(seen_);
}

void PersonPlayer::Release() {
    if (pointerDown_) controls_.PointerUp(downAt_);
    pointerDown_ = false;
    if (stickHeld_) controls_.Stick(0, 0);
    stickHeld_ = false;
    mind_.Release();
    intent_ = {};
}

const View& PersonPlayer::Perceived(const View& now) {
    // Remember this frame as the person will see it: enemies on screen for less than `notice` left out.
    std::array<Known, kFoesKnown> still{};
    size_t stillCount = 0;
    View& slot = memory_[next_];
    slot = now;
    slot.foes.clear();
    for (const Foe& f : now.foes) {
        double since = clock_;
        for (size_t i = 0; i < knownCount_; ++i)
            if (known_[i].id == f.id) since = known_[i].since;
        if (stillCount < kFoesKnown) still[stillCount++] = {f.id, since};
        if (clock_ - since >= double(person_.notice)) slot.foes.push_back(f);
    }
    known_ = still;
    knownCount_ = stillCount;
    stamp_[next_] = clock_;
    thumb_[next_] = stickHeld_ ? stickWorld_ : pf::Vec2(0, 0);
    next_ = (next_ + 1) % kMemory;
    filled_ = std::min(filled_ + 1, kMemory);

    // The newest view at least a reaction time old (the oldest remembered while none is that old yet).
    size_t pick = (next_ + kMemory - filled_) % kMemory;
    for (size_t k = 0; k < filled_; ++k) {
        const size_t i = (next_ + kMemory - 1 - k) % kMemory;
        if (clock_ - stamp_[i] >= double(person_.reaction) - 1e-6) {
            pick = i;
            break;
        }
    }
    // The weighing keeps its own times from the views' game times: give it the frames' times as they
    // come, whichever view it is shown.
    seen_ = memory_[pick];
    seen_.dt = now.dt;
    // A person makes up for the lag as people do. The steered one is where the thumb has been taking it
    // since (the stick held each frame, at a run), the enemies have gone on as they were seen moving.
    const float age = float(clock_ - stamp_[pick]);
    if (seen_.playing && !seen_.grabbed) {
        for (Figure& self : seen_.figures) {
            if (!self.steered) continue;
            pf::Vec2 run{0, 0};
            for (size_t i = (pick + 1) % kMemory; i != next_; i = (i + 1) % kMemory)
                run += thumb_[i] * (mind_.tuning().runSpeed * memory_[i].dt);
            self.pos += run;
            self.muzzle += run;
        }
        if (!seen_.frozen)
            for (Foe& f : seen_.foes) f.pos += f.vel * std::min(age, 0.5f);
    }
    return seen_;
}

void PersonPlayer::Act(const View& now) {
    clock_ += double(now.realDt);
    intent_.wantsPress = false;
    const View& seen = Perceived(now);
    mind_.Act(seen);
    Restless(seen);
    Hands(now);
}

void PersonPlayer::Restless(const View& seen) {
    if (!seen.playing || seen.grabbed || seen.blocks.empty()) {
        sinceKill_ = wandering_ = 0;
        lastFoes_ = seen.foes.size();
        return;
    }
    if (seen.foes.size() < lastFoes_) sinceKill_ = 0;
    lastFoes_ = seen.foes.size();
    sinceKill_ += seen.dt;
    if (wandering_ <= 0 && sinceKill_ >= person_.restless) wandering_ = person_.wander;
    if (wandering_ <= 0 || !intent_.held) return;
    wandering_ -= seen.dt;
    if (wandering_ <= 0) sinceKill_ = 0;
    // The board's middle: the middle of everything standing on it, the walls round it included.
    pf::Vec2 lo = seen.blocks[0].min, hi = seen.blocks[0].max;
    for (const Block& b : seen.blocks) {
        lo = {std::min(lo.x, b.min.x), std::min(lo.y, b.min.y)};
        hi = {std::max(hi.x, b.max.x), std::max(hi.y, b.max.y)};
    }
    const Figure* self = seen.Steered();
    if (!self) return;
    const pf::Vec2 to = (lo + hi) * 0.5f - self->pos;
    if (to.x * to.x + to.y * to.y < 1.f) return;
    const float a = std::atan2(to.x, to.y) - seen.cameraYaw * kPi / 180.f;
    intent_.stick = {std::sin(a), std::cos(a)};
}

void PersonPlayer::Hands(const View& now) {
    // A press lasts one frame.
    if (pointerDown_) {
        controls_.PointerUp(downAt_);
        pointerDown_ = false;
    } else if (intent_.wantsPress && clock_ >= nextPress_ && ShownAt(now, intent_.press)) {
        controls_.PointerDown(intent_.press);
        pointerDown_ = true;
        downAt_ = intent_.press;
        nextPress_ = clock_ + double(noise_.Around(1.f / person_.tapRate));
    }

    // The thumb moves a few times a second; a turn far from the one held (or a stop) is made as soon as
    // the last move has settled.
    const float meant = std::atan2(intent_.stick.x, intent_.stick.y);
    const bool far = intent_.held != stickHeld_ ||
                     (stickHeld_ && std::abs(Wrapped(meant - stickAngle_)) > person_.bigTurn * kPi / 180.f);
    if (clock_ < nextStick_ && !(far && clock_ >= lastStick_ + double(person_.settle))) return;
    lastStick_ = clock_;
    nextStick_ = clock_ + double(noise_.Around(1.f / person_.stickRate));
    if (!intent_.held) {
        if (stickHeld_) controls_.Stick(0, 0);
        stickHeld_ = false;
        return;
    }
    float angle = meant;
    if (stickHeld_) angle += person_.overshoot * Wrapped(meant - stickAngle_);
    angle += noise_.Gaussian() * person_.aimNoise * kPi / 180.f;
    // What is remembered is where the stick was meant to go: the next turn overshoots from there.
    stickAngle_ = meant;
    controls_.Stick(std::sin(angle), std::cos(angle));
    stickHeld_ = true;
    // The run heading on the ground: the stick's angle turned by the camera's yaw.
    const float world = angle + now.cameraYaw * kPi / 180.f;
    stickWorld_ = {std::sin(world), std::cos(world)};
}

}  // namespace autoplay
