#include "platform/render/ScenePass.h"

#include <epoxy/gl.h>

#include <glm/gtc/type_ptr.hpp>

namespace tc {
namespace {

// Lighting is per vertex: faces are flat, so it is constant over each face anyway. Fog is per
// fragment so large ground triangles fade correctly. Normals follow non-uniform scale by dividing
// by the squared axis scales (the inverse transpose of rotation * scale).
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iUvOffset;
uniform mat4 uViewProj;
uniform vec3 uCamera;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform int uUnlit;
out vec4 vColor;
out vec2 vUv;
out vec3 vFromCamera;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  mat3 basis = mat3(model);
  vec3 s2 = max(vec3(dot(basis[0], basis[0]), dot(basis[1], basis[1]), dot(basis[2], basis[2])), vec3(1e-12));
  vec3 n = basis * (aNormal / s2);
  float len = length(n);
  n = len > 0.0 ? n / len : vec3(0.0);
  vec4 base = aColor * iColor;
  vec3 light = uUnlit != 0 ? vec3(1.0) : uAmbient + uSunColor * max(dot(n, -uSunDir), 0.0);
  vColor = vec4(base.rgb * light, base.a);
  vUv = aUv + iUvOffset.xy;
  vFromCamera = world.xyz - uCamera;
  gl_Position = uViewProj * world;
}
)";

const char* kFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vUv;
in vec3 vFromCamera;
uniform sampler2D uTexture;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 oColor;
void main() {
  vec4 c = vColor * texture(uTexture, vUv);
  float f = clamp((length(vFromCamera) - uFog.x) * uFog.y, 0.0, 1.0);
  oColor = vec4(mix(c.rgb, uFogColor, f), c.a);
}
)";

}  // namespace

ScenePass::~ScenePass() {
  if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
}

bool ScenePass::init(std::string* error) {
  if (!program_.build(kVertex, kFragment, error)) return false;
  uViewProj_ = program_.uniform("uViewProj");
  uCamera_ = program_.uniform("uCamera");
  uSunDir_ = program_.uniform("uSunDir");
  uSunColor_ = program_.uniform("uSunColor");
  uAmbient_ = program_.uniform("uAmbient");
  uUnlit_ = program_.uniform("uUnlit");
  uFogColor_ = program_.uniform("uFogColor");
  uFog_ = program_.uniform("uFog");
  uTexture_ = program_.uniform("uTexture");
  glGenBuffers(1, &instanceBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  capacity_ = 1024 * sizeof(InstanceData);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return true;
}

void ScenePass::upload(const InstanceBatcher& batcher) {
  const auto& inst = batcher.instances();
  if (inst.empty()) return;
  const size_t bytes = inst.size() * sizeof(InstanceData);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  while (capacity_ < bytes) capacity_ *= 2;
  // Orphaning lets the driver hand out fresh storage instead of waiting for earlier draws.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), inst.data());
}

void ScenePass::begin(const FrameParams& p, const glm::mat4& viewProj, const glm::vec3& cameraPosition) {
  glUseProgram(program_.id());
  glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform3fv(uCamera_, 1, glm::value_ptr(cameraPosition));
  const float sunLen = glm::length(p.sunDirection);
  const glm::vec3 sun = sunLen > 0.0f ? p.sunDirection / sunLen : glm::vec3(0.0f, -1.0f, 0.0f);
  glUniform3fv(uSunDir_, 1, glm::value_ptr(sun));
  glUniform3fv(uSunColor_, 1, glm::value_ptr(p.sunColor));
  glUniform3fv(uAmbient_, 1, glm::value_ptr(p.ambient));
  glUniform3fv(uFogColor_, 1, glm::value_ptr(p.fogColor));
  const float span = p.fogEnd - p.fogStart;
  glUniform2f(uFog_, p.fogStart, span > 0.0f ? 1.0f / span : 0.0f);
  glUniform1i(uTexture_, 0);
  glActiveTexture(GL_TEXTURE0);
}

void ScenePass::drawBatches(const InstanceBatcher& batcher, size_t first, size_t end, const MeshStore& meshes,
                            const TextureStore& textures, RenderStats& stats) {
  const auto& batches = batcher.batches();
  const auto bounds = meshes.bounds();
  int unlit = -1;
  unsigned boundTexture = ~0u;
  int frontFace = -1;
  for (size_t i = first; i < end; ++i) {
    const Batch& b = batches[i];
    const MeshStore::GlMesh* m = meshes.find(b.mesh);
    if (!m || m->indexCount == 0) continue;
    const int wantUnlit = (b.flags & Batch::kUnlit) ? 1 : 0;
    if (wantUnlit != unlit) glUniform1i(uUnlit_, unlit = wantUnlit);
    const unsigned tex = textures.glName(b.texture);
    if (tex != boundTexture) glBindTexture(GL_TEXTURE_2D, boundTexture = tex);
    // Mirrored instances wind their triangles the other way round on screen.
    const int wantFront = (b.flags & Batch::kMirrored) ? GL_CW : GL_CCW;
    if (wantFront != frontFace) glFrontFace(static_cast<GLenum>(frontFace = wantFront));
    glBindVertexArray(m->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    MeshStore::pointInstances(b.first * sizeof(InstanceData));
    glDrawElementsInstanced(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.count));
    ++stats.drawCalls;
    stats.instances += static_cast<int>(b.count);
    stats.triangles += static_cast<int64_t>(bounds[b.mesh.value].triangles) * b.count;
  }
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
}

}  // namespace tc
