#include "screens/ui_coin_popups.h"

#include <algorithm>

#include "core/game_manager.h"
#include "platform/camera.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "screens/ui_feedback.h"
#include "screens/ui_gameplay.h"
#include "screens/ui_manager.h"

namespace {
constexpr float kAboveHead = 1.4f;   // world units over the enemy's feet
constexpr float kGrowShare = 0.15f;  // share of the life spent popping up to full size
}  // namespace

void UICoinPopups::Start() {
    popups_.assign(labels.size(), Popup{});
    for (const auto& l : labels)
        if (l) l->gameObject().SetActive(false);
}

void UICoinPopups::Show(pf::Vec3 at, int amount) {
    if (popups_.size() != labels.size()) popups_.assign(labels.size(), Popup{});
    const GameManager* gm = GameManager::Instance();
    const pf::Camera* cam = gm ? gm->cam.Get() : nullptr;
    if (cam == nullptr || popups_.empty()) return;
    const pf::Vec2 screen{float(pf::Screen::width()), float(pf::Screen::height())};
    const pf::Vec3 p = cam->WorldToScreenPoint(at + pf::Vec3(0, kAboveHead, 0), screen);
    if (p.z <= 0) return;
    size_t pick = 0;
    for (size_t i = 0; i < popups_.size(); ++i) {
        if (!popups_[i].alive) {
            pick = i;
            break;
        }
        if (popups_[i].age > popups_[pick].age) pick = i;
    }
    pf::Text* label = labels[pick].Get();
    if (label == nullptr) return;
    popups_[pick] = {0, pf::Vec3(p.x, p.y, 0), true};
    UIFeedback::SetNumber(label, amount, "<sprite=0>+");
    label->gameObject().SetActive(true);
    Place(pick);
}

int UICoinPopups::Alive() const {
    return int(std::count_if(popups_.begin(), popups_.end(), [](const Popup& p) { return p.alive; }));
}

void UICoinPopups::Update() {
    // Real time: the thunder's kills come while the game is still slowed after a grab.
    const float dt = pf::Time::UnscaledDeltaTime();
    for (size_t i = 0; i < popups_.size() && i < labels.size(); ++i) {
        Popup& p = popups_[i];
        if (!p.alive) continue;
        p.age += dt;
        if (p.age >= seconds) {
            p.alive = false;
            if (pf::Text* l = labels[i].Get()) l->gameObject().SetActive(false);
            continue;
        }
        Place(i);
    }
}

void UICoinPopups::Place(size_t i) {
    pf::Text* label = labels[i].Get();
    if (label == nullptr) return;
    const Popup& p = popups_[i];
    const float k = seconds > 0 ? std::clamp(p.age / seconds, 0.f, 1.f) : 1.f;
    // Rises fast then eases; pops up to full size, holds, fades over the last third.
    const float eased = 1.f - (1.f - k) * (1.f - k);
    pf::Transform& t = label->transform();
    const float pixelsPerUnit = t.parent() ? t.parent()->lossyScale().y : 1.f;
    t.SetPosition(p.from + pf::Vec3(0, rise * eased * pixelsPerUnit, 0));
    const float grow = std::min(k / kGrowShare, 1.f);
    t.SetLocalScale(pf::Vec3(0.6f + 0.4f * grow));
    label->color.a = k < 0.66f ? 1.f : std::max(0.f, (1.f - k) / 0.34f);
}

void ShowCoinPopup(pf::Vec3 at, int amount) {
    // A board without screens (a test's) has no HUD to show it on; asking the singleton would make one.
    UIManager* ui = UIManager::Existing();
    UIGameplay* hud = ui ? ui->uiGameplay.Get() : nullptr;
    if (hud == nullptr) return;
    if (UICoinPopups* popups = hud->GetComponent<UICoinPopups>()) popups->Show(at, amount);
}
