/*
 * Pays a level's earnings into the player's money while coins fly to the money icon. PayOut takes
 * the share per coin and the final total before any coin moves, GetMoneyAnimation starts the
 * tweens, and each landing calls Arrive, which writes the money and redraws its label. The money
 * therefore rises with the landings, not at the press. temp and tempTotalCoin have to keep their
 * values until the last coin is in.
 */
#include "screens/ui_result.h"

#include <memory>

#include "base/checked.h"
#include "content/audio_manager.h"
#include "core/game_manager.h"
#include "platform/device.h"
#include "platform/random.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "screens/ui_feedback.h"
#include "screens/ui_manager.h"

namespace {
constexpr float kBurstSeconds = 0.2f;
constexpr float kFlyDelay = 0.3f;
constexpr float kFlySeconds = 0.3f;  // the first coin's flight; each later one takes 0.1 s longer
constexpr float kFlyStagger = 0.1f;
constexpr float kFollowUpSeconds = 1;
// The burst: a whole-number offset in [-80, 80) x [-120, 120) canvas units.
constexpr int kBurstX = 80;
constexpr int kBurstY = 120;
}  // namespace

void UIResult::ShowTexts() {
    const GameManager* gm = GameManager::Instance();
    if (gm == nullptr) return;
    UIFeedback::SetNumber(reward.Get(), gm->TempMoney(), "<sprite=3> ");
    UIFeedback::SetNumber(playerCoin.Get(), gm->Money());
}

void UIResult::PayOut(Action followUp) {
    UIFeedback::Accept();
    if (const GameManager* gm = GameManager::Instance()) {
        // The division drops the remainder: earnings of 100 give 16 per coin.
        temp = gm->TempMoney() / kCoins;
        // A payout past the maximum leaves the maximum.
        tempTotalCoin = Checked::Add(gm->Money(), gm->TempMoney());
    }
    GetMoneyAnimation();
    Chronos::WaitOnRealtimeSecond(std::move(followUp), kFollowUpSeconds);
}

void UIResult::GetMoneyAnimation() {
    if (UIManager* ui = UIManager::Instance()) ui->RaycastTarget(true);
    // One counter per run, shared by its coins' landings.
    auto arrived = std::make_shared<int>(0);
    const pf::Ref<UIResult> self(this);
    const pf::Vec3 target = coinObj ? coinObj->transform().position() : transform().position();
    for (size_t i = 0; i < getCoin.size(); ++i) {
        pf::RectTransform* coin = getCoin[i].Get();
        if (coin == nullptr) continue;
        coin->gameObject().SetActive(true);
        coin->SetAnchoredPosition({0, 0});
        const int dx = pf::Random::Range(-kBurstX, kBurstX);
        const int dy = pf::Random::Range(-kBurstY, kBurstY);
        pf::Transform& t = coin->transform();
        // The burst ends at 0.2 s and the flight starts at 0.3 s, so the two moves of one coin
        // never pull on it together.
        pf::Tweens::DOMove(t, pf::Vec3(float(dx), float(dy), 0), kBurstSeconds).SetRelative();
        pf::Tweens::DOMove(t, target, kFlySeconds + kFlyStagger * float(i))
            .SetDelay(kFlyDelay)
            .OnComplete([self, arrived] {
                if (UIResult* screen = self.Get()) screen->Arrive(*arrived);
            });
    }
}

void UIResult::Arrive(int& arrived) {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(SFX::COIN);
    // Coins land in index order, so the one to hide is the one the count has reached.
    if (size_t(arrived) < getCoin.size())
        if (pf::RectTransform* coin = getCoin[size_t(arrived)].Get()) coin->gameObject().SetActive(false);
    const bool last = arrived == kCoins - 1;
    ++arrived;
    GameManager* gm = GameManager::Instance();
    if (gm == nullptr) return;
    // The last landing writes the total instead of adding a share. With 50 stored and 100 earned,
    // five coins lead to 66, 82, 98, 114 and 130, and the sixth sets 150.
    gm->SetMoney(last ? tempTotalCoin : Checked::Add(gm->Money(), temp));
    pf::Device::Vibrate(UIFeedback::kVibrateMs);
    UIFeedback::SetNumber(playerCoin.Get(), gm->Money());
}
