#pragma once
// A small engine with a level's pieces built in code: ground, the player's bike, triggers and
// a stand-in for the running level.
#include <string>

#include "game/state/GameConstants.h"
#include "game/world/FakeLevelRun.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "support/game/GameEngineFixture.h"

namespace tc::test {

class LevelWorldFixture : public GameEngineFixture {
 protected:
  /// A static ground slab whose top is at y = 0.
  GameObject& ground() {
    GameObject& g = at(make("ground"), {0, -0.5f, 0});
    auto& box = g.addComponent<BoxCollider>();
    box.size = {400, 1, 400};
    box.isStatic = true;
    return g;
  }
  /// A static trigger box.
  GameObject& triggerBox(const std::string& name, const std::string& tag, glm::vec3 pos,
                         glm::vec3 size = {4, 3, 4}) {
    GameObject& o = at(make(name, nullptr, tag), pos);
    auto& box = o.addComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = true;
    return o;
  }
  /// The player's bike: a dynamic body tagged "Player" whose box stands on its origin.
  GameObject& bike(glm::vec3 pos, const std::string& tag = "Player") {
    GameObject& b = at(make("PlayerBike", nullptr, tag), pos);
    auto& box = b.addComponent<BoxCollider>();
    box.size = {0.6f, 1.2f, 2.0f};
    box.center = {0, 0.6f, 0};
    auto& rb = b.addComponent<Rigidbody>();
    rb.mass = 200;
    rb.freezeRotation = true;
    return b;
  }
  /// The running level's stand-in, with a display.
  FakeLevelRun& levelRun() {
    auto& run = make("gpm").addComponent<FakeLevelRun>();
    run.hud = &make("mainCanvas");
    return run;
  }
};

}  // namespace tc::test
