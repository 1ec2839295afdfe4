/*
 * Refuses a run whose output would overwrite one of its inputs, another output or something in the
 * content folder. CheckFilesNamedOnce identifies the inputs first, then takes the outputs in
 * order, testing each against everything seen so far before adding it. Nothing is opened or
 * created; the answer reflects the file system at the time of the call.
 */
#include "session/files.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "session/script.h"

namespace sim {

namespace {

namespace fs = std::filesystem;

struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    fs::path canonical;  // for a file still to be made: its folder's canonical path and its name
};

Identity Identify(const std::string& path) {
    Identity id;
    struct stat st {};
    std::error_code ec;
    // stat follows symbolic links, so a link gets the device and inode of its target.
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.canonical = fs::canonical(path, ec);
        if (ec) id.canonical = fs::absolute(path, ec).lexically_normal();
        return id;
    }
    // Resolves the part of the path that exists and tidies the rest as text, so a new file reached
    // through a linked folder still compares equal.
    id.canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) id.canonical = fs::absolute(path, ec).lexically_normal();
    return id;
}

bool Same(const Identity& a, const Identity& b) {
    // Device and inode are zero for a file that does not exist, so they count only when both do.
    if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
    return a.canonical == b.canonical;
}

bool IsFile(const std::string& path) {
    return !path.empty() && path != ":memory:" && path != "-";
}

std::string Named(const NamedFile& f) {
    return f.role + " '" + Echo(f.path) + "'";
}

}  // namespace

bool CheckFilesNamedOnce(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs,
                         const std::string& contentDir, std::string& error) {
    std::vector<std::pair<const NamedFile*, Identity>> seen;
    // Inputs are not compared with each other: reading one file twice does no harm. `seen` points
    // into the caller's vectors, which outlive it.
    for (const NamedFile& in : inputs)
        if (IsFile(in.path)) seen.emplace_back(&in, Identify(in.path));
    std::optional<Identity> content;
    if (!contentDir.empty()) content = Identify(contentDir);
    for (const NamedFile& out : outputs) {
        if (!IsFile(out.path)) continue;
        const Identity id = Identify(out.path);
        for (const auto& [other, otherId] : seen) {
            if (!Same(id, otherId)) continue;
            error = Named(out) + " is the same file as " + Named(*other) +
                    "; writing it would destroy it: name another file";
            return false;
        }
        if (content && content->exists) {
            // Inside the content folder: by its canonical path (a file there may not exist yet).
            const fs::path rel = id.canonical.lexically_relative(content->canonical);
            // For content `/g/assets`, `/g/assets/x.db` gives `x.db`, which is inside, and
            // `/g/x.db` gives `../x.db`, which is not. An empty result means the two have no
            // relative path.
            if (!rel.empty() && *rel.begin() != "..") {
                error = Named(out) + " lies in the content folder '" + Echo(contentDir) +
                        "', which the game loads: name a file outside it";
                return false;
            }
        }
        // Added after its own tests, so an output meets the earlier ones but never itself.
        seen.emplace_back(&out, id);
    }
    return true;
}

}  // namespace sim
