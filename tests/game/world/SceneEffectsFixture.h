#pragma once
// A small engine with a scene built in code, for the story scenes' and scene effects'
// components, recording the log lines written while it runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace tc::test {

class SceneEffectsFixture : public ::testing::Test {
 protected:
  std::unique_ptr<Engine> engine;
  Scene* scene = nullptr;
  std::vector<std::string> logLines;

  void SetUp() override {
    engine = std::make_unique<Engine>(EngineConfig{std::string(TC_SOURCE_DIR) + "/content"});
    scene = &engine->activateScene(std::make_unique<Scene>("Test"));
    Log::setSink([this](Log::Level, std::string_view t) { logLines.emplace_back(t); });
  }
  void TearDown() override {
    Log::setSink({});
    engine.reset();
    Time::setTimeScale(1);
  }
  GameObject& make(const std::string& name, GameObject* parent = nullptr) {
    return scene->createObject(name, parent);
  }
  void frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) engine->runFrame(dt);
  }
  /// Runs whole frames of `dt` covering `s` seconds of loop time.
  void seconds(double s, double dt = 1.0 / 60) { frames(static_cast<int>(s / dt + 0.5), dt); }
  int countLog(const std::string& text) const {
    int n = 0;
    for (auto& l : logLines) n += l == text;
    return n;
  }
};

}  // namespace tc::test
