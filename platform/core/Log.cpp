/*
 * Sends each log line to the trace, then to the sink, stderr and file where those are set.
 */
#include "platform/core/Log.h"

#include <fstream>
#include <iostream>

#include "platform/core/Trace.h"

namespace tc {
namespace {
// Built on first use, so logging during static initialisation finds a constructed sink.
Log::Sink& sink() {
  static Log::Sink s;
  return s;
}
bool g_echoErrors = false;
std::ofstream& file() {
  static std::ofstream f;
  return f;
}
}  // namespace

void Log::plain(std::string_view text) {
  write(Level::Plain, text);
}
void Log::error(std::string_view text) {
  write(Level::Error, text);
}

void Log::write(Level level, std::string_view text) {
  Trace::log(level == Level::Error ? "error" : "plain", text);
  if (sink()) sink()(level, text);
  if (g_echoErrors && level == Level::Error) std::cerr << "error: " << text << '\n';
  if (file().is_open()) file() << (level == Level::Error ? "error: " : "") << text << std::endl;
}

bool Log::setFile(const std::string& path) {
  // An ofstream that is already open refuses another open(). The new file starts empty because of
  // trunc.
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

}  // namespace tc
