/*
 * Draws a frame in two passes. The collect methods walk the scenes' object trees once and flatten
 * them into items_, cameras_ and environment_; render then replays the same item list for each
 * camera, and the UI and the overlay follow. On the way, mesh() turns a mesh name into uploaded
 * parts, keeping them in meshes_ until the library's version changes. Items and cameras are bare
 * pointers into the scenes, so nothing may alter the scenes between collecting and the last
 * camera's pass.
 */
#include "platform/view/SceneRenderer.h"

#include <algorithm>
#include <iostream>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Renderer.h"
#include "platform/view/MeshLibrary.h"
#include "platform/view/MeshRenderer.h"

namespace tc {

namespace {
// Items point at this material, so it has to outlive the frame; a local one would dangle by the
// time the items are drawn.
const Material kDefaultMaterial{};
}  // namespace

// painter_ keeps a reference to textures_, which is declared before it and so is built first and
// destroyed last.
SceneRenderer::SceneRenderer(Renderer& renderer, std::string contentDir)
    : renderer_(renderer), textures_(renderer, std::move(contentDir)), painter_(renderer, textures_) {}

SceneRenderer::~SceneRenderer() {
  for (auto& [name, m] : meshes_)
    for (MeshId id : m.parts) renderer_.destroyMesh(id);
}

FrameParams SceneRenderer::cameraParams(const CameraView& camera, const Environment* env) {
  FrameParams p;
  const Transform& t = camera.transform();
  p.camera.position = t.position();
  p.camera.rotation = t.rotation();
  p.camera.fovYDegrees = camera.fieldOfView;
  p.camera.nearPlane = camera.nearClip;
  p.camera.farPlane = camera.farClip;
  p.viewport = {camera.viewport.x, camera.viewport.y, camera.viewport.z, camera.viewport.w};
  if (env) {
    p.skyTop = env->skyTop;
    p.skyBottom = env->skyBottom;
    p.fogColor = env->fogColor;
    p.fogStart = env->fogStart;
    p.fogEnd = env->fogEnd;
    p.skylineHeight = env->skylineHeight;
    p.sunDirection = env->sunDirection;
    p.sunColor = env->sunColor;
    p.ambient = env->ambient;
  }
  return p;
}

// Must run after cameraParams, which would otherwise write the environment's fog distances back
// over the zeros.
void SceneRenderer::applyDetail(const Detail& d, FrameParams& p) {
  if (!d.fog) p.fogStart = p.fogEnd = 0.0f;
}

void SceneRenderer::render(Engine& engine, const UiLooks& looks) {
  Scene* scenes[2] = {engine.activeScene(), &engine.persistentScene()};
  render(scenes, looks);
}

void SceneRenderer::render(std::span<Scene* const> scenes, const UiLooks& looks) {
  items_.clear();
  cameras_.clear();
  // Cleared each frame so that it can't point into a scene that has gone since.
  environment_ = nullptr;
  for (Scene* s : scenes)
    if (s) collect(*s);
  // Stable, so cameras of equal depth keep the order they were collected in: depths 1, 0, 1 draw
  // the second camera first, then the first and the third.
  std::stable_sort(cameras_.begin(), cameras_.end(),
                   [](const CameraView* a, const CameraView* b) { return a->depth < b->depth; });

  renderer_.beginFrame();
  for (const CameraView* cam : cameras_) {
    FrameParams params = cameraParams(*cam, environment_);
    applyDetail(detail, params);
    renderer_.beginScene(params);
    for (const Item& it : items_) renderer_.draw(it.mesh, *it.material, it.model);
    renderer_.endScene();
  }
  layout_.build(scenes);
  painter_.draw(layout_, looks);
  if (overlay) overlay(renderer_);
  renderer_.endFrame();
  // Expired pictures are swept on every 60th frame, after endFrame, when this frame's draws no
  // longer need their textures.
  if (++frames_ % 60 == 0) textures_.collect();
}

void SceneRenderer::collect(Scene& scene) {
  const glm::mat4 identity(1.0f);
  for (const auto& root : scene.roots()) collect(*root, identity);
}

void SceneRenderer::collect(GameObject& o, const glm::mat4& parent) {
  // Returning here drops the whole subtree: children of an inactive object are not drawn even if
  // they are active themselves.
  if (o.isDestroyed() || !o.activeSelf()) return;
  const glm::mat4 world = parent * o.transform().localMatrix();
  for (const auto& c : o.components()) {
    if (c->isDestroyed() || !c->enabled()) continue;
    if (auto* mr = dynamic_cast<MeshRenderer*>(c.get())) {
      const GpuMesh* m = mesh(mr->mesh);
      if (!m) continue;
      for (size_t i = 0; i < m->parts.size(); ++i) {
        const Material* mat = &kDefaultMaterial;
        if (!mr->materials.empty()) {
          // Parts beyond the end of the list share its last material: three parts with two
          // materials use entries 0, 1 and 1. A null entry leaves the default material in place.
          const MaterialPtr& p = mr->materials[std::min(i, mr->materials.size() - 1)];
          if (p) mat = p.get();
        }
        // Library pictures and content files become textures the first time a material names them.
        if (!mat->texture.empty()) textures_.named(mat->texture);
        if (mr->instances.empty())
          items_.push_back({m->parts[i], mat, world});
        else
          for (const glm::mat4& local : mr->instances) items_.push_back({m->parts[i], mat, world * local});
      }
    } else if (auto* cam = dynamic_cast<CameraView*>(c.get())) {
      cameras_.push_back(cam);
    } else if (auto* env = dynamic_cast<Environment*>(c.get())) {
      // The first one met wins, and since the active scene is walked first, its environment goes
      // before one among the kept objects.
      if (!environment_) environment_ = env;
    }
  }
  for (const auto& ch : o.children()) collect(*ch, world);
}

// Gives the uploaded parts of a mesh, or null when the library has no such name. The pointer leads
// into meshes_ and holds until that name's entry is erased.
const SceneRenderer::GpuMesh* SceneRenderer::mesh(const std::string& name) {
  auto it = meshes_.find(name);
  // Primitives never change; registered meshes are checked against the library each time.
  if (it != meshes_.end() && MeshLibrary::isPrimitive(name)) return &it->second;
  auto entry = MeshLibrary::find(name);
  if (!entry) {
    // The name was registered before and has since been removed, so its uploaded parts go too.
    if (it != meshes_.end()) {
      for (MeshId id : it->second.parts) renderer_.destroyMesh(id);
      meshes_.erase(it);
    }
    // emplace succeeds only for a name not yet in missing_, which keeps the message from repeating
    // every frame.
    if (missing_.emplace(name, true).second)
      std::cerr << "mesh '" << name << "' is neither a primitive nor registered: not drawn\n";
    return nullptr;
  }
  if (it != meshes_.end() && it->second.version == entry->version) return &it->second;
  GpuMesh& m = meshes_[name];
  // Does nothing for a new entry; for a re-registered mesh it frees the parts of the old version.
  for (MeshId id : m.parts) renderer_.destroyMesh(id);
  m.parts.clear();
  m.version = entry->version;
  for (const MeshData& part : entry->parts) {
    std::string error;
    // A part that fails is left out and the others still draw. The version is already stored, so
    // the upload is not tried again until the mesh is re-registered.
    if (MeshId id = renderer_.createMesh(part, &error))
      m.parts.push_back(id);
    else
      std::cerr << "mesh '" << name << "': " << error << '\n';
  }
  return &m;
}

}  // namespace tc
