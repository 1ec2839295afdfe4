// Loading the game's content: everything under assets/ cold (empty cache) and warm (all cached), the heap
// the cache holds once everything is loaded, and one effect instantiated and destroyed from its template.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "registry/content_checks.h"
#include "registry/game_types.h"

// Heap use, counted by replacing the global allocation functions: number of allocations and bytes live.
namespace {
std::atomic<long long> gAllocations{0};
std::atomic<long long> gLiveBytes{0};
}  // namespace

// malloc paired with free on purpose: g++ takes the inlined operator new reaching free for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    gLiveBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    if (!p) return;
    gLiveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}
#pragma GCC diagnostic pop

namespace {

namespace fs = std::filesystem;

struct ContentFile {
    std::string path;  // content path, no extension
    pf::AssetKind kind;
};

// Every asset file of the folder with the kind it is loaded as (JSON files by their "kind").
std::vector<ContentFile> ListContent(const fs::path& root) {
    std::vector<ContentFile> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path rel = it->path().lexically_relative(root);
        const std::string ext = rel.extension().string();
        const std::string path = (rel.parent_path() / rel.stem()).generic_string();
        if (ext == ".png") {
            files.push_back({path, pf::AssetKind::Texture});
        } else if (ext == ".wav") {
            files.push_back({path, pf::AssetKind::AudioClip});
        } else if (ext == ".json") {
            // As the content checker decides it, so both load the same files the same way.
            files.push_back({path, KindOfJsonFile(it->path())});
        }
    }
    std::sort(files.begin(), files.end(),
              [](const ContentFile& a, const ContentFile& b) { return a.path < b.path; });
    return files;
}

int LoadAll(pf::Resources& store, const std::vector<ContentFile>& files) {
    int loaded = 0;
    for (const ContentFile& f : files) loaded += store.Load(f.path, f.kind) ? 1 : 0;
    return loaded;
}

struct Fixture {
    Fixture() {
        RegisterGameTypes();
        store.SetRoot(pf::Resources::DefaultRoot());
        files = ListContent(store.root());
    }
    pf::Engine engine;
    pf::Resources& store = engine.Get<pf::Resources>();
    std::vector<ContentFile> files;
};

void BM_ColdLoadEverything(benchmark::State& state) {
    Fixture f;
    int loaded = 0;
    long long allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.store.ClearCache();
        const long long before = gAllocations.load();
        state.ResumeTiming();
        loaded = LoadAll(f.store, f.files);
        allocations += gAllocations.load() - before;
    }
    state.counters["files"] = double(f.files.size());
    state.counters["loaded"] = loaded;
    state.counters["allocs/load"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_ColdLoadEverything)->Unit(benchmark::kMillisecond);

void BM_WarmLoadEverything(benchmark::State& state) {
    Fixture f;
    LoadAll(f.store, f.files);
    const long long before = gAllocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(LoadAll(f.store, f.files));
    state.counters["files"] = double(f.files.size());
    state.counters["allocs/load"] = double(gAllocations.load() - before) / double(state.iterations());
}
BENCHMARK(BM_WarmLoadEverything)->Unit(benchmark::kMicrosecond);

// The heap the cache holds with everything loaded: live bytes after a cold load of everything, less
// those before it (an empty cache).
void BM_CacheMemory(benchmark::State& state) {
    Fixture f;
    long long held = 0;
    for (auto _ : state) {
        f.store.ClearCache();
        const long long before = gLiveBytes.load();
        LoadAll(f.store, f.files);
        held = gLiveBytes.load() - before;
    }
    state.counters["cache_bytes"] = double(held);
    state.counters["cached_assets"] = double(f.store.cachedCount());
}
BENCHMARK(BM_CacheMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// One effect request's object work: an instance of its template, then its destruction at the frame's end.
void BM_InstantiateEffect(benchmark::State& state) {
    Fixture f;
    auto tpl = f.store.Load<pf::Template>("Prefabs/VFX/Hit");
    if (!tpl) {
        state.SkipWithError("Prefabs/VFX/Hit does not load");
        return;
    }
    const long long before = gAllocations.load();
    for (auto _ : state) {
        pf::GameObject& go = pf::Instantiate(*tpl);
        f.engine.scene.Destroy(go);
        f.engine.scene.FlushDestroyed();
    }
    state.counters["objects"] = double(tpl->objectCount());
    state.counters["allocs/instance"] = double(gAllocations.load() - before) / double(state.iterations());
}
BENCHMARK(BM_InstantiateEffect)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
