/*
 * Turns a Value into text by visiting the alternative it holds; an empty one gives an empty
 * string.
 */
#include "platform/core/Value.h"

#include <sstream>

namespace tc {

std::string valueToString(const Value& v) {
  struct V {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(int i) const { return std::to_string(i); }
    std::string operator()(float f) const {
      // A stream drops trailing zeros: 0.5f gives "0.5", where std::to_string would give
      // "0.500000".
      std::ostringstream s;
      s << f;
      return s.str();
    }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(V{}, v);
}

}  // namespace tc
