// Authored fields of the content-side components, declared once for loading, checking and the state output.
#include "content/resource_manager.h"
#include "content/rotator.h"
#include "content/screen_optimizer.h"
#include "enemies/stage_config.h"
#include "platform/field_codecs.h"
#include "platform/template.h"

// The quoted names are the keys for authored data and are separate from the C++ names: renaming a
// member does not rename its key. The content checks quote several of these keys in their
// messages, so keep them in step.
void ResourceManager::Reflect(pf::TypeInfoBuilder<ResourceManager>& b) {
    b.Field("charactersPrefab", &ResourceManager::charactersPrefab);
    b.Field("enemiesPrefab", &ResourceManager::enemiesPrefab);
    b.Field("powerUpPrefab", &ResourceManager::powerUpPrefab);
    b.Field("sso", &ResourceManager::sso);
    b.Field("hairMaleSkin", &ResourceManager::hairMaleSkin);
    b.Field("hairFemaleSkin", &ResourceManager::hairFemaleSkin);
    b.Field("bodyMaleSkin", &ResourceManager::bodyMaleSkin);
    b.Field("bodyFemaleSkin", &ResourceManager::bodyFemaleSkin);
    b.Field("invulColor", &ResourceManager::invulColor);
    b.Field("baseColor", &ResourceManager::baseColor);
}

void Rotator::Reflect(pf::TypeInfoBuilder<Rotator>& b) {
    // The limits admit negative speeds, which turn the Forward flags backwards. At the upper
    // limit, an update of 0.02 s turns the object by 2000 degrees.
    b.Field("speed", &Rotator::speed).Range(-100000, 100000);
    b.Field("ForwardX", &Rotator::ForwardX);
    b.Field("ForwardY", &Rotator::ForwardY);
    b.Field("ForwardZ", &Rotator::ForwardZ);
    b.Field("ReverseX", &Rotator::ReverseX);
    b.Field("ReverseY", &Rotator::ReverseY);
    b.Field("ReverseZ", &Rotator::ReverseZ);
}

// A new authored member needs its own line here in addition to its declaration in the class.
void ScreenOptimizer::Reflect(pf::TypeInfoBuilder<ScreenOptimizer>& b) {
    b.Field("fpsText", &ScreenOptimizer::fpsText);
    b.Field("avgFpsText", &ScreenOptimizer::avgFpsText);
    b.Field("reso", &ScreenOptimizer::reso);
    b.Field("resoAfter", &ScreenOptimizer::resoAfter);
}
