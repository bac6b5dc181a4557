#pragma once
#include <cstdint>
#include <vector>

namespace tc {

/// Id of a scene object or component: a slot and the generation the slot had when the id was
/// handed out. Once its holder's life ends the slot's generation moves on, so an old id never
/// matches a later holder of the slot. Default-constructed means "nothing".
struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 = no object
  explicit operator bool() const { return generation != 0; }
  auto operator<=>(const ObjectId&) const = default;
};

/// The table of live ids, kept by the engine layer for every GameObject and Component. Main
/// thread only, like the objects themselves.
class ObjectIds {
 public:
  /// A fresh id for a new object.
  static ObjectId acquire();
  /// Ends the life of `id`: from now on alive(id) is false. Releasing a dead id does nothing.
  static void release(ObjectId id);
  static bool alive(ObjectId id) {
    const auto& g = table().generations;
    return id.generation != 0 && id.index < g.size() && g[id.index] == id.generation;
  }

 private:
  struct Table {
    std::vector<uint32_t> generations;
    std::vector<uint32_t> free;
  };
  static Table& table();
};

}  // namespace tc
