// An analytics upload body as the collector receives it from anyone: decoding never crashes,
// takes a batch only within the limits, and what it takes survives the trip back through the
// game's encoder unchanged (the stored copy of an event is the event).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/wire/AnalyticsWire.h"

namespace wire = tc::sdk::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const wire::DecodedBatch d = wire::decodeBatch(body);
  if (d.error != wire::DecodeError::None) {
    if (!d.events.empty() || d.problem.empty()) std::abort();
    return 0;
  }
  if (d.events.empty() || d.events.size() > wire::kMaxBatchEvents) std::abort();
  for (const auto& e : d.events) {
    if (e.event.id.empty() || e.event.id.size() > wire::kMaxIdBytes) std::abort();
    // The stored JSON decodes to the same event; so does the game's own encoding of it.
    for (const std::string& again : {e.json, wire::encodeEvent(e.event)}) {
      const auto back = wire::decodeBatch("[" + again + "]");
      if (back.error != wire::DecodeError::None || back.events.size() != 1) std::abort();
      const auto& b = back.events[0].event;
      if (b.id != e.event.id || b.category != e.event.category || b.eventId != e.event.eventId ||
          b.score != e.event.score || b.placement != e.event.placement || b.length != e.event.length)
        std::abort();
    }
  }
  // The signature check takes any header value.
  if (wire::signatureMatches("k", body, body)) std::abort();
  return 0;
}
