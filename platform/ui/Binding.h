#pragma once
#include <string>

#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/core/Value.h"

namespace tc {

/// A button's bound call: an operation of a component class on a target object, with an
/// optional argument. Checked when the scene loads: the class and operation must exist and
/// the argument must fit the operation.
struct Binding {
  Ref<GameObject> target;
  std::string component;
  std::string op;
  Value arg;

  /// Runs the call; false (with a log line) when the target has no such component.
  bool invoke() const;
};

template <>
struct FieldCodec<Binding> {
  static void decode(const nlohmann::json& j, Binding& b, LoadContext& c);
};

}  // namespace tc
