#include "game/play/MiniMap.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/play/GamePlayManager.h"
#include "game/state/GameConstants.h"
#include "game/world/levelgen/TrackPath.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/packages/CarController.h"
#include "platform/ui/Widgets.h"

namespace tc {

namespace {
constexpr float kReferenceWidth = 1280.0f, kReferenceHeight = 720.0f;
/// Picture pixels per reference pixel: sharp enough on large windows.
constexpr float kSharpness = 1.5f;
/// Share of the picture kept free around the road.
constexpr float kMargin = 0.08f;
/// The road's drawn width, picture pixels, however small it is to scale.
constexpr float kMinRoadPixels = 3.0f;

const glm::vec4 kBackground{0.05f, 0.07f, 0.1f, 0.55f};
const glm::vec4 kEdge{0.05f, 0.05f, 0.06f, 0.95f};
const glm::vec4 kRoad{0.82f, 0.84f, 0.86f, 1.0f};
const glm::vec4 kStart{0.35f, 0.9f, 0.4f, 1.0f};
const glm::vec4 kPlayer{1.0f, 0.85f, 0.1f, 1.0f};
const glm::vec4 kRival{1.0f, 0.3f, 0.2f, 1.0f};

/// Lays `color` over the pixel with `coverage` (0..1), "over" blending with alpha.
void blend(Image& img, int x, int y, const glm::vec4& color, float coverage) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height || coverage <= 0.0f) return;
  uint8_t* p =
      &img.rgba[(static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4];
  const float a = std::clamp(color.a * coverage, 0.0f, 1.0f);
  const float da = static_cast<float>(p[3]) / 255.0f;
  const float outA = a + da * (1.0f - a);
  for (int c = 0; c < 3; ++c) {
    const float d = static_cast<float>(p[c]) / 255.0f;
    const float v = outA > 0.0f ? (color[c] * a + d * da * (1.0f - a)) / outA : 0.0f;
    p[c] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  }
  p[3] = static_cast<uint8_t>(std::lround(outA * 255.0f));
}

/// A round-ended line of `width` pixels from a to b, its edges smoothed over one pixel.
void line(Image& img, glm::vec2 a, glm::vec2 b, float width, const glm::vec4& color) {
  const float r = width * 0.5f;
  const int x0 = static_cast<int>(std::floor(std::min(a.x, b.x) - r - 1)),
            x1 = static_cast<int>(std::ceil(std::max(a.x, b.x) + r + 1));
  const int y0 = static_cast<int>(std::floor(std::min(a.y, b.y) - r - 1)),
            y1 = static_cast<int>(std::ceil(std::max(a.y, b.y) + r + 1));
  const glm::vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  for (int y = std::max(0, y0); y <= std::min(img.height - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(img.width - 1, x1); ++x) {
      const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
      const float cover = std::clamp(r + 0.5f - glm::length(p - (a + t * ab)), 0.0f, 1.0f);
      if (cover > 0.0f) blend(img, x, y, color, cover);
    }
}

/// Draws the polyline with each pixel covered once, by the nearest of its segments (a line per
/// segment would darken the joints twice).
void polyline(Image& img, const std::vector<glm::vec2>& pts, bool closed, float width,
              const glm::vec4& color) {
  Image layer;
  layer.width = img.width;
  layer.height = img.height;
  layer.rgba.assign(img.rgba.size(), 0);
  const size_t n = pts.size();
  for (size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
    const glm::vec2 a = pts[i], b = pts[(i + 1) % n];
    const float r = width * 0.5f;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - r - 1)));
    const int x1 = std::min(img.width - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + r + 1)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - r - 1)));
    const int y1 = std::min(img.height - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + r + 1)));
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        const float cover = std::clamp(r + 0.5f - glm::length(p - (a + t * ab)), 0.0f, 1.0f);
        uint8_t& c =
            layer
                .rgba[(static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4];
        c = std::max(c, static_cast<uint8_t>(std::lround(cover * 255.0f)));
      }
  }
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t c =
          layer.rgba[(static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4];
      if (c) blend(img, x, y, color, static_cast<float>(c) / 255.0f);
    }
}
}  // namespace

glm::vec2 MiniMap::Frame::toPixel(const glm::vec3& world) const {
  const glm::vec2 half = glm::vec2(size) * 0.5f;
  // North (+z) is up: picture rows run the other way.
  return {half.x + (world.x - origin.x) * pixelsPerMetre, half.y - (world.z - origin.y) * pixelsPerMetre};
}

Image MiniMap::bake(const LevelData& level, glm::ivec2 size, Frame* frame) {
  Image img;
  img.width = std::max(1, size.x);
  img.height = std::max(1, size.y);
  img.rgba.assign(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4, 0);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) blend(img, x, y, kBackground, 1.0f);

  // The road as ridden: a ride's route runs on past both ends, as the track builder lays it.
  TrackPath centre(level.centerline, level.closed);
  const TrackPath road = level.closed || centre.points().size() < 2 ? centre : centre.extended(40.0f, 40.0f);
  const std::vector<glm::vec2>& pts = road.points();
  Frame f;
  f.size = {img.width, img.height};
  if (!pts.empty()) {
    glm::vec2 lo = pts[0], hi = pts[0];
    for (glm::vec2 p : pts) lo = glm::min(lo, p), hi = glm::max(hi, p);
    const glm::vec2 span = glm::max(hi - lo + glm::vec2(level.width), glm::vec2(1.0f));
    const glm::vec2 room = glm::vec2(img.width, img.height) * (1.0f - 2.0f * kMargin);
    f.origin = (lo + hi) * 0.5f;
    f.pixelsPerMetre = std::min(room.x / span.x, room.y / span.y);
    std::vector<glm::vec2> px;
    px.reserve(pts.size());
    for (glm::vec2 p : pts) px.push_back(f.toPixel({p.x, 0.0f, p.y}));
    const float roadPx = std::max(kMinRoadPixels, level.width * f.pixelsPerMetre);
    polyline(img, px, level.closed, roadPx + 2.0f, kEdge);
    polyline(img, px, level.closed, roadPx, kRoad);
    // The start (and a race's finish): the first point of the centre line.
    const glm::vec2 s = f.toPixel({level.centerline[0].x, 0.0f, level.centerline[0].y});
    line(img, s, s, roadPx + 3.0f, kStart);
  }
  if (frame) *frame = f;
  return img;
}

bool MiniMap::make() {
  Engine* e = Engine::current();
  const int n = GameConstants::activeLevel;
  // 21 once level 20 is complete: the map stays as it was, with nothing to load.
  if (!e || n <= 0 || n > static_cast<int>(GameConstants::riderCount.size())) return false;
  std::string why;
  auto data = LevelData::load(e->config().contentDir, n, &why);
  if (!data) {
    Log::error("minimap: " + why);
    failed_ = true;
    return false;
  }
  level_ = n;
  const glm::vec2 area(viewport.z * kReferenceWidth, viewport.w * kReferenceHeight);
  const glm::ivec2 size(std::max(8, static_cast<int>(area.x * kSharpness)),
                        std::max(8, static_cast<int>(area.y * kSharpness)));
  picture_ = std::make_shared<const Image>(bake(*data, size, &frame_));

  if (!map_) {
    // A canvas of its own under every other, as a camera's view would be: the HUD's text stays
    // readable where it meets the map.
    auto canvas = std::make_unique<GameObject>("minimapCanvas");
    canvas->addComponent<Canvas>().sortOrder = -1;
    auto map = std::make_unique<GameObject>("minimapPicture");
    auto& l = map->addComponent<RectLayout>();
    l.anchor = {0.0f, 0.0f};
    l.pivot = {0.0f, 0.0f};
    l.offset = {viewport.x * kReferenceWidth, viewport.y * kReferenceHeight};
    l.size = area;
    map->addComponent<UIImage>();
    map_ = &canvas->addChild(std::move(map));
    // Rivals' markers in a group of their own ahead of the player's, which is drawn over them.
    rivalGroup_ = &map_->addChild(std::make_unique<GameObject>("minimapRivals"));
    player_ = marker(*map_, "minimapPlayer", 12.0f, kPlayer);
    gameObject().addChild(std::move(canvas));
  }
  map_->getComponent<UIImage>()->picture = picture_;
  return true;
}

RectLayout* MiniMap::marker(GameObject& under, const char* name, float size, const glm::vec4& color) {
  auto o = std::make_unique<GameObject>(name);
  auto& l = o->addComponent<RectLayout>();
  l.anchor = {0.0f, 0.0f};
  l.size = {size, size};
  o->addComponent<UIImage>().color = color;
  under.addChild(std::move(o));
  return &l;
}

void MiniMap::place(RectLayout* m, const GameObject* rider) {
  GameObject& o = m->gameObject();
  const bool show = rider && rider->activeInHierarchy() && picture_;
  if (o.activeSelf() != show) o.setActive(show);
  if (!show) return;
  // Picture pixels to the map's reference pixels; markers stay inside the map.
  const glm::vec2 p = frame_.toPixel(rider->transform().position()) / glm::vec2(frame_.size);
  const glm::vec2 area(viewport.z * kReferenceWidth, viewport.w * kReferenceHeight);
  m->offset = glm::clamp(p, glm::vec2(0.0f), glm::vec2(1.0f)) * area;
}

bool MiniMap::playerMarker(glm::vec2* centre) const {
  if (!player_ || !player_->gameObject().activeSelf()) return false;
  if (centre)
    *centre = glm::vec2(viewport.x * kReferenceWidth, viewport.y * kReferenceHeight) + player_->offset;
  return true;
}

void MiniMap::lateUpdate() {
  if (failed_) return;
  // One level per scene: the map is baked for the level in play when it first shows. A
  // completion advances the active level before the complete panel shows, and the map stays
  // on the track that was ridden.
  if (!level_ && !make()) return;
  if (!map_) return;
  const auto& cars = CarController::all();
  while (rivals_.size() < cars.size()) rivals_.push_back(marker(*rivalGroup_, "minimapRival", 9.0f, kRival));
  for (size_t i = 0; i < rivals_.size(); ++i) {
    const CarController* c = i < cars.size() ? cars[i] : nullptr;
    place(rivals_[i].get(), c && c->isActiveAndEnabled() ? &c->gameObject() : nullptr);
  }
  if (!gpm_)
    if (Engine* e = Engine::current()) gpm_ = e->findObjectOfType<GamePlayManager>();
  place(player_.get(), gpm_ ? gpm_->player.get() : nullptr);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(MiniMap, { c.field("viewport", &MiniMap::viewport); })
