// The saving process of the kill test (tools/kill_test.sh), and its checker.
//
//   prefs_writer PATH FIRST          opens (or makes) the store at PATH and prints "open", then saves FIRST,
//                                    FIRST + 1, ... as fast as it can, until killed; prints each number once
//                                    its save has returned
//   prefs_writer --check PATH LAST   checks the store: it opens without being moved aside, holds one whole
//                                    save numbered LAST or LAST + 1 (the one a kill may have caught in flight
//                                    after it committed), and every key agrees with that number; prints it
//
// Save N writes the player record "_data" (money N, level from N), "n" = N, one of eight keys "slotK"
// (K = N mod 8) = N, and a padding text whose length changes with N, so saves span pages and differ in size.
// Exit status of --check: 0 good, 1 lost or corrupt (says what), 2 the store cannot be opened.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/log.h"
#include "platform/prefs.h"

namespace {

constexpr int kSlots = 8;

std::string Record(long n) {
    const long level = n % 1000 + 1;
    return "{\"sound\":true,\"vibrate\":false,\"BGM\":true,\"tutorial\":false,\"boySkinUsed\":0,"
           "\"girlSkinUsed\":0,"
           "\"weaponUsed\":0,\"totalSkin\":0,\"totalWeapon\":0,\"level\":" +
           std::to_string(level) + ",\"money\":" + std::to_string(n) +
           ",\"upgradeIncome\":1,\"upgradeHP\":1,\"upgradeReload\":1}";
}

std::string Pad(long n) {
    return std::string(size_t(n % 5000), char('a' + n % 26));
}

void Apply(pf::PrefStore& store, long n) {
    store.SetString("_data", Record(n));
    store.SetInt("n", int(n));
    store.SetInt("slot" + std::to_string(n % kSlots), int(n));
    store.SetString("pad", Pad(n));
}

int Write(const std::string& path, long first) {
    auto store = pf::PrefStore::Open(path);
    if (!store) return 2;
    // Tells the kill test whether a kill came during the open (a new store being made) or after it.
    if (::write(1, "open\n", 5) != 5) return 1;
    for (long n = first; n < 2'000'000'000; ++n) {
        Apply(*store, n);
        if (!store->Save()) return 1;
        // One write() per line: a kill never leaves half a number behind.
        const std::string line = std::to_string(n) + "\n";
        if (::write(1, line.data(), line.size()) != ssize_t(line.size())) return 1;
    }
    return 0;
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "prefs_writer --check: %s\n", what.c_str());
    return 1;
}

int Check(const std::string& path, long last) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    auto store = pf::PrefStore::Open(path);
    if (!store) return 2;
    for (const auto& e : std::filesystem::directory_iterator(folder.empty() ? "." : folder))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos)
            return Fail("the store was moved aside as damaged: " + e.path().string());
    const long n = store->GetInt("n", 0);
    if (n < last)
        return Fail("save " + std::to_string(last) + " returned, but the store holds " + std::to_string(n));
    if (n > last + 1) return Fail("the store holds save " + std::to_string(n) + ", never begun");
    if (n == 0) {
        if (!store->Entries().empty()) return Fail("no save, yet the store has entries");
    } else {
        if (store->GetString("_data") != Record(n))
            return Fail("\"_data\" is not that of save " + std::to_string(n));
        if (store->GetString("pad") != Pad(n))
            return Fail("\"pad\" is not that of save " + std::to_string(n));
        for (long k = 0; k < kSlots; ++k) {
            // The newest save up to n that wrote this slot.
            const long want = n - ((n - k) % kSlots + kSlots) % kSlots;
            const std::string key = "slot" + std::to_string(k);
            const long got = store->GetInt(key, 0);
            // Every number is saved once and in order, across runs too, so the slot holds exactly `want`
            // (nothing when no save up to n wrote it).
            if (got != (want >= 1 ? want : 0))
                return Fail(key + " is " + std::to_string(got) + ", not " + std::to_string(want));
        }
    }
    std::printf("%ld\n", n);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    pf::Log::SetEnabled(true);
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 4 && first == "--check") return Check(argv[2], std::strtol(argv[3], nullptr, 10));
    if (argc == 3 && first != "--check") return Write(argv[1], std::strtol(argv[2], nullptr, 10));
    std::fprintf(stderr, "usage: prefs_writer PATH FIRST | prefs_writer --check PATH LAST\n");
    return 2;
}
