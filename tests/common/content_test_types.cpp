// The content tests' own component and record types: their fields and registration.
#include "common/content_test_types.h"

#include "platform/field_codecs.h"

namespace pf::testing {

// TestRow isn't registered by name below; it is reached through the rows field of TestConfig.
void TestRow::Reflect(TypeInfoBuilder<TestRow>& b) {
    b.Field("label", &TestRow::label);
    b.Field("chance", &TestRow::chance).Range(0, 100);
}

// The defaults lie within these ranges: count 10 in 0 to 100, delay 3 in 0.05 to 600. A new
// default should too.
void TestConfig::Reflect(TypeInfoBuilder<TestConfig>& b) {
    b.Field("mode", &TestConfig::mode);
    b.Field("count", &TestConfig::count).Range(0, 100);
    b.Field("delay", &TestConfig::delay).Range(0.05, 600);
    b.Field("weights", &TestConfig::weights).Range(0, 100);
    b.Field("rows", &TestConfig::rows);
    b.Field("prefab", &TestConfig::prefab);
}

void TestOtherConfig::Reflect(TypeInfoBuilder<TestOtherConfig>& b) {
    b.Field("flag", &TestOtherConfig::flag);
}

// Leaves out awakeCount, awakeSawMuzzle and awakes on purpose: Awake writes them as observations,
// so they aren't authored fields.
void TestHolder::Reflect(TypeInfoBuilder<TestHolder>& b) {
    b.Field("count", &TestHolder::count).Range(0, 100);
    b.Field("speed", &TestHolder::speed).Range(0, 50);
    b.Field("flag", &TestHolder::flag);
    b.Field("label", &TestHolder::label);
    b.Field("mode", &TestHolder::mode);
    b.Field("offset", &TestHolder::offset);
    b.Field("tint", &TestHolder::tint);
    b.Field("muzzle", &TestHolder::muzzle);
    b.Field("body", &TestHolder::body);
    b.Field("look", &TestHolder::look);
    b.Field("looks", &TestHolder::looks);
    b.Field("prefab", &TestHolder::prefab);
    b.Field("sharedMaterial", &TestHolder::sharedMaterial);
    b.Field("icon", &TestHolder::icon);
    b.Field("clip", &TestHolder::clip);
    b.Field("config", &TestHolder::config);
    b.Field("icons", &TestHolder::icons);
}

void TestBase::Reflect(TypeInfoBuilder<TestBase>& b) {
    b.Field("baseValue", &TestBase::baseValue);
}

// The Base call takes over baseValue, so content for a TestDerived can set both baseValue and own,
// though TestBase has no registration of its own.
void TestDerived::Reflect(TypeInfoBuilder<TestDerived>& b) {
    b.Base<TestBase>();
    b.Field("own", &TestDerived::own);
}

// TestMode is declared ahead of the record and component that have fields of that type, and the
// engine's types come before all of the test types.
void RegisterContentTestTypes() {
    RegisterEngineTypes();
    DeclareEnum<TestMode>("TestMode",
                          {{"Idle", TestMode::Idle}, {"Walk", TestMode::Walk}, {"Run", TestMode::Run}});
    RegisterRecord<TestConfig>("TestConfig");
    RegisterRecord<TestOtherConfig>("TestOtherConfig");
    RegisterComponent<TestHolder>("TestHolder");
    RegisterComponent<TestDerived>("TestDerived");
}

// The first parent_path drops the file name and leaves tests/common, the second leaves tests.
// Moving this source to another depth would therefore break the path.
std::filesystem::path FixtureRoot() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "content";
}

}  // namespace pf::testing
