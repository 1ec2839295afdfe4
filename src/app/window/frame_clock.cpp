#include "app/window/frame_clock.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

namespace app {

double Seconds(uint64_t ticks) {
    return double(ticks) / double(SDL_GetPerformanceFrequency());
}

void FrameLimiter::Wait(int fps) {
    const uint64_t now = SDL_GetPerformanceCounter();
    if (end_ != 0) lastWork_ = Seconds(now - end_);
    struct Ended {  // notes when the wait is over, however it returns
        uint64_t& end;
        ~Ended() { end = SDL_GetPerformanceCounter(); }
    } ended{end_};
    if (fps <= 0) {
        due_ = now;
        return;
    }
    const uint64_t period = SDL_GetPerformanceFrequency() / uint64_t(fps);
    const uint64_t target = due_ + period;
    if (due_ == 0 || now > target + period) {  // the first frame, or far behind: start the beat afresh
        due_ = now;
        return;
    }
    for (uint64_t t = now; t < target; t = SDL_GetPerformanceCounter()) {
        const double ms = Seconds(target - t) * 1000.0;
        SDL_Delay(ms > 2.0 ? Uint32(ms - 1.0) : 0);  // sleep most of it, yield through the last bit
    }
    due_ = target;
}

void FpsMeter::Frame() {
    const uint64_t now = SDL_GetPerformanceCounter();
    if (start_ == 0) start_ = now;
    ends_[size_t(count_ % kSpan)] = now;
    ++count_;
    ++frames_;
    const double elapsed = Seconds(now - start_);
    if (elapsed >= 0.5) {
        fps_ = float(double(frames_) / elapsed);
        ms_ = float(elapsed * 1000.0 / double(frames_));
        frames_ = 0;
        start_ = now;
    }
}

double FpsMeter::MeanFps(int frames) const {
    // Intervals between kept ends: one fewer than the ends kept.
    const int n = std::min(frames, framesKept() - 1);
    if (n < 1) return 0;
    const uint64_t last = ends_[size_t((count_ - 1) % kSpan)];
    const uint64_t first = ends_[size_t((count_ - 1 - uint64_t(n)) % kSpan)];
    return last > first ? double(n) / Seconds(last - first) : 0;
}

// Once measured, the text lives in the meter's own buffer, which the next call overwrites.
const char* FpsMeter::FpsText() {
    if (fps_ <= 0) return "--";
    std::snprintf(fpsText_, sizeof fpsText_, "%.1f", double(fps_));
    return fpsText_;
}

const char* FpsMeter::MsText() {
    if (fps_ <= 0) return "--";
    std::snprintf(msText_, sizeof msText_, "%.2f", double(ms_));
    return msText_;
}

}  // namespace app
