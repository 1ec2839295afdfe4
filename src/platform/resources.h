#pragma once
// The resource store: content loaded by path from the content folder, parsed and validated once, cached,
// and handed out as shared immutable assets. A template is cached as parsed data; every Instantiate of it
// makes new objects.
//
// Paths are relative to the content root, use "/" and carry no extension ("Prefabs/UI/MainMenu",
// "Audio/SFX/Enemy dead"). The kind asked for picks the file:
//   Template, Scene, Material, SpriteSet, Record   <path>.json, whose "kind" says what it holds
//                                                  ("Template", "Scene", "Material", "SpriteSet", or the
//                                                  record's type name, e.g. "EnemyConfig")
//   Texture                                        <path>.png (any PNG; decoded to RGBA8)
//   Sprite                                         <path>.png as one whole-image sprite, else the sprite named
//                                                  by the last segment in the sprite set <parent>.json
//   AudioClip                                      <path>.wav
// Both loaded assets and failed loads are cached; content is not expected to change under a running store
// (SetRoot and ClearCache start afresh).
// A sprite set is {"kind": "SpriteSet", "texture": "path" (default: its own path),
// "sprites": [{"name": "Coin", "rect": [x, y, width, height], "pivot": [0.5, 0.5]}]}, rectangles in pixels
// from the image's top-left corner.
//
// The root comes from `--assets DIR` (SetDefaultRoot), else the environment variable BEAMDUO_ASSETS, else
// the installed content beside the program (InstalledRoot), else, for a program of the build tree, the
// folder compiled in (BEAMDUO_ASSET_DIR); else none (the empty path: name the content).
// Absolute paths, "." and ".." segments, backslashes, colons, control characters and symlinks that lead out
// of the root are refused.
//
// Failures are survivable: a missing path, an asset of another kind than asked, or broken content answers
// an empty asset and writes a warning through pf::Log naming the file and the field.
//
// Timing of LoadAsync, exactly: a request is never done inside the call that makes it, even for a cached
// asset. The store completes requests at Stage::AfterPhysics of the first physics step that begins after
// the call: a request made outside a physics step (Update, a routine, start-up code) is done at the end of
// the next physics step; one made during a physics step (FixedUpdate, trigger contacts) at the end of the
// step after that. So a routine that checks right after the call and then waits one physics step at a
// time (WaitForFixedUpdate) finds it done at its first wake-up; failures finish at the same moment, with
// an empty asset. A request nobody polls still completes (and is cached).
//
// Game thread only.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/texture.h"

namespace pf {

// The kind a C++ asset type is loaded as.
template <class T>
constexpr AssetKind AssetKindOf() {
    if constexpr (HasAssetTraits<T>)
        return AssetTraits<T>::kind;
    else
        return AssetKind::Record;
}

// A loaded asset of any kind, or empty.
class Asset {
public:
    Asset() = default;
    Asset(AssetKind kind, const TypeInfo* record, std::shared_ptr<const void> pointer, std::string path)
        : kind_(kind),
          record_(record),
          pointer_(std::move(pointer)),
          path_(std::make_shared<const std::string>(std::move(path))) {}

    explicit operator bool() const { return bool(pointer_); }
    AssetKind kind() const { return kind_; }
    // For records: the record's type.
    const TypeInfo* record() const { return record_; }
    const std::string& path() const {
        static const std::string none;
        return path_ ? *path_ : none;
    }
    const std::shared_ptr<const void>& pointer() const { return pointer_; }

    // The asset as a T; null when empty or of another kind (or another record type).
    template <class T>
    std::shared_ptr<const T> As() const {
        if (!pointer_ || kind_ != AssetKindOf<T>()) return nullptr;
        if constexpr (!HasAssetTraits<T>) {
            if (!record_ || record_->type != std::type_index(typeid(T))) return nullptr;
        }
        return std::static_pointer_cast<const T>(pointer_);
    }

private:
    AssetKind kind_ = AssetKind::Template;
    const TypeInfo* record_ = nullptr;
    std::shared_ptr<const void> pointer_;
    // Shared, so that handing out a cached asset copies no string.
    std::shared_ptr<const std::string> path_;
};

namespace detail {
struct RequestState {
    std::string path;
    AssetKind kind = AssetKind::Template;
    const TypeInfo* record = nullptr;  // a record type wanted, or null for any
    uint64_t dueStep = 0;              // number of the physics step at whose end it completes
    bool done = false;
    Asset result;
};
}  // namespace detail

// An asynchronous load. Copies share one request. An empty (default) request is never done.
class ResourceRequest {
public:
    ResourceRequest() = default;

    bool isDone() const { return state_ && state_->done; }
    // The loaded asset as a T: null until done, and when the load failed or the asset is not a T.
    template <class T>
    std::shared_ptr<const T> asset() const {
        return state_ && state_->done ? state_->result.template As<T>() : nullptr;
    }
    // The loaded asset, whatever its kind; empty until done or on failure.
    const Asset& result() const;
    const std::string& path() const;
    AssetKind kind() const { return state_ ? state_->kind : AssetKind::Template; }

private:
    friend class Resources;
    explicit ResourceRequest(std::shared_ptr<detail::RequestState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::RequestState> state_;
};

class Resources final : public Service, public AssetSource {
public:
    // Files larger than these are refused.
    static constexpr size_t kMaxImageBytes = size_t(16) << 20;
    static constexpr size_t kMaxAudioBytes = size_t(32) << 20;
    static constexpr int kMaxImageSide = 8192;  // [px]
    static constexpr size_t kMaxPathLength = 512;

    explicit Resources(Engine& engine);
    ~Resources() override;
    // The store of the running engine.
    static Resources& Current();

    // The root new stores start with: `--assets DIR` calls this; an empty value goes back to the
    // environment / compiled-in choice.
    static void SetDefaultRoot(std::string dir);
    static std::string DefaultRoot();
    // The content of an installed game: <prefix>/share/beamduo/assets for a program at <prefix>/bin/NAME,
    // when that folder exists; else "". Without an argument, for the running program.
    static std::string InstalledRoot(const std::filesystem::path& program);
    static std::string InstalledRoot();
    // Whether the running program is one of the build tree's own (the one that may read the sources'
    // content folder); true where that cannot be told.
    static bool RunsFromBuildTree();
    // Points this store at another content folder; empties the cache.
    void SetRoot(const std::filesystem::path& dir);
    const std::filesystem::path& root() const { return root_; }

    // Starts an asynchronous load (see the header comment for when it is done).
    ResourceRequest LoadAsync(std::string_view path, AssetKind kind);
    template <class T>
    ResourceRequest LoadAsync(std::string_view path) {
        return LoadAsync(path, AssetKindOf<T>(), RecordOf<T>());
    }
    // Loads now (from the cache when it can).
    Asset Load(std::string_view path, AssetKind kind);
    template <class T>
    std::shared_ptr<const T> Load(std::string_view path) {
        return Load(path, AssetKindOf<T>(), RecordOf<T>()).template As<T>();
    }
    // Loads now, reporting every problem into `errors` instead of the log (for the content checker).
    // `record` narrows a Record load to one type.
    Asset LoadChecked(std::string_view path, AssetKind kind, std::vector<ContentError>& errors,
                      const TypeInfo* record = nullptr);

    // Whether `path` is a well-formed content path; `why` says what is wrong.
    static bool IsValidPath(std::string_view path, std::string& why);
    // How a file of the content folder is named in messages: the root's own name, then the path
    // ("assets/Prefabs/Enemy_1.json").
    std::string DisplayName(std::string_view path, std::string_view extension) const;

    size_t cachedCount() const { return cache_.size(); }
    size_t pendingCount() const { return pending_.size(); }
    void ClearCache();
    // Forgets the assets loaded from paths that begin with `pathPrefix`, and every failed load: for a tool
    // that rewrites files under a running store (the content fuzzer) and keeps the rest of the cache.
    void ClearCache(std::string_view pathPrefix);
    // The content path an asset was loaded from; empty when it did not come from this store.
    std::string PathOf(const void* asset) const;
    // A write context that names assets by their content path.
    WriteContext MakeWriteContext() const;

    void Step(Stage stage) override;
    std::shared_ptr<const void> FindAsset(AssetKind kind, const TypeInfo* record, std::string_view path,
                                          std::string& why) override;

private:
    template <class T>
    static const TypeInfo* RecordOf() {
        if constexpr (HasAssetTraits<T>)
            return nullptr;
        else
            return &TypeInfoOf<T>();
    }
    ResourceRequest LoadAsync(std::string_view path, AssetKind kind, const TypeInfo* record);
    Asset Load(std::string_view path, AssetKind kind, const TypeInfo* record);
    // `missing` is set when the only problem is that nothing of the wanted kind is there.
    Asset LoadInternal(AssetKind kind, const TypeInfo* record, std::string_view path,
                       std::vector<ContentError>& errors, bool& missing);
    Asset LoadFile(AssetKind kind, const std::string& path, std::vector<ContentError>& errors, bool& missing);
    Asset LoadJsonAsset(AssetKind kind, const std::string& path, std::vector<ContentError>& errors,
                        bool& missing);
    Asset LoadTexture(const std::string& path, std::vector<ContentError>& errors, bool& missing);
    Asset LoadSprite(const std::string& path, std::vector<ContentError>& errors, bool& missing);
    Asset LoadAudio(const std::string& path, std::vector<ContentError>& errors, bool& missing);
    // The file for `path` + `extension` inside the root; false with `why` when absent or outside.
    bool Locate(std::string_view path, std::string_view extension, std::filesystem::path& out,
                std::string& why) const;
    std::string MissingHint(std::string_view path, AssetKind kind) const;
    void Remember(const Asset& asset, const std::string& key);
    void Warn(std::string_view path, AssetKind kind, const std::vector<ContentError>& errors) const;

    Engine& engine_;  // owns this service
    std::filesystem::path root_;
    std::filesystem::path canonicalRoot_;
    std::string rootName_;
    // The real path of each content folder loaded from (by its path under the root, "" the root itself),
    // resolved at its first load: the cache forgets them with the assets.
    mutable std::unordered_map<std::string, std::filesystem::path> realFolders_;
    struct Failure {
        std::vector<ContentError> errors;
        bool missing = false;
    };
    std::unordered_map<std::string, Asset> cache_;       // by kind and path
    std::unordered_map<std::string, Failure> failures_;  // likewise: loads that failed, with their errors
    std::unordered_map<const void*, std::string> paths_;
    std::vector<std::shared_ptr<detail::RequestState>> pending_;
    // Completed requests kept for reuse once their last holder lets go.
    static constexpr size_t kFinishedKept = 32;
    std::vector<std::shared_ptr<detail::RequestState>> finished_;
    std::string keyScratch_;
    std::vector<std::string> loading_;  // keys being loaded, outermost first: finds reference cycles
    // Errors of referenced files, held until the referring file's own errors are out.
    std::vector<ContentError> deferred_;
};

}  // namespace pf
