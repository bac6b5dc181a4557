/*
 * Fills in an Environment's sky, sun and fog from a table of theme looks, then bends the result
 * towards a weather. applyTheme() overwrites its fields outright and applyWeather() mostly scales
 * or blends what it finds, so the theme has to come first, and applying a weather twice compounds
 * it. Both finish with the horizon colour equal to the fog colour.
 */
#include "game/world/levelgen/SceneLooks.h"

#include "platform/view/MeshRenderer.h"

namespace tc {

namespace {
// The table rows fill these fields by position, and four of them share a type, so swapped colours
// would still compile.
struct Look {
  const char* theme;
  glm::vec3 skyTop, fog, sun, ambient;
  float fogStart, fogEnd;
};

// Low sun from the side in the day themes; a cold moon at night.
constexpr Look kLooks[] = {
    {"downtown",
     {0.25f, 0.45f, 0.8f},
     {0.72f, 0.78f, 0.86f},
     {1.0f, 0.96f, 0.9f},
     {0.36f, 0.38f, 0.45f},
     120.0f,
     620.0f},
    {"docks",
     {0.3f, 0.45f, 0.7f},
     {0.66f, 0.72f, 0.78f},
     {0.95f, 0.93f, 0.88f},
     {0.36f, 0.4f, 0.46f},
     100.0f,
     560.0f},
    {"highway",
     {0.22f, 0.48f, 0.88f},
     {0.75f, 0.83f, 0.92f},
     {1.0f, 0.97f, 0.9f},
     {0.38f, 0.4f, 0.44f},
     160.0f,
     760.0f},
    {"snow hills",
     {0.45f, 0.6f, 0.82f},
     {0.85f, 0.88f, 0.93f},
     {1.0f, 0.98f, 0.95f},
     {0.45f, 0.47f, 0.52f},
     110.0f,
     520.0f},
    {"desert",
     {0.3f, 0.52f, 0.85f},
     {0.92f, 0.82f, 0.66f},
     {1.0f, 0.92f, 0.78f},
     {0.42f, 0.38f, 0.34f},
     140.0f,
     700.0f},
    {"night",
     {0.02f, 0.03f, 0.09f},
     {0.06f, 0.06f, 0.13f},
     {0.3f, 0.33f, 0.5f},
     {0.16f, 0.16f, 0.24f},
     60.0f,
     380.0f},
};
}  // namespace

void SceneLooks::applyTheme(Environment& env, const std::string& theme) {
  // The first row is the fallback for unknown names, so downtown must stay at the top of the
  // table.
  const Look* look = &kLooks[0];
  for (const Look& l : kLooks)
    if (theme == l.theme) look = &l;
  env.skyTop = look->skyTop;
  // The horizon is the fog's colour, so what the fog hides can go undrawn without a seam.
  env.skyBottom = look->fog;
  env.fogColor = look->fog;
  env.sunColor = look->sun;
  env.ambient = look->ambient;
  env.fogStart = look->fogStart;
  env.fogEnd = look->fogEnd;
  // Shared by all themes; the vector is about 1.15 long, not unit length.
  env.sunDirection = {-0.45f, -1.0f, -0.35f};
}

void SceneLooks::applyWeather(Environment& env, const std::string& weather) {
  if (weather == "rain") {
    const glm::vec3 grey{0.42f, 0.45f, 0.5f};
    env.skyTop = glm::mix(env.skyTop, grey * 0.8f, 0.8f);
    env.fogColor = glm::mix(env.fogColor, grey, 0.8f);
    env.sunColor *= 0.6f;
    // Downtown's fog range of 120 to 620 m becomes 42 to 341 m in rain.
    env.fogStart *= 0.35f;
    env.fogEnd *= 0.55f;
  } else if (weather == "fog") {
    const glm::vec3 mist{0.7f, 0.72f, 0.74f};
    env.skyTop = glm::mix(env.skyTop, mist, 0.85f);
    env.fogColor = glm::mix(env.fogColor, mist, 0.9f);
    env.sunColor *= 0.75f;
    // Fixed distances, so fog is equally thick in each theme, unlike rain and snow, which scale
    // the theme's own range.
    env.fogStart = 8.0f;
    env.fogEnd = 150.0f;
  } else if (weather == "snow") {
    const glm::vec3 white{0.85f, 0.87f, 0.92f};
    env.skyTop = glm::mix(env.skyTop, white * 0.85f, 0.7f);
    env.fogColor = glm::mix(env.fogColor, white, 0.85f);
    env.fogStart *= 0.3f;
    env.fogEnd *= 0.5f;
  } else if (weather == "night") {
    // Night replaces everything applyTheme() set except the sun's direction, so the themes look
    // alike under it.
    env.skyTop = {0.02f, 0.03f, 0.08f};
    env.fogColor = {0.05f, 0.05f, 0.11f};
    env.sunColor = {0.28f, 0.3f, 0.45f};
    env.ambient = {0.15f, 0.15f, 0.22f};
    env.fogStart = 50.0f;
    env.fogEnd = 360.0f;
  }
  env.skyBottom = env.fogColor;
}

}  // namespace tc
