#pragma once
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tc::physics_detail {

/// The solid static scenery of a world by where it stands on the ground plane (x, z): a uniform
/// grid of cells, each listing the objects whose broadphase bounds reach into it. A ray that
/// selects static scenery alone (every rider probes the ground three times a step) is tested
/// against the objects of the cells it crosses instead of walking the broadphase, whose trees
/// also hold every moving thing, so its cost does not grow with the number of riders.
///
/// Rebuilt from the world on the first ray after invalidate() (objects added, removed or rebuilt);
/// an object moved by hand since leaves the grid for a short list that every ray looks at, so a
/// sliding gate costs no rebuilds. The hits are the world's own (each candidate goes through
/// btCollisionWorld::rayTestSingle); only the order candidates are looked at differs from the
/// broadphase's, which matters only for two hits at exactly the same distance.
class StaticRayIndex {
 public:
  void invalidate() { stale_ = true; }
  /// `object` (static) was moved by hand.
  void moved(const btCollisionObject* object);

  /// Runs the ray on the candidates, as btCollisionWorld::rayTest would with `callback`; false
  /// (nothing done) when the segment crosses too many cells for the grid to help.
  bool rayTest(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
               btCollisionWorld::RayResultCallback& callback);

 private:
  struct Entry {
    btCollisionObject* object;
    uint32_t seen = 0;  ///< the query that last looked at it
    bool moved = false;
  };
  void rebuild(const btCollisionWorld& world);
  bool test(Entry& e, const btVector3& from, const btVector3& to, const btTransform& fromT,
            const btTransform& toT, btCollisionWorld::RayResultCallback& callback);

  bool stale_ = true;
  std::vector<Entry> entries_;
  std::unordered_map<const btCollisionObject*, uint32_t> byObject_;
  std::vector<uint32_t> movers_;  ///< entries moved since the rebuild
  std::vector<uint32_t> cells_;   ///< entry indices, cell by cell (see start_)
  std::vector<uint32_t> start_;   ///< first of each cell's run in cells_, one more at the end
  btScalar minX_ = 0, minZ_ = 0, cell_ = 1;
  int nx_ = 0, nz_ = 0;
  uint32_t query_ = 0;
};

}  // namespace tc::physics_detail
