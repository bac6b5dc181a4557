/*
 * Turns textual key and value pairs into fields of the ad network settings. configure picks the
 * field by key and hands the text to a strict number or flag parser, or matches the reward words
 * itself. Bad input ends in an exception, and since parsing comes before the assignment, the
 * settings then stay as they were.
 */
#include "platform/sdk/AdNetworkBehaviour.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace tc::sdk {
namespace {

[[noreturn]] void badValue(const std::string& key, const std::string& value, const char* expected) {
  throw std::invalid_argument("ad network setting '" + key + "': '" + value + "' is not " + expected);
}

double parseNumber(const std::string& key, const std::string& value, double lo, double hi,
                   const char* expected) {
  double out = 0;
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, out);
  // Requires the whole text to be consumed: "1.5s" stops at the s and is refused. The finite check
  // is needed because from_chars accepts "nan", which would pass both range comparisons.
  if (value.empty() || ec != std::errc() || ptr != end || !std::isfinite(out) || out < lo || out > hi) {
    badValue(key, value, expected);
  }
  return out;
}

bool parseFlag(const std::string& key, const std::string& value) {
  if (value == "1" || value == "true") return true;
  if (value == "0" || value == "false") return false;
  // badValue does not return, so no value is needed here; other spellings such as "yes" or "True"
  // throw.
  badValue(key, value, "0, 1, true or false");
}

}  // namespace

void AdNetworkBehaviour::configure(const std::string& key, const std::string& value) {
  constexpr double kMaxSeconds = 1e6;
  if (key == "fill") {
    fill = parseNumber(key, value, 0.0, 1.0, "a number from 0 to 1");
  } else if (key == "init_s") {
    init_s = parseNumber(key, value, 0.0, kMaxSeconds, "a number of seconds >= 0");
  } else if (key == "load_s") {
    load_s = parseNumber(key, value, 0.0, kMaxSeconds, "a number of seconds >= 0");
  } else if (key == "show_s") {
    show_s = parseNumber(key, value, 0.0, kMaxSeconds, "a number of seconds >= 0");
  } else if (key == "late_s") {
    late_s = parseNumber(key, value, 0.0, kMaxSeconds, "a number of seconds >= 0");
  } else if (key == "init_fails") {
    init_fails = parseFlag(key, value);
  } else if (key == "twice") {
    twice = parseFlag(key, value);
  } else if (key == "odd_thread") {
    odd_thread = parseFlag(key, value);
  } else if (key == "reward") {
    if (value == "earned") {
      reward = RewardOutcome::Earned;
    } else if (value == "skipped") {
      reward = RewardOutcome::Skipped;
    } else if (value == "none") {
      reward = RewardOutcome::None;
    } else {
      badValue(key, value, "earned, skipped or none");
    }
  } else {
    // A misspelt key throws instead of being ignored. The list in the message is written by hand
    // and must follow the branches above.
    throw std::invalid_argument(
        "unknown ad network setting '" + key +
        "' (known: fill, init_s, load_s, init_fails, show_s, reward, late_s, twice, odd_thread)");
  }
}

}  // namespace tc::sdk
