#include "platform/core/ObjectId.h"

namespace tc {

ObjectIds::Table& ObjectIds::table() {
  // Never destroyed: objects kept in static storage may end their lives after it otherwise would.
  static Table* t = new Table;
  return *t;
}

ObjectId ObjectIds::acquire() {
  Table& t = table();
  if (!t.free.empty()) {
    uint32_t slot = t.free.back();
    t.free.pop_back();
    return {slot, t.generations[slot]};
  }
  t.generations.push_back(1);
  return {static_cast<uint32_t>(t.generations.size() - 1), 1};
}

void ObjectIds::release(ObjectId id) {
  if (!alive(id)) return;
  Table& t = table();
  uint32_t& g = t.generations[id.index];
  g = g == UINT32_MAX ? 1 : g + 1;
  t.free.push_back(id.index);
}

}  // namespace tc
