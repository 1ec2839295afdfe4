#include "platform/scene.h"

#include <algorithm>
#include <bit>

#include "platform/assert.h"
#include "platform/log.h"
#include "platform/routine.h"
#include "platform/sanitizer.h"

namespace pf {

namespace {
// Marks a walk of the scene's lists for its whole extent, returns included.
class Walk {
public:
    explicit Walk(Scene& scene) : scene_(scene) { scene_.BeginWalk(); }
    ~Walk() { scene_.EndWalk(); }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

private:
    Scene& scene_;
};
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Object table

std::vector<ObjectTable::Slot>& ObjectTable::Slots() {
    // Slot 0 is the null id. Never destroyed: an object held by a static (a cached template's prototypes in
    // a tool's store, say) unregisters during exit, after statics made before the table's first use are gone.
    static auto* slots = new std::vector<Slot>(1);
    return *slots;
}
uint32_t& ObjectTable::FreeHead() {
    static uint32_t head = 0;
    return head;
}
size_t& ObjectTable::Live() {
    static size_t live = 0;
    return live;
}

ObjectId ObjectTable::Register(Object* object) {
    auto& slots = Slots();
    uint32_t index = FreeHead();
    if (index != 0) {
        FreeHead() = slots[index].nextFree;
    } else {
        index = uint32_t(slots.size());
        slots.push_back({});
    }
    slots[index].object = object;
    ++Live();
    return {index, slots[index].generation};
}

// Object storage: classes of 16 bytes up to 4 KiB. The sanitizer build uses the heap directly, so a use
// after destruction is still caught there.
namespace {
constexpr bool kPoolObjects = !kAddressSanitizer;
constexpr std::size_t kObjectGrain = 16;
constexpr std::size_t kObjectClasses = 256;  // up to 4 KiB
struct FreeObject {
    FreeObject* next;
};
FreeObject* gFreeObjects[kObjectClasses] = {};
}  // namespace

void* Object::operator new(std::size_t size) {
    const std::size_t c = (size + kObjectGrain - 1) / kObjectGrain;
    if (!kPoolObjects || c >= kObjectClasses) return ::operator new(size);
    if (FreeObject* n = gFreeObjects[c]) {
        gFreeObjects[c] = n->next;
        return n;
    }
    const std::size_t rounded = kObjectGrain * c;
    return ::operator new(rounded);
}

void Object::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    const std::size_t c = (size + kObjectGrain - 1) / kObjectGrain;
    if (!kPoolObjects || c >= kObjectClasses) {
        ::operator delete(p);
        return;
    }
    auto* n = static_cast<FreeObject*>(p);
    n->next = gFreeObjects[c];
    gFreeObjects[c] = n;
}

void ObjectTable::Unregister(ObjectId id) {
    auto& slots = Slots();
    if (id.index == 0 || id.index >= slots.size() || slots[id.index].generation != id.generation) return;
    Slot& s = slots[id.index];
    s.object = nullptr;
    // Generation 0 is skipped so a zeroed id never matches a live slot.
    if (++s.generation == 0) s.generation = 1;
    s.nextFree = FreeHead();
    FreeHead() = id.index;
    --Live();
}

size_t ObjectTable::LiveCount() {
    return Live();
}

// ---------------------------------------------------------------------------------------------------------
// Component

Component::~Component() = default;

Transform& Component::transform() const {
    return *owner_->transform_;
}
const std::string& Component::name() const {
    return owner_->name();
}
bool Component::CompareTag(std::string_view tag) const {
    return owner_->CompareTag(tag);
}
bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_->activeInHierarchy_ && !destroyQueued_;
}

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    if (!owner_->activeInHierarchy_ || !awakened_ || destroyQueued_) return;
    if (value && !enabledCalled_) {
        enabledCalled_ = true;
        ++owner_->scene_->enables_;
        OnEnable();
    } else if (!value && enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    RoutineScheduler* s = RoutineScheduler::Current();
    if (!s || !owner_->activeInHierarchy_ || destroyQueued_) return {};  // the routine's frame dies unrun
    return s->Start(*this, std::move(routine));
}

void Component::StopCoroutine(RoutineHandle handle) {
    if (RoutineScheduler* s = RoutineScheduler::Current()) s->Stop(handle);
}

void Component::StopAllCoroutines() {
    if (RoutineScheduler* s = RoutineScheduler::Current()) s->StopAll(*this);
}

// ---------------------------------------------------------------------------------------------------------
// Transform

int Transform::GetSiblingIndex() const {
    if (parent_) {
        const auto& list = parent_->children_;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == this) return int(i);
        return 0;
    }
    const auto& roots = gameObject().scene().roots_;
    for (size_t i = 0; i < roots.size(); ++i)
        if (roots[i] == &gameObject()) return int(i);
    return 0;
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(1 << 30);
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;  // root order carries no meaning here
    auto& c = parent_->children_;
    auto it = std::find(c.begin(), c.end(), this);
    if (it == c.end()) return;
    c.erase(it);
    index = std::clamp(index, 0, int(c.size()));
    c.insert(c.begin() + index, this);
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty() && at) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_)
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at == this ? nullptr : at);
}

void Transform::DetachFromParent() {
    Scene& scene = gameObject().scene();
    if (parent_) {
        auto& c = parent_->children_;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
        parent_ = nullptr;
        Touch();
    } else {
        auto& r = scene.roots_;
        r.erase(std::remove(r.begin(), r.end(), &gameObject()), r.end());
    }
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    PF_ASSERT(!newParent || &newParent->gameObject().scene() == &gameObject().scene(),
              "SetParent: a parent of another scene");
    if (newParent == parent_) return;
    for (Transform* p = newParent; p; p = p->parent_)
        if (p == this) {
            PF_ASSERT(false, "SetParent: a transform cannot become its own descendant");
            return;
        }
    const Vec3 pos = position();
    const Quat rot = rotation();
    const Vec3 scale = lossyScale();
    GameObject& moved = gameObject();
    Scene& scene = moved.scene();
    const bool intoDoomed = newParent && newParent->gameObject().destroyQueued_;
    if (moved.destroyQueued_ && !intoDoomed) {
        // Taken out of a tree queued for destruction: it was destroyed with that tree (lookups stopped
        // finding it then), so it stays queued as a tree of its own.
        auto& queue = scene.destroyQueue_;
        if (std::find(queue.begin(), queue.end(), &moved) == queue.end()) queue.push_back(&moved);
    }
    DetachFromParent();
    parent_ = newParent;
    ++scene.structure_;
    Touch();
    if (newParent)
        newParent->children_.push_back(this);
    else
        gameObject().scene().roots_.push_back(&gameObject());
    if (worldPositionStays) {
        SetPosition(pos);
        SetRotation(rot);
        const Vec3 ps = newParent ? newParent->lossyScale() : Vec3(1);
        localScale_ = {ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                       ps.z != 0 ? scale.z / ps.z : scale.z};
        Touch();
    }
    // Put under a tree queued for destruction, it goes with that tree.
    if (intoDoomed && !moved.destroyQueued_) scene.MarkDestroy(moved);
    GameObject& go = moved;
    const bool parentActive = newParent ? newParent->gameObject().activeInHierarchy_ : true;
    const bool was = go.activeInHierarchy_;
    go.UpdateActiveInHierarchy(parentActive);
    if (go.constructing_ == 0 && was != go.activeInHierarchy_) {
        if (go.activeInHierarchy_)
            go.Activate();
        else
            go.Deactivate();
    }
}

Mat4 Transform::localToWorldMatrix() const {
    Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1), localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Vec3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

namespace {
uint64_t gTransformClock = 0;
}  // namespace

void Transform::Touch() {
    stamp_ = ++gTransformClock;
}

void Transform::SetPosition(const Vec3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Touch();
}

Quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(const Quat& q) {
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    Touch();
}

Vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

// Point by point up the chain rather than through 4x4 matrices: the same map, at a fraction of the cost
// (every collider and agent asks for its world pose every step).
Vec3 Transform::TransformPoint(const Vec3& p) const {
    const Vec3 inParent = localPosition_ + localRotation_ * (localScale_ * p);
    return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
    const Vec3 inParent = parent_ ? parent_->InverseTransformPoint(p) : p;
    return (glm::inverse(localRotation_) * (inParent - localPosition_)) / localScale_;
}

void Transform::SetForward(const Vec3& dir) {
    LookAt(position() + dir);
}

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 f = target - position();
    if (glm::dot(f, f) < 1e-12f) return;
    f = glm::normalize(f);
    Vec3 r = glm::cross(worldUp, f);
    if (glm::dot(r, r) < 1e-12f) r = glm::cross(std::abs(f.y) < 0.9f ? kUp : kForward, f);
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    SetRotation(glm::quat_cast(glm::mat3(r, u, f)));
}

void Transform::Rotate(const Vec3& eulerDegrees) {
    SetLocalRotation(localRotation_ * QuatFromEuler(eulerDegrees));
}

// ---------------------------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

GameObject::~GameObject() {
    // Components die before the object that owns them; the transform last.
    while (!components_.empty()) components_.pop_back();
}

void GameObject::SetLayer(int layer) {
    PF_ASSERT(layer >= 0 && layer < 32, "layer must be in 0..31");
    if (layer >= 0 && layer < 32) layer_ = layer;
}

Component& GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    // Room for the transform and a few more at once, instead of growing one by one.
    if (components_.capacity() == 0) components_.reserve(4);
    components_.push_back(std::move(c));
    scene_->Register(raw);
    ++scene_->structure_;
    // A component added to an object queued for destruction goes with it, unfound meanwhile.
    if (destroyQueued_) raw->destroyQueued_ = true;
    if (activeInHierarchy_ && constructing_ == 0 && !destroyQueued_) {
        Walk walk(*scene_);
        raw->awakened_ = true;
        scene_->pendingStart_.push_back(raw);
        raw->Awake();
        if (raw->enabled_ && activeInHierarchy_ && !raw->enabledCalled_ && !raw->destroyQueued_) {
            raw->enabledCalled_ = true;
            ++scene_->enables_;
            raw->OnEnable();
        }
    }
    return *raw;
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    const bool active = activeSelf_ && parentActive;
    if (active != activeInHierarchy_) ++scene_->activity_;
    activeInHierarchy_ = active;
    for (Transform* child : transform_->children_)
        child->gameObject().UpdateActiveInHierarchy(activeInHierarchy_);
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    const bool parentActive =
        transform_->parent_ ? transform_->parent_->gameObject().activeInHierarchy_ : true;
    const bool was = activeInHierarchy_;
    UpdateActiveInHierarchy(parentActive);
    if (constructing_ > 0 || was == activeInHierarchy_) return;
    if (activeInHierarchy_)
        Activate();
    else
        Deactivate();
}

void GameObject::Activate() {
    if (!activeInHierarchy_ || destroyQueued_) return;
    Walk walk(*scene_);
    // Indexed loops: a moment may add components or children while we walk.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->destroyQueued_) continue;
        if (!c->awakened_) {
            c->awakened_ = true;
            scene_->pendingStart_.push_back(c);
            c->Awake();
        }
        if (!activeInHierarchy_) return;  // a moment deactivated us again
        if (c->enabled_ && !c->enabledCalled_) {
            c->enabledCalled_ = true;
            ++scene_->enables_;
            c->OnEnable();
        }
        if (!activeInHierarchy_) return;
    }
    for (size_t i = 0; i < transform_->children_.size(); ++i) {
        GameObject& child = transform_->children_[i]->gameObject();
        if (child.activeInHierarchy_) child.Activate();
    }
}

void GameObject::Deactivate() {
    Walk walk(*scene_);
    RoutineScheduler* routines = RoutineScheduler::Current();
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (routines) routines->StopAll(*c);
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
    }
    for (size_t i = 0; i < transform_->children_.size(); ++i) {
        GameObject& child = transform_->children_[i]->gameObject();
        if (!child.activeInHierarchy_) child.Deactivate();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Scene

namespace {
Scene* gCurrentScene = nullptr;
}

Scene::Scene() {
    gCurrentScene = this;
    // Room for a busy frame's destruction up front, so that play does not grow these lists.
    kept_.reserve(kMaxKept);
    keepCandidates_.reserve(64);
    keeping_.reserve(64);
    destroyQueue_.reserve(64);
    componentDestroyQueue_.reserve(64);
    flushObjects_.reserve(64);
    flushComponents_.reserve(64);
    walk_.reserve(256);
    pendingStart_.reserve(256);
    startBuffer_.reserve(256);
}

Scene::~Scene() {
    Clear();
    if (gCurrentScene == this) gCurrentScene = nullptr;
}

Scene& Scene::Current() {
    PF_ASSERT(gCurrentScene, "no scene: make a pf::Engine first");
    return *gCurrentScene;
}

void Scene::Register(Component* c) {
    components_.push_back(c);
    // Types say which moments they use in their constructors, so the lists can be made once, here.
    for (size_t m = 0; m < kMomentLists; ++m)
        if (c->moments & (1u << m)) byMoment_[m].push_back(c);
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    PF_ASSERT(!parent || &parent->gameObject().scene() == this, "a parent of another scene");
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name))));
    GameObject& go = *objects_.back();
    roots_.push_back(&go);
    go.transform_ = &go.AddComponent<Transform>();
    if (parent) go.transform_->SetParent(parent, false);
    return go;
}

GameObject& Scene::CreateObjectForConstruction(std::string name, Transform* parent) {
    GameObject& go = CreateObject(std::move(name));
    go.constructing_ = 1;
    if (parent) go.transform_->SetParent(parent, false);
    return go;
}

void Scene::Awaken(GameObject& root) {
    // Clear the construction mark on the whole tree first, so moments see a finished tree.
    const size_t first = walk_.size();
    walk_.push_back(&root);
    while (walk_.size() > first) {
        GameObject* go = walk_.back();
        walk_.pop_back();
        go->constructing_ = 0;
        for (Transform* c : go->transform_->children_) walk_.push_back(&c->gameObject());
    }
    const bool parentActive =
        root.transform_->parent_ ? root.transform_->parent_->gameObject().activeInHierarchy_ : true;
    root.UpdateActiveInHierarchy(parentActive);
    if (root.activeInHierarchy_) root.Activate();
}

void Scene::MarkDestroy(GameObject& go) {
    ++activity_;
    go.destroyQueued_ = true;
    for (auto& c : go.components_) c->destroyQueued_ = true;
    for (Transform* child : go.transform_->children_) MarkDestroy(child->gameObject());
}

void Scene::Destroy(GameObject& object) {
    PF_ASSERT(object.scene_ == this, "an object is destroyed by its own scene");
    if (object.destroyQueued_) return;
    // Moments are delivered at the flush; until then the tree is still there, but none of it is found: the
    // whole tree is marked now, so a lookup of a child answers as it will after the flush.
    destroyQueue_.push_back(&object);
    MarkDestroy(object);
}

void Scene::Destroy(Component& component) {
    if (component.destroyQueued_) return;
    if (&component == component.owner_->transform_) {
        PF_ASSERT(false, "a transform goes only with its object: destroy the object");
        return;
    }
    component.destroyQueued_ = true;
    ++activity_;
    componentDestroyQueue_.push_back(&component);
}

bool Scene::DestroyImmediate(GameObject& object) {
    if (walking()) {
        Log::Error("Scene: DestroyImmediate(\"" + object.name() +
                   "\") refused while a frame or a moment is running, since it would free objects still "
                   "being walked; use Destroy, which takes effect at the end of the frame");
        return false;
    }
    Walk walk(*this);  // the moments it delivers may not free the tree it is walking either
    DestroyTreeNow(object);
    FlushDestroyed();
    return true;
}

void Scene::DestroyTreeNow(GameObject& go) {
    // OnDisable top-down for what was enabled, then OnDestroy for what was awakened. The tree stays marked
    // throughout, so the moments do not find it either.
    const bool wasActive = go.activeInHierarchy_;
    go.activeSelf_ = false;
    go.UpdateActiveInHierarchy(false);
    if (wasActive) go.Deactivate();
    // The tree is gathered at the end of a kept list and walked by index: the moments below may destroy
    // more at once, which gathers after it and gives the room back.
    const size_t first = GatherTree(go);
    const size_t end = walk_.size();
    RoutineScheduler* routines = RoutineScheduler::Current();
    for (size_t n = first; n < end; ++n) {
        GameObject* node = walk_[n];
        if (node->origin_ && node->originNode_ == 0) keepCandidates_.push_back(node);
        for (size_t i = 0; i < node->components_.size(); ++i) {
            Component* c = node->components_[i].get();
            if (routines) routines->StopAll(*c);
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
            if (c->awakened_) {
                c->awakened_ = false;
                c->OnDestroy();
            }
        }
    }
    walk_.resize(first);
    MarkDestroy(go);
    go.transform_->DetachFromParent();
    anyDestroyed_ = true;
}

void Scene::FlushDestroyed() {
    Walk walk(*this);
    // Moments may destroy more; loop until the queues stay empty.
    // Swapped with kept buffers, so neither the queues nor these lose their capacity; a flush inside a
    // flush (DestroyImmediate from OnDestroy) works on its own.
    std::vector<Component*> nestedComponents;
    std::vector<GameObject*> nestedObjects;
    const bool nested = flushing_;
    flushing_ = true;
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        ++activity_;  // what is freed below may be in someone's list
        std::vector<Component*>& comps = nested ? nestedComponents : flushComponents_;
        comps.swap(componentDestroyQueue_);
        for (Component* c : comps) {
            if (c->owner_->destroyQueued_) continue;  // goes with its object below
            if (RoutineScheduler* routines = RoutineScheduler::Current()) routines->StopAll(*c);
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
            if (c->awakened_) {
                c->awakened_ = false;
                c->OnDestroy();
            }
            anyDestroyed_ = true;
        }
        comps.clear();
        std::vector<GameObject*>& objs = nested ? nestedObjects : flushObjects_;
        objs.swap(destroyQueue_);
        for (GameObject* go : objs) DestroyTreeNow(*go);
        objs.clear();
    }
    flushing_ = nested;
    if (!anyDestroyed_) return;
    anyDestroyed_ = false;
    ++activity_;

    // Compact the lists, then free. Component pointers stay valid until the objects are released.
    auto dead = [](Component* c) { return c->destroyQueued_; };
    components_.erase(std::remove_if(components_.begin(), components_.end(), dead), components_.end());
    for (auto& list : byMoment_) list.erase(std::remove_if(list.begin(), list.end(), dead), list.end());
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), dead),
                        pendingStart_.end());
    for (auto& o : objects_) {
        if (o->destroyQueued_) continue;
        auto& cs = o->components_;
        cs.erase(std::remove_if(cs.begin(), cs.end(), [](const auto& c) { return c->destroyQueued_; }),
                 cs.end());
    }
    roots_.erase(
        std::remove_if(roots_.begin(), roots_.end(), [](GameObject* g) { return g->destroyQueued_; }),
        roots_.end());

    // Whole template instances of their template's shape are kept rather than freed: the next instance
    // of the template is built into them, which reaches the heap neither for the objects nor for their
    // lists. Every reference to them reads empty from now on all the same (they leave the object table).
    keeping_.clear();
    for (GameObject* root : keepCandidates_) {
        if (root->kept_ || kept_.size() + keeping_.size() >= kMaxKept || !ShapeKept(*root)) continue;
        const size_t first = GatherTree(*root);
        for (size_t i = first; i < walk_.size(); ++i) walk_[i]->kept_ = true;
        walk_.resize(first);
        // Its parent, if any, is being freed (or was left at DetachFromParent).
        root->transform_->parent_ = nullptr;
        keeping_.push_back(root);
    }
    keepCandidates_.clear();
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [](std::unique_ptr<GameObject>& g) {
                                      if (!g->destroyQueued_) return false;
                                      if (g->kept_) (void)g.release();  // owned by kept_ from here on
                                      return true;
                                  }),
                   objects_.end());
    for (GameObject* root : keeping_) {
        const size_t first = GatherTree(*root);
        for (size_t i = first; i < walk_.size(); ++i) {
            GameObject* go = walk_[i];
            // The moments were delivered; the components go now, as at a free. The transform stays.
            while (go->components_.size() > 1) go->components_.pop_back();
            static_cast<Object*>(go)->Retire();
            static_cast<Object*>(go->transform_)->Retire();
        }
        walk_.resize(first);
        kept_.push_back({root->origin_, root});
    }
    keeping_.clear();
}

bool Scene::ShapeKept(const GameObject& root) {
    // Depth first, children in order, the objects must be the template's own in its order, and all of them.
    const size_t first = walk_.size();
    walk_.push_back(const_cast<GameObject*>(&root));
    uint32_t k = 0;
    bool same = true;
    while (walk_.size() > first) {
        GameObject* go = walk_.back();
        walk_.pop_back();
        if (go->origin_ != root.origin_ || go->originNode_ != k || go->kept_ || !go->destroyQueued_ ||
            go->components_.empty() || go->components_[0].get() != go->transform_) {
            same = false;
            break;
        }
        ++k;
        const auto& children = go->transform_->children_;
        for (size_t i = children.size(); i-- > 0;) walk_.push_back(&children[i]->gameObject());
    }
    walk_.resize(first);
    return same && k == root.originCount_;
}

size_t Scene::keptCount(uint64_t origin) const {
    size_t n = 0;
    for (const Kept& k : kept_) n += k.origin == origin ? 1 : 0;
    return n;
}

GameObject* Scene::TakeKept(uint64_t origin) {
    for (size_t i = kept_.size(); i-- > 0;)
        if (kept_[i].origin == origin) {
            GameObject* root = kept_[i].root;
            kept_[i] = kept_.back();
            kept_.pop_back();
            return root;
        }
    return nullptr;
}

void Scene::Revive(GameObject& go) {
    static_cast<Object&>(go).Renew();
    Transform& t = *go.transform_;
    static_cast<Object&>(t).Renew();
    go.kept_ = false;
    go.destroyQueued_ = false;
    go.activeSelf_ = true;
    go.activeInHierarchy_ = true;
    ++activity_;
    go.constructing_ = 1;
    go.layer_ = 0;
    go.hideFlags = kHideNone;
    go.dontDestroyOnLoad = false;
    t.enabled_ = true;
    t.awakened_ = false;
    t.started_ = false;
    t.enabledCalled_ = false;
    t.destroyQueued_ = false;
    t.localPosition_ = Vec3(0);
    t.localRotation_ = Quat(1, 0, 0, 0);
    t.localScale_ = Vec3(1);
    t.Touch();
    objects_.push_back(std::unique_ptr<GameObject>(&go));
    if (!t.parent_) roots_.push_back(&go);
    Register(&t);
}

size_t Scene::GatherTree(GameObject& root) {
    const size_t first = walk_.size();
    walk_.push_back(&root);
    for (size_t i = first; i < walk_.size(); ++i)
        for (Transform* c : walk_[i]->transform_->children_) walk_.push_back(&c->gameObject());
    return first;
}

void Scene::FreeKeptTree(GameObject* root) {
    const size_t first = GatherTree(*root);
    for (size_t i = first; i < walk_.size(); ++i) delete walk_[i];
    walk_.resize(first);
}

void Scene::FreeKept() {
    for (const Kept& k : kept_) FreeKeptTree(k.root);
    kept_.clear();
}

void Scene::ForgetKept(uint64_t origin) {
    Scene* scene = gCurrentScene;
    if (!scene) return;
    auto& kept = scene->kept_;
    for (size_t i = kept.size(); i-- > 0;)
        if (kept[i].origin == origin) {
            GameObject* root = kept[i].root;
            kept[i] = kept.back();
            kept.pop_back();
            scene->FreeKeptTree(root);
        }
}

void Scene::UnloadAll() {
    const std::vector<GameObject*> roots = roots_;
    for (GameObject* go : roots)
        if (!go->dontDestroyOnLoad) Destroy(*go);
}

void Scene::Clear() {
    while (!roots_.empty()) {
        const std::vector<GameObject*> roots = roots_;
        for (GameObject* go : roots) Destroy(*go);
        FlushDestroyed();
    }
    pendingStart_.clear();
    FreeKept();
}

void Scene::RunStarts() {
    if (pendingStart_.empty()) return;
    // A component can only become startable through an enable moment, so while none was delivered and
    // nothing new awoke, the ones left waiting (pooled objects put away, hidden screens) need no look.
    if (pendingStart_.size() == waitingStarts_ && enables_ == enablesSeen_) return;
    enablesSeen_ = enables_;
    Walk walk(*this);
    startBuffer_.clear();
    startBuffer_.swap(pendingStart_);
    for (size_t i = 0; i < startBuffer_.size(); ++i) {
        Component* c = startBuffer_[i];
        if (c->started_ || c->destroyQueued_) continue;
        if (!c->isActiveAndEnabled()) {
            pendingStart_.push_back(c);  // starts on the first frame it is active and enabled
            continue;
        }
        c->started_ = true;
        c->Start();
    }
    startBuffer_.clear();
    waitingStarts_ = pendingStart_.size();
}

template <class Fn>
void Scene::ForEachLive(uint8_t moment, Fn&& fn) {
    // Components made during this pass wait for the next frame (they have not started yet). Only those
    // that use the moment are walked, in creation order as in the whole list.
    Walk walk(*this);
    const std::vector<Component*>& list = byMoment_[size_t(std::countr_zero(unsigned(moment)))];
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c->started_ && c->isActiveAndEnabled()) fn(*c);
    }
}

void Scene::RunFixedUpdate() {
    ForEachLive(Component::kFixedUpdate, [](Component& c) { c.FixedUpdate(); });
}
void Scene::RunUpdate() {
    ForEachLive(Component::kUpdate, [](Component& c) { c.Update(); });
}
void Scene::RunLateUpdate() {
    ForEachLive(Component::kLateUpdate, [](Component& c) { c.LateUpdate(); });
}

GameObject* Scene::Find(std::string_view name) const {
    for (auto& o : objects_)
        if (!o->destroyQueued_ && o->activeInHierarchy_ && o->name_ == name) return o.get();
    return nullptr;
}

}  // namespace pf
