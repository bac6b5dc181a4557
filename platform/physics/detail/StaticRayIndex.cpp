/*
 * Answers rays against solid static scenery from a grid on the x-z plane. The first ray after an
 * invalidation rebuilds the grid from the collision world; later rays visit the cells under the
 * segment's bounds and pass each object to test, where Bullet decides the hit. Objects moved by
 * hand are skipped in the cells and tested from a separate list. Entries hold raw object pointers,
 * so the index must be invalidated when an object leaves the world, before the next ray.
 */
#include "platform/physics/detail/StaticRayIndex.h"

#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/detail/PhysicsWorldImpl.h"

namespace tc::physics_detail {

namespace {
btVector3 lower(const btVector3& a, const btVector3& b) {
  btVector3 v = a;
  v.setMin(b);
  return v;
}
btVector3 upper(const btVector3& a, const btVector3& b) {
  btVector3 v = a;
  v.setMax(b);
  return v;
}

/// Smallest cell, metres: a ground probe's ray is a point on the plane, so small cells would
/// only repeat the big objects (the ground) in more lists.
constexpr btScalar kMinCell = 32;
/// Most cells along one axis.
constexpr int kMaxCells = 64;
/// A ray crossing more cells than this goes to the broadphase instead.
constexpr int kMaxCellsCrossed = 16;

// Triggers drop out for lack of contact response, and bodies without solid colliders for their
// empty shape.
bool indexed(const btCollisionObject& o) {
  const btBroadphaseProxy* proxy = o.getBroadphaseHandle();
  return proxy && (proxy->m_collisionFilterGroup & kGroupStatic) && o.hasContactResponse() &&
         o.getCollisionShape()->getShapeType() != EMPTY_SHAPE_PROXYTYPE;
}
}  // namespace

// While stale there is nothing to record, since the coming rebuild reads current bounds. An object
// that isn't indexed, such as a trigger, is ignored, and a second move adds no second list entry.
void StaticRayIndex::moved(const btCollisionObject* object) {
  if (stale_) return;
  auto it = byObject_.find(object);
  if (it == byObject_.end() || entries_[it->second].moved) return;
  entries_[it->second].moved = true;
  movers_.push_back(it->second);
}

void StaticRayIndex::rebuild(const btCollisionWorld& world) {
  stale_ = false;
  entries_.clear();
  movers_.clear();
  byObject_.clear();
  const btCollisionObjectArray& all = world.getCollisionObjectArray();
  // Only x and z are used from these bounds, so y can start at 0.
  btVector3 lo(BT_LARGE_FLOAT, 0, BT_LARGE_FLOAT), hi(-BT_LARGE_FLOAT, 0, -BT_LARGE_FLOAT);
  for (int i = 0; i < all.size(); ++i) {
    if (!indexed(*all[i])) continue;
    byObject_[all[i]] = static_cast<uint32_t>(entries_.size());
    entries_.push_back({all[i]});
    const btBroadphaseProxy* p = all[i]->getBroadphaseHandle();
    lo.setMin(p->m_aabbMin);
    hi.setMax(p->m_aabbMax);
  }
  if (entries_.empty()) {
    // Zero cells make rayTest's cell range empty, so it never divides the plane or reads start_.
    nx_ = nz_ = 0;
    cells_.clear();
    start_.assign(1, 0);
    return;
  }
  minX_ = lo.x();
  minZ_ = lo.z();
  const btScalar extent = std::max(hi.x() - lo.x(), hi.z() - lo.z());
  // An extent of 3200 gives cells of 50, while 640 would give 10 and is raised to 32. The far edge
  // needs one more cell: 3200 / 50 + 1 = 65, hence the clamp to kMaxCells + 1.
  cell_ = std::max(kMinCell, extent / kMaxCells);
  nx_ = std::clamp(static_cast<int>((hi.x() - lo.x()) / cell_) + 1, 1, kMaxCells + 1);
  nz_ = std::clamp(static_cast<int>((hi.z() - lo.z()) / cell_) + 1, 1, kMaxCells + 1);
  // Two passes: count each cell's objects, then fill the runs.
  auto span = [&](const btBroadphaseProxy* p, int& x0, int& x1, int& z0, int& z1) {
    x0 = std::clamp(static_cast<int>((p->m_aabbMin.x() - minX_) / cell_), 0, nx_ - 1);
    x1 = std::clamp(static_cast<int>((p->m_aabbMax.x() - minX_) / cell_), 0, nx_ - 1);
    z0 = std::clamp(static_cast<int>((p->m_aabbMin.z() - minZ_) / cell_), 0, nz_ - 1);
    z1 = std::clamp(static_cast<int>((p->m_aabbMax.z() - minZ_) / cell_), 0, nz_ - 1);
  };
  // Counts go one place to the right so that the running sum turns them into run starts: counts 2,
  // 0, 3 are stored as 0, 2, 0, 3 and become 0, 2, 2, 5.
  start_.assign(static_cast<size_t>(nx_) * static_cast<size_t>(nz_) + 1, 0);
  for (const Entry& e : entries_) {
    int x0, x1, z0, z1;
    span(e.object->getBroadphaseHandle(), x0, x1, z0, z1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) ++start_[static_cast<size_t>(z * nx_ + x) + 1];
  }
  for (size_t i = 1; i < start_.size(); ++i) start_[i] += start_[i - 1];
  cells_.assign(start_.back(), 0);
  // Write cursors, one per cell; start_ itself must stay intact for the rays.
  std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    int x0, x1, z0, z1;
    span(entries_[i].object->getBroadphaseHandle(), x0, x1, z0, z1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) cells_[fill[static_cast<size_t>(z * nx_ + x)]++] = i;
  }
}

bool StaticRayIndex::test(Entry& e, const btVector3& from, const btVector3& to, const btTransform& fromT,
                          const btTransform& toT, btCollisionWorld::RayResultCallback& callback) {
  // An object reaching into several cells is tested once per ray. Returning true means the search
  // goes on.
  if (e.seen == query_) return true;
  e.seen = query_;
  btCollisionObject* o = e.object;
  const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
  if (!proxy || !callback.needsCollision(const_cast<btBroadphaseProxy*>(proxy))) return true;
  // The segment's own bounds against the object's: a rough cut, the object's shape decides.
  if (!TestAabbAgainstAabb2(lower(from, to), upper(from, to), proxy->m_aabbMin, proxy->m_aabbMax))
    return true;
  btCollisionWorld::rayTestSingle(fromT, toT, o, o->getCollisionShape(), o->getWorldTransform(), callback);
  // Nothing can be nearer than a hit at fraction 0, so the caller may stop.
  return callback.m_closestHitFraction > 0;
}

bool StaticRayIndex::rayTest(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
                             btCollisionWorld::RayResultCallback& callback) {
  if (stale_) rebuild(world);
  if (++query_ == 0) {  // the stamps wrapped: none of them may look seen
    for (Entry& e : entries_) e.seen = 0;
    query_ = 1;
  }
  btTransform fromT = btTransform::getIdentity(), toT = btTransform::getIdentity();
  fromT.setOrigin(from);
  toT.setOrigin(to);
  const btVector3 lo = lower(from, to), hi = upper(from, to);
  int x0 = 0, x1 = -1, z0 = 0, z1 = -1;
  if (nx_ > 0) {
    // Rounding down, not towards zero, keeps a ray beside the grid out of it: -0.5 becomes -1,
    // which leaves x1 below x0 and the loops empty.
    x0 = std::max(0, static_cast<int>(std::floor((lo.x() - minX_) / cell_)));
    x1 = std::min(nx_ - 1, static_cast<int>(std::floor((hi.x() - minX_) / cell_)));
    z0 = std::max(0, static_cast<int>(std::floor((lo.z() - minZ_) / cell_)));
    z1 = std::min(nz_ - 1, static_cast<int>(std::floor((hi.z() - minZ_) / cell_)));
  }
  // Counts the whole rectangle under the segment, so 4 by 4 passes and 17 by 1 does not. The range
  // checks come first because two negative widths would multiply to a positive count.
  if (x1 >= x0 && z1 >= z0 && (x1 - x0 + 1) * (z1 - z0 + 1) > kMaxCellsCrossed) return false;
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      const size_t c = static_cast<size_t>(z * nx_ + x);
      for (uint32_t k = start_[c]; k < start_[c + 1]; ++k) {
        Entry& e = entries_[cells_[k]];
        if (!e.moved && !test(e, from, to, fromT, toT, callback)) return true;
      }
    }
  // The cells of these objects are out of date, but test reads their present bounds from the
  // broadphase.
  for (uint32_t i : movers_)
    if (!test(entries_[i], from, to, fromT, toT, callback)) return true;
  return true;
}

}  // namespace tc::physics_detail
