#pragma once
// The scene-assigned content the game builds from: character, enemy and pick-up templates, stage
// configurations, skin materials and the two character colours. Authored in the scene file; code only reads.
#include <memory>
#include <vector>

#include "base/singleton.h"
#include "platform/fields_fwd.h"
#include "platform/math.h"
#include "platform/render.h"

namespace pf {
class Template;
}
struct StageConfig;

class ResourceManager : public SingletonBehaviour<ResourceManager> {
public:
    ResourceManager() { moments = 0; }

    // The two playable characters: index 0 the boy (PLAYER_1), 1 the girl (PLAYER_2).
    std::vector<std::shared_ptr<const pf::Template>> charactersPrefab;
    // One enemy pool per entry, keyed by index.
    std::vector<std::shared_ptr<const pf::Template>> enemiesPrefab;
    // One pick-up pool per entry.
    std::vector<std::shared_ptr<const pf::Template>> powerUpPrefab;
    // Stage configurations; a level plays entry (level % 25), so at least 25 are expected.
    std::vector<std::shared_ptr<const StageConfig>> sso;
    // Skin materials by skin index.
    std::vector<pf::Material> hairMaleSkin;
    std::vector<pf::Material> hairFemaleSkin;
    std::vector<pf::Material> bodyMaleSkin;
    std::vector<pf::Material> bodyFemaleSkin;
    // Material colour of the characters while invulnerable, and otherwise.
    pf::Color invulColor{1, 1, 1, 1};
    pf::Color baseColor{1, 1, 1, 1};

    static void Reflect(pf::TypeInfoBuilder<ResourceManager>& b);
};
