#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/input/ControlBindings.h"

namespace tc {

class AudioSource;
class Button;
class GameObject;
class Slider;
class Text;
class UIImage;
class UserSettings;

/// The Options screen: audio, display, graphics and controls pages over the player's settings,
/// reached from the main menu and the pause panel. Every row is a pair of "<" ">" controls (or a
/// rebind control) bound to `decrease`/`increase`/`rebindKey`/`rebindPad` with the row's name;
/// the row's value is the text "<row>Value" (and the slider "<row>Slider") under `panel`.
/// Changes go to the settings at once and so are heard and seen at once.
///
/// The back key closes the screen (or cancels a rebinding) and is taken from the screens below.
/// Outside the screen, the pause key presses `pauseButton` when the pointer could (nothing covers
/// it), and, while paused, the pause panel's resume control: the key pauses and resumes.
class OptionsMenu : public Component {
 public:
  Ref<GameObject> panel;
  /// One page per tab, in tab order; `tabs` are the tab controls whose colour shows the open page.
  std::vector<Ref<GameObject>> pages;
  std::vector<Ref<GameObject>> tabs;
  Ref<Text> prompt;
  Ref<AudioSource> btnSound;
  Ref<Button> pauseButton;

  void start() override;
  void update() override;
  /// The pause key (or pad button) was pressed outside the screen.
  void pauseKey();

  void open();
  void close();
  void showTab(int tab);
  void decrease(const std::string& row);
  void increase(const std::string& row);
  /// Waits for the next key (pad button) and binds it to the row's action ("throttle"...).
  void rebindKey(const std::string& action);
  void rebindPad(const std::string& action);
  void resetControls();

  bool isOpen() const;
  /// The row's value as shown ("80 %", "Up (also Brake)"); empty for an unknown row.
  std::string valueText(const std::string& row) const;

 private:
  enum class Wait { None, Key, Pad };
  UserSettings* settings() const;
  void step(const std::string& row, int direction);
  void startWait(const std::string& action, Wait kind);
  void refresh();
  void gather(GameObject& o);

  // Ordered by row name, so the rows refresh (and trace) in an order that no new row reshuffles.
  std::map<std::string, Ref<Text>> values_;
  std::map<std::string, Ref<Slider>> sliders_;
  Wait wait_ = Wait::None;
  Action waitAction_ = Action::Count;
  int64_t waitFrom_ = 0;
  PadButton boundPad_ = PadButton::Count;  ///< just bound: its release is no back key
  int tab_ = 0;
};

}  // namespace tc
