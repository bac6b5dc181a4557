#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "game/world/levelgen/LevelData.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Image.h"

namespace tc {

class GameObject;
class GamePlayManager;
class RectLayout;

/// The HUD's map of the level: an unfogged top-down picture of the road (north, +z, up), drawn
/// once when the level is known, with a marker for the player and one for each rival moved
/// every frame. It costs one picture upload per level and a few rectangles a frame, where a
/// second camera over the level would draw the whole level again.
///
/// Shows inside `viewport` (shares of the screen, origin top-left, as a camera's viewport), on a
/// canvas of its own made under its object; hiding the object hides the map.
class MiniMap : public Component {
 public:
  /// x, y, width, height as shares of the screen.
  glm::vec4 viewport{0.785f, 0.70f, 0.195f, 0.27f};

  /// Where the level's ground maps into the picture: world (x, z) to picture pixels.
  struct Frame {
    glm::vec2 origin{0.0f};  ///< world (x, z) at the picture's centre
    float pixelsPerMetre = 1.0f;
    glm::ivec2 size{0};
    /// Picture pixel (x right, y down) of a world point.
    glm::vec2 toPixel(const glm::vec3& world) const;
  };

  /// The picture of `level`'s road at `size` pixels, the whole road fitted in with a margin;
  /// `frame` receives the mapping.
  static Image bake(const LevelData& level, glm::ivec2 size, Frame* frame);

  void lateUpdate() override;

  /// The map's picture and mapping once made (for tests).
  const std::shared_ptr<const Image>& picture() const { return picture_; }
  const Frame& frame() const { return frame_; }
  /// Centre of the player's marker in reference pixels, or nothing when it is not shown.
  bool playerMarker(glm::vec2* centre) const;

 private:
  bool make();
  RectLayout* marker(GameObject& under, const char* name, float size, const glm::vec4& color);
  void place(RectLayout* marker, const GameObject* rider);

  int level_ = 0;
  bool failed_ = false;
  std::shared_ptr<const Image> picture_;
  Frame frame_;
  Ref<GameObject> map_;
  Ref<GameObject> rivalGroup_;
  Ref<RectLayout> player_;
  Ref<GamePlayManager> gpm_;
  std::vector<Ref<RectLayout>> rivals_;
};

}  // namespace tc
