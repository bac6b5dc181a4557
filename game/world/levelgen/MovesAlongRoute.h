#pragma once

namespace tc {

/// Marks a component that moves its object along a route through the level. The level's
/// scenery keeps no room around such an object: where it stands at the start is no place of
/// its own, and its route is laid clear of the scenery.
class MovesAlongRoute {
 public:
  virtual ~MovesAlongRoute() = default;
};

}  // namespace tc
