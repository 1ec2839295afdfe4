/*
 * Keeps the data a front end draws from: interned parameter names, a material's fixed-size arrays
 * of floats and textures, the play state of particle effects and the frame's list of meshes.
 * Components enter and leave the draw list through their enable and disable hooks. A refresh drops
 * dead entries, links meshes to their bodies again when the hierarchy or the list changed,
 * evaluates the poses and only then computes the matrices, which read both the links and the
 * poses.
 */
#include "platform/render.h"

#include <mutex>
#include <set>

#include "platform/assert.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace pf {

// The names are never freed, so a material still held while statics are torn down reads its names.
const std::string& ParamName::Empty() {
    static const std::string* empty = new std::string;
    return *empty;
}

// Points at the shared empty string first, so view() has something to read even when the name is
// empty and the body returns at once.
ParamName::ParamName(std::string_view n) : text_(&Empty()) {
    if (n.empty()) return;
    // Content may load on more than one thread; a name once kept is never moved or freed.
    static std::mutex lock;
    static auto* names = new std::set<std::string, std::less<>>;
    std::lock_guard<std::mutex> held(lock);
    // std::less<> compares a string_view directly, so a name already kept is found without
    // building a std::string. Lookup and insert share one lock, since an insert changes the tree
    // another thread may be searching.
    auto it = names->find(n);
    if (it == names->end()) it = names->emplace(n).first;
    text_ = &*it;
}

bool Material::HasFloat(std::string_view n) const {
    for (size_t i = 0; i < floatCount; ++i)
        if (floats[i].name == n) return true;
    return false;
}

float Material::GetFloat(std::string_view n) const {
    for (size_t i = 0; i < floatCount; ++i)
        if (floats[i].name == n) return floats[i].value;
    return 0.f;
}

void Material::SetFloat(std::string_view n, float value) {
    for (size_t i = 0; i < floatCount; ++i)
        if (floats[i].name == n) {
            floats[i].value = value;
            return;
        }
    PF_ASSERT(floatCount < kMaxFloats, "Material: too many float parameters");
    // A known name is still updated when the array is full, since the search comes first; past the
    // assertion, a ninth new name is left out.
    if (floatCount == kMaxFloats) return;
    floats[floatCount++] = {ParamName(n), value};
}

TextureSlot* Material::FindTexture(std::string_view n) {
    for (size_t i = 0; i < textureCount; ++i)
        if (textures[i].name == n) return &textures[i];
    return nullptr;
}

const TextureSlot* Material::FindTexture(std::string_view n) const {
    return const_cast<Material*>(this)->FindTexture(n);
}

TextureSlot& Material::Texture(std::string_view n) {
    if (TextureSlot* t = FindTexture(n)) return *t;
    PF_ASSERT(textureCount < kMaxTextures, "Material: too many textures");
    if (textureCount == kMaxTextures) return textures[kMaxTextures - 1];
    TextureSlot& t = textures[textureCount++];
    t = TextureSlot{};
    t.name = ParamName(n);
    return t;
}

Vec2 Material::GetTextureScale(std::string_view n) const {
    const TextureSlot* t = FindTexture(n);
    return t ? t->scale : Vec2(1, 1);
}
void Material::SetTextureScale(std::string_view n, Vec2 scale) {
    Texture(n).scale = scale;
}
Vec2 Material::GetTextureOffset(std::string_view n) const {
    const TextureSlot* t = FindTexture(n);
    return t ? t->offset : Vec2(0, 0);
}
void Material::SetTextureOffset(std::string_view n, Vec2 offset) {
    Texture(n).offset = offset;
}

void ParticleSystem::Play() {
    playing_ = true;
    time_ = 0;
    // Counts restarts, which isPlaying() cannot show when an effect is played again while still
    // running.
    ++plays_;
}

void ParticleSystem::Stop() {
    playing_ = false;
}

void Renderer::OnEnable() {
    DrawList::Enabled(*this);
}
void Renderer::OnDisable() {
    DrawList::Disabled(*this);
}
void LineRenderer::OnEnable() {
    DrawList::Enabled(*this);
}
void LineRenderer::OnDisable() {
    DrawList::Disabled(*this);
}
void ParticleSystem::OnEnable() {
    DrawList::Enabled(*this);
}
void ParticleSystem::OnDisable() {
    DrawList::Disabled(*this);
}

void DrawList::Relink() {
    for (RenderItem& item : items_) {
        Renderer* r = item.ref.Get();
        item.renderer = r;
        item.body = {};
        item.inInterface = false;
        if (!r) continue;
        // The walk starts at the renderer itself and keeps the first enabled animator. It goes on
        // past that animator to look for a RectTransform, which ends it, so an animator above the
        // RectTransform is not linked.
        for (const Transform* t = &r->transform(); t; t = t->parent()) {
            const GameObject& go = t->gameObject();
            if (!item.body)
                if (Animator* a = go.GetComponent<Animator>(); a && a->enabled()) item.body = *a;
            if (go.GetComponent<RectTransform>()) {
                item.inInterface = true;
                break;
            }
        }
    }
    linksStale_ = false;
    structureSeen_ = engine_.scene.structureStamp();
    ++relinks_;
}

void DrawList::EvaluatePoses(double now, bool withMotion) {
    for (const Ref<Animator>& a : animators_)
        if (Animator* animator = a.Get(); animator && animator->enabled())
            animator->EvaluatePose(now, withMotion);
}

void DrawList::Refresh(double now) {
    // Dead entries go first: the matrix loop below uses the renderer without a null check.
    std::erase_if(items_, [](const RenderItem& i) { return !i.ref; });
    if (linksStale_ || engine_.scene.structureStamp() != structureSeen_) Relink();
    EvaluatePoses(now, /*withMotion=*/true);
    for (RenderItem& item : items_) {
        Renderer* r = item.ref.Get();
        item.renderer = r;
        if (item.inInterface) continue;
        const Transform& t = r->transform();
        if (r->limb != Limb::None && t.parent()) {
            // A limb turns about its parent's origin: parent * swing * its own placement.
            const Animator* body = item.body.Get();
            // Rebuilds the limb's own placement so that the swing can go between it and the
            // parent. With no body, or while frozen, the swing is the identity.
            const Mat4 local = glm::translate(Mat4(1), t.localPosition()) *
                               glm::mat4_cast(t.localRotation()) * glm::scale(Mat4(1), t.localScale());
            item.model = t.parent()->localToWorldMatrix() *
                         (body && !r->flags.frozen ? LimbMotion(body->pose(), r->limb) : Mat4(1)) * local;
        } else {
            item.model = t.localToWorldMatrix();
        }
        if (r->flags.frozen) continue;
        // Multiplied on the left, so the body's motion moves the mesh in world space, after its
        // own placement.
        if (const Animator* body = item.body.Get()) item.model = body->worldMotion() * item.model;
    }
}

void ParticleSystem::Awake() {
    if (playOnAwake) Play();
}

// With the default duration 1 and startLifetime 0.6 a one-shot counts as playing until 1.6 s; a
// looping one runs until Stop(), which leaves the clock where it was.
void ParticleSystem::Update() {
    if (!playing_) return;
    time_ += unscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime();
    // A one-shot stops emitting after its cycle and is done once its last particle has lived.
    if (!loop && time_ >= duration + startLifetime) playing_ = false;
}

}  // namespace pf
