#pragma once
// The key-value preference store: typed ints and strings kept in a SQLite file. Reads and writes work on an
// in-memory copy; `Save` commits everything changed since the last save in one durable transaction.
//
// On disk: one table `prefs(key, kind, value)` in WAL journal mode with synchronous=FULL, so each commit
// costs a single fsync of the log and a committed save survives the process being killed right after it
// returns. The file carries our application id; a file that is not a usable store is renamed aside, never
// deleted. A new store's table and id are made in one transaction, so a kill or a second copy opening the
// same new file at the same moment never finds half a store.
//
// Several copies of the game may share one file (a second window, a second browser tab). A save re-reads,
// inside its own write transaction, what other copies committed since this one last read or wrote: keys
// this copy did not change take their value, and a key both changed is merged by the rule registered for
// it (MergeInts, MergeText), else this copy's value wins. So progress another copy saved is never written
// over by a stale copy of it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pf {

enum class PrefKind { Int = 0, String = 1 };

// One stored value, for listings (debug dumps).
struct PrefEntry {
    std::string key;
    PrefKind kind = PrefKind::Int;
    int intValue = 0;         // when kind is Int
    std::string stringValue;  // when kind is String
};

class PrefStore {
public:
    // Opens or creates the store at path (":memory:" for one that lives only in this process). A file that
    // cannot be used as a store (not a database, another program's database, damaged) is renamed to
    // "<path>.corrupt-<UTC time>", a warning is logged and a fresh store is made at path. Answers nullptr,
    // with an error logged, only when no store can be opened at path for writing at all (read-only, no
    // access, path is a folder); `why`, when given, then says why in words for the player.
    static std::unique_ptr<PrefStore> Open(const std::string& path, std::string* why = nullptr);

    // Saves what is still unsaved.
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // Ints and strings are separate kinds: a key holds one of them, and reading it as the other kind answers
    // the default. Setting a key of the other kind replaces it.
    void SetInt(std::string_view key, int value);
    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetString(std::string_view key, std::string_view value);
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    bool HasKey(std::string_view key) const;
    // The kind a key holds, or nothing when absent.
    std::optional<PrefKind> KindOf(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes every change since the last save in one transaction and returns once it is on disk. Answers
    // false (error logged, changes kept for the next try) when the disk refuses; true when nothing was due.
    bool Save();
    bool HasUnsavedChanges() const { return clearAll_ || !dirty_.empty(); }
    // Save calls so far, whether anything was due or the disk took it: lets a checker look after each one.
    uint64_t saveCount() const { return saveCount_; }

    // Three-way merges for keys that this store and another copy both changed since this store last read or
    // wrote them. `base` is that last-seen value (nullptr when the key was absent), `theirs` what the other
    // copy stored, `mine` what this store would write; the answer is written (and read back by this store).
    // A merge sees only values of its own kind: a key whose kinds differ takes `mine`.
    using IntMerge = int (*)(const int* base, int theirs, int mine);
    using TextMerge = std::string (*)(const std::string* base, std::string_view theirs,
                                      std::string_view mine);
    // Every key starting with `keyPrefix` (a later registration for the same prefix replaces it).
    void MergeInts(std::string_view keyPrefix, IntMerge merge);
    void MergeText(std::string_view key, TextMerge merge);
    // Saves that found another copy's changes and took them in.
    uint64_t mergeCount() const { return mergeCount_; }
    // Saves the disk refused so far, and the reason of the latest ("database or disk is full"): what the
    // player is to be told (their progress may not be kept).
    uint64_t failedSaves() const { return failedSaves_; }
    const std::string& lastSaveError() const { return lastSaveError_; }
    // Where Open moved a file that was not a usable store, and why; empty when it moved nothing.
    const std::string& movedAsideTo() const { return movedAsideTo_; }
    const std::string& movedAsideWhy() const { return movedAsideWhy_; }
    // Whether the store lives only in this process (":memory:").
    bool InMemory() const;

    // Every entry, sorted by key.
    std::vector<PrefEntry> Entries() const;
    const std::string& Path() const { return path_; }

private:
    enum class OpenStatus { Ok, Unusable, Failed };
    using Value = std::variant<int, std::string>;

    explicit PrefStore(std::string path) : path_(std::move(path)) {}
    OpenStatus Connect(std::string& why);
    int LoadAll();
    int ReadDataVersion(int64_t& version);
    // Inside a save's transaction: another copy's committed values into values_ and base_, merged values for
    // keys this store changed too into merged_. Answers an SQLite code.
    int TakeTheirs();
    const Value* MergedOrMine(const std::string& key) const;
    void Close();

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* eraseAll_ = nullptr;
    sqlite3_stmt* dataVersion_ = nullptr;
    sqlite3_stmt* readAll_ = nullptr;

    std::map<std::string, Value, std::less<>> values_;
    // What the file held, as this store last read or wrote it: the base of a merge.
    std::map<std::string, Value, std::less<>> base_;
    // Merged values of the save in progress; they reach values_ only once it commits.
    std::map<std::string, Value, std::less<>> merged_;
    // SQLite's count of other connections' commits, when this store last looked.
    int64_t seenVersion_ = 0;
    std::vector<std::pair<std::string, IntMerge>> intMerges_;
    std::vector<std::pair<std::string, TextMerge>> textMerges_;
    uint64_t mergeCount_ = 0;
    uint64_t failedSaves_ = 0;
    std::string lastSaveError_;
    std::string movedAsideTo_, movedAsideWhy_;
    // Keys set or deleted since the last save; a deleted key is one missing from values_.
    std::set<std::string, std::less<>> dirty_;
    // Nodes of dirty_ given back by saves, taken again by the next changes: a change in play (a hint seen,
    // say) reaches no heap.
    std::vector<std::set<std::string, std::less<>>::node_type> spareDirty_;
    void MarkDirty(std::string_view key);
    void ClearDirty();
    bool clearAll_ = false;
    uint64_t saveCount_ = 0;
};

// The process-current store, for game code. Until a store is bound, a fresh in-memory one serves, so tests
// and tools work without a file.
// Like PrefStore itself, for the game thread only.
class Prefs {
public:
    // Binds store (nullptr: a fresh in-memory store). The previous store is saved and closed.
    static void Use(std::unique_ptr<PrefStore> store);
    static PrefStore& Current();

    static void SetInt(std::string_view key, int value) { Current().SetInt(key, value); }
    static int GetInt(std::string_view key, int defaultValue = 0) {
        return Current().GetInt(key, defaultValue);
    }
    static void SetString(std::string_view key, std::string_view value) { Current().SetString(key, value); }
    static std::string GetString(std::string_view key, std::string_view defaultValue = "") {
        return Current().GetString(key, defaultValue);
    }
    static bool HasKey(std::string_view key) { return Current().HasKey(key); }
    static void DeleteKey(std::string_view key) { Current().DeleteKey(key); }
    static void DeleteAll() { Current().DeleteAll(); }
    static bool Save() { return Current().Save(); }
};

// Where the game keeps its store: $BEAMDUO_PREFS if set, else $XDG_DATA_HOME/beamduo/prefs.db, else
// $HOME/.local/share/beamduo/prefs.db; the beamduo folder is created. ":memory:" (with a warning, and
// `why` says why when given) when none of them can be used.
std::string DefaultPrefsPath(std::string* why = nullptr);

}  // namespace pf
