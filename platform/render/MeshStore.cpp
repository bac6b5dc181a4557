/*
 * Turns mesh data into GL buffers and keeps them in a table addressed by handle. create() checks
 * the data, fills in missing normals, colours, uvs and indices, measures bounds, then records the
 * whole vertex layout in a vertex array, so drawing needs little more than binding it. The GL
 * names and the bounds sit in two parallel vectors that must grow together. destroy() blanks a
 * slot without removing it, so other handles stay valid and old ones are not reused.
 */
#include "platform/render/MeshStore.h"

#include <epoxy/gl.h>

#include <cstddef>

#include "platform/render/MeshGen.h"

namespace tc {
namespace {

struct Vertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec4 color;
  glm::vec2 uv;
};

/// Attribute locations shared with the scene shader.
enum : GLuint {
  kPosition = 0,
  kNormal = 1,
  kColor = 2,
  kUv = 3,
  kModel = 4,
  kInstanceColor = 8,
  kUvOffset = 9
};

// With a buffer bound, glVertexAttribPointer reads its pointer argument as a byte offset into that
// buffer.
const void* offsetPtr(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

}  // namespace

MeshStore::~MeshStore() {
  for (const GlMesh& m : meshes_) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ebo) glDeleteBuffers(1, &m.ebo);
  }
}

MeshId MeshStore::create(const MeshData& input, unsigned instanceBuffer, std::string* error) {
  if (!input.validate(error)) return {};
  MeshData flat;
  const MeshData* src = &input;
  // The input is copied just when normals have to be made; otherwise `src` reads the caller's data
  // directly.
  if (input.normals.empty() && !input.positions.empty()) {
    flat = input;
    meshgen::flatten(flat);
    src = &flat;
  }
  const MeshData& d = *src;
  std::vector<Vertex> vertices(d.positions.size());
  glm::vec3 lo(0.0f), hi(0.0f);
  for (size_t i = 0; i < vertices.size(); ++i) {
    vertices[i] = {d.positions[i], d.normals[i], d.colors.empty() ? glm::vec4(1.0f) : d.colors[i],
                   d.uvs.empty() ? glm::vec2(0.0f) : d.uvs[i]};
    // Starting from the first vertex keeps the origin out of the box: a mesh spanning x = 10 to 12
    // gets centre 11, not 6.
    lo = i == 0 ? d.positions[i] : glm::min(lo, d.positions[i]);
    hi = i == 0 ? d.positions[i] : glm::max(hi, d.positions[i]);
  }
  std::vector<uint32_t> indices = d.indices;
  if (indices.empty()) {
    indices.resize(d.positions.size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint32_t>(i);
  }
  MeshBounds b;
  b.centre = (lo + hi) * 0.5f;
  for (const glm::vec3& p : d.positions) b.radius = std::max(b.radius, glm::length(p - b.centre));
  b.triangles = static_cast<uint32_t>(indices.size() / 3);
  // An empty mesh still gets a valid handle, but its bounds are marked not alive.
  b.alive = b.triangles > 0;

  GlMesh m;
  m.indexCount = static_cast<int>(indices.size());
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
               GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(kPosition);
  glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, offsetPtr(offsetof(Vertex, position)));
  glEnableVertexAttribArray(kNormal);
  glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride, offsetPtr(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(kColor);
  glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, stride, offsetPtr(offsetof(Vertex, color)));
  glEnableVertexAttribArray(kUv);
  glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride, offsetPtr(offsetof(Vertex, uv)));
  glGenBuffers(1, &m.ebo);
  // The element buffer binding is stored in the vertex array, so that array must be bound here.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
               indices.data(), GL_STATIC_DRAW);
  // Attribute pointers keep the buffer bound when they were set, so switching now leaves the mesh
  // attributes on m.vbo. The divisor of 1 advances these attributes once per instance instead of
  // per vertex.
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  for (GLuint loc = kModel; loc <= kUvOffset; ++loc) {
    glEnableVertexAttribArray(loc);
    glVertexAttribDivisor(loc, 1);
  }
  pointInstances(0);
  glBindVertexArray(0);

  bounds_.push_back(b);
  meshes_.push_back(m);
  return MeshId{static_cast<uint32_t>(meshes_.size() - 1)};
}

void MeshStore::destroy(MeshId id) {
  // find() also rejects slots already destroyed, so a second call does nothing.
  if (!find(id)) return;
  GlMesh& m = meshes_[id.value];
  glDeleteVertexArrays(1, &m.vao);
  glDeleteBuffers(1, &m.vbo);
  glDeleteBuffers(1, &m.ebo);
  m = GlMesh{};
  bounds_[id.value] = MeshBounds{};
}

const MeshStore::GlMesh* MeshStore::find(MeshId id) const {
  if (id.value == 0 || id.value >= meshes_.size() || meshes_[id.value].vao == 0) return nullptr;
  return &meshes_[id.value];
}

void MeshStore::pointInstances(size_t byteOffset) {
  const auto stride = static_cast<GLsizei>(sizeof(InstanceData));
  // The model matrix goes in as four vec4 columns, one after another from its offset.
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(kModel + c, 4, GL_FLOAT, GL_FALSE, stride,
                          offsetPtr(byteOffset + offsetof(InstanceData, model) + c * sizeof(glm::vec4)));
  glVertexAttribPointer(kInstanceColor, 4, GL_FLOAT, GL_FALSE, stride,
                        offsetPtr(byteOffset + offsetof(InstanceData, color)));
  glVertexAttribPointer(kUvOffset, 4, GL_FLOAT, GL_FALSE, stride,
                        offsetPtr(byteOffset + offsetof(InstanceData, uvOffset)));
}

}  // namespace tc
