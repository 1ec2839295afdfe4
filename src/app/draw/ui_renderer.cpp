/*
 * Draws the game's canvases, and a separate text overlay, as textured triangles in framebuffer
 * pixels, with lit 3D meshes placed among them. Draw walks each root canvas depth first; images
 * and texts append vertices, and a batch list records which texture or mesh comes next. Flush
 * uploads the vertices once, replays the batches in that order and empties the lists. The order of
 * the list is the paint order, so only neighbouring entries with the same texture are merged.
 * Textures and glyph atlases are uploaded on first use and kept until Shutdown, which needs the
 * same context current.
 */
#include "app/draw/ui_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include <glm/gtc/type_ptr.hpp>

#include "app/draw/font.h"
#include "app/draw/gl.h"
#include "app/draw/gpu_mesh.h"
#include "app/draw/renderer.h"
#include "app/draw/shaders.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/screen.h"
#include "platform/texture.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace app {

namespace {

using pf::Color;
using pf::Mat4;
using pf::Vec2;
using pf::Vec4;

// Positions in framebuffer pixels, origin bottom-left like the canvas; colour multiplies the texture.
constexpr const char* kVertexSource = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kFragmentSource = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

// The layout must agree with the attribute pointers set in Init: four floats, then four colour
// bytes which the GPU reads as 0 to 1.
struct Vertex {
    float x, y, u, v;
    uint8_t rgba[4];
};

// At maps a point of the unit square into the texture. v0 may be greater than v1, and is for
// sprites and glyphs, whose rows run from the top.
struct Uv {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // (u0, v0) at the rectangle's bottom-left, (u1, v1) top-right
    Vec2 At(Vec2 p) const { return {u0 + (u1 - u0) * p.x, v0 + (v1 - v0) * p.y}; }
};

uint8_t Byte(float v) {
    // Clamping comes first because converting an out-of-range float to uint8_t is undefined.
    // Adding 0.5 rounds to nearest, so 0.5 becomes 128.
    return uint8_t(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

Mat4 LocalMatrix(const pf::Transform& t) {
    // Read from the right: scale, then rotation, then translation, so a node's own scale does not
    // stretch its offset from the parent.
    return glm::translate(Mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
           glm::scale(Mat4(1), t.localScale());
}

Vec2 Apply(const Mat4& m, Vec2 p) {
    // Drops z, so a tilted rectangle is flattened on the screen, and does not divide by w, so the
    // matrix must be affine.
    const Vec4 r = m * Vec4(p.x, p.y, 0, 1);
    return {r.x, r.y};
}

// The sprite's rectangle in its texture; rows of the texture run from the top, the rectangle's v from the
// bottom, so v0 is the sprite's lower edge.
Uv SpriteUv(const pf::Sprite& s) {
    const float w = float(std::max(s.texture->width, 1)), h = float(std::max(s.texture->height, 1));
    // A 64 x 64 sprite at (0, 64) in a 256 x 256 texture gives u 0 to 0.25, v0 = 128 / 256 = 0.5
    // and v1 = 0.25.
    return {float(s.x) / w, float(s.y + s.height) / h, float(s.x + s.width) / w, float(s.y) / h};
}

// The byte count matters most: the upload reads width * height * 4 bytes from the pointer, so a
// texture with fewer pixels would be read past its end. Callers test this before SpriteUv and
// TextureFor, which check nothing themselves.
bool Usable(const pf::Sprite* s) {
    return s && s->texture && s->width > 0 && s->height > 0 && s->texture->width > 0 &&
           s->texture->height > 0 &&
           s->texture->pixels().size() == size_t(s->texture->width) * size_t(s->texture->height) * 4;
}

unsigned Link(const char* vertex, const char* fragment, const char* defines, std::string* error) {
    const unsigned program = gl::BuildProgram(vertex, fragment, defines, error);
    if (!program && error) *error = "interface " + *error;
    return program;
}

// Acts on the texture bound at the moment. When mipmaps is true the caller has to generate them,
// or the texture is incomplete and does not sample properly.
void SetFilter(bool mipmaps) {
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

}  // namespace

struct UIRenderer::Impl {
    // One run of triangles sharing a texture, in drawing order.
    struct Batch {
        // `first` and `count` are a range in `vertices`; for a mesh entry they are unused and the
        // texture is 0.
        unsigned texture;
        GLint first;
        GLsizei count;
        int mesh;  // >= 0: not triangles but this entry of meshDraws
    };
    // A 3D mesh placed in the interface (the shop's preview figure), drawn lit in canvas order.
    struct MeshDraw {
        pf::MeshKind kind;
        Mat4 model;  // to framebuffer pixels, depth in canvas units
        Color color;
    };
    struct MeshUniforms {
        int model = -1, normalMatrix = -1, viewProjection = -1, color = -1, lightDirection = -1,
            lightColor = -1, skyAmbient = -1, groundAmbient = -1, cameraPosition = -1, fogRange = -1,
            rim = -1;
    };
    // A laid-out glyph or inline sprite, in the text's local units.
    struct Laid {
        float x0, y0, x1, y1;
        Uv uv;
        unsigned texture;
        int line;
        bool white;  // an inline sprite keeps its own colours
    };
    struct GpuTexture {
        std::shared_ptr<const pf::Texture> texture;  // held, so the key's address cannot be reused
        unsigned id = 0;
    };
    struct TextBox {
        Vec2 lo, hi;  // local rectangle
        float wrapWidth;
        pf::TextAlignment alignment;
        float fontSize;
        float pixelsPerUnit;  // screen pixels per local unit, for the band
    };

    unsigned program = 0, meshProgram = 0;
    int screenSizeLoc = -1, textureLoc = -1;
    MeshUniforms meshLoc;
    GpuMeshes meshes{};
    std::vector<MeshDraw> meshDraws;
    Mat4 toFramebuffer{1};
    unsigned vao = 0, vbo = 0;
    size_t capacity = 0;
    unsigned white = 0;
    // One texture per size band, 0 until AtlasFor first needs it.
    std::array<unsigned, Font::kBands.size()> fontTextures{};
    std::unordered_map<const pf::Texture*, GpuTexture> textures;
    Font font;
    std::string fontError;
    bool ready = false;

    // The lists from here on are cleared, not freed, after use, so a frame no larger than an
    // earlier one needs no new storage for them.
    std::vector<Vertex> vertices;
    std::vector<Batch> batches;
    std::vector<pf::Canvas*> canvases;
    // Root canvases whose sprites are on the GPU already (PrepareSprites); an entry reads empty once its
    // canvas is gone.
    std::vector<pf::Ref<pf::Canvas>> prepared;
    std::vector<const pf::Transform*> walk;
    std::vector<pf::TextRun> runs;
    std::vector<Laid> laid;
    std::vector<float> lineWidths;
    UIDrawStats stats;

    // --- GPU objects ---

    bool Init(std::string* error) {
        program = Link(kVertexSource, kFragmentSource, "", error);
        // A failed return may leave some GPU objects made; UIRenderer::Init then calls Shutdown,
        // which frees whatever has an id.
        if (!program) return false;
        meshProgram = Link(shaders::kMeshVertex, shaders::kMeshFragment, "#define LIT\n", error);
        if (!meshProgram) return false;
        const auto u = [&](const char* name) { return gl::GetUniformLocation(meshProgram, name); };
        // Filled by position, so the names must stay in the order of the MeshUniforms fields.
        // Uniforms that are not listed keep the zero they get at linking; this leaves dissolve and
        // the floor checker off.
        meshLoc = {u("uModel"),
                   u("uNormalMatrix"),
                   u("uViewProjection"),
                   u("uColor"),
                   u("uLightDirection"),
                   u("uLightColor"),
                   u("uSkyAmbient"),
                   u("uGroundAmbient"),
                   u("uCameraPosition"),
                   u("uFogRange"),
                   u("uRim")};
        UploadMeshes(meshes);
        screenSizeLoc = gl::GetUniformLocation(program, "uScreenSize");
        textureLoc = gl::GetUniformLocation(program, "uTexture");

        gl::GenVertexArrays(1, &vao);
        gl::GenBuffers(1, &vbo);
        gl::BindVertexArray(vao);
        // VertexAttribPointer stores the buffer that is bound when it is called, so the vbo has to
        // be bound before the pointers are set. Later resizing keeps the same buffer name, so
        // Flush only needs to bind the vertex array to draw.
        gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
        gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                reinterpret_cast<void*>(offsetof(Vertex, u)));
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                                reinterpret_cast<void*>(offsetof(Vertex, rgba)));
        gl::EnableVertexAttribArray(2);
        gl::BindVertexArray(0);

        // A single white texel lets plain coloured rectangles use the textured program, since the
        // texture times the vertex colour is then just the colour.
        const uint8_t pixel[4] = {255, 255, 255, 255};
        gl::GenTextures(1, &white);
        gl::BindTexture(GL_TEXTURE_2D, white);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        SetFilter(false);

        // A missing font does not fail Init: AtlasFor then answers null and texts are skipped,
        // while images and meshes still draw.
        if (!font.Load(Font::kDefaultPath, &fontError))
            fontError += " (texts are not drawn; Debian's fonts-dejavu-core package has the file)";

        vertices.reserve(8192);
        meshDraws.reserve(64);
        batches.reserve(256);
        canvases.reserve(8);
        prepared.reserve(16);
        walk.reserve(256);
        runs.reserve(16);
        laid.reserve(512);
        lineWidths.reserve(16);
        textures.reserve(64);
        ready = true;
        return true;
    }

    void Shutdown() {
        if (!gl::DeleteProgram) return;  // never initialised: no context to release anything in
        if (program) gl::DeleteProgram(program);
        if (meshProgram) gl::DeleteProgram(meshProgram);
        // Ids are zeroed as they are released, so a second call, such as the destructor's after an
        // explicit Shutdown, frees nothing twice.
        program = meshProgram = 0;
        ReleaseMeshes(meshes);
        if (vbo) gl::DeleteBuffers(1, &vbo);
        if (vao) gl::DeleteVertexArrays(1, &vao);
        vbo = vao = 0;
        capacity = 0;
        if (white) gl::DeleteTextures(1, &white);
        white = 0;
        for (unsigned& t : fontTextures)
            if (t) gl::DeleteTextures(1, &t), t = 0;
        for (auto& [key, entry] : textures)
            if (entry.id) gl::DeleteTextures(1, &entry.id);
        textures.clear();
        ready = false;
    }

    // Uploads a texture on first sight and answers the cached id afterwards, so sprites cut from
    // one sheet share an id and can be batched. Pixels changed later are not uploaded again. The
    // binding it changes does no harm while batches are collected, because Flush binds each
    // batch's texture itself.
    unsigned TextureFor(const std::shared_ptr<const pf::Texture>& texture) {
        auto it = textures.find(texture.get());
        if (it != textures.end()) return it->second.id;
        GpuTexture entry{texture, 0};
        gl::GenTextures(1, &entry.id);
        gl::BindTexture(GL_TEXTURE_2D, entry.id);
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, texture->pixels().data());
        SetFilter(true);
        gl::GenerateMipmap(GL_TEXTURE_2D);  // sprites are authored for a big phone and drawn smaller
        textures.emplace(texture.get(), std::move(entry));
        stats.textures = int(textures.size());
        return textures.find(texture.get())->second.id;
    }

    // Answers the atlas for a band and makes sure its texture exists in fontTextures, which
    // callers read right afterwards. Null means there is no font.
    const FontAtlas* AtlasFor(int band) {
        if (!font.loaded()) return nullptr;
        const FontAtlas& atlas = font.Atlas(band);
        unsigned& id = fontTextures[size_t(band)];
        if (!id) {
            gl::GenTextures(1, &id);
            gl::BindTexture(GL_TEXTURE_2D, id);
            // Coverage becomes alpha over white, so the vertex colour tints the glyphs like any image. Written
            // out as RGBA rather than swizzled: WebGL 2 has no texture swizzle.
            std::vector<uint8_t> rgba(atlas.coverage.size() * 4, 255);
            for (size_t i = 0; i < atlas.coverage.size(); ++i) rgba[i * 4 + 3] = atlas.coverage[i];
            gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
            gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas.width, atlas.height, 0, GL_RGBA,
                           GL_UNSIGNED_BYTE, rgba.data());
            SetFilter(false);
        }
        return &atlas;
    }

    // --- batching ---

    void Use(unsigned texture) {
        // Must run before Push, which counts into the last batch. Textures A, A, B, A give three
        // batches: joining the last A to the first would paint it under B. A mesh entry also ends
        // a run, even if the texture is the same before and after it.
        if (batches.empty() || batches.back().texture != texture || batches.back().mesh >= 0)
            batches.push_back({texture, GLint(vertices.size()), 0, -1});
    }
    void Push(Vec2 p, Vec2 uv, const uint8_t rgba[4]) {
        vertices.push_back({p.x, p.y, uv.x, uv.y, {rgba[0], rgba[1], rgba[2], rgba[3]}});
        ++batches.back().count;
    }
    // A quad of the local rectangle [lo, hi] put on the framebuffer by `m`.
    void Quad(const Mat4& m, Vec2 lo, Vec2 hi, const Uv& uv, unsigned texture, const uint8_t rgba[4]) {
        Use(texture);
        // Each corner is transformed on its own, so rotated and skewed nodes work. The six indices
        // make two triangles along the diagonal from lo to hi, and `unit` lists the same corners
        // in the same order for the texture.
        const Vec2 local[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
        const Vec2 unit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i : {0, 1, 2, 0, 2, 3}) Push(Apply(m, local[i]), uv.At(unit[i]), rgba);
    }

    void Flush(int width, int height) {
        if (batches.empty()) return;
        if (vertices.size() > capacity) {
            // Grows at least twofold and does not shrink: from 1000, a need of 1200 gives 2000 and
            // a need of 4500 gives 4500. BufferData with null only reserves the space; the
            // vertices are copied below.
            capacity = std::max(vertices.size(), capacity * 2);
            gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
            gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
        }
        // A frame with only meshes has batches but no vertices.
        if (!vertices.empty()) {
            gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
            gl::BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices.size() * sizeof(Vertex)),
                              vertices.data());
        }
        gl::Viewport(0, 0, width, height);
        // `flat` tells whether the state for textured triangles is in force. DrawMesh changes the
        // program, vertex array, depth and blending, so it is reset after each mesh and the next
        // textured batch sets everything again.
        bool flat = false, depthCleared = false;
        for (const Batch& b : batches) {
            if (b.mesh >= 0) {
                if (!depthCleared) {
                    // Interface meshes hide only each other, never the 3D view under the canvas.
                    gl::DepthMask(GL_TRUE);
                    // Clearing obeys the depth mask, which an earlier textured batch may have
                    // switched off, so the mask is turned on first.
                    gl::Clear(GL_DEPTH_BUFFER_BIT);
                    depthCleared = true;
                }
                DrawMesh(meshDraws[size_t(b.mesh)], width, height);
                flat = false;
                continue;
            }
            if (!flat) {
                flat = true;
                gl::Disable(GL_DEPTH_TEST);
                gl::Disable(GL_CULL_FACE);
                gl::DepthMask(GL_FALSE);
                gl::Enable(GL_BLEND);
                gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                gl::UseProgram(program);
                gl::Uniform2f(screenSizeLoc, float(width), float(height));
                gl::Uniform1i(textureLoc, 0);
                gl::ActiveTexture(GL_TEXTURE0);
                gl::BindVertexArray(vao);
            }
            gl::BindTexture(GL_TEXTURE_2D, b.texture);
            gl::DrawArrays(GL_TRIANGLES, b.first, b.count);
            ++stats.drawCalls;
        }
        gl::BindVertexArray(0);
        gl::Disable(GL_BLEND);
        gl::Disable(GL_DEPTH_TEST);
        gl::Disable(GL_CULL_FACE);
        gl::DepthMask(GL_TRUE);
        // Emptied here so that a DrawOverlay after Draw starts with nothing of the frame left to
        // draw again.
        vertices.clear();
        batches.clear();
        meshDraws.clear();
    }

    void DrawMesh(const MeshDraw& d, int width, int height) {
        // The kind is used as an index; DrawNode has already left out MeshKind::None. A kind
        // without a vertex array draws nothing.
        const GpuMesh& m = meshes[size_t(d.kind)];
        if (!m.vao) return;
        // Framebuffer pixels in x and y; depth from canvas units, +z away from the viewer as in the world.
        const Mat4 projection = glm::orthoLH_NO(0.f, float(width), 0.f, float(height), -20000.f, 20000.f);
        gl::UseProgram(meshProgram);
        gl::UniformMatrix4fv(meshLoc.viewProjection, 1, GL_FALSE, glm::value_ptr(projection));
        gl::UniformMatrix4fv(meshLoc.model, 1, GL_FALSE, glm::value_ptr(d.model));
        // The inverse transpose keeps normals perpendicular to their surface when the axes are
        // scaled differently, as here, where the framebuffer scale stretches x and y but not z.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(d.model)));
        gl::UniformMatrix3fv(meshLoc.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        // A studio light from the upper left, in front of the figure.
        const pf::Vec3 light = glm::normalize(pf::Vec3(-0.45f, 0.7f, -0.55f));
        gl::Uniform3f(meshLoc.lightDirection, light.x, light.y, light.z);
        gl::Uniform3f(meshLoc.lightColor, 0.78f, 0.74f, 0.68f);
        gl::Uniform3f(meshLoc.skyAmbient, 0.55f, 0.58f, 0.66f);
        gl::Uniform3f(meshLoc.groundAmbient, 0.36f, 0.33f, 0.32f);
        gl::Uniform3f(meshLoc.cameraPosition, float(width) * 0.5f, float(height) * 0.5f, -1e5f);
        // The eye is about 1e5 away, far short of the fog's start at 1e9, so the fog is 0 and its
        // colour need not be set. Leaving both ends at 0 would make smoothstep undefined.
        gl::Uniform2f(meshLoc.fogRange, 1e9f, 2e9f);
        gl::Uniform1f(meshLoc.rim, 0.f);
        // Alpha is fixed at 1 because blending is off; the material's alpha only decides in
        // DrawNode whether the mesh is drawn at all.
        gl::Uniform4f(meshLoc.color, d.color.r, d.color.g, d.color.b, 1.f);
        gl::Enable(GL_DEPTH_TEST);
        gl::DepthFunc(GL_LESS);
        gl::DepthMask(GL_TRUE);
        gl::Disable(GL_BLEND);
        // The canvas's scale keeps its sign, so outward faces stay clockwise as in the world view.
        const bool mirrored = glm::determinant(glm::mat3(d.model)) < 0;
        gl::Enable(GL_CULL_FACE);
        gl::CullFace(GL_BACK);
        gl::FrontFace(mirrored ? GL_CCW : GL_CW);
        gl::BindVertexArray(m.vao);
        gl::DrawArrays(GL_TRIANGLES, 0, m.vertexCount);
        gl::FrontFace(GL_CCW);
        ++stats.drawCalls;
    }

    // --- images ---

    void DrawImage(const pf::Image& image, const pf::RectTransform& rect, const Mat4& m) {
        const Color c = image.DrawColor();
        // Written as a negated comparison so that a NaN alpha is also skipped. Alphas at or below
        // the limit would come to at most 1 of 255.
        if (!(c.a > 0.002f)) return;
        const uint8_t rgba[4] = {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
        const Vec2 size = rect.RectSize();
        // The node's origin is its pivot. A 100 x 40 rectangle with pivot (0, 1) spans from (0,
        // -40) to (100, 0).
        Vec2 lo = -rect.pivot * size, hi = lo + size;
        const pf::Sprite* sprite = image.sprite.get();
        unsigned texture = white;
        Uv uv;
        // Without a usable sprite the white texel stays in place and the image becomes a plain
        // rectangle in its colour.
        if (Usable(sprite)) {
            texture = TextureFor(sprite->texture);
            uv = SpriteUv(*sprite);
            if (image.preserveAspect && size.x > 0 && size.y > 0) {
                const float aspect = float(sprite->width) / float(sprite->height);
                Vec2 fit = size;
                // The longer side is cut down. A square sprite in a 200 x 100 rectangle has aspect
                // 1, and 2 > 1, so the width becomes 100 and the picture is centred.
                if (size.x / size.y > aspect)
                    fit.x = size.y * aspect;
                else
                    fit.y = size.x / aspect;
                const Vec2 centre = (lo + hi) * 0.5f;
                lo = centre - fit * 0.5f;
                hi = centre + fit * 0.5f;
            }
        }
        ++stats.images;
        if (image.type != pf::ImageType::Filled) {
            Quad(m, lo, hi, uv, texture, rgba);
            return;
        }
        const pf::FillShape shape = image.Shape();
        // Fewer than three points enclose no area, which means nothing is filled.
        if (shape.count < 3) return;
        Use(texture);
        // Both shapes are convex and start at a point that sees every edge: a fan from point 0 draws them.
        const auto corner = [&](int i) {
            // Shape points are fractions of the rectangle, so the same point gives both the
            // position and the texture coordinate, and a partial fill cuts the picture instead of
            // squeezing it.
            const Vec2 p = shape.points[size_t(i)];
            return std::pair{Apply(m, lo + (hi - lo) * p), uv.At(p)};
        };
        const auto [p0, t0] = corner(0);
        // Five points give three triangles: 0-1-2, 0-2-3 and 0-3-4.
        for (int i = 1; i + 1 < shape.count; ++i) {
            const auto [p1, t1] = corner(i);
            const auto [p2, t2] = corner(i + 1);
            Push(p0, t0, rgba);
            Push(p1, t1, rgba);
            Push(p2, t2, rgba);
        }
    }

    // --- texts ---

    // Lays `runs` out into `laid` in local units; answers the widest line's width and the block's height.
    Vec2 Layout(const pf::Text* owner, const TextBox& box, const FontAtlas& atlas, unsigned fontTexture) {
        laid.clear();
        lineWidths.clear();
        // Atlas measures are in pixels at emPixels; k turns them into local units. A font size of
        // 30 on a 60-pixel atlas gives 0.5. Descent is negative below the baseline, so subtracting
        // it adds to the height.
        const float k = box.fontSize / atlas.emPixels;
        const float ascent = atlas.ascent * k, descent = atlas.descent * k;
        const float lineHeight = (atlas.ascent - atlas.descent + atlas.lineGap) * k;
        float pen = 0;
        int line = 0;
        size_t lineStart = 0;
        size_t breakAt = SIZE_MAX;  // first item after the last space on this line
        float breakPen = 0;
        const auto place = [&](Laid item) {
            laid.push_back(item);
            // Wraps only if this line has a space with something before it, so a single word wider
            // than the box stays whole and sticks out. With a wrap width of 100 and a word
            // starting at 70, the glyph that ends at 104 sends the whole word down: its glyphs,
            // including those already placed, and the pen all move left by 70. The caller adds the
            // glyph's advance afterwards, so the pen has to be corrected here.
            if (item.x1 > box.wrapWidth + 1e-3f && breakAt != SIZE_MAX && breakAt > lineStart &&
                breakAt < laid.size()) {
                // The word that overflows starts the next line.
                for (size_t i = breakAt; i < laid.size(); ++i) {
                    laid[i].x0 -= breakPen;
                    laid[i].x1 -= breakPen;
                    laid[i].line = line + 1;
                }
                pen -= breakPen;
                ++line;
                lineStart = breakAt;
                breakAt = SIZE_MAX;
            }
        };
        for (const pf::TextRun& run : runs) {
            if (run.kind == pf::TextRun::Kind::Sprite) {
                const pf::Sprite* s = owner ? owner->SpriteAt(run.sprite) : nullptr;
                // An inline sprite that cannot be drawn is left out without a gap.
                if (!Usable(s)) continue;
                const float h = ascent - descent;
                // Inline sprites are as tall as the font from descent to ascent, with the width
                // following from their proportions.
                const float w = h * float(s->width) / float(s->height);
                place({pen, descent, pen + w, ascent, SpriteUv(*s), TextureFor(s->texture), line, true});
                pen += w + box.fontSize * 0.06f;
                continue;
            }
            for (size_t i = 0; i < run.text.size();) {
                // NextCodepoint moves i forward itself, which is why the loop has no step of its
                // own.
                const uint32_t cp = Font::NextCodepoint(run.text, i);
                if (cp == '\n') {
                    ++line;
                    pen = 0;
                    lineStart = laid.size();
                    breakAt = SIZE_MAX;
                    continue;
                }
                if (cp == '\r') continue;
                const Glyph& g = atlas.At(Font::GlyphIndex(cp == '\t' ? ' ' : cp));
                // Spaces move the pen but place nothing. The no-break space 0xA0 does not record a
                // break point, so the words on both sides of it stay on one line.
                if (cp == ' ' || cp == '\t' || cp == 0xA0) {
                    pen += g.advance * k;
                    if (cp != 0xA0) breakAt = laid.size(), breakPen = pen;
                    continue;
                }
                // The texture's v is swapped because atlas rows run from the top, so the glyph's
                // lower edge takes v1.
                place({pen + g.x0 * k,
                       g.y0 * k,
                       pen + g.x1 * k,
                       g.y1 * k,
                       {g.u0, g.v1, g.u1, g.v0},
                       fontTexture,
                       line,
                       false});
                pen += g.advance * k;
            }
        }
        const int lines = line + 1;
        lineWidths.assign(size_t(lines), 0.f);
        // Measured from placed items, so trailing spaces do not push right-aligned or centred
        // lines to the left. A blank line keeps width 0 but still takes up its height.
        for (const Laid& l : laid) lineWidths[size_t(l.line)] = std::max(lineWidths[size_t(l.line)], l.x1);
        const float height = ascent - descent + float(lines - 1) * lineHeight;

        // Alignment inside the rectangle.
        const int column = int(box.alignment) % 3, row = int(box.alignment) / 3;
        float top = box.hi.y;
        // For a box from -50 to 50 and a block 40 high, the top is at 0 + 20 = 20, so 20 units lie
        // on each side of the middle.
        if (row == 1) top = (box.lo.y + box.hi.y) * 0.5f + height * 0.5f;
        if (row == 2) top = box.lo.y + height;
        float widest = 0;
        for (float w : lineWidths) widest = std::max(widest, w);
        for (Laid& l : laid) {
            const float w = lineWidths[size_t(l.line)];
            const float left = column == 0   ? box.lo.x
                               : column == 1 ? (box.lo.x + box.hi.x - w) * 0.5f
                                             : box.hi.x - w;
            // y grows upwards, so later lines subtract. Until this point items were measured from
            // the line's left end and the baseline.
            const float baseline = top - ascent - float(l.line) * lineHeight;
            l.x0 += left;
            l.x1 += left;
            l.y0 += baseline;
            l.y1 += baseline;
        }
        return {widest, height};
    }

    void EmitLaid(const Mat4& m, const uint8_t rgba[4]) {
        // Inline sprites take only the alpha, so they fade with the text without being tinted.
        const uint8_t spriteRgba[4] = {255, 255, 255, rgba[3]};
        for (const Laid& l : laid)
            Quad(m, {l.x0, l.y0}, {l.x1, l.y1}, l.uv, l.texture, l.white ? spriteRgba : rgba);
        stats.glyphs += int(laid.size());
    }

    void DrawText(const pf::Text& text, const pf::RectTransform& rect, const Mat4& m) {
        const Color c = text.DrawColor();
        if (!(c.a > 0.002f) || text.text.empty() || !(text.fontSize > 0)) return;
        // The length of the matrix's y column is the number of framebuffer pixels per local unit,
        // whatever the rotation. A font size of 30 at 2 pixels per unit asks for the 60-pixel
        // band, so glyphs stay sharp on a scaled canvas.
        const float pixelsPerUnit = glm::length(Vec2(m[1][0], m[1][1]));
        if (!(pixelsPerUnit > 1e-4f)) return;  // scaled to nothing (a pop animation's start)
        const FontAtlas* atlas = AtlasFor(Font::BandFor(float(text.fontSize) * pixelsPerUnit));
        if (!atlas) return;
        const Vec2 size = rect.RectSize();
        const Vec2 lo = -rect.pivot * size;
        text.Runs(runs);
        const TextBox box{lo, lo + size, size.x, text.alignment, float(text.fontSize), pixelsPerUnit};
        Layout(&text, box, *atlas, fontTextures[size_t(atlas->band)]);
        const uint8_t rgba[4] = {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
        const pf::Color o = text.outlineColor;
        if (text.outlineWidth > 0 && o.a > 0.002f) {
            // The glyphs again, shifted round eight compass points in the outline colour, under the text.
            const uint8_t rim[4] = {Byte(o.r), Byte(o.g), Byte(o.b), Byte(o.a * c.a)};
            const float w = text.outlineWidth;
            // Steps of 45 degrees. Each outlined glyph costs nine quads, eight here and one from
            // EmitLaid, which comes after so that the fill lies on top.
            for (int i = 0; i < 8; ++i) {
                const float a = float(i) * 0.785398f;
                const Vec2 shift(w * std::cos(a), w * std::sin(a));
                for (const Laid& l : laid)
                    if (!l.white)
                        Quad(m, Vec2(l.x0, l.y0) + shift, Vec2(l.x1, l.y1) + shift, l.uv, l.texture, rim);
            }
        }
        EmitLaid(m, rgba);
        ++stats.texts;
    }

    // --- the tree ---

    // `body`: the nearest enabled animator above, whose pose moves the meshes below it.
    void DrawNode(const pf::Transform& node, const Mat4& parent, const pf::Animator* body) {
        const pf::GameObject& go = node.gameObject();
        // An inactive or dying node hides its whole subtree, since the children are reached only
        // through it.
        if (!go.activeInHierarchy() || go.IsDestroyQueued()) return;
        if (const pf::Animator* a = go.GetComponent<pf::Animator>(); a && a->enabled()) body = a;
        const Mat4 m = parent * LocalMatrix(node);
        if (const pf::RectTransform* rect = go.GetComponent<pf::RectTransform>()) {
            // Components are drawn in the order the object holds them, then its mesh, then its
            // children, so children cover their parent and later siblings cover earlier ones.
            for (const auto& component : go.components()) {
                const pf::Component* c = component.get();
                if (!c->enabled()) continue;
                if (const auto* image = dynamic_cast<const pf::Image*>(c))
                    DrawImage(*image, *rect, m);
                else if (const auto* text = dynamic_cast<const pf::Text*>(c))
                    DrawText(*text, *rect, m);
            }
        }
        if (const pf::Renderer* r = go.GetComponent<pf::Renderer>();
            r && r->enabled() && r->mesh != pf::MeshKind::None && r->material.color.a > 0.004f) {
            // The index is taken before the push below, so it points at the entry about to be
            // added.
            batches.push_back({0, 0, 0, int(meshDraws.size())});
            const Mat4 world = node.localToWorldMatrix();
            // The animator's motion is applied in world space, after the node's own transform and
            // before the scaling to framebuffer pixels. This is why the mesh starts from the world
            // matrix rather than from m. Frozen renderers leave the motion out.
            const Mat4 model = body && !r->flags.frozen ? body->worldMotion() * world : world;
            meshDraws.push_back({r->mesh, toFramebuffer * model, r->material.color});
        }
        for (const pf::Transform* child : node.children()) DrawNode(*child, m, body);
    }

    // On a canvas's first showing, every sprite under it, hidden parts included, is decoded and put on the
    // GPU: a label or icon that shows later in play then finds its texture ready and allocates nothing.
    void PrepareSprites(pf::Canvas& canvas) {
        // Entries of destroyed canvases are dropped here, so the list does not grow as screens
        // come and go.
        std::erase_if(prepared, [](const pf::Ref<pf::Canvas>& c) { return !c.Get(); });
        prepared.push_back(&canvas);
        walk.assign(1, &canvas.transform());
        // `walk` serves as a stack, which avoids recursion. The order of the visit does not
        // matter, since nothing is drawn.
        while (!walk.empty()) {
            const pf::Transform* t = walk.back();
            walk.pop_back();
            const pf::GameObject& go = t->gameObject();
            if (const auto* image = go.GetComponent<pf::Image>(); image && Usable(image->sprite.get()))
                TextureFor(image->sprite->texture);
            if (const auto* text = go.GetComponent<pf::Text>())
                for (const auto& sprite : text->sprites)
                    if (Usable(sprite.get())) TextureFor(sprite->texture);
            walk.insert(walk.end(), t->children().begin(), t->children().end());
        }
    }

    void Draw(int width, int height) {
        stats = UIDrawStats{};
        // The other counts start again each frame, but the texture count describes the cache,
        // which lives on.
        stats.textures = int(textures.size());
        if (!ready || width <= 0 || height <= 0 || !pf::Engine::HasCurrent()) return;
        pf::Engine& engine = pf::Engine::Current();
        // The event system keeps the enabled canvases, so drawing and hitting share one order and no frame
        // searches the scene.
        canvases.clear();
        if (auto* events = engine.Find<pf::UIEventSystem>()) {
            // Layout runs before the tree is walked, since DrawNode reads the rectangles it
            // settles.
            events->UpdateLayout();
            events->RootCanvasesInDrawOrder(canvases);
        }

        // The figures on canvases move by their animators' poses, with their motion.
        if (pf::DrawList* list = pf::DrawList::Find()) list->EvaluatePoses(pf::Time::UnscaledTime(), true);
        // Canvas layout is in the game's screen pixels; the framebuffer may be bigger or smaller.
        toFramebuffer = glm::scale(Mat4(1), pf::Vec3(float(width) / float(pf::Screen::width()),
                                                     float(height) / float(pf::Screen::height()), 1));
        for (pf::Canvas* canvas : canvases) {
            if (std::none_of(prepared.begin(), prepared.end(),
                             [canvas](const pf::Ref<pf::Canvas>& c) { return c.Get() == canvas; }))
                PrepareSprites(*canvas);
            const pf::Transform& t = canvas->transform();
            // Only the parent's world matrix is passed, because DrawNode applies the canvas's own
            // local matrix itself; the canvas's world matrix would count it twice.
            const Mat4 parent = t.parent() ? t.parent()->localToWorldMatrix() : Mat4(1);
            DrawNode(t, toFramebuffer * parent, nullptr);
        }
        Flush(width, height);
    }

    void DrawOverlay(std::string_view text, int width, int height, float pixelSize) {
        if (!ready || text.empty() || width <= 0 || height <= 0 || !(pixelSize > 0)) return;
        const FontAtlas* atlas = AtlasFor(Font::BandFor(pixelSize));
        if (!atlas) return;
        const float margin = std::round(pixelSize * 0.4f);
        runs.clear();
        runs.push_back({pf::TextRun::Kind::Text, text, -1});
        const float top = float(height) - margin;
        // With the identity matrix, local units are pixels. The huge wrap width leaves line breaks
        // to '\n' alone, and with upper-left alignment the deep lower edge has no effect.
        const TextBox box{{margin, top - 1e6f},         {float(width), top}, 1e9f,
                          pf::TextAlignment::UpperLeft, pixelSize,           1};
        const Vec2 extent = Layout(nullptr, box, *atlas, fontTextures[size_t(atlas->band)]);
        const uint8_t panel[4] = {16, 20, 28, 178};
        // The panel needs the extent, so it follows Layout, yet it is queued before the glyphs so
        // that they lie on top. A pixel size of 20 gives a margin of 8 on every side of the text.
        Quad(Mat4(1), {0, top - extent.y - margin}, {extent.x + 2 * margin, float(height)}, Uv{}, white,
             panel);
        const uint8_t ink[4] = {255, 255, 255, 255};
        EmitLaid(Mat4(1), ink);
        // Flushes on its own, so an overlay asked for after Draw covers the canvases.
        Flush(width, height);
    }
};

// Constructor and destructor are defined here, where Impl is complete, because the unique_ptr has
// to know how to destroy it.
UIRenderer::UIRenderer() : impl_(std::make_unique<Impl>()) {}
UIRenderer::~UIRenderer() {
    Shutdown();
}

bool UIRenderer::Init(std::string* error) {
    // A repeated call after success does nothing. After a failure everything is released, so Init
    // can be tried again.
    if (impl_->ready) return true;
    if (!impl_->Init(error)) {
        impl_->Shutdown();
        return false;
    }
    return true;
}

void UIRenderer::Draw(int framebufferWidth, int framebufferHeight) {
    impl_->Draw(framebufferWidth, framebufferHeight);
}
void UIRenderer::Shutdown() {
    impl_->Shutdown();
}
void UIRenderer::DrawOverlay(std::string_view text, int framebufferWidth, int framebufferHeight,
                             float pixelSize) {
    impl_->DrawOverlay(text, framebufferWidth, framebufferHeight, pixelSize);
}
const UIDrawStats& UIRenderer::stats() const {
    // Draw resets these numbers at its start, and an overlay drawn afterwards adds to the same
    // frame's counts.
    return impl_->stats;
}
const std::string& UIRenderer::fontError() const {
    // The place to learn of a missing font, since Init still succeeds without one.
    return impl_->fontError;
}

}  // namespace app
