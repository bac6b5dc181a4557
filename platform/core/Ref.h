#pragma once
#include <cassert>
#include <cstddef>
#include <type_traits>

#include "platform/core/ObjectId.h"

namespace tc {

/// A reference to a scene object or component (`T` is GameObject or a Component class) that
/// reads null once its target's life has ended (destroyed by the engine or deleted), where a
/// raw pointer would dangle. Pointer-like: `->`, `*`, truth test, and a plain `T*` where one is
/// needed. Copies are two words; reading costs one table look-up.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target), id_(target ? idOf(target) : ObjectId{}) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : ptr_(other.get()), id_(ptr_ ? other.id() : ObjectId{}) {}

  /// The target, or null once it is gone.
  T* get() const { return ptr_ && ObjectIds::alive(id_) ? ptr_ : nullptr; }
  operator T*() const { return get(); }
  T* operator->() const {
    T* p = get();
    assert(p && "reading through an empty or expired Ref");
    return p;
  }
  T& operator*() const { return *operator->(); }
  /// The id the reference was taken with (also after the target is gone).
  ObjectId id() const { return id_; }
  void reset() { *this = Ref(); }

 private:
  template <class U>
  static ObjectId idOf(U* target) {
    return target->id();
  }
  T* ptr_ = nullptr;
  ObjectId id_;
};

}  // namespace tc
