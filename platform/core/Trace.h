#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tc {

/// The event trace: one JSON object per line with `t` (loop time), `frame` and `kind`.
/// Disabled (and free) unless a writer is installed.
class Trace {
 public:
  using Writer = std::function<void(const std::string& line)>;

  static void setWriter(Writer w);
  static bool enabled();
  /// Emits one event; `fields` are appended after t, frame and kind in the given order.
  static void emit(std::string_view kind, nlohmann::ordered_json fields = nlohmann::ordered_json::object());

  static void log(std::string_view level, std::string_view text);
  static void active(std::string_view object, bool value);
  static void text(std::string_view object, std::string_view text);
  static void sound(std::string_view object);
};

}  // namespace tc
