#pragma once
// The beam between the two muzzles: drawn as a two-point line, it kills the first enemy its ray meets.
#include <string>
#include <vector>

#include "platform/fields_fwd.h"
#include "platform/math.h"
#include "platform/render.h"

class Laser : public pf::Component {
public:
    Laser() { moments = kUpdate; }

    // In declaration order.
    pf::Ref<pf::GameObject> HitEffect;
    float HitOffset = 0;
    float MaxLength = 10;
    pf::Ref<pf::Transform> partnerMuzzle;
    pf::Ref<pf::LineRenderer> lineLaser;
    float MainTextureLength = 1;
    float NoiseTextureLength = 1;
    pf::Vec4 Length{1, 1, 1, 1};
    bool LaserSaver = false;
    bool UpdateSaver = false;
    std::vector<pf::Ref<pf::ParticleSystem>> Effects;
    std::vector<pf::Ref<pf::ParticleSystem>> Hit;
    static inline const std::vector<std::string> killableLayers{"Enemy"};
    uint32_t LayersToKill = 0;
    uint32_t layers = ~0u;  // what the ray can hit

    // How wide the beam is drawn, and while a long-beam pick-up lasts (what it kills is found along its
    // line, not by its width): wide enough to read on a phone.
    static constexpr float kWidth = 0.55f, kLongBeamWidth = 0.85f;
    void SetLaserWidth(bool isStart);
    void DisableLaser();
    void EnableLaser();
    void SetPartnerMuzzle(pf::Ref<pf::Transform> t) { partnerMuzzle = t; }

    void Awake() override;
    void Update() override;

    static void Reflect(pf::TypeInfoBuilder<Laser>& b);
};
