#pragma once
#include <string>
#include <vector>

#include "game/services/Links.h"
#include "platform/core/Component.h"
#include "platform/core/Sequence.h"

namespace tc {

class HttpClient;

/// The process's cross-promotion manager: holds the promoted apps and downloads their link,
/// show status and image once per process (it survives scene changes; later copies remove
/// themselves). Downloads go through the engine's HttpClient and never hold up a frame.
class cpManager : public Component {
 public:
  static inline cpManager* instance = nullptr;

  /// The entries in order; an entry's position is its id (LoadCp::CpID).
  std::vector<Links> _links;
  /// Take the entries from the service settings' "promotion" list when the object wakes (the
  /// shipped prefab); off, the scene's list stays. Either way shipped pictures load on waking.
  bool useConfig = true;

  void awake() override;
  void start() override;
  void onDestroy() override;

  void loadScene(const std::string& sceneToLoad);

  /// The engine's web client, or null when the game runs without one.
  static HttpClient* client();

 private:
  void readConfig();
  /// Decodes each entry's shipped picture; one that is missing, outside the content folder or
  /// broken is logged and reported, and its boxes stay hidden.
  void loadCreatives();
  Sequence GetShowStatus();
  Sequence GetTexture();
  Sequence GetText();
};

}  // namespace tc
