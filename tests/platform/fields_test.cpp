/*
 * Checks how JSON text becomes values in reflected records, components and inline materials, down
 * to the exact error lines, and how such values are written out again. Text goes through ParseJson
 * or the library into a Json tree, then ReadRecord or ReadFields walks the tree with a ReadContext
 * that holds the file name, the error list and an optional asset source. The later tests take the
 * JSON parser, the file reader and the type registry on their own. Tests that use an error list
 * again after a refusal clear it first, because they count its entries.
 */
#include "platform/fields.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/content_test_types.h"
#include "platform/engine.h"
#include "platform/field_codecs.h"
#include "platform/render.h"
#include "platform/template.h"
#include "platform/texture.h"

namespace pf {
namespace {

using testing::RegisterContentTestTypes;
using testing::TestConfig;
using testing::TestHolder;
using testing::TestMode;

// A record with one field of each number kind, for the value tables.
struct Numbers {
    // The starting 5 is inside the declared range but is not zero, so a refused value that was
    // stored, clamped or reset shows up as a change.
    int count = 5;
    uint32_t mask = 0;
    int64_t big = 0;
    float speed = 1;
    double precise = 0;
    // The order of these calls is the order in which the unknown-field message lists the names. A
    // field without a Range is held to the limits of its type: mask reports [0, 4294967295], while
    // precise is simply "double".
    static void Reflect(TypeInfoBuilder<Numbers>& b) {
        b.Field("count", &Numbers::count).Range(0, 100);
        b.Field("mask", &Numbers::mask);
        b.Field("big", &Numbers::big);
        b.Field("speed", &Numbers::speed).Range(0, 50);
        b.Field("precise", &Numbers::precise);
    }
};

// Answers assets from a table; anything else is missing.
class TableSource final : public AssetSource {
public:
    // The key is the path alone. The kind plays no part in the lookup, and the type behind the
    // void pointer is lost, so a test has to store the type that its field expects.
    std::map<std::string, std::shared_ptr<const void>> assets;
    // On a miss the text left in `why` becomes the message after the field's path, as in "/prefab:
    // no template at \"Prefabs/Gone\"".
    std::shared_ptr<const void> FindAsset(AssetKind kind, const TypeInfo*, std::string_view path,
                                          std::string& why) override {
        // This map compares std::string keys only, so the view has to be copied into a string for
        // the lookup.
        auto it = assets.find(std::string(path));
        if (it != assets.end()) return it->second;
        why = "no " + std::string(ToString(kind)) + " at \"" + std::string(path) + "\"";
        return nullptr;
    }
};

class FieldsTest : public ::testing::Test {
protected:
    // This runs before each test of the fixture, so registering the same types again within one
    // process has to work.
    void SetUp() override { RegisterContentTestTypes(); }

    // Reads `json` into `out`; answers the error lines.
    template <class T>
    std::vector<std::string> Read(T& out, const std::string& json, AssetSource* assets = nullptr) {
        std::vector<ContentError> errors;
        Json doc;
        // Text that does not parse ends here with `out` untouched, and its errors come back in the
        // same form as field errors.
        if (!ParseJson(json, "probe.json", doc, errors)) return Lines(errors);
        // The context reports into the local list above, so that list has to live as long as the
        // context does.
        ReadContext ctx("probe.json", errors);
        // Null is a meaningful setting: a reader without an asset source refuses asset references
        // instead of looking them up.
        ctx.assets = assets;
        ReadRecord(out, doc, ctx);
        return Lines(errors);
    }
    static std::vector<std::string> Lines(const std::vector<ContentError>& errors) {
        std::vector<std::string> lines;
        for (const auto& e : errors) lines.push_back(e.ToString());
        return lines;
    }
};

// The error is compared as the whole line, with file, path and message, so rewording a message
// means changing these tables.
struct ValueCase {
    const char* json;
    const char* error;  // nullptr: accepted
};

TEST_F(FieldsTest, IntFieldsAcceptOnlyIntegersInTheirTypeAndDeclaredRange) {
    // The oversized numbers are chosen to look valid if cut to the field's width. 4294967297 is
    // 2^32 + 1 and would become 1, inside [0, 100]; 4294967296 would become 0 in mask; and
    // 18446744073709551615 would become -1 in big. The range therefore has to be checked before
    // narrowing. A literal such as 3.0 is refused for its kind, although its value is whole.
    const ValueCase cases[] = {
        {R"({"count": 0})", nullptr},
        {R"({"count": 100})", nullptr},
        {R"({"count": 42})", nullptr},
        {R"({"count": "ten"})", "probe.json: /count: expected int in [0, 100], got \"ten\""},
        {R"({"count": 1e300})", "probe.json: /count: expected int in [0, 100], got 1e+300"},
        {R"({"count": 4294967297})", "probe.json: /count: expected int in [0, 100], got 4294967297"},
        {R"({"count": 101})", "probe.json: /count: expected int in [0, 100], got 101"},
        {R"({"count": -1})", "probe.json: /count: expected int in [0, 100], got -1"},
        {R"({"count": 3.0})", "probe.json: /count: expected int in [0, 100], got 3.0"},
        {R"({"count": 2.5})", "probe.json: /count: expected int in [0, 100], got 2.5"},
        {R"({"count": true})", "probe.json: /count: expected int in [0, 100], got true"},
        {R"({"count": null})", "probe.json: /count: expected int in [0, 100], got null"},
        {R"({"count": [1]})", "probe.json: /count: expected int in [0, 100], got [1]"},
        {R"({"mask": 4294967295})", nullptr},
        {R"({"mask": 4294967296})",
         "probe.json: /mask: expected unsigned int in [0, 4294967295], got 4294967296"},
        {R"({"mask": -1})", "probe.json: /mask: expected unsigned int in [0, 4294967295], got -1"},
        {R"({"big": -9223372036854775808})", nullptr},
        {R"({"big": 18446744073709551615})",
         "probe.json: /big: expected int in [-9223372036854775808, 9223372036854775807], got 18446744073709551615"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.json);
        // A new record for each case keeps one accepted value from showing up in the check of the
        // next.
        Numbers n;
        const auto errors = Read(n, c.json);
        if (c.error) {
            // This has to be an ASSERT, because the next line indexes the list.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.error);
            EXPECT_EQ(n.count, 5) << "a refused value leaves the field as it was";
        } else {
            // The streamed part is evaluated only when the check fails, and then the list has at
            // least one entry to show.
            EXPECT_TRUE(errors.empty()) << errors[0];
        }
    }
}

TEST_F(FieldsTest, IntFieldsKeepTheExactValue) {
    Numbers n;
    // The mask value does not fit a signed 32-bit int, and big is the lowest 64-bit one, so
    // neither survives a detour through a narrower or differently signed type.
    ASSERT_TRUE(Read(n, R"({"count": 42, "mask": 4294967295, "big": -9223372036854775808})").empty());
    EXPECT_EQ(n.count, 42);
    EXPECT_EQ(n.mask, 4294967295u);
    EXPECT_EQ(n.big, std::numeric_limits<int64_t>::min());
}

TEST_F(FieldsTest, FloatFieldsTakeAnyNumberInRangeButNothingElse) {
    // An integer literal is good enough for a float field, and the upper bound itself is allowed:
    // 50 passes and 50.001 does not. A number in quotes is still a string. 1e300 is accepted for
    // precise because that field is a double with no declared range.
    const ValueCase cases[] = {
        {R"({"speed": 2})", nullptr},
        {R"({"speed": 2.5})", nullptr},
        {R"({"speed": 50})", nullptr},
        {R"({"speed": 50.001})", "probe.json: /speed: expected float in [0, 50], got 50.001"},
        {R"({"speed": "2.5"})", "probe.json: /speed: expected float in [0, 50], got \"2.5\""},
        {R"({"speed": false})", "probe.json: /speed: expected float in [0, 50], got false"},
        {R"({"precise": 1e300})", nullptr},
        {R"({"precise": "x"})", "probe.json: /precise: expected double, got \"x\""},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.json);
        Numbers n;
        const auto errors = Read(n, c.json);
        if (c.error) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.error);
        } else {
            EXPECT_TRUE(errors.empty()) << errors[0];
        }
    }
}

TEST_F(FieldsTest, FloatOutOfFloatRangeIsRefusedRatherThanInfinite) {
    // The field declares no Range, so the only bound that can refuse the value is that of float
    // itself, about 3.4e38.
    struct Wide {
        float value = 1;
        static void Reflect(TypeInfoBuilder<Wide>& b) { b.Field("value", &Wide::value); }
    };
    Wide w;
    const auto errors = Read(w, R"({"value": 1e300})");
    ASSERT_EQ(errors.size(), 1u);
    // Only the start of the message is matched, which leaves the printed form of float's limits
    // open.
    EXPECT_NE(errors[0].find("/value: expected float in ["), std::string::npos) << errors[0];
    EXPECT_EQ(w.value, 1);
}

TEST_F(FieldsTest, UnknownFieldIsAnErrorThatListsTheKnownOnes) {
    Numbers n;
    // The misspelt key is reported under its own path, and the message names the record and its
    // fields in declaration order.
    const auto errors = Read(n, R"({"cuont": 3})");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(
        errors[0],
        "probe.json: /cuont: unknown field \"cuont\" (Numbers has count, mask, big, speed and precise)");
}

TEST_F(FieldsTest, BytesFromTheFileAreShownEscapedInItsMessages) {
    // A key that would clear the terminal and a C1 control, both as the file spells them.
    Numbers n;
    const auto errors = Read(n, R"({"\u001b[2J": 3, "x\u0085": 1})");
    ASSERT_EQ(errors.size(), 2u);
    for (const std::string& line : errors)
        for (char c : line) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << line;
    EXPECT_NE(errors[0].find("unknown field \"\\x1B[2J\""), std::string::npos) << errors[0];
    // The loop above cannot catch this one, since C2 and 85 are both above 0x20. Only this check
    // shows that the two bytes were escaped as well.
    EXPECT_NE(errors[1].find("unknown field \"x\\xC2\\x85\""), std::string::npos) << errors[1];
}

TEST_F(FieldsTest, EveryErrorOfAFileIsReportedNotJustTheFirst) {
    Numbers n;
    const auto errors = Read(n, R"({"count": "a", "speed": "b", "nope": 1})");
    // There are two values of the wrong kind and one unknown name. The reader has to carry on
    // after each to reach three.
    EXPECT_EQ(errors.size(), 3u);
}

TEST_F(FieldsTest, EnumsReadByNameOrDeclaredNumber) {
    // Names match by exact case, so "run" is refused. A number has to be an integer that the enum
    // declares: 7 names nothing, and 1.0 is a floating-point literal.
    const ValueCase cases[] = {
        {R"({"mode": "Run"})", nullptr},
        {R"({"mode": 0})", nullptr},
        {R"({"mode": "Fly"})",
         "probe.json: /mode: expected TestMode (Idle, Walk or Run, or its number), got \"Fly\""},
        {R"({"mode": 7})", "probe.json: /mode: expected TestMode (Idle, Walk or Run, or its number), got 7"},
        {R"({"mode": "run"})",
         "probe.json: /mode: expected TestMode (Idle, Walk or Run, or its number), got \"run\""},
        {R"({"mode": 1.0})",
         "probe.json: /mode: expected TestMode (Idle, Walk or Run, or its number), got 1.0"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.json);
        TestConfig cfg;
        const auto errors = Read(cfg, c.json);
        if (c.error) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.error);
            // Walk is what a new TestConfig holds, so this shows that a refused mode leaves the
            // field alone.
            EXPECT_EQ(cfg.mode, TestMode::Walk);
        } else {
            EXPECT_TRUE(errors.empty()) << errors[0];
        }
    }
    // One record is read twice here, so the second read also shows that a set value is replaced.
    TestConfig cfg;
    ASSERT_TRUE(Read(cfg, R"({"mode": "Run"})").empty());
    EXPECT_EQ(cfg.mode, TestMode::Run);
    ASSERT_TRUE(Read(cfg, R"({"mode": 0})").empty());
    EXPECT_EQ(cfg.mode, TestMode::Idle);
}

TEST_F(FieldsTest, ListsAndNestedRecordsReportThePathOfTheBadElement) {
    TestConfig cfg;
    // Path indexes count from zero. The second weight, 200, is reported at /weights/1 and the
    // second row's chance at /rows/1/chance, while the valid first elements report nothing.
    const auto errors = Read(
        cfg,
        R"({"weights": [10, 200], "rows": [{"label": "a", "chance": 1}, {"label": "b", "chance": -3}]})");
    ASSERT_EQ(errors.size(), 2u) << "in the order they were written";
    EXPECT_EQ(errors[0], "probe.json: /weights/1: expected int in [0, 100], got 200");
    EXPECT_EQ(errors[1], "probe.json: /rows/1/chance: expected int in [0, 100], got -3");
}

TEST_F(FieldsTest, ListsAndNestedRecordsReadInOrder) {
    TestConfig cfg;
    // The second row has no label on purpose, to show what a list element made by the reader holds
    // for a key that is absent.
    ASSERT_TRUE(
        Read(cfg, R"({"weights": [30, 50, 100], "rows": [{"label": "a", "chance": 1}, {"chance": 2}]})")
            .empty());
    EXPECT_EQ(cfg.weights, (std::vector<int>{30, 50, 100}));
    // The rows are indexed below, so a wrong count has to stop the test here.
    ASSERT_EQ(cfg.rows.size(), 2u);
    EXPECT_EQ(cfg.rows[0].label, "a");
    EXPECT_EQ(cfg.rows[1].label, "") << "a missing field keeps its construction default";
    EXPECT_EQ(cfg.rows[1].chance, 2);
}

TEST_F(FieldsTest, VectorsAndColoursHaveFixedShapes) {
    // The record is local to the test and needs no registration: its Reflect function is enough
    // for reading.
    struct Shapes {
        Vec2 size{0};
        Vec3 offset{0};
        Color tint;
        std::array<int, 2> pair{};
        static void Reflect(TypeInfoBuilder<Shapes>& b) {
            b.Field("size", &Shapes::size);
            b.Field("offset", &Shapes::offset);
            b.Field("tint", &Shapes::tint);
            b.Field("pair", &Shapes::pair);
        }
    };
    // A list of the wrong length is refused as a whole, at the field's path. A list of the right
    // length is read element by element, so [1, 2, "3"] is reported at /offset/2. A colour may
    // leave out alpha in list form, but two components are too few, and so are the four hex digits
    // of "#ff00".
    const ValueCase cases[] = {
        {R"({"offset": [1, 2, 3]})", nullptr},
        {R"({"offset": [1, 2]})", "probe.json: /offset: expected Vec3 [x, y, z], got [1,2]"},
        {R"({"offset": [1, 2, "3"]})", "probe.json: /offset/2: expected float, got \"3\""},
        {R"({"size": {"x": 1, "y": 2}})", "probe.json: /size: expected Vec2 [x, y], got {\"x\":1,\"y\":2}"},
        {R"({"tint": [1, 0, 0]})", nullptr},
        {R"({"tint": "#ff000080"})", nullptr},
        {R"({"tint": "#ff00"})",
         "probe.json: /tint: expected colour [r, g, b, a] or \"#rrggbbaa\", got \"#ff00\""},
        {R"({"tint": [1, 0]})",
         "probe.json: /tint: expected colour [r, g, b, a] or \"#rrggbbaa\", got [1,0]"},
        {R"({"pair": [1, 2]})", nullptr},
        {R"({"pair": [1, 2, 3]})", "probe.json: /pair: expected list of exactly 2 int, got [1,2,3]"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.json);
        Shapes s;
        const auto errors = Read(s, c.json);
        if (c.error) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.error);
        } else {
            EXPECT_TRUE(errors.empty()) << errors[0];
        }
    }
    // The same record takes both colours below, so the second read starts from the alpha that the
    // first one left.
    Shapes s;
    ASSERT_TRUE(Read(s, R"({"tint": "#ff000080", "offset": [1, 2, 3]})").empty());
    EXPECT_EQ(s.offset, Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(s.tint.r, 1);
    EXPECT_FLOAT_EQ(s.tint.g, 0);
    // The last hex pair, 80, is 128 of 255, which is about 0.502.
    EXPECT_NEAR(s.tint.a, 128.f / 255.f, 1e-6);
    ASSERT_TRUE(Read(s, R"({"tint": [0.5, 0.25, 0]})").empty());
    // A list of three components has to set alpha to 1. Leaving the old value in place would show
    // here as 0.502.
    EXPECT_EQ(s.tint, (Color{0.5f, 0.25f, 0, 1}));
}

TEST_F(FieldsTest, AssetReferencesResolveThroughTheSourceAndNameTheFieldWhenMissing) {
    TableSource source;
    auto material = std::make_shared<Material>();
    material->shader = "Unlit";
    // The table keeps its own share of the material, so the pointer that the holder gets can be
    // compared with the original.
    source.assets["Materials/Plain"] = material;

    TestHolder holder;
    std::vector<ContentError> errors;
    Json doc = Json::parse(R"({"sharedMaterial": "Materials/Plain", "prefab": "Prefabs/Gone"})");
    ReadContext ctx("holder.json", errors);
    ctx.assets = &source;
    ReadFields(TypeInfoOf<TestHolder>(), &holder, doc, ctx);
    // The addresses are compared: the field has to refer to the source's own object and not to a
    // copy. The missing prefab next to it does not keep this one from resolving.
    EXPECT_EQ(holder.sharedMaterial.get(), material.get());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ToString(), "holder.json: /prefab: no template at \"Prefabs/Gone\"");
}

TEST_F(FieldsTest, ReferencesAreRefusedWhereTheFileCannotHoldThem) {
    TestHolder holder;
    std::vector<ContentError> errors;
    // The two kinds of reference are refused with separate messages. The null sharedMaterial gives
    // no error, since null needs nothing looked up, which is why only two lines are expected.
    ReadContext ctx("config.json", errors);  // no asset source, no object scope: a plain record
    ReadFields(TypeInfoOf<TestHolder>(), &holder,
               Json::parse(R"({"muzzle": {"ref": "Body"}, "prefab": "Prefabs/X", "sharedMaterial": null})"),
               ctx);
    const auto lines = Lines(errors);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "config.json: /muzzle: references to objects cannot be used in this file");
    EXPECT_EQ(lines[1], "config.json: /prefab: asset references cannot be used in this file");
}

TEST_F(FieldsTest, ReferenceSpecsAreCheckedForShape) {
    // Each row has to give exactly one error. With {"path": "Body"} the unknown key is reported
    // and the missing "ref" is not added as a second complaint. A "component" key is unknown to
    // body, which refers to a whole object.
    const ValueCase cases[] = {
        {R"({"body": "Body"})",
         "h.json: /body: expected reference {\"ref\": \"path\"} or null, got \"Body\""},
        {R"({"body": {"path": "Body"}})",
         "h.json: /body/path: unknown key \"path\" in a reference {\"ref\": \"path\"} or null"},
        {R"({"body": {"ref": "Body", "component": "Transform"}})",
         "h.json: /body/component: unknown key \"component\" in a reference {\"ref\": \"path\"} or null"},
        {R"({"muzzle": {}})", "h.json: /muzzle: a reference needs \"ref\": the path of the object"},
        {R"({"muzzle": {"ref": 3}})", "h.json: /muzzle/ref: expected string, got 3"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.json);
        TestHolder holder;
        std::vector<ContentError> errors;
        // This context has no objects to resolve against, so shape has to be checked first.
        // Otherwise these rows would end in the refusal that a well-formed reference gets in such
        // a file.
        ReadContext ctx("h.json", errors);
        ReadFields(TypeInfoOf<TestHolder>(), &holder, Json::parse(c.json), ctx);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].ToString(), c.error);
    }
}

TEST_F(FieldsTest, DerivedTypesTakeOverTheFieldsOfTheirBase) {
    const TypeInfo& info = TypeInfoOf<testing::TestDerived>();
    // The inherited field comes first and the type's own field after it, in one flat list.
    ASSERT_EQ(info.fields.size(), 2u);
    EXPECT_EQ(info.fields[0].name, "baseValue");
    testing::TestDerived d;
    std::vector<ContentError> errors;
    ReadContext ctx("d.json", errors);
    // One pointer to the derived object serves both fields, so an inherited field has to be
    // reachable through it too.
    EXPECT_TRUE(ReadFields(info, &d, Json::parse(R"({"baseValue": 3, "own": 1.5})"), ctx));
    EXPECT_EQ(d.baseValue, 3);
    EXPECT_FLOAT_EQ(d.own, 1.5f);
    WriteContext w;
    // Comparing the trees exactly is sound here because 1.5 has an exact binary form and comes
    // back from the float unchanged.
    EXPECT_EQ(WriteFields(info, &d, w), Json::parse(R"({"baseValue": 3, "own": 1.5})"));
}

TEST_F(FieldsTest, WrittenRecordsReadBackToTheSameValues) {
    TestConfig a;
    a.mode = TestMode::Run;
    a.count = 7;
    a.delay = 0.5f;
    a.weights = {1, 2, 3};
    a.rows = {{"x", 4}, {"y", 5}};
    WriteContext w;
    // The tree goes straight back into ReadRecord below without becoming text in between, so this
    // covers the field codecs and not the JSON parser.
    const Json written = WriteRecord(a, w);
    EXPECT_EQ(written["mode"], "Run") << "enums are written by name";
    EXPECT_TRUE(written["prefab"].is_null());
    TestConfig b;
    std::vector<ContentError> errors;
    // The table is empty, so any lookup would fail. The read succeeds only if the null asset
    // references are taken without asking the source.
    TableSource none;
    ReadContext ctx("round.json", errors);
    ctx.assets = &none;
    ASSERT_TRUE(ReadRecord(b, written, ctx)) << errors[0].ToString();
    EXPECT_EQ(b.mode, a.mode);
    EXPECT_EQ(b.count, a.count);
    EXPECT_EQ(b.delay, a.delay);
    EXPECT_EQ(b.weights, a.weights);
    // The size is asserted before rows[1] is used below.
    ASSERT_EQ(b.rows.size(), 2u);
    EXPECT_EQ(b.rows[1].label, "y");
    EXPECT_EQ(b.rows[1].chance, 5);
}

TEST_F(FieldsTest, WrittenComponentsNameTheirTypeAndAssetsByPath) {
    Engine engine;
    GameObject& go = engine.scene.CreateObject("Holder");
    // The child hangs under the holder, which gives it the path "Holder/Arm" from the top of the
    // scene.
    GameObject& child = engine.scene.CreateObject("Arm", &go.transform());
    TestHolder& holder = go.AddComponent<TestHolder>();
    holder.muzzle = &child.transform();
    holder.body = &child;
    auto material = std::make_shared<Material>();
    holder.sharedMaterial = material;
    WriteContext w;
    // The writer knows assets by address only and asks this function for the path to write. The
    // captured material has to outlive the writing.
    w.assetPath = [&](const void* p) {
        return p == material.get() ? std::string("Materials/Plain") : std::string();
    };
    const Json out = WriteComponent(holder, w);
    EXPECT_EQ(out["type"], "TestHolder");
    EXPECT_EQ(out["enabled"], true);
    // A reference to a component also names the component's type, whereas the reference to the
    // object itself, on the next line, holds the path alone.
    EXPECT_EQ(out["muzzle"], Json::parse(R"({"ref": "Holder/Arm", "component": "Transform"})"));
    EXPECT_EQ(out["body"], Json::parse(R"({"ref": "Holder/Arm"})"));
    EXPECT_EQ(out["sharedMaterial"], "Materials/Plain");
    EXPECT_TRUE(out["look"].is_null());
    engine.scene.Clear();
}

TEST_F(FieldsTest, InlineMaterialsAreCheckedLikeMaterialFiles) {
    // The material is held by value rather than through a pointer, so its contents are read
    // straight into the record.
    struct WithMaterial {
        Material material;
        static void Reflect(TypeInfoBuilder<WithMaterial>& b) {
            b.Field("material", &WithMaterial::material);
        }
    };
    // The paths go on into the material, as in /material/shader. Nine float parameters exceed the
    // limit of eight and give one error for the whole "floats" object, not one for each surplus
    // entry.
    const ValueCase cases[] = {
        {R"({"material": {"shader": "Unlit", "color": [0, 1, 0], "floats": {"_Glow": 2}}})", nullptr},
        {R"({"material": {"shader": "Glow"}})",
         "m.json: /material/shader: expected shader (Lit, Unlit, Additive, Dissolve or Beam), got \"Glow\""},
        {R"({"material": {"colour": [1, 1, 1]}})",
         "m.json: /material/colour: unknown field \"colour\" (a material has name, shader, color, floats and "
         "textures)"},
        {R"({"material": {"floats": {"a": 1, "b": 2, "c": 3, "d": 4, "e": 5, "f": 6, "g": 7, "h": 8, "i": 9}}})",
         "m.json: /material/floats: at most 8 float parameters"},
        {R"({"material": 3})", "m.json: /material: expected material path or inline material, got 3"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.json);
        WithMaterial m;
        std::vector<ContentError> errors;
        ReadContext ctx("m.json", errors);
        ReadRecord(m, Json::parse(c.json), ctx);
        if (c.error) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].ToString(), c.error);
        } else {
            ASSERT_TRUE(errors.empty()) << errors[0].ToString();
            // These two checks run for each accepted row, so a row added without an error has to
            // use the Unlit shader and set _Glow to 2.
            EXPECT_EQ(m.material.shader, "Unlit");
            EXPECT_FLOAT_EQ(m.material.GetFloat("_Glow"), 2);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Bounded JSON

TEST(ParseJsonTest, SyntaxErrorsNameTheFileAndPosition) {
    std::vector<ContentError> errors;
    Json out;
    // The doubled comma stands on the second line of the text, which is the line that the message
    // has to name.
    EXPECT_FALSE(ParseJson("{\n  \"a\": 1,,\n}", "bad.json", out, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "bad.json");
    EXPECT_NE(errors[0].message.find("line 2"), std::string::npos) << errors[0].message;
    EXPECT_EQ(errors[0].message.find("[json.exception"), std::string::npos) << "the library's tag is dropped";
}

TEST(ParseJsonTest, NestingIsBoundedBeforeParsing) {
    std::vector<ContentError> errors;
    Json out;
    // This text nests exactly as deep as the limit allows, so the bound is inclusive.
    const std::string ok = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
    EXPECT_TRUE(ParseJson(ok, "ok.json", out, errors));
    // The text is well-formed apart from its depth, so the refusal has to come from the nesting
    // check.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(ParseJson(deep, "deep.json", out, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ToString(), "deep.json: nesting deeper than 64 levels at line 1");
    // Brackets inside strings are text, not nesting.
    errors.clear();
    // The 200 brackets would be over the limit if they counted. The escaped quote after them must
    // not end the string either, or the closing quote would be taken for the start of a new one.
    EXPECT_TRUE(ParseJson("{\"a\": \"" + std::string(200, '[') + "\\\"\"}", "s.json", out, errors));
}

TEST(ParseJsonTest, DuplicateKeysAreRefused) {
    std::vector<ContentError> errors;
    Json out;
    // The repeat sits in an inner object, so looking at the outermost keys alone would miss it.
    EXPECT_FALSE(ParseJson(R"({"a": {"speed": 1, "speed": 2}})", "dup.json", out, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ToString(), "dup.json: key \"speed\" appears twice in one object");
    errors.clear();
    EXPECT_TRUE(ParseJson(R"([{"speed": 1}, {"speed": 2}])", "two.json", out, errors))
        << "one key per object";
    // A large object is looked up differently from a small one: a repeat far down it is found the same,
    // and keys of objects nested in it are their own.
    std::string wide = "{";
    // The nested objects all use the key "k1", which is also a key of the outer object. Keys kept
    // in one set for the whole document would clash here. The text ends in a comma, ready for a
    // last entry.
    for (int i = 0; i < 40; ++i)
        wide += "\"k" + std::to_string(i) + "\": {\"k1\": " + std::to_string(i) + "}, ";
    EXPECT_TRUE(ParseJson(wide + "\"end\": 0}", "wide.json", out, errors));
    EXPECT_EQ(out["k39"]["k1"], 39);
    // Forty numbered keys and "end" make 41.
    EXPECT_EQ(out.size(), 41u);
    EXPECT_FALSE(ParseJson(wide + "\"k3\": 0}", "wide.json", out, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ToString(), "wide.json: key \"k3\" appears twice in one object");
}

// The same document, value kinds included (an unsigned 1, a signed 1 and a double 1 are equal to the library).
bool SameTree(const Json& a, const Json& b) {
    // Kinds are compared first because the library's == takes 1 and 1.0 as equal. The size check
    // also matters to the loops below, which test only one side for its end.
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_object()) {
        // The second iterator has no end test of its own and relies on the equal sizes checked
        // above.
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i.key() != j.key() || !SameTree(*i, *j)) return false;
        return true;
    }
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!SameTree(a[i], b[i])) return false;
        return true;
    }
    // What gets here is neither an object nor a list, and both sides have the same kind, so the
    // library's comparison decides on the value alone.
    return a == b;
}

// Files are read by the quick reader, and by the library wherever it gives up: every document either
// accepts reads as the library reads it, and whatever one refuses the other refuses too.
TEST(ParseJsonTest, ReadsEveryDocumentAsTheLibraryDoes) {
    const std::string deep64 = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
    // The text is left open after a comma, and each use adds a last key and the closing brace:
    // "end" makes a valid object, a second "k7" a repeated key.
    std::string wide = "{";
    for (int i = 0; i < 40; ++i) wide += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    // Most rows are ordinary literals, where C++ resolves one level of backslashes. The refused
    // "tab\there" therefore holds a raw tab, which JSON forbids inside a string, while the
    // accepted \\t reaches the parser as an escape. The rows at the integer limits also test the
    // number's kind: 2^64 no longer fits an unsigned and has to become a double.
    const struct {
        std::string text;
        bool reads;
    } cases[] = {
        {R"({"a": [1, -1, 0, -0, 1.5, -2.5e3, 1E2, 1e+2, 0.0, 1e-2], "b": {"c": null, "d": true, "e": false}})",
         true},
        {"18446744073709551615", true},  // the largest unsigned
        {"18446744073709551616", true},  // one more: a double
        {"-9223372036854775808", true},  // the smallest signed
        {"-9223372036854775809", true},  // one less: a double
        {"1e-400", true},                // below the smallest double
        {"0.1000000000000000055511151231257827021181583404541015625000000000000000001", true},  // a long one
        {"\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t\"", true},
        {"\"caf\\u00e9 \\ud83d\\ude00\"", true},
        {"\"caf\xc3\xa9\"", true},
        {"\xef\xbb\xbf{\"a\": 1}", true},  // a byte-order mark
        {" \t\r\n{ \"a\" : [ ] , \"b\" : { } } \n", true},
        {deep64, true},
        {wide + "\"end\": 0}", true},
        {"", false},
        {"{\"a\": 1,}", false},
        {"[1 2]", false},
        {"01", false},
        {"1.", false},
        {".5", false},
        {"+1", false},
        {"-", false},
        {"1e", false},
        {"tru", false},
        {"nul", false},
        {"\"open", false},
        {"\"tab\there\"", false},
        {"\"\\x\"", false},
        {"\"\xff\"", false},
        {"{\"a\": \"ok\", \"b\": \"\xc3\"}", false},  // a sequence cut short, after plain text
        {"\"\xc0\xaf\"", false},                      // an overlong form
        {"\"\\udc00\"", false},                       // half of a surrogate pair
        {"1e400", false},
        {"{} {}", false},
        {"{\"a\": 1, \"a\": 2}", false},
        {wide + "\"k7\": 0}", false},
        {"[" + deep64 + "]", false},
    };
    for (const auto& c : cases) {
        // The wide and deep texts are long, so the trace shows only their first 80 characters.
        SCOPED_TRACE(c.text.substr(0, 80));
        std::vector<ContentError> errors;
        Json ours;
        ASSERT_EQ(ParseJson(c.text, "case.json", ours, errors), c.reads)
            << (errors.empty() ? "" : errors[0].ToString());
        // With exceptions off, the library answers unreadable text with a discarded value. Its
        // kind differs from that of any document, so SameTree would fail rather than the test
        // being cut short by an exception.
        const Json library = Json::parse(c.text, nullptr, /*allow_exceptions=*/false);
        // The library's answer is used only for accepted documents. ParseJson also refuses
        // repeated keys and nesting past its limit, which the library itself takes.
        if (c.reads)
            EXPECT_TRUE(SameTree(ours, library)) << ours.dump() << " against " << library.dump();
        else
            EXPECT_EQ(errors.size(), 1u);
    }
    // And the game's own content, file by file.
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(BEAMDUO_ASSET_DIR)) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().string());
        // Binary mode hands over the bytes as they are stored, with no translation of line ends.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<ContentError> errors;
        Json ours;
        ASSERT_TRUE(ParseJson(text, entry.path().string(), ours, errors)) << errors[0].ToString();
        // This call may throw on bad text, unlike the one above, but it is reached only once
        // ParseJson has accepted the file.
        EXPECT_TRUE(SameTree(ours, Json::parse(text)));
        ++files;
    }
    EXPECT_GT(files, 0u);
}

TEST(ParseJsonTest, SizeIsBounded) {
    std::vector<ContentError> errors;
    Json out;
    // With its two quotes the text is two bytes over the limit. It is otherwise a valid JSON
    // string, so only its size can get it refused.
    const std::string big = "\"" + std::string(kMaxJsonBytes, 'a') + "\"";
    EXPECT_FALSE(ParseJson(big, "big.json", out, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("larger than"), std::string::npos);
}

// Files are read by hand (open, fstat, read) into a buffer that is never zero-filled first: every byte
// that comes back is the file's, and whatever is not a readable regular file is refused at once, a pipe
// included (it would block a plain open).
TEST(ReadFileTest, ReadsTheFileOrItsHeadAndRefusesWhatIsNotAReadableFile) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "read_file_test";
    // Remains of an interrupted run have to go first, because mkfifo and create_symlink both fail
    // when their name is already taken.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "folder");
    std::string text(10000, '\0');
    // The pattern repeats after 26 bytes, which does not divide 4096: byte 4096 is 'o', not 'a'. A
    // block read twice or put in the wrong place would therefore show.
    for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
    // The temporary stream is destroyed at the end of the statement, which closes the file, so the
    // bytes are written before anything reads them.
    std::ofstream(dir / "text.bin", std::ios::binary) << text;
    std::ofstream(dir / "empty.bin", std::ios::binary).flush();
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // The link points to itself, so following it never reaches a file and opening it fails.
    std::filesystem::create_symlink(dir / "loop", dir / "loop");
    struct Case {
        const char* file;
        size_t maxBytes, headBytes;
        // The views point into `text` above, which has to stay unchanged while the table is in
        // use.
        std::string_view bytes;  // what is read, when it is
        const char* why;         // the refusal, otherwise
    } const cases[] = {
        {"text.bin", 10000, SIZE_MAX, text, ""},
        {"text.bin", 10000, 4096, std::string_view(text).substr(0, 4096), ""},
        {"empty.bin", 10, SIZE_MAX, "", ""},
        {"text.bin", 9999, SIZE_MAX, "", "file is larger than 9999 bytes"},
        {"missing.bin", 10, SIZE_MAX, "", "no such file"},
        {"text.bin/below", 10, SIZE_MAX, "", "no such file"},
        {"folder", 10, SIZE_MAX, "", "no such file"},
        {"pipe", 10, SIZE_MAX, "", "no such file"},
        {"loop", 10, SIZE_MAX, "", "no such file"},
    };
    // The limit is inclusive: 10000 bytes pass with a maximum of 10000 and are refused with 9999.
    // SIZE_MAX as the head asks for the whole file. "text.bin/below" goes through a regular file
    // as if it were a folder, which counts as no such file.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " head " + std::to_string(c.headBytes));
        // The buffer starts with three bytes, so a reader that appended to it or left the old
        // contents would be caught, most plainly by the empty file.
        Bytes out(3);
        size_t size = 0;
        std::string why;
        const bool read = ReadFileHead(dir / c.file, c.maxBytes, c.headBytes, out, size, why);
        EXPECT_EQ(why, c.why);
        if (!*c.why) {
            ASSERT_TRUE(read);
            EXPECT_EQ(out.view(), c.bytes);
            // The size is that of the whole file even when only its head is read: 10000 for the
            // row that takes 4096 bytes.
            EXPECT_EQ(size, std::filesystem::file_size(dir / c.file));
        } else {
            EXPECT_FALSE(read);
        }
    }
    Bytes whole;
    std::string why;
    // This entry point takes no head length and has to bring back the complete file, here exactly
    // at its limit.
    ASSERT_TRUE(ReadFileBytes(dir / "text.bin", 10000, whole, why)) << why;
    EXPECT_EQ(whole.view(), text);
    std::filesystem::remove_all(dir);
}

TEST(TypeRegistryTest, FindsTypesByNameAndByDynamicType) {
    // This test has no fixture to register the types for it, so it does so itself.
    RegisterContentTestTypes();
    const TypeInfo* renderer = TypeRegistry::FindByName("Renderer");
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->isComponent());
    LineRenderer line;
    // The lookup goes by the object's dynamic type, so it has to find the LineRenderer's own entry
    // and not that of a base class.
    EXPECT_EQ(TypeRegistry::FindFor(line)->name, "LineRenderer");
    EXPECT_EQ(TypeRegistry::FindByName("Jetpack"), nullptr);
    // Names are listed by category: a record such as TestConfig belongs in this list, and
    // Renderer, a component, does not.
    const auto records = TypeRegistry::Names(TypeInfo::Category::Record);
    EXPECT_NE(std::find(records.begin(), records.end(), "TestConfig"), records.end());
    EXPECT_EQ(std::find(records.begin(), records.end(), "Renderer"), records.end());
}

TEST(TypeRegistryTest, RecordsUsedBeforeRegistrationTakeTheirNameLater) {
    struct LateRecord {
        int x = 0;
        static void Reflect(TypeInfoBuilder<LateRecord>& b) { b.Field("x", &LateRecord::x); }
    };
    // Asking for the type creates its entry before it has been registered under a name.
    const TypeInfo& first = TypeInfoOf<LateRecord>();
    const TypeInfo& named = RegisterRecord<LateRecord>("LateRecord");
    // Registering has to complete the existing entry in place. A second entry would leave
    // references taken earlier, such as `first`, pointing at one without the name.
    EXPECT_EQ(&first, &named);
    EXPECT_EQ(TypeRegistry::FindByName("LateRecord"), &first);
    // Declaring the fields again on registration would list "x" twice and make this 2.
    EXPECT_EQ(first.fields.size(), 1u) << "fields are declared once";
}

}  // namespace
}  // namespace pf
