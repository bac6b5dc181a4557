#pragma once
#include <string>

namespace tc {

class Environment;

/// The sky, sun and fog of each scenery theme and what each weather does to them. The sky's
/// horizon colour is always the fog's.
struct SceneLooks {
  /// Sets the whole environment for a theme (downtown, docks, highway, snow hills, desert, night);
  /// an unknown theme gets the downtown look.
  static void applyTheme(Environment& env, const std::string& theme);
  /// Changes the current look for a weather: rain darkens and closes the fog in, fog closes it in
  /// hard, snow whitens it, night darkens everything; clear (or unknown) changes nothing.
  static void applyWeather(Environment& env, const std::string& weather);
};

}  // namespace tc
