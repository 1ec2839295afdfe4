/*
 * Runs the HUD during a level. Start wires the buttons and records where each pick-up label was
 * authored. EnableUI then resets the display and either shows the tutorial or starts the game at
 * once. SetTextEffect stacks the labels in rows, using labelSlot_ and labelAnchor_ as filled by
 * Start, and CloseEffect ends each label's animation by hiding it.
 */
#include "screens/ui_gameplay.h"

#include <charconv>

#include "characters/laser.h"
#include "characters/player_control.h"
#include "content/audio_manager.h"
#include "core/game_manager.h"
#include "platform/device.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "screens/ui_feedback.h"
#include "screens/ui_hints.h"
#include "screens/ui_manager.h"

namespace {
// Has the same value as UIFeedback::kVibrateMs but is held separately, so a change to one does not
// reach the other.
constexpr int kVibrateMs = 25;
constexpr float kGrowSeconds = 0.3f;
constexpr float kHoldSeconds = 1;
constexpr float kShrinkSeconds = 0.3f;

// `prefix` followed by the decimal `value`, written into `out` without allocating once it has room.
void SetNumberText(std::string& out, std::string_view prefix, int value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.assign(prefix);
    out.append(digits, end);
}

template <class T>
T* At(const std::vector<pf::Ref<T>>& list, int index) {
    // The sign is tested before the cast, since a negative index would become a huge size_t.
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)].Get() : nullptr;
}
}  // namespace

void UIGameplay::Start() {
    labelSlot_.assign(textEffect.size(), -1);
    labelAnchor_.assign(textEffect.size(), pf::Vec2(0));
    // Anchors are read once, before any label is moved. Rows are later offset from these values,
    // so repeated placement does not drift.
    for (size_t i = 0; i < textEffect.size(); ++i)
        if (pf::Text* t = textEffect[i].Get())
            if (pf::RectTransform* r = t->GetComponent<pf::RectTransform>())
                labelAnchor_[i] = r->anchoredPosition();
    // The listeners capture this reference by value and test it on each click, so a click after
    // the component is gone does nothing.
    const pf::Ref<UIGameplay> self(this);
    if (home)
        home->onClick.AddListener([self] {
            if (self) self->Home();
        });
    if (switchBtn)
        switchBtn->onClick.AddListener([self] {
            if (self) self->Switch();
        });
    if (closeTutor)
        closeTutor->onClick.AddListener([self] {
            if (self) self->CloseTutorial();
        });
}

void UIGameplay::EnableUI() {
    GameManager* gm = GameManager::Instance();
    if (gm == nullptr) return;
    if (fill) fill->fillAmount = 0;
    if (level) SetNumberText(level->text, "LEVEL ", gm->Level());
    UIFeedback::SetRound(round.Get(), gm->Level());
    const bool tutorial = gm->Tutorial();
    if (closeTutor) closeTutor->gameObject().SetActive(tutorial);
    if (home && home->transform().parent()) home->transform().parent()->gameObject().SetActive(!tutorial);
    ResetHeart();
    // With the tutorial on, StartGame is not called here; CloseTutorial switches gameplay on
    // instead.
    if (!tutorial) gm->StartGame();
}

void UIGameplay::ResetHeart() {
    for (const auto& h : heart)
        if (h) h->gameObject().SetActive(true);
}

// The index counts from zero: with three hearts, 2 hides the last one.
void UIGameplay::EraseHeart(int currHeart) {
    // An index past the hearts (a level authored with more lives than hearts) hides nothing.
    if (pf::Image* h = At(heart, currHeart)) h->gameObject().SetActive(false);
}

void UIGameplay::CloseTutorial() {
    GameManager* gm = GameManager::Instance();
    if (gm == nullptr) return;
    gm->SetTutorial(false);
    gm->SetIsGameplay(true);
    if (closeTutor) closeTutor->gameObject().SetActive(false);
    if (home && home->transform().parent()) home->transform().parent()->gameObject().SetActive(true);
}

void UIGameplay::UpdateProgress(float percent) {
    if (fill) fill->fillAmount = percent;
}

void UIGameplay::Home() {
    GameManager* gm = GameManager::Instance();
    // Outside gameplay the click is dropped before any sound, vibration or transition.
    if (gm == nullptr || !gm->IsGameplay()) return;
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(SFX::ACCEPT);
    pf::Device::Vibrate(kVibrateMs);
    // Ends a camera zoom that may be under way, so it cannot fight the board reset.
    if (gm->cam) pf::Tweens::Kill(gm->cam->transform());
    if (UIManager* ui = UIManager::Instance()) ui->StartTransition(0, false);
}

void UIGameplay::Switch() {
    if (GameManager* gm = GameManager::Instance()) gm->SwitchPlayer();
}

void UIGameplay::SetTotalEnemy(int currHealth) {
    if (totalEnemy) SetNumberText(totalEnemy->text, "", currHealth);
}

void UIGameplay::SetTextEffect(int type) {
    pf::Text* label = At(textEffect, type);
    if (label == nullptr) return;
    pf::GameObject& go = label->gameObject();
    // Before Start has sized the rows this is false, and the label animates at its current
    // position.
    if (labelSlot_.size() == textEffect.size()) {
        // Keep the row while it is showing (a second pick-up of the kind restarts in place); else take the
        // highest row no other showing label holds.
        const size_t self = size_t(type);
        // A hidden label keeps its old slot number, so the slot alone does not tell whether the
        // row is still held; activeSelf has to be checked too.
        if (!go.activeSelf() || labelSlot_[self] < 0) {
            const auto taken = [&](int slot) {
                for (size_t i = 0; i < textEffect.size(); ++i)
                    if (i != self && textEffect[i] && textEffect[i]->gameObject().activeSelf() &&
                        labelSlot_[i] == slot)
                        return true;
                return false;
            };
            // If labels 0 and 2 show in rows 0 and 1 and label 0 then closes, label 1 takes row 0.
            // The search ends because the other labels can hold at most size - 1 rows.
            int slot = 0;
            while (taken(slot)) ++slot;
            labelSlot_[self] = slot;
        }
        if (pf::RectTransform* r = label->GetComponent<pf::RectTransform>())
            r->SetAnchoredPosition(labelAnchor_[self] -
                                   pf::Vec2(0, kLabelRowHeight * float(labelSlot_[self])));
    }
    if (UIHints* hints = GetComponent<UIHints>()) hints->PickedUp(type);
    // Activated only after the row is chosen, because the test above uses activeSelf to tell a
    // restart from a fresh showing.
    go.SetActive(true);
    pf::Transform& t = go.transform();
    t.SetLocalScale(pf::Vec3(0));
    // Grow, hold at full size, then shrink away: 1.6 s in all, on game time. Each call runs its own chain.
    pf::Tweens::DOScale(t, 1, kGrowSeconds)
        .OnComplete([self = pf::Ref<UIGameplay>(this), goRef = pf::Ref(go)] {
            pf::GameObject* g = goRef.Get();
            if (g == nullptr) return;
            // The target equals the scale just reached, so this tween serves as a timer for the
            // hold.
            pf::Tweens::DOScale(g->transform(), 1, kHoldSeconds).OnComplete([self, goRef] {
                if (self) self->CloseEffect(goRef);
            });
        });
}

// Returns -1 for an unknown type, a hidden label or rows not yet sized. At has already ruled out
// negative types before the casts.
int UIGameplay::LabelSlot(int type) const {
    const pf::Text* label = At(textEffect, type);
    if (label == nullptr || !label->gameObject().activeSelf() || size_t(type) >= labelSlot_.size()) return -1;
    return labelSlot_[size_t(type)];
}

void UIGameplay::CloseEffect(pf::Ref<pf::GameObject> go) {
    pf::GameObject* g = go.Get();
    if (g == nullptr) return;
    // Deactivation waits for the shrink to finish, and that is what frees the row for other
    // labels.
    pf::Tweens::DOScale(g->transform(), 0, kShrinkSeconds).OnComplete([go] {
        if (pf::GameObject* done = go.Get()) done->SetActive(false);
    });
}
