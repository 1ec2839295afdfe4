// The engine's component types as content sees them: their names and authored fields. Each engine
// component that templates may carry registers here (new ones add a Reflect function and one line in
// RegisterEngineTypes).
#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/camera.h"
#include "platform/field_codecs.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace pf {

namespace {

// Written in state output only: templates set the pose with an object's "transform" key.
void ReflectTransform(TypeInfoBuilder<Transform>& b) {
    // The pose goes through the accessors, not through member pointers as in the lists below, so a
    // write runs the same code as any other SetLocalPosition call. All three values are local, so
    // under a parent they are not world coordinates.
    b.Property<Vec3>(
        "position", [](const Transform& t) { return t.localPosition(); },
        [](Transform& t, const Vec3& v) { t.SetLocalPosition(v); });
    // One rotation has several Euler triples: (180, 0, 0) and (0, 180, 180) turn an object the
    // same way. Compare rotations, not the three numbers.
    b.Property<Vec3>(
        "euler", [](const Transform& t) { return t.localEulerAngles(); },
        [](Transform& t, const Vec3& v) { t.SetLocalEulerAngles(v); });
    b.Property<Vec3>(
        "scale", [](const Transform& t) { return t.localScale(); },
        [](Transform& t, const Vec3& v) { t.SetLocalScale(v); });
}

// Each string is the key used in content and each pointer the member behind it. The two are
// independent: a member can be renamed in C++ while its key stays, but a changed key no longer
// matches files that use the old one.
void ReflectRenderer(TypeInfoBuilder<Renderer>& b) {
    b.Field("mesh", &Renderer::mesh);
    b.Field("material", &Renderer::material);
    b.Field("castShadows", &Renderer::castShadows);
    b.Field("limb", &Renderer::limb);
    b.Field("seeThrough", &Renderer::seeThrough);
}

void ReflectLineRenderer(TypeInfoBuilder<LineRenderer>& b) {
    b.Field("positions", &LineRenderer::positions);
    // The two widths are bounded separately, so 0.2 at the start and 0 at the end is within range
    // and tapers the line to a point.
    b.Field("startWidth", &LineRenderer::startWidth).Range(0, 100);
    b.Field("endWidth", &LineRenderer::endWidth).Range(0, 100);
    b.Field("material", &LineRenderer::material);
}

// The quantities carry a range; the flags, colours and material do not. Speed and gravity may be
// negative, while times, sizes and counts start at 0.
void ReflectParticleSystem(TypeInfoBuilder<ParticleSystem>& b) {
    b.Field("duration", &ParticleSystem::duration).Range(0, 3600);
    b.Field("loop", &ParticleSystem::loop);
    b.Field("playOnAwake", &ParticleSystem::playOnAwake);
    b.Field("startLifetime", &ParticleSystem::startLifetime).Range(0, 3600);
    b.Field("startSpeed", &ParticleSystem::startSpeed).Range(-1000, 1000);
    b.Field("startSize", &ParticleSystem::startSize).Range(0, 1000);
    // Both this and burstCount may be 0, so a system can emit by rate alone or by burst alone.
    b.Field("rateOverTime", &ParticleSystem::rateOverTime).Range(0, 10000);
    b.Field("burstCount", &ParticleSystem::burstCount).Range(0, 10000);
    // A fraction, not an angle: 45 lies outside the range.
    b.Field("spread", &ParticleSystem::spread).Range(0, 1);
    b.Field("startColor", &ParticleSystem::startColor);
    b.Field("endColor", &ParticleSystem::endColor);
    b.Field("unscaledTime", &ParticleSystem::unscaledTime);
    b.Field("gravity", &ParticleSystem::gravity).Range(-1000, 1000);
    b.Field("material", &ParticleSystem::material);
}

// The default state is the one part of an Animator that this list opens to content.
void ReflectAnimator(TypeInfoBuilder<Animator>& b) {
    b.Field("defaultState", &Animator::defaultState);
}

void ReflectCamera(TypeInfoBuilder<Camera>& b) {
    // Stops short of 0 and 180 degrees, where a perspective projection degenerates. It uses the
    // tangent of half the angle, which stays between about 0.0087 (at 1) and 115 (at 179).
    b.Field("fieldOfView", &Camera::fieldOfView).Range(1, 179);
    // Kept above 0, since a perspective projection loses all depth resolution with its near plane
    // at the eye.
    b.Field("nearClipPlane", &Camera::nearClipPlane).Range(0.001, 1000);
    b.Field("farClipPlane", &Camera::farClipPlane).Range(0.01, 100000);
    b.Field("backgroundColor", &Camera::backgroundColor);
    b.Field("depth", &Camera::depth).Range(-100, 100);
}

}  // namespace

// The field lists above have internal linkage and are reached only through the pointers passed
// here, so a component left out of this function has no field list in the registry, however
// complete its Reflect function is. Physics, navigation and UI register through functions of their
// own, called at the end.
void RegisterEngineTypes() {
    // Enum fields are read and written through the names declared for their type, so these strings
    // are part of the content format. A new enumerator needs its line here before content can name
    // it.
    DeclareEnum<MeshKind>("MeshKind", {{"None", MeshKind::None},
                                       {"Box", MeshKind::Box},
                                       {"Sphere", MeshKind::Sphere},
                                       {"Capsule", MeshKind::Capsule},
                                       {"Cylinder", MeshKind::Cylinder},
                                       {"Cone", MeshKind::Cone},
                                       {"Plane", MeshKind::Plane},
                                       {"Quad", MeshKind::Quad},
                                       {"Ring", MeshKind::Ring}});
    DeclareEnum<Limb>("Limb", {{"None", Limb::None},
                               {"LeftArm", Limb::LeftArm},
                               {"RightArm", Limb::RightArm},
                               {"LeftLeg", Limb::LeftLeg},
                               {"RightLeg", Limb::RightLeg},
                               {"Head", Limb::Head}});
    RegisterComponent<Transform>("Transform", &ReflectTransform);
    RegisterComponent<Renderer>("Renderer", &ReflectRenderer);
    RegisterComponent<LineRenderer>("LineRenderer", &ReflectLineRenderer);
    RegisterComponent<ParticleSystem>("ParticleSystem", &ReflectParticleSystem);
    // No function is passed because AudioSource brings its field list as its own member, Reflect,
    // defined below.
    RegisterComponent<AudioSource>("AudioSource");
    RegisterComponent<Animator>("Animator", &ReflectAnimator);
    RegisterComponent<Camera>("Camera", &ReflectCamera);
    RegisterPhysicsTypes();
    RegisterNavigationTypes();
    RegisterUITypes();
}

// ---------------------------------------------------------------------------------------------------------
// Audio

void AudioSource::Reflect(TypeInfoBuilder<AudioSource>& b) {
    // Being a class member, this definition stands outside the unnamed namespaces that hold the
    // other lists.
    b.Field("clip", &AudioSource::clip);
    b.Field("loop", &AudioSource::loop);
    b.Field("volume", &AudioSource::volume).Range(0, 1);
    b.Field("mute", &AudioSource::mute);
    b.Field("playOnAwake", &AudioSource::playOnAwake);
}

// ---------------------------------------------------------------------------------------------------------
// Colliders and bodies

namespace {

// Sizes in world units before the object's scale; a millimetre up to a whole board and then some.
constexpr double kMinSize = 0.001;
// Also bounds a collider's centre, on both sides of the object's origin.
constexpr double kMaxSize = 1000;

// The fields every collider shape shares. C is the concrete shape, so the base class members are
// listed under each shape's own type; the shape functions call this first and then add their
// dimensions.
template <class C>
void ReflectCollider(TypeInfoBuilder<C>& b) {
    b.Field("isTrigger", &Collider::isTrigger);
    // The range holds for each component: [0, 1000, -1000] fits, [0, 1001, 0] does not.
    b.Field("center", &Collider::center).Range(-kMaxSize, kMaxSize);
}

void ReflectBox(TypeInfoBuilder<BoxCollider>& b) {
    ReflectCollider(b);
    // The lower limit is above 0 for each side, so a flat box such as [1, 0, 1] is out of range; a
    // thin one needs at least 0.001.
    b.Field("size", &BoxCollider::size).Range(kMinSize, kMaxSize);
}

void ReflectSphere(TypeInfoBuilder<SphereCollider>& b) {
    ReflectCollider(b);
    b.Field("radius", &SphereCollider::radius).Range(kMinSize, kMaxSize);
}

void ReflectCapsule(TypeInfoBuilder<CapsuleCollider>& b) {
    ReflectCollider(b);
    b.Field("radius", &CapsuleCollider::radius).Range(kMinSize, kMaxSize);
    // Radius and height are bounded one by one; no rule here ties one to the other.
    b.Field("height", &CapsuleCollider::height).Range(kMinSize, kMaxSize);
}

void ReflectRigidbody(TypeInfoBuilder<Rigidbody>& b) {
    b.Field("isKinematic", &Rigidbody::isKinematic);
    b.Field("useGravity", &Rigidbody::useGravity);
    b.Field("freezeRotation", &Rigidbody::freezeRotation);
    // Starting above 0 keeps the inverse mass finite: at most 1 / 0.001 = 1000 within this range.
    b.Field("mass", &Rigidbody::mass).Range(0.001, 100000);
}

}  // namespace

// Only the concrete shapes are registered. Collider itself has no entry; its fields reach content
// through ReflectCollider. A new shape needs a list that calls ReflectCollider and a line here.
void RegisterPhysicsTypes() {
    RegisterComponent<BoxCollider>("BoxCollider", &ReflectBox);
    RegisterComponent<SphereCollider>("SphereCollider", &ReflectSphere);
    RegisterComponent<CapsuleCollider>("CapsuleCollider", &ReflectCapsule);
    RegisterComponent<Rigidbody>("Rigidbody", &ReflectRigidbody);
}

// ---------------------------------------------------------------------------------------------------------
// Navigation

namespace {

void ReflectSource(TypeInfoBuilder<NavMeshSource>& b) {
    b.Field("kind", &NavMeshSource::kind);
    // The same limits as kMinSize and kMaxSize, but written out, so changing those constants
    // leaves this range and the next as they are.
    b.Field("size", &NavMeshSource::size).Range(0.001, 1000);
    b.Field("center", &NavMeshSource::center).Range(-1000, 1000);
}

void ReflectAgent(TypeInfoBuilder<NavMeshAgent>& b) {
    // Speed, acceleration and angular speed may be 0, which describes an agent that stays put;
    // radius and height may not, as their ranges start at 0.05 and 0.01.
    b.Field("speed", &NavMeshAgent::speed).Range(0, 1000);
    b.Field("acceleration", &NavMeshAgent::acceleration).Range(0, 10000);
    b.Field("angularSpeed", &NavMeshAgent::angularSpeed).Range(0, 100000);
    b.Field("radius", &NavMeshAgent::radius).Range(0.05, 10);
    b.Field("height", &NavMeshAgent::height).Range(0.01, 100);
    // Signed, so the offset can go either way.
    b.Field("baseOffset", &NavMeshAgent::baseOffset).Range(-100, 100);
    b.Field("stoppingDistance", &NavMeshAgent::stoppingDistance).Range(0, 1000);
    b.Field("areaMask", &NavMeshAgent::areaMask);
    b.Field("avoidancePriority", &NavMeshAgent::avoidancePriority).Range(0, 99);
    b.Field("obstacleAvoidanceType", &NavMeshAgent::obstacleAvoidanceType);
    b.Field("updateRotation", &NavMeshAgent::updateRotation);
}

}  // namespace

void RegisterNavigationTypes() {
    // The enum is nested in NavMeshSource, and the dotted name keeps it apart from a Kind nested
    // in another type.
    DeclareEnum<NavMeshSource::Kind>("NavMeshSource.Kind", {{"Walkable", NavMeshSource::Kind::Walkable},
                                                            {"Obstacle", NavMeshSource::Kind::Obstacle}});
    DeclareEnum<ObstacleAvoidanceType>("ObstacleAvoidanceType",
                                       {{"NoObstacleAvoidance", ObstacleAvoidanceType::NoObstacleAvoidance},
                                        {"LowQuality", ObstacleAvoidanceType::LowQuality},
                                        {"MedQuality", ObstacleAvoidanceType::MedQuality},
                                        {"GoodQuality", ObstacleAvoidanceType::GoodQuality},
                                        {"HighQuality", ObstacleAvoidanceType::HighQuality}});
    // Registered after the two enums, so their names are already declared when the components that
    // use them are added. Keep that order when adding a type.
    RegisterComponent<NavMeshSource>("NavMeshSource", &ReflectSource);
    RegisterComponent<NavMeshAgent>("NavMeshAgent", &ReflectAgent);
}

}  // namespace pf
