#pragma once
// Component and record types the content tests author fixtures with. Registered by RegisterContentTestTypes
// (idempotent), named "Test..." so they cannot clash with the game's types in the registry.
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/fields_fwd.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/template.h"
#include "platform/texture.h"

namespace pf::testing {

enum class TestMode { Idle = 0, Walk = 1, Run = 2 };

// A nested record: one row of a table.
struct TestRow {
    std::string label;
    int chance = 0;
    static void Reflect(TypeInfoBuilder<TestRow>& b);
};

// A configuration record loaded as an asset.
struct TestConfig {
    TestMode mode = TestMode::Walk;
    int count = 10;
    float delay = 3;
    std::vector<int> weights;
    std::vector<TestRow> rows;
    std::shared_ptr<const Template> prefab;
    static void Reflect(TypeInfoBuilder<TestConfig>& b);
};

// A second record type, to ask for a record of the wrong type.
struct TestOtherConfig {
    bool flag = false;
    static void Reflect(TypeInfoBuilder<TestOtherConfig>& b);
};

// A component carrying one field of most kinds; remembers what Awake saw.
class TestHolder : public Component {
public:
    TestHolder() { moments = 0; }
    int count = 1;
    float speed = 2;
    bool flag = false;
    std::string label = "none";
    TestMode mode = TestMode::Idle;
    Vec3 offset{0};
    Color tint{1, 1, 1, 1};
    Ref<Transform> muzzle;
    Ref<GameObject> body;
    Ref<Renderer> look;
    std::vector<Ref<Renderer>> looks;
    std::shared_ptr<const Template> prefab;
    std::shared_ptr<const Material> sharedMaterial;
    std::shared_ptr<const Sprite> icon;
    std::shared_ptr<const AudioClip> clip;
    std::shared_ptr<const TestConfig> config;
    std::array<std::shared_ptr<const Sprite>, 2> icons;

    // What Awake found, to prove fields and references are set before it runs.
    int awakeCount = -1;
    bool awakeSawMuzzle = false;
    int awakes = 0;
    void Awake() override {
        awakeCount = count;
        awakeSawMuzzle = bool(muzzle);
        ++awakes;
    }

    static void Reflect(TypeInfoBuilder<TestHolder>& b);
};

// A base with fields of its own, to check that derived types take them over.
class TestBase : public Component {
public:
    int baseValue = 7;
    static void Reflect(TypeInfoBuilder<TestBase>& b);
};
class TestDerived final : public TestBase {
public:
    TestDerived() { moments = 0; }
    float own = 0;
    static void Reflect(TypeInfoBuilder<TestDerived>& b);
};

void RegisterContentTestTypes();

// The fixture content folder of the platform tests (tests/fixtures/content; the build passes absolute
// source paths, so __FILE__ finds it from any working directory).
std::filesystem::path FixtureRoot();

}  // namespace pf::testing
