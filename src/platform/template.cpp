/*
 * Turns JSON documents into checked object trees and builds live game objects from them. Parsing
 * reads each component's fields once into a prototype, queues the references it meets and resolves
 * them when all nodes are known; a tree with errors is dropped. Building walks the nodes in the
 * same order, copies or re-reads the fields, and then assigns references from the target lists
 * found at load. The caller places and awakens the roots only after that. Working storage hangs on
 * the tree and is shared by its builds, so two builds of one tree must not overlap.
 */
#include "platform/template.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/assert.h"
#include "platform/field_codecs.h"
#include "platform/layers.h"
#include "platform/log.h"

namespace pf {

namespace detail {

// One component entry of a node. It owns its prototype, but `values` points into
// NodeTree::document, so an entry can be used only while its tree lives.
struct ComponentSpec {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    // Field values in file order of reading, pointing into the tree's document. An instance copies a
    // field from the prototype where that gives what reading would (no references made), else reads it.
    struct Value {
        const FieldInfo* field;
        const Json* json;
        // True when the field has a copy function and reading it at load queued no reference;
        // otherwise each build reads the JSON again.
        bool copied;
    };
    std::vector<Value> values;
    // The authored values, read once at load (for GetComponent and to validate); references left empty.
    std::unique_ptr<Component> prototype;
    // The targets of the references its fields make, in the order reading them makes them, found at load:
    // {node, component on it (0 the transform), or -1 for the object itself}.
    std::vector<std::pair<int, int>> refTargets;
    // Finish cuts this component's share out of the file-wide result with these two numbers:
    // firstRef 3 and refCount 2 take entries 3 and 4.
    size_t firstRef = 0;  // while parsing: its requests in the file's list
    size_t refCount = 0;
};

// One object of the file. Objects name each other by index into NodeTree::nodes, because pointers
// would break when that vector grows. The initial values are what an object gets for keys its file
// leaves out, apart from a template root's name.
struct NodeSpec {
    std::string name = "GameObject";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{0};
    Vec3 euler{0};
    Vec3 scale{1};
    int parent = -1;
    std::vector<int> children;
    std::vector<ComponentSpec> components;
};

struct NodeTree {
    std::string file;
    std::string path;
    bool isScene = false;
    Json document;                // never changed after parsing: the parsed entries point into it
    std::vector<NodeSpec> nodes;  // a parent always comes before its children
    std::vector<int> roots;
    // Looked up by a kind and a path view, so instantiating does not build key strings.
    struct AssetKeyLess {
        using is_transparent = void;
        // Orders by kind, then by path. Both sides are compared as string views, so a stored key
        // and a key holding only a view order alike, and is_transparent lets the map's find accept
        // the latter.
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return a.first != b.first ? a.first < b.first
                                      : std::string_view(a.second) < std::string_view(b.second);
        }
    };
    std::map<std::pair<AssetKind, std::string>, std::shared_ptr<const void>, AssetKeyLess> assets;
    // Working storage of instantiation, kept between instances so that building one reuses its buffers.
    mutable std::shared_ptr<void> scratch;  // a BuildScratch, made with the template
    // Names the tree's instances to the scene that keeps destroyed ones (an address could be reused).
    const uint64_t serial = NextSerial();
    // The counter is raised before it is returned, so the first serial is 1. Being atomic, it
    // gives distinct numbers to trees made on different threads.
    static uint64_t NextSerial() {
        static std::atomic<uint64_t> next{0};
        return ++next;
    }
    NodeTree() = default;
    // A copy would carry the same serial as the first tree, and its component values would still
    // point into the first tree's document.
    NodeTree(const NodeTree&) = delete;
    NodeTree& operator=(const NodeTree&) = delete;
    // Serials are not handed out twice, so no later build can ask for instances kept under this
    // one.
    ~NodeTree() { Scene::ForgetKept(serial); }

    // Index of the object at `objectPath`, or -1. Templates count from their root ("" is the root); scene
    // paths start with a root's name.
    int Find(std::string_view objectPath) const {
        if (roots.empty()) return -1;
        int at = -1;
        const std::vector<int>* level = &roots;
        // A template has a single root and its paths leave that root out, so the search starts
        // among the root's children. In a scene it starts among the roots themselves.
        if (!isScene) {
            at = roots[0];
            level = &nodes[size_t(at)].children;
            if (objectPath.empty()) return at;
        } else if (objectPath.empty()) {
            return -1;
        }
        // In a template, "Body/Arm" first matches Body among the root's children, is cut to "Arm",
        // and the second pass returns that child. Among siblings with the same name the first in
        // file order is taken, without going back: if that Body has no Arm, the answer is -1 even
        // when a second Body has one.
        while (true) {
            const size_t slash = objectPath.find('/');
            const std::string_view part = objectPath.substr(0, slash);
            int next = -1;
            for (int c : *level)
                if (nodes[size_t(c)].name == part) {
                    next = c;
                    break;
                }
            if (next < 0) return -1;
            at = next;
            if (slash == std::string_view::npos) return at;
            // A path ending in a slash leaves an empty part here. Nodes never have empty names, so
            // such a path ends in -1.
            objectPath.remove_prefix(slash + 1);
            level = &nodes[size_t(at)].children;
        }
    }
};

}  // namespace detail

namespace {

using detail::ComponentSpec;
using detail::NodeSpec;
using detail::NodeTree;

// Asset references found while validating are kept in the tree, so instances resolve them without going
// back to the store (and the template keeps what it uses alive).
class RecordingSource final : public AssetSource {
public:
    RecordingSource(AssetSource& outer, NodeTree& tree) : outer_(outer), tree_(tree) {}
    // Looks in the tree first, so a kind and path already found is not asked of the outer source
    // again. A failed lookup is not recorded, and `why` is left to the outer source.
    std::shared_ptr<const void> FindAsset(AssetKind kind, const TypeInfo* record, std::string_view path,
                                          std::string& why) override {
        auto key = std::make_pair(kind, std::string(path));
        if (auto it = tree_.assets.find(key); it != tree_.assets.end()) return it->second;
        auto found = outer_.FindAsset(kind, record, path, why);
        if (found) tree_.assets.emplace(std::move(key), found);
        return found;
    }

private:
    AssetSource& outer_;
    NodeTree& tree_;
};

// The source used while building. It answers only from what loading recorded and never reaches the
// store; a miss gives null with the reason in `why`.
class TreeSource final : public AssetSource {
public:
    explicit TreeSource(const NodeTree& tree) : tree_(tree) {}
    std::shared_ptr<const void> FindAsset(AssetKind kind, const TypeInfo*, std::string_view path,
                                          std::string& why) override {
        auto it = tree_.assets.find(std::pair<AssetKind, std::string_view>(kind, path));
        if (it != tree_.assets.end()) return it->second;
        why = "asset \"" + std::string(path) + "\" was not resolved when the file was loaded";
        return nullptr;
    }

private:
    const NodeTree& tree_;
};

// Collects references while a tree is read; resolves them once every object exists.
class Scope final : public RefScope {
public:
    void Add(RefRequest request) override { requests.push_back(std::move(request)); }
    // Positions in this list matter: ComponentSpec::firstRef, the result of ResolveRefs and the
    // build's refTargets all count along it.
    std::vector<RefRequest> requests;
};

// The targets a reference may name on one object: its game object (absent while validating), and its
// components with the transform first.
struct NodeTargets {
    GameObject* object = nullptr;
    std::vector<Component*> components;
};

// Picks the target of `r` on `node`; empty with `why` when nothing fits.
Object* PickTarget(const RefRequest& r, const NodeTargets& node, Transform& exemplar, std::string& why) {
    // While validating there is no game object, so the exemplar transform serves as a non-null
    // answer. ResolveRefs then records -1 for the object without looking at which pointer came
    // back.
    if (r.wantsObject) return node.object ? static_cast<Object*>(node.object) : &exemplar;
    // Without a component name the first one accepted wins, and the transform is tried first. With
    // a name only the exact type counts, and the first of that type decides: if it does not fit,
    // the search stops with that mismatch as the reason.
    for (Component* c : node.components) {
        if (!r.component.empty()) {
            if (!detail::IsExactType(*c, r.component)) continue;
            if (!r.accepts(*c)) {
                why = "component " + r.component + " is not a " + r.expected;
                return nullptr;
            }
            return c;
        }
        if (r.accepts(*c)) return c;
    }
    why =
        "object \"" + r.path + "\" has no " + (r.component.empty() ? r.expected : "component " + r.component);
    return nullptr;
}

// Resolves every request against `targets` (one entry per node, the transforms left null) and answers
// the target of each, {node, component index or -1 for the object}; {-1, -1} where an error was recorded.
void ResolveRefs(const NodeTree& tree, Scope& scope, const std::vector<NodeTargets>& targets,
                 std::vector<std::pair<int, int>>& resolved, ReadContext& ctx) {
    Transform exemplar;  // stands for an object's transform and game object while validating
    // Sized before the loop, so slot k belongs to request k even when an earlier request failed
    // and was skipped.
    resolved.assign(scope.requests.size(), {-1, -1});
    for (size_t k = 0; k < scope.requests.size(); ++k) {
        const RefRequest& r = scope.requests[k];
        if (!r.component.empty()) {
            const TypeInfo* info = TypeRegistry::FindByName(r.component);
            if (!info || !info->isComponent()) {
                ctx.ErrorAt(r.pointer, "unknown component type \"" + r.component + "\"");
                continue;
            }
        }
        const int node = tree.Find(r.path);
        if (node < 0) {
            ctx.ErrorAt(r.pointer,
                        "no object \"" + r.path + "\" in this " + (tree.isScene ? "scene" : "template"));
            continue;
        }
        std::string why;
        // A copy, because slot 0 is null in `targets` and gets the exemplar for this lookup.
        // PickTarget calls into each component it looks at, so a null must not reach it.
        NodeTargets local = targets[size_t(node)];
        if (!local.components.empty()) local.components[0] = &exemplar;
        Object* target = PickTarget(r, local, exemplar, why);
        if (!target) {
            ctx.ErrorAt(r.pointer, why);
            continue;
        }
        // Counted with the transform as 0: on a node that lists components A and B, a reference to
        // B becomes {node, 2}. The search finds its target, since PickTarget returned a pointer
        // from this same list.
        int component = -1;
        if (!r.wantsObject)
            component = int(std::find(local.components.begin(), local.components.end(), target) -
                            local.components.begin());
        resolved[k] = {node, component};
    }
}

// Fills a NodeTree depth first. Call ParseNode for each root and then Finish once. Problems are
// recorded in the context and reading goes on, so one load can report several of them.
class TreeParser {
public:
    TreeParser(NodeTree& tree, AssetSource& outer, ReadContext& ctx)
        : tree_(tree), source_(outer, tree), ctx_(ctx) {
        // Field reads are handed this context, which leads them to the recording source and the
        // request list. Both are members of the parser, so the context must not be used for
        // reading once the parser is gone.
        ctx_.assets = &source_;
        ctx_.refs = &scope_;
    }

    // Appends the node before reading its keys, which is what puts parents ahead of children. A
    // root with children A and B, where A has a child C, is stored as root 0, A 1, C 2, B 3.
    // BuildObjects relies on this order.
    void ParseNode(const Json& j, int parent, bool fileRoot) {
        if (!j.is_object()) {
            detail::TypeError(ctx_, "object {name, tag, layer, active, transform, components, children}", j);
            return;
        }
        const int index = int(tree_.nodes.size());
        tree_.nodes.emplace_back();
        tree_.nodes.back().parent = parent;
        if (parent >= 0)
            tree_.nodes[size_t(parent)].children.push_back(index);
        else
            tree_.roots.push_back(index);
        // Set before the keys are read, so that an authored "name" replaces it.
        if (fileRoot) tree_.nodes.back().name = DefaultRootName();
        // nodes may grow while children are parsed, so the entry is always reached by index
        auto node = [&]() -> NodeSpec& { return tree_.nodes[size_t(index)]; };
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            const Json& v = it.value();
            // ParseTree has already checked the file's kind. On a child object the same key falls
            // through to the unknown-key error.
            if (fileRoot && key == "kind") continue;
            auto at = ctx_.Enter(key);
            if (key == "name") {
                // Find splits paths at slashes and compares the parts with names, so a name that
                // is empty or holds a slash could not be reached by a path.
                if (!v.is_string() || v.get_ref<const std::string&>().empty() ||
                    v.get_ref<const std::string&>().find('/') != std::string::npos)
                    detail::TypeError(ctx_, "non-empty name without \"/\"", v);
                else
                    node().name = v.get<std::string>();
            } else if (key == "tag") {
                FieldCodec<std::string>::Read(node().tag, v, ctx_, {});
            } else if (key == "layer") {
                ReadLayer(v, node().layer);
            } else if (key == "active") {
                FieldCodec<bool>::Read(node().active, v, ctx_, {});
            } else if (key == "transform") {
                ReadPose(v, node());
            } else if (key == "components") {
                if (!v.is_array()) {
                    detail::TypeError(ctx_, "list of components", v);
                    continue;
                }
                for (size_t i = 0; i < v.size(); ++i) {
                    auto cat = ctx_.Enter(i);
                    ParseComponent(v[i], index);
                }
            } else if (key == "children") {
                if (!v.is_array()) {
                    detail::TypeError(ctx_, "list of objects", v);
                    continue;
                }
                for (size_t i = 0; i < v.size(); ++i) {
                    auto cat = ctx_.Enter(i);
                    ParseNode(v[i], index, false);
                }
            } else {
                ctx_.Error("unknown key \"" + key +
                           "\" (an object has name, tag, layer, active, transform, components and children)");
            }
        }
    }

    // Runs after the last ParseNode, since a reference may name an object that comes later in the
    // file. The target lists hold a null for the transform and then the prototypes in listed
    // order, so a component's index is its place in the list plus one.
    void Finish() {
        std::vector<NodeTargets> targets(tree_.nodes.size());
        for (size_t i = 0; i < tree_.nodes.size(); ++i) {
            targets[i].components.push_back(nullptr);  // the transform, filled by ResolveRefs
            for (ComponentSpec& c : tree_.nodes[i].components)
                targets[i].components.push_back(c.prototype.get());
        }
        std::vector<std::pair<int, int>> resolved;
        ResolveRefs(tree_, scope_, targets, resolved, ctx_);
        // Each component's own share, so that instances set their references without looking them up.
        for (NodeSpec& n : tree_.nodes)
            for (size_t i = 0; i < n.components.size(); ++i) {
                // A slot may still be {-1, -1} here, but then an error was recorded with it and
                // ParseTree drops the tree, so a build does not meet one.
                ComponentSpec& c = n.components[i];
                c.refTargets.assign(resolved.begin() + std::ptrdiff_t(c.firstRef),
                                    resolved.begin() + std::ptrdiff_t(c.firstRef + c.refCount));
            }
    }

private:
    // Takes what follows the last slash: "ui/Button" gives "Button". An empty path, or one that
    // ends in a slash, gives "GameObject".
    std::string DefaultRootName() const {
        const size_t slash = tree_.path.rfind('/');
        std::string n = slash == std::string::npos ? tree_.path : tree_.path.substr(slash + 1);
        return n.empty() ? std::string("GameObject") : n;
    }

    // Accepts a layer by name or by number. An unknown name leaves `out` as it was and records an
    // error that lists the names in use.
    void ReadLayer(const Json& v, int& out) {
        if (v.is_string()) {
            const int layer = Layers::NameToLayer(v.get_ref<const std::string&>());
            if (layer >= 0) {
                out = layer;
                return;
            }
            std::string names;
            for (int i = 0; i < Layers::kCount; ++i) {
                const std::string_view n = Layers::LayerToName(i);
                // Layer slots without a name are left out of the message, as they could not be
                // chosen by name.
                if (n.empty()) continue;
                if (!names.empty()) names += ", ";
                names += n;
            }
            ctx_.Error("unknown layer \"" + v.get<std::string>() + "\" (layers: " + names + ")");
            return;
        }
        // Numbers reach the codec with bounds of 0 to kCount - 1, the same span the name list
        // above walks.
        FieldOptions o{true, 0, double(Layers::kCount - 1)};
        FieldCodec<int>::Read(out, v, ctx_, o);
    }

    // Each key is optional. A transform that gives only a position leaves euler and scale at the
    // defaults of NodeSpec.
    void ReadPose(const Json& v, NodeSpec& node) {
        if (!v.is_object()) {
            detail::TypeError(ctx_, "transform {position, euler, scale}", v);
            return;
        }
        for (auto it = v.begin(); it != v.end(); ++it) {
            auto at = ctx_.Enter(it.key());
            if (it.key() == "position")
                FieldCodec<Vec3>::Read(node.position, it.value(), ctx_, {});
            else if (it.key() == "euler")
                FieldCodec<Vec3>::Read(node.euler, it.value(), ctx_, {});
            else if (it.key() == "scale")
                FieldCodec<Vec3>::Read(node.scale, it.value(), ctx_, {});
            else
                ctx_.Error("unknown key \"" + it.key() + "\" (a transform has position, euler and scale)");
        }
    }

    // Makes the prototype, reads the listed fields into it and notes for each whether instances
    // may copy it. An entry refused before that point adds nothing to the node, but its error
    // still makes the whole load fail.
    void ParseComponent(const Json& j, int node) {
        if (!j.is_object()) {
            detail::TypeError(ctx_, "component {\"type\": \"Name\", fields...}", j);
            return;
        }
        auto type = j.find("type");
        if (type == j.end() || !type->is_string()) {
            ctx_.Error("a component needs \"type\": the name of its class");
            return;
        }
        const std::string& typeName = type->get_ref<const std::string&>();
        const TypeInfo* info = TypeRegistry::FindByName(typeName);
        // Tested ahead of the registry's answer, so the message points to the "transform" key
        // whether or not the type is registered.
        if (typeName == "Transform") {
            auto at = ctx_.Enter("type");
            ctx_.Error("the transform is not a listed component; set it with the object's \"transform\" key");
            return;
        }
        if (!info || !info->isComponent()) {
            auto at = ctx_.Enter("type");
            ctx_.Error("unknown component type \"" + typeName + "\"");
            return;
        }
        if (!info->makeComponent) {
            auto at = ctx_.Enter("type");
            ctx_.Error("component type \"" + typeName + "\" cannot be created from a file");
            return;
        }
        ComponentSpec entry;
        entry.type = info;
        entry.prototype = info->makeComponent();
        // Casting to void* gives the address of the most derived object, which may differ from
        // that of its Component base. The fields' read and copy functions are handed this address,
        // here and in BuildObjects.
        void* object = dynamic_cast<void*>(entry.prototype.get());
        entry.firstRef = scope_.requests.size();
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            if (key == "type") continue;
            auto at = ctx_.Enter(key);
            // Kept in the entry and not set on the prototype; BuildObjects applies it to each new
            // component.
            if (key == "enabled") {
                FieldCodec<bool>::Read(entry.enabled, it.value(), ctx_, {});
                continue;
            }
            const FieldInfo* f = info->FindField(key);
            if (!f) {
                ctx_.Error("unknown field \"" + key + "\" (" + info->name + " has " + info->FieldNames() +
                           ")");
                continue;
            }
            // The count before and after the read tells whether this field queued references. If
            // it did, the prototype holds them empty and a copy would lose them, so the field is
            // marked to be read again for each instance.
            const size_t requests = scope_.requests.size();
            f->read(*f, object, it.value(), ctx_);
            entry.values.push_back({f, &it.value(), f->copy && scope_.requests.size() == requests});
        }
        entry.refCount = scope_.requests.size() - entry.firstRef;
        tree_.nodes[size_t(node)].components.push_back(std::move(entry));
    }

    NodeTree& tree_;
    RecordingSource source_;
    Scope scope_;
    ReadContext& ctx_;
};

// Answers null when an error was recorded, leaving the details in `errors`; a tree that is
// returned has all its references resolved.
std::unique_ptr<NodeTree> ParseTree(Json document, std::string file, std::string path, bool isScene,
                                    AssetSource& assets, std::vector<ContentError>& errors) {
    auto tree = std::make_unique<NodeTree>();
    tree->file = std::move(file);
    tree->path = std::move(path);
    tree->isScene = isScene;
    // Moved in before parsing starts, because the component values recorded below keep pointers
    // into this document.
    tree->document = std::move(document);
    ReadContext ctx(tree->file, errors);
    TreeParser parser(*tree, assets, ctx);
    const Json& doc = tree->document;
    const char* kind = isScene ? "Scene" : "Template";
    auto k = doc.is_object() ? doc.find("kind") : doc.end();
    // The tests run in this order so that `*k` is read only when the document is an object that
    // has the key.
    if (!doc.is_object() || k == doc.end() || *k != kind) {
        ctx.ErrorAt("", std::string("not a ") + (isScene ? "scene" : "template") +
                            " file (expected \"kind\": \"" + kind + "\")");
        return nullptr;
    }
    // A template's document is itself the root object. A scene lists its root objects under
    // "roots" and may have none.
    if (!isScene) {
        parser.ParseNode(doc, -1, true);
    } else {
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (it.key() == "kind") continue;
            auto at = ctx.Enter(it.key());
            if (it.key() != "roots") {
                ctx.Error("unknown key \"" + it.key() + "\" (a scene has kind and roots)");
                continue;
            }
            if (!it.value().is_array()) {
                detail::TypeError(ctx, "list of root objects", it.value());
                continue;
            }
            for (size_t i = 0; i < it.value().size(); ++i) {
                auto rat = ctx.Enter(i);
                parser.ParseNode(it.value()[i], -1, false);
            }
        }
    }
    // Runs even when nodes had errors, so that bad references are reported in the same load.
    parser.Finish();
    if (ctx.errorCount() > 0) return nullptr;
    return tree;
}

// Builds the objects of `tree` below `parent` (roots only) with moments held back, sets every field and
// reference, and answers the made objects by node index. The caller places and awakens the roots.
struct BuildScratch {
    // The source keeps a reference to the tree, and the tree owns this object through `scratch`.
    // That member is declared after the file name, nodes and assets, so it is destroyed before
    // them.
    explicit BuildScratch(const NodeTree& tree) : ctx(tree.file, errors), source(tree) {}
    // Declared ahead of `ctx`, which is constructed on it.
    std::vector<ContentError> errors;
    ReadContext ctx;
    TreeSource source;
    Scope scope;
    std::vector<NodeTargets> targets;
    std::vector<GameObject*> made;
    std::vector<std::pair<int, int>> refTargets;  // of scope.requests, from the components' lists
    bool inUse = false;
};

// Makes the storage at first need: Template::Parse asks for it at load, a scene's comes with its
// first Instantiate. It changes a const tree through a mutable member and takes no lock, so one
// tree must not be built on two threads at once.
BuildScratch& ScratchOf(const NodeTree& tree) {
    if (!tree.scratch) tree.scratch = std::make_shared<BuildScratch>(tree);
    return *static_cast<BuildScratch*>(tree.scratch.get());
}

// Goes over the nodes once to make or revive each object, fill its components and queue
// references, then assigns the references in a second loop, when all targets exist. `made` may be
// the scratch's own vector, as InstantiateTemplate passes it, and is overwritten from the start.
void BuildObjects(Scene& scene, const NodeTree& tree, Transform* parent, std::vector<GameObject*>& made) {
    BuildScratch& b = ScratchOf(tree);
    // Nothing builds the same tree from inside its build (moments wait for Awaken); kept honest anyway.
    PF_ASSERT(!b.inUse, "a tree is not built from inside its own build");
    b.inUse = true;
    std::vector<ContentError>& errors = b.errors;
    ReadContext& ctx = b.ctx;
    Scope& scope = b.scope;
    ctx.assets = &b.source;
    ctx.refs = &scope;
    scope.targetsKnown = true;
    errors.clear();
    scope.requests.clear();
    made.assign(tree.nodes.size(), nullptr);
    std::vector<NodeTargets>& targets = b.targets;
    targets.resize(tree.nodes.size());
    // Emptied one by one rather than remade, so each component list keeps the capacity it gained
    // in earlier builds.
    for (NodeTargets& t : targets) {
        t.object = nullptr;
        t.components.clear();
    }
    // A template's destroyed instance of its own shape is built into again (scenes make new objects).
    GameObject* kept = tree.isScene ? nullptr : scene.TakeKept(tree.serial);
    const uint32_t count = uint32_t(tree.nodes.size());
    for (size_t i = 0; i < tree.nodes.size(); ++i) {
        const NodeSpec& entry = tree.nodes[i];
        Transform* under = entry.parent >= 0 ? &made[size_t(entry.parent)]->transform() : parent;
        if (kept) {
            // Parents come before their children, in the order the kept tree lists them.
            GameObject& go = i == 0 ? *kept : *made[i];
            scene.Revive(go);
            made[i] = &go;
            // Fills the children's slots from the revived transform, so made[i] is set before the
            // loop reaches i: if the root's children are nodes 1 and 3, pass 0 sets both. This
            // needs the kept object to have the node's children in the same order.
            for (size_t c = 0; c < entry.children.size(); ++c)
                made[size_t(entry.children[c])] = &go.transform().GetChild(int(c))->gameObject();
            // Only the root has to be attached; the objects below it are reached through the
            // parents they already have.
            if (i == 0 && under) go.transform().SetParent(under, false);
            // A revived object may have been renamed, retagged or moved since it was built, so
            // what the node states is set again from here on.
            if (go.name() != entry.name) go.SetName(entry.name);
        } else {
            made[i] = &scene.CreateObjectForConstruction(entry.name, under);
            // The root alone is given the number of nodes; the objects below it pass 0.
            if (!tree.isScene) made[i]->SetOrigin(tree.serial, uint32_t(i), i == 0 ? count : 0);
        }
        GameObject& go = *made[i];
        if (go.tag() != entry.tag) go.SetTag(entry.tag);
        go.SetLayer(entry.layer);
        go.transform().SetLocalPosition(entry.position);
        go.transform().SetLocalEulerAngles(entry.euler);
        go.transform().SetLocalScale(entry.scale);
        go.SetActive(entry.active);
        targets[i].object = &go;
        // The transform goes in first, so the component indexes found at load, which count it as
        // 0, fit this list too.
        targets[i].components.push_back(&go.transform());
        for (const ComponentSpec& c : entry.components) {
            // A revived object gets newly made components as well; what is reused is the object
            // and its transform.
            Component& component = go.AddComponent(c.type->makeComponent());
            if (!c.enabled) component.SetEnabled(false);
            void* object = dynamic_cast<void*>(&component);
            const size_t firstRef = scope.requests.size();
            const void* prototype = dynamic_cast<const void*>(c.prototype.get());
            for (const ComponentSpec::Value& v : c.values) {
                if (v.copied)
                    v.field->copy(object, prototype);
                else
                    v.field->read(*v.field, object, *v.json, ctx);
            }
            // The same reads make the same requests as at load.
            if (scope.requests.size() - firstRef == c.refTargets.size()) {
                b.refTargets.insert(b.refTargets.end(), c.refTargets.begin(), c.refTargets.end());
            } else {
                ctx.Error("the references of " + c.type->name + " differ from those found at load");
                // Drops this component's requests so that both lists stay equally long. Its
                // references are then not assigned, while those of other components still are.
                scope.requests.resize(firstRef);
            }
            targets[i].components.push_back(&component);
        }
    }
    for (size_t k = 0; k < scope.requests.size(); ++k) {
        // Entry k of both lists belongs together. Component -1 means the object itself, 0 its
        // transform and n its nth listed component.
        const auto [node, component] = b.refTargets[k];
        const NodeTargets& t = targets[size_t(node)];
        Object* target = component < 0 ? static_cast<Object*>(t.object) : t.components[size_t(component)];
        if (scope.requests[k].assign) scope.requests[k].assign(*target);
    }
    // BuildObjects appends to this list, so it has to be empty again before the next build.
    b.refTargets.clear();
    // The file was validated when loaded; anything here is a defect of this code, not of the content.
    for (const ContentError& e : errors) Log::Error("instantiating " + e.ToString());
    scope.requests.clear();
    b.inUse = false;
}

// With a parent the new objects join the parent's scene, whichever scene is current.
Scene& SceneOf(Transform* parent) {
    return parent ? parent->gameObject().scene() : Scene::Current();
}

// Builds, places and only then awakens one instance. A given position or rotation replaces the
// file's, while the scale stays as authored.
GameObject& InstantiateTemplate(const Template& tpl, Transform* parent, bool worldSpace, const Vec3* position,
                                const Quat* rotation) {
    const NodeTree& tree = tpl.tree();
    Scene& scene = SceneOf(parent);
    std::vector<GameObject*>& made = ScratchOf(tree).made;
    // World placement: build at the top level, where local is world, then reparent keeping it.
    BuildObjects(scene, tree, worldSpace ? nullptr : parent, made);
    GameObject& root = *made[size_t(tree.roots[0])];
    made.clear();  // Awaken may build this template again
    if (worldSpace && parent) root.transform().SetParent(parent, true);
    // Set after any reparenting, so these values hold under the final parent.
    if (position) root.transform().SetPosition(*position);
    if (rotation) root.transform().SetRotation(*rotation);
    // Comes last, so that code run by awakening finds the references set and the object in its
    // final place.
    scene.Awaken(root);
    return root;
}

}  // namespace

ObjectTreeAsset::ObjectTreeAsset(std::unique_ptr<detail::NodeTree> tree) : tree_(std::move(tree)) {}
// Defined here, where NodeTree is a complete type, because destroying the unique_ptr needs its
// full definition.
ObjectTreeAsset::~ObjectTreeAsset() = default;
Template::Template(std::unique_ptr<detail::NodeTree> tree) : ObjectTreeAsset(std::move(tree)) {}
SceneAsset::SceneAsset(std::unique_ptr<detail::NodeTree> tree) : ObjectTreeAsset(std::move(tree)) {}

const std::string& ObjectTreeAsset::path() const {
    return tree_->path;
}
const std::string& ObjectTreeAsset::file() const {
    return tree_->file;
}
size_t ObjectTreeAsset::objectCount() const {
    return tree_->nodes.size();
}
// Counts different pairs of kind and path, so an asset that several fields use counts once.
size_t ObjectTreeAsset::dependencyCount() const {
    return tree_->assets.size();
}

// With `anywhere` the path is ignored and the nodes are searched in stored order, parents before
// children. The result is the tree's own prototype, not a live component: it lives as long as this
// asset, and its references are empty.
const Component* ObjectTreeAsset::FindPrototype(std::string_view objectPath, bool (*fits)(const Component&),
                                                bool anywhere) const {
    if (anywhere) {
        for (const NodeSpec& n : tree_->nodes)
            for (const ComponentSpec& c : n.components)
                if (fits(*c.prototype)) return c.prototype.get();
        return nullptr;
    }
    const int node = tree_->Find(objectPath);
    if (node < 0) return nullptr;
    for (const ComponentSpec& c : tree_->nodes[size_t(node)].components)
        if (fits(*c.prototype)) return c.prototype.get();
    return nullptr;
}

// Leaves `out` untouched when nothing is at the path; otherwise replaces its lists rather than
// adding to them. The transform is not among the components named, since a file cannot list it.
bool ObjectTreeAsset::FindObject(std::string_view objectPath, ObjectInfo& out) const {
    const int node = tree_->Find(objectPath);
    if (node < 0) return false;
    const NodeSpec& n = tree_->nodes[size_t(node)];
    out.name = n.name;
    out.tag = n.tag;
    out.layer = n.layer;
    out.active = n.active;
    out.components.clear();
    for (const ComponentSpec& c : n.components) out.components.push_back(c.type->name);
    out.children.clear();
    for (int c : n.children) out.children.push_back(tree_->nodes[size_t(c)].name);
    return true;
}

// Answers the first authored value in node order. A component of the type that leaves the field
// out is passed over and the search goes on, so null means that no such component sets it. "type"
// and "enabled" are not kept as values and are not found here. The pointer leads into the tree's
// document and lives as long as the asset.
const Json* ObjectTreeAsset::FindAuthoredField(std::string_view typeName, std::string_view field) const {
    for (const NodeSpec& n : tree_->nodes)
        for (const ComponentSpec& c : n.components) {
            if (c.type->name != typeName) continue;
            for (const ComponentSpec::Value& v : c.values)
                if (v.field->name == field) return v.json;
        }
    return nullptr;
}

// Compares the exact type name, so components of a derived type are not counted.
size_t ObjectTreeAsset::CountComponents(std::string_view typeName) const {
    size_t count = 0;
    for (const NodeSpec& n : tree_->nodes)
        for (const ComponentSpec& c : n.components)
            if (c.type->name == typeName) ++count;
    return count;
}

std::shared_ptr<const Template> Template::Parse(Json document, std::string file, std::string path,
                                                AssetSource& assets, std::vector<ContentError>& errors) {
    auto tree = ParseTree(std::move(document), std::move(file), std::move(path), false, assets, errors);
    if (!tree) return nullptr;
    // Made with the template, so that its first instance in play allocates no working storage.
    ScratchOf(*tree);
    return std::make_shared<const Template>(std::move(tree));
}

// A template that parsed has exactly one root, so roots[0] needs no check.
const std::string& Template::name() const {
    return tree().nodes[size_t(tree().roots[0])].name;
}

std::shared_ptr<const SceneAsset> SceneAsset::Parse(Json document, std::string file, std::string path,
                                                    AssetSource& assets, std::vector<ContentError>& errors) {
    auto tree = ParseTree(std::move(document), std::move(file), std::move(path), true, assets, errors);
    if (!tree) return nullptr;
    return std::make_shared<const SceneAsset>(std::move(tree));
}

size_t SceneAsset::rootCount() const {
    return tree().roots.size();
}

// In world space the file's pose is taken as the world pose and kept when the parent is attached;
// otherwise it is relative to the parent. Without a parent the flag makes no difference.
GameObject& Instantiate(const Template& tpl, Transform* parent, bool instantiateInWorldSpace) {
    return InstantiateTemplate(tpl, parent, instantiateInWorldSpace, nullptr, nullptr);
}

// Position and rotation are world values even when a parent is given, since they are set on the
// root after it has been attached.
GameObject& Instantiate(const Template& tpl, const Vec3& position, const Quat& rotation, Transform* parent) {
    return InstantiateTemplate(tpl, parent, false, &position, &rotation);
}

void KeepInstances(const Template& tpl, size_t count) {
    Scene& scene = Scene::Current();
    const size_t have = scene.keptCount(tpl.tree().serial);
    if (have >= count) return;
    // Built below an inactive object, so nothing of them awakes; kept when it goes.
    GameObject& holder = scene.CreateObject("(kept instances)");
    // Must come before the loop, because InstantiateTemplate awakens each root it builds.
    holder.SetActive(false);
    for (size_t i = have; i < count; ++i)
        InstantiateTemplate(tpl, &holder.transform(), false, nullptr, nullptr);
    // The holder served only as a parent and goes either way, taking the instances below it along.
    // The immediate call is reserved for when the scene is not walking.
    if (scene.walking())
        scene.Destroy(holder);
    else
        scene.DestroyImmediate(holder);
}

// Builds the whole scene into the current one and answers its roots in file order; a scene without
// roots gives an empty list.
std::vector<Ref<GameObject>> Instantiate(const SceneAsset& sceneAsset) {
    const NodeTree& tree = sceneAsset.tree();
    Scene& scene = Scene::Current();
    // A local list, unlike the shared one InstantiateTemplate uses: it is still read while the
    // roots awaken, and another build of this tree in that time would overwrite a list kept in the
    // scratch.
    std::vector<GameObject*> made;
    BuildObjects(scene, tree, nullptr, made);
    std::vector<Ref<GameObject>> roots;
    for (int r : tree.roots) roots.emplace_back(made[size_t(r)]);
    // A loop of its own, so that all roots exist with their references set before the first one
    // awakens.
    for (int r : tree.roots) scene.Awaken(*made[size_t(r)]);
    return roots;
}

}  // namespace pf
