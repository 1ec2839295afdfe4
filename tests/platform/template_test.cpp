/*
 * Exercises how templates and scene files are parsed, checked and turned into live objects. JSON
 * reaches the tests in two ways: fixture files loaded through the resource store, and inline
 * strings handed straight to the parser; either gives an asset or a list of errors. Instantiating
 * an asset builds objects in the fixture engine's scene, where the tests read placement, fields,
 * references and wake-up counts. The later tests destroy instances and flush the scene, since only
 * after the flush do they look at what was kept for the template's next instance.
 */
#include "platform/template.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "common/content_test_types.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/field_codecs.h"
#include "platform/layers.h"
#include "platform/render.h"
#include "platform/resources.h"

namespace pf {
namespace {

using testing::FixtureRoot;
using testing::RegisterContentTestTypes;
using testing::TestHolder;
using testing::TestMode;

// GoogleTest builds a new fixture object for each test, so every test starts with its own engine,
// scene and resource store. Objects, cached assets or kept instances from one test cannot alter
// the counts another one checks.
class TemplateTest : public ::testing::Test {
protected:
    // Both steps come before any load: component types such as TestHolder are looked up by name
    // while a template is parsed, and asset paths like "Prefabs/Good" are resolved against the
    // fixture root.
    void SetUp() override {
        RegisterContentTestTypes();
        store.SetRoot(FixtureRoot());
    }
    // Uses EXPECT rather than ASSERT because an ASSERT macro can only return from a function with
    // no result. After a failed load the null pointer is still handed back, so callers that
    // dereference it at once would crash after the failure is logged.
    std::shared_ptr<const Template> Good() {
        auto t = store.Load<Template>("Prefabs/Good");
        EXPECT_TRUE(t);
        return t;
    }
    // Parses an inline template; answers the error lines.
    std::vector<std::string> ParseInline(const std::string& json,
                                         std::shared_ptr<const Template>* out = nullptr) {
        // Parse takes already parsed JSON, so malformed text would throw in Json::parse before any
        // error could be collected. Syntax errors are therefore tested through a file instead,
        // with the BadJson fixture.
        std::vector<ContentError> errors;
        auto t = Template::Parse(Json::parse(json), "inline.json", "Inline", store, errors);
        if (out) *out = t;
        std::vector<std::string> lines;
        for (const auto& e : errors) lines.push_back(e.ToString());
        // Checked for every inline parse: a template comes back exactly when there are no errors.
        // A partial template with errors, or a null one without an explanation, fails here
        // whatever the calling test looks at.
        EXPECT_EQ(bool(t), lines.empty());
        return lines;
    }

    // Must be declared before store, because members are initialized in declaration order and
    // store is bound to an object taken from this engine. Instantiate is given no scene, yet its
    // objects are counted in this engine's scene.
    Engine engine;
    Resources& store = engine.Get<Resources>();
};

TEST_F(TemplateTest, AnInstanceHasTheAuthoredObjectsPlacementAndHeaders) {
    auto tpl = Good();
    GameObject& root = Instantiate(*tpl);
    EXPECT_EQ(root.name(), "Good");
    EXPECT_EQ(root.tag(), "Enemy");
    EXPECT_EQ(root.layer(), Layers::NameToLayer("Enemy"));
    EXPECT_EQ(root.transform().localPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(root.transform().localScale(), Vec3(2));
    // The angle is compared with a tolerance because rotation is handled as a quaternion, and the
    // way back to Euler degrees rounds.
    EXPECT_NEAR(root.transform().localEulerAngles().y, 90, 1e-3);
    // An ASSERT, since the next two lines follow GetChild without a null check and would crash if
    // the children were missing.
    ASSERT_EQ(root.transform().childCount(), 2);
    EXPECT_EQ(root.transform().GetChild(0)->gameObject().name(), "Body");
    EXPECT_EQ(root.transform().GetChild(1)->gameObject().name(), "Hidden");
    Transform* muzzle = root.transform().Find("Body/Muzzle");
    ASSERT_NE(muzzle, nullptr);
    EXPECT_EQ(muzzle->localPosition(), Vec3(0, 0, 1));
    EXPECT_EQ(muzzle->gameObject().name(), "Muzzle");
    EXPECT_EQ(muzzle->gameObject().tag(), "Untagged");
    EXPECT_FALSE(root.transform().Find("Hidden")->gameObject().activeSelf());
}

TEST_F(TemplateTest, ComponentsGetTheirAuthoredFields) {
    GameObject& root = Instantiate(*Good());
    TestHolder* h = root.GetComponent<TestHolder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->count, 42);
    EXPECT_FLOAT_EQ(h->speed, 1.5f);
    EXPECT_TRUE(h->flag);
    EXPECT_EQ(h->label, "hello");
    EXPECT_EQ(h->mode, TestMode::Run);
    EXPECT_EQ(h->offset, Vec3(0, 1, 0));
    // An alpha of 128 out of 255 is about 0.50196, not 0.5. The tolerance of 1e-6 is tight enough
    // to tell the two apart.
    EXPECT_NEAR(h->tint.a, 128.f / 255.f, 1e-6);
    ASSERT_TRUE(h->sharedMaterial);
    EXPECT_EQ(h->sharedMaterial->shader, "Dissolve");
    EXPECT_FLOAT_EQ(h->sharedMaterial->GetFloat("_DissolveValue1"), 0.25f);
    EXPECT_EQ(h->sharedMaterial->GetTextureScale("_MainTex"), Vec2(2, 3));
    ASSERT_TRUE(h->icon);
    EXPECT_EQ(h->icon->name, "On");
    ASSERT_TRUE(h->clip);
    EXPECT_EQ(h->clip->Name(), "Beep");
    EXPECT_FALSE(h->config);
    ASSERT_TRUE(h->icons[1]);
    EXPECT_EQ(h->icons[1]->name, "Off");

    Renderer* body = root.transform().Find("Body")->gameObject().GetComponent<Renderer>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mesh, MeshKind::Capsule);
    EXPECT_EQ(body->material.shader, "Lit");
    EXPECT_EQ(body->material.name, "Default");
    Renderer* muzzle = root.transform().Find("Body/Muzzle")->gameObject().GetComponent<Renderer>();
    ASSERT_NE(muzzle, nullptr);
    // The component's own enabled flag comes from the template too, apart from its fields; the
    // renderer on Body is the enabled counterpart, checked in the reuse test.
    EXPECT_FALSE(muzzle->enabled());
    EXPECT_EQ(muzzle->mesh, MeshKind::Sphere);
    EXPECT_EQ(muzzle->material.shader, "Unlit");
    // The extra parentheses stop the preprocessor from splitting the braced list at its commas
    // into further macro arguments.
    EXPECT_EQ(muzzle->material.color, (Color{0, 1, 0, 1}));
}

// Two instances of one template are alive at once, so a reference resolved into the template's
// first instance, or into the wrong one, shows up as a pointer mismatch in the second pass of the
// loop.
TEST_F(TemplateTest, ReferencesPointIntoTheirOwnInstance) {
    auto tpl = Good();
    GameObject& a = Instantiate(*tpl);
    GameObject& b = Instantiate(*tpl);
    ASSERT_NE(&a, &b);
    for (GameObject* root : {&a, &b}) {
        SCOPED_TRACE(root == &a ? "first" : "second");
        TestHolder* h = root->GetComponent<TestHolder>();
        Transform* body = root->transform().Find("Body");
        Transform* muzzle = root->transform().Find("Body/Muzzle");
        EXPECT_EQ(h->muzzle.Get(), muzzle);
        EXPECT_EQ(h->body.Get(), &body->gameObject());
        EXPECT_EQ(h->look.Get(), body->gameObject().GetComponent<Renderer>()) << "first component that fits";
        ASSERT_EQ(h->looks.size(), 2u);
        EXPECT_EQ(h->looks[0].Get(), body->gameObject().GetComponent<Renderer>());
        EXPECT_EQ(h->looks[1].Get(), muzzle->gameObject().GetComponent<Renderer>());
    }
    // Assets are shared, objects never.
    EXPECT_EQ(a.GetComponent<TestHolder>()->sharedMaterial, b.GetComponent<TestHolder>()->sharedMaterial);
    // Compares addresses: both holders carry equal values, so only the pointers can show that each
    // instance has its own component.
    EXPECT_NE(a.GetComponent<TestHolder>(), b.GetComponent<TestHolder>());
}

TEST_F(TemplateTest, AwakeRunsOnceAfterEveryFieldAndReferenceIsSet) {
    GameObject& root = Instantiate(*Good());
    TestHolder* h = root.GetComponent<TestHolder>();
    EXPECT_EQ(h->awakes, 1);
    // awakeCount is compared with the authored 42, so an Awake that ran before the fields were
    // filled would leave a different number here. The next line does the same for references.
    EXPECT_EQ(h->awakeCount, 42);
    EXPECT_TRUE(h->awakeSawMuzzle);
    // The inactive child wakes when it is first activated, with its own fields.
    TestHolder* hidden = root.transform().Find("Hidden")->gameObject().GetComponent<TestHolder>();
    EXPECT_EQ(hidden->awakes, 0);
    hidden->gameObject().SetActive(true);
    EXPECT_EQ(hidden->awakes, 1);
    // The hidden child is authored with a count of 7, unlike the root's 42, so this also shows
    // that the late wake-up reads the child's own fields.
    EXPECT_EQ(hidden->awakeCount, 7);
}

TEST_F(TemplateTest, PlacementFollowsTheChosenVariant) {
    GameObject& parent = engine.scene.CreateObject("Parent");
    // The parent is both shifted and scaled so that local and world placement give different
    // numbers. The template's local (1, 2, 3) under this parent lies at world (10.5, 1, 1.5),
    // since each coordinate is halved and x is then moved by 10.
    parent.transform().SetPosition(Vec3(10, 0, 0));
    parent.transform().SetLocalScale(Vec3(0.5f));
    auto tpl = Good();

    GameObject& local = Instantiate(*tpl, &parent.transform());
    EXPECT_EQ(local.transform().parent(), &parent.transform());
    EXPECT_EQ(local.transform().localPosition(), Vec3(1, 2, 3)) << "keeps the template's local placement";
    EXPECT_EQ(local.transform().localScale(), Vec3(2));

    // With the flag set, the authored position is taken as a world position and the parent's
    // transform is undone. World x = 1 needs local x = (1 - 10) / 0.5 = -18, hence the tolerance
    // in the checks below.
    GameObject& world = Instantiate(*tpl, &parent.transform(), /*instantiateInWorldSpace=*/true);
    EXPECT_EQ(world.transform().parent(), &parent.transform());
    const Vec3 p = world.transform().position();
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    EXPECT_NEAR(p.z, 3, 1e-4);

    const Quat turn = QuatFromEuler(Vec3(-90, 0, 0));
    GameObject& placed = Instantiate(*tpl, Vec3(5, 6, 7), turn);
    EXPECT_EQ(placed.transform().parent(), nullptr);
    EXPECT_EQ(placed.transform().position(), Vec3(5, 6, 7));
    // A quaternion and its negation describe the same rotation, so the absolute dot product is
    // compared with 1 rather than the four components one by one.
    EXPECT_NEAR(std::abs(glm::dot(placed.transform().rotation(), turn)), 1, 1e-5);
    EXPECT_EQ(placed.transform().localScale(), Vec3(2)) << "scale still comes from the template";

    // The position given with a parent is a world position, not an offset from that parent.
    // Quat(1, 0, 0, 0) is the identity, with w written first.
    GameObject& under = Instantiate(*tpl, Vec3(5, 6, 7), Quat(1, 0, 0, 0), &parent.transform());
    EXPECT_EQ(under.transform().parent(), &parent.transform());
    EXPECT_NEAR(under.transform().position().x, 5, 1e-4);
    // World x = 5 under a parent at x = 10 with scale 0.5 gives local x = (5 - 10) / 0.5 = -10.
    EXPECT_NEAR(under.transform().localPosition().x, -10, 1e-4);
}

// Waking depends on the whole chain of parents and not just on the object's own flag: the root is
// not switched off itself, yet it must wait until the parent is activated, and then wake once.
TEST_F(TemplateTest, AnInstanceUnderAnInactiveParentWaitsToWake) {
    GameObject& parent = engine.scene.CreateObject("Closed");
    parent.SetActive(false);
    GameObject& root = Instantiate(*Good(), &parent.transform());
    EXPECT_EQ(root.GetComponent<TestHolder>()->awakes, 0);
    parent.SetActive(true);
    EXPECT_EQ(root.GetComponent<TestHolder>()->awakes, 1);
    EXPECT_EQ(root.GetComponent<TestHolder>()->awakeCount, 42);
}

TEST_F(TemplateTest, TheTemplateAnswersItsAuthoredValuesWithoutAnInstance) {
    auto tpl = Good();
    // Taken before the lookups and compared again after them, to show that reading a template's
    // values does not build objects in the scene.
    const size_t objects = engine.scene.objectCount();
    const TestHolder* h = tpl->GetComponent<TestHolder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->count, 42);
    EXPECT_FALSE(h->muzzle) << "a template's own record holds no object references";
    EXPECT_EQ(tpl->GetComponent<TestHolder>("Hidden")->count, 7);
    EXPECT_EQ(tpl->GetComponent<Renderer>("Body/Muzzle")->mesh, MeshKind::Sphere);
    // Two different misses give the same null answer: Body exists but has no TestHolder, while
    // Nowhere is not an object at all.
    EXPECT_EQ(tpl->GetComponent<TestHolder>("Body"), nullptr);
    EXPECT_EQ(tpl->GetComponent<TestHolder>("Nowhere"), nullptr);
    EXPECT_EQ(tpl->FindComponent<Renderer>()->mesh, MeshKind::Capsule) << "the first in file order";
    EXPECT_EQ(tpl->FindComponent<LineRenderer>(), nullptr);
    EXPECT_EQ(engine.scene.objectCount(), objects);

    // What was written, as written: the list of two references, not the references read.
    const Json* looks = tpl->FindAuthoredField("TestHolder", "looks");
    // Stops the test here if the field is absent, because the following lines dereference the
    // pointer.
    ASSERT_NE(looks, nullptr);
    EXPECT_TRUE(looks->is_array());
    EXPECT_EQ(looks->size(), 2u);
    const Json* count = tpl->FindAuthoredField("TestHolder", "count");
    ASSERT_NE(count, nullptr);
    // Both the root's holder and Hidden's set this field, to 42 and 7. Getting 42 shows that the
    // search stops at the first match in file order.
    EXPECT_EQ(*count, 42) << "the first holder that sets it";
    EXPECT_EQ(tpl->FindAuthoredField("TestHolder", "speedy"), nullptr);
    EXPECT_EQ(tpl->FindAuthoredField("Renderer", "castShadows"), nullptr) << "not written, so absent";

    ObjectTreeAsset::ObjectInfo info;
    // The empty path names the root object, in the same way as an empty "ref" does in template
    // JSON.
    ASSERT_TRUE(tpl->FindObject("", info));
    EXPECT_EQ(info.tag, "Enemy");
    EXPECT_EQ(info.components, (std::vector<std::string>{"TestHolder"}));
    EXPECT_EQ(info.children, (std::vector<std::string>{"Body", "Hidden"}));
    // Counts the root along with everything below it: Good, Body, Muzzle and Hidden. The direct
    // children alone would give 2.
    EXPECT_EQ(tpl->objectCount(), 4u);
    EXPECT_EQ(tpl->CountComponents("Renderer"), 2u);
    EXPECT_EQ(tpl->name(), "Good");
    EXPECT_EQ(tpl->path(), "Prefabs/Good");
}

struct BrokenCase {
    const char* path;
    const char* firstError;  // the first error starts with this
};

// The part after the file name is a JSON path with indexes from zero:
// /children/0/components/0/sped is the key "sped" in the first component of the first child.
TEST_F(TemplateTest, BrokenTemplatesAreRefusedWithErrorsNamingFileAndField) {
    const BrokenCase cases[] = {
        {"Prefabs/Broken/BadJson", "content/Prefabs/Broken/BadJson.json: parse error at line 3"},
        {"Prefabs/Broken/UnknownComponent",
         "content/Prefabs/Broken/UnknownComponent.json: /components/1/type: unknown component type \"Jetpack\""},
        {"Prefabs/Broken/UnknownField",
         "content/Prefabs/Broken/UnknownField.json: /children/0/components/0/sped: unknown field \"sped\" "
         "(TestHolder has count, speed"},
        {"Prefabs/Broken/WrongType",
         "content/Prefabs/Broken/WrongType.json: /components/2/count: expected int in [0, 100], got \"ten\""},
        {"Prefabs/Broken/DanglingRef",
         "content/Prefabs/Broken/DanglingRef.json: /components/0/muzzle: no object \"Body/Nozzle\" in this template"},
        {"Prefabs/Broken/WrongRefType",
         "content/Prefabs/Broken/WrongRefType.json: /components/0/look: component TestHolder is not a Renderer"},
        {"Prefabs/Broken/MissingTemplate",
         "content/Prefabs/Broken/MissingTemplate.json: /components/0/prefab: no template at \"Prefabs/Nowhere\""},
        {"Prefabs/Broken/WrongKindRef",
         "content/Prefabs/Broken/WrongKindRef.json: /components/0/prefab: no template at \"Materials/Default\": is a "
         "Material, not a Template"},
        {"Prefabs/Broken/BrokenMaterial",
         "content/Prefabs/Broken/BrokenMaterial.json: /components/0/material: material \"Materials/Broken\" cannot "
         "be loaded"},
        {"Prefabs/Broken/BadLayer",
         "content/Prefabs/Broken/BadLayer.json: /layer: unknown layer \"Enemies\" (layers: Default,"},
        {"Prefabs/CycleA",
         "content/Prefabs/CycleA.json: /components/0/prefab: template \"Prefabs/CycleB\" cannot be loaded"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.path);
        // Made anew for every case, so that errors[0] is the first error of this file and not one
        // left over from the case before.
        std::vector<ContentError> errors;
        Asset a = store.LoadChecked(c.path, AssetKind::Template, errors);
        EXPECT_FALSE(a);
        ASSERT_FALSE(errors.empty());
        const std::string first = errors[0].ToString();
        // rfind with position 0 can only match at the very start, so this is a "starts with" test.
        // Several messages go on with lists of known fields or layers, and a prefix keeps those
        // lists from being spelled out in full.
        EXPECT_EQ(first.rfind(c.firstError, 0), 0u) << first;
    }
}

TEST_F(TemplateTest, ABrokenReferencedAssetIsReportedInItsOwnFileToo) {
    std::vector<ContentError> errors;
    EXPECT_FALSE(store.LoadChecked("Prefabs/Broken/BrokenMaterial", AssetKind::Template, errors));
    // The order matters: the template that uses the material comes first, then the cause in the
    // material's own file, so the reader can follow the trail from the file that was asked for.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(
        errors[1].ToString(),
        "content/Materials/Broken.json: /shader: expected shader (Lit, Unlit, Additive, Dissolve or Beam), got "
        "\"Glow\"");
}

// CycleA refers to CycleB, which leads back to CycleA. Loading must end with an error instead of
// recursing without end or giving out a half-loaded template.
TEST_F(TemplateTest, ReferenceCyclesBetweenTemplatesAreRefused) {
    std::vector<ContentError> errors;
    EXPECT_FALSE(store.LoadChecked("Prefabs/CycleA", AssetKind::Template, errors));
    ASSERT_FALSE(errors.empty());
    // The cycle message is searched for in the whole list because the first error is the outer
    // one, which only says that CycleB cannot be loaded. The find result must be 0, so the message
    // has to begin with the cycle.
    bool named = false;
    for (const auto& e : errors)
        named |= e.message.find("reference cycle: Prefabs/CycleA -> Prefabs/CycleB") == 0;
    EXPECT_TRUE(named) << errors[0].ToString();
}

TEST_F(TemplateTest, FileFramingMistakesAreErrors) {
    // Unlike the file cases above, these texts are compared in full, and each snippet holds one
    // mistake that must give exactly one error. A change in the wording of a message has to be
    // made here as well.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"name": "NoKind"})", "inline.json: not a template file (expected \"kind\": \"Template\")"},
        {R"({"kind": "Scene", "roots": []})",
         "inline.json: not a template file (expected \"kind\": \"Template\")"},
        {R"({"kind": "Template", "components": [{"type": "Transform"}]})",
         "inline.json: /components/0/type: the transform is not a listed component; set it with the object's "
         "\"transform\" key"},
        {R"({"kind": "Template", "components": [{"count": 3}]})",
         "inline.json: /components/0: a component needs \"type\": the name of its class"},
        {R"({"kind": "Template", "name": "a/b"})",
         "inline.json: /name: expected non-empty name without \"/\", got \"a/b\""},
        {R"({"kind": "Template", "transform": {"position": [0, 0, 0], "rotation": [0, 0, 0, 1]}})",
         "inline.json: /transform/rotation: unknown key \"rotation\" (a transform has position, euler and scale)"},
        {R"({"kind": "Template", "colour": "red"})",
         "inline.json: /colour: unknown key \"colour\" (an object has name, tag, layer, active, transform, "
         "components and children)"},
        {R"({"kind": "Template", "layer": 40})", "inline.json: /layer: expected int in [0, 31], got 40"},
        {R"({"kind": "Template", "components": [{"type": "TestHolder", "enabled": 0}]})",
         "inline.json: /components/0/enabled: expected bool, got 0"},
        {R"({"kind": "Template", "components": [{"type": "TestHolder", "look": {"ref": "", "component": "Nope"}}]})",
         "inline.json: /components/0/look: unknown component type \"Nope\""},
        {R"({"kind": "Template", "components": [{"type": "TestHolder", "look": {"ref": ""}}]})",
         "inline.json: /components/0/look: object \"\" has no Renderer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto errors = ParseInline(c.json);
        // The text after << is evaluated only when the check fails, so the size is then 0 or at
        // least 2. That is why errors[1] exists whenever the list is not empty; it shows the first
        // surplus error.
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[1]);
        EXPECT_EQ(errors[0], c.error);
    }
}

// The same empty path fits two kinds of field, and the field's type decides what it yields: muzzle
// gets the root's Transform, body the root object itself.
TEST_F(TemplateTest, ReferencesMayNameTheRootAndItsTransform) {
    std::shared_ptr<const Template> tpl;
    ASSERT_TRUE(ParseInline(R"({"kind": "Template", "name": "Solo", "components": [
        {"type": "TestHolder", "muzzle": {"ref": ""}, "body": {"ref": ""}}]})",
                            &tpl)
                    .empty());
    EXPECT_EQ(tpl->name(), "Solo");
    GameObject& root = Instantiate(*tpl);
    EXPECT_EQ(root.GetComponent<TestHolder>()->muzzle.Get(), &root.transform());
    EXPECT_EQ(root.GetComponent<TestHolder>()->body.Get(), &root);
}

TEST_F(TemplateTest, TheSceneFileInstantiatesItsRootsWithReferencesBetweenThem) {
    auto sceneAsset = store.Load<SceneAsset>("Scenes/Main");
    ASSERT_TRUE(sceneAsset);
    // Only top-level objects are counted; Ground sits below World and is not a root.
    EXPECT_EQ(sceneAsset->rootCount(), 2u);
    const auto roots = Instantiate(*sceneAsset);
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0]->name(), "Managers");
    EXPECT_EQ(roots[1]->name(), "World");
    TestHolder* h = roots[0]->GetComponent<TestHolder>();
    ASSERT_NE(h, nullptr);
    GameObject& ground = roots[1]->transform().Find("Ground")->gameObject();
    // The holder is under the first root and Ground under the second, so references can only be
    // resolved once the objects of all roots exist.
    EXPECT_EQ(h->body.Get(), &ground);
    EXPECT_EQ(h->look.Get(), ground.GetComponent<Renderer>());
    // Loading the same path again answers an asset equal to the one the field got while the scene
    // was parsed.
    EXPECT_EQ(h->prefab, store.Load<Template>("Prefabs/Good"));
    EXPECT_EQ(h->awakes, 1);
}

TEST_F(TemplateTest, SceneReferencesStartAtARootName) {
    std::vector<ContentError> errors;
    // A path in a scene must begin with the name of a root, here A or B. "Ground" is neither, and
    // a scene has no single root object from which the search could start.
    auto s = SceneAsset::Parse(Json::parse(R"({"kind": "Scene", "roots": [
        {"name": "A", "components": [{"type": "TestHolder", "body": {"ref": "Ground"}}]},
        {"name": "B"}]})"),
                               "scene.json", "Scenes/Test", store, errors);
    EXPECT_FALSE(s);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ToString(),
              "scene.json: /roots/0/components/0/body: no object \"Ground\" in this scene");
}

// A destroyed instance is built into again by the template's next instance: the game sees a new instance
// in every respect (new ids, the authored values, references into itself, Awake again), and every
// reference to the destroyed one stays empty.
TEST_F(TemplateTest, TheNextInstanceOfATemplateReusesADestroyedOneAsNew) {
    auto tpl = Good();
    GameObject& a = Instantiate(*tpl);
    TestHolder* h = a.GetComponent<TestHolder>();
    Transform* muzzle = a.transform().Find("Body/Muzzle");
    GameObject& hidden = a.transform().Find("Hidden")->gameObject();
    // These references are taken while the instance is alive and cover the root, its components
    // and objects further down, so the checks after the destruction show that each one goes empty
    // separately.
    const Ref<GameObject> oldRoot(a);
    const Ref<Transform> oldTransform(a.transform());
    const Ref<TestHolder> oldHolder(h);
    const Ref<Transform> oldMuzzle(muzzle);
    const Ref<GameObject> oldHidden(hidden);
    // Copied as a value, because the same memory will hold the next instance and a.Id() would then
    // answer the new id.
    const ObjectId oldId = a.Id();
    // Everything the game may change on an instance without changing its shape.
    a.SetName("Renamed");
    a.SetTag("Player");
    a.SetLayer(0);
    a.hideFlags = kHideInHierarchy;
    a.transform().SetLocalPosition(Vec3(9));
    a.transform().SetLocalScale(Vec3(5));
    muzzle->SetLocalPosition(Vec3(7));
    h->count = 3;
    h->muzzle.Reset();
    h->label = "changed";
    hidden.SetActive(true);
    // An added component does not count as a change of shape: the instance is still kept below,
    // and the extra Renderer is gone again when it is reused.
    a.AddComponent<Renderer>();
    a.transform().Find("Body")->gameObject().GetComponent<Renderer>()->SetEnabled(false);

    engine.scene.Destroy(a);
    // The destruction is carried through here; the kept count and the emptied references are
    // checked only after this call.
    engine.scene.FlushDestroyed();
    EXPECT_EQ(engine.scene.keptCount(), 1u);
    EXPECT_FALSE(oldRoot);
    EXPECT_FALSE(oldTransform);
    EXPECT_FALSE(oldHolder);
    EXPECT_FALSE(oldMuzzle);
    EXPECT_FALSE(oldHidden);
    EXPECT_EQ(engine.scene.Find("Renamed"), nullptr);

    GameObject& b = Instantiate(*tpl);
    EXPECT_EQ(engine.scene.keptCount(), 0u);
    // Since the address is the same, an old reference that compared or stored nothing but a
    // pointer would come back to life here. The new id on the next line is what sets the two
    // instances apart.
    EXPECT_EQ(&b, &a) << "the kept objects are built into";
    EXPECT_NE(b.Id(), oldId);
    EXPECT_FALSE(oldRoot) << "a reference to the destroyed instance never reads the new one";
    EXPECT_FALSE(oldTransform);
    EXPECT_FALSE(oldMuzzle);
    EXPECT_EQ(Ref<GameObject>(b).Get(), &b);
    EXPECT_EQ(b.name(), "Good");
    EXPECT_EQ(b.tag(), "Enemy");
    EXPECT_EQ(b.layer(), Layers::NameToLayer("Enemy"));
    EXPECT_EQ(b.hideFlags, kHideNone);
    EXPECT_EQ(b.transform().localPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(b.transform().localScale(), Vec3(2));
    EXPECT_EQ(b.transform().parent(), nullptr);
    EXPECT_EQ(b.components().size(), 2u) << "the transform and the template's one component";
    Transform* newMuzzle = b.transform().Find("Body/Muzzle");
    ASSERT_NE(newMuzzle, nullptr);
    EXPECT_EQ(newMuzzle->localPosition(), Vec3(0, 0, 1));
    EXPECT_FALSE(b.transform().Find("Hidden")->gameObject().activeSelf());
    EXPECT_TRUE(b.transform().Find("Body")->gameObject().GetComponent<Renderer>()->enabled());
    TestHolder* nh = b.GetComponent<TestHolder>();
    ASSERT_NE(nh, nullptr);
    EXPECT_EQ(nh->count, 42);
    EXPECT_EQ(nh->label, "hello");
    EXPECT_EQ(nh->awakes, 1) << "a new component, awakened once";
    EXPECT_EQ(nh->muzzle.Get(), newMuzzle);
    EXPECT_EQ(nh->body.Get(), &b.transform().Find("Body")->gameObject());
    ASSERT_EQ(nh->looks.size(), 2u);
    EXPECT_EQ(nh->looks[1].Get(), newMuzzle->gameObject().GetComponent<Renderer>());
    // The reused root takes its place at the end of the root list, just where a newly made object
    // would be expected.
    EXPECT_TRUE(engine.scene.roots().back() == &b);

    // A second instance while the first lives is made new; both are found as before.
    GameObject& c = Instantiate(*tpl);
    EXPECT_NE(&c, &b);
    EXPECT_EQ(c.GetComponent<TestHolder>()->muzzle.Get(), c.transform().Find("Body/Muzzle"));
}

// Only an instance destroyed whole and of its template's shape is kept; any other is freed, with whatever
// the game hung below it.
TEST_F(TemplateTest, AnInstanceOfAnotherShapeIsFreed) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing; whatever
        // they need comes in through the two parameters.
        void (*change)(Scene&, GameObject& root);
        bool kept;
    };
    const Case cases[] = {
        {"unchanged", [](Scene&, GameObject&) {}, true},
        {"a child destroyed",
         [](Scene& s, GameObject& root) {
             // Flushed inside the change, so the child is already gone when the root is destroyed.
             // Otherwise both would go in the same flush and the case would not test a missing
             // child.
             s.Destroy(root.transform().Find("Hidden")->gameObject());
             s.FlushDestroyed();
         },
         false},
        {"an object of its own put below",
         [](Scene& s, GameObject& root) { s.CreateObject("Extra", root.transform().Find("Body/Muzzle")); },
         false},
        {"a child moved out",
         [](Scene&, GameObject& root) { root.transform().Find("Body")->SetParent(nullptr); }, false},
        {"children reordered",
         [](Scene&, GameObject& root) { root.transform().GetChild(1)->SetSiblingIndex(0); }, false},
    };
    auto tpl = Good();
    // Each round changes an instance, destroys it, and then makes and destroys an unchanged one,
    // which shows that a refused instance does not spoil the keeping of later ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& root = Instantiate(*tpl);
        c.change(engine.scene, root);
        std::vector<Ref<GameObject>> below;
        // Follows first children downwards after the change. With "Extra" added this gives Good,
        // Body, Muzzle, Extra; with Body moved out it gives Good, Hidden, so the surviving Body is
        // rightly not among those expected to be destroyed.
        for (Transform* t = &root.transform(); t; t = t->childCount() ? t->GetChild(0) : nullptr)
            below.emplace_back(t->gameObject());
        engine.scene.Destroy(root);
        engine.scene.FlushDestroyed();
        EXPECT_EQ(engine.scene.keptCount(), c.kept ? 1u : 0u);
        for (const Ref<GameObject>& r : below) EXPECT_FALSE(r);
        GameObject& next = Instantiate(*tpl);
        // Zero in either case: a kept instance has been taken up by this one, and a freed one was
        // never in the count.
        EXPECT_EQ(engine.scene.keptCount(), 0u);
        EXPECT_EQ(next.GetComponent<TestHolder>()->muzzle.Get(), next.transform().Find("Body/Muzzle"));
        engine.scene.Destroy(next);
        engine.scene.FlushDestroyed();
        EXPECT_EQ(engine.scene.keptCount(), 1u);
        // Every case starts from an empty scene (the moved-out child goes too).
        engine.scene.Clear();
        EXPECT_EQ(engine.scene.keptCount(), 0u) << "the scene's end frees what it kept";
    }
}

// A template that goes away takes its kept instances with it, and a later template never gets them.
TEST_F(TemplateTest, AKeptInstanceGoesWithItsTemplate) {
    std::shared_ptr<const Template> solo;
    ASSERT_TRUE(
        ParseInline(R"({"kind": "Template", "name": "Solo", "children": [{"name": "A"}]})", &solo).empty());
    engine.scene.Destroy(Instantiate(*solo));
    engine.scene.FlushDestroyed();
    ASSERT_EQ(engine.scene.keptCount(), 1u);
    // Drops the last handle the test holds. A kept instance must not own its template, or the
    // template would stay alive here and the count below would remain 1.
    solo.reset();
    EXPECT_EQ(engine.scene.keptCount(), 0u);

    std::shared_ptr<const Template> other;
    ASSERT_TRUE(ParseInline(R"({"kind": "Template", "name": "Other"})", &other).empty());
    GameObject& made = Instantiate(*other);
    EXPECT_EQ(made.name(), "Other");
    // Solo had a child "A", so a wrongly reused instance would show up here with one child instead
    // of none.
    EXPECT_EQ(made.transform().childCount(), 0);
}

}  // namespace
}  // namespace pf
