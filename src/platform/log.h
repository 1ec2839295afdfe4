#pragma once
// The one logging sink of the game and the engine layer. Off by default, so shipped builds write nothing;
// `BEAMDUO_LOG=1` in the environment turns it on at first use. Lines go to stderr as "<level>: <text>".
// Game thread only.
#include <string>
#include <string_view>
#include <vector>

namespace pf {

class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);

    // Overrides the environment setting from now on.
    static void SetEnabled(bool enabled);
    static bool Enabled();

    // Test hook: appends every line ("warning: text") to *lines, whether or not writing is enabled.
    // The caller owns the vector and must reset the capture (nullptr) before the vector goes away.
    static void SetCapture(std::vector<std::string>* lines);
};

}  // namespace pf
