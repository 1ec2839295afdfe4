#include "screens/ui_hints.h"

#include <algorithm>
#include <cstring>

#include "characters/laser.h"
#include "characters/player_control.h"
#include "core/game_manager.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace {
constexpr int kFirstLevel = 1;

// Every bit a hint holds, and no two hints on one bit.
constexpr int kAllHints = [] {
    int all = 0;
    bool clash = false;
    const auto take = [&](int bit) {
        clash = clash || bit < 0 || bit >= 31 || (all & (1 << bit));
        all |= 1 << bit;
    };
    for (int bit : {UIHints::kSteer, UIHints::kBeam, UIHints::kGrab}) take(bit);
    for (const PickUpKind& k : kPickUpKinds) take(k.hintBit);
    return clash ? -1 : all;
}();
static_assert(kAllHints > 0, "every hint has a bit of its own");

bool AnyBeamOn(const GameManager& gm) {
    for (const pf::Ref<PlayerControl>& pc : gm.PlayerControls()) {
        const Laser* beam = pc ? pc->LaserScript().Get() : nullptr;
        const pf::LineRenderer* line = beam ? beam->lineLaser.Get() : nullptr;
        if (line && line->enabled() && line->gameObject().activeInHierarchy()) return true;
    }
    return false;
}

// Two copies of the game on one store: a hint seen in either is seen.
int EitherSeen(const int*, int theirs, int mine) {
    return theirs | mine;
}
}  // namespace

int UIHints::SeenMask() {
    pf::Prefs::Current().MergeInts(kSeenKey, EitherSeen);
    const int stored = pf::Prefs::GetInt(kSeenKey, 0);
    // A negative or oversized number was not written by this game: treat it as nothing seen rather than
    // guess which of its bits mean something.
    return stored >= 0 && (stored & ~kAllHints) == 0 ? stored : 0;
}

const char* UIHints::TextOf(int hint, bool she) {
    switch (hint) {
        case kSteer:
            return "DRAG LOW ON THE SCREEN TO STEER";
        case kBeam:
            return "THE BEAM BETWEEN THEM KILLS";
        case kGrab:
            return she ? "SHE'S GRABBED! TAP TO FREE HER" : "HE'S GRABBED! TAP TO FREE HIM";
        default:
            for (const PickUpKind& k : kPickUpKinds)
                if (k.hintBit == hint) return k.hint;
            return "";
    }
}

void UIHints::PickedUp(int label) {
    const PickUpKind* kind = PickUpKindOfLabel(label);
    if (!kind || !wasPlaying_) return;
    const int hint = kind->hintBit;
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

void UIHints::Start() {
    size_t longest = 0;
    for (int hint = 0; hint < kCount; ++hint)
        for (bool she : {false, true}) longest = std::max(longest, std::strlen(TextOf(hint, she)));
    if (text) text->text.reserve(longest);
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
    pf::Prefs::Current().MergeInts(kSeenKey, EitherSeen);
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
