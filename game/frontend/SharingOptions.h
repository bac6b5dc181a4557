#pragma once
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;
class Text;

/// The Options screen's "Online" page: "Share my times" (off by default) and the name the
/// leaderboard shows. Sharing can be switched on only with a name and the privacy notice
/// accepted; switching it off stops the uploads and deletes the queued runs. The name is typed
/// after pressing its control (letters, digits and spaces; Shift for capitals; Backspace), and
/// taken with Enter or a second press; a name the leaderboard would refuse is not taken, and
/// `prompt` says why.
class SharingOptions : public Component {
 public:
  Ref<Text> shareValue;
  Ref<Text> nameValue;
  Ref<Text> prompt;
  /// The page: leaving it (the screen closed, another tab) drops a name being typed.
  Ref<GameObject> page;

  void start() override;
  void update() override;
  void onDisable() override;
  void toggleSharing();
  void editName();
  bool editing() const { return editing_; }
  /// The name being typed (tests).
  const std::string& draft() const { return draft_; }

 private:
  void refresh();
  void say(const std::string& text);
  void confirm();
  void stopTyping();
  bool editing_ = false;
  std::string draft_;
  std::int64_t editedAt_ = -1;
};

}  // namespace tc
