/*
 * Decoding resolves a binding's names and converts its argument while loading, so invoking it only
 * has to search the target's components.
 */
#include "platform/ui/Binding.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/Log.h"

namespace tc {

bool Binding::invoke() const {
  if (!target || target->isDestroyed()) return false;
  // A component of the right class whose callOperation returns false does not end the search; a
  // later one may still take the call.
  for (auto& c : target->components()) {
    if (c->isDestroyed() || c->className() != component) continue;
    if (c->callOperation(op, arg)) return true;
  }
  Log::error("Button binding " + component + "." + op + " found no target on " +
             (target ? target->name() : "?"));
  return false;
}

void FieldCodec<Binding>::decode(const nlohmann::json& j, Binding& b, LoadContext& c) {
  c.expect(j.is_object(), "a binding {\"target\", \"component\", \"op\", \"arg\"}");
  // `c.path` is moved to each field before its checks so that errors name the right place, and is
  // restored at the end.
  std::string base = c.path;
  for (auto& [k, v] : j.items())
    if (k != "target" && k != "component" && k != "op" && k != "arg") {
      c.path = base + "/" + k;
      c.fail("unknown binding key '" + k + "'");
    }
  c.path = base + "/target";
  if (!j.contains("target")) c.fail("binding needs a target");
  b.target = c.object(j["target"]);
  c.path = base + "/component";
  c.expect(j.contains("component") && j["component"].is_string(), "a component class name");
  b.component = j["component"].get<std::string>();
  const ClassInfo* info = ClassRegistry::find(b.component);
  if (!info) c.fail("unknown component '" + b.component + "'");
  c.path = base + "/op";
  c.expect(j.contains("op") && j["op"].is_string(), "an operation name");
  b.op = j["op"].get<std::string>();
  const OpInfo* op = info->op(b.op);
  if (!op) c.fail("unknown operation " + b.component + "." + b.op);
  // Stays at its default when "arg" is absent, null, an array or an object; coerceValue then
  // decides whether the operation accepts that.
  Value raw;
  if (j.contains("arg")) {
    const auto& a = j["arg"];
    if (a.is_boolean())
      raw = a.get<bool>();
    else if (a.is_number_integer())
      raw = a.get<int>();
    else if (a.is_number())
      raw = a.get<float>();
    else if (a.is_string())
      raw = a.get<std::string>();
  }
  std::string why;
  c.path = base + "/arg";
  if (!coerceValue(raw, op->arg, b.arg, &why)) c.fail(b.component + "." + b.op + ": " + why);
  c.path = base;
}

}  // namespace tc
