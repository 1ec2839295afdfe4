// Every kind of content file through the resource store, as the game loads it. The first input byte picks
// the kind asked for, the rest is the file. A file taken holds what was asked for and a record keeps every
// field inside its declared range; a record written back loads as the same record. A file refused says
// which file and why.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/field_codecs.h"
#include "platform/fields.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/texture.h"
#include "registry/game_types.h"

namespace fs = std::filesystem;

namespace {

// Each input becomes a file on disk, is loaded by path through the store, and has the result
// checked, with a broken promise aborting through FUZZ_CHECK. One folder, engine and store serve
// the whole process, so every run first clears its own files and cached assets to stay independent
// of the runs before. Records and materials go further: they are written back to JSON, loaded
// again under a second name and compared as JSON. The other kinds get checks of their shape at
// most.
struct KindCase {
    pf::AssetKind kind;
    const char* extension;
};
// The seed script writes the same table's index in front of each asset file.
constexpr KindCase kKinds[] = {
    {pf::AssetKind::Template, ".json"}, {pf::AssetKind::Scene, ".json"},
    {pf::AssetKind::Material, ".json"}, {pf::AssetKind::SpriteSet, ".json"},
    {pf::AssetKind::Record, ".json"},   {pf::AssetKind::Texture, ".png"},
    {pf::AssetKind::Sprite, ".png"},    {pf::AssetKind::AudioClip, ".wav"},
};

// A copy of the content folder, so inputs can reference real assets, with the input written under Fuzz/.
struct World {
    fs::path root;
    std::unique_ptr<pf::Engine> engine;
    World() {
        pf::Log::SetEnabled(false);
        // An empty TMPDIR counts as unset. The process id in the folder name keeps fuzzers running
        // side by side out of each other's files.
        const char* tmp = std::getenv("TMPDIR");
        root = fs::path(tmp && *tmp ? tmp : "/tmp") / ("beamduo-fuzz-content-" + std::to_string(getpid()));
        // A folder left by an earlier process with the same id must go first, since copying onto
        // files that already exist throws.
        fs::remove_all(root);
        fs::copy(BEAMDUO_ASSET_DIR, root, fs::copy_options::recursive);
        fs::create_directories(root / "Fuzz");
        engine = std::make_unique<pf::Engine>();
        RegisterGameTypes();
        pf::Resources::Current().SetRoot(root);
    }
    ~World() {
        engine.reset();
        // The error code overload reports a failed removal without throwing, because an exception
        // leaving a destructor would end the process.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Only the current input is there: a file an earlier input left would make runs depend on their order.
    void Reset() {
        for (const auto& e : fs::directory_iterator(root / "Fuzz")) fs::remove(e.path());
    }
    // The stream closes on return, so the whole file is on disk before the caller loads it. A size
    // of zero leaves an empty file.
    void Write(const std::string& name, const void* data, size_t size) {
        std::ofstream out(root / "Fuzz" / name, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), std::streamsize(size));
    }
};

// Built on the first input that needs it and then kept, so the folder copy and type registration
// are paid for once.
World& TheWorld() {
    static World world;
    return world;
}

// One error per line, for check messages. FUZZ_CHECK evaluates its message only on failure, so
// passing inputs never build this text.
std::string Errors(const std::vector<pf::ContentError>& errors) {
    std::string s;
    for (const auto& e : errors) s += e.ToString() + "\n";
    return s;
}

// Every number the record holds in a ranged field, at the top level or in a list, inside that range.
void CheckRanges(const pf::TypeInfo& info, const pf::Json& written) {
    for (const pf::FieldInfo& f : info.fields) {
        if (!f.options.hasRange) continue;
        const auto it = written.find(f.name);
        if (it == written.end()) continue;
        // The list starts with the value itself, and an array adds its elements: [1, 2] gives
        // three entries, of which the array is skipped below as not a number and the two elements
        // are checked.
        std::vector<const pf::Json*> values{&*it};
        if (it->is_array())
            for (const pf::Json& v : *it) values.push_back(&v);
        for (const pf::Json* v : values) {
            if (!v->is_number()) continue;
            const double d = v->get<double>();
            // Both bounds are inclusive. A NaN fails either comparison and so counts as outside.
            FUZZ_CHECK(d >= f.options.min && d <= f.options.max,
                       info.name + "." + f.name + " = " + v->dump() + " outside " + f.Describe());
        }
    }
}

// Round trip: the fields are written to JSON, saved with the type's name as the kind, loaded and
// written again. Only what WriteFields puts out is compared.
void CheckRecord(World& w, const pf::Asset& asset) {
    const pf::TypeInfo* info = asset.record();
    FUZZ_CHECK(info != nullptr, "a record asset names its type");
    pf::Resources& res = pf::Resources::Current();
    pf::WriteContext ctx = res.MakeWriteContext();
    pf::Json written = pf::WriteFields(*info, asset.pointer().get(), ctx);
    CheckRanges(*info, written);
    pf::Json file = pf::Json::object();
    file["kind"] = info->name;
    for (auto it = written.begin(); it != written.end(); ++it) file[it.key()] = it.value();
    const std::string text = file.dump();
    w.Write("Again.json", text.data(), text.size());
    std::vector<pf::ContentError> errors;
    const pf::Asset again = res.LoadChecked("Fuzz/Again", pf::AssetKind::Record, errors);
    FUZZ_CHECK(again && errors.empty(), "the written record is refused:\n" + text + "\n" + Errors(errors));
    // Compares the type description's address, so the reload must resolve to the same registered
    // type.
    FUZZ_CHECK(again.record() == info, text);
    const pf::Json rewritten = pf::WriteFields(*info, again.pointer().get(), ctx);
    FUZZ_CHECK(rewritten == written,
               "the written record loads as another:\n" + text + "\n" + rewritten.dump());
}

// A material written back loads as the same material.
void CheckMaterial(World& w, const pf::Asset& asset) {
    const auto material = asset.As<pf::Material>();
    FUZZ_CHECK(material != nullptr, "a material asset");
    pf::Resources& res = pf::Resources::Current();
    pf::WriteContext ctx = res.MakeWriteContext();
    const pf::Json written = pf::WriteMaterial(*material, ctx);
    pf::Json file = pf::Json::object();
    file["kind"] = "Material";
    for (auto it = written.begin(); it != written.end(); ++it) file[it.key()] = it.value();
    const std::string text = file.dump();
    w.Write("Again.json", text.data(), text.size());
    std::vector<pf::ContentError> errors;
    const pf::Asset again = res.LoadChecked("Fuzz/Again", pf::AssetKind::Material, errors);
    FUZZ_CHECK(again && errors.empty(), "the written material is refused:\n" + text + "\n" + Errors(errors));
    const pf::Json rewritten = pf::WriteMaterial(*again.As<pf::Material>(), ctx);
    FUZZ_CHECK(rewritten == written,
               "the written material loads as another:\n" + text + "\n" + rewritten.dump());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    World& w = TheWorld();
    // The modulo makes every byte value usable: 13 % 8 = 5 asks for a texture from a .png.
    const KindCase& k = kKinds[data[0] % std::size(kKinds)];
    w.Reset();
    w.Write(std::string("Input") + k.extension, data + 1, size - 1);
    pf::Resources& res = pf::Resources::Current();
    // Every input is loaded under the same path, so without this the store could answer with an
    // earlier input's asset. It covers Fuzz/Again as well.
    res.ClearCache("Fuzz/");
    std::vector<pf::ContentError> errors;
    const pf::Asset asset = res.LoadChecked("Fuzz/Input", k.kind, errors);
    if (!asset) {
        FUZZ_CHECK(!errors.empty(), "a refused file says why");
        for (const auto& e : errors) FUZZ_CHECK(!e.file.empty() && !e.message.empty(), e.ToString());
        return 0;
    }
    FUZZ_CHECK(errors.empty(), "a file taken has no errors:\n" + Errors(errors));
    FUZZ_CHECK(asset.kind() == k.kind, "the asset is of the kind asked for");
    switch (k.kind) {
        case pf::AssetKind::Record:
            CheckRecord(w, asset);
            break;
        case pf::AssetKind::Material:
            CheckMaterial(w, asset);
            break;
        case pf::AssetKind::Texture: {
            const auto t = asset.As<pf::Texture>();
            // The null test comes first because the rest reads through the pointer. Sides are
            // widened to size_t before multiplying, at four pixel elements each: 2x3 needs 24.
            FUZZ_CHECK(t && t->width > 0 && t->height > 0 && t->width <= pf::Resources::kMaxImageSide &&
                           t->height <= pf::Resources::kMaxImageSide &&
                           t->pixels().size() == size_t(t->width) * size_t(t->height) * 4,
                       "texture shape");
            break;
        }
        case pf::AssetKind::Sprite: {
            const auto s = asset.As<pf::Sprite>();
            // The far edges may touch the texture's: x 10 with width 6 just fits a texture 16
            // wide.
            FUZZ_CHECK(s && s->texture && s->x >= 0 && s->y >= 0 && s->width > 0 && s->height > 0 &&
                           s->x + s->width <= s->texture->width && s->y + s->height <= s->texture->height,
                       "a sprite lies inside its texture");
            break;
        }
        case pf::AssetKind::SpriteSet: {
            const auto set = asset.As<pf::SpriteSet>();
            FUZZ_CHECK(set && set->texture, "a sprite set has its texture");
            // Each sprite is measured against the set's shared texture. A set with no sprites
            // passes.
            for (const auto& s : set->sprites)
                FUZZ_CHECK(s->x >= 0 && s->y >= 0 && s->width > 0 && s->height > 0 &&
                               s->x + s->width <= set->texture->width &&
                               s->y + s->height <= set->texture->height,
                           "sprite " + s->name + " lies inside the texture");
            break;
        }
        case pf::AssetKind::AudioClip: {
            const auto c = asset.As<pf::AudioClip>();
            // Samples must form whole frames: with two channels 6 pass and 7 fail. Testing the
            // channel count first keeps the modulo from dividing by zero.
            FUZZ_CHECK(c && c->SampleRate() > 0 && c->Channels() >= 1 && c->Channels() <= 8 &&
                           c->Samples().size() % size_t(c->Channels()) == 0,
                       "audio clip shape");
            break;
        }
        // Templates and scenes end here, checked only for their kind and for loading without
        // errors; they are not instantiated.
        default:
            break;
    }
    return 0;
}
