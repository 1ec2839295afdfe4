/*
 * Turns content paths into shared, cached assets read from JSON, PNG and WAV files under one root
 * folder. Immediate loads, queued requests and references met inside other files all meet in
 * LoadInternal, which checks the path, looks in the caches of successes and failures, stops
 * reference cycles and hands the rest to a loader for the kind. Loaders report problems by
 * appending to an error list and returning an empty asset. Queued requests wait until the step
 * after physics completes them. Nested loads share the loading stack and the deferred errors, so
 * both must be put back as each load ends.
 */
#include "platform/resources.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/audio.h"
#include "platform/field_codecs.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/template.h"

// The one definition of the image decoder in the program; other files include the header alone.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#ifndef BEAMDUO_BUILD_DIR
// Relative fallbacks for a build that does not define the folders; they are resolved against the
// current directory.
#define BEAMDUO_BUILD_DIR "."
#endif
#ifndef BEAMDUO_ASSET_DIR
#define BEAMDUO_ASSET_DIR "assets"
#endif

namespace pf {

namespace fs = std::filesystem;

namespace {

// A function-local static is built at its first use, so the override can be set before any store
// exists, even while other statics are being initialised.
std::string& DefaultRootOverride() {
    static std::string dir;
    return dir;
}

// The spelling must match the "kind" value inside the files, since LoadJsonAsset compares the two.
// Kinds without such a document give an empty name, which matches no file because an empty kind is
// refused earlier.
std::string_view FileKindName(AssetKind kind) {
    switch (kind) {
        case AssetKind::Template:
            return "Template";
        case AssetKind::Scene:
            return "Scene";
        case AssetKind::Material:
            return "Material";
        case AssetKind::SpriteSet:
            return "SpriteSet";
        default:
            return "";
    }
}

// "ui/icons/heart" gives "heart"; a path without a slash is returned whole.
std::string LastSegment(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Article(std::string_view word) {
    const bool vowel =
        !word.empty() && std::string_view("aeiouAEIOU").find(word[0]) != std::string_view::npos;
    return std::string(vowel ? "an " : "a ") + std::string(word);
}

}  // namespace

// The shared empty asset lets this return a reference even for a request without state or one
// still waiting. Otherwise the reference points into the shared state, so it is good only as long
// as the request is held.
const Asset& ResourceRequest::result() const {
    static const Asset kEmpty;
    return state_ && state_->done ? state_->result : kEmpty;
}

const std::string& ResourceRequest::path() const {
    static const std::string kEmpty;
    return state_ ? state_->path : kEmpty;
}

Resources::Resources(Engine& engine) : engine_(engine) {
    keyScratch_.reserve(256);  // room for any content path: a cache hit never grows it
    // finished_ is capped at this size in Step, so it does not reallocate after this; pending_ may
    // still grow when more requests wait at once.
    pending_.reserve(kFinishedKept);
    finished_.reserve(kFinishedKept);
    RegisterEngineTypes();
    // The default root is read once, here. A later SetDefaultRoot affects only stores built after
    // it; a running one is moved with SetRoot.
    SetRoot(DefaultRoot());
    engine_.Subscribe(Stage::AfterPhysics, *this, ServiceOrder::Resources);
}

Resources::~Resources() = default;

Resources& Resources::Current() {
    return Engine::Current().Get<Resources>();
}

void Resources::SetDefaultRoot(std::string dir) {
    DefaultRootOverride() = std::move(dir);
}

// The first answer wins: the override, then the environment variable (set but empty counts as
// unset), then the installed folder, then the source folder for a program in the build tree. The
// last resort is an empty string.
std::string Resources::DefaultRoot() {
    if (!DefaultRootOverride().empty()) return DefaultRootOverride();
    if (const char* env = std::getenv("BEAMDUO_ASSETS"); env && *env) return env;
    // An installed game carries its content, wherever it was installed; a build tree has none there and
    // reads the sources' folder. A program copied out of both has none: the build machine's folder is not
    // its content, so it is not read behind the player's back.
    if (std::string installed = InstalledRoot(); !installed.empty()) return installed;
    return RunsFromBuildTree() ? BEAMDUO_ASSET_DIR : std::string();
}

bool Resources::RunsFromBuildTree() {
    static const bool inTree = [] {
        std::error_code ec;
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        // Where the program lies cannot be told (no such file where it runs): as built.
        if (ec) return true;
        // Both sides are resolved, because the build folder may be relative or reached through a
        // link and the comparison below is purely textual.
        const fs::path build = fs::weakly_canonical(BEAMDUO_BUILD_DIR, ec);
        // For a build folder /b, a program at /b/bin/game gives "bin/game", which is inside; one
        // at /usr/bin/game gives "../usr/bin/game", which is outside. Whole path elements are
        // compared, so /b2/game is not taken for part of /b.
        const fs::path rel = fs::weakly_canonical(self, ec).lexically_relative(build);
        return !rel.empty() && *rel.begin() != "..";
    }();
    return inTree;
}

// Goes up from the program's folder to its prefix: /usr/local/bin/game looks for
// /usr/local/share/beamduo/assets. An empty program path is refused, as it would turn into a
// folder relative to the current directory.
std::string Resources::InstalledRoot(const fs::path& program) {
    std::error_code ec;
    const fs::path dir = program.parent_path().parent_path() / "share" / "beamduo" / "assets";
    return !program.empty() && fs::is_directory(dir, ec) ? dir.lexically_normal().string() : std::string();
}

std::string Resources::InstalledRoot() {
    // Once per process: the program does not move while it runs.
    static const std::string root = [] {
        std::error_code ec;
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        // When the program's location cannot be read the answer is empty, and DefaultRoot goes on
        // to its next choice.
        return ec ? std::string() : InstalledRoot(self);
    }();
    return root;
}

// Cached assets are keyed by paths relative to the root, so they mean nothing under a new one and
// are dropped first. Requests still pending are kept and will load from the new root.
void Resources::SetRoot(const fs::path& dir) {
    ClearCache();
    root_ = dir;
    std::error_code ec;
    // weakly_canonical accepts a folder that does not exist yet. The link-free form is what Locate
    // compares real file paths with.
    canonicalRoot_ = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    if (ec) canonicalRoot_ = dir.lexically_normal();
    rootName_ = canonicalRoot_.filename().string();
    // A root such as "/" has no last element to show in messages, so the root as it was given
    // stands in for it.
    if (rootName_.empty()) rootName_ = root_.string();
}

// Assets are shared, so whoever holds one keeps it; only the store lets go. Finished requests hold
// results too and are dropped with the rest. paths_ is keyed by address and must go along with the
// cache, since a freed address can be used again by another asset.
void Resources::ClearCache() {
    finished_.clear();
    cache_.clear();
    failures_.clear();
    paths_.clear();
    realFolders_.clear();
}

// Failures are dropped whole, not by prefix: an asset elsewhere may have failed because of a file
// under the prefix. The prefix is plain text, so "enemy" also matches "enemies/bat" only if the
// letters agree; "enem" matches both. Assets outside it keep the objects they already refer to.
void Resources::ClearCache(std::string_view pathPrefix) {
    failures_.clear();
    realFolders_.clear();
    std::erase_if(cache_, [&](const auto& entry) { return entry.second.path().starts_with(pathPrefix); });
    std::erase_if(paths_, [&](const auto& entry) { return entry.second.starts_with(pathPrefix); });
}

// Looks up by address, so it knows only objects this store loaded, including the sprites
// registered with their set; anything else gives an empty string.
std::string Resources::PathOf(const void* asset) const {
    auto it = paths_.find(asset);
    return it == paths_.end() ? std::string() : it->second;
}

WriteContext Resources::MakeWriteContext() const {
    WriteContext ctx;
    // The callback holds a pointer to this store, so the context must not outlive it.
    ctx.assetPath = [this](const void* asset) { return PathOf(asset); };
    return ctx;
}

// Builds the name shown in messages, such as "assets/ui/heart.png". It is not a path to open: only
// the root's last folder is in it.
std::string Resources::DisplayName(std::string_view path, std::string_view extension) const {
    std::string s = rootName_;
    s += '/';
    s += path;
    s += extension;
    return s;
}

// Judges the text alone and does not touch the disk; links are dealt with in Locate. The first
// broken rule is the one reported in `why`.
bool Resources::IsValidPath(std::string_view path, std::string& why) {
    if (path.empty()) {
        why = "empty path";
        return false;
    }
    if (path.size() > kMaxPathLength) {
        why = "path longer than " + std::to_string(kMaxPathLength) + " characters";
        return false;
    }
    if (path.front() == '/') {
        why = "absolute path (paths are relative to the content folder)";
        return false;
    }
    for (char ch : path) {
        if (ch == '\\') {
            why = "backslash in path (separate folders with /)";
            return false;
        }
        if (ch == ':') {
            why = "colon in path (paths are relative to the content folder)";
            return false;
        }
        // The cast matters where char is signed: a UTF-8 byte of 0x80 or more would be negative
        // there, and so less than 0x20.
        if ((unsigned char)ch < 0x20 || ch == 0x7f) {
            why = "control character in path";
            return false;
        }
    }
    size_t start = 0;
    // The bound includes the end so that a trailing slash is caught: for "ui/" the second round
    // starts at 3, the path's size, and finds an empty segment.
    while (start <= path.size()) {
        // The minimum turns "no further slash" (npos) into the end of the path, which closes the
        // last segment.
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view seg = path.substr(start, slash - start);
        if (seg.empty()) {
            why = "empty folder name in path";
            return false;
        }
        if (seg == "." || seg == "..") {
            why = "\".\" and \"..\" are not allowed in paths";
            return false;
        }
        start = slash + 1;
    }
    return true;
}

bool Resources::Locate(std::string_view path, std::string_view extension, fs::path& out,
                       std::string& why) const {
    // A folder is resolved once, at its first file: a load looks at the file itself only, and resolves it
    // in full only when it is a link.
    const size_t slash = path.rfind('/');
    // A file at the top has an empty folder, which stands for the root itself. Below, slash + 1
    // wraps from npos to 0 and so takes the whole path as the file name.
    const std::string folder(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
    auto known = realFolders_.find(folder);
    std::error_code ec;
    if (known == realFolders_.end()) {
        fs::path realFolder = fs::canonical(root_ / folder, ec);
        // Callers compare `why` with this exact text to tell an absent file from other failures,
        // so the wording has to stay the same here, below and in the loaders. A folder that fails
        // to resolve is not kept.
        if (ec) {
            why = "no such file";
            return false;
        }
        known = realFolders_.emplace(folder, std::move(realFolder)).first;
    }
    fs::path real = known->second / (std::string(path.substr(slash + 1)) + std::string(extension));
    // symlink_status looks at the link and not at its target, so a plain file needs no further
    // resolving.
    const fs::file_status status = fs::symlink_status(real, ec);
    if (ec || !fs::exists(status)) {
        why = "no such file";
        return false;
    }
    // Symlinks are followed, but only to places inside the root.
    if (fs::is_symlink(status)) {
        // A link whose target is gone counts as a missing file, not as one that cannot be
        // resolved.
        if (!fs::exists(real, ec)) {
            why = "no such file";
            return false;
        }
        real = fs::canonical(real, ec);
        if (ec) {
            why = "cannot resolve the file (" + ec.message() + ")";
            return false;
        }
    }
    // Both paths are free of links, so comparing their text is enough. With the root /g/assets,
    // /g/other/a.json becomes "../other/a.json" and is refused. This also covers a folder that is
    // itself a link, as it was resolved above.
    const fs::path rel = real.lexically_relative(canonicalRoot_);
    if (rel.empty() || *rel.begin() == "..") {
        why = "leads out of the content folder (a link to " + real.string() + ")";
        return false;
    }
    out = std::move(real);
    return true;
}

std::string Resources::MissingHint(std::string_view path, AssetKind kind) const {
    // Say what is there instead, so an author asking for the wrong kind sees it at once.
    const std::string ext = fs::path(std::string(path)).extension().string();
    // The loaders add the extension themselves, so a request for "ui/heart.png" looked for
    // "ui/heart.png.png".
    if (ext == ".json" || ext == ".png" || ext == ".wav") return " (paths carry no extension)";
    struct Other {
        const char* extension;
        const char* what;
        AssetKind kind;
    };
    static constexpr Other kOthers[] = {{".json", "a JSON asset", AssetKind::Template},
                                        {".png", "an image", AssetKind::Texture},
                                        {".wav", "an audio clip", AssetKind::AudioClip}};
    for (const Other& o : kOthers) {
        // Skips the extension the failed request has already tried. A sprite shares .png with
        // textures, and whatever is not a texture, sprite or sound lives in .json; a missing
        // Material is therefore looked for as .png and then .wav.
        const bool sameFile = (o.kind == AssetKind::Texture && kind == AssetKind::Sprite) ||
                              (o.kind == AssetKind::Template && kind != AssetKind::Texture &&
                               kind != AssetKind::AudioClip && kind != AssetKind::Sprite) ||
                              o.kind == kind;
        if (sameFile) continue;
        std::error_code ec;
        if (fs::exists(root_ / (std::string(path) + o.extension), ec))
            return std::string(" (there is ") + o.what + ", " + LastSegment(path) + o.extension + ")";
    }
    return {};
}

// Records an asset both ways: by key for later loads and by address for PathOf. Only successful
// loads come here; the others are kept in failures_.
void Resources::Remember(const Asset& asset, const std::string& key) {
    cache_[key] = asset;
    paths_[asset.pointer().get()] = asset.path();
}

// The first error goes on the line that names the asset, the others on indented lines of their
// own.
void Resources::Warn(std::string_view path, AssetKind kind, const std::vector<ContentError>& errors) const {
    std::string line =
        "Resources: cannot load " + std::string(ToString(kind)) + " \"" + std::string(path) + "\"";
    if (!errors.empty()) line += ": " + errors.front().ToString();
    Log::Warning(line);
    for (size_t i = 1; i < errors.size(); ++i) Log::Warning("  " + errors[i].ToString());
}

// ---------------------------------------------------------------------------------------------------------
// Loading

ResourceRequest Resources::LoadAsync(std::string_view path, AssetKind kind) {
    return LoadAsync(path, kind, nullptr);
}

// Queues a load for the first physics step that begins after the call. With 10 steps over, a
// request made between steps is due in step 11, and one made during step 11 is due in step 12.
ResourceRequest Resources::LoadAsync(std::string_view path, AssetKind kind, const TypeInfo* record) {
    // A finished request nobody holds any more is taken again (its path keeps its capacity), so requests
    // in steady play do not allocate.
    std::shared_ptr<detail::RequestState> state;
    for (auto& spare : finished_)
        if (spare.use_count() == 1) {
            state = std::move(spare);
            // Fills the gap with the last entry instead of shifting the rest. The loop has to end
            // right after, since the vector it walks has changed.
            spare = std::move(finished_.back());
            finished_.pop_back();
            break;
        }
    if (!state) {
        state = std::make_shared<detail::RequestState>();
        state->path.reserve(96);  // room for any usual content path, whatever a reuse asks for
    }
    state->path.assign(path);
    state->kind = kind;
    state->record = record;
    state->done = false;
    // A reused state still holds its previous asset; clearing it lets that asset go now and not
    // when the new load finishes.
    state->result = {};
    // Physics steps are numbered from 1; `fixedStepCount` of them are over. The step now running (when
    // called from inside one) is not "after the call", so such a request waits for the one after.
    state->dueStep = engine_.routines.fixedStepCount + 1 + (engine_.clock.inFixedStep ? 1 : 0);
    pending_.push_back(state);
    return ResourceRequest(std::move(state));
}

// Completes the requests that are due and moves the others to the front in their old order. The
// step now running is counted the same way as in LoadAsync: one more than the steps that are over.
void Resources::Step(Stage stage) {
    if (stage != Stage::AfterPhysics || pending_.empty()) return;
    const uint64_t step = engine_.routines.fixedStepCount + 1;
    // Completing a request loads synchronously and may start nested loads, never new requests, so the list
    // only changes here.
    size_t kept = 0;
    for (size_t i = 0; i < pending_.size(); ++i) {
        auto& s = pending_[i];
        if (s->dueStep > step) {
            pending_[kept++] = std::move(s);
            continue;
        }
        s->result = Load(s->path, s->kind, s->record);
        // Set even when the load failed, so that whoever waits on the request goes on, with an
        // empty asset as the result.
        s->done = true;
        // Past the cap the state is not kept for reuse and is freed when its last holder lets go.
        if (finished_.size() < kFinishedKept) finished_.push_back(s);
    }
    pending_.resize(kept);
}

Asset Resources::Load(std::string_view path, AssetKind kind) {
    return Load(path, kind, nullptr);
}

// Logs the errors of a failed load on each call, including one answered from the kept failures.
// LoadChecked does the same work but hands the errors to its caller unlogged.
Asset Resources::Load(std::string_view path, AssetKind kind, const TypeInfo* record) {
    std::vector<ContentError> errors;
    bool missing = false;
    Asset a = LoadInternal(kind, record, path, errors, missing);
    if (!a) Warn(path, kind, errors);
    return a;
}

Asset Resources::LoadChecked(std::string_view path, AssetKind kind, std::vector<ContentError>& errors,
                             const TypeInfo* record) {
    bool missing = false;
    return LoadInternal(kind, record, path, errors, missing);
}

// Resolves a reference named in another file. Failures are told apart: nothing of the kind is
// there, or something is there that does not load. Either way `why` gets one sentence for the
// referring field, while null is returned.
std::shared_ptr<const void> Resources::FindAsset(AssetKind kind, const TypeInfo* record,
                                                 std::string_view path, std::string& why) {
    std::vector<ContentError> nested;
    bool missing = false;
    Asset a = LoadInternal(kind, record, path, nested, missing);
    if (a) return a.pointer();
    if (missing) {
        // A dangling reference is the referring file's error; the absent file has none of its own.
        why = "no " + std::string(ToString(kind)) + " at \"" + std::string(path) + "\"";
        if (!nested.empty()) why += ": " + nested.front().message;
    } else {
        why = std::string(ToString(kind)) + " \"" + std::string(path) + "\" cannot be loaded";
        if (!nested.empty()) why += ": " + nested.front().ToString();
        // The referenced file's own errors follow the referring field's error (see LoadInternal).
        deferred_.insert(deferred_.end(), nested.begin(), nested.end());
    }
    return nullptr;
}

// The order of the checks matters: path rules first, then the two caches, then the cycle check,
// and only then the file. A load that reaches the file leaves an entry in one of the two caches.
Asset Resources::LoadInternal(AssetKind kind, const TypeInfo* record, std::string_view path,
                              std::vector<ContentError>& errors, bool& missing) {
    missing = false;
    std::string why;
    if (!IsValidPath(path, why)) {
        errors.push_back({DisplayName(path, ""), "", why});
        return {};
    }
    // Records are loaded and cached as whatever record the file holds; the type asked for is checked after.
    auto typed = [&](Asset a) -> Asset {
        // A record asked for without a type passes whatever type the file holds.
        if (a && kind == AssetKind::Record && record && a.record() != record) {
            missing = true;
            errors.push_back({DisplayName(path, ".json"), "",
                              "is " + Article(a.record()->name) + ", not " + Article(record->name)});
            return {};
        }
        return a;
    };
    // The key of a cached asset is built in a kept buffer: a cache hit allocates nothing.
    keyScratch_.assign(1, char('0' + int(kind)));
    keyScratch_ += path;
    if (auto it = cache_.find(keyScratch_); it != cache_.end()) return typed(it->second);
    if (auto it = failures_.find(keyScratch_); it != failures_.end()) {
        // Content does not change under a running store: a failed load fails the same way again, without
        // touching the files.
        errors.insert(errors.end(), it->second.errors.begin(), it->second.errors.end());
        missing = it->second.missing;
        return {};
    }
    // A copy is needed from here on, because nested loads write their own keys into the shared
    // buffer.
    const std::string key = keyScratch_;
    // A key still on the stack means the asset refers back to itself. If a refers to b and b to a,
    // the message reads "a -> b -> a". substr(1) cuts off the kind character in front of each
    // path.
    if (std::find(loading_.begin(), loading_.end(), key) != loading_.end()) {
        std::string chain;
        for (const std::string& k : loading_) chain += k.substr(1) + " -> ";
        errors.push_back({DisplayName(path, ".json"), "", "reference cycle: " + chain + std::string(path)});
        return {};
    }
    loading_.push_back(key);
    // Outer loads may already have errors waiting in deferred_, so only those from this mark on
    // belong to this load. With 2 waiting before and 5 after, entries 2 to 4 are moved out and the
    // list shrinks back to 2.
    const size_t mark = deferred_.size();
    // The caller's list may hold earlier errors too; only those added from here on are kept with
    // the failure.
    const size_t first = errors.size();
    Asset a = LoadFile(kind, std::string(path), errors, missing);
    // Appended after LoadFile has returned, so a file's own errors come before those of the files
    // it refers to.
    errors.insert(errors.end(), std::make_move_iterator(deferred_.begin() + std::ptrdiff_t(mark)),
                  std::make_move_iterator(deferred_.end()));
    deferred_.resize(mark);
    loading_.pop_back();
    if (a)
        Remember(a, key);
    else
        failures_[key] = {std::vector<ContentError>(errors.begin() + std::ptrdiff_t(first), errors.end()),
                          missing};
    // Checked after caching: asking for the wrong record type fails this call only, and a later
    // request for the right type is answered from the cache.
    return typed(std::move(a));
}

Asset Resources::LoadFile(AssetKind kind, const std::string& path, std::vector<ContentError>& errors,
                          bool& missing) {
    switch (kind) {
        case AssetKind::Texture:
            return LoadTexture(path, errors, missing);
        case AssetKind::Sprite:
            return LoadSprite(path, errors, missing);
        case AssetKind::AudioClip:
            return LoadAudio(path, errors, missing);
        // The other kinds are all JSON documents, told apart by the "kind" written in them.
        default:
            return LoadJsonAsset(kind, path, errors, missing);
    }
}

namespace {

// What is read of an image or a sound at load: its header, with room for chunks before the size or format.
constexpr size_t kHeadBytes = 4096;

// A PNG may carry IDAT chunks of no bytes; the decoder copies an empty one into a buffer it has not made yet
// (a null pointer given to memcpy). They hold nothing, so they are left out before decoding.
void DropEmptyImageData(Bytes& bytes) {
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    const std::string_view png = bytes;
    if (png.size() < kSignature.size() || png.substr(0, 8) != kSignature) return;
    std::string kept;
    bool dropped = false;
    size_t at = kSignature.size();
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so 12 bytes is
    // the smallest there is.
    while (at + 12 <= png.size()) {
        const auto byte = [&](size_t i) { return uint32_t(static_cast<unsigned char>(png[at + i])); };
        // The length is stored with its highest byte first: the bytes 0, 0, 1, 2 make 258.
        const uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        // The loop condition keeps this subtraction from going below zero. Comparing with what is
        // left also avoids adding a huge length to the position.
        if (length > png.size() - at - 12) break;  // a broken chunk: the decoder says what is wrong
        const size_t whole = 12 + size_t(length);
        if (length == 0 && png.compare(at + 4, 4, "IDAT") == 0) {
            // Nothing is copied until the first empty chunk is found; then everything before it is
            // taken over in one go.
            if (!dropped) kept.assign(png, 0, at);
            dropped = true;
        } else if (dropped) {
            kept.append(png, at, whole);
        }
        at += whole;
    }
    if (!dropped) return;
    // Carries over what the loop did not walk: a broken chunk with all that follows, or a tail
    // under 12 bytes. `png` views the old bytes, so they are replaced only after this.
    kept.append(png.substr(at));
    bytes = Bytes(kept);
}

bool ReadSpriteSet(SpriteSet& set, const Json& doc, ReadContext& ctx, const std::string& path) {
    // Success means that no error was added since this point. Reading goes on after most errors,
    // so an author sees several at once.
    const size_t before = ctx.errorCount();
    // Without a "texture" key the set uses the image beside it: the set "ui/icons" takes
    // "ui/icons.png".
    std::string texturePath = path;
    if (auto t = doc.find("texture"); t != doc.end()) {
        auto at = ctx.Enter("texture");
        if (!t->is_string())
            detail::TypeError(ctx, "path of a texture", *t);
        else
            texturePath = t->get<std::string>();
    }
    {
        std::shared_ptr<const void> p;
        auto at = ctx.Enter("texture");
        // A failed texture is left null, and the rect check below is then skipped, having no size
        // to compare with.
        if (detail::ReadAssetPath(Json(texturePath), ctx, AssetKind::Texture, nullptr, p))
            set.texture = std::static_pointer_cast<const Texture>(p);
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "kind" && it.key() != "texture" && it.key() != "sprites") {
            auto at = ctx.Enter(it.key());
            ctx.Error("unknown key \"" + it.key() + "\" (a sprite set has kind, texture and sprites)");
        }
    auto list = doc.find("sprites");
    // The list may be left out; the set then simply has no sprites.
    if (list == doc.end()) return ctx.errorCount() == before;
    auto at = ctx.Enter("sprites");
    if (!list->is_array()) {
        detail::TypeError(ctx, "list of sprites {name, rect, pivot}", *list);
        return false;
    }
    for (size_t i = 0; i < list->size(); ++i) {
        auto iat = ctx.Enter(i);
        const Json& s = (*list)[i];
        if (!s.is_object()) {
            detail::TypeError(ctx, "sprite {name, rect, pivot}", s);
            continue;
        }
        auto sprite = std::make_shared<Sprite>();
        // Each sprite shares ownership of the texture, so one kept by itself still has its image
        // after the set is gone.
        sprite->texture = set.texture;
        bool hasRect = false;
        for (auto f = s.begin(); f != s.end(); ++f) {
            auto fat = ctx.Enter(f.key());
            if (f.key() == "name") {
                if (FieldCodec<std::string>::Read(sprite->name, f.value(), ctx, {}) &&
                    (sprite->name.empty() || sprite->name.find('/') != std::string::npos)) {
                    ctx.Error("a sprite name is not empty and has no \"/\"");
                } else if (set.Find(sprite->name)) {
                    ctx.Error("a second sprite named \"" + sprite->name + "\"");
                }
            } else if (f.key() == "rect") {
                std::array<int, 4> r{};
                const FieldOptions o{true, 0, double(Resources::kMaxImageSide)};
                if (!FieldCodec<std::array<int, 4>>::Read(r, f.value(), ctx, o)) continue;
                hasRect = true;
                sprite->x = r[0];
                sprite->y = r[1];
                sprite->width = r[2];
                sprite->height = r[3];
                // Edges may touch the border: in a texture 64 wide, x 48 with width 16 ends at 64
                // and fits, while width 17 ends at 65 and is refused.
                if (set.texture && (r[2] <= 0 || r[3] <= 0 || r[0] + r[2] > set.texture->width ||
                                    r[1] + r[3] > set.texture->height))
                    ctx.Error("rect [" + std::to_string(r[0]) + ", " + std::to_string(r[1]) + ", " +
                              std::to_string(r[2]) + ", " + std::to_string(r[3]) +
                              "] is empty or leaves the " + std::to_string(set.texture->width) + "x" +
                              std::to_string(set.texture->height) + " texture");
            } else if (f.key() == "pivot") {
                FieldCodec<Vec2>::Read(sprite->pivot, f.value(), ctx, {true, 0, 1});
            } else {
                ctx.Error("unknown key \"" + f.key() + "\" (a sprite has name, rect and pivot)");
            }
        }
        // Checked after the loop, because the keys may come in any order.
        if (sprite->name.empty()) ctx.Error("a sprite needs a \"name\"");
        if (!hasRect) ctx.Error("a sprite needs a \"rect\": [x, y, width, height]");
        // Added even with errors, so later duplicates of its name are still found. The caller
        // discards the whole set when anything failed.
        set.sprites.push_back(std::move(sprite));
    }
    return ctx.errorCount() == before;
}

}  // namespace

// Finds and parses the file, checks the kind it declares against the kind asked for, and only then
// reads its content. A mismatch is thus reported once instead of as a row of unknown fields.
Asset Resources::LoadJsonAsset(AssetKind kind, const std::string& path, std::vector<ContentError>& errors,
                               bool& missing) {
    const std::string display = DisplayName(path, ".json");
    fs::path file;
    std::string why;
    if (!Locate(path, ".json", file, why)) {
        missing = why == "no such file";
        errors.push_back({display, "", why + (missing ? MissingHint(path, kind) : std::string())});
        return {};
    }
    Json doc;
    if (!ReadJsonFile(file, display, doc, errors)) return {};

    // What the file says it holds.
    std::string fileKind;
    // A document that is not an object, or whose "kind" is not a string, leaves fileKind empty and
    // gets the same message as one without a kind.
    if (doc.is_object())
        if (auto k = doc.find("kind"); k != doc.end() && k->is_string()) fileKind = k->get<std::string>();
    if (fileKind.empty()) {
        errors.push_back(
            {display,
             "/kind", "missing \"kind\" (Template, Scene, Material, SpriteSet or a record type: " + [] {
                 std::string s;
                 for (const std::string& n : TypeRegistry::Names(TypeInfo::Category::Record))
                     s += (s.empty() ? "" : ", ") + n;
                 return s.empty() ? std::string("none registered") : s;
             }() + ")"});
        return {};
    }
    const TypeInfo* fileRecord = nullptr;
    if (fileKind != "Template" && fileKind != "Scene" && fileKind != "Material" && fileKind != "SpriteSet") {
        fileRecord = TypeRegistry::FindByName(fileKind);
        // A registered name is not enough: components are refused, and so is a type without a
        // function to make a record.
        if (!fileRecord || fileRecord->isComponent() || !fileRecord->makeRecord) {
            errors.push_back({display, "/kind", "unknown kind \"" + fileKind + "\""});
            return {};
        }
    }
    const std::string wanted =
        kind == AssetKind::Record ? std::string("record") : std::string(FileKindName(kind));
    const bool matches = kind == AssetKind::Record ? fileRecord != nullptr : fileKind == FileKindName(kind);
    if (!matches) {
        // Another kind of asset at the path is the asker's mistake, as a missing one is.
        missing = true;
        errors.push_back({display, "", "is " + Article(fileKind) + ", not " + Article(wanted)});
        return {};
    }

    switch (kind) {
        case AssetKind::Template: {
            // The store passes itself on so that references inside the document can be loaded
            // through it. `doc` is moved from and must not be read afterwards.
            auto t = Template::Parse(std::move(doc), display, path, *this, errors);
            return t ? Asset(kind, nullptr, t, path) : Asset();
        }
        case AssetKind::Scene: {
            auto s = SceneAsset::Parse(std::move(doc), display, path, *this, errors);
            return s ? Asset(kind, nullptr, s, path) : Asset();
        }
        case AssetKind::Material: {
            auto m = std::make_shared<Material>();
            m->name = LastSegment(path);
            ReadContext ctx(display, errors);
            ctx.assets = this;
            if (!ReadMaterial(*m, doc, ctx, true)) return {};
            // Handed out as const because the cache gives the same object to everyone who loads
            // this path.
            return Asset(kind, nullptr, std::shared_ptr<const Material>(std::move(m)), path);
        }
        case AssetKind::SpriteSet: {
            auto set = std::make_shared<SpriteSet>();
            set->name = LastSegment(path);
            ReadContext ctx(display, errors);
            ctx.assets = this;
            if (!ReadSpriteSet(*set, doc, ctx, path)) return {};
            // Registers the sprites by address, so PathOf answers "ui/icons/heart" for the sprite
            // "heart" of the set "ui/icons", the same path LoadSprite accepts.
            for (const auto& s : set->sprites) paths_[s.get()] = path + "/" + s->name;
            return Asset(kind, nullptr, std::shared_ptr<const SpriteSet>(std::move(set)), path);
        }
        case AssetKind::Record: {
            std::shared_ptr<void> value = fileRecord->makeRecord();
            ReadContext ctx(display, errors);
            ctx.assets = this;
            // "kind" has been dealt with above and is not a field of the record, so the field
            // reader is told to pass over it.
            static constexpr std::string_view kSkip[] = {"kind"};
            if (!ReadFields(*fileRecord, value.get(), doc, ctx, kSkip)) return {};
            // Keeps the type the file holds, not the one asked for; LoadInternal compares the two.
            return Asset(kind, fileRecord, std::shared_ptr<const void>(std::move(value)), path);
        }
        default:
            return {};
    }
}

// Decodes at the first call and keeps the result. The flag is set before the work, so an image
// that fails is neither tried nor warned about again.
const std::vector<uint8_t>& Texture::pixels() const {
    if (decoded_) return pixels_;
    decoded_ = true;
    // No bytes but a path marks a texture set up by SetOnDisk, whose file is read only now.
    if (encoded_.empty() && !path_.empty()) {
        std::string why;
        if (ReadFileBytes(path_, Resources::kMaxImageBytes, encoded_, why)) DropEmptyImageData(encoded_);
    }
    int w = 0, h = 0, channels = 0;
    stbi_uc* rgba = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(encoded_.data()),
                                          int(encoded_.size()), &w, &h, &channels, 4);
    // Width and height were taken from the header at load and may already be in use, so an image
    // that decodes to another size is refused.
    if (rgba && w == width && h == height) {
        // Four bytes per pixel, as asked for in the decoder's last argument: 64x32 pixels take
        // 8192 bytes.
        pixels_.assign(rgba, rgba + size_t(w) * size_t(h) * 4);
    } else {
        Log::Warning(file_ + ": cannot decode the image (" +
                     (rgba ? "its size changed" : stbi_failure_reason()) + "); it is drawn transparent");
        pixels_.assign(size_t(width) * size_t(height) * 4, 0);
    }
    stbi_image_free(rgba);
    encoded_.Clear();
    return pixels_;
}

// Marks the pixels as decoded, so pixels() returns them as they are. Width and height are left
// alone; the caller has to keep them in step with the data.
void Texture::SetPixels(std::vector<uint8_t> rgba) {
    pixels_ = std::move(rgba);
    encoded_.Clear();
    decoded_ = true;
}

// `file` is the name shown in warnings, not a path to open. Clearing the flag makes the next
// pixels() call decode the new bytes.
void Texture::SetEncoded(std::string file, Bytes bytes) {
    file_ = std::move(file);
    encoded_ = std::move(bytes);
    pixels_.clear();
    decoded_ = false;
}

// Leaves the encoded bytes empty, which is how pixels() knows to read the file at `path`.
void Texture::SetOnDisk(std::string file, std::string path) {
    SetEncoded(std::move(file), {});
    path_ = std::move(path);
}

Asset Resources::LoadTexture(const std::string& path, std::vector<ContentError>& errors, bool& missing) {
    const std::string display = DisplayName(path, ".png");
    fs::path file;
    std::string why;
    Bytes bytes;
    if (!Locate(path, ".png", file, why)) {
        missing = why == "no such file";
        errors.push_back(
            {display, "", why + (missing ? MissingHint(path, AssetKind::Texture) : std::string())});
        return {};
    }
    // The header only, where it says the size: the pixels are read when first asked for (a headless run
    // never asks); a file whose header the first bytes do not hold is read whole.
    size_t fileSize = 0;
    if (!ReadFileHead(file, kMaxImageBytes, kHeadBytes, bytes, fileSize, why)) {
        errors.push_back({display, "", why});
        return {};
    }
    int w = 0, h = 0, channels = 0;
    const auto info = [&] {
        return stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &w,
                                     &h, &channels);
    };
    // True when the first bytes are the whole file or do not reveal the size. A 3000-byte file
    // fits in the 4096 read and stays in memory; a larger one whose header answers here is left on
    // disk. The call also fills in w and h, which the size check below relies on.
    const bool whole = bytes.size() == fileSize || !info();
    if (whole && bytes.size() < fileSize && !ReadFileBytes(file, kMaxImageBytes, bytes, why)) {
        errors.push_back({display, "", why});
        return {};
    }
    if (whole) DropEmptyImageData(bytes);
    // Dimensions first, so a small file claiming a huge image is refused before any decoding.
    if (whole && !info()) {
        errors.push_back({display, "", std::string("not a readable image (") + stbi_failure_reason() + ")"});
        return {};
    }
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
        errors.push_back({display, "",
                          "image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels; at most " +
                              std::to_string(kMaxImageSide) + " a side"});
        return {};
    }
    auto tex = std::make_shared<Texture>();
    tex->name = LastSegment(path);
    tex->width = w;
    tex->height = h;
    if (whole)
        tex->SetEncoded(display, std::move(bytes));
    else
        tex->SetOnDisk(display, file.string());
    return Asset(AssetKind::Texture, nullptr, std::shared_ptr<const Texture>(std::move(tex)), path);
}

// Tries two sources in turn: an image of its own at the path, then a sprite of that name in the
// set one level up. The image wins when both exist.
Asset Resources::LoadSprite(const std::string& path, std::vector<ContentError>& errors, bool& missing) {
    std::error_code ec;
    // A PNG of its own is a sprite of the whole image.
    if (fs::exists(root_ / (path + ".png"), ec)) {
        bool textureMissing = false;
        // Goes through LoadInternal so that the texture is cached under its own key and shared
        // with direct loads. Its missing flag stays local: the file is there, so a failure here
        // means it cannot be loaded.
        Asset t = LoadInternal(AssetKind::Texture, nullptr, path, errors, textureMissing);
        if (!t) return {};
        auto tex = t.As<Texture>();
        auto sprite = std::make_shared<Sprite>();
        sprite->name = LastSegment(path);
        sprite->texture = tex;
        sprite->width = tex->width;
        sprite->height = tex->height;
        return Asset(AssetKind::Sprite, nullptr, std::shared_ptr<const Sprite>(std::move(sprite)), path);
    }
    const size_t slash = path.rfind('/');
    // "ui/icons/heart" is looked up as the sprite "heart" in the set "ui/icons". A path without a
    // folder leaves no set to look in.
    const std::string setPath = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string name = LastSegment(path);
    if (setPath.empty() || !fs::exists(root_ / (setPath + ".json"), ec)) {
        missing = true;
        errors.push_back({DisplayName(path, ".png"), "",
                          "no such file, and no sprite set " +
                              (setPath.empty() ? std::string("holds it") : DisplayName(setPath, ".json")) +
                              MissingHint(path, AssetKind::Sprite)});
        return {};
    }
    bool setMissing = false;
    Asset set = LoadInternal(AssetKind::SpriteSet, nullptr, setPath, errors, setMissing);
    if (!set) return {};
    auto sprite = set.As<SpriteSet>()->Find(name);
    if (!sprite) {
        missing = true;
        errors.push_back({DisplayName(setPath, ".json"), "/sprites", "no sprite named \"" + name + "\""});
        return {};
    }
    // Returns the very object the set holds, so its address matches the one registered when the
    // set was loaded.
    return Asset(AssetKind::Sprite, nullptr, sprite, path);
}

Asset Resources::LoadAudio(const std::string& path, std::vector<ContentError>& errors, bool& missing) {
    const std::string display = DisplayName(path, ".wav");
    fs::path file;
    std::string why;
    Bytes bytes;
    if (!Locate(path, ".wav", file, why)) {
        missing = why == "no such file";
        errors.push_back(
            {display, "", why + (missing ? MissingHint(path, AssetKind::AudioClip) : std::string())});
        return {};
    }
    // The header only: the samples are read when first asked for (a headless run never asks).
    size_t fileSize = 0;
    if (!ReadFileHead(file, kMaxAudioBytes, kHeadBytes, bytes, fileSize, why)) {
        errors.push_back({display, "", why});
        return {};
    }
    std::string error;
    // Given the file's full size and its path besides the first bytes, since the samples stay on
    // disk for now.
    auto clip = AudioClip::LoadWavHead(std::move(bytes), fileSize, file.string(), LastSegment(path), &error);
    if (!clip) {
        errors.push_back({display, "", error.empty() ? std::string("not a readable WAV file") : error});
        return {};
    }
    return Asset(AssetKind::AudioClip, nullptr, std::shared_ptr<const AudioClip>(std::move(clip)), path);
}

}  // namespace pf
