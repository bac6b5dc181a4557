#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class Text;
class AudioSource;

/// Tells the player when an address did not open (no browser, a refused address, a launcher
/// that failed), whichever menu or panel asked for it: shows `panel` with the address in
/// `address`. Lives on the object that survives scene changes, so every scene has it.
class LinkNotice : public Component {
 public:
  Ref<GameObject> panel;
  Ref<Text> address;
  Ref<AudioSource> btnSound;

  /// Longest address shown, in characters; longer ones are cut with an ellipsis so the text
  /// stays inside its box.
  static constexpr std::size_t kShownLength = 76;

  static inline LinkNotice* instance = nullptr;

  void awake() override;
  void onDestroy() override;
  /// Checks once a frame for addresses that did not open.
  void update() override;
  /// The notice's close control.
  void close();
  /// `url` as shown in the notice.
  static std::string shown(const std::string& url);
};

}  // namespace tc
