/*
 * Builds each primitive on the CPU with BuildMesh, copies it into its own vertex array and buffer,
 * and later deletes them. UploadMeshes expects empty slots, since it overwrites the handles
 * without deleting old ones.
 */
#include "app/draw/gpu_mesh.h"

#include <cstddef>

#include "app/draw/gl.h"
#include "app/draw/mesh.h"

namespace app {

void UploadMeshes(GpuMeshes& meshes) {
    for (size_t k = 1; k < meshes.size(); ++k) {
        const MeshData data = BuildMesh(pf::MeshKind(k));
        GpuMesh& m = meshes[k];
        gl::GenVertexArrays(1, &m.vao);
        gl::GenBuffers(1, &m.vbo);
        gl::BindVertexArray(m.vao);
        gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
        gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)),
                       data.vertices.data(), GL_STATIC_DRAW);
        // The pointer call records the buffer bound to GL_ARRAY_BUFFER in the bound vertex array,
        // so both binds have to come first.
        gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
        gl::EnableVertexAttribArray(2);
        m.vertexCount = int(data.vertices.size());
    }
    gl::BindVertexArray(0);
}

void ReleaseMeshes(GpuMeshes& meshes) {
    for (GpuMesh& m : meshes) {
        if (m.vbo) gl::DeleteBuffers(1, &m.vbo);
        if (m.vao) gl::DeleteVertexArrays(1, &m.vao);
        // Zeroed handles make a second release do nothing.
        m = GpuMesh{};
    }
}

}  // namespace app
