#include "game/play/MiniMap.h"

#include <gtest/gtest.h>

#include "game/play/GamePlayManager.h"
#include "game/state/GameConstants.h"
#include "platform/packages/CarController.h"
#include "platform/view/MeshRenderer.h"
#include "support/game/GameFixture.h"

namespace tc::test {
namespace {

glm::vec4 pixel(const Image& img, glm::vec2 at) {
  const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
  const uint8_t* p =
      &img.rgba[(static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4];
  return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

TEST(MiniMapBakeTest, TheWholeRoadShowsNorthUpOverAPlainBackground) {
  // An L: north 400 m, then east 200 m; a ride, so it runs on past both ends.
  LevelData d;
  d.kind = "ride";
  d.width = 14;
  d.centerline = {{0, 0}, {0, 400}, {200, 400}};
  MiniMap::Frame f;
  const Image img = MiniMap::bake(d, {300, 240}, &f);
  ASSERT_EQ(img.width, 300);
  ASSERT_EQ(img.height, 240);
  ASSERT_EQ(img.rgba.size(), 300u * 240u * 4u);

  // North is up, east is right, and every point of the road lies inside the picture.
  const glm::vec2 start = f.toPixel({0, 0, 0}), corner = f.toPixel({0, 0, 400}),
                  end = f.toPixel({200, 0, 400});
  EXPECT_GT(start.y, corner.y);
  EXPECT_NEAR(start.x, corner.x, 0.01f);
  EXPECT_GT(end.x, corner.x);
  for (glm::vec2 p : {f.toPixel({0, 0, -40}), f.toPixel({240, 0, 400})}) {
    EXPECT_GT(p.x, 0.0f);
    EXPECT_LT(p.x, 300.0f);
    EXPECT_GT(p.y, 0.0f);
    EXPECT_LT(p.y, 240.0f);
  }
  // The longer side fills the picture's height but for the margins.
  EXPECT_GT((start.y - corner.y) / 240.0f, 0.6f);

  // On the road: light and opaque; off it: the dim, see-through background.
  const glm::vec4 road = pixel(img, f.toPixel({0, 0, 200})), off = pixel(img, f.toPixel({100, 0, 200}));
  EXPECT_GT(road.r, 0.7f);
  EXPECT_GT(road.a, 0.95f);
  EXPECT_LT(off.r, 0.2f);
  EXPECT_LT(off.a, 0.7f);
  EXPECT_GT(off.a, 0.3f);
  // The start is marked in its own colour.
  const glm::vec4 s = pixel(img, start);
  EXPECT_GT(s.g, s.r + 0.3f);
}

TEST(MiniMapBakeTest, DegenerateLevelsStillGiveAPicture) {
  for (const auto& line : {std::vector<glm::vec2>{}, std::vector<glm::vec2>{{5, 5}, {5, 5}}}) {
    LevelData d;
    d.centerline = line;
    d.closed = true;
    MiniMap::Frame f;
    const Image img = MiniMap::bake(d, {0, -3}, &f);
    EXPECT_FALSE(img.empty());
    EXPECT_EQ(img.rgba.size(), static_cast<size_t>(img.width * img.height * 4));
  }
}

class MiniMapTest : public GameFixture {};

TEST_F(MiniMapTest, MarkersFollowThePlayerAndTheRivalsInARace) {
  Options o;
  o.level = 7;
  o.rider = 1;
  o.autopilot = true;
  launch(o);
  runFor(20.0);
  auto* map = engine().findObjectOfType<MiniMap>();
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->picture(), nullptr);
  EXPECT_FALSE(map->picture()->empty());
  // No second camera draws the level again for it.
  EXPECT_EQ(map->gameObject().getComponent<CameraView>(), nullptr);
  glm::vec2 marker;
  ASSERT_TRUE(map->playerMarker(&marker));
  const auto* gpm = engine().findObjectOfType<GamePlayManager>();
  const glm::vec2 area = glm::vec2(map->viewport.z * 1280.0f, map->viewport.w * 720.0f);
  const glm::vec2 corner = glm::vec2(map->viewport.x * 1280.0f, map->viewport.y * 720.0f);
  const glm::vec2 expected = corner + map->frame().toPixel(gpm->player->transform().position()) /
                                          glm::vec2(map->frame().size) * area;
  EXPECT_NEAR(marker.x, expected.x, 0.5f);
  EXPECT_NEAR(marker.y, expected.y, 0.5f);
  const glm::vec2 before = marker;
  runFor(3.0);
  ASSERT_TRUE(map->playerMarker(&marker));
  EXPECT_GT(glm::distance(marker, before), 1.0f);  // the bike rode on

  // One marker per rival, shown where it rides.
  GameObject* rivals = engine().find("minimapRivals");
  ASSERT_NE(rivals, nullptr);
  size_t shown = 0;
  for (size_t i = 0; i < rivals->childCount(); ++i) shown += rivals->child(i)->activeSelf();
  size_t racing = 0;
  for (const CarController* c : CarController::all()) racing += c->isActiveAndEnabled();
  EXPECT_GT(racing, 0u);
  EXPECT_EQ(shown, racing);
}

TEST_F(MiniMapTest, TheCompletePanelKeepsTheTrackThatWasRidden) {
  Options o;
  o.level = 7;
  o.rider = 1;
  o.autopilot = true;
  launch(o);
  runFor(20.0);
  auto* map = engine().findObjectOfType<MiniMap>();
  ASSERT_NE(map, nullptr);
  const auto before = map->picture();
  ASSERT_NE(before, nullptr);
  const glm::vec2 origin = map->frame().origin;
  // A completion advances the active level before the complete panel shows.
  engine().findObjectOfType<GamePlayManager>()->nextLevel();
  ASSERT_EQ(GameConstants::activeLevel, 8);
  runFor(0.5);
  EXPECT_EQ(map->picture(), before);
  EXPECT_EQ(map->frame().origin, origin);
}

}  // namespace
}  // namespace tc::test
