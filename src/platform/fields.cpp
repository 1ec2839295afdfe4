/*
 * Turns JSON content files into C++ objects and objects back into JSON, using per-type tables of
 * fields. Text is parsed by a quick RapidJSON pass first and, if that gives up, by nlohmann's
 * parser, which also words the error. The tree then goes to ReadFields, which matches each key to
 * a field of a TypeInfo from the registry and calls that field's read function; writing walks the
 * same fields the other way. Problems are gathered in a ReadContext, which knows the file and the
 * path of the value being read, so one load can report many errors; callers compare its error
 * count before and after.
 */
#include "platform/assert.h"
#include "platform/field_codecs.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/compat.h"
#include "platform/echo.h"
#include "platform/layers.h"
#include "platform/render.h"

namespace pf {

// ---------------------------------------------------------------------------------------------------------
// Errors and bounded JSON input

std::string ContentError::ToString() const {
    // Keys and values quoted in a message come from the file: shown escaped, whole.
    constexpr size_t kWhole = std::string_view::npos;
    std::string s = Echo(file, kWhole);
    // An error about the file as a whole has an empty pointer and reads "file: message"; one about
    // a value reads "file: /items/2: message".
    if (!pointer.empty()) s += ": " + Echo(pointer, kWhole);
    s += ": " + Echo(message, kWhole);
    return s;
}

namespace {

// Builds the document as the library's own parser does, and notes the first key written twice in one object:
// the library keeps the last of duplicate keys silently, and an author who wrote a key twice meant one of
// them. (The library's filtering parser could watch keys too, at the price of a call through std::function
// for every value of every content file read.)
class JsonTreeBuilder final : public nlohmann::json_sax<Json> {
public:
    explicit JsonTreeBuilder(Json& root) : root_(root) {}

    std::string error;      // the library's message for a syntax error
    std::string duplicate;  // the first key that appeared twice in one object

    bool null() override { return Put(nullptr); }
    bool boolean(bool v) override { return Put(v); }
    bool number_integer(number_integer_t v) override { return Put(v); }
    bool number_unsigned(number_unsigned_t v) override { return Put(v); }
    bool number_float(number_float_t v, const string_t&) override { return Put(v); }
    bool string(string_t& v) override { return Put(std::move(v)); }
    bool binary(binary_t& v) override { return Put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) override { return Open(Json::object()); }
    bool start_array(std::size_t) override { return Open(Json::array()); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool key(string_t& k) override {
        // A key only arrives while an object is open, so there is a frame to take, and the top one
        // is that object.
        Frame& f = open_.back();
        // Seen must run before the next line adds the key, or each key would find itself. Once one
        // duplicate is noted the check is skipped, since only the first is reported.
        if (duplicate.empty() && Seen(f, k)) duplicate = k;
        // operator[] adds a null member for a new key and returns the old member for a repeated
        // one, so a repeat overwrites just as in the library's own parser. The value that follows
        // is stored through this pointer.
        slot_ = &(*f.value)[k];
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        // The exception is kept as text and not thrown: returning false ends sax_parse with false,
        // and ParseJson reads the text from here.
        error = e.what();
        return false;
    }

private:
    // One container that has been started and not yet ended. The value pointer leads into the tree
    // under the root, which owns it; the frame owns only the set of keys.
    struct Frame {
        Json* value;
        // The keys of a large object, for a constant-time look; a small one is searched where it stands.
        std::unique_ptr<std::unordered_set<std::string>> keys;
    };
    // Up to this many members a plain search is used, and no set is allocated for the object.
    static constexpr size_t kSearchedKeys = 16;

    // Tells whether the object already has the key, and remembers it if a set is in use. Keys 1 to
    // 16 are searched for among the members; the 17th finds 16 members, copies their names into a
    // set and then inserts itself. From there on each key costs one insertion, whose failure means
    // a repeat.
    static bool Seen(Frame& f, const std::string& k) {
        const auto& members = *f.value->get_ptr<const Json::object_t*>();
        if (!f.keys && members.size() < kSearchedKeys) return members.find(k) != members.end();
        if (!f.keys) {
            f.keys = std::make_unique<std::unordered_set<std::string>>();
            for (const auto& [name, value] : members) f.keys->insert(name);
        }
        return !f.keys->insert(k).second;
    }

    // The new value's place: the root, the next element of the open array, or the open object's last key.
    // Pointers into an open container stay good: nothing is added to it while a child of it is open.
    template <class V>
    Json* Place(V&& v) {
        // Nothing is open before the first value and after the last container closes, so this
        // value is the document itself.
        if (open_.empty()) {
            root_ = Json(std::forward<V>(v));
            return &root_;
        }
        Json& top = *open_.back().value;
        if (top.is_array()) {
            top.push_back(Json(std::forward<V>(v)));
            return &top.back();
        }
        *slot_ = Json(std::forward<V>(v));
        return slot_;
    }
    template <class V>
    bool Put(V&& v) {
        Place(std::forward<V>(v));
        return true;
    }
    bool Open(Json&& container) {
        // Place runs before the frame is pushed, so it still sees the parent on top and stores the
        // empty container there. The frame then points at the stored container, not at the
        // argument, and children are built in their final place.
        open_.push_back({Place(std::move(container)), nullptr});
        return true;
    }
    bool Close() {
        // The slot may still point into the closed child. That does no harm: in an object the next
        // event before a value is a key, which sets the slot again, and in an array the slot is
        // not used.
        open_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Frame> open_;
    // Where the value of the last key goes. It has meaning only between a key and its value, while
    // the top frame is an object.
    Json* slot_ = nullptr;
};

// RapidJSON's memory stream, with a quicker skip over the white space that lays a file out: the reader
// finds this overload by the stream's type in place of its own, which peeks and takes a character at a time.
struct ContentStream : rapidjson::MemoryStream {
    using MemoryStream::MemoryStream;
};
[[gnu::always_inline]] inline void SkipWhitespace(ContentStream& s) {
    const char* p = s.src_;
    const char* const end = s.end_;
    while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    s.src_ = p;
}

// The quick way in: RapidJSON's reader, which lexes several times faster than nlohmann's, feeding a builder
// that makes each container at its exact size. It gives up (false, `out` in any state) on a syntax error, a
// nesting deeper than kMaxJsonDepth or a key written twice in one object, and the library's parser then reads
// the file as before and words the error: so both agree on every document this one accepts, its numbers'
// kinds included.
class QuickJsonBuilder {
public:
    using Ch = char;

    bool Read(std::string_view text, Json& out) {
        // The stream refers to the caller's text and copies nothing; strings are copied out as the
        // reader hands them over.
        ContentStream stream(text.data(), text.size());
        rapidjson::Reader reader;
        // Iterative, so no input can run the parser's own stack deep; full precision, so doubles are
        // correctly rounded as strtod rounds them; invalid UTF-8 refused, as the library refuses it. Text
        // of ASCII alone is valid UTF-8, and checking that is a fraction of checking every string's bytes.
        constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;
        // The flags are template arguments, so the choice has to be made between two separate
        // instantiations. Neither sets the flag that stops after the first value, so text left
        // over after the document is an error, as it is for the strict parser that follows.
        const bool failed =
            IsAscii(text)
                ? reader.Parse<kFlags>(stream, *this).IsError()
                : reader.Parse<kFlags | rapidjson::kParseValidateEncodingFlag>(stream, *this).IsError();
        // A finished document leaves no container open and exactly one value at depth 0. A builder
        // is good for one Read, because a failed one leaves its lists filled.
        if (failed || depth_ != 0 || elements_[0].size() != 1) return false;
        out = std::move(elements_[0].front());
        return true;
    }

    // Each handler returns whether to go on: a false makes the reader stop with an error, which
    // Read turns into a retreat to the library's parser.
    bool Null() { return Put(nullptr); }
    bool Bool(bool v) { return Put(v); }
    // As the library reads them: an integer without a sign is unsigned, with one signed; one too large for
    // either, and any with a fraction or an exponent, is a double.
    bool Int(int v) { return Put(Json::number_integer_t(v)); }
    bool Uint(unsigned v) { return Put(Json::number_unsigned_t(v)); }
    bool Int64(int64_t v) { return Put(Json::number_integer_t(v)); }
    bool Uint64(uint64_t v) { return Put(Json::number_unsigned_t(v)); }
    // An infinite result is refused here so that the library's parser decides about the number and
    // words the message.
    bool Double(double v) { return std::isfinite(v) && Put(v); }
    bool RawNumber(const Ch*, rapidjson::SizeType, bool) { return false; }  // not asked for
    bool String(const Ch* s, rapidjson::SizeType n, bool) {
        return !HasSurrogate(s, n) && Put(std::string(s, n));
    }
    bool StartObject() { return Open(); }
    bool StartArray() { return Open(); }
    bool Key(const Ch* s, rapidjson::SizeType n, bool) {
        if (HasSurrogate(s, n)) return false;
        // The keys at this depth belong to the object now open. Keys and values are gathered in
        // step, so key i goes with value i when the object closes.
        auto& keys = keys_[size_t(depth_)];
        const std::string_view key(s, n);
        // Only the first 16 keys are compared as they come. From the 17th on the comparison waits
        // for EndObject, which keeps a very large object from costing a full search for every key.
        if (keys.size() < kSearchedKeys)
            for (const auto& k : keys)
                if (k == key) return false;
        keys.emplace_back(key);
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        auto& keys = keys_[size_t(depth_)];
        // With 16 keys or fewer each was compared on arrival, so there is nothing left to check.
        if (keys.size() > kSearchedKeys) {
            // Views are sorted in place of the keys themselves, so the members keep the order of
            // the file. This has to come before the keys are moved out below, since the views
            // point into them.
            std::vector<std::string_view> sorted(keys.begin(), keys.end());
            std::sort(sorted.begin(), sorted.end());
            if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
        }
        auto& values = elements_[size_t(depth_)];
        Json made = Json::object();
        auto& members = *made.get_ptr<Json::object_t*>();
        // The number of members is known by now, so the storage is allocated once and members are
        // appended directly, without the search that operator[] would make for each.
        members.reserve(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            members.emplace_back(std::move(keys[i]), std::move(values[i]));
        // The lists now hold moved-from values. Clearing drops those but keeps the capacity, which
        // the next container at this depth uses again.
        keys.clear();
        values.clear();
        // The depth goes down first, so that Put adds the finished object to its parent's values
        // and not to the list just emptied.
        --depth_;
        return Put(std::move(made));
    }
    bool EndArray(rapidjson::SizeType) {
        auto& values = elements_[size_t(depth_)];
        Json made = Json::array();
        auto& items = *made.get_ptr<Json::array_t*>();
        items.reserve(values.size());
        for (auto& v : values) items.push_back(std::move(v));
        values.clear();
        --depth_;
        return Put(std::move(made));
    }

private:
    static constexpr size_t kSearchedKeys = 16;  // larger objects are checked for repeats once, when closed

    // The reader turns an escaped half of a surrogate pair ("\udc00") into the three bytes that would
    // encode it, which is not UTF-8 and which the library refuses: such a string is left to the library.
    static bool HasSurrogate(const Ch* s, size_t n) {
        for (const char* at = s;
             (at = static_cast<const char*>(std::memchr(at, 0xED, size_t(s + n - at))));) {
            ++at;
            if (at < s + n && static_cast<unsigned char>(*at) >= 0xA0) return true;
        }
        return false;
    }
    static bool IsAscii(std::string_view text) {
        // All bytes are OR-ed together and the top bit is tested once at the end: a single byte of
        // 0x80 or above sets it. The loop has no early exit, which leaves it simple enough to
        // vectorise.
        unsigned char seen = 0;
        for (const char c : text) seen |= static_cast<unsigned char>(c);
        return seen < 0x80;
    }

    template <class V>
    bool Put(V&& v) {
        elements_[size_t(depth_)].emplace_back(std::forward<V>(v));
        return true;
    }
    bool Open() {
        // Depth 0 is the document, so containers sit at depths 1 to kMaxJsonDepth, which is why
        // the arrays below have one entry more than the limit. The scan in ParseJson draws the
        // line at the same depth.
        if (depth_ >= kMaxJsonDepth) return false;
        ++depth_;
        return true;
    }

    // What is gathered at each depth until its container closes; depth 0 holds the document itself.
    int depth_ = 0;
    std::array<std::vector<Json>, kMaxJsonDepth + 1> elements_;
    std::array<std::vector<std::string>, kMaxJsonDepth + 1> keys_;
};

}  // namespace

// Each failure adds exactly one error, and the checks run from the cheapest up: size, quick parse,
// nesting, full parse, duplicate keys. After any failure but that of size, out is a null value and
// holds no half-built tree.
bool ParseJson(std::string_view text, const std::string& file, Json& out, std::vector<ContentError>& errors) {
    if (text.size() > kMaxJsonBytes) {
        errors.push_back({file, "", "file is larger than " + std::to_string(kMaxJsonBytes) + " bytes"});
        return false;
    }
    // A refusal here does not prove the text wrong: a file that begins with a UTF-8 byte order
    // mark fails in RapidJSON's reader but is accepted by the library's parser, which skips the
    // mark.
    if (QuickJsonBuilder().Read(text, out)) return true;
    // The quick pass may leave out in any state, and the early return below must not hand that on.
    out = Json();
    // The nesting bound is checked before parsing, on the raw text, so no deep structure is ever built.
    {
        int depth = 0;
        bool inString = false;
        bool escape = false;
        size_t line = 1;
        for (char ch : text) {
            if (ch == '\n') ++line;
            // Brackets inside a string do not nest, so strings are followed to their closing
            // quote. An escape covers just the next character: in "a\"[" the quote after the
            // backslash does not end the string and the bracket is not counted.
            if (inString) {
                if (escape)
                    escape = false;
                else if (ch == '\\')
                    escape = true;
                else if (ch == '"')
                    inString = false;
                continue;
            }
            if (ch == '"') {
                inString = true;
            } else if (ch == '[' || ch == '{') {
                if (++depth > kMaxJsonDepth) {
                    errors.push_back({file, "",
                                      "nesting deeper than " + std::to_string(kMaxJsonDepth) +
                                          " levels at line " + std::to_string(line)});
                    return false;
                }
            } else if (ch == ']' || ch == '}') {
                // A stray closing bracket can take the count below zero and so hide later nesting,
                // but the parser stops at that bracket or before it, so the nesting behind it is
                // not built.
                --depth;
            }
        }
    }
    JsonTreeBuilder builder(out);
    const bool parsed =
        Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                        /*strict=*/true, /*ignore_comments=*/false);
    if (!parsed) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." without the library's tag.
        std::string what = builder.error;
        // Cuts only when the text starts with the library's tag, so a message that merely contains
        // "] " stays whole.
        if (const size_t tag = what.find("] ");
            what.rfind("[json.exception", 0) == 0 && tag != std::string::npos)
            what = what.substr(tag + 2);
        errors.push_back({file, "", what});
        out = Json();
        return false;
    }
    // Looked at only after a clean parse, so a syntax error takes precedence over a duplicate key
    // and the author gets one message.
    if (!builder.duplicate.empty()) {
        errors.push_back({file, "", "key \"" + builder.duplicate + "\" appears twice in one object"});
        out = Json();
        return false;
    }
    return true;
}

bool ReadFileHead(const std::filesystem::path& path, size_t maxBytes, size_t headBytes, Bytes& out,
                  size_t& fileSize, std::string& why) {
    // One open, one fstat and the reads: a content load asks for nothing more of the file system. Opened
    // without blocking, so a pipe where a file was expected is refused rather than waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A file that is there but may not be read, or nothing there that could be.
        struct stat there {};
        // The type is tested because a socket or a directory at this path is of no use as content,
        // and is reported like a missing file. Only a regular file that is there gives "cannot
        // open it".
        why = ::stat(path.c_str(), &there) == 0 && S_ISREG(there.st_mode) ? "cannot open it" : "no such file";
        return false;
    }
    // Closes the descriptor on every return below, including the early ones.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::string("cannot read its size (") + std::strerror(errno) + ")";
        return false;
    }
    // Opening succeeds on a directory too, so the type is checked again on the open descriptor.
    if (!S_ISREG(st.st_mode)) {
        why = "no such file";
        return false;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (uint64_t(st.st_size) > maxBytes) {
        why = "file is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    fileSize = size_t(st.st_size);
    // fileSize reports the whole file while out holds at most headBytes of it. With a 1000-byte
    // file and headBytes 64, fileSize is 1000 and out has 64 bytes. An empty file skips the loop
    // and succeeds with no bytes.
    out = Bytes(std::min(fileSize, headBytes));
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        // A signal that interrupts the read before any byte has come is not a failure; the same
        // read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {  // an error, or the file cut short since its size was read
            out.Clear();
            why = "cannot read it";
            return false;
        }
        // read may return fewer bytes than asked for, so the loop goes on from where it stopped
        // until the buffer is full.
        got += size_t(n);
    }
    return true;
}

bool ReadFileBytes(const std::filesystem::path& path, size_t maxBytes, Bytes& out, std::string& why) {
    size_t size = 0;
    // With no bound on the head, the smaller of the two sizes is the file's own, so all of it is
    // read; the total size is not passed on.
    return ReadFileHead(path, maxBytes, SIZE_MAX, out, size, why);
}

// The path is what gets opened; file is only the name that errors carry.
bool ReadJsonFile(const std::filesystem::path& path, const std::string& file, Json& out,
                  std::vector<ContentError>& errors) {
    Bytes text;
    std::string why;
    if (!ReadFileBytes(path, kMaxJsonBytes, text, why)) {
        errors.push_back({file, "", why});
        return false;
    }
    return ParseJson(text, file, out, errors);
}

std::string_view ToString(AssetKind kind) {
    switch (kind) {
        case AssetKind::Template:
            return "template";
        case AssetKind::Scene:
            return "scene";
        case AssetKind::Material:
            return "material";
        case AssetKind::Texture:
            return "texture";
        case AssetKind::Sprite:
            return "sprite";
        case AssetKind::SpriteSet:
            return "sprite set";
        case AssetKind::AudioClip:
            return "audio clip";
        case AssetKind::Record:
            return "record";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks switches can point out a kind added without a name.
    return "asset";
}

// ---------------------------------------------------------------------------------------------------------
// Contexts

void ReadContext::Error(std::string message) {
    ErrorAt(Pointer(), std::move(message));
}

void ReadContext::ErrorAt(std::string pointer, std::string message) {
    // Counted before the limit is applied, so the count goes on rising when the list is full. With
    // a limit of 100, errors 1 to 99 are stored, the 100th is replaced by the notice and later
    // ones are only counted.
    ++count_;
    if (count_ > kMaxErrors) return;
    if (count_ == kMaxErrors) {
        errors_->push_back({file_, "", "too many errors; the rest are not shown"});
        return;
    }
    errors_->push_back({file_, std::move(pointer), std::move(message)});
}

// Writes the path of entered keys and indices as a JSON pointer: key "a/b" and then index 2 give
// "/a~1b/2". At the top of the document the path is empty, and so is the result.
std::string ReadContext::Pointer() const {
    std::string s;
    for (const Segment& seg : path_) {
        s += '/';
        if (seg.isIndex) {
            s += std::to_string(seg.index);
            continue;
        }
        // RFC 6901 escapes: "~" as "~0", "/" as "~1".
        for (char ch : seg.key) {
            if (ch == '~')
                s += "~0";
            else if (ch == '/')
                s += "~1";
            else
                s += ch;
        }
    }
    return s;
}

std::string ObjectPath(const GameObject& object) {
    std::vector<const GameObject*> chain;
    // The climb goes from the object to its root, so the names come out in reverse and are joined
    // from the back: Handle, Door, Level becomes "Level/Door/Handle".
    for (const Transform* t = &object.transform(); t; t = t->parent()) chain.push_back(&t->gameObject());
    std::string s;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!s.empty()) s += '/';
        s += (*it)->name();
    }
    return s;
}

// ---------------------------------------------------------------------------------------------------------
// Enumerations

const std::pair<std::string, int64_t>* EnumInfo::FindName(std::string_view n) const {
    for (const auto& v : values)
        if (v.first == n) return &v;
    return nullptr;
}

// If two names share a number, the one listed first is found, and so that is the one WriteEnum
// puts in a file.
const std::pair<std::string, int64_t>* EnumInfo::FindValue(int64_t v) const {
    for (const auto& e : values)
        if (e.second == v) return &e;
    return nullptr;
}

namespace {
std::string JoinNames(const std::vector<std::string>& names, const char* last = " or ") {
    std::string s;
    for (size_t i = 0; i < names.size(); ++i) {
        // The last name gets its own joining word: one name stands alone, two give "a or b" and
        // three give "a, b or c".
        if (i > 0) s += i + 1 == names.size() ? last : ", ";
        s += names[i];
    }
    return s;
}
}  // namespace

std::string EnumInfo::Names() const {
    std::vector<std::string> names;
    for (const auto& v : values) names.push_back(v.first);
    return JoinNames(names);
}

// ---------------------------------------------------------------------------------------------------------
// Registry

namespace {

struct RegistryData {
    // Owns the entries. Each is allocated on its own, so the pointers in the two maps and the
    // references handed out by Add stay valid while the vector grows.
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::unordered_map<std::type_index, TypeInfo*> byType;
    // Ordered, so Names lists the types alphabetically; the transparent comparison lets a
    // string_view be looked up without building a string.
    std::map<std::string, TypeInfo*, std::less<>> byName;
    std::set<std::type_index> unnamed;  // registered on first use, named from the C++ type
};

RegistryData& Registry() {
    // Built on the first call, so a registration that runs during static initialisation finds the
    // tables ready whatever the order of the source files.
    static RegistryData data;
    return data;
}

// The class name without its namespaces: "pf::Renderer" reads better as "Renderer" in an author's message.
std::string Demangle(const char* mangled) {
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter. If it fails, the
    // mangled name is used as it is.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                std::free);
    const std::string s = status == 0 && name ? std::string(name.get()) : std::string(mangled);
    size_t start = 0;
    int depth = 0;
    // Keeps what follows the last "::" that is outside brackets. "std::vector<pf::Vec3>" gives
    // "vector<pf::Vec3>", as the inner "::" is at depth 1; "pf::(anonymous namespace)::Door" gives
    // "Door". Writing the bound as i + 1 keeps s[i + 1] in range and also copes with an empty
    // string.
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        const char c = s[i];
        if (c == '<' || c == '(')
            ++depth;
        else if (c == '>' || c == ')')
            --depth;
        else if (depth == 0 && c == ':' && s[i + 1] == ':')
            start = i + 2;
    }
    return s.substr(start);
}

}  // namespace

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    for (const FieldInfo& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

std::string TypeInfo::FieldNames() const {
    if (fields.empty()) return "no fields";
    std::vector<std::string> names;
    for (const FieldInfo& f : fields) names.push_back(f.name);
    return JoinNames(names, " and ");
}

const TypeInfo* TypeRegistry::Find(std::type_index type) {
    auto& r = Registry();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::FindByName(std::string_view name) {
    auto& r = Registry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::Names(TypeInfo::Category category) {
    std::vector<std::string> names;
    for (const auto& [name, info] : Registry().byName)
        if (info->category == category) names.push_back(name);
    return names;
}

// Returns the one entry for a type, making it on the first call. Adding a type again gives back
// the same entry, and the category passed then has no effect. A type first added without a name
// can be given one later, once; after that, a different name is an error.
TypeInfo& TypeRegistry::Add(std::type_index type, std::string_view name, TypeInfo::Category category) {
    auto& r = Registry();
    if (auto it = r.byType.find(type); it != r.byType.end()) {
        TypeInfo& info = *it->second;
        if (!name.empty() && r.unnamed.count(type)) {
            PF_ASSERT(!r.byName.count(name), "TypeRegistry: one name registered for two types");
            // The name taken from the C++ type gives way to the registered one in the same entry,
            // so pointers to it held elsewhere see the new name.
            info.name = std::string(name);
            r.byName[info.name] = &info;
            r.unnamed.erase(type);
        }
        PF_ASSERT((name.empty() || info.name == name), "TypeRegistry: one type registered under two names");
        return info;
    }
    // A record registered on first use is known by its type only: files cannot name it until it is
    // registered under a name.
    std::string n = name.empty() ? Demangle(type.name()) : std::string(name);
    PF_ASSERT((name.empty() || !r.byName.count(n)), "TypeRegistry: one name registered for two types");
    r.types.push_back(std::make_unique<TypeInfo>(type, n, category));
    TypeInfo* info = r.types.back().get();
    r.byType.emplace(type, info);
    // Names taken from the C++ type stay out of byName, so two such types may share a short name
    // without a clash.
    if (name.empty())
        r.unnamed.insert(type);
    else
        r.byName[n] = info;
    return *info;
}

std::string TypeNameOf(std::type_index type) {
    if (const TypeInfo* info = TypeRegistry::Find(type)) return info->name;
    if (type == std::type_index(typeid(GameObject))) return "GameObject";
    return Demangle(type.name());
}

// Only keys present in the value are read, so a field the file leaves out keeps what the object
// already had. Good fields are stored even when others fail; a caller that wants all or nothing
// must read into a temporary. The object must be of exactly the type that info describes, as it is
// passed on as a bare pointer.
bool ReadFields(const TypeInfo& info, void* object, const Json& value, ReadContext& ctx,
                std::span<const std::string_view> skip) {
    if (!value.is_object()) {
        detail::TypeError(ctx, info.name + " {fields}", value);
        return false;
    }
    const size_t before = ctx.errorCount();
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        if (std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
        // The key is entered before the lookup, so the unknown-field message and whatever the
        // field's read function reports both point at this key.
        auto at = ctx.Enter(key);
        const FieldInfo* f = info.FindField(key);
        if (!f) {
            ctx.Error("unknown field \"" + key + "\" (" + info.name + " has " + info.FieldNames() + ")");
            // Goes on with the next key, so one load shows an author all the misspelt fields and
            // not just the first.
            continue;
        }
        f->read(*f, object, it.value(), ctx);
    }
    // The read functions' own results are not used: a field has failed if it, or anything nested
    // in it, raised the count.
    return ctx.errorCount() == before;
}

Json WriteFields(const TypeInfo& info, const void* object, WriteContext& ctx) {
    Json out;
    WriteFieldsTo(info, object, ctx, out);
    return out;
}

void WriteFieldsTo(const TypeInfo& info, const void* object, WriteContext& ctx, Json& out) {
    // Set first so that a type without fields is written as {} and not as null.
    out = Json::object();
    // operator[] adds a null member, which the write function fills in. The reference is used
    // during that call only, because adding the next member can move the ones before it.
    for (const FieldInfo& f : info.fields) f.write(f, object, ctx, out[f.name]);
}

// A component of an unregistered type still gets its type name and enabled flag; only its fields
// are missing.
Json WriteComponent(const Component& component, WriteContext& ctx) {
    const TypeInfo* info = TypeRegistry::FindFor(component);
    Json out = Json::object();
    out["type"] = info ? info->name : TypeNameOf(typeid(component));
    out["enabled"] = component.enabled();
    // The cast to void gives the address of the complete object. A Component pointer may lie
    // inside it when the class has several bases, and the field functions expect the start of the
    // registered type.
    if (info)
        for (const FieldInfo& f : info->fields)
            f.write(f, dynamic_cast<const void*>(&component), ctx, out[f.name]);
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Codec helpers

namespace detail {

namespace {

std::string Preview(const Json& j) {
    // The value may be a whole subtree, so the text is cut to 48 bytes to keep the message to a
    // readable length.
    std::string s = j.dump();
    constexpr size_t kMax = 48;
    if (s.size() > kMax) s = s.substr(0, kMax) + "...";
    return s;
}

std::string FormatNumber(double v) {
    // Below 2^53 each whole number is exact in a double, so it is printed without a fraction or
    // exponent: a limit of 100000 shows as "100000". Everything else, infinities included, goes to
    // ToChars.
    if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 9.007199254740992e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    char buf[64];
    auto res = pf::ToChars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

}  // namespace

bool IsNull(const Json& j) {
    return j.is_null();
}
bool IsArray(const Json& j) {
    return j.is_array();
}
bool IsObject(const Json& j) {
    return j.is_object();
}
size_t ArraySize(const Json& j) {
    // size() on a scalar would be 1 and on an object its number of members; zero for anything but
    // an array makes a caller's loop simply not run.
    return j.is_array() ? j.size() : 0;
}
const Json& ArrayAt(const Json& j, size_t i) {
    // There is no bounds check: j must be an array and i below its ArraySize.
    return j[i];
}
void MakeArray(Json& out) {
    // Done before any Append, so that an empty list comes out as [] and not as null.
    out = Json::array();
}
Json& Append(Json& array) {
    array.push_back(nullptr);
    // Good until the next Append to the same array, which may move the elements.
    return array.back();
}

bool ReadBool(const Json& j, ReadContext& ctx, bool& out) {
    if (!j.is_boolean()) {
        TypeError(ctx, "bool", j);
        return false;
    }
    out = j.get<bool>();
    return true;
}

bool ReadString(const Json& j, ReadContext& ctx, std::string& out) {
    if (!j.is_string()) {
        TypeError(ctx, "string", j);
        return false;
    }
    out = j.get<std::string>();
    return true;
}

void WriteBool(bool v, Json& out) {
    out = v;
}
void WriteSigned(int64_t v, Json& out) {
    out = v;
}
void WriteUnsigned(uint64_t v, Json& out) {
    out = v;
}
void WriteDouble(double v, Json& out) {
    out = v;
}
void WriteString(const std::string& v, Json& out) {
    out = v;
}

void TypeError(ReadContext& ctx, const std::string& what, const Json& got) {
    ctx.Error("expected " + what + ", got " + Preview(got));
}

// The field's own range wins over the limits of its type. A range of 0 to 10 gives "int in [0,
// 10]"; without a range the type's limits appear only if asked for, that is when they were what
// the value broke.
std::string DescribeNumber(std::string_view kind, const FieldOptions& o, const std::string& lo,
                           const std::string& hi, bool showLimits) {
    std::string s(kind);
    if (o.hasRange)
        s += " in [" + FormatNumber(o.min) + ", " + FormatNumber(o.max) + "]";
    else if (showLimits)
        s += " in [" + lo + ", " + hi + "]";
    return s;
}

// Serves all integer widths: lo is signed and hi unsigned, so the pair can span both int64_t and
// uint64_t. Both outputs are written before the limits are checked, so they may be used only when
// the result is true, and then the one that matches isSigned.
bool ReadInteger(const Json& j, ReadContext& ctx, const FieldOptions& o, std::string_view kind, int64_t lo,
                 uint64_t hi, bool isSigned, int64_t& outSigned, uint64_t& outUnsigned) {
    // The limits are written out only for a message: a read that succeeds builds no text.
    auto fail = [&](bool showLimits) {
        TypeError(ctx, DescribeNumber(kind, o, std::to_string(lo), std::to_string(hi), showLimits), j);
        return false;
    };
    // Only integer tokens: 3.0 or 1e2 in an int field is a slip worth reporting, never rounded.
    if (!j.is_number_integer()) return fail(false);
    bool inType = false;
    double value = 0;
    if (j.is_number_unsigned()) {
        const uint64_t v = j.get<uint64_t>();
        // Only the upper limit matters, as an unsigned token cannot be negative: 200 for an 8-bit
        // signed field fails against 127.
        inType = v <= hi;
        value = double(v);
        outUnsigned = v;
        outSigned = int64_t(v);
    } else {
        const int64_t v = j.get<int64_t>();
        // The sign is tested before the cast, since -1 as uint64_t is 18446744073709551615 and
        // would fail against any smaller hi. An unsigned field refuses every negative number here.
        inType = isSigned ? (v >= lo && (v < 0 || uint64_t(v) <= hi)) : (v >= 0 && uint64_t(v) <= hi);
        value = double(v);
        outSigned = v;
        outUnsigned = uint64_t(v);
    }
    if (!inType) return fail(true);
    // The range is held as doubles, so it is compared with the value converted to double, while
    // the limits of the type were checked exactly above.
    if (o.hasRange && (value < o.min || value > o.max)) return fail(false);
    return true;
}

bool ReadDouble(const Json& j, ReadContext& ctx, const FieldOptions& o, std::string_view kind, double limit,
                double& out) {
    auto fail = [&](bool showLimits) {
        TypeError(ctx, DescribeNumber(kind, o, FormatNumber(-limit), FormatNumber(limit), showLimits), j);
        return false;
    };
    // Integer tokens pass too, so 3 is as good as 3.0 in a floating-point field.
    if (!j.is_number()) return fail(false);
    const double d = j.get<double>();
    // For a float field the limit is the largest float, so 1e39 is reported here and does not turn
    // into infinity when it is narrowed later.
    if (!std::isfinite(d) || std::fabs(d) > limit) return fail(true);
    if (o.hasRange && (d < o.min || d > o.max)) return fail(false);
    out = d;
    return true;
}

std::string DescribeEnum(const EnumInfo& info) {
    if (info.name.empty()) return "enumeration number";
    return info.name + " (" + info.Names() + ", or its number)";
}

// Accepts a listed name or an integer. With a named enumeration the number must be one of those
// listed; with an unnamed one any number within the limits will do. All refusals fall through to
// the one message at the end.
bool ReadEnum(const Json& j, ReadContext& ctx, const EnumInfo& info, int64_t lo, int64_t hi, int64_t& out) {
    if (j.is_string()) {
        if (const auto* e = info.FindName(j.get_ref<const std::string&>())) {
            out = e->second;
            return true;
        }
    } else if (j.is_number_integer()) {
        // An unsigned token is compared while still unsigned: 18446744073709551615 cast to int64_t
        // first would be -1 and could pass as a valid number.
        const bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= uint64_t(hi)
                                                 : (j.get<int64_t>() >= lo && j.get<int64_t>() <= hi);
        if (fits) {
            const int64_t v = j.is_number_unsigned() ? int64_t(j.get<uint64_t>()) : j.get<int64_t>();
            if (info.name.empty() || info.FindValue(v)) {
                out = v;
                return true;
            }
        }
    }
    TypeError(ctx, DescribeEnum(info), j);
    return false;
}

void WriteEnum(const EnumInfo& info, int64_t value, Json& out) {
    if (const auto* e = info.FindValue(value))
        out = e->first;
    else
        out = value;
}

// Each element that reads well is stored at once, even if another fails, and each bad one gets its
// own error at its index. FieldCodec<Color>::Read passes a local array for this reason. The
// field's range applies to every element alike.
bool ReadFloats(const Json& j, ReadContext& ctx, const FieldOptions& o, float* out, size_t n,
                const char* what) {
    static constexpr const char* kShapes[] = {"", "[x]", "Vec2 [x, y]", "Vec3 [x, y, z]",
                                              "Vec4 [x, y, z, w]"};
    if (!j.is_array() || j.size() != n) {
        // Sizes 1 to 4 choose their own shape text; the index is capped so that a larger n stays
        // inside the table.
        TypeError(ctx, what ? std::string(what) : std::string(kShapes[std::min<size_t>(n, 4)]), j);
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < n; ++i) {
        auto at = ctx.Enter(i);
        double d = 0;
        if (ReadDouble(j[i], ctx, o, "float", double(std::numeric_limits<float>::max()), d))
            out[i] = float(d);
        else
            ok = false;
    }
    return ok;
}

void WriteFloats(const float* in, size_t n, Json& out) {
    out = Json::array();
    for (size_t i = 0; i < n; ++i) out.push_back(in[i]);
}

std::string DescribeAsset(AssetKind kind, const TypeInfo* record) {
    if (kind == AssetKind::Record && record) return "path of a " + record->name + ", or null";
    return "path of a " + std::string(ToString(kind)) + ", or null";
}

// True with an empty out is a normal result and means null was given, so a caller must not take
// true to mean there is an asset. The pointer has no type: the caller casts it to the class that
// goes with the kind it asked for.
bool ReadAssetPath(const Json& j, ReadContext& ctx, AssetKind kind, const TypeInfo* record,
                   std::shared_ptr<const void>& out) {
    // Cleared before anything can fail, so a failed read leaves no earlier asset behind.
    out.reset();
    if (j.is_null()) return true;
    if (!j.is_string()) {
        TypeError(ctx, DescribeAsset(kind, record), j);
        return false;
    }
    const std::string& path = j.get_ref<const std::string&>();
    if (path.empty()) {
        ctx.Error("empty asset path (write null for none)");
        return false;
    }
    if (!ctx.assets) {
        ctx.Error("asset references cannot be used in this file");
        return false;
    }
    std::string why;
    out = ctx.assets->FindAsset(kind, record, path, why);
    if (!out) {
        ctx.Error(why.empty() ? "no " + std::string(ToString(kind)) + " at \"" + path + "\"" : why);
        return false;
    }
    return true;
}

void WriteAssetPath(const void* asset, WriteContext& ctx, Json& out) {
    if (!asset) {
        out = nullptr;
        return;
    }
    std::string path = ctx.AssetPath(asset);
    // An asset for which the context has no path still gets a visible text, which sets it apart
    // from the null written for no asset.
    out = path.empty() ? std::string("(made at run time)") : path;
}

// Splits a reference into its two strings and looks nothing up. Null fails here like any other
// non-object, so a caller that allows it must deal with it first. An output whose key is absent is
// left as it was, so both should be passed in empty.
bool ReadRefSpec(const Json& j, ReadContext& ctx, bool allowComponent, std::string& path,
                 std::string& component) {
    const std::string shape = allowComponent
                                  ? "reference {\"ref\": \"path\", \"component\": \"Type\"} or null"
                                  : "reference {\"ref\": \"path\"} or null";
    if (!j.is_object()) {
        TypeError(ctx, shape, j);
        return false;
    }
    bool ok = true;
    bool hasRef = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        auto at = ctx.Enter(it.key());
        if (it.key() == "ref" && it.value().is_string()) {
            path = it.value().get<std::string>();
            hasRef = true;
        } else if (it.key() == "component" && allowComponent && it.value().is_string()) {
            component = it.value().get<std::string>();
        } else if (it.key() == "ref" || (it.key() == "component" && allowComponent)) {
            TypeError(ctx, "string", it.value());
            ok = false;
        } else {
            ctx.Error("unknown key \"" + it.key() + "\" in a " + shape);
            ok = false;
        }
    }
    // Said only if nothing else was wrong: {"ref": 5} has already been reported as not a string.
    // Outside the loop the error points at the reference and not at one of its keys.
    if (!hasRef && ok) {
        ctx.Error("a reference needs \"ref\": the path of the object");
        ok = false;
    }
    return ok;
}

void WriteRef(const Object* target, Json& out) {
    // Stays null if there is no target or if it is neither a game object nor a component.
    out = nullptr;
    if (!target) return;
    if (const auto* go = dynamic_cast<const GameObject*>(target))
        out = Json{{"ref", ObjectPath(*go)}};
    else if (const auto* c = dynamic_cast<const Component*>(target))
        out = Json{{"ref", ObjectPath(c->gameObject())}, {"component", TypeNameOf(typeid(*c))}};
}

bool IsExactType(Object& o, std::string_view registeredName) {
    // A derived type does not count, nor does a name that is not registered: the object's dynamic
    // type must be the registered one itself.
    const TypeInfo* info = TypeRegistry::FindByName(registeredName);
    return info && std::type_index(typeid(o)) == info->type;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------------------
// Layer masks

bool ReadLayerNames(const Json& j, ReadContext& ctx, uint32_t& out) {
    if (!j.is_array()) {
        ctx.Error("expected a list of layer names, e.g. [\"Character\", \"Enemy\"]");
        return false;
    }
    uint32_t mask = 0;
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
        auto at = ctx.Enter(i);
        // Anything that is not a string takes the same path as an unknown name, so a layer's
        // number is refused as well.
        const int layer = j[i].is_string() ? Layers::NameToLayer(j[i].get<std::string>()) : -1;
        if (layer < 0) {
            ctx.Error("expected the name of a layer, got " + j[i].dump());
            ok = false;
            continue;
        }
        // One bit for each layer: layers 3 and 5 give 8 + 32 = 40. An empty list is valid and
        // gives 0.
        mask |= 1u << layer;
    }
    // The caller's mask changes only if all names were good, so one typo does not leave a partial
    // mask.
    if (ok) out = mask;
    return ok;
}

void WriteLayerNames(uint32_t mask, Json& out) {
    out = Json::array();
    for (int layer = 0; layer < Layers::kCount; ++layer) {
        if (!((mask >> layer) & 1u)) continue;
        const std::string_view n = Layers::LayerToName(layer);
        // A layer without a name is written as its number, so its bit still shows in the output.
        if (n.empty())
            out.push_back(layer);
        else
            out.push_back(std::string(n));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Colours and materials

bool FieldCodec<Color>::Read(Color& out, const Json& j, ReadContext& ctx, const FieldOptions& o) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        // Checked in full before converting, because strtoul would skip spaces, accept a sign and
        // stop quietly at a bad digit. The cast is there because isxdigit takes no negative
        // values.
        const bool shape =
            (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
            std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit((unsigned char)c); });
        if (!shape) {
            detail::TypeError(ctx, Describe(o), j);
            return false;
        }
        auto byte = [&](size_t at) {
            return float(std::strtoul(s.substr(at, 2).c_str(), nullptr, 16)) / 255.f;
        };
        // Each pair of digits is a byte scaled to 0..1: "#ff8000" gives 1, 128/255 or about 0.502,
        // 0 and, with no fourth pair, an alpha of 1.
        out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f};
        return true;
    }
    float c[4] = {1, 1, 1, 1};
    // A list of three leaves the alpha at the 1 set above. A value of any other shape is measured
    // against four, so the length check in ReadFloats refuses it with the colour message.
    const size_t n = j.is_array() && j.size() == 3 ? 3 : 4;
    if (!detail::ReadFloats(j, ctx, o, c, n, "colour [r, g, b, a] or \"#rrggbbaa\"")) return false;
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

void FieldCodec<Color>::Write(const Color& c, WriteContext&, Json& out) {
    const float v[4] = {c.r, c.g, c.b, c.a};
    detail::WriteFloats(v, 4, out);
}

namespace {

// ReadMaterial spells out the same names in its error message, so a shader added here must be
// added there too.
constexpr std::array<std::string_view, 5> kShaders = {"Lit", "Unlit", "Additive", "Dissolve", "Beam"};

bool ReadTextureSlot(TextureSlot& slot, const Json& j, ReadContext& ctx) {
    // The short form sets only the texture and leaves scale and offset as the slot had them; null
    // clears the texture.
    if (j.is_string() || j.is_null()) {
        std::shared_ptr<const void> p;
        if (!detail::ReadAssetPath(j, ctx, AssetKind::Texture, nullptr, p)) return false;
        slot.texture = std::static_pointer_cast<const Texture>(p);
        return true;
    }
    if (!j.is_object()) {
        detail::TypeError(ctx, "texture path or {\"texture\", \"scale\", \"offset\"}", j);
        return false;
    }
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        auto at = ctx.Enter(it.key());
        if (it.key() == "texture") {
            std::shared_ptr<const void> p;
            // The read stands on the left of && so that it runs even after an earlier key has
            // failed and all errors are reported.
            ok = detail::ReadAssetPath(it.value(), ctx, AssetKind::Texture, nullptr, p) && ok;
            // Assigned on failure too: ReadAssetPath has cleared p by then, so the slot ends up
            // with no texture rather than an old one.
            slot.texture = std::static_pointer_cast<const Texture>(p);
        } else if (it.key() == "scale") {
            ok = FieldCodec<Vec2>::Read(slot.scale, it.value(), ctx, {}) && ok;
        } else if (it.key() == "offset") {
            ok = FieldCodec<Vec2>::Read(slot.offset, it.value(), ctx, {}) && ok;
        } else {
            ctx.Error("unknown field \"" + it.key() + "\" (a texture slot has texture, scale and offset)");
            ok = false;
        }
    }
    return ok;
}

}  // namespace

// Fills out in place, so keys left out keep their values and a failed read may leave it partly
// changed; FieldCodec<Material>::Read goes through a temporary for that reason.
bool ReadMaterial(Material& out, const Json& j, ReadContext& ctx, bool isFile) {
    if (!j.is_object()) {
        detail::TypeError(ctx, "material {shader, color, floats, textures}", j);
        return false;
    }
    const size_t before = ctx.errorCount();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        // In a material's own file "kind" is passed over without a look at its value. In a
        // material written inside another object it is an unknown field like any other.
        if (isFile && key == "kind") continue;
        auto at = ctx.Enter(key);
        if (key == "name") {
            FieldCodec<std::string>::Read(out.name, v, ctx, {});
        } else if (key == "shader") {
            if (!v.is_string() || std::find(kShaders.begin(), kShaders.end(),
                                            v.get_ref<const std::string&>()) == kShaders.end())
                detail::TypeError(ctx, "shader (Lit, Unlit, Additive, Dissolve or Beam)", v);
            else
                out.shader = v.get<std::string>();
        } else if (key == "color") {
            FieldCodec<Color>::Read(out.color, v, ctx, {});
        } else if (key == "floats") {
            if (!v.is_object()) {
                detail::TypeError(ctx, "object of named floats", v);
                continue;
            }
            // Refused as a whole before any is stored, so the author gets one error and not a
            // cut-off set. The continue moves on to the material's next key.
            if (v.size() > Material::kMaxFloats) {
                ctx.Error("at most " + std::to_string(Material::kMaxFloats) + " float parameters");
                continue;
            }
            for (auto f = v.begin(); f != v.end(); ++f) {
                auto fat = ctx.Enter(f.key());
                float value = 0;
                if (FieldCodec<float>::Read(value, f.value(), ctx, {})) out.SetFloat(f.key(), value);
            }
        } else if (key == "textures") {
            if (!v.is_object()) {
                detail::TypeError(ctx, "object of named texture slots", v);
                continue;
            }
            if (v.size() > Material::kMaxTextures) {
                ctx.Error("at most " + std::to_string(Material::kMaxTextures) + " textures");
                continue;
            }
            for (auto t = v.begin(); t != v.end(); ++t) {
                auto tat = ctx.Enter(t.key());
                TextureSlot& slot = out.Texture(t.key());
                ReadTextureSlot(slot, t.value(), ctx);
            }
        } else {
            ctx.Error("unknown field \"" + key +
                      "\" (a material has name, shader, color, floats and textures)");
        }
    }
    // The results of the single reads are dropped above; the count catches every error among them,
    // nested ones included.
    return ctx.errorCount() == before;
}

Json WriteMaterial(const Material& m, WriteContext& ctx) {
    Json out = Json::object();
    out["name"] = m.name;
    out["shader"] = m.shader;
    FieldCodec<Color>::Write(m.color, ctx, out["color"]);
    Json floats = Json::object();
    // The arrays have a fixed size, and only the first floatCount entries are in use; textures
    // below work the same way with textureCount.
    for (size_t i = 0; i < m.floatCount; ++i)
        floats[std::string(m.floats[i].name.view())] = m.floats[i].value;
    out["floats"] = floats;
    Json textures = Json::object();
    for (size_t i = 0; i < m.textureCount; ++i) {
        const TextureSlot& t = m.textures[i];
        Json& slot = textures[std::string(t.name.view())];
        slot = Json::object();
        detail::WriteAssetPath(t.texture.get(), ctx, slot["texture"]);
        FieldCodec<Vec2>::Write(t.scale, ctx, slot["scale"]);
        FieldCodec<Vec2>::Write(t.offset, ctx, slot["offset"]);
    }
    out["textures"] = textures;
    return out;
}

// Takes a material written out in place or the path of a material file. Either way out changes
// only on success.
bool FieldCodec<Material>::Read(Material& out, const Json& j, ReadContext& ctx, const FieldOptions& o) {
    if (j.is_object()) {
        Material m;
        if (!ReadMaterial(m, j, ctx, false)) return false;
        out = std::move(m);
        return true;
    }
    // Null stops here as well, though ReadAssetPath would accept it. That is why p cannot be empty
    // when it is dereferenced below.
    if (!j.is_string()) {
        detail::TypeError(ctx, Describe(o), j);
        return false;
    }
    std::shared_ptr<const void> p;
    if (!detail::ReadAssetPath(j, ctx, AssetKind::Material, nullptr, p)) return false;
    // A copy, so later changes to this field's material do not touch the loaded asset.
    out = *static_cast<const Material*>(p.get());
    return true;
}

void FieldCodec<Material>::Write(const Material& m, WriteContext& ctx, Json& out) {
    // Written out in full even if it was read from a path: the field holds a copy and no link to
    // the file. The result has the object form that Read accepts.
    out = WriteMaterial(m, ctx);
}

}  // namespace pf
