// Scenery of the built-up themes: downtown (by day or at night) and the docks.
#include <cmath>

#include "game/world/levelgen/SceneryKit.h"

namespace tc {

namespace {
constexpr float kHalfPi = 1.5707963f;

// Takes two draws, one for the entry and one for its brightness. The palette must not be empty,
// and the result is not clamped: a channel of 1.0 can come out as 1.08.
glm::vec3 pickColor(SceneryRandom& rng, std::initializer_list<glm::vec3> palette) {
  int i = rng.pick(static_cast<int>(palette.size()));
  glm::vec3 c = palette.begin()[i];
  return c * rng.range(0.9f, 1.08f);
}

void streetLamp(SceneryContext& ctx, glm::vec2 spot, float yaw, int side, float height, glm::vec3 pole,
                glm::vec3 light) {
  ctx.solid.cylinder(SceneryContext::at(spot), 0.12f, height, pole, 6);
  // The arm reaches out over the road's edge; the head hangs under its end.
  float towards = yaw + (side > 0 ? -kHalfPi : kHalfPi);
  glm::vec2 out(std::sin(towards), std::cos(towards));
  glm::vec2 head = spot + out * 1.6f;
  glm::vec2 mid = spot + out * 0.8f;
  // 1.7 m long and centred 0.8 m out, the arm runs from just behind the pole to just past the
  // head's centre.
  ctx.solid.boxAt(SceneryContext::at(mid, height - 0.1f), {0.14f, 0.14f, 1.7f}, towards, 0, pole);
  ctx.glow.box(SceneryContext::at(head, height - 0.35f), {0.5f, 0.22f, 0.7f}, towards, light);
}

/// A block of flats or offices standing back from the road, with bands of windows.
void building(SceneryContext& ctx, glm::vec2 front, float yaw, int side, bool night) {
  SceneryRandom& rng = ctx.rng;
  float width = rng.range(12.0f, 22.0f), depth = rng.range(12.0f, 20.0f);
  float height = night ? rng.range(14.0f, 58.0f) : rng.range(10.0f, 46.0f);
  glm::vec2 r(std::cos(yaw), -std::sin(yaw));
  // `front` is the middle of the wall facing the road, so the centre lies half the depth further
  // out.
  glm::vec2 centre = front + r * (static_cast<float>(side) * depth * 0.5f);
  // The radius is half the footprint's diagonal, which holds at any yaw. It turns away wide,
  // shallow blocks: 22 by 12 m needs 12.5 + 5 m from the edge, but at a setback of 8 m its centre
  // is only 14 m out. Returning here also skips the draws below, which shifts the random sequence
  // for whatever is built next.
  if (!ctx.clear(centre, 0.5f * std::hypot(width, depth), 5.0f)) return;
  glm::vec3 wall = night ? pickColor(rng, {{0.2f, 0.2f, 0.26f}, {0.26f, 0.22f, 0.3f}, {0.18f, 0.22f, 0.28f}})
                         : pickColor(rng, {{0.72f, 0.68f, 0.62f},
                                           {0.55f, 0.5f, 0.58f},
                                           {0.62f, 0.45f, 0.38f},
                                           {0.45f, 0.52f, 0.6f},
                                           {0.8f, 0.78f, 0.72f}});
  ctx.solid.box(SceneryContext::at(centre), {depth, height, width}, yaw, wall);
  glm::vec3 glass = night ? glm::vec3(0.08f, 0.09f, 0.12f) : glm::vec3(0.22f, 0.3f, 0.38f);
  // One band every 3.6 m, stopping 2 m below the roof: a 10 m block gets bands at 3 and 6.6 m.
  for (float y = 3.0f; y + 2.0f < height; y += 3.6f) {
    glm::vec3 band = SceneryContext::at(centre, y);
    // 6 cm larger than the walls on each side, so the band shows all the way round.
    glm::vec3 size{depth + 0.12f, 1.3f, width + 0.12f};
    // By day the chance is not drawn at all, so day and night use up the random sequence
    // differently.
    if (night && rng.chance(0.55f))
      ctx.glow.box(band, size, yaw,
                   pickColor(rng, {{1.0f, 0.86f, 0.5f}, {0.75f, 0.85f, 1.0f}, {1.0f, 0.7f, 0.4f}}));
    else
      ctx.solid.box(band, size, yaw, glass);
  }
  if (rng.chance(0.4f))
    ctx.solid.box(SceneryContext::at(centre, height), {depth * 0.3f, 2.5f, width * 0.3f}, yaw, wall * 0.8f);
  if (night && rng.chance(0.35f)) {
    // A neon sign over the shop front, facing the road.
    glm::vec2 sign = front + r * (static_cast<float>(side) * -0.2f);
    ctx.glow.box(
        SceneryContext::at(sign, rng.range(4.0f, 6.5f)), {0.3f, 1.2f, rng.range(4.0f, 8.0f)}, yaw,
        pickColor(rng, {{1.0f, 0.2f, 0.6f}, {0.2f, 0.9f, 1.0f}, {0.6f, 1.0f, 0.3f}, {1.0f, 0.5f, 0.1f}}));
  }
}

void tower(SceneryContext& ctx, glm::vec2 spot, bool night) {
  SceneryRandom& rng = ctx.rng;
  float w = rng.range(18.0f, 34.0f), h = rng.range(40.0f, 110.0f);
  float yaw = rng.range(0.0f, 3.1f);
  glm::vec3 wall =
      night ? glm::vec3(0.16f, 0.17f, 0.22f) : pickColor(rng, {{0.6f, 0.62f, 0.66f}, {0.5f, 0.55f, 0.62f}});
  ctx.solid.box(SceneryContext::at(spot), {w, h, w}, yaw, wall);
  // Only lit bands are drawn, and only at night; a 40 m tower has five chances of one, from 6 m up
  // to 34 m.
  if (night)
    for (float y = 6.0f; y + 4.0f < h; y += 7.0f)
      if (rng.chance(0.5f))
        ctx.glow.box(SceneryContext::at(spot, y), {w + 0.2f, 1.2f, w + 0.2f}, yaw, {0.9f, 0.8f, 0.55f});
}

void container(SceneryContext& ctx, glm::vec2 spot, float yaw, int stack) {
  glm::vec3 c = pickColor(ctx.rng, {{0.7f, 0.15f, 0.1f},
                                    {0.1f, 0.3f, 0.65f},
                                    {0.15f, 0.5f, 0.25f},
                                    {0.85f, 0.5f, 0.1f},
                                    {0.5f, 0.5f, 0.52f},
                                    {0.1f, 0.5f, 0.55f}});
  for (int k = 0; k < stack; ++k) {
    ctx.solid.box(SceneryContext::at(spot, 2.6f * static_cast<float>(k)), {2.44f, 2.6f, 6.1f}, yaw, c);
    // Picks the colour for the next level up, and is drawn even after the top one, so a stack of
    // three takes four colours.
    c = pickColor(ctx.rng,
                  {{0.7f, 0.15f, 0.1f}, {0.1f, 0.3f, 0.65f}, {0.85f, 0.5f, 0.1f}, {0.5f, 0.5f, 0.52f}});
  }
}

/// A quay crane: four legs, a cabin on top and a boom that points away from the road.
void crane(SceneryContext& ctx, glm::vec2 spot, float yaw, int side) {
  glm::vec3 paint = pickColor(ctx.rng, {{0.9f, 0.7f, 0.1f}, {0.85f, 0.35f, 0.1f}, {0.2f, 0.45f, 0.75f}});
  glm::vec2 f(std::sin(yaw), std::cos(yaw)), r(std::cos(yaw), -std::sin(yaw));
  // The legs stand 10 m apart along the road and 12 m across it, under a deck 13 m across and 14 m
  // along.
  for (float a : {-5.0f, 5.0f})
    for (float b : {-6.0f, 6.0f})
      ctx.solid.box(SceneryContext::at(spot + f * a + r * b), {1.0f, 32.0f, 1.0f}, yaw, paint);
  ctx.solid.box(SceneryContext::at(spot, 32.0f), {13.0f, 3.0f, 14.0f}, yaw, paint);
  // The boom is 52 m long and centred 22 m out, so it runs from 4 m on the road's side of the
  // crane to 48 m on the far side.
  glm::vec2 boom = spot + r * (static_cast<float>(side) * 22.0f);
  ctx.solid.box(SceneryContext::at(boom, 33.0f), {1.6f, 1.6f, 52.0f}, yaw + kHalfPi, paint * 0.9f);
  ctx.solid.box(SceneryContext::at(spot, 35.0f), {4.0f, 3.0f, 4.0f}, yaw, {0.85f, 0.85f, 0.85f});
}
}  // namespace

void buildDowntown(SceneryContext& ctx, bool night) {
  glm::vec3 pole = night ? glm::vec3(0.25f, 0.25f, 0.3f) : glm::vec3(0.35f, 0.37f, 0.4f);
  glm::vec3 light = night ? glm::vec3(1.0f, 0.82f, 0.45f) : glm::vec3(0.95f, 0.93f, 0.85f);
  ctx.alongRoad(36.0f, 3.2f, [&](glm::vec2 p, float yaw, int side) {
    // The spot is already 3.2 m beyond its own stretch's edge, so this mainly rejects lamps where
    // another stretch of the road passes close by.
    if (ctx.clear(p, 0.3f, 2.5f)) streetLamp(ctx, p, yaw, side, 7.5f, pole, light);
  });
  // The setback is drawn once, before the walk, so all the buildings of a level share one front
  // line.
  ctx.alongRoad(20.0f, 8.0f + ctx.rng.range(0.0f, 2.0f), [&](glm::vec2 p, float yaw, int side) {
    if (ctx.rng.chance(0.85f)) building(ctx, p, yaw, side, night);
  });
  // Not affected by `density`, which only thins out alongRoad().
  for (int i = 0; i < 70; ++i) {
    glm::vec2 p = ctx.farSpot(70.0f);
    // After 40 misses farSpot() returns a point at 1e9, which inside() rejects, so a cramped level
    // simply gets fewer towers.
    if (ctx.inside(p)) tower(ctx, p, night);
  }
}

void buildDocks(SceneryContext& ctx) {
  ctx.alongRoad(30.0f, 3.0f, [&](glm::vec2 p, float, int) {
    if (ctx.clear(p, 0.3f, 2.5f))
      ctx.solid.cylinder(SceneryContext::at(p), 0.35f, 0.9f, {0.85f, 0.75f, 0.1f}, 6);
  });
  ctx.alongRoad(9.0f, 7.0f, [&](glm::vec2 p, float yaw, int side) {
    SceneryRandom& rng = ctx.rng;
    if (!rng.chance(0.7f)) return;
    glm::vec2 r(std::cos(yaw), -std::sin(yaw));
    // Rows of containers, one to three rows deep.
    int rows = 1 + rng.pick(3);
    for (int k = 0; k < rows; ++k) {
      // Rows stand 3.2 m apart for containers 2.44 m wide, leaving 0.76 m between them; three rows
      // sit 8.5, 11.7 and 14.9 m beyond the road's edge.
      glm::vec2 spot = p + r * (static_cast<float>(side) * (1.5f + 3.2f * static_cast<float>(k)));
      if (ctx.clear(spot, 3.2f, 4.0f)) container(ctx, spot, yaw, 1 + rng.pick(3));
    }
  });
  // The walk starts half a spacing in, so at full density the first crane stands 130 m along the
  // road. Only the right side gets them.
  ctx.alongRoad(260.0f, 26.0f, [&](glm::vec2 p, float yaw, int side) {
    if (side > 0 && ctx.clear(p, 9.0f, 8.0f)) crane(ctx, p, yaw, side);
  });
  for (int i = 0; i < 40; ++i) {
    // The largest hall here, 60 by 30 m, reaches 33.5 m from its centre, so a gap of 45 m keeps it
    // off the road without a clear() test.
    glm::vec2 p = ctx.farSpot(45.0f);
    if (!ctx.inside(p)) continue;
    float yaw = ctx.rng.range(0.0f, 3.1f);
    glm::vec3 c = pickColor(ctx.rng, {{0.55f, 0.58f, 0.6f}, {0.45f, 0.5f, 0.58f}, {0.6f, 0.5f, 0.42f}});
    float h = ctx.rng.range(8.0f, 16.0f);
    ctx.solid.box(SceneryContext::at(p), {ctx.rng.range(30.0f, 60.0f), h, ctx.rng.range(18.0f, 30.0f)}, yaw,
                  c);
    ctx.solid.box(SceneryContext::at(p, h), {4.0f, 1.0f, 4.0f}, yaw, c * 0.8f);
  }
  // Floodlight masts.
  ctx.alongRoad(140.0f, 4.0f, [&](glm::vec2 p, float yaw, int side) {
    // Masts take the left side only, opposite the cranes.
    if (side < 0 && ctx.clear(p, 0.4f, 3.0f)) {
      ctx.solid.cylinder(SceneryContext::at(p), 0.3f, 18.0f, {0.5f, 0.5f, 0.55f}, 6);
      ctx.glow.box(SceneryContext::at(p, 18.0f), {2.4f, 0.8f, 0.8f}, yaw, {1.0f, 0.95f, 0.8f});
    }
  });
}

// Theme names must match exactly. Night reuses the downtown builder with its own colours and
// lights, and an unknown name gets the highway's scenery.
void buildScenery(SceneryContext& ctx) {
  const std::string& t = ctx.data.theme;
  if (t == "downtown")
    buildDowntown(ctx, false);
  else if (t == "night")
    buildDowntown(ctx, true);
  else if (t == "docks")
    buildDocks(ctx);
  else if (t == "highway")
    buildHighway(ctx);
  else if (t == "snow hills")
    buildSnowHills(ctx);
  else if (t == "desert")
    buildDesert(ctx);
  else
    buildHighway(ctx);
}

}  // namespace tc
