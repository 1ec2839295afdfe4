#pragma once
// Render data: what a renderer needs to draw, kept by the components that the game talks to. Headless runs
// keep and test the same data; the desktop front end draws it.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace pf {

class Texture;  // pixels, owned by the resource store

// A shader parameter's name ("_MainTex", "_DissolveValue1"), kept once for the whole process: every
// renderer holds a copy of its material, and a pointer is a quarter of a string's size and copies as one.
class ParamName {
public:
    ParamName() : text_(&Empty()) {}
    explicit ParamName(std::string_view n);
    std::string_view view() const { return *text_; }
    bool operator==(std::string_view n) const { return view() == n; }

private:
    static const std::string& Empty();
    const std::string* text_;
};

// A texture bound to a material slot, with its tiling.
struct TextureSlot {
    ParamName name;  // shader parameter, e.g. "_MainTex"
    std::shared_ptr<const Texture> texture;
    Vec2 scale{1, 1};
    Vec2 offset{0, 0};
};

// A material: colour, named float parameters and textures. Copied into each renderer (a renderer's own
// material), so changing one enemy's dissolve never touches another's.
class Material {
public:
    static constexpr size_t kMaxFloats = 8;
    static constexpr size_t kMaxTextures = 4;

    std::string name;
    std::string shader = "Lit";  // Lit, Unlit, Additive, Dissolve, Beam: tells the renderer how to draw
    Color color{1, 1, 1, 1};

    // Named float parameters ("_DissolveValue1", ...). Setting an unknown name adds it while room is left.
    bool HasFloat(std::string_view n) const;
    float GetFloat(std::string_view n) const;
    void SetFloat(std::string_view n, float value);
    // Texture scale by parameter name; an absent slot is created on set.
    Vec2 GetTextureScale(std::string_view n) const;
    void SetTextureScale(std::string_view n, Vec2 scale);
    Vec2 GetTextureOffset(std::string_view n) const;
    void SetTextureOffset(std::string_view n, Vec2 offset);
    TextureSlot* FindTexture(std::string_view n);
    const TextureSlot* FindTexture(std::string_view n) const;
    TextureSlot& Texture(std::string_view n);

    struct FloatParam {
        ParamName name;
        float value = 0;
    };
    std::array<FloatParam, kMaxFloats> floats{};
    size_t floatCount = 0;
    std::array<TextureSlot, kMaxTextures> textures{};
    size_t textureCount = 0;
};

// Mesh primitives the front end generates; templates name them.
enum class MeshKind : uint8_t { None, Box, Sphere, Capsule, Cylinder, Cone, Plane, Quad, Ring };

// How the game wants a mesh shown beyond its material, set by game code and only read by a renderer.
struct RenderFlags {
    bool frozen = false;  // held still in its body's pose and tinted icy (an enemy under a freeze)
    float dissolve = 0;   // 0 whole .. 1 gone, on a dissolving material (a dying enemy)
    bool veil = false;    // a see-through shell lit at its rim (the invulnerability aura)
};

// Draws a primitive mesh with its own material. Disabled renderers draw nothing.
class Renderer : public Component {
public:
    Renderer() { moments = 0; }
    MeshKind mesh = MeshKind::Box;
    Material material;
    bool castShadows = true;
    // A part of a figure that swings about its parent's origin with the body's clip (arms, legs, head).
    Limb limb = Limb::None;
    // Drawn through what hides it, as a flat silhouette (a character behind a block).
    bool seeThrough = false;
    RenderFlags flags;

    void OnEnable() override;
    void OnDisable() override;
};

// A two-point line drawn as a camera-facing strip (the beam). Its material holds "_MainTex" and "_Noise".
class LineRenderer final : public Component {
public:
    LineRenderer() { moments = 0; }
    std::array<Vec3, 2> positions{Vec3(0), Vec3(0, 0, 1)};  // world space
    float startWidth = 0.3f;
    float endWidth = 0.3f;
    Material material;
    void SetPosition(int index, const Vec3& p) { positions[size_t(index & 1)] = p; }
    Vec3 GetPosition(int index) const { return positions[size_t(index & 1)]; }

    void OnEnable() override;
    void OnDisable() override;
};

// A one-shot or looping particle effect. Headless, it keeps its play state and clock; the front end
// draws additive billboards from the emission settings.
class ParticleSystem final : public Component {
public:
    ParticleSystem() { moments = kUpdate; }
    static Material AdditiveMaterial() {
        Material m;
        m.name = "Particle";
        m.shader = "Additive";
        return m;
    }
    // Emission settings (authored).
    float duration = 1.f;  // seconds of one cycle
    bool loop = false;
    bool playOnAwake = true;
    float startLifetime = 0.6f;  // seconds each particle lives
    float startSpeed = 2.f;
    float startSize = 0.3f;
    float rateOverTime = 20.f;  // particles per second while emitting
    int burstCount = 0;         // particles emitted at once when play starts
    float spread = 1.f;         // 0 straight up .. 1 every direction
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    bool unscaledTime = false;
    // Pull towards -y on every particle [Units: units/s^2]; confetti falls, sparks (0) fly straight.
    float gravity = 0;
    // What the particles are drawn with; additive glow unless the template names another material.
    Material material = AdditiveMaterial();

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    // Seconds since Play (scaled or real per unscaledTime); the front end derives particles from it.
    float time() const { return time_; }
    int playCount() const { return plays_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    bool playing_ = false;
    float time_ = 0;
    int plays_ = 0;
};

// One mesh to draw, as the draw list keeps it: the renderer, the body whose pose moves it and where it is
// drawn this frame.
struct RenderItem {
    Renderer* renderer = nullptr;  // live while the item is listed
    Ref<Renderer> ref;
    Ref<Animator> body;        // the nearest enabled animator at or above the renderer, if any
    bool inInterface = false;  // under a canvas (a RectTransform at or above it): drawn by the interface
    Mat4 model{1};             // world matrix moved by the body's pose; the bare world matrix while frozen
};

// What the front end draws: the enabled renderers, lines, effects and animators (for their motion), kept by
// the components themselves as they are enabled and disabled, so drawing a frame never searches the scene.
// Lists keep the order components were enabled in.
//
// Once a frame (after the late updates) it evaluates every animator's pose and the drawing matrix of every
// renderer. Which body moves a renderer and whether it belongs to the interface are found by walking up the
// parents only when the hierarchy or the lists changed, not per frame.
class DrawList final : public Service {
public:
    // Room for the busiest board up front: enabling a component in play grows no list.
    explicit DrawList(Engine& engine) : engine_(engine) {
        items_.reserve(1024);
        lines_.reserve(64);
        particles_.reserve(512);
        animators_.reserve(256);
        cameras_.reserve(8);
        engine.Subscribe(Stage::AfterLate, *this);
    }
    void Step(Stage) override { EvaluatePoses(Time::UnscaledTime(), /*withMotion=*/false); }

    // The current engine's list, or nullptr while nothing drawable has been enabled in it.
    static DrawList* Find() { return Engine::HasCurrent() ? Engine::Current().Find<DrawList>() : nullptr; }

    // Evaluates every enabled animator's pose at real time `now` [s], the motion only `withMotion`. The
    // engine does it each frame after the late updates (without the motion), so a headless run sees the
    // poses a window would draw.
    void EvaluatePoses(double now, bool withMotion);
    // The poses, and the render list brought up to date for drawing: the links where the hierarchy changed,
    // every item's drawing matrix. A front end calls it before it draws. Allocates nothing in steady play.
    void Refresh(double now);
    // The render list as of the last Refresh (live renderers only; an interface item's matrix is left to
    // the interface's own drawing).
    const std::vector<RenderItem>& Items() const { return items_; }
    // How many times the bodies and interface links were found again (a hierarchy or list change).
    int relinkCount() const { return relinks_; }

    // The live entries into `out` (cleared first; nothing is allocated once it has grown).
    void Renderers(std::vector<Renderer*>& out) const {
        out.clear();
        for (const RenderItem& i : items_)
            if (Renderer* r = i.ref.Get()) out.push_back(r);
    }
    void Lines(std::vector<LineRenderer*>& out) const { Collect(lines_, out); }
    void Particles(std::vector<ParticleSystem*>& out) const { Collect(particles_, out); }
    void Animators(std::vector<Animator*>& out) const { Collect(animators_, out); }
    const std::vector<Ref<Animator>>& AnimatorRefs() const { return animators_; }
    void Cameras(std::vector<Camera*>& out) const { Collect(cameras_, out); }
    // The camera whose view is shown: of the enabled cameras on active objects the one of highest depth, the
    // later enabled on a tie (see Camera::depth); nullptr when there is none.
    Camera* ViewCamera() const {
        Camera* best = nullptr;
        for (const Ref<Camera>& r : cameras_)
            if (Camera* c = r.Get();
                c && c->isActiveAndEnabled() && (best == nullptr || c->depth >= best->depth))
                best = c;
        return best;
    }

    // Called by the components.
    static void Enabled(Renderer& c) {
        DrawList& d = Get();
        d.RemoveItem(c);
        RenderItem item;
        item.renderer = &c;
        item.ref = c;
        d.items_.push_back(item);
        d.linksStale_ = true;
    }
    static void Enabled(LineRenderer& c) { Add(Get().lines_, c); }
    static void Enabled(ParticleSystem& c) { Add(Get().particles_, c); }
    // Returns how many animators were enabled before in this engine: a number that is the same on every
    // run of the same game, unlike object ids, for spreading a crowd's cycles.
    static uint32_t Enabled(Animator& c) {
        DrawList& d = Get();
        Add(d.animators_, c);
        d.linksStale_ = true;
        return d.animatorsEnabled_++;
    }
    static void Enabled(Camera& c) { Add(Get().cameras_, c); }
    static void Disabled(const Renderer& c) {
        if (DrawList* d = Find()) d->RemoveItem(c);
    }
    static void Disabled(const LineRenderer& c) {
        if (DrawList* d = Find()) Remove(d->lines_, c);
    }
    static void Disabled(const ParticleSystem& c) {
        if (DrawList* d = Find()) Remove(d->particles_, c);
    }
    static void Disabled(const Animator& c) {
        if (DrawList* d = Find()) {
            Remove(d->animators_, c);
            d->linksStale_ = true;
        }
    }
    static void Disabled(const Camera& c) {
        if (DrawList* d = Find()) Remove(d->cameras_, c);
    }

private:
    static DrawList& Get() { return Engine::Current().Get<DrawList>(); }
    template <class T>
    static void Add(std::vector<Ref<T>>& list, T& c) {
        Remove(list, c);
        list.push_back(c);
    }
    template <class T>
    static void Remove(std::vector<Ref<T>>& list, const T& c) {
        std::erase_if(list, [&](const Ref<T>& r) { return !r || r.Id() == c.Id(); });
    }
    template <class T>
    static void Collect(const std::vector<Ref<T>>& list, std::vector<T*>& out) {
        out.clear();
        for (const Ref<T>& r : list)
            if (T* c = r.Get()) out.push_back(c);
    }
    void RemoveItem(const Renderer& c) {
        std::erase_if(items_, [&](const RenderItem& i) { return !i.ref || i.ref.Id() == c.Id(); });
    }
    void Relink();

    Engine& engine_;
    std::vector<RenderItem> items_;
    bool linksStale_ = true;
    uint32_t animatorsEnabled_ = 0;
    int relinks_ = 0;
    uint64_t structureSeen_ = 0;
    std::vector<Ref<LineRenderer>> lines_;
    std::vector<Ref<ParticleSystem>> particles_;
    std::vector<Ref<Animator>> animators_;
    std::vector<Ref<Camera>> cameras_;
};

}  // namespace pf
