#include "platform/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pf {
namespace {

struct LogState {
    bool enabled = false;
    std::vector<std::string>* capture = nullptr;
};

LogState& State() {
    // Read once, on the first line logged or the first setting made.
    static LogState state{[] {
        const char* env = std::getenv("BEAMDUO_LOG");
        return env != nullptr && std::strcmp(env, "1") == 0;
    }()};
    return state;
}

void Write(std::string_view prefix, std::string_view text) {
    LogState& s = State();
    // The common case in a shipped build: nothing formatted, nothing allocated.
    if (!s.enabled && s.capture == nullptr) return;
    if (s.enabled) {
        // One call per line keeps lines whole when several processes share stderr.
        std::fprintf(stderr, "%.*s%.*s\n", int(prefix.size()), prefix.data(), int(text.size()), text.data());
    }
    if (s.capture != nullptr) {
        std::string line;
        line.reserve(prefix.size() + text.size());
        line.append(prefix).append(text);
        s.capture->push_back(std::move(line));
    }
}

}  // namespace

void Log::Info(std::string_view text) {
    Write("info: ", text);
}
void Log::Warning(std::string_view text) {
    Write("warning: ", text);
}
void Log::Error(std::string_view text) {
    Write("error: ", text);
}

void Log::SetEnabled(bool enabled) {
    State().enabled = enabled;
}
bool Log::Enabled() {
    return State().enabled;
}
void Log::SetCapture(std::vector<std::string>* lines) {
    State().capture = lines;
}

}  // namespace pf
