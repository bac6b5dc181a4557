#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tc {

/// The engine's diagnostic log, at two levels. Every line also goes to the trace as a `log` event.
class Log {
 public:
  enum class Level { Plain, Error };
  using Sink = std::function<void(Level, std::string_view)>;

  static void plain(std::string_view text);
  static void error(std::string_view text);
  static void write(Level level, std::string_view text);

  /// Extra sink (tests record lines with it); the trace and stderr echo are wired by the app.
  static void setSink(Sink sink);
  /// Echo error lines to stderr (on in the executable, off in tests).
  static void setEchoErrors(bool on);
  /// Also appends every line to this file from now on ("error: " before error lines), flushed
  /// line by line; empty closes it. False when the file cannot be opened.
  static bool setFile(const std::string& path);
};

}  // namespace tc
