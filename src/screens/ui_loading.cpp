#include "screens/ui_loading.h"

#include <charconv>

#include "platform/animation.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace {
constexpr float kBarSeconds = 0.3f;
constexpr float kPercentPeriod = 0.1f;
constexpr float kDotsPeriod = 0.75f;
// Shorter than or equal to the authored "Close" clip; the clip's own length is not read.
constexpr float kCloseSeconds = 0.67f;
}  // namespace

void UILoading::Start() {
    anim = GetComponent<pf::Animator>();
    StartCoroutine(LoadingText());
    if (loadingBar) loadingBar->SetValue(0);
}

void UILoading::AddLoadingBar(float value) {
    currValue += value;
    // The bar aims one step ahead of the progress, so it looks busy; the slider clamps it to its range.
    if (loadingBar) pf::DOValue(*loadingBar, currValue + value, kBarSeconds, false);
}

void UILoading::FadeAnimation() {
    StartCoroutine(_FadeAnimation());
}

pf::Routine UILoading::_FadeAnimation() {
    if (anim) anim->Play("Close");
    co_await pf::WaitForSeconds{kCloseSeconds};
    gameObject().SetActive(false);
}

pf::Routine UILoading::LoadingText() {
    if (isPercent) {
        while (gameObject().activeInHierarchy()) {
            co_await pf::WaitForSeconds{kPercentPeriod};
            if (!loading || !loadingBar) continue;
            // Written in place: "LOADING...100%" fits the string's own buffer, so this never allocates.
            char digits[16];
            const int percent = int(loadingBar->value() * 100.f);
            const auto end = std::to_chars(digits, digits + sizeof digits, percent).ptr;
            std::string& text = loading->text;
            text.assign("LOADING...");
            text.append(digits, end);
            text.push_back('%');
        }
    } else {
        static constexpr const char* kCaptions[] = {"Loading", "Loading.", "Loading..", "Loading..."};
        while (gameObject().activeInHierarchy()) {
            // A cycle once begun runs to its end; the activity test is made only here.
            for (const char* caption : kCaptions) {
                if (loading) loading->text.assign(caption);
                co_await pf::WaitForSeconds{kDotsPeriod};
            }
        }
    }
}
