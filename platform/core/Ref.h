#pragma once
#include <cassert>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "platform/core/ObjectId.h"

namespace tc {

/// A reference to a scene object or component (`T` is GameObject or a Component class) that
/// reads null once its target's life has ended (destroyed by the engine or deleted), where a
/// raw pointer would dangle. Pointer-like: `->`, `*`, a truth test and comparison with pointers;
/// a plain `T*` only on request (`get()`, or an explicit cast), so that a raw pointer is never
/// kept by accident. Copies are two words; reading costs one table look-up.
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
  explicit operator T*() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* p = get();
    assert(p && "reading through an empty or expired Ref");
    return p;
  }
  T& operator*() const { return *operator->(); }
  /// The id the reference was taken with (also after the target is gone).
  ObjectId id() const { return id_; }
  void reset() { *this = Ref(); }

  /// Equal when both read the same target now (two expired references are equal: both null).
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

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

/// The targets of a list of references as plain pointers, read as a loop reaches them (null for
/// one that is gone): `for (GameObject* o : pointers(list))`. The list must outlive the loop.
template <class T>
class RefPointers {
 public:
  explicit RefPointers(const std::vector<Ref<T>>& refs) : refs_(refs) {}
  struct Iterator {
    typename std::vector<Ref<T>>::const_iterator at;
    T* operator*() const { return at->get(); }
    Iterator& operator++() {
      ++at;
      return *this;
    }
    bool operator==(const Iterator&) const = default;
  };
  Iterator begin() const { return {refs_.begin()}; }
  Iterator end() const { return {refs_.end()}; }

 private:
  const std::vector<Ref<T>>& refs_;
};

template <class T>
RefPointers<T> pointers(const std::vector<Ref<T>>& refs) {
  return RefPointers<T>(refs);
}
template <class T>
RefPointers<T> pointers(const std::vector<Ref<T>>&& refs) = delete;

}  // namespace tc
