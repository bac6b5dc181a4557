#pragma once
#include <string>
#include <variant>

namespace tc {

/// Argument of a named operation: none, int, float, bool or string.
using Value = std::variant<std::monostate, int, float, bool, std::string>;

enum class ValueType { None, Int, Float, Bool, String };

std::string valueToString(const Value& v);

}  // namespace tc
