/*
 * Starts, steps and inspects a whole game inside the test process. launch() builds the app and
 * sends its trace through a writer into lines_, which the query methods search. frame() and
 * runFor() advance the game, and TearDown() takes it apart. Launch before calling script(),
 * object() or runFor(), since they use app_ unchecked.
 */
#include "support/game/GameFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/state/GameConstants.h"
#include "platform/app/Application.h"
#include "platform/core/GameObject.h"

namespace tc::test {

void GameFixture::launch(Options o) {
  Application::resetForTests();
  o.headless = true;
  if (o.dataDir.empty()) o.dataDir = data_.str();
  if (o.contentDir.empty()) o.contentDir = std::string(TC_SOURCE_DIR) + "/content";
  app_ = std::make_unique<GameApp>(o);
  // Set before init() so that start-up lines are recorded too. The writer captures this, which is
  // why TearDown() must remove it.
  Trace::setWriter([this](const std::string& line) { lines_.push_back(nlohmann::json::parse(line)); });
  int status = app_->init();
  // A failed assertion leaves only this function; the calling test carries on unless it checks for
  // fatal failures.
  ASSERT_EQ(status, 0) << "game did not start";
}

void GameFixture::launchLevel(int level, int rider) {
  Options o;
  o.level = level;
  o.rider = rider;
  launch(o);
}

void GameFixture::launchScene(const std::string& scene) {
  Options o;
  o.scene = scene;
  launch(o);
}

void GameFixture::frame() {
  if (app_) app_->step();
}

void GameFixture::runFor(double seconds) {
  double end = Time::loopTime() + seconds;
  int guard = 0;
  // The small tolerance avoids an extra frame when rounding leaves loop time just short of the
  // end. The guard bounds the loop if time stops advancing.
  while (Time::loopTime() + 1e-9 < end && app_->step() && guard++ < 10'000'000) {
  }
}

void GameFixture::script(const std::string& text) {
  std::string err;
  ASSERT_TRUE(app_->scenario().parse(text, "test", err)) << err;
}

void GameFixture::TearDown() {
  // Shut down while the writer is still set, so lines traced during shutdown can still reach
  // lines_.
  if (app_) app_->shutdown();
  app_.reset();
  Trace::setWriter({});
  GameConstants::reset();
  Application::resetForTests();
}

std::vector<nlohmann::json> GameFixture::lines(const std::string& kind) const {
  std::vector<nlohmann::json> out;
  for (auto& l : lines_)
    if (l["kind"] == kind) out.push_back(l);
  return out;
}

std::vector<nlohmann::json> GameFixture::lines(const std::string& kind, const std::string& field,
                                               const nlohmann::json& value) const {
  std::vector<nlohmann::json> out;
  // contains() must come first: operator[] on a const json needs the key to exist.
  for (auto& l : lines_)
    if (l["kind"] == kind && l.contains(field) && l[field] == value) out.push_back(l);
  return out;
}

nlohmann::json GameFixture::first(const std::string& kind, const std::string& field,
                                  const nlohmann::json& value) const {
  for (auto& l : lines_)
    if (l["kind"] == kind && l.contains(field) && l[field] == value) return l;
  return nullptr;
}

std::vector<std::string> GameFixture::logTexts() const {
  std::vector<std::string> out;
  for (auto& l : lines_)
    if (l["kind"] == "log") out.push_back(l["text"].get<std::string>());
  return out;
}

bool GameFixture::logged(const std::string& text) const {
  for (auto& l : lines_)
    if (l["kind"] == "log" && l["text"] == text) return true;
  return false;
}

GameObject* GameFixture::object(const std::string& name) {
  GameObject* found = nullptr;
  auto visit = [&](GameObject& o) {
    if (!found && o.name() == name) found = &o;
  };
  // The active scene is searched first, so its object wins over one of the same name in the
  // persistent scene.
  if (engine().activeScene()) engine().activeScene()->forEach(visit, true);
  if (!found) engine().persistentScene().forEach(visit, true);
  EXPECT_NE(found, nullptr) << "no object named " << name;
  return found;
}

GameObject* descendant(GameObject& root, const std::string& name) {
  for (const auto& c : root.children()) {
    if (c->name() == name) return c.get();
    if (GameObject* f = descendant(*c, name)) return f;
  }
  return nullptr;
}

float angleBetween(const glm::quat& a, const glm::quat& b) {
  // A quaternion and its negative are the same rotation, hence abs. The min keeps rounding from
  // taking acos out of range and yielding NaN. For unit inputs, a dot of 0.7071 gives 2 * 45 = 90
  // degrees.
  return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

}  // namespace tc::test
