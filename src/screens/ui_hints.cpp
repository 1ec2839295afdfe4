#include "screens/ui_hints.h"

#include "characters/laser.h"
#include "characters/player_control.h"
#include "core/game_manager.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace {
constexpr int kAllHints = (1 << UIHints::kCount) - 1;
constexpr int kFirstLevel = 1;

bool AnyBeamOn(const GameManager& gm) {
    for (const pf::Ref<PlayerControl>& pc : gm.PlayerControls()) {
        const Laser* beam = pc ? pc->LaserScript().Get() : nullptr;
        const pf::LineRenderer* line = beam ? beam->lineLaser.Get() : nullptr;
        if (line && line->enabled() && line->gameObject().activeInHierarchy()) return true;
    }
    return false;
}
}  // namespace

int UIHints::SeenMask() {
    const int stored = pf::Prefs::GetInt(kSeenKey, 0);
    // A negative or oversized number was not written by this game: treat it as nothing seen rather than
    // guess which of its bits mean something.
    return stored >= 0 && stored <= kAllHints ? stored : 0;
}

const char* UIHints::TextOf(int hint, bool she) {
    switch (hint) {
        case kSteer:
            return "DRAG LOW ON THE SCREEN TO STEER";
        case kBeam:
            return "THE BEAM BETWEEN THEM KILLS";
        case kInvincible:
            return "INVINCIBLE: NO GRABS FOR 2 S";
        case kLongBeam:
            return "LONG BEAM: TWICE THE REACH";
        case kFreeze:
            return "FREEZE: ENEMIES STOP FOR 3 S";
        case kGrab:
            return she ? "SHE'S GRABBED! TAP TO FREE HER" : "HE'S GRABBED! TAP TO FREE HIM";
        default:
            return "";
    }
}

void UIHints::PickedUp(int labelType) {
    if (labelType < 0 || labelType >= 3 || !wasPlaying_) return;
    const int hint = kInvincible + labelType;
    if (seen_ & (1 << hint)) return;
    // What the pick-up just taken does is said while it lasts (a freeze is over in 3 s); only a grab's hint
    // keeps the plate.
    if (current_ == kGrab)
        Queue(hint);
    else
        ShowNow(hint);
}

void UIHints::ShowNow(int hint) {
    if (current_ >= 0 && current_ != hint && shownFor_ < kReadSeconds) {
        // What it replaces, cut short before it could be read, goes back in the queue to be shown in full
        // later; one on screen long enough to read stays seen.
        pending_ |= 1 << current_;
        seen_ &= ~(1 << current_);
    }
    Show(hint);
}

void UIHints::Queue(int hint) {
    if (!(seen_ & (1 << hint)) && hint != current_) pending_ |= 1 << hint;
}

void UIHints::Update() {
    const GameManager* gm = GameManager::Instance();
    if (gm == nullptr) return;
    if (!gm->IsGameplay() || gm->Level() != kFirstLevel) {
        // A level that ends (won, lost, left) takes its hints with it; the unseen ones wait for the next.
        if (current_ >= 0) Hide();
        pending_ = 0;
        wasPlaying_ = wasTapping_ = false;
        return;
    }
    if (!wasPlaying_) {
        wasPlaying_ = true;
        seen_ = SeenMask();
        Queue(kSteer);
    }
    if (!(seen_ & (1 << kBeam)) && AnyBeamOn(*gm)) Queue(kBeam);

    // A grab cannot wait: its hint takes the plate at once, and what it replaced goes back in the queue.
    const bool tapping = gm->grab.timerStart();
    if (tapping && !wasTapping_ && !(seen_ & (1 << kGrab))) ShowNow(kGrab);
    if (!tapping && current_ == kGrab) Hide();
    wasTapping_ = tapping;

    if (current_ >= 0) shownFor_ += pf::Time::UnscaledDeltaTime();
    if (current_ >= 0 && current_ != kGrab && shownFor_ >= seconds) Hide();
    if (current_ < 0 && pending_ != 0)
        for (int h = 0; h < kCount; ++h)
            if (pending_ & (1 << h)) {
                Show(h);
                break;
            }
}

void UIHints::Show(int hint) {
    pending_ &= ~(1 << hint);
    current_ = hint;
    shownFor_ = 0;
    // Seen as soon as it is shown: a hint is never shown twice, even when the level is left at once.
    seen_ |= 1 << hint;
    pf::Prefs::SetInt(kSeenKey, seen_);
    pf::Prefs::Save();
    const GameManager* gm = GameManager::Instance();
    const PlayerControl* grabbed = gm ? gm->grab.playerAttacked().Get() : nullptr;
    if (text) text->text = TextOf(hint, grabbed && grabbed->player == Enums::PLAYER_2);
    if (panel) panel->SetActive(true);
}

void UIHints::Hide() {
    current_ = -1;
    if (panel) panel->SetActive(false);
}
