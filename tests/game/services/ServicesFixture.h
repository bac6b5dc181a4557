#pragma once
// Whole-game tests of the services: a real GameApp whose first scene is replaced, before any
// frame runs, by a scene built here around the shipped services prefab.
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "game/services/AdCalls.h"
#include "platform/core/SceneLoader.h"
#include "platform/sdk/AdNetworkOne.h"
#include "platform/sdk/AdNetworkTwo.h"
#include "support/game/GameFixture.h"

namespace tc::test {

class ServicesFixture : public GameFixture {
 protected:
  /// Starts the game with `config` over the default service settings, in a scene holding the
  /// services prefab after `objects`.
  void launchServices(const nlohmann::json& objects = nlohmann::json::array(),
                      const nlohmann::json& config = nlohmann::json::object()) {
    Options o;
    o.scene = "Splash";
    o.seed = 7;
    if (!config.empty()) {
      o.config = dataDir() + "/test-config.json";
      std::ofstream(o.config) << config.dump();
    }
    launch(o);
    showScene(objects, "ServicesTest");
  }

  /// Replaces the active scene with one built from `objects` and the services prefab. The prefab
  /// goes last, as in the menus: its kept objects leave the scene's root list while it wakes.
  void showScene(const nlohmann::json& objects, const std::string& name) {
    nlohmann::json doc = {{"name", name}, {"objects", objects}};
    doc["objects"].push_back({{"prefab", "services"}});
    engine().activateScene(engine().loader().buildFromJson(doc, name, -1, "(test scene)"));
  }

  AdCalls& ads() {
    EXPECT_NE(AdCalls::instance, nullptr);
    return *AdCalls::instance;
  }
  sdk::AdNetworkOne& one() { return *sdk::AdNetworkOne::current(); }
  sdk::AdNetworkTwo& two() { return *sdk::AdNetworkTwo::current(); }

  /// How often a plain or error log line with exactly this text was written.
  int countLog(const std::string& text) const { return static_cast<int>(lines("log", "text", text).size()); }
  /// `adnet` lines of one network and event, optionally of one format.
  std::vector<nlohmann::json> adnet(int network, const std::string& event,
                                    const std::string& format = "") const {
    std::vector<nlohmann::json> out;
    for (const auto& l : lines("adnet", "network", network))
      if (l["event"] == event && (format.empty() || l["format"] == format)) out.push_back(l);
    return out;
  }
  /// Log texts written from now on (clears the recorded trace).
  void mark() { clearTrace(); }
};

}  // namespace tc::test
