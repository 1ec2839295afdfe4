// Authored fields of the characters and the beam, declared once for loading, checking and the state output.
#include <string>
#include <vector>

#include "characters/laser.h"
#include "characters/player_control.h"
#include "characters/steer_ring.h"
#include "core/skins.h"
#include "platform/field_codecs.h"
#include "platform/layers.h"
#include "platform/template.h"

namespace {

// A layer mask authored as the names of its layers, e.g. ["Character", "Enemy"]: a number would hide which
// layers are meant, and a misspelt name is an error rather than a silently missing bit.
template <class T>
void LayerMaskField(pf::TypeInfoBuilder<T>& b, std::string_view name, uint32_t T::*member) {
    pf::FieldInfo f;
    f.name = std::string(name);
    f.describe = [](const pf::FieldOptions&) { return std::string("list of layer names"); };
    f.read = [member](const pf::FieldInfo&, void* object, const pf::Json& j, pf::ReadContext& ctx) {
        if (!j.is_array()) {
            ctx.Error("expected a list of layer names, e.g. [\"Character\", \"Enemy\"]");
            return false;
        }
        uint32_t mask = 0;
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            auto at = ctx.Enter(i);
            const int layer = j[i].is_string() ? pf::Layers::NameToLayer(j[i].get<std::string>()) : -1;
            if (layer < 0) {
                ctx.Error("expected the name of a layer, got " + j[i].dump());
                ok = false;
                continue;
            }
            mask |= 1u << layer;
        }
        if (ok) static_cast<T*>(object)->*member = mask;
        return ok;
    };
    f.write = [member](const pf::FieldInfo&, const void* object, pf::WriteContext&) {
        pf::Json names = pf::Json::array();
        const uint32_t mask = static_cast<const T*>(object)->*member;
        for (int layer = 0; layer < pf::Layers::kCount; ++layer) {
            if (!((mask >> layer) & 1u)) continue;
            const std::string_view n = pf::Layers::LayerToName(layer);
            // An unnamed layer cannot be written by name; its number keeps the output honest.
            if (n.empty())
                names.push_back(layer);
            else
                names.push_back(std::string(n));
        }
        return names;
    };
    b.info().fields.push_back(std::move(f));
}

}  // namespace

void PlayerControl::Reflect(pf::TypeInfoBuilder<PlayerControl>& b) {
    b.Field("speed", &PlayerControl::speed).Range(0, 1000);
    b.Field("muzzle", &PlayerControl::muzzle);
    b.Field("player", &PlayerControl::player);
    b.Field("playerSkin", &PlayerControl::playerSkin);
    b.Field("Prefabs", &PlayerControl::Prefabs);
    LayerMaskField(b, "layers", &PlayerControl::layers);
    b.Field("thunderEffect", &PlayerControl::thunderEffect);
    b.Field("cam", &PlayerControl::cam);
    b.Field("invul", &PlayerControl::invul);
}

void Laser::Reflect(pf::TypeInfoBuilder<Laser>& b) {
    b.Field("HitEffect", &Laser::HitEffect);
    b.Field("HitOffset", &Laser::HitOffset).Range(-100, 100);
    b.Field("MaxLength", &Laser::MaxLength).Range(0, 1000);
    b.Field("MainTextureLength", &Laser::MainTextureLength).Range(0, 1000);
    b.Field("NoiseTextureLength", &Laser::NoiseTextureLength).Range(0, 1000);
    LayerMaskField(b, "layers", &Laser::layers);
}

void SteerRing::Reflect(pf::TypeInfoBuilder<SteerRing>& b) {
    b.Field("who", &SteerRing::who);
    b.Field("inPlayOnly", &SteerRing::inPlayOnly);
}
