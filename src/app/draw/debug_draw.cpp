/*
 * Turns the navigation mesh, agent paths and collider shapes into one flat list of coloured
 * world-space triangles, then draws that list with a single call. Build refills the list on the
 * CPU, and its lines go through Segment, which widens each one to face the eye given to Build.
 * Draw uploads whatever the last Build left, so a moved camera needs a new Build first. Build
 * makes no GL calls, while Draw does nothing until Init has succeeded.
 */
#include "app/draw/debug_draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>

#include "app/draw/gl.h"
#include "platform/engine.h"
#include "platform/nav_world.h"

namespace app {

namespace {

using pf::Vec3;

constexpr float kTau = 6.28318530718f;
// Wire width per unit of distance from the eye: about two and a half pixels at the game's field of view.
constexpr float kWidthPerDistance = 0.0032f;
constexpr float kLift = 0.03f;  // the mesh drawn just above the ground it lies on
// Chords in a full turn; a shorter arc gets its share of them.
constexpr int kCircleSegments = 28;
constexpr int kMaxCorners = 8;

// Positions arrive in world space, so one matrix is enough. Locations 0 and 1 must match the
// attribute pointers set in Init.
const char* kVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* kFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Appends one vertex. Draw reads the list as separate triangles, so callers must push in threes.
void Push(std::vector<DebugVertex>& out, const Vec3& p, const uint8_t c[4]) {
    out.push_back({p, {c[0], c[1], c[2], c[3]}});
}

}  // namespace

const char* DebugDraw::Legend() {
    return "DEBUG VIEW (F4)\n"
           "green, blue edges: navigation mesh\n"
           "orange: colliders  cyan: triggers\n"
           "yellow: agent paths  pink: goals";
}

DebugDraw::~DebugDraw() {
    Shutdown();
}

// Adds a flat ribbon of two triangles, six vertices, from a to b. It reads eye_, so Build must set
// that first.
void DebugDraw::Segment(const Vec3& a, const Vec3& b, const uint8_t c[4]) {
    const Vec3 along = b - a;
    // The length is squared, so this drops segments shorter than a millionth of a unit, such as
    // those between repeated corners.
    if (glm::dot(along, along) < 1e-12f) return;
    const Vec3 mid = (a + b) * 0.5f;
    // Widened across the plane that holds the segment and the eye, so it faces the camera.
    Vec3 side = glm::cross(along, eye_ - mid);
    // The cross product vanishes when the eye lies on the segment's line. World up replaces the
    // view direction then, and the x axis serves a vertical segment, since normalizing a zero
    // vector would give NaN.
    if (glm::dot(side, side) < 1e-12f) side = glm::cross(along, Vec3(0, 1, 0));
    if (glm::dot(side, side) < 1e-12f) side = Vec3(1, 0, 0);
    // Ten units away the ribbon is 0.032 wide; nearer than one unit the width stays at 0.0032.
    const float half = 0.5f * kWidthPerDistance * std::max(glm::distance(eye_, mid), 1.f);
    side = glm::normalize(side) * half;
    for (const Vec3& p : {a - side, b - side, b + side, a - side, b + side, a + side}) Push(vertices_, p, c);
}

// Draws an arc as chords, with angles running from u towards v. Both must be perpendicular unit
// vectors, or the arc comes out skewed or stretched.
void DebugDraw::Circle(const Vec3& centre, const Vec3& u, const Vec3& v, float radius, const uint8_t c[4],
                       float from, float to) {
    // A half turn gets 14 chords; very short arcs still get two.
    const int n = std::max(2, int(std::ceil(float(kCircleSegments) * (to - from) / kTau)));
    Vec3 last = centre + (u * std::cos(from) + v * std::sin(from)) * radius;
    for (int i = 1; i <= n; ++i) {
        const float a = from + (to - from) * float(i) / float(n);
        const Vec3 p = centre + (u * std::cos(a) + v * std::sin(a)) * radius;
        Segment(last, p, c);
        last = p;
    }
}

void DebugDraw::Shape(const pf::ColliderShape& s) {
    const uint8_t* c = s.trigger ? kTrigger : kSolid;
    // The shape's own axes in world space.
    const Vec3 x = s.rotation * Vec3(1, 0, 0), y = s.rotation * Vec3(0, 1, 0), z = s.rotation * Vec3(0, 0, 1);
    switch (s.kind) {
        case pf::ColliderShape::Kind::Sphere:
            Circle(s.center, x, z, s.radius, c);
            Circle(s.center, x, y, s.radius, c);
            Circle(s.center, y, z, s.radius, c);
            break;
        case pf::ColliderShape::Kind::Capsule: {
            // Upright along y: rings where the caps meet the side, the side lines, the caps' arcs.
            const float half = std::max(s.height * 0.5f - s.radius, 0.f);
            // Height 2 with radius 0.5 puts the cap centres 0.5 from the middle. A height below
            // the diameter gives 0, so the capsule becomes a sphere and Segment drops its
            // zero-length side lines.
            const Vec3 top = s.center + y * half, bottom = s.center - y * half;
            Circle(top, x, z, s.radius, c);
            Circle(bottom, x, z, s.radius, c);
            for (const Vec3& side : {x, -x, z, -z})
                Segment(bottom + side * s.radius, top + side * s.radius, c);
            // Angles from 0 to half a turn lie on the +y side, which suits the top cap; the bottom
            // takes the other half.
            Circle(top, x, y, s.radius, c, 0, kTau / 2);
            Circle(top, z, y, s.radius, c, 0, kTau / 2);
            Circle(bottom, x, y, s.radius, c, kTau / 2, kTau);
            Circle(bottom, z, y, s.radius, c, kTau / 2, kTau);
            break;
        }
        case pf::ColliderShape::Kind::Box: {
            const Vec3 h = s.halfExtents;
            // Bits 0, 1 and 2 of i choose the sign along x, y and z: corner 5 is +x, -y, +z.
            auto corner = [&](int i) {
                return s.center + x * (i & 1 ? h.x : -h.x) + y * (i & 2 ? h.y : -h.y) +
                       z * (i & 4 ? h.z : -h.z);
            };
            // An edge joins two corners that differ in one bit. Starting only where that bit is
            // clear draws each of the 12 edges once; corner 5 leads only to 7.
            for (int i = 0; i < 8; ++i)
                for (int bit : {1, 2, 4})
                    if (!(i & bit)) Segment(corner(i), corner(i | bit), c);
            break;
        }
    }
}

void DebugDraw::Build(const Vec3& eye) {
    eye_ = eye;
    vertices_.clear();
    counts_ = DebugCounts{};
    // The list is already empty here, so a following Draw shows nothing stale.
    if (!pf::Engine::HasCurrent()) return;

    // The navigation mesh: filled, then its triangles' edges. Read again only after a rebuild.
    if (pf::NavigationSystem* nav = pf::NavigationSystem::Find()) {
        // Only a mesh already built: looking never builds one early.
        if (!nav->world().IsBuilt()) {
            nav_.vertices.clear();
            nav_.indices.clear();
            // Forgets the build number along with the mesh, so the next built mesh is read even if
            // its number equals the last one read.
            navBuild_ = -1;
        } else if (nav->buildCount() != navBuild_) {
            // Only this read is skipped between rebuilds; the triangles below are made again each
            // time because the edge ribbons depend on the eye.
            nav->world().Triangulation(nav_.vertices, nav_.indices);
            navBuild_ = nav->buildCount();
        }
        const std::vector<Vec3>& v = nav_.vertices;
        const std::vector<int>& idx = nav_.indices;
        const Vec3 lift(0, kLift, 0);
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            const size_t a = size_t(idx[t]), b = size_t(idx[t + 1]), c = size_t(idx[t + 2]);
            // A negative index turns into a huge size_t, so this check catches it too.
            if (a >= v.size() || b >= v.size() || c >= v.size()) continue;
            ++counts_.navTriangles;
            for (size_t k : {a, b, c}) Push(vertices_, v[k] + lift, kNavFill);
        }
        // A second pass, because without a depth test later triangles cover earlier ones: the
        // edges must follow all the fills.
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            const size_t a = size_t(idx[t]), b = size_t(idx[t + 1]), c = size_t(idx[t + 2]);
            if (a >= v.size() || b >= v.size() || c >= v.size()) continue;
            Segment(v[a] + lift, v[b] + lift, kNavEdge);
            Segment(v[b] + lift, v[c] + lift, kNavEdge);
            Segment(v[c] + lift, v[a] + lift, kNavEdge);
        }

        // Each agent's path: from its feet along the corners the crowd steers by, a ring on the goal.
        Vec3 corners[kMaxCorners];
        for (const pf::NavMeshAgent* agent : nav->agents()) {
            const int n = agent->PathCorners(corners, kMaxCorners);
            if (n <= 0) continue;
            ++counts_.paths;
            // With the position at height 1 and a baseOffset of 1, the path starts at 0.06.
            Vec3 from = agent->transform().position() - Vec3(0, agent->baseOffset, 0) + Vec3(0, 2 * kLift, 0);
            for (int i = 0; i < n; ++i) {
                const Vec3 to = corners[i] + Vec3(0, 2 * kLift, 0);
                Segment(from, to, kPath);
                from = to;
            }
            Circle(agent->destination() + Vec3(0, 2 * kLift, 0), Vec3(1, 0, 0), Vec3(0, 0, 1), 0.25f, kGoal);
        }
    }

    if (pf::PhysicsSystem* physics = pf::PhysicsSystem::Find()) {
        physics->Shapes(shapes_);
        for (const pf::ColliderShape& s : shapes_) {
            ++(s.trigger ? counts_.triggers : counts_.colliders);
            Shape(s);
        }
    }
}

// Calling again after success changes nothing. If the program fails to build, no buffers are made
// and a later call can try again.
bool DebugDraw::Init(std::string* error) {
    if (program_) return true;
    program_ = gl::BuildProgram(kVertex, kFragment, "", error);
    if (!program_) return false;
    viewProjection_ = gl::GetUniformLocation(program_, "uViewProjection");
    gl::GenVertexArrays(1, &vao_);
    gl::GenBuffers(1, &vbo_);
    // The vertex array records the attribute layout and the buffer bound while it is set, so both
    // are bound before the pointers.
    gl::BindVertexArray(vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(DebugVertex), reinterpret_cast<void*>(0));
    gl::EnableVertexAttribArray(0);
    // Normalized, so a colour byte of 255 reaches the shader as 1.0.
    gl::VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(DebugVertex),
                            reinterpret_cast<void*>(offsetof(DebugVertex, rgba)));
    gl::EnableVertexAttribArray(1);
    gl::BindVertexArray(0);
    return true;
}

// Leaves depth testing and face culling off, so later drawing that needs them must enable them
// itself.
void DebugDraw::Draw(const pf::Mat4& viewProjection, int width, int height) {
    if (!program_ || vertices_.empty() || width <= 0 || height <= 0) return;
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
    if (vertices_.size() > capacity_) {  // grows, never shrinks: steady frames do not reallocate
        // Counted in vertices: from 1000, a need for 1100 allocates 2000, and a need for 5000
        // allocates 5000.
        capacity_ = std::max(vertices_.size(), capacity_ * 2);
        gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity_ * sizeof(DebugVertex)), nullptr,
                       GL_DYNAMIC_DRAW);
    }
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices_.size() * sizeof(DebugVertex)),
                      vertices_.data());
    gl::Viewport(0, 0, width, height);
    // Shapes behind walls stay visible, and ribbons show whichever way their triangles wind.
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl::UseProgram(program_);
    gl::UniformMatrix4fv(viewProjection_, 1, GL_FALSE, glm::value_ptr(viewProjection));
    gl::BindVertexArray(vao_);
    gl::DrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size()));
    gl::BindVertexArray(0);
    gl::Disable(GL_BLEND);
}

// Needs the GL context still current once Init has run, and that holds for the destructor too.
// Clearing the names allows a repeated call or a new Init.
void DebugDraw::Shutdown() {
    if (!gl::DeleteProgram) return;  // never initialised: no context to release anything in
    if (program_) gl::DeleteProgram(program_);
    if (vbo_) gl::DeleteBuffers(1, &vbo_);
    if (vao_) gl::DeleteVertexArrays(1, &vao_);
    program_ = vao_ = vbo_ = 0;
    // A new buffer starts without storage, so zero makes the next Draw allocate it.
    capacity_ = 0;
}

}  // namespace app
