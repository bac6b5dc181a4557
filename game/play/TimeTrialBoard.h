#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;
class Text;

/// The leaderboard beside the time trial's complete panel, while sharing is on: the run's place
/// once the server has verified it, the level's top ten on this bike with their names (as text,
/// never as markup), and "Race the record", which rides the level again with the record's ghost.
/// Every answer comes from the leaderboard's cache or arrives later: nothing waits on the
/// network, and a missing answer is one word ("Offline", "Refused").
class TimeTrialBoard : public Component {
 public:
  Ref<GameObject> panel;
  Ref<Text> rankText;
  Ref<Text> topText;
  Ref<GameObject> raceButton;

  /// Builds the panel (hidden) under `canvas`, bound to this component.
  void build(GameObject& canvas);
  /// Shows the panel for a completed run of `level` on `bike`; false when sharing is off.
  bool show(int level, int bike);
  void update() override;
  /// The "Race the record" control: the level again, the record's ghost beside the best's.
  void raceRecord();

  /// The rank line and the list as shown (tests).
  static std::string rankLine(int level, int bike);
  static std::string topList(int level, int bike);

 private:
  int level_ = 0, bike_ = 0;
  bool shown_ = false;
};

}  // namespace tc
