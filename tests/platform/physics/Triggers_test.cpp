/*
 * Runs whole engine frames over overlapping colliders and checks which trigger enter and exit
 * events reach which objects. Probe components append each event they receive to one process-wide
 * log, tagged with the probe's name. A test builds its scene, attaches probes, steps the engine,
 * then filters the log by tag and counts exact strings. The log outlives a single test, so the
 * fixture empties it before each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "support/EngineFixture.h"

namespace tc::test {
namespace {

/// Every trigger event of every probe, in order, as "name:enter other" or "name:exit other".
std::vector<std::string>& triggerLog() {
  static std::vector<std::string> log;
  return log;
}

class TriggerProbe : public Component {
 public:
  std::string tagName;
  void onTriggerEnter(Collider& c) override {
    // The name is that of the object holding the other collider, so a compound body's part is
    // logged as "front", not "bike".
    triggerLog().push_back(tagName + ":enter " + c.gameObject().name());
  }
  void onTriggerExit(Collider& c) override {
    triggerLog().push_back(tagName + ":exit " + c.gameObject().name());
  }
};

class Triggers : public EngineFixture {
 protected:
  Triggers() : EngineFixture({.content = false}) {}
  void SetUp() override {
    triggerLog().clear();
    EngineFixture::SetUp();
  }
  // Tag a probe before running frames: the tag is read when an event arrives, not when the log is
  // filtered.
  void probe(GameObject& o, const std::string& tag) { o.addComponent<TriggerProbe>().tagName = tag; }
  /// The events one probe heard, without its name.
  static std::vector<std::string> eventsOf(const std::string& tag) {
    std::vector<std::string> out;
    // Matching at position 0 with the colon included keeps tag "gate" from also picking up a probe
    // called "gate2"; "gate:enter bike" comes back as "enter bike".
    for (auto& e : triggerLog())
      if (e.rfind(tag + ":", 0) == 0) out.push_back(e.substr(tag.size() + 1));
    return out;
  }
};

int count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

}  // namespace

TEST_F(Triggers, OneEnterAndOneExitPerPairDeliveredToBothSides) {
  GameObject& gate = make("gate");
  gate.addComponent<BoxCollider>().isTrigger = true;
  probe(gate, "gate");
  GameObject& bike = make("bike");
  bike.transform().localPosition = {-5, 0, 0};
  auto& rb = bike.addComponent<Rigidbody>();
  rb.isKinematic = true;
  bike.addComponent<BoxCollider>();
  probe(bike, "bike");
  for (int i = 0; i < 100; ++i) {  // 10 m at 0.1 m a step, through the 1 m gate
    bike.transform().localPosition.x += 0.1f;
    engine->runFrame(0.02);
  }
  auto g = eventsOf("gate");
  auto b = eventsOf("bike");
  // Exact counts matter: the pair overlaps for many frames, so an enter repeated per frame would
  // fail here.
  EXPECT_EQ(count(g, "enter bike"), 1);
  EXPECT_EQ(count(g, "exit bike"), 1);
  EXPECT_EQ(count(b, "enter gate"), 1);
  EXPECT_EQ(count(b, "exit gate"), 1);
}

TEST_F(Triggers, CompoundBodyReportsPerColliderAndToTheBodyObject) {
  GameObject& gate = make("gate");
  gate.addComponent<BoxCollider>().isTrigger = true;
  probe(gate, "gate");
  GameObject& bike = make("bike");
  bike.transform().localPosition = {-5, 0, 0};
  bike.addComponent<Rigidbody>().isKinematic = true;
  probe(bike, "bike");
  GameObject& front = make("front", &bike);
  front.transform().localPosition = {0.5f, 0, 0};
  front.addComponent<BoxCollider>().size = {0.4f, 0.4f, 0.4f};
  probe(front, "front");
  GameObject& rear = make("rear", &bike);
  rear.transform().localPosition = {-0.5f, 0, 0};
  rear.addComponent<BoxCollider>().size = {0.4f, 0.4f, 0.4f};
  // The parts sit 1 m apart, so around x = 0 both are inside the gate at once; tracking by body
  // would merge them into one enter.
  for (int i = 0; i < 100; ++i) {
    bike.transform().localPosition.x += 0.1f;
    engine->runFrame(0.02);
  }
  auto g = eventsOf("gate");
  EXPECT_EQ(count(g, "enter front"), 1);
  EXPECT_EQ(count(g, "enter rear"), 1);
  EXPECT_EQ(count(g, "exit front"), 1);
  EXPECT_EQ(count(g, "exit rear"), 1);
  // The child's own components and the body's object both hear about the child's contact.
  EXPECT_EQ(count(eventsOf("front"), "enter gate"), 1);
  // One enter for front and one for rear, though the bike object has no collider itself.
  EXPECT_EQ(count(eventsOf("bike"), "enter gate"), 2);
}

TEST_F(Triggers, DeactivatingAnOverlappingColliderEndsThePairOnce) {
  GameObject& gate = make("gate");
  gate.addComponent<BoxCollider>().isTrigger = true;
  probe(gate, "gate");
  GameObject& box = make("box");
  box.addComponent<BoxCollider>();
  box.addComponent<Rigidbody>().isKinematic = true;
  frames(5, 0.02);
  box.setActive(false);
  frames(5, 0.02);
  box.setActive(true);
  frames(5, 0.02);
  auto g = eventsOf("gate");
  // Both objects stay at the same place, so the second enter comes from reactivation alone, not
  // from movement.
  EXPECT_EQ(count(g, "enter box"), 2);
  EXPECT_EQ(count(g, "exit box"), 0);  // the disabled side is gone: no event to a dead pair
}

}  // namespace tc::test
