#pragma once
// A small engine with a scene built in code, recording the log and trace lines written while it
// runs. Every test starts and ends with the process-wide state at its defaults
// (resetProcessState). It knows the engine only: a game's fixture adds the game's own state.
#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace tc::test {

class EngineFixture : public ::testing::Test {
 protected:
  struct Setup {
    bool content = true;    ///< load assets from the source tree's content/ (else none)
    bool testScene = true;  ///< start with an empty active scene "Test" (else none: tests make their own)
  };
  EngineFixture() = default;
  explicit EngineFixture(Setup setup) : setup_(setup) {}

  std::unique_ptr<Engine> engine;
  Scene* scene = nullptr;
  std::vector<std::string> logLines;
  std::vector<nlohmann::json> traceLines;

  void SetUp() override;
  void TearDown() override;
  /// Puts the process-wide state back to its defaults, before the engine starts and after it is
  /// gone: the trace writer, the log sink, the time scale and the random seed (7). Fixtures of
  /// higher layers add theirs and call this.
  virtual void resetProcessState();

  GameObject& make(const std::string& name, GameObject* parent = nullptr, const std::string& tag = "");
  GameObject& at(GameObject& o, glm::vec3 p);

  void frames(int n, double dt = 1.0 / 60);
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

  int countLog(const std::string& text) const;
  bool logged(const std::string& text) const { return countLog(text) > 0; }
  /// Trace lines of one kind, in order.
  std::vector<nlohmann::json> lines(const std::string& kind) const;

 private:
  Setup setup_;
};

}  // namespace tc::test
