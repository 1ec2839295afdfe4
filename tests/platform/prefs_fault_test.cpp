// Faults tried on purpose under the preference store: every file operation failing in turn (once, and from
// then on), and the store file cut short at every length. After each, the store holds the last committed
// record or says clearly that it could not; it never crashes and never answers wrong data in silence.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/prefs.h"

namespace pf {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------------------
// A VFS over the default one that fails the N-th file operation (open, read, write, truncate, sync, size,
// lock, delete, access, shared-memory map), once or from then on, as SQLite's own I/O error tests do.

struct FaultPlan {
    long failAt = 0;  // 0: never
    bool persistent = false;
    long operations = 0;  // counted since Arm
    bool fired = false;
};
FaultPlan gPlan;
sqlite3_vfs* gReal = nullptr;

void Arm(long n, bool persistent) {
    gPlan = {n, persistent, 0, false};
}
void Disarm() {
    gPlan.failAt = 0;
}

bool Fault() {
    if (gPlan.failAt == 0) return false;
    ++gPlan.operations;
    if (gPlan.operations == gPlan.failAt || (gPlan.fired && gPlan.persistent)) {
        gPlan.fired = true;
        return true;
    }
    return false;
}

struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;  // lives right after this struct, in the same allocation
};
sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<FaultFile*>(f)->real;
}

int FClose(sqlite3_file* f) {
    sqlite3_file* r = Real(f);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int FRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    if (Fault()) return SQLITE_IOERR_READ;
    return Real(f)->pMethods->xRead(Real(f), buf, n, off);
}
int FWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    if (Fault()) return SQLITE_IOERR_WRITE;
    return Real(f)->pMethods->xWrite(Real(f), buf, n, off);
}
int FTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (Fault()) return SQLITE_IOERR_TRUNCATE;
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int FSync(sqlite3_file* f, int flags) {
    if (Fault()) return SQLITE_IOERR_FSYNC;
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FFileSize(sqlite3_file* f, sqlite3_int64* size) {
    if (Fault()) return SQLITE_IOERR_FSTAT;
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int FLock(sqlite3_file* f, int level) {
    if (Fault()) return SQLITE_IOERR_LOCK;
    return Real(f)->pMethods->xLock(Real(f), level);
}
int FUnlock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int FCheckReserved(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FFileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int FSectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int FDevice(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int FShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    if (Fault()) return SQLITE_IOERR_SHMMAP;
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int FShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void FShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int FShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}

// Version 2: shared memory for the write-ahead log, no memory-mapped reads (they would bypass xRead).
const sqlite3_io_methods kFileMethods = {
    2,        FClose,      FRead,          FWrite,       FTruncate,   FSync,   FFileSize,
    FLock,    FUnlock,     FCheckReserved, FFileControl, FSectorSize, FDevice, FShmMap,
    FShmLock, FShmBarrier, FShmUnmap,      nullptr,      nullptr,
};

int VOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<FaultFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->real->pMethods = nullptr;
    file->base.pMethods = nullptr;
    if (Fault()) return SQLITE_CANTOPEN;
    const int rc = gReal->xOpen(gReal, name, file->real, flags, outFlags);
    if (file->real->pMethods != nullptr) file->base.pMethods = &kFileMethods;
    return rc;
}
int VDelete(sqlite3_vfs*, const char* name, int syncDir) {
    if (Fault()) return SQLITE_IOERR_DELETE;
    return gReal->xDelete(gReal, name, syncDir);
}
int VAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    if (Fault()) return SQLITE_IOERR_ACCESS;
    return gReal->xAccess(gReal, name, flags, out);
}
int VFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return gReal->xFullPathname(gReal, name, n, out);
}
void* VDlOpen(sqlite3_vfs*, const char* name) {
    return gReal->xDlOpen(gReal, name);
}
void VDlError(sqlite3_vfs*, int n, char* out) {
    gReal->xDlError(gReal, n, out);
}
void (*VDlSym(sqlite3_vfs*, void* lib, const char* sym))(void) {
    return gReal->xDlSym(gReal, lib, sym);
}
void VDlClose(sqlite3_vfs*, void* lib) {
    gReal->xDlClose(gReal, lib);
}
int VRandomness(sqlite3_vfs*, int n, char* out) {
    return gReal->xRandomness(gReal, n, out);
}
int VSleep(sqlite3_vfs*, int us) {
    return gReal->xSleep(gReal, us);
}
int VCurrentTime(sqlite3_vfs*, double* out) {
    return gReal->xCurrentTime(gReal, out);
}
int VGetLastError(sqlite3_vfs*, int n, char* out) {
    return gReal->xGetLastError(gReal, n, out);
}
int VCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return gReal->xCurrentTimeInt64(gReal, out);
}

sqlite3_vfs gFaultVfs;

// Makes the fault VFS the default for the whole test (the store opens files through the default).
class FaultVfsScope {
public:
    FaultVfsScope() {
        gReal = sqlite3_vfs_find(nullptr);
        gFaultVfs = sqlite3_vfs{};
        gFaultVfs.iVersion = 2;
        gFaultVfs.szOsFile = int(sizeof(FaultFile)) + gReal->szOsFile;
        gFaultVfs.mxPathname = gReal->mxPathname;
        gFaultVfs.zName = "beamduo-fault";
        gFaultVfs.xOpen = VOpen;
        gFaultVfs.xDelete = VDelete;
        gFaultVfs.xAccess = VAccess;
        gFaultVfs.xFullPathname = VFullPathname;
        gFaultVfs.xDlOpen = VDlOpen;
        gFaultVfs.xDlError = VDlError;
        gFaultVfs.xDlSym = VDlSym;
        gFaultVfs.xDlClose = VDlClose;
        gFaultVfs.xRandomness = VRandomness;
        gFaultVfs.xSleep = VSleep;
        gFaultVfs.xCurrentTime = VCurrentTime;
        gFaultVfs.xGetLastError = VGetLastError;
        gFaultVfs.xCurrentTimeInt64 = VCurrentTimeInt64;
        sqlite3_vfs_register(&gFaultVfs, 1);
    }
    ~FaultVfsScope() {
        Disarm();
        sqlite3_vfs_unregister(&gFaultVfs);
    }
};

// ---------------------------------------------------------------------------------------------------------

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The lengths to cut a file of `size` bytes at: every one with BEAMDUO_FAULT_EVERY_LENGTH=1 (the long form);
// else every length through the first 128 bytes (the headers), each page boundary and its neighbours, and
// every 31st byte between, so the suite stays quick. Always the whole file last.
std::vector<size_t> Cuts(size_t size) {
    const char* every = std::getenv("BEAMDUO_FAULT_EVERY_LENGTH");
    const bool all = every != nullptr && std::string(every) == "1";
    std::vector<size_t> cuts;
    for (size_t cut = 0; cut < size; ++cut) {
        const size_t inPage = cut % 4096;
        if (all || cut < 128 || inPage <= 1 || inPage >= 4095 || cut % 31 == 0) cuts.push_back(cut);
    }
    cuts.push_back(size);
    return cuts;
}

class PrefsFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "prefsfaultXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        Log::SetCapture(&lines);
    }
    void TearDown() override {
        Log::SetCapture(nullptr);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A fresh folder per try, so nothing one try leaves (logs, copies moved aside) meets the next.
    std::string FreshPath(const std::string& name) {
        const fs::path sub = dir / name;
        fs::remove_all(sub);
        fs::create_directories(sub);
        return (sub / "prefs.db").string();
    }
    bool Logged(std::string_view text) const {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    fs::path dir;
    std::vector<std::string> lines;
};

// A record and a counter written in one save: they must always be seen together.
struct Record {
    std::string data;
    int n = 0;
};
const Record kOld{R"({"level":3,"money":250})", 1};
const Record kNew{R"({"level":4,"money":370})", 2};

void Write(PrefStore& store, const Record& r) {
    store.SetString("_data", r.data);
    store.SetInt("n", r.n);
    store.SetString("pad", std::string(size_t(r.n) * 3000, 'x'));  // spans pages, so a save writes several
}

// The record the file holds, read without any fault: 0 for none, else its counter (checked whole).
int Held(const std::string& path) {
    auto store = PrefStore::Open(path);
    if (!store) return -1;
    const int n = store->GetInt("n", 0);
    const std::string data = store->GetString("_data");
    const std::string pad = store->GetString("pad");
    if (n == kOld.n && data == kOld.data && pad.size() == 3000) return n;
    if (n == kNew.n && data == kNew.data && pad.size() == 6000) return n;
    if (n == 0 && data.empty() && pad.empty()) return 0;
    return -2;  // a mixture: a save only half there
}

class IoFaults : public PrefsFaultTest, public ::testing::WithParamInterface<bool> {};

TEST_P(IoFaults, EveryFailingFileOperationLeavesTheLastCommittedRecordOrAClearError) {
    const bool persistent = GetParam();
    FaultVfsScope vfs;
    long n = 1;
    int refusedOpens = 0, refusedSaves = 0;
    for (;; ++n) {
        SCOPED_TRACE("fault at operation " + std::to_string(n) + (persistent ? ", for good" : ", once"));
        const std::string path = FreshPath("try" + std::to_string(n));
        {
            auto store = PrefStore::Open(path);
            ASSERT_TRUE(store);
            Write(*store, kOld);
            ASSERT_TRUE(store->Save());
        }
        lines.clear();
        Arm(n, persistent);
        bool opened = false, saved = false, savedLater = false;
        {
            auto store = PrefStore::Open(path);
            opened = store != nullptr;
            if (store) {
                Write(*store, kNew);
                saved = store->Save();
                // A fault that has passed leaves the changes for the next save, which then succeeds.
                if (!saved && !persistent) savedLater = store->Save();
            }
        }
        const bool fired = gPlan.fired;
        Disarm();
        refusedOpens += opened ? 0 : 1;
        refusedSaves += opened && !saved ? 1 : 0;
        if (!opened) {
            EXPECT_TRUE(Logged("prefs: cannot open")) << (lines.empty() ? "" : lines[0]);
        }
        if (opened && !saved) {
            EXPECT_TRUE(Logged("prefs: cannot save")) << (lines.empty() ? "" : lines[0]);
        }
        if (opened && !saved && !persistent) {
            EXPECT_TRUE(savedLater);
        }

        // Read back without faults: the file was never taken for damaged, and holds one whole save.
        EXPECT_FALSE(Logged("not a usable preference store")) << lines[0];
        const int held = Held(path);
        if (saved || savedLater)
            EXPECT_EQ(held, kNew.n);
        else
            EXPECT_TRUE(held == kOld.n || held == kNew.n) << "held " << held;
        for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
            EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << e.path();
        if (!fired) break;  // past the last operation: every one has had its fault
        if (::testing::Test::HasFailure()) break;
    }
    // Opening, saving and closing take a few dozen operations; every one was tried.
    EXPECT_GT(n, 20);
    RecordProperty("operations", int(n));
    std::printf("faults %s: %ld operations tried, %d opens refused, %d saves refused\n",
                persistent ? "for good" : "once", n - 1, refusedOpens, refusedSaves);
}

INSTANTIATE_TEST_SUITE_P(OnceAndForGood, IoFaults, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "ForGood" : "Once"; });

// The file cut at every length: it opens with its whole content, or it is refused (moved aside with a
// warning, a fresh store in its place); never partial content without a word.
TEST_F(PrefsFaultTest, AStoreFileCutShortAtAnyLengthOpensWholeOrIsRefusedClearly) {
    const std::string original = FreshPath("original");
    {
        auto store = PrefStore::Open(original);
        ASSERT_TRUE(store);
        Write(*store, kNew);
        for (int i = 0; i < 40; ++i) store->SetInt("key" + std::to_string(i), i);
        ASSERT_TRUE(store->Save());
    }
    const std::string bytes = ReadFile(original);
    ASSERT_GT(bytes.size(), 8192u);
    int whole = 0, refused = 0, empty = 0;
    const std::string path = FreshPath("cut");
    for (size_t cut : Cuts(bytes.size())) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(bytes.size()));
        for (const auto& e : fs::directory_iterator(fs::path(path).parent_path())) fs::remove(e.path());
        WriteFile(path, std::string_view(bytes).substr(0, cut));
        lines.clear();
        auto store = PrefStore::Open(path);
        ASSERT_TRUE(store);  // a damaged file is moved aside, never a reason to run without a store
        const bool warned = Logged("not a usable preference store");
        if (store->GetInt("n") == kNew.n) {
            EXPECT_EQ(store->GetString("_data"), kNew.data);
            EXPECT_EQ(store->GetString("pad").size(), 6000u);
            for (int i = 0; i < 40; ++i) ASSERT_EQ(store->GetInt("key" + std::to_string(i), -1), i);
            EXPECT_FALSE(warned);
            ++whole;
        } else {
            EXPECT_TRUE(store->Entries().empty()) << "partial content";
            // Only an empty file is an empty store in silence; anything else was refused aloud.
            if (cut == 0) {
                EXPECT_FALSE(warned);
                ++empty;
            } else {
                EXPECT_TRUE(warned) << "a cut file opened as an empty store without a word";
                ++refused;
            }
        }
        if (::testing::Test::HasFailure()) break;
    }
    RecordProperty("whole", whole);
    RecordProperty("refused", refused);
    std::printf("store file of %zu bytes: %d cuts opened whole, %d refused, %d empty\n", bytes.size(), whole,
                refused, empty);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(empty, 1);
}

// The write-ahead log cut at every length, as a kill in the middle of a save leaves it: the store opens
// and holds the state after one whole save, the newest whose log frames are all there.
TEST_F(PrefsFaultTest, ALogCutShortAtAnyLengthLeavesAWholeEarlierSave) {
    const std::string original = FreshPath("original");
    auto writer = PrefStore::Open(original);
    ASSERT_TRUE(writer);
    Write(*writer, kOld);
    ASSERT_TRUE(writer->Save());
    Write(*writer, kNew);
    ASSERT_TRUE(writer->Save());
    // Copied while the writer is still open: its log is not yet folded into the file.
    const std::string db = ReadFile(original);
    const std::string wal = ReadFile(original + "-wal");
    writer.reset();
    ASSERT_GT(wal.size(), 4096u);
    const std::string path = FreshPath("cut");
    int lastHeld = 0;
    std::vector<int> seen(3, 0);
    for (size_t cut : Cuts(wal.size())) {
        SCOPED_TRACE("log cut at " + std::to_string(cut) + " of " + std::to_string(wal.size()));
        for (const auto& e : fs::directory_iterator(fs::path(path).parent_path())) fs::remove(e.path());
        WriteFile(path, db);
        WriteFile(path + "-wal", std::string_view(wal).substr(0, cut));
        lines.clear();
        const int held = Held(path);
        ASSERT_GE(held, 0) << "held " << held << (lines.empty() ? "" : ": " + lines[0]);
        EXPECT_GE(held, lastHeld) << "a longer log never holds an older save";
        EXPECT_FALSE(Logged("not a usable preference store"));
        lastHeld = held;
        ++seen[size_t(held)];
        if (::testing::Test::HasFailure()) break;
    }
    // Every state is met on the way: nothing, the first save, both.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    EXPECT_EQ(lastHeld, kNew.n);
    std::printf("log of %zu bytes: %d cuts held nothing, %d the first save, %d both\n", wal.size(), seen[0],
                seen[1], seen[2]);
}

}  // namespace
}  // namespace pf
