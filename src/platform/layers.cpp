/*
 * Maps layer names to indices by scanning a fixed table, and turns lists of names into bit masks.
 * The index doubles as the bit position, so both GetMask overloads go through NameToLayer and skip
 * names it rejects. CollisionMatrix::Set edits layer pairs in the same bit-per-layer form.
 */
#include "platform/layers.h"

namespace pf {

namespace {

// The project's layer names: the engine's built-in ones, then the game's. Index = layer.
constexpr std::array<std::string_view, Layers::kCount> kLayerNames = {
    "Default",         // 0
    "TransparentFX",   // 1
    "Ignore Raycast",  // 2
    "",                // 3
    "Water",           // 4
    "UI",              // 5
    "",                // 6
    "",                // 7
    "Enemy",           // 8
    "Character",       // 9
    "Ground",          // 10
    "Obstacle",        // 11
    "PickUp",          // 12
};

}  // namespace

int Layers::NameToLayer(std::string_view name) {
    // Unnamed slots hold empty strings, so without this test an empty name would match slot 3.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i) {
        if (kLayerNames[i] == name) return i;
    }
    return -1;
}

std::string_view Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= kCount) return {};
    return kLayerNames[layer];
}

uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view name : names) {
        const int layer = NameToLayer(name);
        // "Enemy" (8) and "Ground" (10) give 0x100 | 0x400 = 0x500.
        if (layer >= 0) mask |= 1u << layer;
    }
    return mask;
}

uint32_t Layers::GetMask(std::span<const std::string> names) {
    uint32_t mask = 0;
    for (const std::string& name : names) {
        const int layer = NameToLayer(name);
        if (layer >= 0) mask |= 1u << layer;
    }
    return mask;
}

void CollisionMatrix::Set(int layerA, int layerB, bool collide) {
    if (layerA < 0 || layerA >= Layers::kCount || layerB < 0 || layerB >= Layers::kCount) return;
    // Both rows are written, since Collides reads just layerA's row.
    if (collide) {
        rows_[layerA] |= 1u << layerB;
        rows_[layerB] |= 1u << layerA;
    } else {
        rows_[layerA] &= ~(1u << layerB);
        rows_[layerB] &= ~(1u << layerA);
    }
}

}  // namespace pf
