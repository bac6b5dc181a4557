/*
 * Sends trace events as single-line JSON objects to one process-wide writer, and does nothing
 * while none is set. The typed helpers test for a writer before building any fields, then pass
 * through emit, which stamps the time and frame.
 */
#include "platform/core/Trace.h"

#include <cmath>
#include <cstdio>

#include "platform/core/Time.h"

namespace tc {
namespace {
Trace::Writer& writer() {
  static Trace::Writer w;
  return w;
}
}  // namespace

void Trace::setWriter(Writer w) {
  writer() = std::move(w);
}
bool Trace::enabled() {
  return static_cast<bool>(writer());
}

void Trace::emit(std::string_view kind, nlohmann::ordered_json fields) {
  if (!writer()) return;
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  // Loop time with 3 decimals, written as a number.
  double t = std::round(Time::loopTime() * 1000.0) / 1000.0;
  line["t"] = t;
  line["frame"] = Time::frameCount();
  line["kind"] = kind;
  // Fields follow the stamp in the caller's order; one named "t", "frame" or "kind" would
  // overwrite it.
  for (auto& [k, v] : fields.items()) line[k] = v;
  // Invalid UTF-8 becomes the replacement character; the default handler would throw.
  writer()(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void Trace::log(std::string_view level, std::string_view text) {
  if (!enabled()) return;
  emit("log", {{"level", level}, {"text", text}});
}
void Trace::active(std::string_view object, bool value) {
  if (!enabled()) return;
  emit("active", {{"object", object}, {"value", value}});
}
void Trace::text(std::string_view object, std::string_view text) {
  if (!enabled()) return;
  emit("text", {{"object", object}, {"text", text}});
}
void Trace::sound(std::string_view object) {
  if (!enabled()) return;
  emit("sound", {{"object", object}});
}

}  // namespace tc
