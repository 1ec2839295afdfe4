// The authored enemy, pick-up and stage content: it loads without errors, and pools made from it behave as
// the game expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>

#include "content/resource_manager.h"
#include "enemies/enemy.h"
#include "enemies/enemy_config.h"
#include "enemies/enemy_movement.h"
#include "enemies/enemy_spawner.h"
#include "enemies/object_pool.h"
#include "enemies/stage_config.h"
#include "platform/engine.h"
#include "platform/layers.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "registry/game_types.h"

namespace {

// Puts each error on a line of its own, for use in a failed check's message.
std::string Errors(const std::vector<pf::ContentError>& errors) {
    std::string out;
    for (const auto& e : errors) out += e.ToString() + "\n";
    return out;
}

class EnemyContent : public testing::Test {
protected:
    void SetUp() override { RegisterGameTypes(); }
    template <class T>
    std::shared_ptr<const T> Load(const std::string& path) {
        // Type information is passed along for record types alone; for templates and materials the
        // argument is null.
        std::vector<pf::ContentError> errors;
        auto asset = pf::Resources::Current().LoadChecked(
            path, pf::AssetKindOf<T>(), errors, pf::IsRecord<T>::value ? &pf::TypeInfoOf<T>() : nullptr);
        EXPECT_TRUE(errors.empty()) << Errors(errors);
        // These checks are EXPECT because gtest's ASSERT cannot return from a function that has a
        // result. The test goes on after a failed load, so callers must check the pointer for null
        // themselves.
        auto typed = asset.template As<T>();
        EXPECT_TRUE(typed) << path;
        return typed;
    }
    // Each test gets a new engine, so objects made by one test are not in the scene of the next.
    pf::Engine engine;
};

// The last part of a content path: the template's name.
std::string Leaf(const char* path) {
    const std::string p = path;
    // Turns "Prefabs/Enemies/Enemy_Normal" into "Enemy_Normal". Without a slash, rfind gives npos,
    // and adding 1 wraps it to 0, so the whole text is returned.
    return p.substr(p.rfind('/') + 1);
}

class EnemyTemplate : public EnemyContent, public testing::WithParamInterface<EnemyKind> {};

// Follows one enemy kind from its authored template through a pool of 15 to an object taken from
// it, then checks tag, layer, components and settings on that object. This catches both a wrong
// template and wiring that is lost when it is instantiated.
TEST_P(EnemyTemplate, PoolsOfItAreTaggedWiredAndConfigured) {
    const EnemyKind& c = GetParam();
    auto tpl = Load<pf::Template>(c.prefab);
    ASSERT_TRUE(tpl);
    auto pool = ObjectPool::CreateInstance(tpl, 15);
    EXPECT_EQ(pool->holder->name(), Leaf(c.prefab) + " (Enemy) Pool");
    ASSERT_EQ(pool->AvailableObjectsPool.size(), 15u);
    PoolableObject* taken = pool->GetObject();
    ASSERT_NE(taken, nullptr);
    pf::GameObject& go = taken->gameObject();
    EXPECT_EQ(go.tag(), "Enemy");
    EXPECT_EQ(go.layer(), pf::Layers::NameToLayer("Enemy"));
    Enemy* e = go.GetComponent<Enemy>();
    ASSERT_NE(e, nullptr);
    // Stops the test here if a reference is missing, since the lines below dereference them.
    ASSERT_TRUE(e->Movement && e->Agent && e->col && e->sphereCol && e->enemyConfig);
    EXPECT_FALSE(e->col->isTrigger);
    EXPECT_TRUE(e->sphereCol->isTrigger);
    ASSERT_NE(go.GetComponent<pf::Rigidbody>(), nullptr);
    EXPECT_TRUE(go.GetComponent<pf::Rigidbody>()->isKinematic);
    EXPECT_TRUE(e->Movement->Animate());
    EXPECT_TRUE(e->Movement->freezeEffect);
    EXPECT_FALSE(e->Movement->freezeEffect->activeSelf());
    EXPECT_FALSE(e->renderer.empty());
    for (const auto& r : e->renderer) {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->material.shader, "Dissolve");
        EXPECT_TRUE(r->material.HasFloat("_DissolveValue1"));
        // 0 is the starting value of the dissolve. The shader property has to exist on the
        // material too, which the line before checks separately.
        EXPECT_EQ(r->material.GetFloat("_DissolveValue1"), 0.f);
    }
    // The configuration reached the agent and the movement.
    EXPECT_EQ(e->Movement->enemyType, c.type);
    EXPECT_EQ(e->enemyConfig->enemyType, c.type);
    // Compares against the configuration and not a fixed number, so the authored speed can be
    // tuned without touching this test.
    EXPECT_EQ(e->Agent->speed, e->enemyConfig->Speed);
    EXPECT_EQ(e->Movement->UpdateRate, e->enemyConfig->AIUpdateInterval);
    // The template's saved kind is what the spawner reads for its pool key.
    ASSERT_NE(tpl->GetComponent<EnemyMovement>(), nullptr);
    EXPECT_EQ(tpl->GetComponent<EnemyMovement>()->enemyType, c.type);
}

// The kind's name becomes part of the test's name. gtest accepts only letters, digits and
// underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(Kinds, EnemyTemplate, testing::ValuesIn(kEnemyKinds),
                         [](const auto& param) { return std::string(param.param.name); });

class EnemyConfigs : public testing::Test {
protected:
    void SetUp() override { RegisterGameTypes(); }
    pf::Engine engine;
};

TEST_F(EnemyConfigs, TheChaserIsTheFastestAndTheWandererTheSlowest) {
    std::vector<pf::ContentError> errors;
    // All three loads add to the same error list, so one check after them covers every
    // configuration.
    auto load = [&](const char* path) {
        return pf::Resources::Current()
            .LoadChecked(path, pf::AssetKind::Record, errors, &pf::TypeInfoOf<EnemyConfig>())
            .As<EnemyConfig>();
    };
    auto normal = load("Configs/Enemy_Normal");
    auto chase = load("Configs/Enemy_Chase");
    auto wander = load("Configs/Enemy_Random");
    EXPECT_TRUE(errors.empty()) << Errors(errors);
    ASSERT_TRUE(normal && chase && wander);
    // Together the two strict comparisons give chaser > normal > wanderer, so equal speeds fail as
    // well.
    EXPECT_GT(chase->Speed, normal->Speed);
    EXPECT_GT(normal->Speed, wander->Speed);
}

class PickUpTemplate : public EnemyContent, public testing::WithParamInterface<PickUpKind> {};

// Tag, kind and layer come from the same table entry or a fixed name, so a template whose tag and
// POWERUPTYPE belong to two different pick-ups fails here.
TEST_P(PickUpTemplate, IsATaggedTriggerOnThePickUpLayer) {
    const PickUpKind& c = GetParam();
    auto tpl = Load<pf::Template>(c.prefab);
    ASSERT_TRUE(tpl);
    auto pool = ObjectPool::CreateInstance(tpl, 5);
    PoolableObject* taken = pool->GetObject();
    ASSERT_NE(taken, nullptr);
    pf::GameObject& go = taken->gameObject();
    EXPECT_EQ(go.tag(), c.tag);
    EXPECT_EQ(go.layer(), pf::Layers::NameToLayer("PickUp"));
    auto* p = go.GetComponent<PowerUp>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->POWERUPTYPE, c.type);
    auto* trigger = go.GetComponent<pf::Collider>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->isTrigger);
    EXPECT_EQ(pool->holder->name(), std::string(tpl->name()) + " (PowerUp) Pool");
}

INSTANTIATE_TEST_SUITE_P(Kinds, PickUpTemplate, testing::ValuesIn(kPickUpKinds),
                         [](const auto& param) { return std::string(param.param.tag); });

TEST_F(EnemyContent, EveryStageConfigurationIsPlayable) {
    for (int i = 0; i < 25; ++i) {
        // Pads to two digits: 7 gives Stage_07 and 24 gives Stage_24.
        const std::string path = "Configs/Stages/Stage_" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        auto stage = Load<StageConfig>(path);
        ASSERT_TRUE(stage) << path;
        EXPECT_GT(stage->TotalEnemyToSpawn, 0) << path;  // a stage of 0 could never be won
        EXPECT_GE(stage->NumberOfEnemiesToSpawn, 1) << path;
        // With an empty list the loop below would check nothing and the stage would pass.
        ASSERT_FALSE(stage->enemy.empty()) << path;
        for (const auto& t : stage->enemy) {
            ASSERT_TRUE(t) << path;
            EXPECT_NE(t->GetComponent<EnemyMovement>(), nullptr) << path;
        }
        if (stage->spawnMethod == Enums::SpawnMethod::Weight) {
            // Chances and enemies are matched by index, so the lists must be equally long. The
            // loop below compares neighbours: 20, 50, 100 passes, while 20, 20, 100 fails because
            // the second entry adds nothing.
            ASSERT_EQ(stage->EnemyChances.size(), stage->enemy.size()) << path;
            // Rising chances give every entry a share.
            for (size_t k = 1; k < stage->EnemyChances.size(); ++k)
                EXPECT_GT(stage->EnemyChances[k], stage->EnemyChances[k - 1]) << path;
        }
    }
}

TEST_F(EnemyContent, TheSpawnerPoolsTheResourceHolderTemplatesUnderTheirKinds) {
    auto& holder = engine.scene.CreateObject("ResourceManager").AddComponent<ResourceManager>();
    // The holder is filled before the spawner is created, because the spawner builds its pools
    // while it is being added. Templates pushed later would not be in the counts checked below.
    for (const EnemyKind& k : kEnemyKinds) holder.enemiesPrefab.push_back(Load<pf::Template>(k.prefab));
    for (const PickUpKind& k : kPickUpKinds) holder.powerUpPrefab.push_back(Load<pf::Template>(k.prefab));
    auto& spawner = engine.scene.CreateObject("EnemySpawner").AddComponent<EnemySpawner>();
    ASSERT_EQ(spawner.EnemyObjectPools.size(), kEnemyKinds.size());
    ASSERT_EQ(spawner.BuffObjectPools.size(), kPickUpKinds.size());
    for (const auto& [key, pool] : spawner.EnemyObjectPools) EXPECT_EQ(pool->allObjectPools.size(), 15u);
    for (const auto& [key, pool] : spawner.BuffObjectPools) EXPECT_EQ(pool->allObjectPools.size(), 5u);

    auto stage = std::make_shared<StageConfig>();
    // The stage lists its enemies in a different order from the holder. The expected types 2, 0, 1
    // therefore show that a type comes from the template's saved kind and not from its place in
    // the stage's list.
    stage->enemy = {holder.enemiesPrefab[2], holder.enemiesPrefab[0], holder.enemiesPrefab[1]};
    spawner.InitStage(stage);
    EXPECT_EQ(spawner.EnemyTypes, (std::vector<int>{2, 0, 1}));
}

// A player must tell a pick-up from an enemy at a glance, colour-blind or not: no pick-up is drawn with a
// mesh any enemy is drawn with (the shape alone tells them apart), and each solid part of it is far in colour
// from every enemy's body. Additive glows and the enemies' ice shells are light, not shape, and are left out.
TEST_F(EnemyContent, NoPickUpSharesAShapeOrAColourWithAnyEnemy) {
    // Instantiates the template and returns pointers to its renderers without the additive ones.
    // The objects stay in the engine's scene, so the pointers remain valid after the function
    // returns.
    const auto solids = [&](const char* path) {
        std::vector<pf::Renderer*> out;
        auto t = Load<pf::Template>(path);
        if (!t) return out;
        pf::GameObject& go = pf::Instantiate(*t);
        go.GetComponentsInChildren(out, true);
        std::erase_if(out, [](const pf::Renderer* r) { return r->material.shader == "Additive"; });
        return out;
    };
    std::set<pf::MeshKind> enemyMeshes;
    std::vector<pf::Color> bodies;
    for (const EnemyKind& k : kEnemyKinds)
        for (const pf::Renderer* r : solids(k.prefab)) {
            enemyMeshes.insert(r->mesh);
            if (r->gameObject().name() == "Body") bodies.push_back(r->material.color);
        }
    // The colour check depends on parts named "Body". If one were renamed, its colour would drop
    // out of the comparison unnoticed, so the count must match the number of kinds.
    ASSERT_EQ(bodies.size(), kEnemyKinds.size());
    for (const PickUpKind& k : kPickUpKinds) {
        const char* p = k.prefab;
        const std::vector<pf::Renderer*> parts = solids(p);
        // A pick-up without any solid part would skip the loop below and pass without being
        // compared.
        ASSERT_FALSE(parts.empty()) << p;
        for (const pf::Renderer* r : parts) {
            EXPECT_EQ(enemyMeshes.count(r->mesh), 0u)
                << p << " " << r->gameObject().name() << " has an enemy's shape";
            for (const pf::Color& b : bodies) {
                const pf::Color& c = r->material.color;
                // Straight-line distance between the two colours with channels from 0 to 1; alpha
                // is ignored. A difference of 0.3 in two channels gives about 0.42 and passes,
                // while 0.2 in all three gives about 0.35 and fails.
                const float distance = std::hypot(c.r - b.r, c.g - b.g, c.b - b.b);
                EXPECT_GT(distance, 0.4f)
                    << p << " " << r->gameObject().name() << " is coloured like an enemy";
            }
        }
    }
}

}  // namespace

namespace {

// Where a colour sits on the colour wheel [degrees], when it has a hue a player sees: saturated and not too
// dark (skin, white, black, greys and ink have none that counts).
std::optional<float> SeenHue(const pf::Color& c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    // The brightness test comes first, so black returns before the division by hi could divide by
    // zero. What gets past this line has hi above lo, so d below is greater than zero as well.
    if (hi < 0.3f || (hi - lo) / hi < 0.35f) return std::nullopt;
    const float d = hi - lo;
    // The strongest channel picks the part of the wheel: around 0 for red, 2 for green, 4 for
    // blue, in steps of 60 degrees. For 117, 68, 37 red leads, and (68 - 37) / 80 = 0.39 gives
    // about 23 degrees.
    float h = hi == c.r   ? std::fmod((c.g - c.b) / d, 6.f)
              : hi == c.g ? (c.b - c.r) / d + 2.f
                          : (c.r - c.g) / d + 4.f;
    h *= 60.f;
    // fmod keeps the sign, so a red with more blue than green comes out negative: full red with
    // half blue gives -30, which becomes 330.
    return h < 0 ? h + 360.f : h;
}
float HueApart(float a, float b) {
    // Takes the shorter way round the wheel: 350 and 10 differ by 340 one way and by 20 the other,
    // so the result is 20.
    const float d = std::fabs(a - b);
    return std::min(d, 360.f - d);
}
constexpr float kHueApart = 30.f;

}  // namespace

// The heroes must never read as an enemy from above at a phone's size: no solid part of either figure, no
// skin the shop sells and not the beam share a hue with any solid part of any enemy (within 30 degrees).
TEST_F(EnemyContent, NoHeroSkinOrBeamSharesAHueWithAnyEnemy) {
    // The old board's pair that read as one brown disc: the boy's hair and the chaser.
    ASSERT_TRUE(SeenHue({117 / 255.f, 68 / 255.f, 37 / 255.f, 1}) &&
                SeenHue({116 / 255.f, 76 / 255.f, 27 / 255.f, 1}));
    // Tries the measure on a known bad pair first: about 23 and 33 degrees are 10 apart, under the
    // limit. If this failed, the comparisons at the end would prove little.
    EXPECT_LT(HueApart(*SeenHue({117 / 255.f, 68 / 255.f, 37 / 255.f, 1}),
                       *SeenHue({116 / 255.f, 76 / 255.f, 27 / 255.f, 1})),
              kHueApart);
    // Keeps the source of each hue next to it, so a failure can name both parts that look alike.
    struct Seen {
        std::string what;
        float hue;
    };
    const auto solidHues = [&](const char* path, std::vector<Seen>& out) {
        auto t = Load<pf::Template>(path);
        // A failed ASSERT in here leaves the lambda and not the test, so the remaining templates
        // are still collected.
        ASSERT_TRUE(t) << path;
        pf::GameObject& go = pf::Instantiate(*t);
        std::vector<pf::Renderer*> parts;
        go.GetComponentsInChildren(parts, true);
        for (const pf::Renderer* r : parts) {
            // Lights, rings and shells (additive, unlit or see-through) are not the figure.
            if (r->material.shader == "Additive" || r->material.shader == "Unlit" ||
                r->material.color.a < 1.f)
                continue;
            // Parts without a hue that counts are left out, so a white or grey part cannot clash
            // with anything.
            if (auto h = SeenHue(r->material.color))
                out.push_back({std::string(path) + " " + r->gameObject().name(), *h});
        }
    };
    std::vector<Seen> enemies, heroes;
    for (const char* p :
         {"Prefabs/Enemies/Enemy_Normal", "Prefabs/Enemies/Enemy_Chase", "Prefabs/Enemies/Enemy_Random"})
        solidHues(p, enemies);
    // Guards against an empty or short list, with which the final loops would have little or
    // nothing to compare.
    ASSERT_GE(enemies.size(), 3u) << "every enemy has a colour of its own";
    for (const char* p : {"Prefabs/Characters/Boy", "Prefabs/Characters/Girl"}) solidHues(p, heroes);
    // Two characters, two parts and three skins give twelve materials, BoyHair0 to GirlBody2.
    for (const char* who : {"Boy", "Girl"})
        for (const char* part : {"Hair", "Body"})
            for (int i = 0; i < 3; ++i) {
                const std::string path = std::string("Materials/Skins/") + who + part + std::to_string(i);
                // Load has already reported a failure if the material is missing; the null check
                // only keeps the loop going to the next one.
                if (auto m = Load<pf::Material>(path))
                    if (auto h = SeenHue(m->color)) heroes.push_back({path, *h});
            }
    for (int i = 0; i < 3; ++i)
        if (auto m = Load<pf::Material>("Materials/Skins/Weapon" + std::to_string(i)))
            if (auto h = SeenHue(m->color)) heroes.push_back({"Weapon" + std::to_string(i), *h});
    {
        auto laser = Load<pf::Template>("Prefabs/Characters/Laser");
        ASSERT_TRUE(laser);
        // The beam's colour is taken from its line renderer's material. Unlike a skin it must have
        // a hue that counts, or the test stops, because a beam left out of the list would pass
        // unchecked.
        const pf::LineRenderer* line = pf::Instantiate(*laser).GetComponent<pf::LineRenderer>();
        ASSERT_NE(line, nullptr);
        auto h = SeenHue(line->material.color);
        ASSERT_TRUE(h) << "the beam has a colour of its own";
        heroes.push_back({"the beam", *h});
    }
    // Compares each hero colour with each enemy colour. Exactly 30 degrees apart still passes.
    for (const Seen& h : heroes)
        for (const Seen& e : enemies)
            EXPECT_GE(HueApart(h.hue, e.hue), kHueApart)
                << h.what << " (" << h.hue << " degrees) looks like " << e.what << " (" << e.hue << ")";
}
