#pragma once
// The OpenGL renderer of the desktop front end: draws the render data that the scene's components keep
// (pf::Renderer meshes, pf::LineRenderer beams, pf::ParticleSystem effects) from a camera, over a sky.
//
// Needs a current OpenGL 3.3 core (or ES 3.0) context with a stencil buffer (for the see-through parts) and
// the functions of app/draw/gl.h loaded. Every GPU object is made in Init; drawing a frame allocates nothing
// once its buffers have grown to the scene's size.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/draw/gpu_mesh.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/math.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace app {

// Where the scene is seen from. View space is left-handed like the world: +x right, +y up, +z ahead.
struct CameraView {
    pf::Mat4 view{1};
    pf::Mat4 projection{1};
    pf::Vec3 position{0, 0, 0};
    pf::Color background{0.55f, 0.75f, 0.95f, 1};
    float farClip = 1000.f;
};

// The view of a scene camera for a viewport of the given aspect (width / height).
CameraView ViewFromCamera(const pf::Camera& camera, float aspect);
// The view used when the scene has no camera: above and behind the origin, looking down at it.
CameraView DefaultView(float aspect);

// What the last frame drew.
struct RenderStats {
    int drawCalls = 0;
    int meshes = 0;     // pf::Renderer components drawn
    int lines = 0;      // beams drawn
    int particles = 0;  // billboards drawn
    long triangles = 0;
};

class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Compiles the shaders and uploads the primitive meshes. False with a message on failure.
    bool Init(std::string* error);
    // Frees the GPU objects; needs the context still current (so does the destructor, which calls it).
    void Shutdown();

    // Clears to the sky and draws every active, enabled renderer of `scene` into the current framebuffer,
    // a `width` x `height` pixel viewport. `time` (seconds of game time) drives the beam's texture scrolling.
    void DrawScene(const pf::Scene& scene, const CameraView& view, int width, int height, float time);

    // Text in the top-left corner over a dark panel, in lines split at '\n'. `scale` multiplies the 8-pixel
    // glyph grid (use the window's pixel density, times two for readability).
    void DrawOverlay(std::string_view text, int width, int height, float scale);

    // A translucent veil over the whole viewport (the paused look).
    void DrawVeil(int width, int height, pf::Color color);

    const RenderStats& stats() const { return stats_; }

private:
    struct Program {
        unsigned id = 0;
        int model = -1, normalMatrix = -1, viewProjection = -1, color = -1, dissolve = -1, rim = -1,
            floor = -1;
        int lightDirection = -1, lightColor = -1, skyAmbient = -1, groundAmbient = -1;
        int cameraPosition = -1, fogColor = -1, fogRange = -1;
        int mainTex = -1, noiseTex = -1, mainST = -1, noiseST = -1, time = -1;
        int inverseViewProjection = -1, zenith = -1, horizon = -1, ground = -1;
        int screenSize = -1, outline = -1;
    };
    enum class Pass : uint8_t { Opaque, Transparent, Additive };
    struct DrawItem {
        const pf::RenderItem* item;
        const Program* program;
        float depth;  // squared distance to the camera, for sorting the blended passes
        Pass pass;
    };
    struct LineVertex {
        pf::Vec3 position;
        pf::Vec2 uv;
    };
    struct ColorVertex {
        pf::Vec3 position;
        uint8_t rgba[4];
    };
    struct ParticleVertex {
        pf::Vec3 position;
        pf::Vec2 uv;
        uint8_t rgba[4];
    };

    bool Build(Program& p, const char* vertex, const char* fragment, const char* defines, std::string* error);
    void BindSceneUniforms(const Program& p) const;
    const Program* ProgramFor(const pf::Material& m, Pass& pass) const;
    void DrawSky();
    void DrawMeshes();
    void DrawShadows();
    static bool IsFigurePart(const DrawItem& item);
    void DrawPrimitive(pf::MeshKind kind);  // with the bound program and uniforms, counted in the stats
    void DrawOutlines();
    void DrawSilhouettes();
    void DrawLines();
    void DrawParticles();
    void DrawColorTriangles(const ColorVertex* vertices, size_t count, int width, int height);

    Program lit_, unlit_, dissolve_, additive_, shadow_, outline_, beam_, particle_, sky_, flat2d_;
    GpuMeshes meshes_{};
    unsigned emptyVao_ = 0;  // the sky's full-screen triangle needs no attributes
    unsigned lineVao_ = 0, lineVbo_ = 0;
    unsigned particleVao_ = 0, particleVbo_ = 0;
    unsigned flatVao_ = 0, flatVbo_ = 0;
    size_t lineCapacity_ = 0, particleCapacity_ = 0, flatCapacity_ = 0;  // vertices the GPU buffers hold
    unsigned beamMainTexture_ = 0, beamNoiseTexture_ = 0;
    bool ready_ = false;

    // Per-frame state, kept to reuse its storage.
    CameraView view_;
    pf::Mat4 viewProjection_{1};
    pf::Vec3 cameraRight_{1, 0, 0}, cameraUp_{0, 1, 0};
    pf::Color horizon_{}, zenith_{};
    float time_ = 0;
    int width_ = 0, height_ = 0;  // of the viewport being drawn
    std::vector<pf::LineRenderer*> lines_;
    std::vector<pf::ParticleSystem*> systems_;
    const pf::Scene* scene_ = nullptr;  // the scene being drawn, only inside DrawScene
    pf::DrawList* list_ = nullptr;      // its draw list, only inside DrawScene
    std::vector<DrawItem> items_;
    std::vector<LineVertex> lineVertices_;
    std::vector<ParticleVertex> particleVertices_;
    std::vector<ColorVertex> flatVertices_;
    std::vector<char> textScratch_;
    // What stb_easy_font writes: four 16-byte vertices per glyph quad.
    struct GlyphVertex {
        float x, y, z;
        uint8_t c[4];
    };
    static constexpr size_t kMaxGlyphs = 2000;
    std::vector<GlyphVertex> glyphQuads_;
    RenderStats stats_;
};

}  // namespace app
