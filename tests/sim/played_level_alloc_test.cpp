// The heap allocations of a level played from its start to its finish through the session (the won first
// level of tests/scenarios), counted over every frame of play. The goal is none; what is left today (the
// per-object vectors and strings of effect instances, a few game-side strings and routine starts) is held
// to a budget so that nothing new allocating in play slips in unseen. Every allocation of this test
// executable is counted (the operator new below); while a frame of play runs, its first allocations also
// keep a few return addresses, so a failure names the frames and where their allocations came from.
#include <execinfo.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "platform/resources.h"
#include "sim/session.h"

namespace {

std::atomic<long long> gAllocations{0};
bool gTracing = false;
bool gInHook = false;
constexpr int kDepth = 9;
struct Trace {
    std::array<void*, kDepth> frames{};
    int depth = 0;
};
constexpr size_t kMaxTraces = 200;
constexpr size_t kTracesPerFrame = 3;
std::array<Trace, kMaxTraces> gTraces;
size_t gTraceCount = 0;
size_t gFrameTraces = 0;

void Note() {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (!gTracing || gInHook || gTraceCount >= kMaxTraces || gFrameTraces >= kTracesPerFrame) return;
    ++gFrameTraces;
    gInHook = true;
    Trace& t = gTraces[gTraceCount++];
    t.depth = backtrace(t.frames.data(), kDepth);
    gInHook = false;
}

}  // namespace

void* operator new(std::size_t n) {
    Note();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    Note();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

std::string Hint(const Trace& t) {
    std::string out;
    char** names = backtrace_symbols(t.frames.data(), t.depth);
    // Frame 0 is Note, 1 operator new: start at the caller.
    for (int i = 2; i < t.depth; ++i) {
        out += "      ";
        out += names ? names[i] : "?";
        out += '\n';
    }
    std::free(names);
    return out;
}

// Allocations in play measured on the tree that set this budget; lower it whenever a source goes away.
constexpr long long kAllocationBudget = 107;

TEST(PlayedLevelAllocations, FramesOfPlayStayWithinTheBudget) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer build gives objects their own heap blocks (no pooling)";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer build gives objects their own heap blocks (no pooling)";
#endif
#endif
    {
        // backtrace loads its unwinder on first use, which allocates: do it before counting.
        void* warm[2];
        backtrace(warm, 2);
    }
    const std::filesystem::path file = std::filesystem::path(pf::Resources::DefaultRoot()).parent_path() /
                                       "tests" / "scenarios" / "level_win.txt";
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto script = sim::ParseScript(text.str(), file.string(), error);
    ASSERT_TRUE(script) << error;
    sim::RunOptions options;
    auto session = sim::Session::Start(options, error);
    ASSERT_TRUE(session) << error;

    struct Allocating {
        long long frame;
        long long count;
        size_t firstTrace, traces;
    };
    std::vector<Allocating> allocating;
    allocating.reserve(4096);
    long long inPlay = 0, total = 0;
    sim::Driver driver;
    driver.stepFrame = [&] {
        const GameManager* gm = GameManager::Instance();
        const bool playing = gm && gm->IsGameplay();
        const size_t tracesBefore = gTraceCount;
        const long long before = gAllocations.load();
        gFrameTraces = 0;
        gTracing = playing;
        session->engine().Step(1.f / float(session->options().fps));
        gTracing = false;
        if (!playing) return;
        ++inPlay;
        const long long made = gAllocations.load() - before;
        total += made;
        if (made != 0 && allocating.size() < allocating.capacity())
            allocating.push_back({session->frame(), made, tracesBefore, gTraceCount - tracesBefore});
    };
    std::ostringstream out, err;
    ASSERT_EQ(sim::RunScript(*session, *script, driver, out, err), 0) << err.str();
    // The level was played: the win's frames were in play.
    EXPECT_GT(inPlay, 1000);

    std::string report;
    for (const Allocating& a : allocating) {
        report += "  frame " + std::to_string(a.frame) + ": " + std::to_string(a.count) + " allocations\n";
        for (size_t i = a.firstTrace; i < a.firstTrace + a.traces; ++i) report += Hint(gTraces[i]);
    }
    EXPECT_LE(total, kAllocationBudget)
        << allocating.size() << " of " << inPlay << " frames in play allocate, " << total << " allocations:\n"
        << report;
}

}  // namespace
