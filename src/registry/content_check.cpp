/*
 * Walks a content folder, loads each content file through the resource store of a temporary engine
 * and gathers the problems found. Paths are collected and sorted first, then each is loaded as the
 * kind its extension, or for JSON its own "kind" entry, calls for. On request the game's list of
 * required content is checked on the same store, after the loads. Duplicates are removed last, so
 * both sources share one filter.
 */
#include "registry/content_check.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/engine.h"
#include "platform/resources.h"
#include "registry/content_checks.h"
#include "registry/game_types.h"

namespace fs = std::filesystem;

ContentCheckReport CheckContent(const ContentCheckOptions& options) {
    ContentCheckReport report;
    // Must come before the loads: the component types named in content have to be known by then.
    RegisterGameTypes();
    pf::Engine engine;
    pf::Resources& store = engine.Get<pf::Resources>();
    store.SetRoot(options.dir);
    std::vector<pf::ContentError> errors;

    std::error_code ec;
    if (!fs::is_directory(options.dir, ec)) {
        report.errors.push_back({options.dir, "", "no such folder"});
        return report;
    }
    // Sorted, so the report reads the same on every machine.
    std::vector<std::string> files;
    for (auto it =
             fs::recursive_directory_iterator(options.dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.') {
            // Skipping the entry alone would still let the walk descend into a hidden folder.
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec))
            files.push_back(it->path().lexically_relative(options.dir).generic_string());
    }
    std::sort(files.begin(), files.end());

    for (const std::string& rel : files) {
        const fs::path p(rel);
        const std::string ext = p.extension().string();
        // The store takes paths without extension: "Scenes/Main.json" is loaded as "Scenes/Main".
        const std::string path = (p.parent_path() / p.stem()).generic_string();
        pf::AssetKind kind;
        if (ext == ".json")
            kind = KindOfJsonFile(fs::path(options.dir) / rel);
        else if (ext == ".png")
            kind = pf::AssetKind::Texture;
        else if (ext == ".wav")
            kind = pf::AssetKind::AudioClip;
        else if (ext == ".md")
            continue;  // notes for the people who author content
        else {
            errors.push_back({store.DisplayName(rel, ""), "",
                              "not a content file (content is .json, .png and .wav; notes are .md)"});
            continue;
        }
        ++report.files;
        store.LoadChecked(path, kind, errors);
    }
    if (options.complete) CheckContentRequirements(store, errors);

    // A broken file referenced from many places is reported by each load; once is enough.
    std::set<std::string> seen;
    // The first of equal errors stays, so folder order survives. The text is built before the
    // error is moved away.
    for (pf::ContentError& e : errors)
        if (seen.insert(e.ToString()).second) report.errors.push_back(std::move(e));
    return report;
}
