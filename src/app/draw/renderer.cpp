#include "app/draw/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "app/draw/gl.h"
#include "app/draw/shaders.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/time.h"
#include "platform/ui.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_easy_font.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace app {

namespace {

using pf::Color;
using pf::Mat4;
using pf::Vec2;
using pf::Vec3;

// The look of the world: one sun from above the left shoulder of a camera looking along +z, a sky and a
// ground bounce for the ambient, and a light haze far away.
const Vec3 kLightDirection = glm::normalize(Vec3(0.35f, 0.78f, -0.52f));  // towards the sun
const Vec3 kLightColor{0.80f, 0.76f, 0.68f};
const Vec3 kSkyAmbient{0.50f, 0.55f, 0.64f};
const Vec3 kGroundAmbient{0.34f, 0.31f, 0.29f};
constexpr float kFogStart = 18.f, kFogEnd = 70.f;
constexpr size_t kMaxParticlesPerSystem = 512;
constexpr float kSmallestOutlined =
    0.16f;  // [units] a figure's part whose every extent is under it has no rim

uint8_t Byte(float v) {
    return uint8_t(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

// A small integer hash: particles are a pure function of (system, index), so no per-particle state is kept.
uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}
float Unit(uint32_t h) {
    return float(h >> 8) * (1.f / 16777216.f);
}

// A tiling RGBA texture.
unsigned MakeTexture(int w, int h, const std::vector<uint8_t>& rgba) {
    unsigned t = 0;
    gl::GenTextures(1, &t);
    gl::BindTexture(GL_TEXTURE_2D, t);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::GenerateMipmap(GL_TEXTURE_2D);
    return t;
}
// One channel repeated into all four.
unsigned MakeLuminanceTexture(int w, int h, const std::vector<uint8_t>& luminance) {
    std::vector<uint8_t> rgba(size_t(w * h * 4));
    for (size_t i = 0; i < luminance.size(); ++i)
        for (int k = 0; k < 4; ++k) rgba[i * 4 + size_t(k)] = luminance[i];
    return MakeTexture(w, h, rgba);
}

// The beam's own textures until materials carry loaded pixels: across the strip a narrow white-hot core
// (red) inside a wide glow (green) that fades out before the strip's edges, with soft pulses along it; and
// a periodic value noise.
unsigned MakeBeamCoreTexture() {
    const int w = 64, h = 32;
    std::vector<uint8_t> px(size_t(w * h * 4));
    auto bell = [](float v, float sigma) {
        return std::max(std::exp(-v * v / (2.f * sigma * sigma)) - std::exp(-0.25f / (2.f * sigma * sigma)),
                        0.f) /
               (1.f - std::exp(-0.25f / (2.f * sigma * sigma)));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float v = (float(y) + 0.5f) / float(h) - 0.5f;
            const float u = (float(x) + 0.5f) / float(w);
            const float along = 0.85f + 0.15f * std::sin(u * glm::two_pi<float>() * 3.f);
            const float core = std::min(1.f, 1.25f * bell(v, 0.075f)) * along;
            const float glow = std::min(1.f, 1.5f * bell(v, 0.26f)) * along;
            uint8_t* p = &px[size_t(y * w + x) * 4];
            p[0] = Byte(core);
            p[1] = Byte(glow);
            p[2] = 0;
            p[3] = 255;
        }
    return MakeTexture(w, h, px);
}

unsigned MakeNoiseTexture() {
    const int n = 64, cell = 8, cells = n / cell;
    auto lattice = [&](int cx, int cy) {
        return Unit(Hash(uint32_t((cx % cells) * 73 + (cy % cells) * 9151 + 17)));
    };
    std::vector<uint8_t> px(size_t(n * n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int cx = x / cell, cy = y / cell;
            float fx = float(x % cell) / float(cell), fy = float(y % cell) / float(cell);
            fx = fx * fx * (3 - 2 * fx);
            fy = fy * fy * (3 - 2 * fy);
            const float a = lattice(cx, cy), b = lattice(cx + 1, cy), c = lattice(cx, cy + 1),
                        d = lattice(cx + 1, cy + 1);
            const float v = glm::mix(glm::mix(a, b, fx), glm::mix(c, d, fx), fy);
            px[size_t(y * n + x)] = Byte(v);
        }
    return MakeLuminanceTexture(n, n, px);
}

// Grows a dynamic vertex buffer to hold `count` vertices (never shrinks, so steady frames do not reallocate).
void EnsureCapacity(unsigned vbo, size_t& capacity, size_t count, size_t stride) {
    if (count <= capacity) return;
    // Capacity counts vertices, not bytes. It at least doubles, so 600 held and 601 wanted gives
    // 1200. The new storage replaces the old and its contents are lost, so callers upload their
    // whole batch after this call.
    capacity = std::max(count, capacity * 2);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
    gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity * stride), nullptr, GL_DYNAMIC_DRAW);
}

}  // namespace

CameraView ViewFromCamera(const pf::Camera& camera, float aspect) {
    CameraView v;
    v.view = camera.ViewMatrix();
    v.projection = camera.ProjectionMatrix(aspect);
    // The eye point includes viewOffset. Depth sorting, the facing of beams and the camera uniform
    // all use this point.
    v.position = camera.transform().position() + camera.viewOffset;
    v.background = camera.backgroundColor;
    v.farClip = camera.farClipPlane;
    return v;
}

CameraView DefaultView(float aspect) {
    CameraView v;
    v.position = Vec3(0, 8, -9);
    // lookAtLH keeps the world's handedness: +z of view space points at the target.
    v.view = glm::lookAtLH(v.position, Vec3(0, 0, 0), Vec3(0, 1, 0));
    // The NO variant maps depth to -1..1, the clip range OpenGL uses by default.
    v.projection = glm::perspectiveLH_NO(glm::radians(60.f), aspect, 0.3f, 1000.f);
    return v;
}

SceneRenderer::~SceneRenderer() {
    Shutdown();
}

bool SceneRenderer::Build(Program& p, const char* vertex, const char* fragment, const char* defines,
                          std::string* error) {
    p.id = gl::BuildProgram(vertex, fragment, defines, error);
    if (!p.id) return false;
    auto u = [&](const char* name) { return gl::GetUniformLocation(p.id, name); };
    p.model = u("uModel");
    p.normalMatrix = u("uNormalMatrix");
    p.viewProjection = u("uViewProjection");
    p.color = u("uColor");
    p.dissolve = u("uDissolve");
    p.rim = u("uRim");
    p.floor = u("uFloor");
    p.lightDirection = u("uLightDirection");
    p.lightColor = u("uLightColor");
    p.skyAmbient = u("uSkyAmbient");
    p.groundAmbient = u("uGroundAmbient");
    p.cameraPosition = u("uCameraPosition");
    p.fogColor = u("uFogColor");
    p.fogRange = u("uFogRange");
    p.mainTex = u("uMainTex");
    p.noiseTex = u("uNoise");
    p.mainST = u("uMainST");
    p.noiseST = u("uNoiseST");
    p.time = u("uTime");
    p.inverseViewProjection = u("uInverseViewProjection");
    p.zenith = u("uZenith");
    p.horizon = u("uHorizon");
    p.ground = u("uGround");
    p.screenSize = u("uScreenSize");
    p.outline = u("uOutline");
    return true;
}

bool SceneRenderer::Init(std::string* error) {
    if (ready_) return true;
    namespace s = shaders;
    if (!Build(lit_, s::kMeshVertex, s::kMeshFragment, "#define LIT\n", error) ||
        !Build(unlit_, s::kMeshVertex, s::kMeshFragment, "#define UNLIT\n", error) ||
        !Build(dissolve_, s::kMeshVertex, s::kMeshFragment, "#define DISSOLVE\n", error) ||
        !Build(additive_, s::kMeshVertex, s::kMeshFragment, "#define ADDITIVE\n", error) ||
        !Build(shadow_, s::kMeshVertex, s::kMeshFragment, "#define SHADOW\n", error) ||
        !Build(outline_, s::kMeshVertex, s::kMeshFragment, "#define UNLIT\n#define OUTLINE\n", error) ||
        !Build(beam_, s::kBeamVertex, s::kBeamFragment, "", error) ||
        !Build(particle_, s::kParticleVertex, s::kParticleFragment, "", error) ||
        !Build(sky_, s::kSkyVertex, s::kSkyFragment, "", error) ||
        !Build(flat2d_, s::kFlatVertex, s::kFlatFragment, "", error)) {
        Shutdown();
        return false;
    }

    UploadMeshes(meshes_);

    gl::GenVertexArrays(1, &emptyVao_);

    gl::GenVertexArrays(1, &lineVao_);
    gl::GenBuffers(1, &lineVbo_);
    gl::BindVertexArray(lineVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(0));
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                            reinterpret_cast<void*>(offsetof(LineVertex, uv)));
    gl::EnableVertexAttribArray(1);

    gl::GenVertexArrays(1, &particleVao_);
    gl::GenBuffers(1, &particleVbo_);
    gl::BindVertexArray(particleVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(0));
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                            reinterpret_cast<void*>(offsetof(ParticleVertex, uv)));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleVertex),
                            reinterpret_cast<void*>(offsetof(ParticleVertex, rgba)));
    gl::EnableVertexAttribArray(2);

    gl::GenVertexArrays(1, &flatVao_);
    gl::GenBuffers(1, &flatVbo_);
    gl::BindVertexArray(flatVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, flatVbo_);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), reinterpret_cast<void*>(0));
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ColorVertex),
                            reinterpret_cast<void*>(offsetof(ColorVertex, rgba)));
    gl::EnableVertexAttribArray(1);
    gl::BindVertexArray(0);

    beamMainTexture_ = MakeBeamCoreTexture();
    beamNoiseTexture_ = MakeNoiseTexture();

    lines_.reserve(16);
    systems_.reserve(64);
    items_.reserve(256);
    lineVertices_.reserve(16 * 6);
    particleVertices_.reserve(8 * kMaxParticlesPerSystem * 6);
    flatVertices_.reserve(kMaxGlyphs * 6 + 6);
    textScratch_.reserve(1024);
    glyphQuads_.resize(kMaxGlyphs * 4);
    ready_ = true;
    return true;
}

void SceneRenderer::Shutdown() {
    if (!gl::DeleteProgram) return;  // never initialised: no context to release anything in
    for (Program* p :
         {&lit_, &unlit_, &dissolve_, &additive_, &shadow_, &outline_, &beam_, &particle_, &sky_, &flat2d_}) {
        if (p->id) gl::DeleteProgram(p->id);
        *p = Program{};
    }
    ReleaseMeshes(meshes_);
    for (unsigned* b : {&lineVbo_, &particleVbo_, &flatVbo_})
        if (*b) gl::DeleteBuffers(1, b), *b = 0;
    for (unsigned* a : {&emptyVao_, &lineVao_, &particleVao_, &flatVao_})
        if (*a) gl::DeleteVertexArrays(1, a), *a = 0;
    for (unsigned* t : {&beamMainTexture_, &beamNoiseTexture_})
        if (*t) gl::DeleteTextures(1, t), *t = 0;
    lineCapacity_ = particleCapacity_ = flatCapacity_ = 0;
    ready_ = false;
}

// Makes the program current and sends it the values shared by the whole frame. Uniforms belong to
// a program, so this has to be repeated at each switch.
void SceneRenderer::BindSceneUniforms(const Program& p) const {
    gl::UseProgram(p.id);
    gl::UniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection_));
    gl::Uniform3fv(p.lightDirection, 1, glm::value_ptr(kLightDirection));
    gl::Uniform3fv(p.lightColor, 1, glm::value_ptr(kLightColor));
    gl::Uniform3fv(p.skyAmbient, 1, glm::value_ptr(kSkyAmbient));
    gl::Uniform3fv(p.groundAmbient, 1, glm::value_ptr(kGroundAmbient));
    gl::Uniform3fv(p.cameraPosition, 1, glm::value_ptr(view_.position));
    // The haze takes the sky's horizon colour, so distant surfaces and the sky behind them share
    // one tint.
    gl::Uniform3f(p.fogColor, horizon_.r, horizon_.g, horizon_.b);
    gl::Uniform2f(p.fogRange, kFogStart, kFogEnd);
}

const SceneRenderer::Program* SceneRenderer::ProgramFor(const pf::Material& m, Pass& pass) const {
    const std::string& s = m.shader;
    if (s == "Additive") {
        pass = Pass::Additive;
        return &additive_;
    }
    if (s == "Beam") {  // a beam material on a mesh: draw it as a glow
        pass = Pass::Additive;
        return &additive_;
    }
    // Alpha moves a material between passes without changing its program: a "Lit" one at 0.5 is
    // still lit, but is sorted and blended. The additive cases above return before this and ignore
    // alpha when choosing the pass.
    pass = m.color.a < 0.999f ? Pass::Transparent : Pass::Opaque;
    if (s == "Unlit") return &unlit_;
    if (s == "Dissolve") return &dissolve_;
    return &lit_;  // "Lit", and anything unknown: visible rather than missing
}

void SceneRenderer::DrawScene(const pf::Scene& scene, const CameraView& view, int width, int height,
                              float time) {
    stats_ = RenderStats{};
    if (!ready_ || width <= 0 || height <= 0) return;
    view_ = view;
    time_ = time;
    viewProjection_ = view.projection * view.view;
    const Mat4 inverseView = glm::inverse(view.view);
    cameraRight_ = Vec3(inverseView[0]);
    cameraUp_ = Vec3(inverseView[1]);
    const Color bg = view.background;
    zenith_ = {bg.r * 0.78f, bg.g * 0.84f, bg.b * 0.92f, 1};
    horizon_ = pf::Lerp(bg, Color{1, 1, 1, 1}, 0.4f);

    width_ = width;
    height_ = height;
    gl::Viewport(0, 0, width, height);
    gl::DepthMask(GL_TRUE);
    gl::StencilMask(0xff);
    gl::ClearStencil(0);
    gl::ClearColor(horizon_.r, horizon_.g, horizon_.b, 1);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // Gather what is visible this frame.
    lines_.clear();
    systems_.clear();
    scene_ = &scene;
    list_ = pf::DrawList::Find();
    if (list_) {
        // The list was brought up to date at the end of the frame; again here, since a picture may be taken
        // between frames of a scene just built.
        list_->Refresh(pf::Engine::HasCurrent() ? pf::Time::UnscaledTime() : 0.0);
        list_->Lines(lines_);
        list_->Particles(systems_);
    }

    // Meshes: opaque, then blended back to front, then additive.
    DrawMeshes();
    // Beams and effects glow over everything drawn so far.
    DrawLines();
    DrawParticles();

    gl::BindVertexArray(0);
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
    scene_ = nullptr;
    list_ = nullptr;
}

void SceneRenderer::DrawSky() {
    // After the opaque meshes, on the far plane: only what they left uncovered is shaded (the high game
    // camera sees little sky, and a software rasteriser pays for every covered pixel it shades).
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::DepthMask(GL_FALSE);
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_BLEND);
    gl::UseProgram(sky_.id);
    const Mat4 inv = glm::inverse(viewProjection_);
    gl::UniformMatrix4fv(sky_.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inv));
    gl::Uniform3fv(sky_.cameraPosition, 1, glm::value_ptr(view_.position));
    gl::Uniform3f(sky_.zenith, zenith_.r, zenith_.g, zenith_.b);
    gl::Uniform3f(sky_.horizon, horizon_.r, horizon_.g, horizon_.b);
    // Below the horizon a deep slate, darker than any board colour, so the board stands out from the high
    // game camera whatever the environment.
    const Color ground =
        pf::Lerp(Color{view_.background.r * 0.5f, view_.background.g * 0.5f, view_.background.b * 0.5f, 1},
                 Color{0.16f, 0.19f, 0.27f, 1}, 0.55f);
    gl::Uniform3f(sky_.ground, ground.r, ground.g, ground.b);
    gl::BindVertexArray(emptyVao_);
    gl::DrawArrays(GL_TRIANGLES, 0, 3);
    gl::DepthFunc(GL_LESS);
    ++stats_.drawCalls;
}

void SceneRenderer::DrawMeshes() {
    items_.clear();
    if (list_)
        for (const pf::RenderItem& item : list_->Items()) {
            const pf::Renderer* r = item.renderer;
            if (!r->enabled() || r->mesh == pf::MeshKind::None || item.inInterface) continue;
            Pass pass = Pass::Opaque;
            const Program* p = ProgramFor(r->material, pass);
            if (pass != Pass::Opaque && !(r->material.color.a > 0.004f)) continue;  // a veil faded out
            const Vec3 d = Vec3(item.model[3]) - view_.position;
            items_.push_back({&item, p, glm::dot(d, d), pass});
        }
    // Opaque grouped by program and mesh to save state changes; blended ones far to near.
    std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.pass != b.pass) return a.pass < b.pass;
        if (a.pass == Pass::Opaque) {
            if (a.program != b.program) return a.program < b.program;
            return a.item->renderer->mesh < b.item->renderer->mesh;
        }
        return a.depth > b.depth;
    });

    const double now = pf::Engine::HasCurrent() ? pf::Time::UnscaledTime() : 0.0;
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LESS);
    gl::FrontFace(GL_CW);  // outward faces are clockwise on screen in the left-handed world
    gl::CullFace(GL_BACK);
    const Program* bound = nullptr;
    Pass state = Pass::Opaque;
    bool first = true;
    bool shadowsDrawn = false;
    // The opaque pass marks in the stencil where a see-through part is what shows, so its silhouette is drawn
    // only where something else hides it.
    gl::Enable(GL_STENCIL_TEST);
    gl::StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    for (const DrawItem& item : items_) {
        // Shadows lie on the opaque ground and under everything that blends.
        if (!shadowsDrawn && item.pass != Pass::Opaque) {
            gl::Disable(GL_STENCIL_TEST);
            DrawOutlines();
            DrawSilhouettes();
            DrawSky();
            DrawShadows();
            shadowsDrawn = true;
            bound = nullptr;
            first = true;
        }
        if (first || item.pass != state) {
            state = item.pass;
            first = false;
            if (state == Pass::Opaque) {
                gl::Disable(GL_BLEND);
                gl::DepthMask(GL_TRUE);
                gl::Enable(GL_CULL_FACE);
            } else if (state == Pass::Transparent) {
                gl::Enable(GL_BLEND);
                gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                gl::DepthMask(GL_FALSE);
                gl::Enable(GL_CULL_FACE);
            } else {
                gl::Enable(GL_BLEND);
                gl::BlendFunc(GL_ONE, GL_ONE);
                gl::DepthMask(GL_FALSE);
                gl::Disable(GL_CULL_FACE);  // a glow shows from both sides
            }
        }
        if (item.program != bound) {
            bound = item.program;
            BindSceneUniforms(*bound);
            if (bound->time >= 0) gl::Uniform1f(bound->time, float(now));
        }
        const pf::Renderer& r = *item.item->renderer;
        if (item.pass == Pass::Opaque) gl::StencilFunc(GL_ALWAYS, r.seeThrough ? 1 : 0, 0xff);
        // A frozen part stands still (the list leaves its pose out) and takes on the ice's colour.
        const bool frozen = r.flags.frozen;
        const Mat4& model = item.item->model;
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
        gl::UniformMatrix4fv(bound->model, 1, GL_FALSE, glm::value_ptr(model));
        gl::UniformMatrix3fv(bound->normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        const Color c = frozen
                            ? pf::Lerp(r.material.color, Color{0.72f, 0.9f, 1.f, r.material.color.a}, 0.55f)
                            : r.material.color;
        gl::Uniform4f(bound->color, c.r, c.g, c.b, c.a);
        if (bound->dissolve >= 0) gl::Uniform1f(bound->dissolve, r.flags.dissolve);
        // Veils and round glows read as shells, not blobs.
        const bool round = r.mesh == pf::MeshKind::Sphere || r.mesh == pf::MeshKind::Capsule;
        const float rim = r.flags.veil || (item.pass == Pass::Additive && round) ? 1.f : 0.f;
        if (bound->rim >= 0) gl::Uniform1f(bound->rim, rim);
        const bool wide = glm::length(Vec3(model[0])) > 4.f && glm::length(Vec3(model[2])) > 4.f;
        if (bound->floor >= 0) gl::Uniform1f(bound->floor, wide ? 1.f : 0.f);
        DrawPrimitive(r.mesh);
        ++stats_.meshes;
    }
    if (!shadowsDrawn) {
        gl::Disable(GL_STENCIL_TEST);
        DrawOutlines();
        DrawSilhouettes();
        DrawSky();
        DrawShadows();
    }
}

void SceneRenderer::DrawPrimitive(pf::MeshKind kind) {
    const GpuMesh& m = meshes_[size_t(kind)];
    gl::BindVertexArray(m.vao);
    gl::DrawArrays(GL_TRIANGLES, 0, m.vertexCount);
    ++stats_.drawCalls;
    stats_.triangles += m.vertexCount / 3;
}

// Whether a listed mesh is a part of a figure big enough to outline: opaque, solid, moved by a body, and
// not a detail as small as an eye (its rim would only blot it, at the price of a draw).
bool SceneRenderer::IsFigurePart(const DrawItem& item) {
    const pf::Renderer& r = *item.item->renderer;
    // A dissolving part burns away fragment by fragment; a rim round its whole shape would stay behind.
    if (item.pass != Pass::Opaque || !item.item->body || r.mesh == pf::MeshKind::Ring ||
        r.mesh == pf::MeshKind::Plane || r.mesh == pf::MeshKind::Quad || r.flags.dissolve > 0.f)
        return false;
    const Mat4& m = item.item->model;
    const float largest = std::max({glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])),
                                    glm::dot(Vec3(m[2]), Vec3(m[2]))});
    return largest > kSmallestOutlined * kSmallestOutlined;
}

void SceneRenderer::DrawOutlines() {
    // A dark rim round every part of a figure: its back faces pushed out a few pixels on screen, behind the
    // front ones. It lifts characters and enemies off any board at a phone's size.
    bool bound = false;
    for (const DrawItem& item : items_) {
        if (item.pass != Pass::Opaque) break;
        if (!IsFigurePart(item)) continue;
        if (!bound) {
            bound = true;
            gl::Disable(GL_BLEND);
            gl::DepthMask(GL_TRUE);
            gl::Enable(GL_CULL_FACE);
            gl::CullFace(GL_FRONT);
            BindSceneUniforms(outline_);
            gl::Uniform2f(outline_.screenSize, float(width_), float(height_));
            // About 2.4 px on a 960-pixel-high screen, never under 1.5.
            gl::Uniform1f(outline_.outline, std::max(1.5f, 2.4f * float(height_) / 960.f));
            gl::Uniform4f(outline_.color, 0.07f, 0.06f, 0.1f, 1.f);
        }
        const pf::Renderer& r = *item.item->renderer;
        gl::UniformMatrix4fv(outline_.model, 1, GL_FALSE, glm::value_ptr(item.item->model));
        DrawPrimitive(r.mesh);
    }
    gl::CullFace(GL_BACK);
}

void SceneRenderer::DrawSilhouettes() {
    // See-through parts where something opaque hides them: flat and light in their own colour, so a
    // character behind a block still shows where she stands. The stencil keeps them off the parts that
    // show (and off one another, so overlapping parts do not pile up).
    bool bound = false;
    for (const DrawItem& item : items_) {
        if (item.pass != Pass::Opaque) break;
        const pf::Renderer& r = *item.item->renderer;
        if (!r.seeThrough || !IsFigurePart(item)) continue;  // the eyes add nothing to a silhouette
        if (!bound) {
            bound = true;
            gl::Enable(GL_STENCIL_TEST);
            gl::StencilFunc(GL_NOTEQUAL, 1, 0xff);
            gl::StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            gl::Enable(GL_BLEND);
            gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            gl::DepthMask(GL_FALSE);
            gl::DepthFunc(GL_GREATER);
            gl::Enable(GL_CULL_FACE);
            BindSceneUniforms(unlit_);
            if (unlit_.rim >= 0) gl::Uniform1f(unlit_.rim, 0.f);
        }
        const Color c = pf::Lerp(r.material.color, Color{1, 1, 1, 1}, 0.35f);
        gl::Uniform4f(unlit_.color, c.r, c.g, c.b, 0.62f);
        gl::UniformMatrix4fv(unlit_.model, 1, GL_FALSE, glm::value_ptr(item.item->model));
        DrawPrimitive(r.mesh);
    }
    if (bound) {
        gl::Disable(GL_STENCIL_TEST);
        gl::DepthFunc(GL_LESS);
        gl::DepthMask(GL_TRUE);
        gl::Disable(GL_BLEND);
    }
}

void SceneRenderer::DrawShadows() {
    // A soft dark disc on the ground under every animated body (characters, enemies, the menu figures): it
    // anchors them to the board from the high game camera, and stays put while a body hops or topples.
    if (!list_) return;
    bool bound = false;
    const GpuMesh& disc = meshes_[size_t(pf::MeshKind::Cylinder)];
    for (const pf::Ref<pf::Animator>& ref : list_->AnimatorRefs()) {
        const pf::Animator* a = ref.Get();
        if (!a || !a->enabled() || a->GetComponent<pf::RectTransform>())
            continue;  // interface animators cast none
        const pf::Transform& t = a->transform();
        const float alpha = 0.42f * a->pose().shadow;  // a toppled body's fades with it
        if (alpha <= 0.004f) continue;
        if (!bound) {
            bound = true;
            gl::Enable(GL_BLEND);
            gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            gl::DepthMask(GL_FALSE);
            gl::Disable(GL_CULL_FACE);
            BindSceneUniforms(shadow_);
            gl::BindVertexArray(disc.vao);
        }
        const float size = 1.05f * std::max(t.lossyScale().x, 0.01f);
        const Vec3 p = t.position();
        const Mat4 model = glm::translate(Mat4(1), Vec3(p.x, p.y + 0.015f, p.z)) *
                           glm::scale(Mat4(1), Vec3(size, 0.002f, size));
        gl::UniformMatrix4fv(shadow_.model, 1, GL_FALSE, glm::value_ptr(model));
        gl::Uniform4f(shadow_.color, 0.05f, 0.07f, 0.12f, alpha);
        gl::DrawArrays(GL_TRIANGLES, 0, disc.vertexCount);
        ++stats_.drawCalls;
    }
}

void SceneRenderer::DrawLines() {
    lineVertices_.clear();
    for (const pf::LineRenderer* l : lines_) {
        if (!l->enabled()) continue;
        const Vec3 a = l->positions[0], b = l->positions[1];
        const Vec3 along = b - a;
        if (glm::dot(along, along) < 1e-10f) continue;
        // Camera-facing: widen the strip across the plane that holds the line and the eye.
        Vec3 side = glm::cross(along, view_.position - (a + b) * 0.5f);
        if (glm::dot(side, side) < 1e-10f) side = cameraRight_;
        side = glm::normalize(side);
        const Vec3 sa = side * (l->startWidth * 0.5f), sb = side * (l->endWidth * 0.5f);
        const LineVertex quad[6] = {{a - sa, {0, 0}}, {b - sb, {1, 0}}, {b + sb, {1, 1}},
                                    {a - sa, {0, 0}}, {b + sb, {1, 1}}, {a + sa, {0, 1}}};
        lineVertices_.insert(lineVertices_.end(), std::begin(quad), std::end(quad));
    }
    if (lineVertices_.empty()) return;
    EnsureCapacity(lineVbo_, lineCapacity_, lineVertices_.size(), sizeof(LineVertex));
    gl::BindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(lineVertices_.size() * sizeof(LineVertex)),
                      lineVertices_.data());

    gl::Enable(GL_BLEND);
    gl::BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthMask(GL_FALSE);
    gl::Disable(GL_CULL_FACE);
    BindSceneUniforms(beam_);
    gl::Uniform1i(beam_.mainTex, 0);
    gl::Uniform1i(beam_.noiseTex, 1);
    gl::Uniform1f(beam_.time, time_);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, beamMainTexture_);
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, beamNoiseTexture_);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindVertexArray(lineVao_);
    int first = 0;
    for (const pf::LineRenderer* l : lines_) {
        if (!l->enabled() ||
            glm::dot(l->positions[1] - l->positions[0], l->positions[1] - l->positions[0]) < 1e-10f)
            continue;
        const pf::Material& m = l->material;
        const Vec2 ms = m.GetTextureScale("_MainTex"), mo = m.GetTextureOffset("_MainTex");
        const Vec2 ns = m.GetTextureScale("_Noise"), no = m.GetTextureOffset("_Noise");
        gl::Uniform4f(beam_.mainST, ms.x, ms.y, mo.x, mo.y);
        gl::Uniform4f(beam_.noiseST, ns.x, ns.y, no.x, no.y);
        gl::Uniform4f(beam_.color, m.color.r, m.color.g, m.color.b, m.color.a);
        gl::DrawArrays(GL_TRIANGLES, first, 6);
        first += 6;
        ++stats_.drawCalls;
        ++stats_.lines;
        stats_.triangles += 2;
    }
}

void SceneRenderer::DrawParticles() {
    particleVertices_.clear();
    for (const pf::ParticleSystem* ps : systems_) {
        if (!ps->enabled() || !ps->isPlaying()) continue;
        const float t = ps->time();
        const float life = std::max(ps->startLifetime, 0.01f);
        const float duration = std::max(ps->duration, 0.01f);
        const Vec3 origin = ps->transform().position();
        const Vec3 up = ps->transform().up();
        const uint32_t seed = Hash(ps->Id().index * 2654435761u + uint32_t(ps->playCount()));
        size_t emitted = 0;
        // One particle: born at `birth` seconds after play, identity `id`.
        auto emit = [&](float birth, uint32_t id) {
            const float age = t - birth;
            if (age < 0 || age >= life || emitted >= kMaxParticlesPerSystem) return;
            ++emitted;
            const float k = age / life;
            const uint32_t h = Hash(seed ^ (id * 0x9e3779b9u));
            const float z = Unit(h) * 2.f - 1.f, a = Unit(Hash(h)) * glm::two_pi<float>();
            const float rxy = std::sqrt(std::max(0.f, 1.f - z * z));
            Vec3 dir =
                glm::mix(up, Vec3(rxy * std::cos(a), z, rxy * std::sin(a)), std::clamp(ps->spread, 0.f, 1.f));
            dir = glm::dot(dir, dir) > 1e-6f ? glm::normalize(dir) : up;
            const float speed = ps->startSpeed * (0.6f + 0.4f * Unit(Hash(h + 1)));
            // Eases out as it fades; gravity pulls it down on top.
            const Vec3 p =
                origin + dir * (speed * age * (1.f - 0.5f * k)) - Vec3(0, 0.5f * ps->gravity * age * age, 0);
            const float half = ps->startSize * (1.f - 0.35f * k) * 0.5f;
            const Color c = pf::Lerp(ps->startColor, ps->endColor, k);
            const uint8_t rgba[4] = {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
            const Vec3 r = cameraRight_ * half, u = cameraUp_ * half;
            const Vec3 corners[4] = {p - r - u, p + r - u, p + r + u, p - r + u};
            const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int i : {0, 1, 2, 0, 2, 3}) {
                ParticleVertex v{corners[i], uvs[i], {rgba[0], rgba[1], rgba[2], rgba[3]}};
                particleVertices_.push_back(v);
            }
        };
        // Bursts at the start of each cycle; the steady stream while the cycle runs.
        const int cycle = ps->loop ? int(t / duration) : 0;
        for (int c = std::max(0, cycle - int(life / duration) - 1); c <= cycle; ++c)
            for (int i = 0; i < ps->burstCount; ++i) emit(float(c) * duration, uint32_t(c * 100003 + i));
        if (ps->rateOverTime > 0) {
            const float interval = 1.f / ps->rateOverTime;
            const float end = ps->loop ? t : std::min(t, duration);
            const long last = long(end / interval);
            const long firstAlive = std::max(0L, long((t - life) / interval));
            for (long i = firstAlive; i <= last; ++i) emit(float(i) * interval, uint32_t(i) + 0x5bd1e995u);
        }
        stats_.particles += int(emitted);
    }
    if (particleVertices_.empty()) return;
    EnsureCapacity(particleVbo_, particleCapacity_, particleVertices_.size(), sizeof(ParticleVertex));
    gl::BindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(particleVertices_.size() * sizeof(ParticleVertex)),
                      particleVertices_.data());
    gl::Enable(GL_BLEND);
    gl::BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied, like the beam
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthMask(GL_FALSE);
    gl::Disable(GL_CULL_FACE);
    BindSceneUniforms(particle_);
    gl::BindVertexArray(particleVao_);
    gl::DrawArrays(GL_TRIANGLES, 0, GLsizei(particleVertices_.size()));
    ++stats_.drawCalls;
    stats_.triangles += long(particleVertices_.size() / 3);
}

// Draws a triangle list given in pixels of a width by height surface, in the order given and
// without depth, so later triangles cover earlier ones. Callers check ready_ first. Colours are
// plain, not premultiplied, unlike those of beams and particles.
void SceneRenderer::DrawColorTriangles(const ColorVertex* vertices, size_t count, int width, int height) {
    if (count == 0) return;
    EnsureCapacity(flatVbo_, flatCapacity_, count, sizeof(ColorVertex));
    gl::BindBuffer(GL_ARRAY_BUFFER, flatVbo_);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(ColorVertex)), vertices);
    gl::Viewport(0, 0, width, height);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl::UseProgram(flat2d_.id);
    gl::Uniform2f(flat2d_.screenSize, float(width), float(height));
    gl::BindVertexArray(flatVao_);
    gl::DrawArrays(GL_TRIANGLES, 0, GLsizei(count));
    gl::BindVertexArray(0);
    gl::Disable(GL_BLEND);
    ++stats_.drawCalls;
}

// Covers the whole surface with two triangles of one colour; its alpha sets how strongly the
// picture beneath is tinted.
void SceneRenderer::DrawVeil(int width, int height, pf::Color color) {
    if (!ready_) return;
    const float w = float(width), h = float(height);
    const uint8_t c[4] = {Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
    const ColorVertex v[6] = {{{0, 0, 0}, {c[0], c[1], c[2], c[3]}}, {{w, 0, 0}, {c[0], c[1], c[2], c[3]}},
                              {{w, h, 0}, {c[0], c[1], c[2], c[3]}}, {{0, 0, 0}, {c[0], c[1], c[2], c[3]}},
                              {{w, h, 0}, {c[0], c[1], c[2], c[3]}}, {{0, h, 0}, {c[0], c[1], c[2], c[3]}}};
    DrawColorTriangles(v, 6, width, height);
}

void SceneRenderer::DrawOverlay(std::string_view text, int width, int height, float scale) {
    if (!ready_ || text.empty()) return;
    // stb_easy_font wants a writable, terminated string and fills 64 bytes per glyph quad.
    textScratch_.assign(text.begin(), text.end());
    textScratch_.push_back('\0');
    unsigned char white[4] = {255, 255, 255, 255};
    const int quadCount = stb_easy_font_print(0, 0, textScratch_.data(), white, glyphQuads_.data(),
                                              int(glyphQuads_.size() * sizeof(GlyphVertex)));
    const GlyphVertex* quads = glyphQuads_.data();

    const float margin = 6.f * scale;
    const float tw = float(stb_easy_font_width(textScratch_.data())) * scale;
    const float th = float(stb_easy_font_height(textScratch_.data())) * scale;
    flatVertices_.clear();
    const uint8_t panel[4] = {16, 20, 28, 170};
    const float x0 = 0, y0 = 0, x1 = tw + 2 * margin, y1 = th + 2 * margin;
    for (const Vec2& p : {Vec2(x0, y0), Vec2(x1, y0), Vec2(x1, y1), Vec2(x0, y0), Vec2(x1, y1), Vec2(x0, y1)})
        flatVertices_.push_back({{p.x, p.y, 0}, {panel[0], panel[1], panel[2], panel[3]}});
    for (int q = 0; q < quadCount; ++q)
        for (int i : {0, 1, 2, 0, 2, 3}) {
            const GlyphVertex& e = quads[q * 4 + i];
            flatVertices_.push_back(
                {{margin + e.x * scale, margin + e.y * scale, 0}, {e.c[0], e.c[1], e.c[2], e.c[3]}});
        }
    DrawColorTriangles(flatVertices_.data(), flatVertices_.size(), width, height);
}

}  // namespace app
