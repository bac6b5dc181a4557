#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tc {

/// The engine's diagnostic log. Every line also goes to the trace as a `log` event (debug lines as
/// plain ones, so the trace does not depend on --verbose).
class Log {
 public:
  /// Debug: chatter worth having only when chasing a fault (the ad stand-ins' every call); it
  /// reaches the log file only when verbose. Plain: what a bug report needs. Error: a failure.
  enum class Level { Debug, Plain, Error };
  using Sink = std::function<void(Level, std::string_view)>;

  static void debug(std::string_view text);
  static void plain(std::string_view text);
  static void error(std::string_view text);
  static void write(Level level, std::string_view text);

  /// Extra sink (tests record lines with it); the trace and stderr echo are wired by the app.
  static void setSink(Sink sink);
  /// Echo error lines to stderr (on in the executable, off in tests).
  static void setEchoErrors(bool on);
  /// Debug lines go to the file too (--verbose); off by default.
  static void setVerbose(bool on);
  /// Also appends every line to this file from now on, flushed line by line, as
  /// "2027-01-03T01:02:03.456Z INFO  text" (UTC, then DEBUG, INFO or ERROR); empty closes it.
  /// False when the file cannot be opened.
  static bool setFile(const std::string& path);
  /// The file's prefix for a line of `level` written at `unixMillis` (UTC).
  static std::string linePrefix(Level level, long long unixMillis);
};

}  // namespace tc
