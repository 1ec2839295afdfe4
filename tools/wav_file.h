#pragma once
// Writing the synthesised clips and tracks: 16-bit mono PCM WAV, the form the game's content uses.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "platform/audio.h"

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

// One clip of a tool's table: its file name (without ".wav") and what makes its samples.
struct Clip {
    const char* name;
    std::vector<float> (*make)();
};

// The tools' whole program: `argv[1]` is the output folder; every clip is written there and read back
// through the game's own loader, so a file the game cannot play never gets committed. Answers the exit
// status (2 for bad usage, 1 when a clip failed).
inline int WriteClips(int argc, char** argv, std::span<const Clip> clips, uint32_t rate) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot create folder: %s\n", folder.string().c_str(), ec.message().c_str());
        return 1;
    }
    int failures = 0;
    for (const Clip& clip : clips) {
        const auto path = folder / (std::string(clip.name) + ".wav");
        if (!WriteWav(path, clip.make(), rate)) {
            std::fprintf(stderr, "%s: cannot write\n", path.string().c_str());
            ++failures;
            continue;
        }
        std::string error;
        const auto loaded = pf::AudioClip::LoadWav(path.string(), &error);
        if (!loaded) {
            std::fprintf(stderr, "%s\n", error.c_str());
            ++failures;
            continue;
        }
        std::printf("%-16s %.3f s  peak %.2f  %zu bytes\n", clip.name, loaded->Length(), loaded->Peak(),
                    size_t(std::filesystem::file_size(path)));
    }
    return failures ? 1 : 0;
}

}  // namespace tools
