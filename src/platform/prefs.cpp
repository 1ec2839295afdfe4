#include "platform/prefs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/assert.h"
#include "platform/log.h"
#include "platform/pool_heap.h"

namespace pf {
namespace {

// "BDPF" in the file header tells our stores from any other SQLite file.
constexpr int64_t kApplicationId = 0x42445046;
constexpr int64_t kFormatVersion = 1;
// Another process (a second copy of the game, a backup tool) may hold the file for a moment.
constexpr int kBusyTimeoutMs = 2000;

// Run inside the open's write transaction, which commits it.
constexpr const char* kCreateSchema =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;"
    "PRAGMA application_id = 1111773254;"  // kApplicationId
    "PRAGMA user_version = 1;";            // kFormatVersion
static_assert(kApplicationId == 1111773254 && kFormatVersion == 1, "keep kCreateSchema in step");

std::string Describe(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db != nullptr && sqlite3_errcode(db) == rc) {
        const char* detail = sqlite3_errmsg(db);
        if (detail != nullptr && text != detail) text.append(" (").append(detail).append(")");
    }
    return text;
}

// Runs a one-value query; the value is read as text and as an integer.
int QueryOne(sqlite3* db, const char* sql, std::string* text, int64_t* number) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            if (text != nullptr) {
                const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                text->assign(chars != nullptr ? chars : "");
            }
            if (number != nullptr) *number = sqlite3_column_int64(stmt, 0);
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            if (text != nullptr) text->clear();
            if (number != nullptr) *number = 0;
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return rc;
}

// Only a file that reads as damaged or foreign is moved aside; a lock, a full disk or missing rights are
// not the file's fault and must leave it where it is.
bool MeansUnusable(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// SQLite's memory over size classes that keep what is freed: a save in play (statements stepped, pages read
// into the cache and dropped, the log's buffers) then finds its blocks where the saves before it left
// them, and takes nothing from the system.
constinit LastingPoolHeap gSqliteHeap;

void* SqliteMalloc(int n) {
    return n < 0 ? nullptr : gSqliteHeap->Allocate(size_t(n));
}
void SqliteFree(void* p) {
    gSqliteHeap->Free(p);
}
void* SqliteRealloc(void* p, int n) {
    return n < 0 ? nullptr : gSqliteHeap->Reallocate(p, size_t(n));
}
int SqliteSize(void* p) {
    return int(PoolHeap::UsableSize(p));
}
int SqliteRoundup(int n) {
    const size_t up = PoolHeap::RoundUp(size_t(n < 0 ? 0 : n));
    return up > size_t(INT_MAX) ? n : int(up);
}
int SqliteInit(void*) {
    return SQLITE_OK;
}
void SqliteShutdown(void*) {}

// Only possible before SQLite first initialises; if something in the process got there first, SQLite
// keeps its own allocator, which works the same (it only takes memory from the system in play too).
void UseSqliteHeap() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!kPoolLibraryHeaps) return;
        static const sqlite3_mem_methods methods = {SqliteMalloc,  SqliteFree, SqliteRealloc,  SqliteSize,
                                                    SqliteRoundup, SqliteInit, SqliteShutdown, nullptr};
        // SQLITE_MISUSE once SQLite is initialised: nothing to tell the player, saves work the same.
        sqlite3_config(SQLITE_CONFIG_MALLOC, &methods);
    });
}

bool IsFilePath(const std::string& path) {
    return !path.empty() && path != ":memory:";
}

bool Exists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

// Renames path (and the journal files SQLite keeps beside it, which belong to it) to
// "<path>.corrupt-<UTC time>", adding "-2", "-3"... when that name is taken.
bool MoveAside(const std::string& path, std::string& aside, std::string& why) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = path + ".corrupt-" + stamp;
    aside = base;
    for (int n = 2; Exists(aside) || Exists(aside + "-wal") || Exists(aside + "-journal"); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    std::error_code ec;
    if (Exists(path)) {
        std::filesystem::rename(path, aside, ec);
        if (ec) {
            why = "cannot rename it to '" + aside + "': " + ec.message();
            return false;
        }
    }
    // A leftover log would be replayed into the fresh store, so failing to move it fails the open.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (!Exists(path + suffix)) continue;
        std::filesystem::rename(path + suffix, aside + suffix, ec);
        if (ec) {
            why = "cannot rename '" + path + suffix + "' aside: " + ec.message();
            return false;
        }
    }
    return true;
}

// Undoes MoveAside after the fresh store could not be made: whatever the failed attempt left goes first.
void MoveBack(const std::string& aside, const std::string& path) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::remove(path + suffix, ec);
        if (Exists(aside + suffix)) std::filesystem::rename(aside + suffix, path + suffix, ec);
    }
}

// quick_check reports a page it could not read as "unable to get the page. error code=N"; N is a damaged
// page (SQLITE_CORRUPT) or a failed read. Answers the first failure that is not damage, else SQLITE_OK.
int ReadFailureIn(const std::string& verdict) {
    static constexpr std::string_view kMark = "error code=";
    for (size_t at = verdict.find(kMark); at != std::string::npos; at = verdict.find(kMark, at + 1)) {
        const int code = std::atoi(verdict.c_str() + at + kMark.size());
        if (code != SQLITE_OK && !MeansUnusable(code)) return code;
    }
    return SQLITE_OK;
}

int StepOnce(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc;
}

// SQLite's "unable to open database file" does not say which of the usual reasons it was.
std::string ExplainOpenFailure(const std::string& path, const std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path p(path);
    if (fs::is_directory(p, ec)) return "it is a folder, not a file";
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) return "the folder '" + folder.string() + "' does not exist";
    if (Exists(p) && access(path.c_str(), W_OK) != 0) return "no permission to write it (" + why + ")";
    if (!Exists(p) && access(folder.c_str(), W_OK) != 0)
        return "no permission to create a file in '" + folder.string() + "' (" + why + ")";
    return why;
}

}  // namespace

std::unique_ptr<PrefStore> PrefStore::Open(const std::string& path, std::string* whyOut) {
    std::unique_ptr<PrefStore> store(new PrefStore(path));
    std::string why;
    OpenStatus status = store->Connect(why);
    if (status == OpenStatus::Unusable && IsFilePath(path)) {
        store->Close();
        std::string aside, moveWhy;
        if (!MoveAside(path, aside, moveWhy)) {
            Log::Error("prefs: '" + path + "' is not a usable preference store (" + why + ") and " + moveWhy +
                       "; remove or rename it by hand");
            if (whyOut != nullptr) *whyOut = "it is not a usable store (" + why + ") and " + moveWhy;
            return nullptr;
        }
        const std::string damage = why;
        status = store->Connect(why);
        if (status != OpenStatus::Ok) {
            // Not even a fresh store opens here, so the disk is failing, not the file: put it back.
            store->Close();
            MoveBack(aside, path);
            Log::Error("prefs: cannot open '" + path + "': " + why + " (it also read as damaged: " + damage +
                       "; left in place)");
            return nullptr;
        }
        Log::Warning("prefs: '" + path + "' is not a usable preference store (" + damage +
                     "); moved it to '" + aside + "' and started a fresh store");
        store->movedAsideTo_ = aside;
        store->movedAsideWhy_ = damage;
    }
    if (status != OpenStatus::Ok) {
        store->Close();
        if (IsFilePath(path)) why = ExplainOpenFailure(path, why);
        Log::Error("prefs: cannot open '" + path + "': " + why);
        if (whyOut != nullptr) *whyOut = why;
        return nullptr;
    }
    return store;
}

PrefStore::OpenStatus PrefStore::Connect(std::string& why) {
    values_.clear();
    base_.clear();
    ClearDirty();
    clearAll_ = false;
    auto fail = [&](int rc) {
        why = Describe(db_, rc);
        return MeansUnusable(rc) ? OpenStatus::Unusable : OpenStatus::Failed;
    };

    UseSqliteHeap();
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (sqlite3_db_readonly(db_, "main") == 1) {
        why = "the file is read-only";
        return OpenStatus::Failed;
    }

    // Identify the file before writing anything to it: it may be someone else's.
    int64_t applicationId = 0, version = 0, objects = 0;
    // In one read transaction: three looks on either side of another copy's commit would see half a store.
    auto identify = [&] {
        const bool own = sqlite3_get_autocommit(db_) != 0;
        int code = own ? sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) : SQLITE_OK;
        if (code == SQLITE_OK) code = QueryOne(db_, "PRAGMA application_id", nullptr, &applicationId);
        if (code == SQLITE_OK) code = QueryOne(db_, "PRAGMA user_version", nullptr, &version);
        if (code == SQLITE_OK) code = QueryOne(db_, "SELECT count(*) FROM sqlite_master", nullptr, &objects);
        if (own && sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        return code;
    };
    auto empty = [&] { return applicationId == 0 && version == 0 && objects == 0; };
    if ((rc = identify()) != SQLITE_OK) return fail(rc);
    if (empty()) {
        // A new or empty file: make it ours in one write transaction, looking again inside it. Another copy
        // of the game may have made it in the meantime, and a kill during an earlier first open left a
        // journal that SQLite has rolled back by now; only then does the file's size say what it holds.
        if ((rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) != SQLITE_OK)
            return fail(rc);
        auto abandon = [&](OpenStatus status) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return status;
        };
        if ((rc = identify()) != SQLITE_OK) return abandon(fail(rc));
        std::error_code sizeError;
        const uintmax_t bytes = IsFilePath(path_) ? std::filesystem::file_size(path_, sizeError) : 0;
        if (empty() && !sizeError && bytes > 0) {
            // Not written by us (the schema goes in with the first transaction) but cut short or overwritten.
            why = "its " + std::to_string(bytes) + " bytes hold no database (cut short?)";
            return abandon(OpenStatus::Unusable);
        }
        if (empty()) {
            if ((rc = sqlite3_exec(db_, kCreateSchema, nullptr, nullptr, nullptr)) != SQLITE_OK ||
                (rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) {
                return abandon(fail(rc));
            }
            applicationId = kApplicationId;
            version = kFormatVersion;
        } else {
            abandon(OpenStatus::Ok);  // made by another copy just now: checked below like any store
        }
    }
    if (applicationId != kApplicationId) {
        why = "another program's database";
        return OpenStatus::Unusable;
    } else if (version != kFormatVersion) {
        why = "unknown store format " + std::to_string(version);
        return OpenStatus::Unusable;
    } else {
        std::string verdict;
        if ((rc = QueryOne(db_, "PRAGMA quick_check", &verdict, nullptr)) != SQLITE_OK) return fail(rc);
        // Damage is what a second look confirms: a read that failed once is the disk's doing.
        if (verdict != "ok" && (rc = QueryOne(db_, "PRAGMA quick_check", &verdict, nullptr)) != SQLITE_OK) {
            return fail(rc);
        }
        if (verdict != "ok" && (rc = ReadFailureIn(verdict)) != SQLITE_OK) {
            // The check could not read a page: the disk failed, not the file; leave it where it is.
            why = "cannot read it: " + std::string(sqlite3_errstr(rc));
            return OpenStatus::Failed;
        }
        if (verdict != "ok") {
            // The verdict spans lines; one line of it is enough for the log.
            for (char& c : verdict) c = c == '\n' ? ' ' : c;
            if (verdict.size() > 160) verdict = verdict.substr(0, 157) + "...";
            why = "damaged: " + verdict;
            return OpenStatus::Unusable;
        }
    }

    // Our id on the file but not our table (SQLITE_ERROR from a statement): nothing here we can use, and
    // nothing has been written to it yet.
    auto failPrepare = [&](int code) {
        const OpenStatus status = fail(code);
        return (code & 0xff) == SQLITE_ERROR ? OpenStatus::Unusable : status;
    };
    const struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } statements[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&upsert_, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"},
        {&erase_, "DELETE FROM prefs WHERE key = ?1"},
        {&eraseAll_, "DELETE FROM prefs"},
        {&dataVersion_, "PRAGMA data_version"},
        {&readAll_, "SELECT key, kind, value FROM prefs"},
    };
    for (const auto& s : statements) {
        if ((rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr)) !=
            SQLITE_OK) {
            return failPrepare(rc);
        }
    }
    if ((rc = LoadAll()) != SQLITE_OK) return fail(rc);

    // Only now that the file is known to be ours may we change its journal.
    // WAL with synchronous=FULL: a commit is one append plus one fsync of the log, and is durable when
    // COMMIT returns. The game saves on every settings or progress change, so the cheaper commit matters.
    std::string mode;
    rc = QueryOne(db_, "PRAGMA journal_mode = WAL", &mode, nullptr);
    // The switch needs the file to itself: while other copies read a store just made, it stays in its
    // rollback journal (as durable) and the next open switches it.
    const bool othersHoldIt = (rc & 0xff) == SQLITE_BUSY;
    if (rc != SQLITE_OK && !othersHoldIt) return fail(rc);
    if (mode != "wal" && !othersHoldIt && IsFilePath(path_)) {
        Log::Warning("prefs: '" + path_ + "' cannot keep a write-ahead log here (journal mode " + mode +
                     "); saves stay durable but cost more");
    }
    if ((rc = sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr)) != SQLITE_OK) {
        return fail(rc);
    }

    return OpenStatus::Ok;
}

namespace {
// A row as we write them, or nothing for a row of another form (edited by hand, say).
std::optional<std::variant<int, std::string>> RowValue(sqlite3_stmt* row, std::string& key) {
    if (sqlite3_column_type(row, 0) != SQLITE_TEXT) return std::nullopt;
    const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
    key.assign(keyText != nullptr ? keyText : "", size_t(sqlite3_column_bytes(row, 0)));
    const int64_t kind = sqlite3_column_int64(row, 1);
    const int type = sqlite3_column_type(row, 2);
    if (kind == int64_t(PrefKind::Int) && type == SQLITE_INTEGER) {
        const int64_t v = sqlite3_column_int64(row, 2);
        if (v >= INT_MIN && v <= INT_MAX) return int(v);
    } else if (kind == int64_t(PrefKind::String) && type == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
        return std::string(text != nullptr ? text : "", size_t(sqlite3_column_bytes(row, 2)));
    }
    return std::nullopt;
}
}  // namespace

int PrefStore::ReadDataVersion(int64_t& version) {
    const int rc = sqlite3_step(dataVersion_);
    if (rc == SQLITE_ROW) version = sqlite3_column_int64(dataVersion_, 0);
    sqlite3_reset(dataVersion_);
    return rc == SQLITE_ROW ? SQLITE_OK : rc;
}

int PrefStore::LoadAll() {
    // One read transaction, so the version seen is that of the rows read.
    int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    int skipped = 0;
    std::string firstSkipped, key;
    while ((rc = sqlite3_step(readAll_)) == SQLITE_ROW) {
        if (auto value = RowValue(readAll_, key)) {
            values_.emplace(key, *value);
            base_.emplace(key, std::move(*value));
        } else if (skipped++ == 0) {
            // Left in the file and ignored.
            firstSkipped = key;
        }
    }
    sqlite3_reset(readAll_);
    if (rc == SQLITE_DONE) rc = ReadDataVersion(seenVersion_);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    if (skipped > 0) {
        Log::Warning("prefs: '" + path_ + "': ignored " + std::to_string(skipped) +
                     " entries of unknown form (first: '" + firstSkipped + "')");
    }
    return SQLITE_OK;
}

int PrefStore::TakeTheirs() {
    std::set<std::string, std::less<>> onDisk;
    std::string key;
    bool took = false;
    int rc;
    while ((rc = sqlite3_step(readAll_)) == SQLITE_ROW) {
        auto theirs = RowValue(readAll_, key);
        if (!theirs) continue;
        onDisk.insert(key);
        const auto base = base_.find(key);
        if (base != base_.end() && base->second == *theirs) continue;  // as this store last saw it
        took = true;
        if (dirty_.find(key) == dirty_.end()) {
            values_.insert_or_assign(key, *theirs);
            base_.insert_or_assign(key, std::move(*theirs));
            continue;
        }
        const auto mine = values_.find(key);
        if (mine == values_.end()) continue;  // deleted here: the delete stands
        if (base != base_.end() && mine->second == base->second) {
            // Written here again unchanged: the other copy's change stands.
            merged_.insert_or_assign(key, std::move(*theirs));
            continue;
        }
        const int* intBase = base != base_.end() ? std::get_if<int>(&base->second) : nullptr;
        const std::string* textBase = base != base_.end() ? std::get_if<std::string>(&base->second) : nullptr;
        if (const int* m = std::get_if<int>(&mine->second);
            m != nullptr && std::holds_alternative<int>(*theirs)) {
            for (const auto& [prefix, merge] : intMerges_)
                if (key.starts_with(prefix)) {
                    merged_.insert_or_assign(key, merge(intBase, std::get<int>(*theirs), *m));
                    break;
                }
        } else if (const std::string* t = std::get_if<std::string>(&mine->second);
                   t != nullptr && std::holds_alternative<std::string>(*theirs)) {
            for (const auto& [name, merge] : textMerges_)
                if (key == name) {
                    merged_.insert_or_assign(key, merge(textBase, std::get<std::string>(*theirs), *t));
                    break;
                }
        }
    }
    sqlite3_reset(readAll_);
    if (rc != SQLITE_DONE) return rc;
    // Deleted by another copy: gone here too, unless this store changed it since.
    for (auto it = base_.begin(); it != base_.end();) {
        if (onDisk.find(it->first) != onDisk.end() || dirty_.find(it->first) != dirty_.end()) {
            ++it;
            continue;
        }
        took = true;
        values_.erase(it->first);
        it = base_.erase(it);
    }
    if (took) ++mergeCount_;
    return SQLITE_DONE;
}

namespace {
// Registers `merge` under `name`, replacing an earlier one of the same name.
template <class Merge>
void Register(std::vector<std::pair<std::string, Merge>>& merges, std::string_view name, Merge merge) {
    for (auto& [known, m] : merges)
        if (known == name) {
            m = merge;
            return;
        }
    merges.emplace_back(std::string(name), merge);
}
}  // namespace

void PrefStore::MergeInts(std::string_view keyPrefix, IntMerge merge) {
    Register(intMerges_, keyPrefix, merge);
}

void PrefStore::MergeText(std::string_view key, TextMerge merge) {
    Register(textMerges_, key, merge);
}

const PrefStore::Value* PrefStore::MergedOrMine(const std::string& key) const {
    if (!merged_.empty())
        if (const auto it = merged_.find(key); it != merged_.end()) return &it->second;
    const auto it = values_.find(key);
    return it != values_.end() ? &it->second : nullptr;
}

void PrefStore::Close() {
    for (sqlite3_stmt** stmt :
         {&begin_, &commit_, &rollback_, &upsert_, &erase_, &eraseAll_, &dataVersion_, &readAll_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_ != nullptr) sqlite3_close(db_);
    db_ = nullptr;
}

PrefStore::~PrefStore() {
    // Only a store that finished opening has anything to save.
    if (commit_ != nullptr) Save();
    Close();
}

bool PrefStore::InMemory() const {
    return !IsFilePath(path_);
}

void PrefStore::MarkDirty(std::string_view key) {
    if (dirty_.find(key) != dirty_.end()) return;
    if (spareDirty_.empty()) {
        dirty_.emplace(key);
        return;
    }
    auto node = std::move(spareDirty_.back());
    spareDirty_.pop_back();
    node.value().assign(key.data(), key.size());
    dirty_.insert(std::move(node));
}

void PrefStore::ClearDirty() {
    if (spareDirty_.capacity() == 0) {
        // A few nodes with room for a usual key, made while nothing is playing (the store opens at boot).
        constexpr size_t kSpare = 16, kKeyRoom = 48;
        spareDirty_.reserve(kSpare);
        std::set<std::string, std::less<>> made;
        for (size_t i = 0; i < kSpare / 2; ++i) {
            std::string key;
            key.reserve(kKeyRoom);
            key = std::to_string(i);
            made.insert(std::move(key));
        }
        while (!made.empty()) spareDirty_.push_back(made.extract(made.begin()));
    }
    while (!dirty_.empty() && spareDirty_.size() < spareDirty_.capacity())
        spareDirty_.push_back(dirty_.extract(dirty_.begin()));
    dirty_.clear();
}

void PrefStore::SetInt(std::string_view key, int value) {
    // In place when the key is there: an int needs no new storage.
    if (const auto it = values_.find(key); it != values_.end())
        it->second = value;
    else
        values_.emplace(std::string(key), Value(value));
    MarkDirty(key);
}

int PrefStore::GetInt(std::string_view key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int* v = std::get_if<int>(&it->second);
    return v != nullptr ? *v : defaultValue;
}

void PrefStore::SetString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), Value(std::string(value)));
    MarkDirty(key);
}

std::string PrefStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v != nullptr ? *v : std::string(defaultValue);
}

bool PrefStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::optional<PrefKind> PrefStore::KindOf(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return std::holds_alternative<int>(it->second) ? PrefKind::Int : PrefKind::String;
}

void PrefStore::DeleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    MarkDirty(key);
}

void PrefStore::DeleteAll() {
    values_.clear();
    ClearDirty();
    clearAll_ = true;
}

bool PrefStore::Save() {
    ++saveCount_;
    if (!HasUnsavedChanges()) return true;
    int64_t version = seenVersion_;
    int rc = StepOnce(begin_);
    if (rc == SQLITE_DONE) rc = ReadDataVersion(version) == SQLITE_OK ? SQLITE_DONE : SQLITE_ERROR;
    // Another copy committed since this store last looked: take in what it wrote (a clear wipes it anyway).
    if (rc == SQLITE_DONE && version != seenVersion_ && !clearAll_) rc = TakeTheirs();
    if (rc == SQLITE_DONE && clearAll_) rc = StepOnce(eraseAll_);
    for (auto key = dirty_.begin(); rc == SQLITE_DONE && key != dirty_.end(); ++key) {
        const Value* value = MergedOrMine(*key);
        if (value == nullptr) {
            sqlite3_bind_text(erase_, 1, key->data(), int(key->size()), SQLITE_STATIC);
            rc = StepOnce(erase_);
            continue;
        }
        sqlite3_bind_text(upsert_, 1, key->data(), int(key->size()), SQLITE_STATIC);
        if (const int* i = std::get_if<int>(value)) {
            sqlite3_bind_int(upsert_, 2, int(PrefKind::Int));
            sqlite3_bind_int(upsert_, 3, *i);
        } else {
            const std::string& s = std::get<std::string>(*value);
            sqlite3_bind_int(upsert_, 2, int(PrefKind::String));
            sqlite3_bind_text(upsert_, 3, s.data(), int(s.size()), SQLITE_STATIC);
        }
        rc = StepOnce(upsert_);
    }
    if (rc == SQLITE_DONE) rc = StepOnce(commit_);
    if (rc != SQLITE_DONE) {
        std::string why = Describe(db_, rc);
        // SQLite's "disk I/O error" does not say which: the system's reason does (a full disk, a file too large).
        if (const int sys = sqlite3_system_errno(db_); sys != 0 && (rc & 0xff) == SQLITE_IOERR)
            why += std::string(": ") + std::strerror(sys);
        if (sqlite3_get_autocommit(db_) == 0) StepOnce(rollback_);
        // Merged again from the same base by the next try.
        merged_.clear();
        ++failedSaves_;
        lastSaveError_ = why;
        Log::Error("prefs: cannot save '" + path_ + "': " + why + "; the changes are kept for the next save");
        return false;
    }
    seenVersion_ = version;
    for (auto& [key, value] : merged_) values_.insert_or_assign(key, std::move(value));
    merged_.clear();
    if (clearAll_) {
        base_ = values_;
    } else {
        // In place where the key was there already: a save in play takes no new storage.
        for (const std::string& key : dirty_) {
            const auto value = values_.find(key);
            const auto base = base_.find(key);
            if (value == values_.end()) {
                if (base != base_.end()) base_.erase(base);
            } else if (base != base_.end()) {
                base->second = value->second;
            } else {
                base_.emplace(key, value->second);
            }
        }
    }
    ClearDirty();
    clearAll_ = false;
    return true;
}

std::vector<PrefEntry> PrefStore::Entries() const {
    std::vector<PrefEntry> entries;
    entries.reserve(values_.size());
    for (const auto& [key, value] : values_) {
        PrefEntry& e = entries.emplace_back();
        e.key = key;
        if (const int* i = std::get_if<int>(&value)) {
            e.kind = PrefKind::Int;
            e.intValue = *i;
        } else {
            e.kind = PrefKind::String;
            e.stringValue = std::get<std::string>(value);
        }
    }
    return entries;
}

namespace {
std::unique_ptr<PrefStore>& Bound() {
    static std::unique_ptr<PrefStore> store;
    return store;
}
}  // namespace

void Prefs::Use(std::unique_ptr<PrefStore> store) {
    // Close the old store first, so a store reopened at the same path sees its final save.
    Bound().reset();
    Bound() = std::move(store);
}

PrefStore& Prefs::Current() {
    std::unique_ptr<PrefStore>& store = Bound();
    if (!store) store = PrefStore::Open(":memory:");
    PF_ASSERT(store, "an in-memory store always opens");
    return *store;
}

std::string DefaultPrefsPath(std::string* why) {
    auto env = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v != nullptr ? v : "";
    };
    if (std::string path = env("BEAMDUO_PREFS"); !path.empty()) return path;
    std::filesystem::path folder;
    // A relative XDG_DATA_HOME is invalid and to be ignored.
    if (const std::string xdg = env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/') {
        folder = std::filesystem::path(xdg) / "beamduo";
    } else if (const std::string home = env("HOME"); !home.empty()) {
        folder = std::filesystem::path(home) / ".local" / "share" / "beamduo";
    } else {
        Log::Warning(
            "prefs: neither XDG_DATA_HOME nor HOME is set; settings and progress will not be kept "
            "(set BEAMDUO_PREFS to a file path)");
        if (why != nullptr) *why = "neither XDG_DATA_HOME nor HOME is set";
        return ":memory:";
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        Log::Warning("prefs: cannot create '" + folder.string() + "': " + ec.message() +
                     "; settings and progress will not be kept (set BEAMDUO_PREFS to a file path)");
        if (why != nullptr) *why = "cannot create '" + folder.string() + "': " + ec.message();
        return ":memory:";
    }
    return (folder / "prefs.db").string();
}

}  // namespace pf
