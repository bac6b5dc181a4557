#pragma once
// Whole-game tests of the menus: start in a scene with chosen stored keys, act through the
// scenario runner as a player would, read the trace.
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/store/SettingsStore.h"
#include "support/game/GameFixture.h"

namespace tc::test {

class FrontendFixture : public GameFixture {
 protected:
  /// One frame at the default 60 Hz plus the trace's millisecond rounding: a move scheduled by
  /// a press may land a frame early or late.
  static constexpr double kFrame = 1.0 / 60.0 + 0.001;

  /// Starts in `scene` with these keys already stored; the trace starts empty, so store lines
  /// seen later are the menus' own.
  void start(const std::string& scene, std::initializer_list<std::pair<const char*, int>> stored = {}) {
    launchScene(scene);
    for (auto& [key, value] : stored) app().store().setInt(key, value);
    clearTrace();
  }

  /// Runs `action` (a scenario action) `delay` seconds from now.
  void act(double delay, const std::string& action) {
    script("at " + std::to_string(now() + delay) + " " + action + "\n");
  }
  /// Runs `action` in the next frame and lets it take effect.
  void actNow(const std::string& action) {
    act(0, action);
    frame();
  }

  /// Loop time of the first trace line of `kind` whose `field` is `value`; -1 when none.
  double timeOf(const std::string& kind, const std::string& field, const nlohmann::json& value) const {
    auto l = first(kind, field, value);
    return l.is_null() ? -1.0 : l["t"].get<double>();
  }
  double sceneTime(const std::string& name) const { return timeOf("scene", "name", name); }
  nlohmann::json sceneLine(const std::string& name) const { return first("scene", "name", name); }

  std::string activeScene() { return engine().activeScene() ? engine().activeScene()->name() : ""; }
  bool shown(const std::string& name) {
    GameObject* o = object(name);
    return o && o->activeSelf();
  }
  int stored(const std::string& key, int def = -1) { return app().store().getInt(key, def); }
  size_t designEvents(const std::string& id) const { return lines("analytics", "id", id).size(); }
};

}  // namespace tc::test
