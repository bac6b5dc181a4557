/*
 * Sends a line of text to the trace, the optional sink, stderr and the log file, the last three
 * under their own conditions. The level-named calls all pass through write(), which reads the
 * settings the setters leave in this file's statics, so a change takes effect from the next line.
 */
#include "platform/core/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>

#include "platform/core/Trace.h"

namespace tc {
namespace {
// Built on first use, so a line logged while other statics are still being constructed finds a
// valid sink.
Log::Sink& sink() {
  static Log::Sink s;
  return s;
}
bool g_echoErrors = false;
bool g_verbose = false;
std::ofstream& file() {
  static std::ofstream f;
  return f;
}
}  // namespace

void Log::debug(std::string_view text) {
  write(Level::Debug, text);
}
void Log::plain(std::string_view text) {
  write(Level::Plain, text);
}
void Log::error(std::string_view text) {
  write(Level::Error, text);
}

std::string Log::linePrefix(Level level, long long unixMillis) {
  const std::time_t secs = static_cast<std::time_t>(unixMillis / 1000);
  std::tm utc{};
  gmtime_r(&secs, &utc);
  char buf[64];
  // INFO is padded to five letters so that the texts line up.
  const char* name = level == Level::Error ? "ERROR" : level == Level::Debug ? "DEBUG" : "INFO ";
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ %s ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(unixMillis % 1000), name);
  return buf;
}

void Log::write(Level level, std::string_view text) {
  Trace::log(level == Level::Error ? "error" : "plain", text);
  if (sink()) sink()(level, text);
  if (g_echoErrors && level == Level::Error) std::cerr << "error: " << text << '\n';
  if (file().is_open() && (level != Level::Debug || g_verbose)) {
    // Wall-clock time: the log is for people reading a bug report, never for the game's logic.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    file() << linePrefix(level, std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) << text
           << std::endl;
  }
}

bool Log::setFile(const std::string& path) {
  // An open stream refuses a second open(), so the old file is closed first; the new one starts
  // empty because of trunc.
  if (file().is_open()) file().close();
  if (path.empty()) return true;
  file().open(path, std::ios::out | std::ios::trunc);
  return file().is_open();
}

void Log::setSink(Sink s) {
  sink() = std::move(s);
}
void Log::setEchoErrors(bool on) {
  g_echoErrors = on;
}
void Log::setVerbose(bool on) {
  g_verbose = on;
}

}  // namespace tc
