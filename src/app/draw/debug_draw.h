#pragma once
// The debug view (F4 in the window, "debug on|off" in a script): the navigation mesh, every collider and
// trigger as a wire shape, and each agent's path, drawn over the scene from its camera.
//
// Build gathers the current engine's plain data (the mesh's triangles, the colliders' world shapes, the
// agents' path corners) into kept buffers as coloured triangles, so a frame allocates nothing once they
// have grown; Draw needs a current OpenGL 3.3 context (Init first).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace app {

struct DebugVertex {
    pf::Vec3 position;
    uint8_t rgba[4];
};

// What the last Build found.
struct DebugCounts {
    int navTriangles = 0;
    int colliders = 0;  // solid
    int triggers = 0;
    int paths = 0;  // agents walking a path
};

class DebugDraw {
public:
    DebugDraw() = default;
    ~DebugDraw();
    DebugDraw(const DebugDraw&) = delete;
    DebugDraw& operator=(const DebugDraw&) = delete;

    // Gathers what the current engine holds, with lines sized to read about the same on screen from `eye`.
    void Build(const pf::Vec3& eye);
    const std::vector<DebugVertex>& triangles() const { return vertices_; }
    const DebugCounts& counts() const { return counts_; }

    // The colours of the legend, by what they show.
    static constexpr uint8_t kNavFill[4] = {40, 210, 110, 70};
    static constexpr uint8_t kNavEdge[4] = {60, 70, 255, 230};  // deep blue: no board, beam or figure has it
    static constexpr uint8_t kSolid[4] = {255, 140, 30, 255};
    static constexpr uint8_t kTrigger[4] = {40, 215, 255, 255};
    static constexpr uint8_t kPath[4] = {255, 240, 40, 255};
    static constexpr uint8_t kGoal[4] = {255, 60, 200, 255};
    static const char* Legend();

    // GPU side: compile the program and make the buffer (false with a message on failure); draw the built
    // triangles over the current framebuffer, no depth test, blended; free them (the destructor does too,
    // with the context still current).
    bool Init(std::string* error);
    void Draw(const pf::Mat4& viewProjection, int width, int height);
    void Shutdown();

private:
    void Segment(const pf::Vec3& a, const pf::Vec3& b, const uint8_t rgba[4]);
    void Circle(const pf::Vec3& centre, const pf::Vec3& u, const pf::Vec3& v, float radius,
                const uint8_t rgba[4], float from = 0, float to = 6.28318530718f);
    void Shape(const pf::ColliderShape& s);

    pf::Vec3 eye_{0};
    std::vector<DebugVertex> vertices_;
    std::vector<pf::ColliderShape> shapes_;
    pf::NavMeshTriangulation nav_;
    int navBuild_ = -1;  // the navigation build the kept triangulation is of
    DebugCounts counts_;

    unsigned program_ = 0, vao_ = 0, vbo_ = 0;
    int viewProjection_ = -1;
    size_t capacity_ = 0;
};

}  // namespace app
