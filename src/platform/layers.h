#pragma once
// Collision layers: 32 named slots, masks of them, and which layer pairs meet in the physics world.
#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace pf {

class Layers {
public:
    static constexpr int kCount = 32;
    // Every layer.
    static constexpr uint32_t kAllLayers = ~0u;
    // What a ray or overlap sees when no mask is given: everything but "Ignore Raycast" (layer 2).
    static constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);

    // Index of the layer with this name, or -1 when no layer has it.
    static int NameToLayer(std::string_view name);
    // Name of the layer, or "" for an unnamed or out-of-range layer.
    static std::string_view LayerToName(int layer);
    // Bit n set for each named layer n. Unknown names add nothing.
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
    static uint32_t GetMask(std::span<const std::string> names);
    template <class... Names>
    requires(std::convertible_to<const Names&, std::string_view>&&...) static uint32_t
        GetMask(const Names&... names) {
        return GetMask({std::string_view(names)...});
    }
};

// Which layer pairs collide (bodies push each other, triggers report contacts). Symmetric; all pairs
// collide by default. Out-of-range layers are ignored by Set and never collide.
class CollisionMatrix {
public:
    CollisionMatrix() { rows_.fill(~0u); }
    void Set(int layerA, int layerB, bool collide);
    bool Collides(int layerA, int layerB) const {
        if (layerA < 0 || layerA >= Layers::kCount || layerB < 0 || layerB >= Layers::kCount) return false;
        return (rows_[layerA] >> layerB) & 1u;
    }
    friend bool operator==(const CollisionMatrix&, const CollisionMatrix&) = default;

private:
    std::array<uint32_t, Layers::kCount> rows_;
};

}  // namespace pf
