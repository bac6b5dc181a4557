#pragma once
// A whole-game test harness: a real GameApp (engine, settings store in a fresh temporary data
// directory, modules, content from the source tree) driven frame by frame, with every trace
// line recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "support/TempDir.h"

namespace tc::test {

class GameFixture : public ::testing::Test {
 protected:
  void TearDown() override;

  /// Starts the game with these options (data dir, content dir and headless are filled in).
  /// Fails the test on a non-zero start-up status.
  void launch(Options o = {});
  /// Starts straight in GamePlay with a level and rider.
  void launchLevel(int level, int rider = 1);
  /// Starts in a named scene.
  void launchScene(const std::string& scene);
  /// Runs frames until `seconds` more of loop time have passed (or the game ends).
  void runFor(double seconds);
  /// Runs one frame.
  void frame();
  /// Runs a scenario text from now on (times relative to launch, as in files).
  void script(const std::string& text);

  Engine& engine() { return app_->engine(); }
  GameApp& app() { return *app_; }
  double now() const { return Time::loopTime(); }

  /// Every trace line so far, parsed.
  const std::vector<nlohmann::json>& trace() const { return lines_; }
  /// Lines of one kind, optionally filtered by a field value.
  std::vector<nlohmann::json> lines(const std::string& kind) const;
  std::vector<nlohmann::json> lines(const std::string& kind, const std::string& field,
                                    const nlohmann::json& value) const;
  /// First line of a kind whose field equals value; null json when none.
  nlohmann::json first(const std::string& kind, const std::string& field, const nlohmann::json& value) const;
  /// Log lines' texts, in order.
  std::vector<std::string> logTexts() const;
  bool logged(const std::string& text) const;
  void clearTrace() { lines_.clear(); }

  /// Finds an object by name in the running game (any activity state), or fails the test.
  GameObject* object(const std::string& name);

  std::string dataDir() const { return data_.str(); }

 private:
  TempDir data_;
  std::unique_ptr<GameApp> app_;
  std::vector<nlohmann::json> lines_;
};

/// The first object named `name` below `root` (depth first, any activity state), or null.
GameObject* descendant(GameObject& root, const std::string& name);
/// Degrees between two orientations.
float angleBetween(const glm::quat& a, const glm::quat& b);

}  // namespace tc::test
