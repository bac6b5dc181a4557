/*
 * Turns JSON values into typed C++ fields, the codec being picked at compile time from the field's
 * type. The scalar, vector and reference codecs check the shape of the JSON before they convert
 * it, and a mismatch throws through LoadContext::fail with the file and path held in the context.
 * Containers recurse: the std::vector codec extends that path for each element and calls the
 * element type's codec. Component references first resolve to an object, then take a component
 * from it with componentOn, which is defined at the end once GameObject is complete.
 */
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/ContentError.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;
class Component;

/// What a field decoder needs from the scene loader: reference and asset lookup, and the
/// place in the file for error messages.
struct LoadContext {
  std::string file;
  std::string path;  ///< JSON pointer of the value being decoded
  std::function<GameObject*(const std::string& ref)> resolveObject;
  // May be left empty: the material codec then reports any name as unknown.
  std::function<MaterialPtr(const std::string& name)> resolveMaterial;

  // Reads `path` at the moment of the throw, so a codec that descends into a value must update it
  // first. It never returns, so callers need no return after it.
  [[noreturn]] void fail(const std::string& problem) const { throw ContentError(file, path, problem); }
  void expect(bool ok, const char* what) const {
    if (!ok) fail(std::string("expected ") + what);
  }
  /// The object a "#id" reference names; null for JSON null. Fails for a dangling one.
  GameObject* object(const nlohmann::json& j) const;
};

/// Finds the first component of `T` on `o` (used by reference fields).
template <class T>
T* componentOn(GameObject* o);

// Declared but not defined, so a field type without a codec fails to compile. `Enable` lets a
// specialization apply to a family of types chosen by a trait.
template <class T, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
  static void decode(const nlohmann::json& j, bool& v, LoadContext& c) {
    c.expect(j.is_boolean(), "a boolean");
    v = j.get<bool>();
  }
};
template <>
struct FieldCodec<int> {
  static void decode(const nlohmann::json& j, int& v, LoadContext& c) {
    c.expect(j.is_number_integer(), "an integer");
    // Read at 64 bits so the range test sees the value before it is narrowed: 3000000000 is a
    // valid JSON integer but exceeds 2147483647, and is refused here.
    auto x = j.get<int64_t>();
    if (x < INT32_MIN || x > INT32_MAX) c.fail("integer out of range");
    v = static_cast<int>(x);
  }
};
template <>
struct FieldCodec<float> {
  static void decode(const nlohmann::json& j, float& v, LoadContext& c) {
    // Whole numbers pass too, so 3 reads as 3.0.
    c.expect(j.is_number(), "a number");
    v = j.get<float>();
  }
};
template <>
struct FieldCodec<double> {
  static void decode(const nlohmann::json& j, double& v, LoadContext& c) {
    c.expect(j.is_number(), "a number");
    v = j.get<double>();
  }
};
template <>
struct FieldCodec<std::string> {
  static void decode(const nlohmann::json& j, std::string& v, LoadContext& c) {
    c.expect(j.is_string(), "a string");
    v = j.get<std::string>();
  }
};

// Fills `N` consecutive floats from `out`, so callers pass the address of a vector's first
// component. The length must match exactly. A bad element is reported under the array's own path,
// and the elements before it have already been written.
template <int N>
inline void decodeFloats(const nlohmann::json& j, float* out, LoadContext& c, const char* what) {
  c.expect(j.is_array() && j.size() == N, what);
  for (int i = 0; i < N; ++i) {
    c.expect(j[i].is_number(), what);
    out[i] = j[i].get<float>();
  }
}
template <>
struct FieldCodec<glm::vec2> {
  static void decode(const nlohmann::json& j, glm::vec2& v, LoadContext& c) {
    decodeFloats<2>(j, &v.x, c, "an array of 2 numbers");
  }
};
template <>
struct FieldCodec<glm::vec3> {
  static void decode(const nlohmann::json& j, glm::vec3& v, LoadContext& c) {
    decodeFloats<3>(j, &v.x, c, "an array of 3 numbers");
  }
};
template <>
struct FieldCodec<glm::vec4> {
  static void decode(const nlohmann::json& j, glm::vec4& v, LoadContext& c) {
    // Three numbers are accepted with w set to 1, so [0.2, 0.4, 0.6] becomes (0.2, 0.4, 0.6, 1).
    // Any other length goes to the four-number check.
    if (j.is_array() && j.size() == 3) {
      decodeFloats<3>(j, &v.x, c, "an array of 3 or 4 numbers");
      v.w = 1.0f;
      return;
    }
    decodeFloats<4>(j, &v.x, c, "an array of 3 or 4 numbers");
  }
};

template <>
struct FieldCodec<MaterialPtr> {
  static void decode(const nlohmann::json& j, MaterialPtr& v, LoadContext& c) {
    // Null is a valid value meaning no material; only a name that fails to resolve is an error.
    if (j.is_null()) {
      v.reset();
      return;
    }
    c.expect(j.is_string(), "a material name");
    v = c.resolveMaterial ? c.resolveMaterial(j.get<std::string>()) : nullptr;
    if (!v) c.fail("unknown material '" + j.get<std::string>() + "'");
  }
};

template <class T>
inline constexpr bool kIsSceneObject =
    std::is_same_v<std::remove_cv_t<T>, GameObject> || std::is_base_of_v<Component, std::remove_cv_t<T>>;

/// A raw pointer to a scene object dangles once its target is destroyed; fields hold a Ref.
template <class T>
struct FieldCodec<T*, std::enable_if_t<kIsSceneObject<T>>> {
  // The condition depends on T, so it is evaluated only when a raw pointer field is actually
  // decoded; within this specialization it is then always false.
  static_assert(!kIsSceneObject<T>,
                "a field that refers to a GameObject or a component must be a Ref<T> (or a "
                "std::vector<Ref<T>>), not a raw pointer: a Ref reads null once its target is gone");
};

template <>
struct FieldCodec<Ref<GameObject>> {
  static void decode(const nlohmann::json& j, Ref<GameObject>& v, LoadContext& c) { v = c.object(j); }
};

/// References to components: "#id" names an object, the field takes its first component of the
/// field's class; null for JSON null.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static void decode(const nlohmann::json& j, Ref<T>& v, LoadContext& c) {
    GameObject* o = c.object(j);
    if (!o) {
      v = nullptr;
      return;
    }
    // The match is by dynamic_cast, so a field of a base class accepts a derived component.
    T* p = componentOn<T>(o);
    if (!p) c.fail("referenced object " + j.get<std::string>() + " has no component of the field's class");
    v = p;
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void decode(const nlohmann::json& j, std::vector<T>& v, LoadContext& c) {
    c.expect(j.is_array(), "an array");
    // Elements go into a temporary, so `v` keeps its old contents if one of them fails.
    std::vector<T> out(j.size());
    std::string base = c.path;
    for (size_t i = 0; i < j.size(); ++i) {
      // With base "/points", element 2 decodes under "/points/2"; nested arrays append further.
      c.path = base + "/" + std::to_string(i);
      FieldCodec<T>::decode(j[i], out[i], c);
    }
    // Restored so that later errors name the right place. A throw skips this and leaves the
    // failing element's path in the context.
    c.path = base;
    v = std::move(out);
  }
};

}  // namespace tc

#include "platform/core/GameObject.h"

namespace tc {
// Must follow the include above, because calling a member of GameObject needs its full definition.
template <class T>
T* componentOn(GameObject* o) {
  return o ? o->getComponent<T>() : nullptr;
}
}  // namespace tc
