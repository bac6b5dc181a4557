// Scenario scripts (--script). Any text is either accepted or refused with a message naming the
// script and the line; nothing else may escape. An accepted script holds only actions the runner
// can time: finite, non-negative times in order, and drive values from -1 to 1.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/ScenarioRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tc::ScenarioRunner runner;
  std::string error;
  if (!runner.parse(text, "fuzz.txt", error)) {
    if (error.rfind("fuzz.txt:", 0) != 0) std::abort();
    return 0;
  }
  double last = 0;
  for (const auto& a : runner.actionsForTest()) {
    if (!std::isfinite(a.time) || a.time < 0 || a.time + 1e-12 < last) std::abort();
    last = a.time;
    if (a.verb == "drive") {
      if (a.args.size() != 2) std::abort();
      for (const auto& v : a.args) {
        const float x = std::strtof(v.c_str(), nullptr);
        if (!(x >= -1 && x <= 1)) std::abort();
      }
    }
  }
  return 0;
}
