#include "platform/core/CoreTestSupport.h"
#include "platform/physics/Collider.h"

namespace tc::test {

std::vector<std::string>& probeLog() {
  static std::vector<std::string> log;
  return log;
}

void Probe::onTriggerEnter(Collider& c) {
  rec("enter " + c.gameObject().name());
}
void Probe::onTriggerExit(Collider& c) {
  rec("exit " + c.gameObject().name());
}

}  // namespace tc::test

using tc::test::Probe;
TC_REGISTER_COMPONENT(Probe, {
  c.field("tagName", &Probe::tagName);
  c.op("ping", &Probe::ping);
})
