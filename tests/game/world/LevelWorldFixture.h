#pragma once
// A small engine with a level's pieces built in code: ground, the player's bike, triggers and
// an (unstarted) gameplay manager, recording log lines and trace lines while it runs.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/play/GamePlayManager.h"
#include "game/state/GameConstants.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace tc::test {

class LevelWorldFixture : public ::testing::Test {
 protected:
  std::unique_ptr<Engine> engine;
  Scene* scene = nullptr;
  std::vector<std::string> logLines;
  std::vector<nlohmann::json> traceLines;

  void SetUp() override {
    GameConstants::reset();
    Random::seed(7);
    engine = std::make_unique<Engine>(EngineConfig{std::string(TC_SOURCE_DIR) + "/content"});
    scene = &engine->activateScene(std::make_unique<Scene>("Test"));
    Log::setSink([this](Log::Level, std::string_view t) { logLines.emplace_back(t); });
    Trace::setWriter([this](const std::string& line) { traceLines.push_back(nlohmann::json::parse(line)); });
  }
  void TearDown() override {
    Trace::setWriter({});
    Log::setSink({});
    engine.reset();
    Time::setTimeScale(1);
    GameConstants::reset();
  }

  GameObject& make(const std::string& name, GameObject* parent = nullptr,
                   const std::string& tag = "Untagged") {
    GameObject& o = scene->createObject(name, parent);
    o.setTag(tag);
    return o;
  }
  GameObject& at(GameObject& o, glm::vec3 p) {
    o.transform().setPosition(p);
    return o;
  }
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
  /// A gameplay manager on an inactive object (never started), with a display and a crash sound.
  GamePlayManager& manager() {
    GameObject& holder = make("gpm");
    holder.setActive(false);
    auto& g = holder.addComponent<GamePlayManager>();
    g.mainCanvas = &make("mainCanvas");
    g.crashSound = &make("crashSound").addComponent<AudioSource>();
    return g;
  }

  void frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) engine->runFrame(dt);
  }
  /// Runs whole frames of `dt` covering `s` seconds of loop time.
  void seconds(double s, double dt = 1.0 / 60) { frames(static_cast<int>(s / dt + 0.5), dt); }
  /// Runs frames until `done` holds or `s` seconds have passed; true when it held.
  template <class F>
  bool runUntil(F done, double s = 10.0) {
    for (int i = 0; i < static_cast<int>(s * 60); ++i) {
      if (done()) return true;
      engine->runFrame(1.0 / 60);
    }
    return done();
  }
  int countLog(const std::string& text) const {
    int n = 0;
    for (auto& l : logLines) n += l == text;
    return n;
  }
  bool logged(const std::string& text) const { return countLog(text) > 0; }
  std::vector<nlohmann::json> lines(const std::string& kind) const {
    std::vector<nlohmann::json> out;
    for (auto& l : traceLines)
      if (l["kind"] == kind) out.push_back(l);
    return out;
  }
};

}  // namespace tc::test
