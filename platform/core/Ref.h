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
  /// Also from a reference to a derived class; copies never read the table, so a reference may
  /// be copied on any thread (read it on the main thread only).
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : ptr_(other.ptr_), id_(other.id_) {}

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
  friend class Ref;
  template <class U>
  static ObjectId idOf(U* target) {
    return target->id();
  }
  T* ptr_ = nullptr;
  ObjectId id_;
};

}  // namespace tc
