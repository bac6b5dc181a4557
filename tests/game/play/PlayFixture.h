#pragma once
// Whole-game tests of a level run in the real "GamePlay" scene: start a level with chosen stored
// keys, act through the scenario runner or the level's own triggers, read the trace.
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/play/Enemy.h"
#include "game/play/GamePlayManager.h"
#include "game/play/Player.h"
#include "game/state/GameConstants.h"
#include "platform/physics/Collider.h"
#include "platform/store/SettingsStore.h"
#include "support/game/GameFixture.h"

namespace tc::test {

class PlayFixture : public GameFixture {
 protected:
  /// A delayed step may land a frame away from its exact time, plus the trace's rounding.
  static constexpr double kFrame = 1.0 / 60.0 + 0.001;
  /// "3" to "GO!!!" in a race without story.
  static constexpr double kGo = 5.1;

  /// Starts `level` with these keys already stored and runs until the level run has started
  /// (the manager's and the loader's scene start ran).
  void start(int level, std::initializer_list<std::pair<const char*, int>> stored = {}, int rider = 1) {
    if (stored.size() == 0) {
      launchLevel(level, rider);
    } else {
      // The keys must be there when the scene starts: store them, then start again in-process.
      launchScene("GamePlay");
      for (auto& [key, value] : stored) app().store().setInt(key, value);
      GameConstants::activeLevel = level;
      GameConstants::activeCharacter = rider;
      engine().loadScene("GamePlay");
      clearTrace();
      frame();
    }
    frame();
    ASSERT_TRUE(gpm().started());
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

  GamePlayManager& gpm() {
    auto* g = engine().findObjectOfType<GamePlayManager>();
    EXPECT_NE(g, nullptr);
    return *g;
  }
  /// The trigger collider of the active level with that tag ("lap", "mid").
  Collider& trigger(const std::string& tag) {
    GameObject* o = engine().findWithTag(tag);
    EXPECT_NE(o, nullptr) << "no active object tagged " << tag;
    return *o->getComponent<Collider>();
  }
  /// The rider leaves the trigger tagged `tag`, as the physics would report it.
  void leave(Component& rider, const std::string& tag) { rider.onTriggerExit(trigger(tag)); }
  /// A full lap from the grid: the first lap-line crossing, the mid trigger, the finish.
  void ride(Component& rider) {
    leave(rider, "lap");
    leave(rider, "mid");
    leave(rider, "lap");
  }
  Player& player() { return *gpm().player->getComponent<Player>(); }
  /// Rival `i` (from 1) of the running level.
  Enemy& rival(int i) {
    GameObject* o = engine().find("rival" + std::to_string(i));
    EXPECT_NE(o, nullptr);
    return *o->getComponent<Enemy>();
  }

  double timeOf(const std::string& kind, const std::string& field, const nlohmann::json& value) const {
    auto l = first(kind, field, value);
    return l.is_null() ? -1.0 : l["t"].get<double>();
  }
  /// First time the object's own active flag became `value`; -1 when it did not.
  double activeAt(const std::string& object, bool value) const {
    for (auto& l : trace())
      if (l["kind"] == "active" && l["object"] == object && l["value"] == value) return l["t"].get<double>();
    return -1.0;
  }
  bool shown(const std::string& name) {
    GameObject* o = object(name);
    return o && o->activeSelf();
  }
  int stored(const std::string& key, int def = -1) { return app().store().getInt(key, def); }

  /// The trace lines of these kinds as short strings in order: "store car1=1", "store_flush",
  /// "log Level Complete", "ad showMREC", "timescale 0", "scene GamePlay 5", "design <id>",
  /// "progression complete 4", "text <object> <text>", "active <object> <value>".
  std::vector<std::string> digest(const std::set<std::string>& kinds) const {
    std::vector<std::string> out;
    for (auto& l : trace()) {
      const std::string k = l["kind"];
      if (!kinds.count(k)) continue;
      if (k == "store")
        out.push_back("store " + l["key"].get<std::string>() + "=" + std::to_string(l["value"].get<int>()));
      else if (k == "store_flush")
        out.push_back(k);
      else if (k == "log")
        out.push_back("log " + l["text"].get<std::string>());
      else if (k == "ad")
        out.push_back("ad " + l["op"].get<std::string>());
      else if (k == "timescale")
        out.push_back("timescale " + l["value"].dump());
      else if (k == "scene")
        out.push_back("scene " + l["name"].get<std::string>() + " " +
                      std::to_string(l["activeLevel"].get<int>()));
      else if (k == "analytics" && l["event"] == "design")
        out.push_back("design " + l["id"].get<std::string>());
      else if (k == "analytics" && l["event"] == "progression")
        out.push_back("progression " + l["status"].get<std::string>() + " " +
                      std::to_string(l["score"].get<int>()));
      else if (k == "text")
        out.push_back("text " + l["object"].get<std::string>() + " " + l["text"].get<std::string>());
      else if (k == "active")
        out.push_back("active " + l["object"].get<std::string>() + " " + l["value"].dump());
    }
    return out;
  }
};

}  // namespace tc::test
