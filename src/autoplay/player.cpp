#include "autoplay/player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace autoplay {

namespace {

constexpr int kHeadings = 16;
constexpr float kPi = 3.14159265f;
// Enemies faster than this are taken for a glitch of the look (a respawn jump), not a run.
constexpr float kFastestFoe = 2.5f;
// How long a result screen stays up before the player goes on: time to read the payout, and the stored
// level moves on a second after the win screen shows.
constexpr float kResultSeconds = 1.5f;
constexpr float kMenuSeconds = 0.3f;
// The most foes a look-ahead follows: the nearest ones matter, and the buffers stay fixed.
constexpr size_t kMaxFoes = 48;

float Cross(pf::Vec2 a, pf::Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
float Len(pf::Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Where on segment ab the point p is closest, as a fraction of ab (not clamped).
float Along(pf::Vec2 a, pf::Vec2 b, pf::Vec2 p) {
    const pf::Vec2 ab = b - a;
    const float l2 = ab.x * ab.x + ab.y * ab.y;
    return l2 > 1e-6f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / l2 : 0.f;
}

float SegmentDistance(pf::Vec2 a, pf::Vec2 b, pf::Vec2 p) {
    const float t = std::clamp(Along(a, b, p), 0.f, 1.f);
    return Len(a + (b - a) * t - p);
}

// Whether segment ab passes through the box (slab test on the ground plane).
bool Crosses(pf::Vec2 a, pf::Vec2 b, const Block& box) {
    float t0 = 0, t1 = 1;
    const pf::Vec2 d = b - a;
    for (int axis = 0; axis < 2; ++axis) {
        const float o = axis == 0 ? a.x : a.y, dir = axis == 0 ? d.x : d.y;
        const float lo = axis == 0 ? box.min.x : box.min.y, hi = axis == 0 ? box.max.x : box.max.y;
        if (std::abs(dir) < 1e-6f) {
            if (o < lo || o > hi) return false;
            continue;
        }
        float e0 = (lo - o) / dir, e1 = (hi - o) / dir;
        if (e0 > e1) std::swap(e0, e1);
        t0 = std::max(t0, e0);
        t1 = std::min(t1, e1);
        if (t0 > t1) return false;
    }
    return true;
}

// How far the point stands outside the box (0 inside).
float BoxDistance(pf::Vec2 p, const Block& box) {
    const float dx = std::max({box.min.x - p.x, 0.f, p.x - box.max.x});
    const float dz = std::max({box.min.y - p.y, 0.f, p.y - box.max.y});
    return std::sqrt(dx * dx + dz * dz);
}

// Whether the block stands between the two, so they cannot see each other and the beam is out. The walls
// round the board are blocks too; a segment inside the board never crosses them.
bool Hides(const Block& b, pf::Vec2 a, pf::Vec2 c) {
    return Crosses(a, c, b);
}

}  // namespace

Player::Player(Controls& controls, Tuning tuning) : controls_(controls), t_(tuning) {}

void Player::Release() {
    if (pointerDown_) controls_.PointerUp(downAt_);
    pointerDown_ = false;
    LetGo();
}

void Player::LetGo() {
    if (stickHeld_) controls_.Stick(0, 0);
    stickHeld_ = false;
    heading_ = {0, 0};
}

void Player::Press(const Button& b) {
    controls_.PointerDown(b.at);
    pointerDown_ = true;
    downAt_ = b.at;
}

void Player::StickTo(pf::Vec2 dir, float cameraYaw) {
    if (dir.x == 0 && dir.y == 0) {
        LetGo();
        return;
    }
    // The run heading is the stick's angle turned by the camera's yaw: undo that turn.
    const float a = std::atan2(dir.x, dir.y) - cameraYaw * kPi / 180.f;
    controls_.Stick(std::sin(a), std::cos(a));
    stickHeld_ = true;
    heading_ = dir;
}

void Player::Act(const View& v) {
    // A press lasts one frame: lift it before anything else.
    if (pointerDown_) {
        controls_.PointerUp(downAt_);
        pointerDown_ = false;
        return;
    }
    if (!v.playing) havePartner_ = false;
    if (v.screen != screen_) {
        screen_ = v.screen;
        screenSeconds_ = 0;
    } else {
        screenSeconds_ += v.dt;
    }

    // Grabbed: tap as fast as a pointer can (a press and a lift each frame pair).
    if (v.tap.shown) {
        LetGo();
        Press(v.tap);
        return;
    }
    if (!v.screen) {
        LetGo();
        return;
    }
    switch (*v.screen) {
        case UISTATE::INGAME:
            if (v.closeTutorial.shown) {
                LetGo();
                Press(v.closeTutorial);
                return;
            }
            if (!v.playing || v.grabbed) {
                LetGo();
                return;
            }
            Steer(v);
            return;
        case UISTATE::MENU:
            LetGo();
            if (v.play.shown && screenSeconds_ >= kMenuSeconds) Press(v.play);
            return;
        case UISTATE::CHOOSECHARACTER:
            LetGo();
            if (v.choosePlay.shown && screenSeconds_ >= kMenuSeconds) Press(v.choosePlay);
            return;
        case UISTATE::WIN:
            LetGo();
            if (v.cont.shown && screenSeconds_ >= kResultSeconds) Press(v.cont);
            return;
        case UISTATE::LOSE:
            LetGo();
            if (v.retry.shown && screenSeconds_ >= kResultSeconds) Press(v.retry);
            return;
        default:
            LetGo();  // settings, shop, leave: not where the player goes
            return;
    }
}

// A stalemate: nothing has fallen for long, and the beam cannot be brought onto the few foes left (one
// stands where the two cannot get it between them, or they stand stuck in each other's way). A grab's
// escape calls down a thunder that kills round the grabbed one: walk into the nearest foe and tap free,
// when the life it costs can be spared or the thunder takes every foe still to come.
bool Player::Stalemate(const View& v, const Figure& self) {
    if (sinceKill_ < t_.stalemate || v.foes.empty() || self.invul) return false;
    const Foe* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const Foe& f : v.foes)
        if (const float d = Len(f.pos - self.pos); d < best) {
            best = d;
            nearest = &f;
        }
    bool thunderWins = v.remaining >= 0 && size_t(v.remaining) <= v.foes.size();
    for (const Foe& f : v.foes) thunderWins &= Len(f.pos - nearest->pos) < 2.f;
    if (v.hearts < 2 && !thunderWins) return false;
    StickTo((nearest->pos - self.pos) / std::max(best, 1e-3f), v.cameraYaw);
    return true;
}

void Player::Steer(const View& v) {
    const Figure* self = v.Steered();
    const Figure* partner = v.Partner();
    if (!self || !partner) {
        LetGo();
        return;
    }

    // The foes the look-ahead follows, and their motion (clamped: a one-frame jump is no run).
    struct Track {
        pf::Vec2 pos, vel;
        float urgency;  // nearer either character: more urgent
    };
    std::array<Track, kMaxFoes> foes;
    size_t n = 0;
    for (const Foe& f : v.foes) {
        if (n == kMaxFoes) break;
        pf::Vec2 vel = v.frozen ? pf::Vec2(0) : f.vel;
        const float speed = Len(vel);
        if (speed > kFastestFoe) vel = vel * (kFastestFoe / speed);
        // The partner cannot dodge: a foe closing on it is the most urgent of all.
        const float toSelf = Len(f.pos - self->pos), toPartner = Len(f.pos - partner->pos);
        foes[n++] = {f.pos, vel,
                     1.f + t_.selfUrgency * std::max(0.f, 1.f - toSelf / 4.f) +
                         t_.partnerUrgency * std::max(0.f, 1.f - toPartner / t_.partnerWatch)};
    }
    // Progress: a foe fewer than last frame (the beam got one).
    if (v.foes.size() < lastFoes_)
        sinceKill_ = 0;
    else
        sinceKill_ += v.dt;
    lastFoes_ = v.foes.size();
    pf::Vec2 partnerVel{0, 0};
    if (v.dt > 0 && havePartner_) partnerVel = (partner->pos - lastPartner_) / v.dt;
    if (Len(partnerVel) > 4.f) partnerVel = {0, 0};
    lastPartner_ = partner->pos;
    havePartner_ = true;

    // The beam burns from muzzle to muzzle once they are 2 apart: between the bodies that is 2 and both
    // weapons' reach, as seen.
    const float shortest = 2.f + std::min(Len(self->muzzle - self->pos), 1.f) +
                           std::min(Len(partner->muzzle - partner->pos), 1.f) + t_.beamMargin;
    const float nearBeam = shortest + t_.nearMargin;
    const float comfortMax = std::max(nearBeam + 0.5f, v.reach - t_.reachMargin);
    const bool untouchable = self->invul;
    // The nearest pick-up that no enemy stands by.
    const PickUp* goal = nullptr;
    float goalDist = std::numeric_limits<float>::infinity();
    for (const PickUp& p : v.pickUps) {
        bool guarded = false;
        for (size_t i = 0; i < n; ++i) guarded |= Len(foes[i].pos - p.pos) < 2.5f;
        const float d = Len(p.pos - self->pos);
        if (!guarded && d < goalDist && d <= t_.pickUpNear) {
            goal = &p;
            goalDist = d;
        }
    }

    if (Stalemate(v, *self)) return;

    const int steps = std::max(1, int(std::lround(t_.horizon / t_.step)));
    float best = -std::numeric_limits<float>::infinity();
    pf::Vec2 bestDir{0, 0};
    for (int h = 0; h <= kHeadings; ++h) {
        const pf::Vec2 dir = h == kHeadings ? pf::Vec2(0, 0)
                                            : pf::Vec2(std::sin(2 * kPi * float(h) / kHeadings),
                                                       std::cos(2 * kPi * float(h) / kHeadings));
        float score = 0;
        pf::Vec2 s = self->pos, p = partner->pos;
        std::array<bool, kMaxFoes> swept{};
        bool blocked = false;
        for (int k = 1; k <= steps; ++k) {
            const float tk = t_.step * float(k);
            const float soon = 1.f - 0.5f * float(k - 1) / float(steps);  // the near future counts more
            pf::Vec2 sNext = s + dir * (t_.runSpeed * t_.step);
            for (const Block& b : v.blocks)
                if (BoxDistance(sNext, b) < 0.4f) {
                    sNext = s;  // runs into it and stands
                    blocked = true;
                    break;
                }
            const pf::Vec2 pNext = p + partnerVel * t_.step;
            const float span = Len(pNext - sNext);
            bool beam = span >= shortest && span <= v.reach - 0.3f;
            for (const Block& b : v.blocks)
                if (beam && Hides(b, sNext, pNext)) beam = false;
            for (size_t i = 0; i < n; ++i) {
                if (swept[i]) continue;
                const pf::Vec2 e0 = foes[i].pos + foes[i].vel * (tk - t_.step);
                const pf::Vec2 e1 = foes[i].pos + foes[i].vel * tk;
                // A foe that reaches the steered one grabs it before any beam: test the touch first.
                const float d = Len(sNext - e1);
                if (!untouchable) {
                    if (d < t_.contact) score -= 1000.f * soon;
                    if (d < t_.safe) score -= t_.danger * (t_.safe - d) * (t_.safe - d) * soon;
                }
                if (beam && (untouchable || d >= t_.contact)) {
                    // Swept when the foe changes sides of the beam line within the beam's length, or ends on
                    // it.
                    const float c0 = Cross(p - s, e0 - s), c1 = Cross(pNext - sNext, e1 - sNext);
                    const float a1 = Along(sNext, pNext, e1);
                    const bool within = a1 * span > 0.6f && a1 < 0.97f;
                    const bool crossed = (c0 > 0) != (c1 > 0) && within;
                    if (crossed || (within && SegmentDistance(sNext, pNext, e1) < 0.3f)) {
                        swept[i] = true;
                        score += t_.kill * foes[i].urgency * soon;
                    }
                }
            }
            s = sNext;
            p = pNext;
        }
        if (blocked) score -= 5;

        // The beam's length at the end of the look-ahead.
        const float span = Len(p - s);
        if (span < nearBeam) score -= t_.range * (nearBeam - span) * (nearBeam - span);
        if (span > comfortMax) score -= t_.range * (span - comfortMax) * (span - comfortMax);
        for (const Block& b : v.blocks) {
            if (Hides(b, s, p)) score -= 6;
            const float room = BoxDistance(s, b);
            if (room < t_.clearance) score -= 4 * (t_.clearance - room);
        }

        // Hunt: bring the beam over the foes left, the most urgent first. A foe off the partner's end is
        // reached by running round the partner: its distance is the arc the beam turns through to it. One
        // behind the steered one counts double its distance. The longer nothing falls, the keener the hunt.
        const float keen = t_.hunt * std::min(1.f + sinceKill_ / 4.f, 6.f);
        float huntSum = 0;
        for (size_t i = 0; i < n; ++i) {
            if (swept[i]) continue;
            const pf::Vec2 e = foes[i].pos + foes[i].vel * t_.horizon;
            const float a = Along(s, p, e);
            float d;
            if (a < 0) {
                d = 2 * Len(e - s);
            } else if (a <= 1) {
                d = SegmentDistance(s, p, e);
            } else {
                const pf::Vec2 u = s - p, w = e - p;
                d = Len(w) * std::abs(std::atan2(Cross(u, w), u.x * w.x + u.y * w.y));
            }
            huntSum += foes[i].urgency * d;
        }
        if (n > 0) score -= keen * huntSum / float(n);
        if (goal) score += t_.pickUp * (goalDist - Len(goal->pos - s));
        if (h < kHeadings) score += t_.keep * (dir.x * heading_.x + dir.y * heading_.y);
        if (score > best) {
            best = score;
            bestDir = dir;
        }
    }
    StickTo(bestDir, v.cameraYaw);
}

}  // namespace autoplay
