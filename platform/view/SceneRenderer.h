#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/FrameParams.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/UiLayout.h"
#include "platform/view/UiPainter.h"
#include "platform/view/ViewTextures.h"

namespace tc {

class Engine;
class Scene;
class Renderer;
struct Material;
class CameraView;
class Environment;

/// Turns scenes into frames: every active CameraView (in depth order, each into its viewport)
/// sees every active MeshRenderer of the scenes, lit by the first active Environment (sky, fog,
/// sun); then every active Canvas's UI is drawn over them; then `overlay` (ads). Scenes are the
/// engine's active scene and the scene of kept objects, in that order. Meshes are uploaded on
/// first use by name (see MeshLibrary) and again when re-registered. Reads the scenes only: the
/// game plays the same whether or not frames are drawn.
class SceneRenderer {
 public:
  SceneRenderer(Renderer& renderer, std::string contentDir = {});
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  /// Draws and shows the frame of the engine's current scenes.
  void render(Engine& engine, const UiLooks& looks = {});
  /// Draws and shows the frame of these scenes (null entries are skipped).
  void render(std::span<Scene* const> scenes, const UiLooks& looks = {});

  /// The player's graphics settings that act on the scene's looks (the draw distance is the
  /// renderer's own): without fog, the theme's and weather's fog is left out, and only the
  /// renderer's haze at the draw distance remains.
  struct Detail {
    bool fog = true;
  };
  Detail detail;
  /// `p` with `detail` applied.
  static void applyDetail(const Detail& detail, FrameParams& p);

  /// Drawn last, above the UI and its overlays.
  std::function<void(Renderer&)> overlay;

  Renderer& renderer() { return renderer_; }
  ViewTextures& textures() { return textures_; }
  /// The UI as laid out for the last frame drawn.
  const UiLayout& layout() const { return layout_; }
  /// Meshes drawn in the last frame, per camera.
  size_t meshDraws() const { return items_.size(); }

  /// The camera a CameraView on `transform`'s object gives (world position and orientation).
  static FrameParams cameraParams(const CameraView& camera, const Environment* environment);

 private:
  struct Item {
    MeshId mesh;
    const Material* material;
    glm::mat4 model;
  };
  struct GpuMesh {
    uint64_t version = 0;
    std::vector<MeshId> parts;
  };
  void collect(Scene& scene);
  void collect(GameObject& o, const glm::mat4& parent);
  const GpuMesh* mesh(const std::string& name);

  Renderer& renderer_;
  ViewTextures textures_;
  UiLayout layout_;
  UiPainter painter_;
  std::vector<Item> items_;
  std::vector<CameraView*> cameras_;
  const Environment* environment_ = nullptr;
  std::unordered_map<std::string, GpuMesh> meshes_;
  std::unordered_map<std::string, bool> missing_;
  int64_t frames_ = 0;
};

}  // namespace tc
