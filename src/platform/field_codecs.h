#pragma once
// The codecs of the field registry: how each field type reads from and writes to JSON. The sources that
// define field lists (the folders' *_fields.cpp) and the loaders include this. The codecs touch JSON values
// only through the compiled helpers below (fields.cpp), so a field list compiles without the JSON library;
// a source that builds or inspects JSON itself includes <nlohmann/json.hpp>.
#include "platform/fields.h"

namespace pf {

template <class T>
bool ReadRecord(T& out, const Json& value, ReadContext& ctx) {
    return ReadFields(TypeInfoOf<T>(), &out, value, ctx);
}
// J is Json; a parameter so the definition waits for a caller that has the JSON library's definitions.
template <class T, class J = Json>
J WriteRecord(const T& value, WriteContext& ctx) {
    J out;
    WriteFieldsTo(TypeInfoOf<T>(), &value, ctx, out);
    return out;
}

namespace detail {
// The few JSON operations the codec templates need, compiled once.
bool IsNull(const Json& j);
bool IsArray(const Json& j);
bool IsObject(const Json& j);
size_t ArraySize(const Json& j);  // 0 for anything but an array
const Json& ArrayAt(const Json& j, size_t i);
void MakeArray(Json& out);
Json& Append(Json& array);  // a new null element at the end
bool ReadBool(const Json& j, ReadContext& ctx, bool& out);
bool ReadString(const Json& j, ReadContext& ctx, std::string& out);
void WriteBool(bool v, Json& out);
void WriteSigned(int64_t v, Json& out);
void WriteUnsigned(uint64_t v, Json& out);
void WriteDouble(double v, Json& out);
void WriteString(const std::string& v, Json& out);
// `expected <what>, got <value>` at the current pointer.
void TypeError(ReadContext& ctx, const std::string& what, const Json& got);
std::string DescribeNumber(std::string_view kind, const FieldOptions& o, const std::string& lo,
                           const std::string& hi, bool showLimits);
bool ReadInteger(const Json& j, ReadContext& ctx, const FieldOptions& o, std::string_view kind, int64_t lo,
                 uint64_t hi, bool isSigned, int64_t& outSigned, uint64_t& outUnsigned);
bool ReadDouble(const Json& j, ReadContext& ctx, const FieldOptions& o, std::string_view kind, double limit,
                double& out);
bool ReadEnum(const Json& j, ReadContext& ctx, const EnumInfo& info, int64_t lo, int64_t hi, int64_t& out);
std::string DescribeEnum(const EnumInfo& info);
void WriteEnum(const EnumInfo& info, int64_t value, Json& out);
bool ReadFloats(const Json& j, ReadContext& ctx, const FieldOptions& o, float* out, size_t n,
                const char* what);
void WriteFloats(const float* in, size_t n, Json& out);
bool ReadAssetPath(const Json& j, ReadContext& ctx, AssetKind kind, const TypeInfo* record,
                   std::shared_ptr<const void>& out);
void WriteAssetPath(const void* asset, WriteContext& ctx, Json& out);
std::string DescribeAsset(AssetKind kind, const TypeInfo* record);
bool ReadRefSpec(const Json& j, ReadContext& ctx, bool allowComponent, std::string& path,
                 std::string& component);
void WriteRef(const Object* target, Json& out);
bool IsExactType(Object& o, std::string_view registeredName);
}  // namespace detail

// A layer mask authored as the names of its layers, e.g. ["Character", "Enemy"]: a number would hide which
// layers are meant, and a misspelt name is an error rather than a silently missing bit. The mask is set
// only when every name is known.
bool ReadLayerNames(const Json& j, ReadContext& ctx, uint32_t& mask);
// The names of the mask's layers; an unnamed layer by its number.
void WriteLayerNames(uint32_t mask, Json& out);

template <>
struct FieldCodec<bool> {
    static std::string Describe(const FieldOptions&) { return "bool"; }
    static bool Read(bool& out, const Json& j, ReadContext& ctx, const FieldOptions&) {
        return detail::ReadBool(j, ctx, out);
    }
    static void Write(bool v, WriteContext&, Json& out) { detail::WriteBool(v, out); }
};

template <class I>
requires(std::integral<I> && !std::same_as<I, bool>) struct FieldCodec<I> {
    static constexpr std::string_view Kind() { return std::is_signed_v<I> ? "int" : "unsigned int"; }
    static std::string Describe(const FieldOptions& o) {
        return detail::DescribeNumber(Kind(), o, {}, {}, false);
    }
    static bool Read(I& out, const Json& j, ReadContext& ctx, const FieldOptions& o) {
        int64_t s = 0;
        uint64_t u = 0;
        if (!detail::ReadInteger(j, ctx, o, Kind(), int64_t(std::numeric_limits<I>::min()),
                                 uint64_t(std::numeric_limits<I>::max()), std::is_signed_v<I>, s, u))
            return false;
        out = std::is_signed_v<I> ? I(s) : I(u);
        return true;
    }
    static void Write(I v, WriteContext&, Json& out) {
        if constexpr (std::is_signed_v<I>)
            detail::WriteSigned(int64_t(v), out);
        else
            detail::WriteUnsigned(uint64_t(v), out);
    }
};

template <class F>
requires std::floating_point<F>
struct FieldCodec<F> {
    static constexpr std::string_view Kind() { return std::is_same_v<F, float> ? "float" : "double"; }
    static std::string Describe(const FieldOptions& o) {
        return detail::DescribeNumber(Kind(), o, {}, {}, false);
    }
    static bool Read(F& out, const Json& j, ReadContext& ctx, const FieldOptions& o) {
        double d = 0;
        if (!detail::ReadDouble(j, ctx, o, Kind(), double(std::numeric_limits<F>::max()), d)) return false;
        out = F(d);
        return true;
    }
    static void Write(F v, WriteContext&, Json& out) { detail::WriteDouble(double(v), out); }
};

template <>
struct FieldCodec<std::string> {
    static std::string Describe(const FieldOptions&) { return "string"; }
    static bool Read(std::string& out, const Json& j, ReadContext& ctx, const FieldOptions&) {
        return detail::ReadString(j, ctx, out);
    }
    static void Write(const std::string& v, WriteContext&, Json& out) { detail::WriteString(v, out); }
};

template <class E>
requires std::is_enum_v<E>
struct FieldCodec<E> {
    using U = std::underlying_type_t<E>;
    static std::string Describe(const FieldOptions&) { return detail::DescribeEnum(EnumInfoOf<E>()); }
    static bool Read(E& out, const Json& j, ReadContext& ctx, const FieldOptions&) {
        int64_t v = 0;
        if (!detail::ReadEnum(j, ctx, EnumInfoOf<E>(), int64_t(std::numeric_limits<U>::min()),
                              int64_t(std::min<uint64_t>(uint64_t(std::numeric_limits<U>::max()),
                                                         uint64_t(std::numeric_limits<int64_t>::max()))),
                              v))
            return false;
        out = E(U(v));
        return true;
    }
    static void Write(E v, WriteContext&, Json& out) { detail::WriteEnum(EnumInfoOf<E>(), int64_t(v), out); }
};

// Vectors are arrays of numbers: [x, y] / [x, y, z] / [x, y, z, w]. A declared range applies to each.
template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static std::string Describe(const FieldOptions& o) {
        static constexpr const char* kNames[] = {"", "", "Vec2 [x, y]", "Vec3 [x, y, z]",
                                                 "Vec4 [x, y, z, w]"};
        std::string s = kNames[N];
        if (o.hasRange) s += " (each " + detail::DescribeNumber("float", o, {}, {}, false) + ")";
        return s;
    }
    static bool Read(V& out, const Json& j, ReadContext& ctx, const FieldOptions& o) {
        float tmp[4] = {};
        if (!detail::ReadFloats(j, ctx, o, tmp, size_t(N), nullptr)) return false;
        for (glm::length_t i = 0; i < N; ++i) out[i] = tmp[i];
        return true;
    }
    static void Write(const V& v, WriteContext&, Json& out) {
        float tmp[4] = {};
        for (glm::length_t i = 0; i < N; ++i) tmp[i] = v[i];
        detail::WriteFloats(tmp, size_t(N), out);
    }
};

// Colours: [r, g, b] (alpha 1), [r, g, b, a], or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
    static std::string Describe(const FieldOptions&) { return "colour [r, g, b, a] or \"#rrggbbaa\""; }
    static bool Read(Color& out, const Json& j, ReadContext& ctx, const FieldOptions& o);
    static void Write(const Color& c, WriteContext&, Json& out);
};

template <class T>
requires std::is_base_of_v<Object, T>
struct FieldCodec<Ref<T>> {
    static constexpr bool kWantsObject = std::is_same_v<T, GameObject>;
    static std::string Describe(const FieldOptions&) {
        return "reference {\"ref\": \"path\"" + std::string(kWantsObject ? "" : ", \"component\": \"Type\"") +
               "} to a " + TypeNameOf(typeid(T)) + ", or null";
    }
    static bool Read(Ref<T>& out, const Json& j, ReadContext& ctx, const FieldOptions&) {
        out.Reset();
        if (detail::IsNull(j)) return true;
        RefRequest r;
        Ref<T>* slot = &out;  // stays put until the file's references are set (containers are sized first)
        r.wantsObject = kWantsObject;
        r.accepts = [](Object& o) { return dynamic_cast<T*>(&o) != nullptr; };
        r.assign = [slot](Object& o) { *slot = Ref<T>(dynamic_cast<T*>(&o)); };
        if (ctx.refs && ctx.refs->targetsKnown) {
            ctx.refs->Add(std::move(r));
            return true;
        }
        if (!detail::ReadRefSpec(j, ctx, !kWantsObject, r.path, r.component)) return false;
        if (!ctx.refs) {
            ctx.Error("references to objects cannot be used in this file");
            return false;
        }
        r.pointer = ctx.Pointer();
        r.expected = TypeNameOf(typeid(T));
        ctx.refs->Add(std::move(r));
        return true;
    }
    static void Write(const Ref<T>& r, WriteContext&, Json& out) {
        T* p = r.Get();
        detail::WriteRef(p ? static_cast<const Object*>(p) : nullptr, out);
    }
};

template <class X>
concept AssetType = HasAssetTraits<X> || IsRecord<X>::value;

template <class X>
requires AssetType<X>
struct FieldCodec<std::shared_ptr<const X>> {
    static constexpr AssetKind Kind() {
        if constexpr (HasAssetTraits<X>)
            return AssetTraits<X>::kind;
        else
            return AssetKind::Record;
    }
    static const TypeInfo* Record() {
        if constexpr (HasAssetTraits<X>)
            return nullptr;
        else
            return &TypeInfoOf<X>();
    }
    static std::string Describe(const FieldOptions&) { return detail::DescribeAsset(Kind(), Record()); }
    static bool Read(std::shared_ptr<const X>& out, const Json& j, ReadContext& ctx, const FieldOptions&) {
        std::shared_ptr<const void> p;
        if (!detail::ReadAssetPath(j, ctx, Kind(), Record(), p)) return false;
        out = std::static_pointer_cast<const X>(p);
        return true;
    }
    static void Write(const std::shared_ptr<const X>& p, WriteContext& ctx, Json& out) {
        detail::WriteAssetPath(p.get(), ctx, out);
    }
};

// Reads a material written as JSON: {"shader", "color", "floats": {name: value}, "textures": {name: path or
// {"texture", "scale", "offset"}}, "name"}. A material file also carries "kind": "Material" (`isFile`).
bool ReadMaterial(Material& out, const Json& value, ReadContext& ctx, bool isFile);
Json WriteMaterial(const Material& material, WriteContext& ctx);

// A material held by value (a renderer's own copy): a material asset path, or the material written inline.
template <>
struct FieldCodec<Material> {
    static std::string Describe(const FieldOptions&) { return "material path or inline material"; }
    static bool Read(Material& out, const Json& j, ReadContext& ctx, const FieldOptions& o);
    static void Write(const Material& m, WriteContext& ctx, Json& out);
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static std::string Describe(const FieldOptions& o) { return "list of " + FieldCodec<V>::Describe(o); }
    static bool Read(std::vector<V>& out, const Json& j, ReadContext& ctx, const FieldOptions& o) {
        if (!detail::IsArray(j)) {
            detail::TypeError(ctx, Describe(o), j);
            return false;
        }
        // Sized before any element is read, so references into elements stay valid.
        const size_t n = detail::ArraySize(j);
        out.assign(n, V{});
        bool ok = true;
        for (size_t i = 0; i < n; ++i) {
            auto at = ctx.Enter(i);
            ok = FieldCodec<V>::Read(out[i], detail::ArrayAt(j, i), ctx, o) && ok;
        }
        return ok;
    }
    static void Write(const std::vector<V>& v, WriteContext& ctx, Json& out) {
        detail::MakeArray(out);
        for (const V& e : v) FieldCodec<V>::Write(e, ctx, detail::Append(out));
    }
};

template <class V, size_t N>
struct FieldCodec<std::array<V, N>> {
    static std::string Describe(const FieldOptions& o) {
        return "list of exactly " + std::to_string(N) + " " + FieldCodec<V>::Describe(o);
    }
    static bool Read(std::array<V, N>& out, const Json& j, ReadContext& ctx, const FieldOptions& o) {
        if (!detail::IsArray(j) || detail::ArraySize(j) != N) {
            detail::TypeError(ctx, Describe(o), j);
            return false;
        }
        bool ok = true;
        for (size_t i = 0; i < N; ++i) {
            auto at = ctx.Enter(i);
            ok = FieldCodec<V>::Read(out[i], detail::ArrayAt(j, i), ctx, o) && ok;
        }
        return ok;
    }
    static void Write(const std::array<V, N>& v, WriteContext& ctx, Json& out) {
        detail::MakeArray(out);
        for (const V& e : v) FieldCodec<V>::Write(e, ctx, detail::Append(out));
    }
};

// Nested records: a JSON object of their own fields.
template <class R>
requires IsRecord<R>::value struct FieldCodec<R> {
    static std::string Describe(const FieldOptions&) { return TypeInfoOf<R>().name + " {fields}"; }
    static bool Read(R& out, const Json& j, ReadContext& ctx, const FieldOptions& o) {
        if (!detail::IsObject(j)) {
            detail::TypeError(ctx, Describe(o), j);
            return false;
        }
        return ReadFields(TypeInfoOf<R>(), &out, j, ctx);
    }
    static void Write(const R& v, WriteContext& ctx, Json& out) {
        WriteFieldsTo(TypeInfoOf<R>(), &v, ctx, out);
    }
};

}  // namespace pf
