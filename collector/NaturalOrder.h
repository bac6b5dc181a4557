#pragma once

#include <string_view>

namespace tc::collector {

/// Number-aware order of ids such as "LevelComplete:levelNumber:10": runs of digits compare by
/// their value ("2" before "10", "007" equal in value to "7" but after it, so the order is
/// total), everything else byte by byte.
bool naturalLess(std::string_view a, std::string_view b);

}  // namespace tc::collector
