#pragma once
// What the game needs of its content beyond every file being valid: the screens, scenery, effects, sounds
// and music it loads by path, the scene's resource holder with its characters, enemies, pick-ups and
// stages, the screen state machine with its tap button, the enemy and pick-up templates as the spawner uses
// them, and the coins of the result screens.
// `beamduo-content check --complete` runs them; content still being authored fails them, so plain `check`
// leaves them out. Each requirement is one entry of the table; add new ones there.
#include <filesystem>
#include <span>
#include <vector>

#include "platform/fields.h"

namespace pf {
class Resources;
}

struct ContentRequirement {
    const char* name;  // one line: what is required
    void (*check)(pf::Resources& store, std::vector<pf::ContentError>& errors);
};

std::span<const ContentRequirement> ContentRequirements();
// Runs every requirement against the store's content folder.
void CheckContentRequirements(pf::Resources& store, std::vector<pf::ContentError>& errors);

// The kind a JSON content file says it holds by its "kind". A file that cannot be read, parsed or is no object
// is taken for a template, one without a known kind for a record, so the store reports what is wrong with it.
pf::AssetKind KindOfJsonFile(const std::filesystem::path& file);
