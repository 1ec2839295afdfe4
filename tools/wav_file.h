#pragma once
// Writing the synthesised clips and tracks: 16-bit mono PCM WAV, the form the game's content uses.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace tools {

// Samples in [-1, 1] (clamped) at `rate` Hz; false when the file cannot be written.
inline bool WriteWav(const std::filesystem::path& path, const std::vector<float>& s, uint32_t rate) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    auto u32 = [&](uint32_t v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        out.write(b, 4);
    };
    auto u16 = [&](uint16_t v) {
        const char b[2] = {char(v), char(v >> 8)};
        out.write(b, 2);
    };
    const uint32_t dataBytes = uint32_t(s.size() * 2);
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (float v : s) u16(uint16_t(int16_t(std::lround(std::clamp(v, -1.f, 1.f) * 32767.f))));
    return bool(out);
}

}  // namespace tools
