// The `warp` scenario action: puts the player's bike, at rest, on a target so that scenarios
// can cross triggers without driving. Targets: tag:TAG, name:NAME (first active match in
// hierarchy order) or start (the active level's start marker).
#include <string>

#include "app/AppModule.h"
#include "game/play/GamePlayManager.h"
#include "game/state/GameConstants.h"
#include "game/world/LevelManager.h"
#include "platform/core/Engine.h"
#include "platform/packages/BikeController.h"
#include "platform/physics/Rigidbody.h"

namespace tc {

namespace {

// Returns the object to warp to, or null with `error` set. The whole word "start" is tested first,
// then the two prefixes.
GameObject* findTarget(Engine& e, const std::string& target, std::string& error) {
  // Gives the text after the prefix, so "tag:Ramp" yields "Ramp". The result is empty both when
  // the prefix is absent and when nothing follows it, so a bare "tag:" ends at the final usage
  // error.
  auto prefixed = [&](const char* p) {
    return target.rfind(p, 0) == 0 ? target.substr(std::string(p).size()) : std::string();
  };
  if (target == "start") {
    auto* lm = e.findObjectOfType<LevelManager>();
    // Levels count from 1 but the vector from 0: level 3 reads index 2. The range test comes first
    // so that the index is valid when the entry itself is checked for null.
    const int n = GameConstants::activeLevel;
    if (!lm || n < 1 || n > static_cast<int>(lm->startingPoints.size()) ||
        !lm->startingPoints[static_cast<size_t>(n - 1)]) {
      error = "no start marker for level " + std::to_string(n);
      return nullptr;
    }
    return lm->startingPoints[static_cast<size_t>(n - 1)].get();
  }
  if (std::string tag = prefixed("tag:"); !tag.empty()) {
    if (GameObject* o = e.findWithTag(tag)) return o;
    error = "no active object tagged '" + tag + "'";
    return nullptr;
  }
  if (std::string name = prefixed("name:"); !name.empty()) {
    if (GameObject* o = e.find(name)) return o;
    error = "no active object named '" + name + "'";
    return nullptr;
  }
  error = "warp target must be tag:TAG, name:NAME or start";
  return nullptr;
}

class WarpModule : public AppModule {
 public:
  bool install(AppContext& ctx, std::string&) override {
    Engine* engine = &ctx.engine;
    // Only the engine pointer is captured; the manager, bike and target are looked up on each
    // call, so the action follows scene changes. Both lookups finish before anything moves, so a
    // failed warp leaves the bike where it was.
    ctx.scenarioHooks.warp = [engine](const std::string& target, std::string& error) {
      auto* gpm = engine->findObjectOfType<GamePlayManager>();
      GameObject* bike = gpm ? gpm->player.get() : nullptr;
      if (!bike) {
        error = "no player's bike in this scene";
        return false;
      }
      GameObject* to = findTarget(*engine, target, error);
      if (!to) return false;
      const glm::vec3 pos = to->transform().position();
      const glm::quat rot = to->transform().rotation();
      if (auto* rb = bike->getComponent<Rigidbody>())
        rb->teleport(pos, rot);
      else {
        bike->transform().setPosition(pos);
        bike->transform().setRotation(rot);
      }
      // Runs after either way of moving the bike, so that it does not carry its earlier motion to
      // the target.
      if (auto* bc = bike->getComponent<BikeController>()) bc->resetMotion();
      return true;
    };
    return true;
  }
};

}  // namespace
}  // namespace tc

using namespace tc;
TC_REGISTER_APP_MODULE(WarpModule)
