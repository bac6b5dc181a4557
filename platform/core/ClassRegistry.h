/*
 * Lets component classes describe themselves once, so that scene data and named operations can
 * reach them without knowing their C++ types. The macro runs a registration during static
 * initialisation, which creates a record, stores a factory and passes a builder to the class's
 * declaration. The builder wraps member pointers in callables that take a plain Component and cast
 * it back. Reading a field or calling an operation then means finding the record and invoking the
 * stored callable.
 */
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Value.h"

namespace tc {

/// A declared field: decoded from scene data into the component.
struct FieldInfo {
  std::string name;
  // The component passed in must really be of the class that declared the field: the cast inside
  // is not checked at run time.
  std::function<void(Component&, const nlohmann::json&, LoadContext&)> set;
};

/// A named operation, callable from buttons, delayed calls and scenarios.
struct OpInfo {
  // The type that `call` expects its value to hold already. Run the argument through coerceValue
  // first, since a value of another type makes std::get throw.
  ValueType arg = ValueType::None;
  std::function<void(Component&, const Value&)> call;
};

// The record of one class. Fields keep their declaration order and the first match wins;
// operations are keyed by name, so declaring one again replaces it.
struct ClassInfo {
  std::string name;
  // A type_index has no default constructor, so void stands in until registration sets the real
  // type.
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::map<std::string, OpInfo, std::less<>> ops;

  const FieldInfo* field(std::string_view n) const;
  const OpInfo* op(std::string_view n) const;
};

/// Converts a scenario or binding argument to the operation's declared type.
/// Returns false (with `why`) when it cannot.
bool coerceValue(const Value& in, ValueType to, Value& out, std::string* why);

// Fills one class record during registration. Each call returns the builder itself, so
// declarations can be chained.
template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  /// A field of T or of one of its bases.
  template <class M, class C>
  ClassBuilder& field(std::string name, M C::*member) {
    // A pointer to an inherited member names the base class, so C can differ from T; the check
    // admits T's own bases and rejects unrelated classes at compile time.
    static_assert(std::is_base_of_v<C, T>, "field of another class");
    info_.fields.push_back(
        {std::move(name), [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
           FieldCodec<M>::decode(j, static_cast<T&>(c).*member, ctx);
         }});
    return *this;
  }

  // The overload is chosen by the function's signature, which also fixes the declared argument
  // type. This one ignores the value it is given.
  ClassBuilder& op(std::string name, void (T::*fn)()) {
    info_.ops[std::move(name)] = {ValueType::None,
                                  [fn](Component& c, const Value&) { (static_cast<T&>(c).*fn)(); }};
    return *this;
  }
  // Takes a free function or a captureless lambda, for an operation that has no matching member
  // function.
  ClassBuilder& op(std::string name, void (*fn)(T&)) {
    info_.ops[std::move(name)] = {ValueType::None,
                                  [fn](Component& c, const Value&) { fn(static_cast<T&>(c)); }};
    return *this;
  }
  ClassBuilder& op(std::string name, void (T::*fn)(int)) {
    info_.ops[std::move(name)] = {
        ValueType::Int, [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(std::get<int>(v)); }};
    return *this;
  }
  // An int value is not widened here; coerceValue does that, turning 3 into 3.0f before the call.
  ClassBuilder& op(std::string name, void (T::*fn)(float)) {
    info_.ops[std::move(name)] = {ValueType::Float, [fn](Component& c, const Value& v) {
                                    (static_cast<T&>(c).*fn)(std::get<float>(v));
                                  }};
    return *this;
  }
  ClassBuilder& op(std::string name, void (T::*fn)(bool)) {
    info_.ops[std::move(name)] = {
        ValueType::Bool, [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(std::get<bool>(v)); }};
    return *this;
  }
  ClassBuilder& op(std::string name, void (T::*fn)(const std::string&)) {
    info_.ops[std::move(name)] = {ValueType::String, [fn](Component& c, const Value& v) {
                                    (static_cast<T&>(c).*fn)(std::get<std::string>(v));
                                  }};
    return *this;
  }

 private:
  // Refers to the record in the registry's store, which does not move when further classes are
  // added.
  ClassInfo& info_;
};

/// Every component class, by name and by type. Classes register themselves at static
/// initialisation with TC_REGISTER_COMPONENT.
class ClassRegistry {
 public:
  // T needs a default constructor that is accessible here, as the factory calls it. The result is
  // always true; it exists so that the call can initialise a static variable, which is what makes
  // it run at start-up.
  template <class T>
  static bool add(const char* name, void (*declare)(ClassBuilder<T>&)) {
    ClassInfo& info = insert(name, typeid(T));
    info.create = [] { return std::unique_ptr<Component>(new T()); };
    ClassBuilder<T> b(info);
    declare(b);
    return true;
  }
  static const ClassInfo* find(std::string_view name);
  // Matches the exact type: a class derived from a registered one is not found unless it is
  // registered itself.
  static const ClassInfo* find(std::type_index type);
  static std::vector<std::string> names();

 private:
  static ClassInfo& insert(const char* name, std::type_index type);
};

}  // namespace tc

/// TC_REGISTER_COMPONENT(Foo, { c.field("speed", &Foo::speed).op("go", &Foo::go); });
#define TC_REGISTER_COMPONENT(T, ...)                                          \
  namespace {                                                                  \
  [[maybe_unused]] const bool tc_registered_##T = ::tc::ClassRegistry::add<T>( \
      #T, +[](::tc::ClassBuilder<T>& c) {                                      \
        (void)c;                                                               \
        __VA_ARGS__                                                            \
      });                                                                      \
  }
