#pragma once
// The window's wall clock: frame pacing and the overlay's frame rate, on SDL's performance counter.
#include <array>
#include <cstdint>

namespace app {

// Seconds in `ticks` of the performance counter.
double Seconds(uint64_t ticks);

// Holds frames to a ceiling without drifting: each frame is due one period after the previous one was due.
class FrameLimiter {
public:
    void Wait(int fps);
    // Seconds the frame before the last Wait took from the end of the Wait before it: its work, without
    // the waiting (0 until two frames have passed).
    double lastWork() const { return lastWork_; }

private:
    uint64_t due_ = 0;
    uint64_t end_ = 0;  // when the last Wait returned
    double lastWork_ = 0;
};

// Frames per second over half-second windows, for the overlay; and over the last frames drawn, for a
// scripted measurement that compares a span of frames with the render benchmark's.
class FpsMeter {
public:
    static constexpr int kSpan = 1024;  // frames whose ends are kept

    void Frame();
    // "--" until the first half second has been measured.
    const char* FpsText();
    const char* MsText();
    // The mean rate over the last `frames` frames (from the end of the frame before them to the end of the
    // last), fewer if fewer were drawn or kept; 0 until two frames have been drawn.
    double MeanFps(int frames) const;
    int framesKept() const { return count_ < kSpan ? int(count_) : kSpan; }

private:
    char fpsText_[16] = {}, msText_[16] = {};
    uint64_t start_ = 0;
    int frames_ = 0;
    float fps_ = 0, ms_ = 0;
    std::array<uint64_t, kSpan> ends_{};  // a ring of the frames' end times
    uint64_t count_ = 0;                  // frames drawn in all
};

}  // namespace app
