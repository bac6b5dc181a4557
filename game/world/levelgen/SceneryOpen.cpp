// Scenery of the open-country themes: highway, snow hills and desert.
#include <cmath>

#include "game/world/levelgen/SceneryKit.h"

namespace tc {

namespace {
constexpr float kHalfPi = 1.5707963f;

void broadleaf(SceneryContext& ctx, glm::vec2 p) {
  SceneryRandom& rng = ctx.rng;
  float h = rng.range(3.0f, 6.0f), crown = rng.range(1.8f, 3.2f);
  ctx.solid.cylinder(SceneryContext::at(p), 0.25f, h, {0.4f, 0.28f, 0.18f}, 6);
  glm::vec3 leaf = glm::vec3(0.2f, 0.45f, 0.18f) * rng.range(0.8f, 1.2f);
  // The crown hangs below the trunk's top to hide the joint: a 4 m trunk with a crown of 2 puts
  // its underside at 3.4 m.
  ctx.solid.blob(SceneryContext::at(p, h + crown * 0.6f), {crown, crown * 0.9f, crown}, rng.range(0.0f, 3.0f),
                 leaf);
}

// All parts scale with `h`. At 10 m the trunk ends at 2.5, the lower cone spans 2 to 7 and the
// upper one 4.5 to 9, each overlapping the part beneath.
void pine(SceneryContext& ctx, glm::vec2 p, bool snowy) {
  SceneryRandom& rng = ctx.rng;
  float h = rng.range(6.0f, 13.0f), r = h * 0.28f;
  glm::vec3 needles = glm::vec3(0.1f, 0.3f, 0.18f) * rng.range(0.8f, 1.15f);
  ctx.solid.cylinder(SceneryContext::at(p), 0.22f, h * 0.25f, {0.35f, 0.24f, 0.16f}, 6);
  ctx.solid.cone(SceneryContext::at(p, h * 0.2f), r, h * 0.5f, needles, 7);
  ctx.solid.cone(SceneryContext::at(p, h * 0.45f), r * 0.75f, h * 0.45f, needles, 7);
  // At its base the cap is wider than the cone under it (1.26 m against 0.93 m for a 10 m tree),
  // so the snow covers the needles. It also adds the last tenth of the height.
  if (snowy) ctx.solid.cone(SceneryContext::at(p, h * 0.7f), r * 0.45f, h * 0.3f, {0.93f, 0.95f, 0.98f}, 7);
}

/// A sign gantry over the road: a post beyond each edge and a beam with a board.
void gantry(SceneryContext& ctx, float s) {
  glm::vec2 p = ctx.road.pointAt(s), d = ctx.road.directionAt(s), r = TrackPath::rightOf(d);
  float yaw = TrackPath::yawOf(d), span = ctx.halfWidth + 3.2f;
  glm::vec3 steel{0.55f, 0.57f, 0.6f};
  for (float side : {-1.0f, 1.0f})
    ctx.solid.box(SceneryContext::at(p + r * (side * span)), {0.5f, 7.6f, 0.5f}, yaw, steel);
  ctx.solid.box(SceneryContext::at(p, 7.0f), {2.0f * span + 0.5f, 0.6f, 0.6f}, yaw, steel);
  // The board spans 4.9 to 7.1 m, so its top edge overlaps the beam by 0.1 m. Its centre is
  // shifted to the right half of the road.
  ctx.solid.box(SceneryContext::at(p + r * (ctx.halfWidth * 0.4f), 4.9f), {6.0f, 2.2f, 0.2f}, yaw,
                {0.1f, 0.42f, 0.22f});
  // 2 cm deeper than the board, so the lettering strip shows on both faces.
  ctx.glow.box(SceneryContext::at(p + r * (ctx.halfWidth * 0.4f), 5.7f), {4.2f, 0.25f, 0.22f}, yaw,
               {0.95f, 0.95f, 0.95f});
}

void billboard(SceneryContext& ctx, glm::vec2 p, float yaw) {
  glm::vec3 post{0.4f, 0.4f, 0.42f};
  glm::vec2 f(std::sin(yaw), std::cos(yaw));
  // The posts and the panel's long side follow the road's direction, so the panel faces across the
  // road.
  for (float a : {-3.0f, 3.0f}) ctx.solid.box(SceneryContext::at(p + f * a), {0.35f, 6.0f, 0.35f}, yaw, post);
  static const glm::vec3 boards[] = {
      {0.9f, 0.3f, 0.15f}, {0.15f, 0.45f, 0.85f}, {0.95f, 0.8f, 0.2f}, {0.6f, 0.2f, 0.6f}};
  // The argument of pick() must match the number of entries in `boards`.
  ctx.solid.box(SceneryContext::at(p, 6.0f), {0.3f, 4.0f, 9.0f}, yaw, boards[ctx.rng.pick(4)]);
}

// `count` is an upper limit, since spots that farSpot() fails to find are dropped.
void hills(SceneryContext& ctx, int count, glm::vec3 color, float minGap, bool cones) {
  for (int i = 0; i < count; ++i) {
    glm::vec2 p = ctx.farSpot(minGap);
    if (!ctx.inside(p)) continue;
    // farSpot() measured from the centre only, and the radius can exceed that gap. A cone 115 m
    // beyond the edge with a radius of 110 fails the 12 m margin below and is cut to 101.
    float r = ctx.rng.range(40.0f, 120.0f), h = ctx.rng.range(15.0f, 55.0f);
    // Keep the whole hill off the road.
    if (!ctx.clear(p, r, 12.0f)) r = std::max(10.0f, ctx.road.distanceTo(p) - ctx.halfWidth - 14.0f);
    glm::vec3 c = color * ctx.rng.range(0.9f, 1.05f);
    // Both shapes start below ground level so that no rim shows: a cone begins at -2 m, and a
    // blob's centre is sunk by a quarter of `h`, leaving its top at 0.75 h.
    if (cones)
      ctx.solid.cone(SceneryContext::at(p, -2.0f), r, h * 1.4f, c, 10);
    else
      ctx.solid.blob(SceneryContext::at(p, -h * 0.25f), {r, h, r * ctx.rng.range(0.7f, 1.2f)},
                     ctx.rng.range(0.0f, 3.0f), c);
  }
}
}  // namespace

void buildHighway(SceneryContext& ctx) {
  ctx.alongRoad(48.0f, 3.0f, [&](glm::vec2 p, float yaw, int side) {
    if (!ctx.clear(p, 0.3f, 2.5f)) return;
    ctx.solid.cylinder(SceneryContext::at(p), 0.14f, 9.0f, {0.5f, 0.52f, 0.55f}, 6);
    float towards = yaw + (side > 0 ? -kHalfPi : kHalfPi);
    glm::vec2 out(std::sin(towards), std::cos(towards));
    ctx.glow.box(SceneryContext::at(p + out * 1.4f, 8.8f), {0.4f, 0.2f, 1.2f}, towards, {1.0f, 0.9f, 0.7f});
  });
  // Placed by distance alone, whatever the density, and kept out of the last 100 m: a 1000 m road
  // gets one at 300, a 1100 m road a second at 950.
  for (float s = 300.0f; s < ctx.road.length() - 100.0f; s += 650.0f) gantry(ctx, s);
  ctx.alongRoad(14.0f, 10.0f, [&](glm::vec2 p, float yaw, int side) {
    SceneryRandom& rng = ctx.rng;
    glm::vec2 r(std::cos(yaw), -std::sin(yaw));
    // The offset is drawn before the chance, so it uses up a draw even where no tree grows.
    // Offsets under 1 m fail the clearance of 3 + 8 m, as the walk's own setback is 10 m.
    glm::vec2 spot = p + r * (static_cast<float>(side) * rng.range(0.0f, 40.0f));
    if (rng.chance(0.55f) && ctx.clear(spot, 3.0f, 8.0f)) broadleaf(ctx, spot);
  });
  ctx.alongRoad(220.0f, 16.0f, [&](glm::vec2 p, float yaw, int side) {
    // Left side only, the first one 110 m along at full density.
    if (side < 0 && ctx.clear(p, 5.0f, 10.0f)) billboard(ctx, p, yaw);
  });
  hills(ctx, 26, {0.32f, 0.5f, 0.26f}, 120.0f, false);
}

void buildSnowHills(SceneryContext& ctx) {
  ctx.alongRoad(11.0f, 2.6f, [&](glm::vec2 p, float yaw, int) {
    SceneryRandom& rng = ctx.rng;
    if (ctx.clear(p, 0.5f, 1.5f))
      ctx.solid.blob(SceneryContext::at(p, 0.2f),
                     {rng.range(1.6f, 2.6f), rng.range(0.6f, 1.2f), rng.range(3.0f, 5.0f)}, yaw,
                     {0.92f, 0.94f, 0.98f});
  });
  ctx.alongRoad(9.0f, 9.0f, [&](glm::vec2 p, float yaw, int side) {
    SceneryRandom& rng = ctx.rng;
    glm::vec2 r(std::cos(yaw), -std::sin(yaw));
    // Two independent tries per spot, each with its own distance, give a scattered forest 9 to 64
    // m deep instead of a row.
    for (int k = 0; k < 2; ++k) {
      glm::vec2 spot = p + r * (static_cast<float>(side) * rng.range(0.0f, 55.0f));
      if (rng.chance(0.6f) && ctx.clear(spot, 2.5f, 6.0f)) pine(ctx, spot, true);
    }
  });
  ctx.alongRoad(300.0f, 24.0f, [&](glm::vec2 p, float yaw, int) {
    if (!ctx.clear(p, 7.0f, 10.0f)) return;
    ctx.solid.box(SceneryContext::at(p), {7.0f, 3.2f, 9.0f}, yaw, {0.45f, 0.3f, 0.2f});
    ctx.solid.boxAt(SceneryContext::at(p, 3.6f), {8.0f, 0.4f, 10.0f}, yaw, 0.0f, {0.93f, 0.95f, 0.98f});
    // 0.1 m wider than the cabin, so one box lights windows on both walls that run along the road.
    ctx.glow.box(SceneryContext::at(p, 1.2f), {7.1f, 1.0f, 1.2f}, yaw, {1.0f, 0.8f, 0.45f});
  });
  hills(ctx, 24, {0.9f, 0.93f, 0.97f}, 110.0f, true);
}

void buildDesert(SceneryContext& ctx) {
  ctx.alongRoad(26.0f, 8.0f, [&](glm::vec2 p, float yaw, int side) {
    SceneryRandom& rng = ctx.rng;
    glm::vec2 r(std::cos(yaw), -std::sin(yaw));
    glm::vec2 spot = p + r * (static_cast<float>(side) * rng.range(0.0f, 30.0f));
    if (!ctx.clear(spot, 2.0f, 5.0f)) return;
    // Of the clear spots 45% get a cactus, 33% a boulder (60% of the rest) and 22% stay bare.
    if (rng.chance(0.45f)) {
      // A cactus with an arm or two.
      glm::vec3 green{0.25f, 0.48f, 0.25f};
      float h = rng.range(2.5f, 5.0f);
      ctx.solid.cylinder(SceneryContext::at(spot), 0.35f, h, green, 7);
      for (float arm : {-1.0f, 1.0f}) {
        // Each side rolls separately: 36% of cacti have two arms, 48% one and 16% none.
        if (!rng.chance(0.6f)) continue;
        glm::vec2 a = spot + r * (arm * 0.8f);
        ctx.solid.cylinder(SceneryContext::at(a, h * 0.4f), 0.22f, h * 0.35f, green, 6);
        // The elbow runs from the trunk's axis to the arm's, 0.8 m out, and starts just under the
        // arm's foot.
        ctx.solid.box(SceneryContext::at(spot + r * (arm * 0.4f), h * 0.38f), {0.8f, 0.3f, 0.3f}, yaw, green);
      }
    } else if (rng.chance(0.6f)) {
      float size = rng.range(1.0f, 4.0f);
      // The centre sits lower than half the height, so an untilted boulder is sunk by 5% of its
      // size.
      ctx.solid.boxAt(SceneryContext::at(spot, size * 0.3f), {size, size * 0.7f, size * 1.2f},
                      rng.range(0.0f, 3.0f), rng.range(-0.3f, 0.3f), {0.62f, 0.4f, 0.28f});
    }
  });
  ctx.alongRoad(60.0f, 24.0f, [&](glm::vec2 p, float yaw, int) {
    SceneryRandom& rng = ctx.rng;
    float r = rng.range(8.0f, 22.0f);
    // Spots lie at most 24 m beyond the edge and 14 m must stay free, so only radii under 10 m
    // pass, about one draw in seven.
    if (ctx.clear(p, r, 14.0f))
      ctx.solid.blob(SceneryContext::at(p, -1.0f), {r, rng.range(3.0f, 7.0f), r * 1.6f}, yaw,
                     {0.86f, 0.72f, 0.48f});
  });
  for (int i = 0; i < 20; ++i) {
    glm::vec2 p = ctx.farSpot(130.0f);
    if (!ctx.inside(p)) continue;
    float r = ctx.rng.range(30.0f, 70.0f), h = ctx.rng.range(25.0f, 60.0f);
    // The road is already far enough away here (70 + 20 m against 130), so this test matters for
    // the kept-out spots, where farSpot() allowed for a radius of only 30 m.
    if (!ctx.clear(p, r, 20.0f)) continue;
    ctx.solid.cylinder(SceneryContext::at(p), r, h,
                       glm::vec3(0.7f, 0.38f, 0.25f) * ctx.rng.range(0.85f, 1.05f), 9);
    // A thinner, paler slab on the flat top, at 0.8 of the radius, gives the rock a stepped
    // outline.
    ctx.solid.cylinder(SceneryContext::at(p, h), r * 0.8f, 3.0f, {0.78f, 0.5f, 0.32f}, 9);
  }
  hills(ctx, 18, {0.85f, 0.7f, 0.47f}, 90.0f, false);
}

}  // namespace tc
