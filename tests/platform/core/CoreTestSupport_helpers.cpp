/*
 * Holds the one event log that all probes share and registers Probe for use in scene JSON.
 */
#include "platform/core/CoreTestSupport.h"

namespace tc::test {

std::vector<std::string>& probeLog() {
  static std::vector<std::string> log;
  return log;
}

}  // namespace tc::test

using tc::test::Probe;
TC_REGISTER_COMPONENT(Probe, {
  c.field("tagName", &Probe::tagName);
  c.field("other", &Probe::other);
  c.op("ping", &Probe::ping);
})
