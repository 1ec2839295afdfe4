/*
 * Records a game as text and plays it back, checking that the same inputs give the same state. The
 * recorder writes a header, then each frame's inputs ahead of its 'f' line, with hashes of the
 * session's state at fixed intervals and after the last frame. The reader turns that text into a
 * Replay and accepts just the layout the recorder writes, so the two must change together. The
 * player applies each frame's inputs, advances the session and compares the hashes at the same
 * frames. RunReplay joins these steps and first refuses a replay made on other content.
 */
#include "session/replay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <system_error>

#include "platform/compat.h"
#include "platform/echo.h"
#include "platform/fields.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/screen.h"

#ifndef BEAMDUO_VERSION
// Builds that do not define the version all carry this one, and so accept each other's replays.
#define BEAMDUO_VERSION "0.0.0"
#endif

namespace sim {

namespace {

constexpr uint64_t kFnvOffset = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// Takes the running hash and returns it, so calls chain: hashing "ab" and then "c" gives the same
// value as hashing "abc". Where the border between two pieces matters, the caller must add a
// separator.
uint64_t Fnv(uint64_t h, std::string_view bytes) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= kFnvPrime;
    }
    return h;
}

// Padded to 16 digits, since the reader's Hex64 refuses any other length: 255 becomes
// 00000000000000ff. The buffer's 17th byte is for the terminating zero.
std::string Hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Floats as the shortest text that reads back to the same float, so a replay is exact and still readable.
std::string Num(float v) {
    char buf[32];
    const auto r = pf::ToChars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The reader's Frames() maps these letters back, so a new input kind needs a letter here and a
// branch there. The letters s, f and H are taken by the screen, frame and hash lines.
const char* InputTag(pf::DriverInput::Kind k) {
    switch (k) {
        case pf::DriverInput::Kind::PressKey:
            return "k";
        case pf::DriverInput::Kind::KeyHeld:
            return "h";
        case pf::DriverInput::Kind::PointerDown:
            return "d";
        case pf::DriverInput::Kind::PointerMove:
            return "m";
        case pf::DriverInput::Kind::PointerUp:
            return "u";
        case pf::DriverInput::Kind::AxisOverride:
            return "a";
        case pf::DriverInput::Kind::ClearAxisOverride:
            return "c";
        case pf::DriverInput::Kind::PadStick:
            return "p";
    }
    return "?";
}

}  // namespace

const char* GameVersion() {
    return BEAMDUO_VERSION;
}

// Hashes the name, size and bytes of each content file under the folder, or under the resource
// loader's root when `dir` is empty. On failure the result is an empty string, with the reason in
// `error` unless that is null.
std::string ContentHash(const std::string& dir, std::string* error) {
    namespace fs = std::filesystem;
    // What the resource loader reads, each kind with the loader's own limit.
    struct Loaded {
        const char* extension;
        size_t maxBytes;
    };
    static constexpr Loaded kLoaded[] = {{".json", pf::kMaxJsonBytes},
                                         {".png", pf::Resources::kMaxImageBytes},
                                         {".wav", pf::Resources::kMaxAudioBytes}};
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        return std::string();
    };
    std::error_code ec;
    const fs::path root = dir.empty() ? pf::Resources::Current().root() : fs::path(dir);
    std::vector<std::pair<std::string, size_t>> files;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // Compared exactly, case included: a file ending in .PNG is left out of the hash.
        const std::string extension = it->path().extension().string();
        for (const Loaded& kind : kLoaded)
            if (extension == kind.extension)
                files.emplace_back(fs::relative(it->path(), root, ec).generic_string(), kind.maxBytes);
    }
    if (ec) return fail(pf::Echo(root.string()) + ": cannot read the content folder: " + ec.message());
    if (files.empty()) return fail(pf::Echo(root.string()) + ": no content in the folder");
    // The order in which a directory is walked is unspecified, so without the sort the same
    // content could hash differently on two machines.
    std::sort(files.begin(), files.end());
    uint64_t h = kFnvOffset;
    pf::Bytes bytes;
    std::string why;
    for (const auto& [f, maxBytes] : files) {
        if (!pf::ReadFileBytes(root / f, maxBytes, bytes, why))
            return fail(pf::Echo((root / f).string()) + ": " + why + " (content the game would load)");
        // The name is relative to the root and uses forward slashes, so moving the whole folder
        // leaves the hash alone while renaming a file in it changes the hash.
        h = Fnv(h, f);
        // A file name cannot contain a zero byte, so this marks where the name ends and the size
        // begins.
        h = Fnv(h, std::string_view("\0", 1));
        h = Fnv(h, std::to_string(bytes.size()));
        h = Fnv(h, bytes);
    }
    return "fnv1a64:" + Hex(h);
}

// Reduces the session's state to one hash for each top-level field and a total over them all. The
// field hashes let a playback name what went wrong; the total also covers the set of fields.
// Anything removed from the state here is not compared in a playback.
StateHashes HashState(Session& session) {
    nlohmann::json s = session.State(/*report=*/false);
    // Heard clips come from the headless recording mixer only: a window has none.
    if (s.contains("sound") && s["sound"].is_object()) s["sound"].erase("played");
    // Who the grab holds came later than the recordings; it follows from what they hash.
    s.erase("grabbed");
    // What a renderer reads (poses, looks) came later than the recordings and changes no behaviour: the
    // hashes cover what they covered when those were made.
    auto dropLooks = [](nlohmann::json& list, std::initializer_list<const char*> keys) {
        if (!list.is_array()) return;
        for (nlohmann::json& e : list)
            if (e.is_object())
                for (const char* k : keys) e.erase(k);
    };
    if (s.contains("characters")) dropLooks(s["characters"], {"pose"});
    if (s.contains("enemies") && s["enemies"].is_object()) {
        if (s["enemies"].contains("list")) dropLooks(s["enemies"]["list"], {"pose", "frozen", "dissolve"});
        // The frozen and the dying are the list seen another way: nothing to hash twice.
        s["enemies"].erase("frozen");
        s["enemies"].erase("dying");
    }
    StateHashes out;
    out.frame = session.frame();
    out.total = kFnvOffset;
    // The JSON object keeps its keys sorted, so the fields come in the same order in each run,
    // which the chained total depends on.
    for (auto it = s.begin(); it != s.end(); ++it) {
        const std::string text = it.value().dump();
        // Each field starts from the fresh offset, so a change in one field leaves the other
        // fields' hashes as they were. The total instead carries on from the field before.
        const uint64_t h = Fnv(Fnv(kFnvOffset, it.key()), text);
        out.fields.emplace_back(it.key(), h);
        out.total = Fnv(Fnv(out.total, it.key()), text);
    }
    return out;
}

// --- recording
// -----------------------------------------------------------------------------------------------

ReplayRecorder::ReplayRecorder(Session& session, std::ostream& out, const std::string& contentHash)
    : session_(session), out_(out) {
    const RunOptions& o = session.options();
    // Reader::Read() expects these header lines in exactly this order, one value set to a line.
    out_ << "beamduo-replay " << kReplayFormat << "\n";
    out_ << "game " << GameVersion() << "\n";
    out_ << "seed " << o.seed << "\n";
    out_ << "fps " << o.fps << "\n";
    // Kept so that BeforeFrame() writes a screen line just when the size has changed.
    screenW_ = pf::Screen::width();
    screenH_ = pf::Screen::height();
    out_ << "screen " << screenW_ << " " << screenH_ << "\n";
    out_ << "assets " << contentHash << "\n";
    for (const pf::PrefEntry& e : pf::Prefs::Current().Entries()) {
        // Written as a JSON string, so that spaces, quotes and line breaks inside a key or a text
        // are escaped and the entry stays on one line.
        out_ << "pref " << nlohmann::json(e.key).dump() << " ";
        if (e.kind == pf::PrefKind::Int)
            out_ << "int " << e.intValue << "\n";
        else
            out_ << "string " << nlohmann::json(e.stringValue).dump() << "\n";
    }
    out_ << "frames\n";
    // Set after the header is written, so no input line can land in the middle of it. The listener
    // holds `this`, which is why the destructor must take it off again.
    session.engine().Get<pf::InputState>().SetListener([this](const pf::DriverInput& in) { Heard(in); });
}

// The session must outlive the recorder: the engine is reached here, and Finish() may hash the
// state once more for the closing line.
ReplayRecorder::~ReplayRecorder() {
    if (pf::InputState* input = session_.engine().Find<pf::InputState>()) input->SetListener({});
    Finish();
}

// Writes an input the moment it is applied. Its line therefore comes before the 'f' line of the
// frame that will see it, and the reader ties inputs to frames by that order.
void ReplayRecorder::Heard(const pf::DriverInput& in) {
    if (finished_) return;
    out_ << InputTag(in.kind);
    switch (in.kind) {
        case pf::DriverInput::Kind::PressKey:
            out_ << ' ' << pf::KeyName(in.key);
            break;
        case pf::DriverInput::Kind::KeyHeld:
            out_ << ' ' << pf::KeyName(in.key) << ' ' << (in.held ? 1 : 0);
            break;
        case pf::DriverInput::Kind::ClearAxisOverride:
            break;
        // The pointer, axis and stick kinds all carry a pair of numbers.
        default:
            out_ << ' ' << Num(in.value.x) << ' ' << Num(in.value.y);
            break;
    }
    out_ << '\n';
}

// Call it after the frame's inputs and before the step. The 'f' line it writes closes the group of
// inputs above it, and the count it raises decides in AfterFrame() whether a hash is due.
void ReplayRecorder::BeforeFrame(float dt) {
    if (finished_) return;
    if (pf::Screen::width() != screenW_ || pf::Screen::height() != screenH_) {
        screenW_ = pf::Screen::width();
        screenH_ = pf::Screen::height();
        // A size change is an event of the coming frame, so it has to stand before that frame's
        // 'f' line.
        out_ << "s " << screenW_ << ' ' << screenH_ << '\n';
    }
    out_ << "f " << Num(dt) << '\n';
    ++frames_;
}

namespace {
std::string HashLine(Session& session) {
    const StateHashes h = HashState(session);
    // The frame number is the session's own, while the reader requires it to equal the number of
    // 'f' lines so far; both counts must therefore start together from zero.
    std::string line = "H " + std::to_string(h.frame) + ' ' + Hex(h.total);
    for (const auto& [name, v] : h.fields) line += ' ' + name + '=' + Hex(v);
    return line + '\n';
}
}  // namespace

void ReplayRecorder::AfterFrame() {
    if (finished_ || frames_ % kHashEvery != 0) return;
    out_ << HashLine(session_);
    out_.flush();  // a game that ends badly still leaves its replay up to here
}

// Adds a hash only when AfterFrame() has not just written one for the same frame, because the
// reader refuses a second. A recording of no frames gets no hash and closes with "end 0".
std::string ReplayRecorder::Closing() {
    // The last frame's state is always checked, so a playback ends where the game ended.
    std::string text = frames_ % kHashEvery != 0 ? HashLine(session_) : std::string();
    return text + "end " + std::to_string(frames_) + '\n';
}

// May be called more than once: the destructor calls it too, and the flag keeps a second 'end'
// line out. Inputs and frames that come later are ignored.
void ReplayRecorder::Finish() {
    if (finished_) return;
    finished_ = true;
    out_ << Closing();
    out_.flush();
}

// --- reading
// -------------------------------------------------------------------------------------------------

namespace {

// Reads the text line by line with a cursor inside the current line. It keeps references to the
// text, the source name and the error string, so all three must outlive it, and one Reader serves
// for one Read(). The small helpers only answer true or false; the message is set by the code that
// knows what was expected.
class Reader {
public:
    Reader(const std::string& text, const std::string& source, std::string& error)
        : text_(text), source_(source), error_(error) {}

    std::unique_ptr<Replay> Read() {
        auto r = std::make_unique<Replay>();
        r->source = source_;
        std::string tag;
        if (text_.empty()) {
            error_ = source_ + ": the file is empty, not a replay";
            return nullptr;
        }
        if (!Next() || !Word(tag) || tag != "beamduo-replay")
            return Fail("not a replay (it must start with 'beamduo-replay')");
        long long format = 0;
        if (!Int(format) || !End()) return Fail("expected 'beamduo-replay N'");
        // Checked before the rest of the header, since another format may lay out the later lines
        // differently.
        if (format != kReplayFormat)
            return Fail("replay format " + std::to_string(format) + "; this game reads format " +
                        std::to_string(kReplayFormat));
        if (!Header("game", tag) || !Word(r->version) || !End()) return Fail("expected 'game VERSION'");
        if (r->version != GameVersion())
            return Fail("recorded by beamduo " + Shown(r->version) + "; this is beamduo " + GameVersion() +
                        ", which would play it differently");
        long long n = 0;
        if (!Header("seed", tag) || !Unsigned(r->seed) || !End()) return Fail("expected 'seed N'");
        // The range is tested on the wide number, before it is narrowed to int.
        if (!Header("fps", tag) || !Int(n) || !End() || n < 1 || n > 1000)
            return Fail("expected 'fps N' (1 to 1000)");
        r->fps = int(n);
        long long w = 0, h = 0;
        if (!Header("screen", tag) || !Int(w) || !Int(h) || !End() || !ScreenSize(w, h))
            return Fail("expected 'screen WIDTH HEIGHT' (1 to 16384 pixels each)");
        r->screenW = int(w);
        r->screenH = int(h);
        if (!Header("assets", tag) || !Word(r->assetsHash) || !End()) return Fail("expected 'assets HASH'");
        for (;;) {
            if (!Next()) return Fail("the file is cut short in its header");
            if (!Word(tag)) return Fail("an empty line");
            // When something follows 'frames' on its line, the test below turns it down as an
            // unexpected line.
            if (tag == "frames" && End()) break;
            if (tag != "pref") return Fail("expected 'pref ...' or 'frames', got '" + Shown(tag) + "'");
            if (!Pref(r->prefs))
                return Fail("expected 'pref \"KEY\" int N' or 'pref \"KEY\" string \"TEXT\"'");
        }
        // Frames() has already set the error, with its line number.
        if (!Frames(*r)) return nullptr;
        return r;
    }

private:
    // The next line into line_; false at the end of the text.
    bool Next() {
        // Text that ends in a newline yields no extra empty line after it.
        if (pos_ >= text_.size()) return false;
        size_t nl = text_.find('\n', pos_);
        if (nl == std::string::npos) nl = text_.size();
        line_ = std::string_view(text_).substr(pos_, nl - pos_);
        // Accepts files whose lines end in CR LF.
        if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
        // For a last line without a newline this ends up one past the size of the text: "end 5"
        // has 5 characters and leaves pos_ at 6. Fail() uses that to recognise a line that was cut
        // off.
        pos_ = nl + 1;
        ++lineNo_;
        at_ = 0;
        return true;
    }
    // Only spaces separate words; a tab counts as part of a word.
    void Skip() {
        while (at_ < line_.size() && line_[at_] == ' ') ++at_;
    }
    // Takes the characters up to the next space. At the end of the line `out` becomes empty and
    // the answer is false.
    bool Word(std::string& out) {
        Skip();
        const size_t start = at_;
        while (at_ < line_.size() && line_[at_] != ' ') ++at_;
        out.assign(line_.substr(start, at_ - start));
        return !out.empty();
    }
    bool End() {
        Skip();
        return at_ == line_.size();
    }
    template <class T>
    bool Parse(T& out) {
        std::string w;
        if (!Word(w)) return false;
        const auto r = pf::FromChars(w.data(), w.data() + w.size(), out);
        // The number must use up the whole word, so "12x" is refused instead of being read as 12.
        return r.ec == std::errc() && r.ptr == w.data() + w.size();
    }
    bool Int(long long& out) { return Parse(out); }
    bool Unsigned(uint64_t& out) { return Parse(out); }
    // Infinities and NaN are refused even if they parse, so none reaches the game as a position or
    // a time step.
    bool Float(float& out) { return Parse(out) && std::isfinite(out); }
    bool Hex64(const std::string& w, uint64_t& out) {
        const auto r = std::from_chars(w.data(), w.data() + w.size(), out, 16);
        return w.size() == 16 && r.ec == std::errc() && r.ptr == w.data() + w.size();
    }
    static bool ScreenSize(long long w, long long h) { return w >= 1 && h >= 1 && w <= 16384 && h <= 16384; }
    // Leaves the cursor just behind the tag, ready for the caller to read the values.
    bool Header(const char* want, std::string& tag) {
        if (!Next()) return false;
        return Word(tag) && tag == want;
    }
    // A JSON string token at the cursor.
    bool JsonString(std::string& out) {
        Skip();
        if (at_ >= line_.size() || line_[at_] != '"') return false;
        // Looks for the closing quote, stepping over a backslash together with the character after
        // it. In "a\"b" starting at 0, `end` goes 1, 2, 4 and stops at 5, passing the escaped
        // quote at 3. A backslash at the end of the line steps past it, which the test below
        // catches.
        size_t end = at_ + 1;
        while (end < line_.size() && line_[end] != '"') end += line_[end] == '\\' ? 2 : 1;
        if (end >= line_.size()) return false;
        // With exceptions off, bad JSON gives a discarded value, which is not a string and so
        // fails the next test.
        const nlohmann::json j = nlohmann::json::parse(line_.substr(at_, end + 1 - at_), nullptr, false);
        if (!j.is_string()) return false;
        out = j.get<std::string>();
        at_ = end + 1;
        return true;
    }
    bool Pref(std::vector<PrefSetting>& prefs) {
        PrefSetting p;
        std::string kind;
        if (!JsonString(p.key) || p.key.empty() || !Word(kind)) return false;
        if (kind == "int") {
            long long v = 0;
            // The value is read wide and tested before the cast, so a number too large for an int
            // is refused, not wrapped.
            if (!Int(v) || v < INT32_MIN || v > INT32_MAX) return false;
            p.intValue = int(v);
        } else if (kind == "string") {
            p.isString = true;
            if (!JsonString(p.stringValue)) return false;
        } else {
            return false;
        }
        if (!End()) return false;
        // Added only once the whole line has been accepted, so a bad line leaves the list as it
        // was.
        prefs.push_back(std::move(p));
        return true;
    }

    // The hash lines a recording writes: after every kHashEvery-th frame and after the last, once each, in
    // order. Any other place (a hash at frame 0, one twice, one missing) is a file edited by hand, which
    // could otherwise turn off every later check.
    static std::string HashRule() {
        return "hash lines come after frames " + std::to_string(kHashEvery) + ", " +
               std::to_string(2 * kHashEvery) + ", ... and after the last frame, once each";
    }

    // Reads everything after the header up to the 'end' line. Input and screen lines gather as
    // pending events until an 'f' line claims them; the count of frames so far then tells where a
    // hash line must stand. On false the error is already set.
    bool Frames(Replay& r) {
        std::string tag;
        uint32_t pending = 0;
        long long lastHash = 0;  // the frame of the latest hash line
        while (Next()) {
            if (!Word(tag)) {
                Fail("an empty line");
                return false;
            }
            Replay::Event e;
            bool isEvent = true;
            float x = 0, y = 0;
            std::string name;
            if (tag == "k" || tag == "h") {
                const auto key = Word(name) ? pf::KeyFromName(name) : std::nullopt;
                if (!key) return Bad("a key name (A, Escape, F3, ...)");
                e.input.key = *key;
                if (tag == "k") {
                    e.input.kind = pf::DriverInput::Kind::PressKey;
                } else {
                    long long held = 0;
                    if (!Int(held) || (held != 0 && held != 1)) return Bad("'h KEY 0|1'");
                    e.input.kind = pf::DriverInput::Kind::KeyHeld;
                    e.input.held = held == 1;
                }
            } else if (tag == "d" || tag == "m" || tag == "u" || tag == "a" || tag == "p") {
                if (!Float(x) || !Float(y)) return Bad("'" + tag + " X Y' with two finite numbers");
                e.input.kind = tag == "d"   ? pf::DriverInput::Kind::PointerDown
                               : tag == "m" ? pf::DriverInput::Kind::PointerMove
                               : tag == "u" ? pf::DriverInput::Kind::PointerUp
                               : tag == "a" ? pf::DriverInput::Kind::AxisOverride
                                            : pf::DriverInput::Kind::PadStick;
                e.input.value = {x, y};
            } else if (tag == "c") {
                e.input.kind = pf::DriverInput::Kind::ClearAxisOverride;
            } else if (tag == "s") {
                long long w = 0, h = 0;
                if (!Int(w) || !Int(h) || !ScreenSize(w, h))
                    return Bad("'s WIDTH HEIGHT' (1 to 16384 pixels each)");
                e.kind = Replay::Event::Kind::Screen;
                e.width = int(w);
                e.height = int(h);
            } else {
                isEvent = false;
            }
            if (isEvent) {
                // One test for extra text serves every kind of event line.
                if (!End()) return Bad("nothing after the " + tag + " line's values");
                r.events.push_back(e);
                ++pending;
                continue;
            }
            if (tag == "f") {
                // The frames completed so far. A missing hash shows only here, when the next frame
                // begins, or at the 'end' line.
                const long long before = (long long)r.frames.size();
                if (before > 0 && before % kHashEvery == 0 && lastHash != before) {
                    Fail("no hash line after frame " + std::to_string(before) + ": " + HashRule());
                    return false;
                }
                // Before the first frame both numbers are 0, and 0 is a multiple of kHashEvery, so
                // this does not fire then.
                if (lastHash == before && before % kHashEvery != 0) {
                    Fail("a frame after the hash of frame " + std::to_string(before) +
                         ", which must be the last: " + HashRule());
                    return false;
                }
                float dt = 0;
                if (!Float(dt) || dt < 0 || dt > 10 || !End()) return Bad("'f SECONDS' (0 to 10)");
                // The frame owns the latest `pending` events: with 5 events read and 2 pending, it
                // starts at index 3. The events of all frames lie in one list without gaps.
                const uint32_t first = uint32_t(r.events.size()) - pending;
                r.frames.push_back({dt, first, pending});
                pending = 0;
            } else if (tag == "H") {
                StateHashes h;
                long long frame = 0;
                std::string word;
                if (!Int(frame) || frame != (long long)r.frames.size() || !Word(word) ||
                    !Hex64(word, h.total))
                    return Bad("'H FRAME HASH FIELD=HASH ...' at the frame it follows");
                // With lastHash at 0 until the first hash line, frame 0 gets its own message.
                if (frame == 0 || frame == lastHash) {
                    Fail(std::string(frame == 0 ? "a hash line before the first frame"
                                                : "a second hash line") +
                         " for frame " + std::to_string(frame) + ": " + HashRule());
                    return false;
                }
                lastHash = frame;
                h.frame = frame;
                while (Word(word)) {
                    const size_t eq = word.find('=');
                    uint64_t v = 0;
                    // An empty field name is refused, as is a hash that is not exactly 16
                    // hexadecimal digits.
                    if (eq == std::string::npos || eq == 0 || !Hex64(word.substr(eq + 1), v))
                        return Bad("FIELD=HASH pairs after the H line's hash");
                    h.fields.emplace_back(word.substr(0, eq), v);
                }
                r.hashes.push_back(std::move(h));
            } else if (tag == "end") {
                long long n = 0;
                if (!Int(n) || !End()) return Bad("'end FRAMES'");
                if (n != (long long)r.frames.size()) {
                    Fail("the end line says " + std::to_string(n) + " frames, the file holds " +
                         std::to_string(r.frames.size()) + " (it was cut or edited)");
                    return false;
                }
                // Events left over belong to no frame and would never be applied.
                if (pending) {
                    Fail(std::to_string(pending) + " input line" + (pending == 1 ? "" : "s") +
                         " after the last frame: an input comes before the 'f' line of its frame");
                    return false;
                }
                if (n > 0 && lastHash != n) {
                    Fail("no hash line after the last frame, " + std::to_string(n) + ": " + HashRule());
                    return false;
                }
                // Even an empty line after the end line counts as something more.
                if (Next()) return Bad("nothing after the end line");
                return true;
            } else {
                return Bad("an input, 'f', 'H' or 'end' line, not '" + Shown(tag) + "'");
            }
        }
        Fail("the file is cut short after this line: it ends without its 'end' line");
        return false;
    }

    // Returns false so that the bool readers can report and leave in one statement; Fail() returns
    // nullptr to serve Read() in the same way.
    bool Bad(const std::string& what) {
        Fail("expected " + what);
        return false;
    }
    // At most 40 characters of a word from the file, escaped.
    static std::string Shown(std::string_view w) { return pf::Echo(w, 40); }
    std::nullptr_t Fail(const std::string& what) {
        // A last line without its newline is where a write stopped (a full disk, a crash): whatever it
        // lacks, say that, not how it reads.
        if (pos_ > text_.size() && !text_.empty() && text_.back() != '\n' &&
            what.find("cut short") == std::string::npos) {
            error_ = source_ + ":" + std::to_string(lineNo_) + ": the file is cut short in this line (" +
                     what + ")";
            return nullptr;
        }
        error_ = source_ + ":" + std::to_string(lineNo_) + ": " + what;
        return nullptr;
    }

    const std::string& text_;
    const std::string& source_;
    std::string& error_;
    size_t pos_ = 0;
    std::string_view line_;
    size_t at_ = 0;
    int lineNo_ = 0;
};

}  // namespace

std::unique_ptr<Replay> ParseReplay(const std::string& text, const std::string& source, std::string& error) {
    return Reader(text, source, error).Read();
}

// Starts from the caller's options and replaces whatever the recording fixes: seed, frame rate,
// preferences and screen size. Recording is turned off for the playback.
RunOptions ReplayRunOptions(const Replay& replay, const RunOptions& base) {
    RunOptions o = base;
    o.seed = replay.seed;
    o.fps = replay.fps;
    o.prefsPath.clear();  // the recorded store, in memory: a playback never touches a saved game
    o.setPrefs.clear();
    o.prefsAtStart = replay.prefs;
    o.recordPath.clear();
    const int w = replay.screenW, h = replay.screenH;
    auto before = base.beforeScene;
    // The caller's own hook runs first, so the recorded screen size is the one that stands when
    // the scene is made. The hook is copied into the lambda, which may outlive `base`.
    o.beforeScene = [before, w, h](pf::Engine& engine) {
        if (before) before(engine);
        pf::Screen::SetSize(w, h);
    };
    return o;
}

// Plays one frame. Call it only while done() is false, since the frame is looked up without a
// range test. `step`, when given, takes the place of the session's own Advance(). False means the
// state no longer matches, with the reason in `error`.
bool ReplayPlayer::Step(std::string& error, const std::function<void(float)>& step) {
    const Replay::Frame& f = replay_.frames[next_];
    pf::InputState& input = session_.engine().Get<pf::InputState>();
    // Events are applied in their recorded order and before the frame advances, as they were when
    // recorded.
    for (uint32_t i = 0; i < f.eventCount; ++i) {
        const Replay::Event& e = replay_.events[f.firstEvent + i];
        if (e.kind == Replay::Event::Kind::Screen)
            pf::Screen::SetSize(e.width, e.height);
        else
            input.Apply(e.input);
    }
    if (step)
        step(f.dt);
    else
        session_.Advance(f.dt);
    session_.FrameStepped();
    ++next_;
    // next_ has just been raised, so it is the number of frames played, the same count an H line
    // carries. The hashes are in frame order, so a single index moving forward finds each in turn.
    if (nextHash_ < replay_.hashes.size() && replay_.hashes[nextHash_].frame == (long long)next_) {
        const StateHashes& want = replay_.hashes[nextHash_++];
        const StateHashes got = HashState(session_);
        std::string field;
        // Goes by the recording's order and stops at the first field that is missing or different,
        // so the message names one field.
        for (const auto& wanted : want.fields) {
            const auto it = std::find_if(got.fields.begin(), got.fields.end(),
                                         [&](const auto& g) { return g.first == wanted.first; });
            if (it == got.fields.end() || it->second != wanted.second) {
                field = wanted.first;
                break;
            }
        }
        // All recorded fields match, yet the total or the number of fields does not, as when the
        // state now has a field the recording lacks.
        if (field.empty() && (got.total != want.total || got.fields.size() != want.fields.size()))
            field = "(the list of fields)";
        if (!field.empty()) {
            error = replay_.source + ": frame " + std::to_string(next_) +
                    ": the state differs from the recording, first at '" + field + "'";
            return false;
        }
    }
    return true;
}

// Answers with an exit code: 2 when the playback cannot begin (bad path, bad file, no session,
// other content), 1 when it fails along the way or at the finish, 0 when it ran to the end with
// its hashes matching.
int RunReplay(const std::string& path, const RunOptions& base, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    // Tested apart because opening a folder as a stream can succeed on some systems and would then
    // give a misleading message. A path that does not exist passes this test and fails at the
    // open.
    if (std::filesystem::is_directory(path, ec)) {
        err << path << ": is a folder, not a replay\n";
        return 2;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        err << path << ": cannot open the replay\n";
        return 2;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    std::string error;
    const auto replay = ParseReplay(ss.str(), path, error);
    if (!replay) {
        err << error << "\n";
        return 2;
    }
    const RunOptions options = ReplayRunOptions(*replay, base);
    auto session = Session::Start(options, error);
    if (!session) {
        err << error << "\n";
        return 2;
    }
    std::string hashError;
    const std::string content = ContentHash(options.assetsDir, &hashError);
    if (content.empty()) {
        err << hashError << "\n";
        return 2;
    }
    if (content != replay->assetsHash) {
        // The 6 is the line of the 'assets' entry, which follows beamduo-replay, game, seed, fps
        // and screen in the header. Adding a header line above it means changing this number.
        err << pf::Echo(path) << ":6: recorded on content " << pf::Echo(replay->assetsHash, 40)
            << ", this content is " << content << "\n";
        return 2;
    }
    ReplayPlayer player(*session, *replay);
    while (!player.done()) {
        if (!player.Step(error)) {
            err << error << "\n";
            // The state at the frame that differed is printed, so it can be compared with that of
            // another run.
            out << session->StateJson() << "\n";
            return 1;
        }
        // Looked at after each frame, so that a failed write stops the playback at once.
        if (!session->writeError().empty()) {
            err << session->writeError() << "\n";
            return 1;
        }
    }
    if (!session->Finish(error)) {
        err << error << "\n";
        return 1;
    }
    out << session->StateJson() << "\n";
    out << "replayed " << replay->frames.size() << " frames, " << replay->hashes.size()
        << " hashes matched\n";
    return 0;
}

}  // namespace sim
