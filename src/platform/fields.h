#pragma once
// The field registry: every component and record type declares its authored fields once, and loading,
// validation and state output all go through that one declaration.
//
//   class Spinner : public pf::Component {
//   public:
//       float speed = 3;
//       static void Reflect(pf::TypeInfoBuilder<Spinner>& b) { b.Field("speed", &Spinner::speed).Range(0, 50); }
//   };
//   pf::RegisterComponent<Spinner>("Spinner");   // inside RegisterEngineTypes / RegisterGameTypes
//
// Registration is explicit, from a function the program calls: a self-registering static object in a static
// library is dropped by the linker when nothing else references its object file.
//
// Values are checked against the declared type and range and never converted silently: an int field given
// 1e300, 4294967297 or "ten" is an error naming the file and the JSON pointer of the field. Unknown fields
// are errors; missing fields keep their construction default.
//
// Field kinds: bool, integers, float/double, std::string, enums (by name or number; see DeclareEnum),
// Vec2/Vec3/Vec4, Color, Ref<T> to objects and components of the same file, asset references
// (std::shared_ptr<const X> for Template, Material, Texture, Sprite, SpriteSet, AudioClip and records),
// Material by value, std::vector / std::array of any of these, and nested records declaring their own fields.
//
// Game thread only. The registry lives for the process and is never cleared.
#include <algorithm>
#include <array>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/assert.h"
#include "platform/bytes.h"
#include "platform/fields_fwd.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace pf {

// Objects keep their file order, so fields are read, and errors reported, in the order the author wrote them.
using Json = nlohmann::ordered_json;

class Template;
class SceneAsset;
class Material;
class Texture;
class Sprite;
class SpriteSet;
class AudioClip;

// ---------------------------------------------------------------------------------------------------------
// Errors and bounded JSON input

// One problem in authored content.
struct ContentError {
    std::string file;  // as shown to the author, e.g. "assets/Prefabs/Enemy_1.json"
    std::string
        pointer;  // JSON pointer of the offending value, e.g. "/components/2/speed"; empty: whole file
    std::string message;
    // "file: pointer: message" (the pointer part is left out when empty).
    std::string ToString() const;
    friend bool operator==(const ContentError&, const ContentError&) = default;
};

// Authored JSON is bounded in size and nesting, so a broken or hostile file costs little and cannot
// exhaust the stack.
inline constexpr size_t kMaxJsonBytes = size_t(4) << 20;
inline constexpr int kMaxJsonDepth = 64;

// Parses `text` (strict JSON, no comments; duplicate keys refused). False with an error naming `file`
// (and the line and column) on failure.
bool ParseJson(std::string_view text, const std::string& file, Json& out, std::vector<ContentError>& errors);
// Reads a whole file of at most `maxBytes`. False with `why` set when it is missing, too big or unreadable.
bool ReadFileBytes(const std::filesystem::path& path, size_t maxBytes, Bytes& out, std::string& why);
// Reads the first `headBytes` of a file of at most `maxBytes` (fewer when it is shorter) and gives its size.
bool ReadFileHead(const std::filesystem::path& path, size_t maxBytes, size_t headBytes, Bytes& out,
                  size_t& fileSize, std::string& why);
// Reads and parses a JSON file of at most kMaxJsonBytes; errors name `file`.
bool ReadJsonFile(const std::filesystem::path& path, const std::string& file, Json& out,
                  std::vector<ContentError>& errors);

// ---------------------------------------------------------------------------------------------------------
// Asset kinds and reference resolution

enum class AssetKind : uint8_t { Template, Scene, Material, Texture, Sprite, SpriteSet, AudioClip, Record };
// "template", "scene", "material", "texture", "sprite", "sprite set", "audio clip", "record".
std::string_view ToString(AssetKind kind);

// Which kind of asset a C++ type is. Any reflected record (a plain struct with fields) is a Record.
template <class T>
struct AssetTraits;
template <>
struct AssetTraits<Template> {
    static constexpr AssetKind kind = AssetKind::Template;
};
template <>
struct AssetTraits<SceneAsset> {
    static constexpr AssetKind kind = AssetKind::Scene;
};
template <>
struct AssetTraits<Material> {
    static constexpr AssetKind kind = AssetKind::Material;
};
template <>
struct AssetTraits<Texture> {
    static constexpr AssetKind kind = AssetKind::Texture;
};
template <>
struct AssetTraits<Sprite> {
    static constexpr AssetKind kind = AssetKind::Sprite;
};
template <>
struct AssetTraits<SpriteSet> {
    static constexpr AssetKind kind = AssetKind::SpriteSet;
};
template <>
struct AssetTraits<AudioClip> {
    static constexpr AssetKind kind = AssetKind::AudioClip;
};

// Where asset references in a file are looked up (the resource store, or a template's own table).
class AssetSource {
public:
    virtual ~AssetSource() = default;
    // The asset at `path`, or null with `why` set. For AssetKind::Record, `record` is the type wanted and
    // the source answers only a record of exactly that type.
    virtual std::shared_ptr<const void> FindAsset(AssetKind kind, const TypeInfo* record,
                                                  std::string_view path, std::string& why) = 0;
};

// A reference to an object or component of the same file, set once every object of the file exists.
struct RefRequest {
    std::string path;          // object path inside the file: "" the root, "Body/Muzzle" below it
    std::string component;     // registered type name; empty: the object's first component that fits
    std::string pointer;       // where it was written, for messages
    std::string expected;      // the type the field holds, for messages
    bool wantsObject = false;  // the field holds a Ref<GameObject>
    bool (*accepts)(Object&) = nullptr;   // whether a target fits the field
    std::function<void(Object&)> assign;  // sets the field
};

class RefScope {
public:
    virtual ~RefScope() = default;
    virtual void Add(RefRequest request) = 0;
    // Set while an instance of a file is built whose references were resolved when it was loaded: a
    // request then needs only its slot (no path, no texts for messages), and reaches no heap.
    bool targetsKnown = false;
};

// ---------------------------------------------------------------------------------------------------------
// Read and write contexts

// State of one read: the file for messages, the JSON pointer of the value being read, where errors go,
// and how asset and object references resolve (null: that kind of reference is refused in this file).
class ReadContext {
public:
    static constexpr size_t kMaxErrors = 200;

    ReadContext(std::string file, std::vector<ContentError>& errors)
        : file_(std::move(file)), errors_(&errors) {}

    const std::string& file() const { return file_; }
    AssetSource* assets = nullptr;
    RefScope* refs = nullptr;

    // Records an error at the current pointer (or at `pointer`).
    void Error(std::string message);
    void ErrorAt(std::string pointer, std::string message);
    // Number of errors recorded by this context.
    size_t errorCount() const { return count_; }

    // The current JSON pointer, e.g. "/components/2/speed".
    std::string Pointer() const;

    // Steps into a key or an index for as long as the returned guard lives.
    class [[nodiscard]] Step {
    public:
        explicit Step(ReadContext& ctx) : ctx_(&ctx) {}
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;
        ~Step() { ctx_->path_.pop_back(); }

    private:
        ReadContext* ctx_;
    };
    Step Enter(std::string_view key) {
        path_.push_back({key, 0, false});
        return Step(*this);
    }
    Step Enter(size_t index) {
        path_.push_back({{}, index, true});
        return Step(*this);
    }

private:
    struct Segment {
        std::string_view key;
        size_t index;
        bool isIndex;
    };
    std::string file_;
    std::vector<ContentError>* errors_;
    std::vector<Segment> path_;
    size_t count_ = 0;
};

// State of one write (the scenario runner's state output, tools).
class WriteContext {
public:
    // The content path of a loaded asset; empty for one that did not come from the content folder.
    std::function<std::string(const void* asset)> assetPath;
    std::string AssetPath(const void* asset) const { return assetPath ? assetPath(asset) : std::string(); }
};

// "Root/Child/Leaf": the names from the scene root down to `object`.
std::string ObjectPath(const GameObject& object);

// ---------------------------------------------------------------------------------------------------------
// Enumerations

struct EnumInfo {
    std::string name;  // empty until declared
    std::vector<std::pair<std::string, int64_t>> values;
    const std::pair<std::string, int64_t>* FindName(std::string_view n) const;
    const std::pair<std::string, int64_t>* FindValue(int64_t v) const;
    // "NORMAL, CHASE or RANDOM".
    std::string Names() const;
};

template <class E>
EnumInfo& EnumInfoOf() {
    static EnumInfo info;
    return info;
}

// Declares the authored names of an enumeration; fields of type E then accept a name or a declared number.
// Idempotent; call from a registration function.
template <class E>
requires std::is_enum_v<E>
void DeclareEnum(std::string_view typeName, std::initializer_list<std::pair<std::string_view, E>> values) {
    EnumInfo& info = EnumInfoOf<E>();
    info.name = std::string(typeName);
    info.values.clear();
    for (const auto& [n, v] : values) info.values.emplace_back(std::string(n), int64_t(v));
}

// The same from a table with one row per value: `row.*value` and its name `row.*name`.
template <class E, class Table, class Row>
void DeclareEnum(std::string_view typeName, const Table& rows, E Row::*value, const char* Row::*name) {
    EnumInfo& info = EnumInfoOf<E>();
    info.name = std::string(typeName);
    info.values.clear();
    for (const Row& row : rows) info.values.emplace_back(std::string(row.*name), int64_t(row.*value));
}

// ---------------------------------------------------------------------------------------------------------
// Type information

struct FieldOptions {
    bool hasRange = false;
    double min = 0;
    double max = 0;
};

struct FieldInfo {
    std::string name;
    FieldOptions options;
    // What the field accepts, e.g. "int in [0, 100]".
    std::string (*describe)(const FieldOptions&) = nullptr;
    // Reads the JSON value into the field of `object`; false after recording errors.
    std::function<bool(const FieldInfo&, void* object, const Json& value, ReadContext&)> read;
    // Writes the field of `object` into `out` (a null value on entry).
    std::function<void(const FieldInfo&, const void* object, WriteContext&, Json& out)> write;
    // Sets the field of `to` to that of `from`, objects of the same type: what reading the same value
    // again gives, at the cost of an assignment. Empty where only reading will do (references, accessors).
    std::function<void(void* to, const void* from)> copy;
    std::string Describe() const { return describe ? describe(options) : std::string(); }
};

class TypeInfo {
public:
    enum class Category : uint8_t { Component, Record };

    TypeInfo(std::type_index type, std::string name, Category category)
        : type(type), name(std::move(name)), category(category) {}

    std::type_index type;
    std::string name;  // the class name: "Renderer", "EnemyConfig"
    Category category;
    std::vector<FieldInfo> fields;  // declaration order
    // Components: a fresh instance, not attached to any object.
    std::unique_ptr<Component> (*makeComponent)() = nullptr;
    // Records: a fresh default-constructed value.
    std::shared_ptr<void> (*makeRecord)() = nullptr;

    const FieldInfo* FindField(std::string_view fieldName) const;
    // "a, b and c" (for unknown-field messages).
    std::string FieldNames() const;
    bool isComponent() const { return category == Category::Component; }
};

// Keys that frame a component ({"type", "enabled", fields...}) or a record file ({"kind", fields...}); no
// field of a component, or of a record, may use its frame's keys.
inline constexpr std::array<std::string_view, 2> kComponentKeys = {"type", "enabled"};
inline constexpr std::string_view kRecordKey = "kind";

class TypeRegistry {
public:
    static const TypeInfo* Find(std::type_index type);
    static const TypeInfo* FindByName(std::string_view name);
    // The registered type of a component's dynamic type; null when unregistered.
    static const TypeInfo* FindFor(const Component& component) { return Find(typeid(component)); }
    // Names of registered types of one category, sorted.
    static std::vector<std::string> Names(TypeInfo::Category category);

    // Creates or finds the entry of `type`. An entry made without a name (a record on first use) is found
    // by type only until a name is given; one type under two names, or one name for two types, is a
    // programmer error.
    static TypeInfo& Add(std::type_index type, std::string_view name, TypeInfo::Category category);
};

// A readable name for messages: the registered name, else the demangled C++ name.
std::string TypeNameOf(std::type_index type);

template <class T>
class TypeInfoBuilder;

template <class T>
concept HasReflect = requires(TypeInfoBuilder<T>& b) {
    T::Reflect(b);
};

// Records with fields declared by a free function instead of a member Reflect specialise this to true
// (and must be registered with RegisterRecord before use).
template <class T>
struct IsRecord
    : std::conjunction<std::bool_constant<HasReflect<T>>, std::negation<std::is_base_of<Object, T>>> {};

// Asset types other than records (Template, Material, ...); usable while still only declared.
template <class X>
concept HasAssetTraits = requires {
    AssetTraits<X>::kind;
};

template <class T>
const TypeInfo& RegisterRecord(std::string_view name, void (*reflect)(TypeInfoBuilder<T>&) = nullptr);

// The type information of a record or component. Records with a member Reflect are registered on first
// use; everything else must have been registered first.
template <class T>
const TypeInfo& TypeInfoOf() {
    static const TypeInfo* info = [] {
        const TypeInfo* found = TypeRegistry::Find(typeid(T));
        if constexpr (HasReflect<T> && !std::is_base_of_v<Object, T>) {
            if (!found) found = &RegisterRecord<T>({});
        }
        PF_ASSERT(found, "TypeInfoOf: the type is not registered; register it before reading it");
        return found;
    }();
    return *info;
}

// Reads the fields of `info` from a JSON object into `object`. Keys in `skip` are left to the caller;
// any other unknown key is an error. True when no error was recorded.
bool ReadFields(const TypeInfo& info, void* object, const Json& value, ReadContext& ctx,
                std::span<const std::string_view> skip = {});
// Every field of `object` as a JSON object, in declaration order.
Json WriteFields(const TypeInfo& info, const void* object, WriteContext& ctx);
// The same into `out`, for callers without the JSON library's definitions.
void WriteFieldsTo(const TypeInfo& info, const void* object, WriteContext& ctx, Json& out);
// {"type": "Renderer", "enabled": true, <fields>}; a component of an unregistered type writes its type only.
Json WriteComponent(const Component& component, WriteContext& ctx);

// ---------------------------------------------------------------------------------------------------------
// Codecs: how one C++ type reads from and writes to JSON (platform/field_codecs.h, included by the sources
// that define field lists; it reaches JSON values only through compiled helpers, so those sources need not
// include the JSON library). Undefined for unsupported types, so declaring a field of such a type fails to
// compile.

template <class V, class Enable = void>
struct FieldCodec;

// ---------------------------------------------------------------------------------------------------------
// Declaring fields

// Whether a field type is, or directly contains, a reference to an object.
template <class V>
struct IsRefHolder : std::false_type {};
template <class T>
struct IsRefHolder<Ref<T>> : std::true_type {};
template <class V>
struct IsRefHolder<std::vector<V>> : IsRefHolder<V> {};
template <class V, size_t N>
struct IsRefHolder<std::array<V, N>> : IsRefHolder<V> {};

class FieldBuilder {
public:
    FieldBuilder(TypeInfo& info, size_t index) : info_(&info), index_(index) {}
    // Inclusive bounds for numbers (each element of lists and vectors).
    FieldBuilder& Range(double min, double max) {
        PF_ASSERT(min <= max, "Range: min must not exceed max");
        FieldOptions& o = info_->fields[index_].options;
        o.hasRange = true;
        o.min = min;
        o.max = max;
        return *this;
    }

private:
    TypeInfo* info_;
    size_t index_;
};

template <class T>
class TypeInfoBuilder {
public:
    explicit TypeInfoBuilder(TypeInfo& info) : info_(info) {}
    TypeInfo& info() { return info_; }

    // A field that is a data member of T (or of a base of T).
    template <class V, class C>
    requires std::is_base_of_v<C, T> FieldBuilder Field(std::string_view name, V C::*member) {
        FieldInfo f = Begin<V>(name);
        f.read = [member](const FieldInfo& fi, void* object, const Json& j, ReadContext& ctx) {
            return FieldCodec<V>::Read(static_cast<T*>(object)->*member, j, ctx, fi.options);
        };
        f.write = [member](const FieldInfo&, const void* object, WriteContext& ctx, Json& out) {
            FieldCodec<V>::Write(static_cast<const T*>(object)->*member, ctx, out);
        };
        if constexpr (std::is_copy_assignable_v<V> && !IsRefHolder<V>::value)
            f.copy = [member](void* to, const void* from) {
                static_cast<T*>(to)->*member = static_cast<const T*>(from)->*member;
            };
        return Add(std::move(f));
    }

    // A field behind accessors: `get(const T&) -> V`, `set(T&, const V&)`. Not for references to objects:
    // those are set once the whole file is read, into the field itself, which an accessor does not expose.
    template <class V, class Get, class Set>
    FieldBuilder Property(std::string_view name, Get get, Set set) {
        static_assert(!IsRefHolder<V>::value, "Property: references to objects need a data member (Field)");
        FieldInfo f = Begin<V>(name);
        f.read = [set](const FieldInfo& fi, void* object, const Json& j, ReadContext& ctx) {
            // A record value may still hold references; refuse them rather than set a temporary later.
            RefScope* refs = ctx.refs;
            ctx.refs = nullptr;
            V v{};
            const bool ok = FieldCodec<V>::Read(v, j, ctx, fi.options);
            ctx.refs = refs;
            if (!ok) return false;
            set(*static_cast<T*>(object), v);
            return true;
        };
        f.write = [get](const FieldInfo&, const void* object, WriteContext& ctx, Json& out) {
            FieldCodec<V>::Write(get(*static_cast<const T*>(object)), ctx, out);
        };
        return Add(std::move(f));
    }

    // The fields declared by B::Reflect, for a T derived from B.
    template <class B>
    requires(std::is_base_of_v<B, T>&& HasReflect<B>) void Base() {
        TypeInfo scratch(typeid(B), {}, info_.category);
        TypeInfoBuilder<B> inner(scratch);
        B::Reflect(inner);
        for (FieldInfo& bf : scratch.fields) {
            FieldInfo f = bf;
            auto read = std::move(bf.read);
            auto write = std::move(bf.write);
            f.read = [read](const FieldInfo& fi, void* object, const Json& j, ReadContext& ctx) {
                return read(fi, static_cast<B*>(static_cast<T*>(object)), j, ctx);
            };
            f.write = [write](const FieldInfo& fi, const void* object, WriteContext& ctx, Json& out) {
                write(fi, static_cast<const B*>(static_cast<const T*>(object)), ctx, out);
            };
            if (bf.copy)
                f.copy = [copy = std::move(bf.copy)](void* to, const void* from) {
                    copy(static_cast<B*>(static_cast<T*>(to)),
                         static_cast<const B*>(static_cast<const T*>(from)));
                };
            Add(std::move(f));
        }
    }

private:
    template <class V>
    FieldInfo Begin(std::string_view name) {
        FieldInfo f;
        f.name = std::string(name);
        f.describe = [](const FieldOptions& o) { return FieldCodec<V>::Describe(o); };
        return f;
    }
    FieldBuilder Add(FieldInfo f) {
        PF_ASSERT(!f.name.empty(), "Field: a field needs a name");
        PF_ASSERT(!info_.FindField(f.name), "Field: the type declares this field twice");
        PF_ASSERT(info_.isComponent() ? std::find(kComponentKeys.begin(), kComponentKeys.end(), f.name) ==
                                            kComponentKeys.end()
                                      : f.name != kRecordKey,
                  "Field: \"type\" and \"enabled\" frame a component, \"kind\" a record file");
        info_.fields.push_back(std::move(f));
        return FieldBuilder(info_, info_.fields.size() - 1);
    }
    TypeInfo& info_;
};

// Registers a component type under its class name, with fields from `reflect` or else T::Reflect.
// Idempotent.
template <class T>
requires std::is_base_of_v<Component, T>
const TypeInfo& RegisterComponent(std::string_view name, void (*reflect)(TypeInfoBuilder<T>&) = nullptr) {
    const bool fresh = TypeRegistry::Find(typeid(T)) == nullptr;
    TypeInfo& info = TypeRegistry::Add(typeid(T), name, TypeInfo::Category::Component);
    if (!fresh) return info;
    if constexpr (std::is_default_constructible_v<T>)
        info.makeComponent = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    TypeInfoBuilder<T> b(info);
    if (reflect)
        reflect(b);
    else if constexpr (HasReflect<T>)
        T::Reflect(b);
    return info;
}

// Registers a plain record (a configuration asset type or a nested struct) under `name`. Idempotent; a
// record registered on first use without a name takes the name given later.
template <class T>
const TypeInfo& RegisterRecord(std::string_view name, void (*reflect)(TypeInfoBuilder<T>&)) {
    const bool fresh = TypeRegistry::Find(typeid(T)) == nullptr;
    TypeInfo& info = TypeRegistry::Add(typeid(T), name, TypeInfo::Category::Record);
    if (!fresh) return info;
    info.makeRecord = [] { return std::shared_ptr<void>(std::make_shared<T>()); };
    TypeInfoBuilder<T> b(info);
    if (reflect)
        reflect(b);
    else if constexpr (HasReflect<T>)
        T::Reflect(b);
    return info;
}

// The engine's own component types and enumerations (Transform, Renderer, ...). Idempotent; the resource
// store calls it, tools and tests may too.
void RegisterEngineTypes();

}  // namespace pf
