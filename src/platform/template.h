#pragma once
// Templates: object trees authored as JSON, parsed and validated once, immutable and shared, instantiated
// any number of times (every instance is new: a destroyed instance's objects may be built into again by a
// later one, but under new ids, with new components and the authored values, so nothing tells them apart).
// References between the objects of a file are resolved once, when it is loaded.
//
// A template file (assets/Prefabs/...json) is its root object:
//   {"kind": "Template", "name": "Hit", "tag": "Untagged", "layer": "Default", "active": true,
//    "transform": {"position": [0, 0, 0], "euler": [0, 0, 0], "scale": [1, 1, 1]},
//    "components": [{"type": "ParticleSystem", "enabled": true, "duration": 0.5}],
//    "children": [{"name": "Body", "components": [...], "children": [...]}]}
// Every key but "kind" may be left out (name defaults to the file's name for the root, "GameObject" below).
// A component is {"type": <registered class name>, "enabled": bool, <its declared fields>} (fields.h).
// References to objects and components of the same template are {"ref": "Body/Muzzle"} and
// {"ref": "Body/Muzzle", "component": "Transform"}, by names from the root ("" is the root itself);
// without "component" the object's first component that fits the field is taken. References to other
// assets are content paths ("Materials/Default", "Prefabs/VFX/Hit").
//
// The scene file (assets/Scenes/Main.json) is {"kind": "Scene", "roots": [object, ...]} with the same
// objects; its references start with a root's name ("Managers/Audio").
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fields.h"
#include "platform/scene.h"

namespace pf {

namespace detail {
struct NodeTree;
}

// What Template and SceneAsset share: a validated object tree and the assets it references.
class ObjectTreeAsset {
public:
    virtual ~ObjectTreeAsset();
    ObjectTreeAsset(const ObjectTreeAsset&) = delete;
    ObjectTreeAsset& operator=(const ObjectTreeAsset&) = delete;

    const std::string& path() const;  // content path, e.g. "Prefabs/VFX/Hit"
    const std::string& file() const;  // as named in messages
    size_t objectCount() const;

    // The authored values of the first component of type T on the object at `objectPath`; null when there
    // is none. A record of the file, in no scene: read its fields, never call what reaches its object.
    // Its references to objects are empty.
    template <class T>
    const T* GetComponent(std::string_view objectPath = {}) const {
        return dynamic_cast<const T*>(FindPrototype(
            objectPath, [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; }));
    }
    // The same for the first component of type T anywhere in the tree, in file order.
    template <class T>
    const T* FindComponent() const {
        return dynamic_cast<const T*>(FindPrototype(
            {}, [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; }, true));
    }
    // The JSON written for `field` by the first component of registered type `typeName` that sets it,
    // anywhere in the tree; null when none does. For checks that look at what was authored (how many
    // references a list holds, say) rather than at read values.
    const Json* FindAuthoredField(std::string_view typeName, std::string_view field) const;
    // Authored header of an object (by path as in references), for checks and tools.
    struct ObjectInfo {
        std::string name;
        std::string tag;
        int layer = 0;
        bool active = true;
        std::vector<std::string> components;  // registered type names, in order (the transform left out)
        std::vector<std::string> children;    // names, in order
    };
    bool FindObject(std::string_view objectPath, ObjectInfo& out) const;
    // Components of registered type `typeName` in the whole tree.
    size_t CountComponents(std::string_view typeName) const;
    // Distinct assets the file references (kept alive by it).
    size_t dependencyCount() const;

    // The parsed tree; opaque outside template.cpp.
    const detail::NodeTree& tree() const { return *tree_; }

protected:
    explicit ObjectTreeAsset(std::unique_ptr<detail::NodeTree> tree);
    const Component* FindPrototype(std::string_view objectPath, bool (*fits)(const Component&),
                                   bool anywhere = false) const;

private:
    std::unique_ptr<detail::NodeTree> tree_;
};

class Template final : public ObjectTreeAsset {
public:
    // Parses and validates a template document. Null when anything is wrong, with every error appended.
    // `file` names the document in messages; asset references resolve through `assets`.
    static std::shared_ptr<const Template> Parse(Json document, std::string file, std::string path,
                                                 AssetSource& assets, std::vector<ContentError>& errors);
    // The root object's name.
    const std::string& name() const;

    explicit Template(std::unique_ptr<detail::NodeTree> tree);
};

class SceneAsset final : public ObjectTreeAsset {
public:
    static std::shared_ptr<const SceneAsset> Parse(Json document, std::string file, std::string path,
                                                   AssetSource& assets, std::vector<ContentError>& errors);
    size_t rootCount() const;
    explicit SceneAsset(std::unique_ptr<detail::NodeTree> tree);
};

// A new instance of `tpl` in the current scene: under `parent` keeping the template's local position,
// rotation and scale, or with `instantiateInWorldSpace` keeping them as its world placement. Every object
// is built, every field and reference set, and only then Awake and OnEnable run for the tree (when it is
// active), inside this call.
GameObject& Instantiate(const Template& tpl, Transform* parent = nullptr,
                        bool instantiateInWorldSpace = false);
// The same, placed at world `position` and `rotation` (scale from the template).
GameObject& Instantiate(const Template& tpl, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);
// Makes sure the current scene keeps `count` destroyed instances of `tpl` for its next instances (see
// Scene::TakeKept), building the missing ones now, inactive (no moment runs), and destroying them at once
// (at the frame's end while a frame runs). For the start of play: its first instances then reach no heap.
void KeepInstances(const Template& tpl, size_t count);
// Instantiates every root of a scene file in file order, sets references between them, then awakens the
// roots in order.
std::vector<Ref<GameObject>> Instantiate(const SceneAsset& scene);

}  // namespace pf
