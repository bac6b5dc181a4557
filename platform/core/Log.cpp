#include "platform/core/Log.h"

#include <iostream>

#include "platform/core/Trace.h"

namespace tc {
namespace {
Log::Sink& sink() {
  static Log::Sink s;
  return s;
}
bool g_echoErrors = false;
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
}

void Log::setSink(Sink s) {
  sink() = std::move(s);
}
void Log::setEchoErrors(bool on) {
  g_echoErrors = on;
}

}  // namespace tc
