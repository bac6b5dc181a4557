#pragma once
#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class LevelRun;

/// An obstacle (tagged "obstacle") or the end marker of a ride (tagged "End"). The player's
/// bike riding into an obstacle crashes: the bike freezes, the crash sound plays, the obstacle
/// blinks between `materialToRender` and its own material every 0.5 s, and the level fails
/// 3 s later. Reaching the end marker hides the display and completes the level 3 s later.
/// No guard: every qualifying contact schedules another verdict; the manager takes the first.
class Obstacles : public Component {
 public:
  Ref<LevelRun> gpm;
  /// The warning material shown in turn with the object's own one after a crash.
  MaterialPtr materialToRender;
  /// The object's own material, taken at start.
  MaterialPtr objectMaterial;
  /// The obstacle moves by an animation on its object or a parent; a crash freezes it.
  bool isAnimator = false;

  void start() override;
  void onTriggerEnter(Collider& other) override;

  void changeMaterial();
  void changeMaterial2();
  void LevelFail();
  void Complete();

 private:
  void showMaterial(const MaterialPtr& m);
};

}  // namespace tc
