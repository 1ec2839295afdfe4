#pragma once
// The primitive meshes on the GPU, shared by the scene and interface renderers. Needs a current context.
#include <array>

#include "platform/render.h"

namespace app {

struct GpuMesh {
    unsigned vao = 0, vbo = 0;
    int vertexCount = 0;
};

// Every primitive by MeshKind (MeshKind::None stays empty). Attributes: 0 position, 1 normal, 2 uv.
using GpuMeshes = std::array<GpuMesh, 9>;
void UploadMeshes(GpuMeshes& meshes);
void ReleaseMeshes(GpuMeshes& meshes);

}  // namespace app
