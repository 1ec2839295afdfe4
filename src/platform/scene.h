#pragma once
// Scene objects, transforms and components.
//
// Lifecycle moments, in the order the engine calls them (the one place this order is written down):
//   Awake        once, when the component first exists on an object that is active in the hierarchy
//                (at AddComponent / instantiation, or at the object's first activation).
//   OnEnable     right after Awake, and whenever the component becomes enabled and active again.
//   Start        once, before the component's first Update, on the first frame it is active and enabled.
//   FixedUpdate  once per physics step, before the physics world steps.
//   OnTriggerEnter  after a physics step, once per contact start, on both objects' components.
//   Update       every frame.
//   LateUpdate   every frame, after every Update, the routines and the tweens.
//   OnDisable    when the component is disabled, or its object leaves the active hierarchy, or before OnDestroy.
//   OnDestroy    once, when the object (or the component) is destroyed at the end of the frame; only for
//                components that were awakened.
// Activation goes parent first (enable top-down); deactivation likewise visits the parent first.
// Destroy marks the object and its whole tree at once: from that call on no lookup (Find, FindObjectOfType,
// GetComponent...) finds any of it and IsDestroyQueued is true throughout. The moments and the free wait for
// the end of the frame; from then on every Ref to the objects or their components is empty.
//
// Units: positions in metres (world units), angles in degrees, scales as factors. Pointers and references
// handed out (gameObject(), transform(), GetComponent, Find) are valid until the end of the frame in which
// their object is destroyed; keep a Ref<T> to hold on across frames.
// DestroyImmediate frees at once, so it is refused (logged, nothing destroyed) while the engine runs a frame
// or the scene delivers moments: the walk in progress still reads what it would free. Use Destroy there.
// Services sharing a stage, and where each stage falls in the frame, are listed in platform/engine.h.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace pf {

class GameObject;
class Transform;
class Collider;
class Scene;

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const std::string& name() const;
    bool CompareTag(std::string_view tag) const;

    // Enabled flag of the component itself. A change calls OnEnable / OnDisable when the object is active.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;
    // Destroy was called on the component, its object or an object above it; it goes at the end of the frame.
    bool IsDestroyQueued() const { return destroyQueued_; }
    // Added to an object: made components are not in the scene until then (a template's defaults never are).
    bool attached() const { return owner_ != nullptr; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

    // Routines. The first step runs inside this call. On an inactive object nothing runs and the handle is empty.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();

    // Lifecycle moments (see the header comment for their order).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Which moments this type uses (bits of Moments); the scene only calls into components that ask. Set in
    // constructors, never changed after the component is added.
    enum Moments : uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4 };
    uint8_t moments = kFixedUpdate | kUpdate | kLateUpdate;

private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_ = nullptr;  // the owner outlives its components
    bool enabled_ = true;
    bool awakened_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet
    bool destroyQueued_ = false;
};

class Transform final : public Component {
public:
    Transform() { moments = 0; }

    Transform* parent() const { return parent_; }
    // Reparent; with worldPositionStays the world pose is kept, else the local values are kept. [Limit: a
    // parent of the same scene, not this transform or one below it] Under a tree queued for destruction the
    // object goes with it; taken out of one, it still goes at the flush.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return int(children_.size()); }
    Transform* GetChild(int index) const { return children_[size_t(index)]; }  // [Limit: 0..childCount()-1]
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetAsLastSibling();
    void SetSiblingIndex(int index);
    // Child by name, or by "a/b/c" path below this transform; nullptr when absent.
    Transform* Find(std::string_view path) const;

    // The pose relative to the parent. [Units: m; rotations unit quaternions (normalised when set); scale
    // factors, 0 allowed (a collider under it shrinks to its 1 mm floor)]
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vec3& p) {
        localPosition_ = p;
        Touch();
    }
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quat& q) {
        localRotation_ = glm::normalize(q);
        Touch();
    }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(const Vec3& s) {
        localScale_ = s;
        Touch();
    }
    // Euler angles in degrees, each in [0, 360).
    Vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
    void SetLocalEulerAngles(const Vec3& e) {
        localRotation_ = QuatFromEuler(e);
        Touch();
    }
    // When this transform or one above it last changed (a placement or a reparenting), on one clock that
    // only goes up: a system that kept the stamp of its last look knows without any maths whether the
    // world pose may have moved since.
    uint64_t changeStamp() const {
        uint64_t stamp = stamp_;
        for (const Transform* p = parent_; p; p = p->parent_)
            if (p->stamp_ > stamp) stamp = p->stamp_;
        return stamp;
    }

    // The world pose. [Units: m, degrees for Euler angles] lossyScale is the product of the scales above
    // (exact without rotated, non-uniform parents).
    Vec3 position() const;
    void SetPosition(const Vec3& p);
    Quat rotation() const;
    void SetRotation(const Quat& q);
    Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
    void SetEulerAngles(const Vec3& e) { SetRotation(QuatFromEuler(e)); }
    Vec3 lossyScale() const;

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    void SetForward(const Vec3& dir);

    // Turn so forward points at the target; `worldUp` picks the roll.
    void LookAt(const Vec3& target, const Vec3& worldUp = kUp);
    void Rotate(const Vec3& eulerDegrees);  // in local space
    void Translate(const Vec3& delta) { SetPosition(position() + delta); }

    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    Mat4 localToWorldMatrix() const;

private:
    friend class GameObject;
    friend class Scene;
    void DetachFromParent();
    Transform* parent_ = nullptr;  // kept in step with children_ by SetParent and destruction
    std::vector<Transform*> children_;
    Vec3 localPosition_{0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1};
    uint64_t stamp_ = 0;
    void Touch();
};

// Flags a tool would show; the engine only stores them.
enum HideFlags : uint32_t { kHideNone = 0, kHideInHierarchy = 1 };

class GameObject final : public Object {
public:
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    // [Limit: 0..31] see Layers for names and masks.
    int layer() const { return layer_; }
    void SetLayer(int layer);
    uint32_t hideFlags = kHideNone;  // bits of HideFlags
    bool dontDestroyOnLoad = false;  // UnloadAll leaves it (and the tree below it)

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Propagates enable/disable moments to every component below, parent first.
    void SetActive(bool value);

    Transform& transform() const { return *transform_; }
    Scene& scene() const { return *scene_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    // Adds an already made component (used by template instantiation).
    Component& AddComponent(std::unique_ptr<Component> c) { return Attach(std::move(c)); }

    // `c` as a T, or null. A final type is matched by its exact type, a compare of type identities, instead
    // of dynamic_cast's walk up the class tree (the layout asks every interface node for its rectangle every
    // frame). The identities are compared by address: the game is one image, where the linker keeps one
    // type_info per type, and type_info's own == falls back to comparing names for every other type met.
    template <class T>
    static T* As(Component* c) {
        if constexpr (std::is_final_v<T>)
            return &typeid(*c) == &typeid(T) ? static_cast<T*>(c) : nullptr;
        else
            return dynamic_cast<T*>(c);
    }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyQueued_)
                if (auto* t = As<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (!c->destroyQueued_)
                if (auto* t = As<T>(c.get())) out.push_back(t);
    }
    // Depth-first, this object first. Inactive objects are skipped unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : transform_->children_)
            if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        GetComponents<T>(out);
        for (Transform* child : transform_->children_)
            child->gameObject().GetComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    bool IsDestroyQueued() const { return destroyQueued_; }

    // Set by template instantiation: the template's serial (never 0, never given twice), this object's
    // place in it (depth first, the root 0) and, on the root, how many objects the instance has. An
    // instance destroyed whole and still of that shape is kept by the scene and built again for the
    // template's next instance.
    void SetOrigin(uint64_t tree, uint32_t node, uint32_t count) {
        origin_ = tree;
        originNode_ = node;
        originCount_ = count;
    }

private:
    friend class Scene;
    friend class Component;
    friend class Transform;
    GameObject(Scene& scene, std::string name);
    Component& Attach(std::unique_ptr<Component> c);
    void UpdateActiveInHierarchy(bool parentActive);
    void Activate();    // delivers Awake/OnEnable below, parent first
    void Deactivate();  // delivers OnDisable below, parent first

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyQueued_ = false;
    int constructing_ = 0;  // > 0 while a template is being built: moments wait for Awaken
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    uint64_t origin_ = 0;
    uint32_t originNode_ = 0;
    uint32_t originCount_ = 0;
    bool kept_ = false;  // taken out of the scene whole, for its template's next instance
};

// The one loaded scene: owns every object, runs the per-frame moments, flushes destruction.
class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene of the running engine.
    static Scene& Current();

    // A new empty active object at the origin, under `parent` when given (local pose zero). [Limit: a parent
    // of this scene] Never fails; the object lives until destroyed.
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    // Template instantiation: build a tree with moments held back, then Awaken it once its fields are set.
    GameObject& CreateObjectForConstruction(std::string name, Transform* parent = nullptr);
    void Awaken(GameObject& root);

    // Marks the object and everything below it now (no lookup finds them from here on); OnDisable, OnDestroy
    // and the free come at the end of the frame. Children go with their parent. [Limit: an object of this
    // scene; a component that is not a transform]
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    // Destroys now (only for teardown and tests): delivers OnDisable/OnDestroy and frees at once. Refused
    // (false, with an error logged that names Destroy as the remedy) while a frame or a moment is running.
    bool DestroyImmediate(GameObject& object);
    // Held while the scene's lists are walked (the engine holds it for a whole frame).
    void BeginWalk() { ++walking_; }
    void EndWalk() { --walking_; }
    bool walking() const { return walking_ > 0; }

    // Scene-wide searches: meant for start-up and singleton lookup, never per frame.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto* c : components_)
            if (!c->destroyQueued_ && (includeInactive || c->gameObject().activeInHierarchy()))
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
        for (auto* c : components_)
            if (!c->destroyQueued_ && (includeInactive || c->gameObject().activeInHierarchy()))
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    GameObject* Find(std::string_view name) const;  // active objects only, by name
    const std::vector<GameObject*>& roots() const { return roots_; }
    size_t objectCount() const { return objects_.size(); }
    // Goes up whenever an object is reparented or gains a component: whoever keeps links that follow the
    // hierarchy (a drawable's animated body) knows without a walk whether they may be stale.
    uint64_t structureStamp() const { return structure_; }
    // Goes up whenever an object enters or leaves the active hierarchy, or anything is destroyed (marked or
    // freed): with structureStamp, whoever keeps a list of active objects' components knows it still holds.
    uint64_t activityStamp() const { return activity_; }

    // Kept instances, for template instantiation: the root of a kept instance of the template `origin`
    // taken out of the keep (null when none is kept), whose objects stay out of the scene until Revive
    // puts each back, parent first, under a new id and as an object just made (only its transform left).
    GameObject* TakeKept(uint64_t origin);
    void Revive(GameObject& go);
    size_t keptCount() const { return kept_.size(); }
    size_t keptCount(uint64_t origin) const;
    // Frees the current scene's kept instances of a template that is going away.
    static void ForgetKept(uint64_t origin);
    // At most this many instances are kept in all; past it destroyed instances are freed. [Units: instances]
    static constexpr size_t kMaxKept = 256;

    // Destroys every object not marked dontDestroyOnLoad (the next flush frees them).
    void UnloadAll();
    // Destroys every object now, with their OnDisable/OnDestroy moments (engine shutdown).
    void Clear();

    // Frame stages, called by the engine.
    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void FlushDestroyed();

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    void Register(Component* c);
    void MarkDestroy(GameObject& go);
    void DestroyTreeNow(GameObject& go);
    template <class Fn>
    void ForEachLive(uint8_t moment, Fn&& fn);

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::vector<Component*> components_;  // creation order; compacted at flush
    // The same, per moment that a component uses (bit n of Component::moments, list n).
    static constexpr size_t kMomentLists = 3;
    std::array<std::vector<Component*>, kMomentLists> byMoment_;
    std::vector<Component*> pendingStart_;  // awakened, not yet started
    std::vector<Component*> startBuffer_;
    uint64_t enables_ = 0;      // enable moments delivered so far
    uint64_t enablesSeen_ = 0;  // ... when the start pass last looked
    size_t waitingStarts_ = 0;  // what that pass left in pendingStart_
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<GameObject*> flushObjects_;  // FlushDestroyed's working copies of the queues
    std::vector<Component*> flushComponents_;
    bool flushing_ = false;
    std::vector<GameObject*>
        walk_;  // object trees being walked by DestroyTreeNow and Awaken, nested at its end
    bool anyDestroyed_ = false;
    int walking_ = 0;
    // Appends `root` and every object below it to walk_, breadth first; answers where they begin. The caller
    // gives the room back (walk_.resize) when done.
    size_t GatherTree(GameObject& root);
    bool ShapeKept(const GameObject& root);
    void FreeKept();
    void FreeKeptTree(GameObject* root);
    struct Kept {
        uint64_t origin;
        GameObject* root;  // owned: its tree, transforms only, out of every list above
    };
    std::vector<Kept> kept_;
    std::vector<GameObject*> keepCandidates_;  // instance roots destroyed since the last flush
    std::vector<GameObject*> keeping_;         // ... of those, the ones kept at this flush
    uint64_t structure_ = 0;
    uint64_t activity_ = 0;
};

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}

}  // namespace pf
