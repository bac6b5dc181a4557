// The command line: the input is split at NUL bytes into arguments. Parsing either asks to run,
// with every number finite and within its range, or ends at once with 0 (help, version), 2
// (a bad command line, with the message printed) or 4 (a replay named on it that cannot be read
// or could not have been recorded); nothing may escape.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    // The parser prints help and complaints: away from the fuzzer's own output.
    (void)!std::freopen("/dev/null", "w", stdout);
    return true;
  }();
  (void)quiet;
  std::vector<std::string> words{"throttle"};
  std::string word;
  for (std::size_t i = 0; i < size && words.size() < 64; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  tc::Options o;
  const auto status = tc::parseOptions(static_cast<int>(words.size()), argv.data(), o);
  if (status) {
    if (*status != 0 && *status != 2 && *status != 4) std::abort();
    return 0;
  }
  if (!std::isfinite(o.dt) || o.dt < 0.0001 || o.dt > 1.0) std::abort();
  if (o.seconds && (!std::isfinite(*o.seconds) || *o.seconds <= 0)) std::abort();
  if (o.level && (*o.level < 1 || *o.level > 20)) std::abort();
  if (o.rider && (*o.rider < 1 || *o.rider > 9)) std::abort();
  for (const auto& s : o.screenshots)
    if (!std::isfinite(s.time) || s.time < 0 || s.file.empty()) std::abort();
  return 0;
}
