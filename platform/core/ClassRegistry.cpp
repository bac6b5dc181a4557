/*
 * Holds the one process-wide table of component classes and looks them up by name or by type.
 * Registration appends a record and indexes it twice; the caller then fills it in through the
 * returned reference. Value coercion sits beside it because an operation's callable expects
 * exactly its declared type, so loose arguments have to be converted before the call.
 */
#include "platform/core/ClassRegistry.h"

#include <cerrno>
#include <cstdlib>
#include <deque>

namespace tc {
namespace {
// The records live in a deque because appending to it leaves existing elements where they are.
// Both maps and the pointers handed out by find rely on that; a vector would move them as it
// grows.
struct Store {
  std::deque<ClassInfo> infos;
  std::map<std::string, ClassInfo*, std::less<>> byName;
  std::map<std::type_index, ClassInfo*> byType;
};
// A function-local static is built on first call, so classes registering during static
// initialisation find it ready whichever source file runs first.
Store& store() {
  static Store s;
  return s;
}
}  // namespace

const FieldInfo* ClassInfo::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* ClassInfo::op(std::string_view n) const {
  auto it = ops.find(n);
  return it == ops.end() ? nullptr : &it->second;
}

// Registering a name again points the lookup at the new record; the old one stays in the deque, so
// pointers to it remain valid.
ClassInfo& ClassRegistry::insert(const char* name, std::type_index type) {
  Store& s = store();
  s.infos.push_back(ClassInfo{});
  ClassInfo& info = s.infos.back();
  info.name = name;
  info.type = type;
  s.byName[info.name] = &info;
  s.byType[type] = &info;
  return info;
}

const ClassInfo* ClassRegistry::find(std::string_view name) {
  auto& m = store().byName;
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second;
}

const ClassInfo* ClassRegistry::find(std::type_index type) {
  auto& m = store().byType;
  auto it = m.find(type);
  return it == m.end() ? nullptr : it->second;
}

// The names come out sorted, since the map is ordered by name.
std::vector<std::string> ClassRegistry::names() {
  std::vector<std::string> out;
  for (auto& [n, _] : store().byName) out.push_back(n);
  return out;
}

// On failure `out` keeps its old value, and `why` may be null. A target of None accepts any input
// and drops it.
bool coerceValue(const Value& in, ValueType to, Value& out, std::string* why) {
  auto fail = [&](const std::string& m) {
    if (why) *why = m;
    return false;
  };
  switch (to) {
    case ValueType::None:
      out = std::monostate{};
      return true;
    case ValueType::Int:
      if (auto* i = std::get_if<int>(&in)) return out = *i, true;
      if (auto* s = std::get_if<std::string>(&in)) {
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(s->c_str(), &end, 10);
        // The whole text must be a number: "12x" stops at the x and fails. The range test matters
        // where long is wider than int, as 3000000000 then parses without an error.
        if (s->empty() || *end || errno || v < INT32_MIN || v > INT32_MAX)
          return fail("expected an integer, got '" + *s + "'");
        return out = static_cast<int>(v), true;
      }
      return fail("expected an integer argument");
    case ValueType::Float:
      if (auto* f = std::get_if<float>(&in)) return out = *f, true;
      // Whole numbers are accepted for float, but floats are not accepted for int above.
      if (auto* i = std::get_if<int>(&in)) return out = static_cast<float>(*i), true;
      if (auto* s = std::get_if<std::string>(&in)) {
        char* end = nullptr;
        float v = std::strtof(s->c_str(), &end);
        if (s->empty() || *end) return fail("expected a number, got '" + *s + "'");
        return out = v, true;
      }
      return fail("expected a number argument");
    case ValueType::Bool:
      if (auto* b = std::get_if<bool>(&in)) return out = *b, true;
      if (auto* s = std::get_if<std::string>(&in)) {
        // Just these four spellings count, in lower case; "True" is refused, while an int is true
        // for any value but 0.
        if (*s == "true" || *s == "1") return out = true, true;
        if (*s == "false" || *s == "0") return out = false, true;
        return fail("expected true or false, got '" + *s + "'");
      }
      if (auto* i = std::get_if<int>(&in)) return out = (*i != 0), true;
      return fail("expected a boolean argument");
    case ValueType::String:
      if (auto* s = std::get_if<std::string>(&in)) return out = *s, true;
      if (std::holds_alternative<std::monostate>(in)) return fail("expected a string argument");
      return out = valueToString(in), true;
  }
  // Reached when `to` matches none of the cases above.
  return fail("bad argument type");
}

}  // namespace tc
