/*
 * Fills a scene with objects and components; nothing is drawn here, the renderer reads the
 * components later. BuildNamedScene picks a builder by name, and the builders compose the picture
 * from small helpers that end in AddPrimitive, which makes one object with one renderer. Movement
 * comes from four small components that work from the game clock once the scene runs. Each of them
 * sets moments in its constructor to match the per-frame method it overrides, so a change of
 * method needs a change there.
 */
#include "app/draw/showcase.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/camera.h"
#include "platform/render.h"
#include "platform/time.h"

namespace app {

namespace {

using pf::Color;
using pf::MeshKind;
using pf::Vec3;

// Turns its object about its own y axis.
class Spin final : public pf::Component {
public:
    explicit Spin(float degreesPerSecond) : speed_(degreesPerSecond) { moments = kUpdate; }
    // Scaling by the frame's length makes the speed independent of the frame rate: 25 degrees per
    // second over a 0.02 s frame turns the object by 0.5 degrees.
    void Update() override { transform().Rotate({0, speed_ * pf::Time::DeltaTime(), 0}); }

private:
    float speed_;
};

// Bobs its object up and down around where it started.
class Bob final : public pf::Component {
public:
    Bob(float height, float period) : height_(height), period_(period) { moments = kUpdate; }
    // The rest position is taken once, and Update writes base plus offset, so the bobbing does not
    // add up over time. Any other change to the local position after this is overwritten.
    void Start() override { base_ = transform().localPosition(); }
    void Update() override {
        // Taken from total game time rather than summed per frame, so it cannot drift. With period
        // 1.6, time 0.4 is a quarter turn and gives the highest point. The period is a divisor and
        // must not be zero.
        const float phase = float(pf::Time::GameTime()) / period_ * 6.2831853f;
        transform().SetLocalPosition(base_ + Vec3(0, height_ * std::sin(phase), 0));
    }

private:
    float height_, period_;
    Vec3 base_{0};
};

// Burns every renderer below its object away and back, as an enemy's death does.
class DissolveCycle final : public pf::Component {
public:
    DissolveCycle(float period, float offset) : period_(period), offset_(offset) { moments = kUpdate; }
    void Start() override {
        std::vector<pf::Renderer*> found;
        gameObject().GetComponentsInChildren(found);
        // Kept as references that test false once their renderer is destroyed, which Update
        // checks. Renderers added below the object after this point are not found.
        renderers_.assign(found.begin(), found.end());
    }
    void Update() override {
        const float t = std::fmod(float(pf::Time::GameTime()) / period_ + offset_, 1.f);
        // t runs from 0 to 1 each cycle. At 0.7 the value is (0.7 - 0.5) * 2.5 = 0.5, and it
        // reaches 1 at 0.9. With a period of 4 s that means 2 s intact, 1.6 s burning and 0.4 s
        // gone.
        const float v = t < 0.5f ? 0.f : std::min(1.f, (t - 0.5f) * 2.5f);  // intact, then burning
        for (const pf::Ref<pf::Renderer>& r : renderers_)
            if (r) r->flags.dissolve = v;
    }

private:
    float period_, offset_;
    std::vector<pf::Ref<pf::Renderer>> renderers_;
};

// Keeps a beam drawn between two objects, its textures tiled once per unit of length.
class BeamLink final : public pf::Component {
public:
    BeamLink(pf::Transform& from, pf::Transform& to) : from_(from), to_(to) { moments = kLateUpdate; }
    void LateUpdate() override {
        auto* line = GetComponent<pf::LineRenderer>();
        // Either end may be destroyed while the beam lives; the line then keeps its last
        // positions.
        if (!line || !from_ || !to_) return;
        line->SetPosition(0, from_->position());
        line->SetPosition(1, to_->position());
        // The beam shader multiplies u by this scale. The showcase's muzzles are 3.4 apart, so the
        // textures repeat 3.4 times and keep their proportions however far the ends move.
        const float length = glm::length(to_->position() - from_->position());
        line->material.SetTextureScale("_MainTex", {length, 1});
        line->material.SetTextureScale("_Noise", {length, 1});
    }

private:
    pf::Ref<pf::Transform> from_, to_;
};

// Position and scale are local to the parent, or world values when there is none. The returned
// reference lets callers add components or set flags on the new object.
pf::Renderer& AddPrimitive(pf::Scene& scene, const char* name, MeshKind mesh, Vec3 position, Vec3 scale,
                           Color color, const char* shader = "Lit", pf::Transform* parent = nullptr) {
    pf::GameObject& go = scene.CreateObject(name, parent);
    go.transform().SetLocalPosition(position);
    go.transform().SetLocalScale(scale);
    auto& r = go.AddComponent<pf::Renderer>();
    r.mesh = mesh;
    r.material.shader = shader;
    r.material.name = name;
    r.material.color = color;
    return r;
}

void AddCamera(pf::Scene& scene, Vec3 position, Vec3 target) {
    pf::GameObject& go = scene.CreateObject("Main Camera");
    go.SetTag("MainCamera");
    // The position is set before LookAt, because the direction to the target depends on where the
    // camera stands.
    go.transform().SetPosition(position);
    go.transform().LookAt(target);
    auto& cam = go.AddComponent<pf::Camera>();
    cam.fieldOfView = 60.f;
    cam.backgroundColor = {0.52f, 0.72f, 0.93f, 1};
}

// A dark translucent disc on the ground: the cheap shadow that a small board needs.
void AddShadow(pf::Scene& scene, Vec3 at, float size) {
    // Ignores at.y and lifts the disc 0.01 above the ground plane at height 0, so the two surfaces
    // do not fight for the same depth.
    AddPrimitive(scene, "Shadow", MeshKind::Cylinder, Vec3(at.x, 0.01f, at.z), Vec3(size, 0.004f, size),
                 {0.05f, 0.10f, 0.05f, 0.26f}, "Unlit");
}

// Builds the figure from parts under one root and hands back the weapon's tip through `muzzle`,
// which the scene owns. The shadow is a separate object, not a child of the root.
void AddFigure(pf::Scene& scene, const char* name, Vec3 at, Color body, pf::Transform*& muzzle) {
    pf::GameObject& root = scene.CreateObject(name);
    root.transform().SetPosition(at);
    AddPrimitive(scene, "Body", MeshKind::Capsule, {0, 0.75f, 0}, {0.7f, 0.75f, 0.7f}, body, "Lit",
                 &root.transform());
    AddPrimitive(scene, "Head", MeshKind::Sphere, {0, 1.75f, 0}, Vec3(0.55f), {0.98f, 0.84f, 0.70f}, "Lit",
                 &root.transform());
    const float side = at.x < 0 ? 1.f : -1.f;  // the weapon points at the partner
    pf::Renderer& gun = AddPrimitive(scene, "Weapon", MeshKind::Box, {side * 0.45f, 0.95f, 0},
                                     {0.5f, 0.16f, 0.16f}, {0.25f, 0.25f, 0.3f}, "Lit", &root.transform());
    pf::GameObject& tip = scene.CreateObject("Muzzle", &gun.transform());
    // The offset is in the gun's scaled space: 0.5 times the gun's x scale of 0.5 puts the tip
    // 0.25 units from the gun's centre.
    tip.transform().SetLocalPosition({side * 0.5f, 0, 0});
    muzzle = &tip.transform();
    AddShadow(scene, at, 1.1f);
}

// Height stretches the tree upwards only: at 0.8 the trunk's centre is at 0.24 and the crown's at
// 0.84, while both widths stay the same.
void AddTree(pf::Scene& scene, Vec3 at, float height) {
    AddPrimitive(scene, "Trunk", MeshKind::Cylinder, at + Vec3(0, 0.3f * height, 0),
                 {0.25f, 0.3f * height, 0.25f}, {0.52f, 0.36f, 0.24f});
    AddPrimitive(scene, "Crown", MeshKind::Cone, at + Vec3(0, 1.05f * height, 0), {1.1f, 1.1f * height, 1.1f},
                 {0.22f, 0.56f, 0.32f});
    AddShadow(scene, at, 1.3f);
}

void AddEnemy(pf::Scene& scene, Vec3 at, float offset) {
    pf::GameObject& root = scene.CreateObject("Enemy");
    root.SetTag("Enemy");
    root.transform().SetPosition(at);
    const Color skin{0.56f, 0.36f, 0.86f};
    AddPrimitive(scene, "Body", MeshKind::Sphere, {0, 0.55f, 0}, {0.95f, 0.9f, 0.95f}, skin, "Dissolve",
                 &root.transform());
    AddPrimitive(scene, "Eye", MeshKind::Sphere, {0.17f, 0.75f, -0.38f}, Vec3(0.18f), {1, 1, 1}, "Dissolve",
                 &root.transform());
    AddPrimitive(scene, "Eye", MeshKind::Sphere, {-0.17f, 0.75f, -0.38f}, Vec3(0.18f), {1, 1, 1}, "Dissolve",
                 &root.transform());
    // Sits on the root so that it finds the body and both eyes below it. The shadow is outside the
    // root and does not burn away.
    root.AddComponent<DissolveCycle>(4.f, offset);
    AddShadow(scene, at, 1.0f);
}

}  // namespace

void BuildShowcase(pf::Scene& scene) {
    AddCamera(scene, {0, 9.5f, -8.f}, {0, 0.5f, 0.6f});

    AddPrimitive(scene, "Ground", MeshKind::Plane, {0, 0, 1}, {0.9f, 1, 1.5f}, {0.56f, 0.78f, 0.46f});
    AddPrimitive(scene, "Board edge", MeshKind::Box, {0, -0.26f, 1}, {9.4f, 0.5f, 15.4f},
                 {0.80f, 0.70f, 0.55f});

    // The centre of the view.
    pf::Renderer& box =
        AddPrimitive(scene, "Red box", MeshKind::Box, {0, 0.5f, 0}, Vec3(1), {0.90f, 0.12f, 0.12f});
    box.gameObject().AddComponent<Spin>(25.f);
    AddShadow(scene, {0, 0, 0}, 1.6f);

    pf::Transform* boyMuzzle = nullptr;
    pf::Transform* girlMuzzle = nullptr;
    AddFigure(scene, "Boy", {-2.4f, 0, 2.6f}, {0.26f, 0.50f, 0.95f}, boyMuzzle);
    AddFigure(scene, "Girl", {2.4f, 0, 2.6f}, {0.97f, 0.47f, 0.68f}, girlMuzzle);
    pf::GameObject& beam = scene.CreateObject("Laser");
    auto& line = beam.AddComponent<pf::LineRenderer>();
    line.material.shader = "Beam";
    line.material.color = {1.0f, 0.30f, 0.36f, 1};
    line.startWidth = line.endWidth = 0.3f;
    // Both pointers are filled by the AddFigure calls above, which must come first. The line has
    // no end points until this component writes them.
    beam.AddComponent<BeamLink>(*boyMuzzle, *girlMuzzle);

    AddEnemy(scene, {-1.6f, 0, -2.4f}, 0.f);
    // An offset of 0.45 puts this enemy 1.8 s ahead in the 4 s cycle, so the two do not burn
    // together.
    AddEnemy(scene, {2.0f, 0, 5.2f}, 0.45f);

    for (const Vec3& at : {Vec3(-3.4f, 0, 7.0f), Vec3(3.3f, 0, 7.6f)}) AddTree(scene, at, 1.f);
    for (const Vec3& at : {Vec3(-3.3f, 0, -2.2f), Vec3(3.4f, 0, -1.2f)}) AddTree(scene, at, 0.8f);

    // A pick-up: a glowing gem with sparkles, bobbing over its shadow.
    pf::GameObject& pickup = scene.CreateObject("Pickup");
    pickup.transform().SetPosition({1.7f, 0.7f, -1.6f});
    // Bob writes only the position and Spin only the rotation, so both can drive the same object.
    // Gem and glow follow as children, while the shadow added at the end stays on the ground.
    pickup.AddComponent<Bob>(0.15f, 1.6f);
    pickup.AddComponent<Spin>(90.f);
    AddPrimitive(scene, "Gem", MeshKind::Sphere, {0, 0, 0}, Vec3(0.45f), {1.0f, 0.82f, 0.25f}, "Lit",
                 &pickup.transform());
    AddPrimitive(scene, "Glow", MeshKind::Sphere, {0, 0, 0}, Vec3(0.8f), {0.35f, 0.25f, 0.05f}, "Additive",
                 &pickup.transform());
    auto& sparks = pickup.AddComponent<pf::ParticleSystem>();
    sparks.loop = true;
    sparks.duration = 1.f;
    sparks.rateOverTime = 16.f;
    sparks.startLifetime = 0.9f;
    sparks.startSpeed = 2.4f;
    sparks.startSize = 0.24f;
    sparks.spread = 0.6f;
    sparks.startColor = {1.0f, 0.85f, 0.4f, 1};
    sparks.endColor = {1.0f, 0.5f, 0.1f, 0};
    AddShadow(scene, {1.7f, 0, -1.6f}, 0.7f);
}

void BuildGrid(pf::Scene& scene, int count) {
    if (count < 1) count = 1;
    const int items = count - 1;  // the ground is one of them
    const int columns = 6;
    // Rounds up. A count of 20 leaves 19 items, which need (19 + 5) / 6 = 4 rows and a depth of
    // 4.8. A count of 1 gives no rows, and the max below keeps the depth at 0.
    const int rows = (items + columns - 1) / columns;
    const float spacing = 1.6f;
    const float depth = float(std::max(rows - 1, 0)) * spacing;
    AddCamera(scene, {0, 7.f + depth * 0.45f, -6.f - depth * 0.2f}, {0, 0, depth * 0.45f});
    AddPrimitive(scene, "Ground", MeshKind::Plane, {0, 0, depth * 0.5f},
                 {1.2f, 1, std::max(1.2f, depth / 8.f)}, {0.56f, 0.78f, 0.46f});

    const MeshKind kinds[] = {MeshKind::Box,      MeshKind::Sphere, MeshKind::Capsule,
                              MeshKind::Cylinder, MeshKind::Cone,   MeshKind::Quad};
    const char* shadersByRow[] = {"Lit", "Lit", "Dissolve", "Lit", "Unlit", "Additive"};
    const Color palette[] = {{0.90f, 0.12f, 0.12f}, {0.26f, 0.50f, 0.95f}, {0.97f, 0.47f, 0.68f},
                             {0.22f, 0.56f, 0.32f}, {1.0f, 0.82f, 0.25f},  {0.56f, 0.36f, 0.86f}};
    for (int i = 0; i < items; ++i) {
        const int row = i / columns, col = i % columns;
        // Centres the columns on x = 0: column 0 lies at -2.5 * 1.6 = -4 and column 5 at 4.
        const Vec3 at((float(col) - (columns - 1) * 0.5f) * spacing, 0.8f, float(row) * spacing);
        const char* shader = shadersByRow[row % 6];
        // With six columns, i % 6 is the column, so a column shares one mesh kind and a row one
        // shader. Adding the row shifts the colours, which would otherwise repeat straight down.
        Color c = palette[(i + row) % 6];
        if (std::string_view(shader) == "Additive") c = {c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, 1};
        pf::Renderer& r = AddPrimitive(scene, "Item", kinds[i % 6], at, Vec3(0.9f), c, shader);
        if (std::string_view(shader) == "Dissolve") r.flags.dissolve = 0.3f;
        r.gameObject().AddComponent<Spin>(40.f + float(i % 7) * 9.f);
    }
}

// `count` matters only to the grid, and `error` may be null. "empty" succeeds and adds nothing,
// not even a camera; an unknown name leaves the scene untouched.
bool BuildNamedScene(std::string_view name, int count, pf::Scene& scene, std::string* error) {
    if (name == "showcase") {
        BuildShowcase(scene);
    } else if (name == "grid") {
        BuildGrid(scene, count);
    } else if (name != "empty") {
        if (error) *error = "unknown scene '" + std::string(name) + "' (showcase, grid or empty)";
        return false;
    }
    return true;
}

}  // namespace app
