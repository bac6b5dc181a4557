#include "platform/render/ScenePass.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <string>

namespace tc {
namespace {

// Lighting is per vertex: faces are flat, so it is constant over each face anyway. Untextured
// meshes take their fog per vertex too, mixed into the colour there (exact while a face has one
// colour, as the fog's share then interpolates alone), which asks them to keep their triangles
// small next to the fog's span (the level's ground and water come in tiles); textured ones (the
// road, long strips) work out the distance per fragment. Normals follow non-uniform scale by dividing
// by the squared axis scales (the inverse transpose of rotation * scale).
const char* kVertex = R"(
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
uniform vec2 uFog;
uniform vec3 uFogColor;
out vec4 vColor;
#ifdef TEXTURED
out vec2 vUv;
out vec3 vFromCamera;
#endif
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
#ifdef TEXTURED
  vUv = aUv + iUvOffset.xy;
  vFromCamera = world.xyz - uCamera;
#else
  vColor.rgb = mix(vColor.rgb, uFogColor, clamp((length(world.xyz - uCamera) - uFog.x) * uFog.y, 0.0, 1.0));
#endif
  gl_Position = uViewProj * world;
}
)";

const char* kFragment = R"(
in vec4 vColor;
#ifdef TEXTURED
in vec2 vUv;
in vec3 vFromCamera;
uniform sampler2D uTexture;
uniform vec2 uFog;
uniform vec3 uFogColor;
#endif
out vec4 oColor;
void main() {
#ifdef TEXTURED
  vec4 c = vColor * texture(uTexture, vUv);
  float fog = clamp((length(vFromCamera) - uFog.x) * uFog.y, 0.0, 1.0);
  oColor = vec4(mix(c.rgb, uFogColor, fog), c.a);
#else
  oColor = vColor;
#endif
}
)";

// One triangle over the whole viewport at the far plane. The way looked along, from the near
// plane to the far one, is affine in screen position (each plane maps to the world affinely), so
// it is worked out per corner and interpolated without perspective.
const char* kSkyVertex = R"(#version 330 core
uniform mat4 uInverse;
noperspective out vec3 vDir;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vec4 far = uInverse * vec4(p, 1.0, 1.0);
  vec4 near = uInverse * vec4(p, -1.0, 1.0);
  vDir = far.xyz / far.w - near.xyz / near.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(#version 330 core
noperspective in vec3 vDir;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform float uHaze;
out vec4 oColor;
void main() {
  vec3 dir = normalize(vDir);
  // uHaze: sine of the skyline's elevation; 0.26 = sin(15 degrees).
  oColor = vec4(mix(uHorizon, uTop, clamp((dir.y - uHaze) / 0.26, 0.0, 1.0)), 1.0);
}
)";

}  // namespace

ScenePass::~ScenePass() {
  if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
  if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
}

bool ScenePass::build(Variant& v, bool textured, std::string* error) {
  const std::string head = std::string("#version 330 core\n") + (textured ? "#define TEXTURED\n" : "");
  if (!v.program.build((head + kVertex).c_str(), (head + kFragment).c_str(), error)) return false;
  const GlProgram& p = v.program;
  v.uViewProj = p.uniform("uViewProj");
  v.uCamera = p.uniform("uCamera");
  v.uSunDir = p.uniform("uSunDir");
  v.uSunColor = p.uniform("uSunColor");
  v.uAmbient = p.uniform("uAmbient");
  v.uUnlit = p.uniform("uUnlit");
  v.uFogColor = p.uniform("uFogColor");
  v.uFog = p.uniform("uFog");
  v.uTexture = p.uniform("uTexture");
  return true;
}

bool ScenePass::init(std::string* error) {
  if (!build(textured_, true, error) || !build(plain_, false, error)) return false;
  if (!sky_.build(kSkyVertex, kSkyFragment, error)) return false;
  uSkyInverse_ = sky_.uniform("uInverse");
  uSkyTop_ = sky_.uniform("uTop");
  uSkyHorizon_ = sky_.uniform("uHorizon");
  uSkyHaze_ = sky_.uniform("uHaze");
  glGenVertexArrays(1, &skyVao_);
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
  params_ = p;
  viewProj_ = viewProj;
  camera_ = cameraPosition;
  textured_.unlit = plain_.unlit = -2;  // uniforms not yet set for this scene pass
  current_ = nullptr;
}

void ScenePass::use(Variant& v) {
  if (current_ == &v) return;
  current_ = &v;
  glUseProgram(v.program.id());
  if (v.unlit != -2) return;
  const FrameParams& p = params_;
  glUniformMatrix4fv(v.uViewProj, 1, GL_FALSE, glm::value_ptr(viewProj_));
  glUniform3fv(v.uCamera, 1, glm::value_ptr(camera_));
  const float sunLen = glm::length(p.sunDirection);
  const glm::vec3 sun = sunLen > 0.0f ? p.sunDirection / sunLen : glm::vec3(0.0f, -1.0f, 0.0f);
  glUniform3fv(v.uSunDir, 1, glm::value_ptr(sun));
  glUniform3fv(v.uSunColor, 1, glm::value_ptr(p.sunColor));
  glUniform3fv(v.uAmbient, 1, glm::value_ptr(p.ambient));
  glUniform3fv(v.uFogColor, 1, glm::value_ptr(p.fogColor));
  const float span = p.fogEnd - p.fogStart;
  // No fog: a start beyond any distance.
  if (span > 0.0f)
    glUniform2f(v.uFog, p.fogStart, 1.0f / span);
  else
    glUniform2f(v.uFog, 1e30f, 0.0f);
  if (v.uTexture >= 0) glUniform1i(v.uTexture, 0);
  v.unlit = -1;
}

void ScenePass::drawBatches(const InstanceBatcher& batcher, size_t first, size_t end, const MeshStore& meshes,
                            const TextureStore& textures, RenderStats& stats) {
  const auto& batches = batcher.batches();
  const auto bounds = meshes.bounds();
  unsigned boundTexture = ~0u;
  int frontFace = -1;
  glActiveTexture(GL_TEXTURE0);
  for (size_t i = first; i < end; ++i) {
    const Batch& b = batches[i];
    const MeshStore::GlMesh* m = meshes.find(b.mesh);
    if (!m || m->indexCount == 0) continue;
    const unsigned tex = b.texture ? textures.glName(b.texture) : 0;
    Variant& v = tex ? textured_ : plain_;
    use(v);
    const int wantUnlit = (b.flags & Batch::kUnlit) ? 1 : 0;
    if (wantUnlit != v.unlit) glUniform1i(v.uUnlit, v.unlit = wantUnlit);
    if (tex && tex != boundTexture) glBindTexture(GL_TEXTURE_2D, boundTexture = tex);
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

float ScenePass::skyFloor(const glm::mat4& inverse, float haze) {
  // The way looked along at NDC (x, y), as the sky's vertex shader has it: affine in x and y.
  auto way = [&](float x, float y) {
    const glm::vec4 far = inverse * glm::vec4(x, y, 1.0f, 1.0f);
    const glm::vec4 near = inverse * glm::vec4(x, y, -1.0f, 1.0f);
    return glm::vec3(far) / far.w - glm::vec3(near) / near.w;
  };
  const glm::vec3 origin = way(-1.0f, -1.0f);
  const glm::vec3 alongX = (way(1.0f, -1.0f) - origin) * 0.5f;
  const glm::vec3 alongY = (way(-1.0f, 1.0f) - origin) * 0.5f;
  // Rows from the bottom up, each sampled across: the first with a sample above the skyline. The
  // part of the view above the skyline is convex, so samples this close miss at most a sliver of
  // a row's height, where the sky is still within a shade of the horizon's colour.
  constexpr int kRows = 96, kColumns = 48;
  for (int j = 0; j <= kRows; ++j) {
    const float y = -1.0f + 2.0f * static_cast<float>(j) / kRows;
    for (int i = 0; i <= kColumns; ++i) {
      const float x = -1.0f + 2.0f * static_cast<float>(i) / kColumns;
      const glm::vec3 d = origin + (x + 1.0f) * alongX + (y + 1.0f) * alongY;
      if (d.y > haze * glm::length(d)) return std::max(-1.0f, y - 2.0f * 2.0f / kRows);
    }
  }
  return 1.0f;
}

void ScenePass::drawSky(const glm::ivec4& viewport, RenderStats& stats) {
  const bool fogged = params_.fogEnd > params_.fogStart && params_.fogEnd > 0.0f;
  const float haze = fogged ? std::clamp(params_.skylineHeight / params_.fogEnd, 0.0f, 1.0f) : 0.0f;
  const glm::mat4 inverse = glm::inverse(viewProj_);
  // Below the skyline the sky is the horizon's colour, which the scene's pixels were cleared to:
  // only the rows that can look above it are drawn.
  const float floor = skyFloor(inverse, haze);
  const int skipped = std::clamp(
      static_cast<int>(std::floor((floor + 1.0f) * 0.5f * static_cast<float>(viewport.w))), 0, viewport.w);
  if (skipped >= viewport.w) return;
  current_ = nullptr;
  glScissor(viewport.x, viewport.y + skipped, viewport.z, viewport.w - skipped);
  glUseProgram(sky_.id());
  glUniformMatrix4fv(uSkyInverse_, 1, GL_FALSE, glm::value_ptr(inverse));
  glUniform3fv(uSkyTop_, 1, glm::value_ptr(params_.skyTop));
  glUniform3fv(uSkyHorizon_, 1, glm::value_ptr(params_.skyBottom));
  glUniform1f(uSkyHaze_, haze);
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glScissor(viewport.x, viewport.y, viewport.z, viewport.w);
  ++stats.drawCalls;
}

}  // namespace tc
