// Authored fields of the characters and the beam, declared once for loading, checking and the state output.
#include <string>
#include <vector>

#include "characters/laser.h"
#include "characters/player_control.h"
#include "characters/steer_ring.h"
#include "core/skins.h"
#include "platform/field_codecs.h"
#include "platform/template.h"

namespace {

// A layer mask authored as the names of its layers (pf::ReadLayerNames).
template <class T>
void LayerMaskField(pf::TypeInfoBuilder<T>& b, std::string_view name, uint32_t T::*member) {
    pf::FieldInfo f;
    f.name = std::string(name);
    f.describe = [](const pf::FieldOptions&) { return std::string("list of layer names"); };
    // The member pointer is captured by value because the lambda is kept in the field record after
    // this call returns. The object arrives untyped and must really be a T, or the cast reads the
    // wrong memory.
    f.read = [member](const pf::FieldInfo&, void* object, const pf::Json& j, pf::ReadContext& ctx) {
        return pf::ReadLayerNames(j, ctx, static_cast<T*>(object)->*member);
    };
    f.write = [member](const pf::FieldInfo&, const void* object, pf::WriteContext&, pf::Json& out) {
        pf::WriteLayerNames(static_cast<const T*>(object)->*member, out);
    };
    b.info().fields.push_back(std::move(f));
}

}  // namespace

// Links such as partnerMuzzle, lookPartner and otherDummy are not listed, since SeeEachOther sets
// them at run time.
void PlayerControl::Reflect(pf::TypeInfoBuilder<PlayerControl>& b) {
    b.Field("speed", &PlayerControl::speed).Range(0, 1000);
    b.Field("muzzle", &PlayerControl::muzzle);
    b.Field("player", &PlayerControl::player);
    b.Field("playerSkin", &PlayerControl::playerSkin);
    b.Field("Prefabs", &PlayerControl::Prefabs);
    // Tested against the first thing the marker-to-marker ray meets: a hit on a layer outside this
    // mask counts as no sight of the partner.
    LayerMaskField(b, "layers", &PlayerControl::layers);
    b.Field("thunderEffect", &PlayerControl::thunderEffect);
    b.Field("cam", &PlayerControl::cam);
    b.Field("invul", &PlayerControl::invul);
    b.Field("warning", &PlayerControl::warning);
}

void Laser::Reflect(pf::TypeInfoBuilder<Laser>& b) {
    b.Field("HitEffect", &Laser::HitEffect);
    b.Field("HitOffset", &Laser::HitOffset).Range(-100, 100);
    b.Field("MaxLength", &Laser::MaxLength).Range(0, 1000);
    // Tiling per world unit of beam: 0.5 over a beam 8 units long gives 4.
    b.Field("MainTextureLength", &Laser::MainTextureLength).Range(0, 1000);
    b.Field("NoiseTextureLength", &Laser::NoiseTextureLength).Range(0, 1000);
    // Here the mask filters the ray itself, so layers left out are passed through. An enemy dies
    // only if its layer is in this mask as well as in LayersToKill, which Awake builds from
    // killableLayers.
    LayerMaskField(b, "layers", &Laser::layers);
}

void SteerRing::Reflect(pf::TypeInfoBuilder<SteerRing>& b) {
    b.Field("who", &SteerRing::who);
    b.Field("inPlayOnly", &SteerRing::inPlayOnly);
}
