/*
 * Runs an engine inside a gtest fixture and collects what it logs and traces. SetUp resets the
 * global state, builds the engine and optional scene, then installs recorders that append to the
 * fixture's vectors. Tests advance time through frames and query those vectors afterwards.
 */
#include "support/EngineFixture.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"

namespace tc::test {

void EngineFixture::resetProcessState() {
  Trace::setWriter({});
  Log::setSink({});
  Time::setTimeScale(1);
  Random::seed(7);
}

void EngineFixture::SetUp() {
  resetProcessState();
  engine =
      std::make_unique<Engine>(EngineConfig{setup_.content ? std::string(TC_SOURCE_DIR) + "/content" : ""});
  if (setup_.testScene) scene = &engine->activateScene(std::make_unique<Scene>("Test"));
  // Installed after the engine and scene are created, so lines from their construction are not
  // recorded.
  Log::setSink([this](Log::Level, std::string_view t) { logLines.emplace_back(t); });
  Trace::setWriter([this](const std::string& line) { traceLines.push_back(nlohmann::json::parse(line)); });
}

void EngineFixture::TearDown() {
  // The recorders capture `this`, so they are removed first; lines written while the engine shuts
  // down are not collected.
  Trace::setWriter({});
  Log::setSink({});
  engine.reset();
  scene = nullptr;
  resetProcessState();
}

GameObject& EngineFixture::make(const std::string& name, GameObject* parent, const std::string& tag) {
  GameObject& o = scene->createObject(name, parent);
  if (!tag.empty()) o.setTag(tag);
  return o;
}

GameObject& EngineFixture::at(GameObject& o, glm::vec3 p) {
  o.transform().setPosition(p);
  return o;
}

void EngineFixture::frames(int n, double dt) {
  for (int i = 0; i < n; ++i) engine->runFrame(dt);
}

int EngineFixture::countLog(const std::string& text) const {
  int n = 0;
  // Matches whole lines, not substrings; each match adds 1.
  for (auto& l : logLines) n += l == text;
  return n;
}

std::vector<nlohmann::json> EngineFixture::lines(const std::string& kind) const {
  std::vector<nlohmann::json> out;
  for (auto& l : traceLines)
    if (l["kind"] == kind) out.push_back(l);
  return out;
}

}  // namespace tc::test
