// The heap allocations of a level played from its start to its finish through the session (the won first
// level of tests/scenarios, played by the autoplay), counted over every frame of play: there are none. Play
// is every frame that begins with the game in play, less the first of them: that one is the level's start,
// where what the level switched on runs its Start moments (the HUD's first showing among them). The pools
// for play are filled as the game goes into play (GameManager::SetIsGameplay), before that frame.
// Every allocation of this test executable is counted (operator new and malloc, below); while a frame of
// play runs, its first allocations also keep a few return addresses, so a failure names the frames and
// where their allocations came from.
#include <execinfo.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "autoplay/autoplay.h"
#include "core/game_manager.h"
#include "platform/resources.h"
#include "platform/sanitizer.h"
#include "session/session.h"

namespace {

std::atomic<long long> gAllocations{0};
bool gTracing = false;
bool gInHook = false;
constexpr int kDepth = 16;
struct Trace {
    std::array<void*, kDepth> frames{};
    int depth = 0;
};
constexpr size_t kMaxTraces = 200;
constexpr size_t kTracesPerFrame = 8;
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

// Every way into the heap counts: operator new, and the C allocator that Bullet and SQLite reach straight
// (glibc lets a program replace malloc and its kin; these forward to glibc's own). The sanitizer build has
// its own allocator in their place and leaves these tests out, so there they are left out too.
#if !PF_ADDRESS_SANITIZER
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);
void* __libc_pvalloc(size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    Note();
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t n) {
    Note();
    return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n) {
    // A shrink or a free through realloc takes nothing new; any other call may.
    if (n != 0) Note();
    return __libc_realloc(p, n);
}
void free(void* p) {
    __libc_free(p);
}
void* memalign(size_t alignment, size_t n) {
    Note();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    Note();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    Note();
    void* p = __libc_memalign(alignment, n);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t n) {
    Note();
    return __libc_valloc(n);
}
void* pvalloc(size_t n) {
    Note();
    return __libc_pvalloc(n);
}
}
#define BEAMDUO_RAW_MALLOC __libc_malloc
#else
#define BEAMDUO_RAW_MALLOC std::malloc
#endif

// The replacements below pair malloc with free on purpose; g++ sees the inlined operator new's pointer reach
// free and takes it for a mismatch. They count once and take the block from below the counted malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    Note();
    if (void* p = BEAMDUO_RAW_MALLOC(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    Note();
    if (void* p = BEAMDUO_RAW_MALLOC(n ? n : 1)) return p;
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
#pragma GCC diagnostic pop

// The sanitizer build gives objects their own heap blocks (no pooling), so it leaves these tests out.
#if !PF_ADDRESS_SANITIZER
namespace {

std::string Hint(const Trace& t) {
    std::string out;
    char** names = backtrace_symbols(t.frames.data(), t.depth);
    // Frame 0 is Note, 1 operator new or malloc: start at the caller.
    for (int i = 2; i < t.depth; ++i) {
        out += "      ";
        out += names ? names[i] : "?";
        out += '\n';
    }
    std::free(names);
    return out;
}

// What the frames of play allocate. A frame is in play when the game is in play as it begins and was as
// the one before it began: the first frame of a level is its start.
class PlayAllocations {
public:
    PlayAllocations() { allocating_.reserve(4096); }
    // Before each frame, with whether the game is in play now.
    void Begin(bool inGame) {
        playing_ = inGame && wasInGame_;
        wasInGame_ = inGame;
        tracesBefore_ = gTraceCount;
        gFrameTraces = 0;
        before_ = gAllocations.load();
        gTracing = playing_;
    }
    // After it, with its number.
    void End(long long frame) {
        gTracing = false;
        if (!playing_) return;
        ++inPlay;
        const long long made = gAllocations.load() - before_;
        total += made;
        if (made != 0 && allocating_.size() < allocating_.capacity())
            allocating_.push_back({frame, made, tracesBefore_, gTraceCount - tracesBefore_});
    }
    std::string Report() const {
        std::string report = std::to_string(allocating_.size()) + " of " + std::to_string(inPlay) +
                             " frames in play allocate, " + std::to_string(total) + " allocations:\n";
        for (const Allocating& a : allocating_) {
            report +=
                "  frame " + std::to_string(a.frame) + ": " + std::to_string(a.count) + " allocations\n";
            for (size_t i = a.firstTrace; i < a.firstTrace + a.traces; ++i) report += Hint(gTraces[i]);
        }
        return report;
    }
    long long inPlay = 0, total = 0;

private:
    struct Allocating {
        long long frame;
        long long count;
        size_t firstTrace, traces;
    };
    std::vector<Allocating> allocating_;
    bool playing_ = false, wasInGame_ = false;
    size_t tracesBefore_ = 0;
    long long before_ = 0;
};

bool InGame() {
    const GameManager* gm = GameManager::Instance();
    return gm && gm->IsGameplay();
}

void WarmBacktrace() {
    // backtrace loads its unwinder on first use, which allocates: do it before counting.
    void* warm[2];
    backtrace(warm, 2);
}

TEST(PlayedLevelAllocations, FramesOfPlayAllocateNothing) {
    WarmBacktrace();
    const std::filesystem::path file = std::filesystem::path(pf::Resources::DefaultRoot()).parent_path() /
                                       "tests" / "scenarios" / "level_win.txt";
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto script =
        sim::ParseScript(text.str(), file.string(), error, std::span(&autoplay::ScriptAutoplay::kExtra, 1));
    ASSERT_TRUE(script) << error;
    sim::RunOptions options;
    auto session = sim::Session::Start(options, error);
    ASSERT_TRUE(session) << error;

    PlayAllocations play;
    // The autoplay's choice of inputs before each frame is counted with the frame.
    autoplay::ScriptAutoplay pilot(session->engine().Get<pf::InputState>(), options.seed);
    sim::Driver driver;
    driver.stepFrame = [&] {
        play.Begin(InGame());
        pilot.BeforeFrame();
        session->engine().Step(1.f / float(session->options().fps));
        pilot.AfterFrame();
        play.End(session->frame());
    };
    driver.extra = [&](const sim::Command& c, std::string& why) { return pilot.Command(c.args[0], why); };
    std::ostringstream out, err;
    ASSERT_EQ(sim::RunScript(*session, *script, driver, out, err), 0) << err.str();
    // The level was played: the win's frames were in play (level 1 lasts some 15 s of six enemies).
    EXPECT_GT(play.inPlay, 600);
    EXPECT_EQ(play.total, 0) << play.Report();
}

// The autoplay over level 25, one of the busiest boards (19 enemies, five at once), and the two after it, its
// own choice of inputs between frames counted too.
TEST(PlayedLevelAllocations, TheAutoplayFromTheBusiestBoardAllocatesNothingInPlay) {
    WarmBacktrace();
    sim::RunOptions options;
    autoplay::ApplyFromLevel(options, 25);
    std::string error;
    auto session = sim::Session::Start(options, error);
    ASSERT_TRUE(session) << error;
    PlayAllocations play;
    autoplay::AutoplayOptions autoplayOptions;
    autoplayOptions.levels = 3;
    autoplayOptions.afterFrame = [&](sim::Session& s, std::string&) {
        play.End(s.frame());
        play.Begin(InGame());
        return true;
    };
    std::ostringstream out, err;
    play.Begin(InGame());
    ASSERT_EQ(autoplay::RunAutoplay(*session, autoplayOptions, out, err), 0) << err.str();
    EXPECT_GT(play.inPlay, 3000);
    EXPECT_EQ(play.total, 0) << play.Report();
}

}  // namespace

#endif  // !PF_ADDRESS_SANITIZER
