#include "collector/NaturalOrder.h"

#include <cstddef>

namespace tc::collector {

namespace {
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

/// The end of the digit run starting at `at`.
std::size_t runEnd(std::string_view s, std::size_t at) {
  while (at < s.size() && isDigit(s[at])) ++at;
  return at;
}

/// Compares two digit runs by value without converting them (a run may be longer than any
/// integer type): -1, 0 or 1.
int compareRuns(std::string_view a, std::string_view b) {
  const auto strip = [](std::string_view s) {
    while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
    return s;
  };
  const std::string_view x = strip(a), y = strip(b);
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
  return 0;
}
}  // namespace

bool naturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  int tie = 0;  // the first difference in leading zeros, for runs of equal value
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      const std::size_t ie = runEnd(a, i), je = runEnd(b, j);
      const std::string_view x = a.substr(i, ie - i), y = b.substr(j, je - j);
      if (const int c = compareRuns(x, y); c != 0) return c < 0;
      if (tie == 0 && x.size() != y.size()) tie = x.size() < y.size() ? -1 : 1;
      i = ie, j = je;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i, ++j;
  }
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  return tie < 0;
}

}  // namespace tc::collector
