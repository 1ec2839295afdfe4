/*
 * Gives buttons their shared click response and writes numbers into labels. SetRound builds on
 * SetNumber and clears the label below round 2.
 */
#include "screens/ui_feedback.h"

#include <charconv>
#include <string>

#include "content/audio_manager.h"
#include "core/game_manager.h"
#include "platform/device.h"
#include "platform/ui.h"

void UIFeedback::Accept() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(SFX::ACCEPT);
    pf::Device::Vibrate(kVibrateMs);
}

void UIFeedback::SetNumber(pf::Text* label, int value, std::string_view prefix) {
    if (label == nullptr) return;
    char digits[16];
    // The longest int, -2147483648, takes 11 characters, so 16 always suffice and the conversion
    // cannot fail.
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    label->text.assign(prefix);
    label->text.append(digits, size_t(end - digits));
}

void UIFeedback::SetRound(pf::Text* label, int level) {
    if (label == nullptr) return;
    const int round = GameManager::RoundOf(level);
    if (round < 2)
        label->text.clear();
    else
        SetNumber(label, round, "ROUND ");
}
