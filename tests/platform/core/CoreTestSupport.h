#pragma once
// Small engines with scenes built in code, and a probe component that records what happens.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Ref.h"
#include "platform/core/Time.h"
#include "support/EngineFixture.h"

namespace tc::test {

/// Every callback and operation call of every probe, in order, as "name:event".
std::vector<std::string>& probeLog();

class Probe : public Component {
 public:
  std::string tagName = "p";
  Ref<GameObject> other;  ///< a scene reference, for the loader's tests
  int pings = 0;
  void awake() override { rec("awake"); }
  void onEnable() override { rec("onEnable"); }
  void start() override { rec("start"); }
  void update() override { rec("update"); }
  void lateUpdate() override { rec("lateUpdate"); }
  void fixedUpdate() override { rec("fixedUpdate"); }
  void onDisable() override { rec("onDisable"); }
  void onDestroy() override { rec("onDestroy"); }
  void onApplicationQuit() override { rec("quit"); }
  void ping() {
    ++pings;
    rec("ping");
  }
  void rec(const std::string& what) { probeLog().push_back(tagName + ":" + what); }
};

struct CoreEngine : EngineFixture {
  CoreEngine() : EngineFixture({.content = false}) {}
  void SetUp() override {
    probeLog().clear();
    EngineFixture::SetUp();
  }
  Probe& probe(GameObject& o, const std::string& tag) {
    auto p = std::make_unique<Probe>();
    p->tagName = tag;
    return static_cast<Probe&>(o.addComponent(std::move(p)));
  }
  std::vector<std::string> eventsOf(const std::string& tag) const {
    std::vector<std::string> out;
    for (auto& e : probeLog())
      if (e.rfind(tag + ":", 0) == 0) out.push_back(e.substr(tag.size() + 1));
    return out;
  }
};

}  // namespace tc::test
