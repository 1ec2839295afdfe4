/*
 * Tests the content store, first with loads that answer at once, then with requests that complete
 * at the end of a physics step, and last how the root folder is chosen. The shared fixture points
 * its engine's store at the fixture folder and captures log lines, so a test that looks for a
 * warning clears the log, loads, then searches it. Comparing shared pointers shows that an asset
 * came from the cache and was not decoded again. Tests needing files of their own write them to a
 * temporary folder and make it the root, which also empties the cache.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/content_test_types.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/template.h"

namespace pf {
namespace {

namespace fs = std::filesystem;
using testing::FixtureRoot;
using testing::RegisterContentTestTypes;
using testing::TestConfig;
using testing::TestMode;
using testing::TestOtherConfig;

// Loads the way the game's loaders do: check at once, then after every physics step until done, then wait
// one more physics step before delivering.
class Poller : public Component {
public:
    // No per-step callback is asked for; the work runs wholly in the coroutines below.
    Poller() { moments = 0; }
    // Set by RequestAndPoll, or by a test itself before it starts Poll.
    ResourceRequest request;
    bool delivered = false;
    uint64_t deliveredAtStep = 0;
    // Filled one physics step before delivered turns true, so a test can tell seeing the request
    // done from delivering it.
    std::shared_ptr<const Template> got;

    // The check comes before the first wait, so a request that is already done sets got without
    // any step passing. If it is seen done at step 5, delivery comes at step 6.
    Routine Poll() {
        while (!request.isDone()) co_await WaitForFixedUpdate{};
        got = request.asset<Template>();
        // This wait does not depend on how long the loop ran, so even a finished request is never
        // delivered at once.
        co_await WaitForFixedUpdate{};
        delivered = true;
        deliveredAtStep = Engine::Current().routines.fixedStepCount;
    }
    // The path is taken by value so that the coroutine owns it; a reference to the caller's
    // temporary string would dangle after the first wait.
    Routine RequestAndPoll(std::string path) {
        request = Resources::Current().LoadAsync(path, AssetKind::Template);
        co_await Poll();
    }
};

// Makes one request in its first physics step.
class StepRequester : public Component {
public:
    // Asks for the one callback this class overrides.
    StepRequester() { moments = kFixedUpdate; }
    ResourceRequest request;
    void FixedUpdate() override {
        // An unset request has an empty path. Once the request is stored its path is filled, so
        // later steps make no second one.
        if (!request.isDone() && request.path().empty())
            request = Resources::Current().LoadAsync("Prefabs/Good", AssetKind::Template);
    }
};

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The types used by the record fixtures must be known before a test loads them.
        RegisterContentTestTypes();
        store.SetRoot(FixtureRoot());
        Log::SetCapture(&log);
    }
    // The capture points at this fixture's vector, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { Log::SetCapture(nullptr); }

    uint64_t Steps() const { return engine.routines.fixedStepCount; }
    // One frame holding exactly one physics step.
    void StepPhysics() {
        const uint64_t before = Steps();
        // The frame lasts one whole fixed interval, and the check below confirms that this gave
        // one step. A failed ASSERT leaves only this helper: the failure is recorded, but the
        // calling test goes on.
        engine.Step(engine.clock.fixedDeltaTime);
        ASSERT_EQ(Steps(), before + 1);
    }
    // One frame too short for any physics step.
    void StepWithoutPhysics() {
        const uint64_t before = Steps();
        // A quarter of the interval is too short for a step on a fresh clock; the check catches a
        // call where one happens all the same.
        engine.Step(engine.clock.fixedDeltaTime * 0.25f);
        ASSERT_EQ(Steps(), before);
    }
    // Matches part of any captured line, so lines left from an earlier load can satisfy it unless
    // the log was cleared.
    bool Logged(const std::string& part) const {
        for (const auto& l : log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // Used in failure messages, to show what was logged in place of the expected text.
    std::string AllLogged() const {
        std::string s;
        for (const auto& l : log) s += l + "\n";
        return s;
    }

    std::vector<std::string> log;
    Engine engine;
    // Refers to the store inside engine, so engine must stay declared above it: members are
    // initialised in the order of declaration.
    Resources& store = engine.Get<Resources>();
};

TEST_F(ResourcesTest, MaterialsKeepTheirShaderColourFloatsAndTextures) {
    auto m = store.Load<Material>("Materials/Tinted");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, "Tinted");
    EXPECT_EQ(m->shader, "Dissolve");
    // The middle channel is an 8-bit step, 128 / 255 or about 0.502, and not exactly one half.
    EXPECT_EQ(m->color, (Color{1, 128.f / 255.f, 0, 1}));
    EXPECT_FLOAT_EQ(m->GetFloat("_DissolveValue1"), 0.25f);
    const TextureSlot* slot = m->FindTexture("_MainTex");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->scale, Vec2(2, 3));
    ASSERT_TRUE(slot->texture);
    // This compares pointers, so an equal texture decoded a second time would fail.
    EXPECT_EQ(slot->texture, store.Load<Texture>("Textures/Checker")) << "the texture is the cached one";
}

TEST_F(ResourcesTest, TexturesAreDecodedToRgbaRowsFromTheTop) {
    auto t = store.Load<Texture>("Textures/Checker");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, 2);
    EXPECT_EQ(t->height, 2);
    // 2 x 2 pixels with 4 channels each make 16 values.
    ASSERT_EQ(t->pixels().size(), 16u);
    // The four pixels differ in colour, so a mix-up of axes or rows shows: with the rows upside
    // down, (0, 0) would read blue instead of red.
    EXPECT_EQ(t->Pixel(0, 0), (Color{1, 0, 0, 1}));
    EXPECT_EQ(t->Pixel(1, 0), (Color{0, 1, 0, 1}));
    EXPECT_EQ(t->Pixel(0, 1), (Color{0, 0, 1, 1}));
    EXPECT_EQ(t->Pixel(1, 1), (Color{1, 1, 1, 1}));
}

TEST_F(ResourcesTest, SpritesComeFromSpriteSetsOrWholeImages) {
    // The last part of the path names a sprite inside the set Sprites/Icons.
    auto off = store.Load<Sprite>("Sprites/Icons/Off");
    ASSERT_TRUE(off);
    EXPECT_EQ(off->name, "Off");
    // Starting at column 4 with width 4, the sprite covers columns 4 to 7, the right half of the 8
    // pixel wide sheet.
    EXPECT_EQ(off->x, 4);
    EXPECT_EQ(off->width, 4);
    EXPECT_EQ(off->height, 4);
    EXPECT_EQ(off->pivot, Vec2(0, 1));
    ASSERT_TRUE(off->texture);
    EXPECT_EQ(off->texture->width, 8);
    // Pixel takes sheet coordinates, so the sprite's own left column is reached through its x.
    EXPECT_EQ(off->texture->Pixel(off->x, 0), (Color{1, 0, 0, 1}));

    auto set = store.Load<SpriteSet>("Sprites/Icons");
    ASSERT_TRUE(set);
    ASSERT_EQ(set->sprites.size(), 2u);
    EXPECT_EQ(set->Find("Off"), off) << "the sprite is the set's own";
    EXPECT_EQ(set->sprites[0]->pivot, Vec2(0.5f, 0.5f));

    // No set is involved here: the sprite spans the whole 3 x 1 image.
    auto logo = store.Load<Sprite>("Sprites/Logo");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->width, 3);
    EXPECT_EQ(logo->height, 1);
    EXPECT_EQ(logo->texture->Pixel(1, 0).a, 0);
}

TEST_F(ResourcesTest, AudioClipsAreDecodedAndNamedAfterTheirFile) {
    auto clip = store.Load<AudioClip>("Audio/Beep");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Name(), "Beep");
    EXPECT_EQ(clip->SampleRate(), 8000);
    // 800 frames at 8000 per second last a tenth of a second.
    EXPECT_EQ(clip->Frames(), 800u);
}

TEST_F(ResourcesTest, RecordsLoadAsTheirDeclaredTypeWithReferencesToOtherAssets) {
    auto cfg = store.Load<TestConfig>("Configs/Stage");
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->mode, TestMode::Run);
    EXPECT_EQ(cfg->count, 4);
    EXPECT_FLOAT_EQ(cfg->delay, 3) << "unset fields keep their construction default";
    EXPECT_EQ(cfg->weights, (std::vector<int>{30, 50, 100}));
    ASSERT_EQ(cfg->rows.size(), 2u);
    EXPECT_EQ(cfg->rows[1].chance, 95);
    // The reference inside the record resolves through the same cache as a direct load, hence the
    // same pointer.
    EXPECT_EQ(cfg->prefab, store.Load<Template>("Prefabs/Good"));

    // An untyped load names just the kind, so the declared type is asked of the asset afterwards.
    // As answers null for another record type instead of handing out a wrong cast.
    Asset any = store.Load("Configs/Stage", AssetKind::Record);
    ASSERT_TRUE(any);
    EXPECT_EQ(any.record()->name, "TestConfig");
    EXPECT_EQ(any.As<TestConfig>(), cfg);
    EXPECT_EQ(any.As<TestOtherConfig>(), nullptr);
}

TEST_F(ResourcesTest, RepeatedLoadsAreServedFromTheCache) {
    auto a = store.Load<Template>("Prefabs/Good");
    // Counted after the first load has brought in everything the template refers to, so the second
    // load must add nothing.
    const size_t cached = store.cachedCount();
    auto b = store.Load<Template>("Prefabs/Good");
    EXPECT_EQ(a, b);
    EXPECT_EQ(store.cachedCount(), cached);
    EXPECT_GE(cached, 6u) << "the template's materials, texture, sprites and clip are cached with it";
    EXPECT_EQ(store.PathOf(a.get()), "Prefabs/Good");
    // A sprite from a set is known by the set's path plus its own name.
    EXPECT_EQ(store.PathOf(store.Load<Sprite>("Sprites/Icons/On").get()), "Sprites/Icons/On");
    // A pointer that is not a cached asset has no path, and the answer is empty.
    EXPECT_EQ(store.PathOf(&store), "");

    // The folder is the same as before; setting it is enough to drop the cache. The local pointers
    // a and b still keep their template alive.
    store.SetRoot(FixtureRoot());
    EXPECT_EQ(store.cachedCount(), 0u) << "a new root empties the cache";
    EXPECT_NE(store.Load<Template>("Prefabs/Good"), nullptr);
}

// One row of the table below; the pointers refer to string literals, which live as long as the
// program.
struct FailureCase {
    const char* path;
    AssetKind kind;
    const char* warning;  // part of the first warning line
};

TEST_F(ResourcesTest, MissingWrongKindAndBrokenAssetsAnswerEmptyWithAWarning) {
    // The kind decides which file is looked for: Prefabs/Good asked for as a clip means Good.wav,
    // and the warning then points to the JSON file of that name. In the sprite rect case the right
    // edge is 6 + 4 = 10, beyond the 8 columns of the texture. Places inside a file are counted
    // from zero, so /rows/1 is the second row.
    const FailureCase cases[] = {
        {"Prefabs/Nowhere", AssetKind::Template,
         "warning: Resources: cannot load template \"Prefabs/Nowhere\": content/Prefabs/Nowhere.json: no such file"},
        {"Audio/Beep", AssetKind::Template,
         "content/Audio/Beep.json: no such file (there is an audio clip, Beep.wav)"},
        {"Materials/Default", AssetKind::Template,
         "content/Materials/Default.json: is a Material, not a Template"},
        {"Prefabs/Good", AssetKind::Material, "content/Prefabs/Good.json: is a Template, not a Material"},
        {"Prefabs/Good", AssetKind::AudioClip,
         "content/Prefabs/Good.wav: no such file (there is a JSON asset"},
        {"Materials/Default.json", AssetKind::Material, "no such file (paths carry no extension)"},
        {"Textures/NotAnImage", AssetKind::Texture, "content/Textures/NotAnImage.png: not a readable image"},
        {"Sprites/Icons/Nope", AssetKind::Sprite,
         "content/Sprites/Icons.json: /sprites: no sprite named \"Nope\""},
        {"Sprites/Oversized/Wide", AssetKind::Sprite,
         "content/Sprites/Oversized.json: /sprites/0/rect: rect [6, 0, 4, 4] is empty or leaves the 8x4 texture"},
        {"Configs/NoKind", AssetKind::Record, "content/Configs/NoKind.json: /kind: missing \"kind\""},
        {"Configs/BadRow", AssetKind::Record,
         "content/Configs/BadRow.json: /rows/1/chance: expected int in [0, 100], got 250"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each row, or the warning of one row could satisfy the next.
        log.clear();
        EXPECT_FALSE(store.Load(c.path, c.kind));
        EXPECT_TRUE(Logged(c.warning)) << AllLogged();
    }
}

TEST_F(ResourcesTest, ARecordOfAnotherTypeIsTreatedAsMissing) {
    // This refusal must not count as a failed load of the path, since the load by the right type
    // below has to succeed.
    EXPECT_EQ(store.Load<TestConfig>("Configs/Other"), nullptr);
    EXPECT_TRUE(Logged("content/Configs/Other.json: is a TestOtherConfig, not a TestConfig")) << AllLogged();
    // Cached as what it is, it is still refused as anything else.
    ASSERT_TRUE(store.Load<TestOtherConfig>("Configs/Other"));
    // The first refusal left the same text in the log.
    log.clear();
    EXPECT_EQ(store.Load<TestConfig>("Configs/Other"), nullptr);
    EXPECT_TRUE(Logged("is a TestOtherConfig, not a TestConfig")) << AllLogged();
}

TEST_F(ResourcesTest, PathsAreConfinedToTheContentRoot) {
    // Some rows, such as ../content/Materials/Default, would lead back to an existing material.
    // They are refused for how they are written, not for where they end.
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"/etc/passwd", "absolute path"},
        {"../content/Materials/Default", "\".\" and \"..\" are not allowed in paths"},
        {"Materials/../../content/Materials/Default", "\".\" and \"..\" are not allowed in paths"},
        {"./Materials/Default", "\".\" and \"..\" are not allowed in paths"},
        {"Materials\\Default", "backslash in path"},
        {"C:/Materials/Default", "colon in path"},
        {"Materials//Default", "empty folder name in path"},
        {"Materials/Default/", "empty folder name in path"},
        {"", "empty path"},
        {"Materials/De\nfault", "control character in path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        log.clear();
        EXPECT_FALSE(store.Load(c.path, AssetKind::Material));
        EXPECT_TRUE(Logged(c.reason)) << AllLogged();
        std::string why;
        // The static check has to agree with the load, and needs neither a store nor a file.
        EXPECT_FALSE(Resources::IsValidPath(c.path, why));
    }
    std::string why;
    EXPECT_TRUE(Resources::IsValidPath("Audio/SFX/Enemy dead", why)) << "spaces are fine";
}

// A temporary folder with the content root one level down, so that a test can also place files
// outside the root but still within the folder that is removed afterwards.
class TempRoot {
public:
    TempRoot() {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/beamduo-content-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        base = made ? fs::path(made) : fs::temp_directory_path();
        root = base / "root";
        fs::create_directories(root / "Materials");
    }
    ~TempRoot() {
        // With an error code, a failed removal is reported through ec instead of thrown out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    // Creates missing folders and replaces an existing file. The unnamed stream closes at the end
    // of its statement, so the text is written out before a test loads it.
    void Write(const fs::path& file, const std::string& text) const {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    fs::path base;
    // Given to SetRoot by the tests; its folder name begins the paths in warnings, as in
    // root/Materials/Late.json.
    fs::path root;
};

// A 16-bit mono WAV of `frames` samples (sample i is i - 2000), with a chunk of `padding` bytes before its
// samples.
std::string WavWith(size_t frames, size_t padding) {
    std::string out;
    // Appends the low bytes of v, lowest first, as WAV files need: le(8000, 4) writes 40 1F 00 00
    // in hex.
    const auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xff);
    };
    const uint32_t data = uint32_t(frames * 2);
    out += "RIFF";
    // The RIFF size counts what follows it: 4 for WAVE, 24 for the format chunk, then 8 bytes of
    // header plus the body for LIST and for data. With 6000 frames and no padding that is 4 + 24 +
    // 8 + 0 + 8 + 12000 = 12044.
    le(uint32_t(4 + 24 + 8 + padding + 8 + data), 4);
    out += "WAVEfmt ";
    // In order: chunk size, PCM format, one channel, 8000 samples per second, 16000 bytes per
    // second (8000 x 2), 2 bytes per frame and 16 bits per sample.
    le(16, 4), le(1, 2), le(1, 2), le(8000, 4), le(16000, 4), le(2, 2), le(16, 2);
    out += "LIST";
    le(uint32_t(padding), 4);
    // RIFF chunks of odd length need a pad byte, which is not written here, so padding must be
    // even.
    out += std::string(padding, 'x');
    out += "data";
    le(data, 4);
    // Narrowing to 16 bits first keeps the two's complement pattern: sample 0 is -2000, or F830 in
    // hex, written as 30 F8. The values fit 16 bits for up to 34768 frames.
    for (size_t i = 0; i < frames; ++i) le(uint32_t(uint16_t(int16_t(int(i) - 2000))), 2);
    return out;
}

TEST_F(ResourcesTest, ClipSamplesAreReadFromTheFileWhenFirstAskedFor) {
    TempRoot tmp;
    constexpr size_t kFrames = 6000;                          // the samples run well past the header
    for (const size_t padding : {size_t(0), size_t(9000)}) {  // the header within the first bytes, or not
        SCOPED_TRACE("padding " + std::to_string(padding));
        tmp.Write(tmp.root / "Audio" / "Long.wav", WavWith(kFrames, padding));
        // Both rounds use the same path, so the cache has to be emptied or the second would get
        // the first clip again.
        store.SetRoot(tmp.root);
        auto clip = store.Load<AudioClip>("Audio/Long");
        ASSERT_TRUE(clip) << AllLogged();
        ASSERT_EQ(clip->Frames(), kFrames);
        const std::vector<float>& samples = clip->Samples();
        ASSERT_EQ(samples.size(), kFrames);
        // Dividing a 16-bit value by 32768, a power of two, is exact in a float, so plain equality
        // works. The picks give a negative value, zero, and the last sample, 3999 / 32768.
        for (const size_t i : {size_t(0), size_t(2000), kFrames - 1})
            EXPECT_EQ(samples[i], float(int(i) - 2000) / 32768.f) << "sample " << i;
    }
    // Gone before it is first played: a silent clip of the same length, not a crash.
    tmp.Write(tmp.root / "Audio" / "Gone.wav", WavWith(kFrames, 0));
    store.SetRoot(tmp.root);
    auto gone = store.Load<AudioClip>("Audio/Gone");
    ASSERT_TRUE(gone);
    // Removed after the load but before the first call to Samples: the length is already known,
    // the samples are not yet read.
    fs::remove(tmp.root / "Audio" / "Gone.wav");
    ASSERT_EQ(gone->Samples().size(), kFrames);
    EXPECT_EQ(gone->Peak(), 0.f);
}

TEST_F(ResourcesTest, SymlinksMayNotLeadOutOfTheRoot) {
    TempRoot tmp;
    const std::string material = R"({"kind": "Material", "shader": "Unlit"})";
    tmp.Write(tmp.root / "Materials" / "Inside.json", material);
    // A valid material, so its refusal can come only from where it lies.
    tmp.Write(tmp.base / "outside" / "Secret.json", material);
    fs::create_symlink(tmp.root / "Materials" / "Inside.json", tmp.root / "Materials" / "Alias.json");
    fs::create_symlink(tmp.base / "outside" / "Secret.json", tmp.root / "Materials" / "Escape.json");
    // Here the file is an ordinary one and a folder on the way to it is the link, so checking just
    // the last part of a path would miss it.
    fs::create_directory_symlink(tmp.base / "outside", tmp.root / "Linked");
    store.SetRoot(tmp.root);

    EXPECT_TRUE(store.Load<Material>("Materials/Inside"));
    EXPECT_TRUE(store.Load<Material>("Materials/Alias")) << "a link that stays inside is followed";
    log.clear();
    EXPECT_FALSE(store.Load<Material>("Materials/Escape"));
    EXPECT_TRUE(Logged("root/Materials/Escape.json: leads out of the content folder")) << AllLogged();
    log.clear();
    EXPECT_FALSE(store.Load<Material>("Linked/Secret"));
    EXPECT_TRUE(Logged("leads out of the content folder")) << AllLogged();
}

// Empty IDAT chunks hold nothing: an image with them decodes as the same image (the decoder once copied an
// empty one into a buffer it had not made).
TEST_F(ResourcesTest, EmptyImageDataChunksChangeNothing) {
    std::ifstream in(FixtureRoot() / "Textures" / "Checker.png", std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Finds the chunk's type, which follows its 4 byte length, so the chunk itself begins at idat
    // - 4.
    const size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // The size of 12 must be given, because the literal starts with zero bytes and would otherwise
    // end at the first.
    const std::string empty("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12);  // length 0, the type, its CRC
    TempRoot tmp;
    tmp.Write(tmp.root / "Textures" / "Checker.png", png);
    // The empty chunk goes in just before the first real one, on a chunk boundary.
    tmp.Write(tmp.root / "Textures" / "Padded.png", png.substr(0, idat - 4) + empty + png.substr(idat - 4));
    store.SetRoot(tmp.root);
    const auto a = store.Load<Texture>("Textures/Checker");
    const auto b = store.Load<Texture>("Textures/Padded");
    ASSERT_TRUE(a && b) << AllLogged();
    EXPECT_EQ(b->width, a->width);
    EXPECT_EQ(b->pixels(), a->pixels());
}

TEST_F(ResourcesTest, AFailedLoadIsRememberedUntilTheCacheIsCleared) {
    TempRoot tmp;
    store.SetRoot(tmp.root);
    EXPECT_FALSE(store.Load<Material>("Materials/Late"));
    // The file is valid from here on, so the next refusal can come only from the remembered miss.
    tmp.Write(tmp.root / "Materials" / "Late.json", R"({"kind": "Material"})");
    log.clear();
    EXPECT_FALSE(store.Load<Material>("Materials/Late")) << "content is not expected to change under a store";
    EXPECT_TRUE(Logged("root/Materials/Late.json: no such file")) << "and it still warns each time";
    // This drops remembered failures along with loaded assets.
    store.ClearCache();
    EXPECT_TRUE(store.Load<Material>("Materials/Late"));
}

// ---------------------------------------------------------------------------------------------------------
// Asynchronous loads

TEST_F(ResourcesTest, ARequestIsNeverDoneInsideTheCallEvenWhenCached) {
    // Loaded first, so the request below has nothing left to read and still must wait.
    ASSERT_TRUE(store.Load<Template>("Prefabs/Good"));
    ResourceRequest r = store.LoadAsync("Prefabs/Good", AssetKind::Template);
    EXPECT_FALSE(r.isDone());
    EXPECT_EQ(r.asset<Template>(), nullptr);
    EXPECT_EQ(r.path(), "Prefabs/Good");
    EXPECT_EQ(store.pendingCount(), 1u);
}

TEST_F(ResourcesTest, ARequestIsDoneAtTheEndOfTheNextPhysicsStep) {
    ResourceRequest r = store.LoadAsync<Template>("Prefabs/Good");
    StepWithoutPhysics();
    EXPECT_FALSE(r.isDone()) << "frames without a physics step do not complete requests";
    StepPhysics();
    ASSERT_TRUE(r.isDone());
    // The request and the direct load share one cache.
    EXPECT_EQ(r.asset<Template>(), store.Load<Template>("Prefabs/Good"));
    EXPECT_EQ(r.asset<Material>(), nullptr) << "the typed getter answers only the asset's own kind";
    EXPECT_EQ(r.result().path(), "Prefabs/Good");
    EXPECT_EQ(store.pendingCount(), 0u);
}

TEST_F(ResourcesTest, ARequestMadeDuringAPhysicsStepIsDoneAtTheEndOfTheStepAfter) {
    GameObject& go = engine.scene.CreateObject("Requester");
    StepRequester& req = go.AddComponent<StepRequester>();
    StepPhysics();
    // Shows that the step did make the request, so the next check is not met by an unset one.
    ASSERT_FALSE(req.request.path().empty());
    EXPECT_FALSE(req.request.isDone()) << "not in the step that made it";
    StepPhysics();
    EXPECT_TRUE(req.request.isDone());
}

TEST_F(ResourcesTest, APollingLoadDeliversOnePhysicsStepAfterItSawTheRequestDone) {
    GameObject& go = engine.scene.CreateObject("Poller");
    Poller& fresh = go.AddComponent<Poller>();
    const uint64_t start = Steps();
    fresh.StartCoroutine(fresh.RequestAndPoll("Prefabs/Good"));
    EXPECT_FALSE(fresh.delivered);
    // In this step the request has to complete before waiting coroutines wake. In the other order
    // got would be set a step later, and delivery would fall on start + 3.
    StepPhysics();
    EXPECT_TRUE(fresh.got) << "done at the first wake-up";
    EXPECT_FALSE(fresh.delivered);
    StepPhysics();
    EXPECT_TRUE(fresh.delivered);
    EXPECT_EQ(fresh.deliveredAtStep, start + 2);

    // A request already finished at its first poll still waits one physics step.
    Poller& late = go.AddComponent<Poller>();
    late.request = store.LoadAsync("Prefabs/Good", AssetKind::Template);
    StepPhysics();
    ASSERT_TRUE(late.request.isDone());
    const uint64_t polledAt = Steps();
    late.StartCoroutine(late.Poll());
    // Starting a coroutine runs it up to its first wait, so got is set before any step.
    EXPECT_TRUE(late.got);
    EXPECT_FALSE(late.delivered);
    StepPhysics();
    EXPECT_TRUE(late.delivered);
    EXPECT_EQ(late.deliveredAtStep, polledAt + 1);
}

TEST_F(ResourcesTest, FailedRequestsFinishEmptyAtTheSameMomentWithAWarning) {
    const struct {
        const char* path;
        AssetKind kind;
        const char* warning;
    } cases[] = {
        {"Prefabs/UI/Nope", AssetKind::Template, "cannot load template \"Prefabs/UI/Nope\""},
        {"Audio/Beep", AssetKind::Template, "there is an audio clip"},
        {"Prefabs/Good", AssetKind::AudioClip, "cannot load audio clip \"Prefabs/Good\""},
        {"../secret", AssetKind::Template, "\"..\" are not allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        log.clear();
        // Even the path that is refused for its spelling is not reported until the step, so
        // callers handle all four failures in one place.
        ResourceRequest r = store.LoadAsync(c.path, c.kind);
        EXPECT_TRUE(log.empty()) << "nothing is loaded, nor reported, inside the call";
        StepPhysics();
        ASSERT_TRUE(r.isDone());
        EXPECT_FALSE(r.result());
        EXPECT_EQ(r.asset<Template>(), nullptr);
        EXPECT_EQ(r.asset<AudioClip>(), nullptr);
        EXPECT_TRUE(Logged(c.warning)) << AllLogged();
    }
}

TEST_F(ResourcesTest, TwoLoadsOfOnePathGiveTwoInstancesOfOneTemplate) {
    ResourceRequest a = store.LoadAsync<Template>("Prefabs/Good");
    ResourceRequest b = store.LoadAsync<Template>("Prefabs/Good");
    // One step completes both pending requests.
    StepPhysics();
    ASSERT_TRUE(a.isDone() && b.isDone());
    EXPECT_EQ(a.asset<Template>(), b.asset<Template>());
    GameObject& first = Instantiate(*a.asset<Template>());
    GameObject& second = Instantiate(*b.asset<Template>());
    EXPECT_NE(&first, &second);
    // Components are separate per instance too, so changing one copy's does not touch the other's.
    EXPECT_NE(first.GetComponent<testing::TestHolder>(), second.GetComponent<testing::TestHolder>());
}

TEST_F(ResourcesTest, TheDefaultRootIsTheOptionThenTheEnvironmentThenTheBuildChoice) {
    const char* saved = std::getenv("BEAMDUO_ASSETS");
    // Copied, because changing the environment can invalidate the text that getenv points to;
    // saved itself is later tested just for null.
    const std::string keep = saved ? saved : "";
    setenv("BEAMDUO_ASSETS", "/from/env", 1);
    Resources::SetDefaultRoot("/from/option");
    EXPECT_EQ(Resources::DefaultRoot(), "/from/option");
    // An empty option counts as none and lets the environment decide.
    Resources::SetDefaultRoot("");
    EXPECT_EQ(Resources::DefaultRoot(), "/from/env");
    unsetenv("BEAMDUO_ASSETS");
    EXPECT_EQ(Resources::DefaultRoot(), BEAMDUO_ASSET_DIR);
    // The environment is shared by the whole process, so a former value is put back; if there was
    // none, the variable is already unset.
    if (saved) setenv("BEAMDUO_ASSETS", keep.c_str(), 1);
}

TEST(ResourcesInstalled, AnInstalledProgramFindsTheContentUnderItsPrefixWhereverThatIs) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path prefix = fs::temp_directory_path() / ("beamduo-prefix-" + std::to_string(::getpid()));
    fs::remove_all(prefix);
    fs::create_directories(prefix / "bin");
    EXPECT_EQ(Resources::InstalledRoot(prefix / "bin" / "beamduo"), "") << "no content installed yet";
    fs::create_directories(prefix / "share" / "beamduo" / "assets");
    EXPECT_EQ(Resources::InstalledRoot(prefix / "bin" / "beamduo"),
              (prefix / "share/beamduo/assets").string());
    // The folder of the program decides, not its name. Neither program file exists here, so the
    // answer needs just the folders.
    EXPECT_EQ(Resources::InstalledRoot(prefix / "bin" / "beamduo-sim"),
              (prefix / "share/beamduo/assets").string());
    EXPECT_EQ(Resources::InstalledRoot(prefix / "beamduo"), "")
        << "nothing installed beside a program elsewhere";
    EXPECT_EQ(Resources::InstalledRoot(fs::path()), "");
    fs::remove_all(prefix);
    // A build tree has no installed content beside its programs: the compiled-in folder is used there.
    EXPECT_EQ(Resources::InstalledRoot(), "");
}

}  // namespace
}  // namespace pf
