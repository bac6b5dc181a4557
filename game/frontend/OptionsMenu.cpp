/*
 * Drives an options panel whose rows are found by object name and edited through UserSettings.
 * start collects the value texts and sliders under their row names; the buttons then pass a row
 * name to decrease or increase, step changes the setting, and refresh rewrites the rows from what
 * the settings now hold. Rebinding takes two stages: startWait records the action and the frame,
 * and update takes a later key or pad press as the answer. update also routes the back key while
 * the panel is open and the pause key while it is closed.
 */
#include "game/frontend/OptionsMenu.h"

#include <algorithm>
#include <array>

#include "game/frontend/MenuControls.h"
#include "game/state/UserSettings.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/NullSafe.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

namespace tc {

namespace {

/// Row names of the controls page, in Action order.
constexpr std::array<const char*, kActionCount> kActionRows = {"throttle",   "brake",       "steerLeft",
                                                               "steerRight", "resetToRoad", "pause"};
// Must stay in ascending order: step searches for the first entry not below the current value.
constexpr int kDrawDistances[] = {150, 250, 350, 500, 750, 1000};
/// The render scale's steps, in the order "<" ">" walk them: percents, then automatic.
constexpr int kRenderScales[] = {50, 60, 70, 80, 90, 100, kRenderScaleAuto};
constexpr glm::vec4 kTabOpen{0.95f, 0.6f, 0.1f, 1.0f};
constexpr glm::vec4 kTabShut{0.3f, 0.32f, 0.4f, 1.0f};
constexpr glm::vec4 kConflict{1.0f, 0.35f, 0.3f, 1.0f};

// A row name tied to its setting. A step of 0 marks an on/off setting, which is flipped whichever
// direction was pressed.
struct Simple {
  const char* row;
  Setting setting;
  int step;
};
/// Rows that step one setting by a fixed amount (booleans flip).
constexpr Simple kSimple[] = {
    {"master", Setting::MasterVolume, 10},
    {"music", Setting::MusicVolume, 10},
    {"effects", Setting::EffectsVolume, 10},
    {"fullscreen", Setting::Fullscreen, 0},
    {"vsync", Setting::Vsync, 0},
    {"fps", Setting::ShowFps, 0},
    {"density", Setting::SceneryDensity, 5},
    {"fog", Setting::Fog, 0},
    {"deadZone", Setting::DeadZone, 5},
};

// The position in kActionRows is the Action's value, so the two orders must agree. Action::Count
// stands for a name that is no action.
Action actionOf(const std::string& row) {
  for (std::size_t i = 0; i < kActionRows.size(); ++i)
    if (row == kActionRows[i]) return static_cast<Action>(i);
  return Action::Count;
}

std::string onOff(int v) {
  return v ? "On" : "Off";
}

Input* input() {
  Engine* e = Engine::current();
  return e ? e->service<Input>() : nullptr;
}

}  // namespace

UserSettings* OptionsMenu::settings() const {
  Engine* e = Engine::current();
  return e ? e->service<UserSettings>() : nullptr;
}

// Walks the whole tree, hidden pages included. An object "masterValue" with a Text is stored under
// "master", and "masterSlider" with a Slider under the same row name; the length tests skip an
// object called just "Value" or "Slider". The maps hold plain pointers, so the widgets must live
// as long as this menu uses them.
void OptionsMenu::gather(GameObject& o) {
  const std::string& n = o.name();
  if (n.size() > 5 && n.compare(n.size() - 5, 5, "Value") == 0)
    if (auto* t = o.getComponent<Text>()) values_[n.substr(0, n.size() - 5)] = t;
  if (n.size() > 6 && n.compare(n.size() - 6, 6, "Slider") == 0)
    if (auto* s = o.getComponent<Slider>()) sliders_[n.substr(0, n.size() - 6)] = s;
  for (const auto& c : o.children()) gather(*c);
}

void OptionsMenu::start() {
  if (panel) gather(*panel);
  refresh();
}

bool OptionsMenu::isOpen() const {
  return panel && panel->activeSelf();
}

// Drops any unfinished rebinding and returns to the tab last shown, since tab_ survives closing.
void OptionsMenu::open() {
  MenuControls::click(btnSound.get());
  wait_ = Wait::None;
  setActive(panel, true);
  showTab(tab_);
}

void OptionsMenu::close() {
  MenuControls::click(btnSound.get());
  wait_ = Wait::None;
  setActive(panel, false);
}

void OptionsMenu::showTab(int tab) {
  if (pages.empty()) return;
  // With 3 pages, a request for tab 5 opens page 2 and one for -1 opens page 0.
  tab_ = std::clamp(tab, 0, static_cast<int>(pages.size()) - 1);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    setActive(pages[i], static_cast<int>(i) == tab_);
    if (i < tabs.size() && tabs[i])
      if (auto* img = tabs[i]->getComponent<UIImage>())
        img->color = static_cast<int>(i) == tab_ ? kTabOpen : kTabShut;
  }
  refresh();
}

void OptionsMenu::decrease(const std::string& row) {
  MenuControls::click(btnSound.get());
  step(row, -1);
}

void OptionsMenu::increase(const std::string& row) {
  MenuControls::click(btnSound.get());
  step(row, 1);
}

void OptionsMenu::step(const std::string& row, int dir) {
  UserSettings* s = settings();
  if (!s) return;
  for (const Simple& r : kSimple)
    if (row == r.row) {
      const int v = s->get(r.setting);
      // A flip relies on the stored value being 0 or 1. For the others, 70 with a step of 10
      // becomes 60 or 80. No limit is applied here; refresh reads the value back, so the row shows
      // what the settings return.
      s->set(r.setting, r.step == 0 ? 1 - v : v + dir * r.step);
      refresh();
      return;
    }
  if (row == "windowSize" && !s->windowSizes.empty()) {
    const auto& sizes = s->windowSizes;  // largest first: "increase" goes towards larger
    const std::pair<int, int> now{s->get(Setting::WindowWidth), s->get(Setting::WindowHeight)};
    auto it = std::find(sizes.begin(), sizes.end(), now);
    // A size not in the list counts as the last and smallest. Of 3 sizes it starts at index 2:
    // increase moves to 1, while decrease asks for 3 and is held at 2.
    int i = it == sizes.end() ? static_cast<int>(sizes.size()) - 1 : static_cast<int>(it - sizes.begin());
    i = std::clamp(i - dir, 0, static_cast<int>(sizes.size()) - 1);
    // Choosing a window size also leaves fullscreen.
    s->set(Setting::Fullscreen, 0);
    s->set(Setting::WindowWidth, sizes[static_cast<std::size_t>(i)].first);
    s->set(Setting::WindowHeight, sizes[static_cast<std::size_t>(i)].second);
  } else if (row == "quality") {
    const int q = s->get(Setting::Quality);
    // Custom lies outside the three presets, so it enters from an end: increase gives -1 + 1 = 0,
    // Low, and decrease gives 3 - 1 = 2, High. The clamp keeps stepping from ever landing on
    // Custom.
    const int from = q == static_cast<int>(Quality::Custom) ? (dir > 0 ? -1 : 3) : q;
    s->set(Setting::Quality, std::clamp(from + dir, 0, 2));
  } else if (row == "drawDistance") {
    const int now = s->get(Setting::DrawDistance);
    int i = 0;
    while (i + 1 < static_cast<int>(std::size(kDrawDistances)) && kDrawDistances[i] < now) ++i;
    // A value between two entries has already been rounded up by the search, so increase takes
    // that entry and only decrease moves back. 400 stops at 500: increase gives 500, decrease 350.
    // An exact 350 moves on to 500 or back to 250.
    if (kDrawDistances[i] == now || dir < 0) i += dir;
    i = std::clamp(i, 0, static_cast<int>(std::size(kDrawDistances)) - 1);
    s->set(Setting::DrawDistance, kDrawDistances[i]);
  } else if (row == "renderScale") {
    // A stored percent between two steps moves to the next step in that direction.
    const int now = s->get(Setting::RenderScale);
    const int last = static_cast<int>(std::size(kRenderScales)) - 1;
    // Automatic is the last entry and is not a percentage, so it is matched directly and the
    // search stops at 100, one entry before it. From automatic, decrease gives 100; from 100,
    // increase gives automatic; a stored 75 goes to 80 or 70.
    int i = now == kRenderScaleAuto ? last : 0;
    while (i < last - 1 && kRenderScales[i] < now) ++i;
    if (kRenderScales[i] == now || dir < 0) i += dir;
    s->set(Setting::RenderScale, kRenderScales[std::clamp(i, 0, last)]);
  } else if (row == "aa") {
    const int now = s->get(Setting::AntiAliasing);
    // Walks 0, 2, 4 and stays put at either end. A step above maxAntiAliasing is dropped: with a
    // maximum of 2, increase from 2 changes nothing.
    const int next = dir > 0 ? (now == 0 ? 2 : 4) : (now == 4 ? 2 : 0);
    if (next <= s->maxAntiAliasing) s->set(Setting::AntiAliasing, next);
  }
  refresh();
}

void OptionsMenu::rebindKey(const std::string& action) {
  startWait(action, Wait::Key);
}

void OptionsMenu::rebindPad(const std::string& action) {
  startWait(action, Wait::Pad);
}

void OptionsMenu::startWait(const std::string& action, Wait kind) {
  // While waiting, the key or pad button pressed is the answer, even when it also presses the
  // focused control (pad A, a click): that press must not start the wait over.
  if (wait_ != Wait::None) return;
  MenuControls::click(btnSound.get());
  const Action a = actionOf(action);
  if (a == Action::Count) return;
  wait_ = kind;
  waitAction_ = a;
  // update accepts answers only in frames after this one, so the press that started the wait is
  // not taken as the new binding.
  waitFrom_ = Engine::current() ? Engine::current()->frame() : 0;
  refresh();
}

void OptionsMenu::resetControls() {
  MenuControls::click(btnSound.get());
  wait_ = Wait::None;
  if (UserSettings* s = settings()) s->resetControls();
  refresh();
}

// Pauses or resumes by pressing the on-screen control itself, so the key does what that control
// does and no more. The pause button is tried first; failing that, the first reachable button
// bound to "resumeGame" is pressed.
void OptionsMenu::pauseKey() {
  Engine* e = Engine::current();
  if (!e || !e->activeScene()) return;
  // The key reaches what the pointer would: a control under a panel (the failure or complete
  // panel over the pause control) is out of its reach.
  UiLayout layout;
  // Both scenes go into one layout, so a panel in the persistent scene counts when reachability is
  // judged.
  Scene* scenes[2] = {e->activeScene(), &e->persistentScene()};
  layout.build(scenes);
  if (pauseButton && pauseButton->gameObject().activeInHierarchy() && layout.reachable(*pauseButton)) {
    pauseButton->press();
    return;
  }
  // Paused: the same key resumes, through the panel's own resume control.
  for (const UiNode& n : layout.nodes()) {
    Button* b = n.object ? n.object->getComponent<Button>() : nullptr;
    if (!b || !b->gameObject().activeInHierarchy()) continue;
    for (const Binding& call : b->onClick)
      if (call.op == "resumeGame" && layout.reachable(*b)) {
        b->press();
        return;
      }
  }
}

// The order of the blocks matters: a closed panel handles only the pause key, a pad button just
// bound is dealt with before any back press is read, and a pending rebinding returns before back
// could close the panel.
void OptionsMenu::update() {
  Input* in = input();
  UserSettings* s = settings();
  if (!in || !s) return;
  if (!isOpen()) {
    if (in->actionPressed(Action::Pause)) pauseKey();
    return;
  }
  if (boundPad_ != PadButton::Count) {
    // The pad button just bound may be the back button: its release belongs to the binding.
    if (in->pads().released(boundPad_) || !in->pads().held(boundPad_)) boundPad_ = PadButton::Count;
    // Also runs in the frame that has just cleared boundPad_, so the release itself is still
    // swallowed.
    in->consumeBack();
  }
  const int64_t frame = Engine::current() ? Engine::current()->frame() : 0;
  if (wait_ != Wait::None && frame > waitFrom_) {
    // Back is tested before the answers, so it wins when both come in one frame, and the old
    // binding stays.
    if (in->backPressed()) {
      in->consumeBack();
      wait_ = Wait::None;
    } else if (wait_ == Wait::Key && bindableKey(in->firstKeyPressed())) {
      s->bind(waitAction_, in->firstKeyPressed());
      wait_ = Wait::None;
    } else if (wait_ == Wait::Pad && in->firstPadPressed() != PadButton::Count) {
      boundPad_ = in->firstPadPressed();
      s->bind(waitAction_, boundPad_);
      wait_ = Wait::None;
    }
    if (wait_ == Wait::None) refresh();
    // Returning here keeps the back press that cancelled a wait from closing the panel as well.
    return;
  }
  if (in->backPressed()) {
    in->consumeBack();
    close();
  }
}

// Gives the text for a row name, or an empty string for an unknown row or missing settings.
std::string OptionsMenu::valueText(const std::string& row) const {
  UserSettings* s = settings();
  if (!s) return {};
  const ControlBindings b = s->bindings();
  // "key.throttle" and "pad.throttle" both leave "throttle" after four characters; the prefix is
  // checked next, so another row with a matching tail is not mistaken for a binding.
  const Action a = actionOf(row.size() > 4 ? row.substr(4) : std::string());
  if (a != Action::Count && (row.rfind("key.", 0) == 0 || row.rfind("pad.", 0) == 0)) {
    const bool key = row[0] == 'k';
    // Only the column being waited on changes to the request: while a key is awaited, the same
    // action's pad row keeps its button name.
    if (wait_ == (key ? Wait::Key : Wait::Pad) && waitAction_ == a)
      return key ? "Press a key" : "Press a button";
    std::string out(key ? Input::keyLabel(b.key(a)) : std::string(padButtonName(b.pad(a))));
    const Action other = key ? b.keyConflict(a) : b.padConflict(a);
    if (other != Action::Count) out += " (also " + std::string(actionName(other)) + ")";
    return out;
  }
  auto pct = [&](Setting x) { return std::to_string(s->get(x)) + " %"; };
  if (row == "master") return pct(Setting::MasterVolume);
  if (row == "music") return pct(Setting::MusicVolume);
  if (row == "effects") return pct(Setting::EffectsVolume);
  if (row == "fullscreen") return s->get(Setting::Fullscreen) ? "Fullscreen" : "Window";
  if (row == "windowSize")
    return std::to_string(s->get(Setting::WindowWidth)) + " x " +
           std::to_string(s->get(Setting::WindowHeight));
  if (row == "vsync") return onOff(s->get(Setting::Vsync));
  if (row == "fps") return onOff(s->get(Setting::ShowFps));
  if (row == "quality") {
    static const char* names[] = {"Low", "Medium", "High", "Custom"};
    return names[std::clamp(s->get(Setting::Quality), 0, 3)];
  }
  if (row == "drawDistance") return std::to_string(s->get(Setting::DrawDistance)) + " m";
  if (row == "renderScale")
    return s->get(Setting::RenderScale) == kRenderScaleAuto ? "Auto" : pct(Setting::RenderScale);
  if (row == "density") return pct(Setting::SceneryDensity);
  if (row == "fog") return onOff(s->get(Setting::Fog));
  if (row == "aa") {
    if (s->maxAntiAliasing == 0) return "Not offered";
    // Shows what can be used rather than what is stored: a stored 4 with a maximum of 2 reads
    // "2x".
    const int v = std::min(s->get(Setting::AntiAliasing), s->maxAntiAliasing);
    return v == 0 ? "Off" : std::to_string(v) + "x";
  }
  if (row == "deadZone") return pct(Setting::DeadZone);
  return {};
}

// Rewrites texts, colours, sliders and prompt together from the settings, so callers need only
// change state first and then call this.
void OptionsMenu::refresh() {
  UserSettings* s = settings();
  if (!s) return;
  const ControlBindings b = s->bindings();
  for (auto& [row, text] : values_) {
    text->setText(valueText(row));
    const bool key = row.rfind("key.", 0) == 0, pad = row.rfind("pad.", 0) == 0;
    const Action a = key || pad ? actionOf(row.substr(4)) : Action::Count;
    // A binding shared with another action is coloured, not refused; rows that are no binding stay
    // white.
    const bool clash = a != Action::Count && (key ? b.keyConflict(a) : b.padConflict(a)) != Action::Count;
    text->color = clash ? kConflict : Colors::white;
  }
  const std::pair<const char*, Setting> bars[] = {{"master", Setting::MasterVolume},
                                                  {"music", Setting::MusicVolume},
                                                  {"effects", Setting::EffectsVolume}};
  // A volume without a slider in the scene is skipped.
  for (auto [row, setting] : bars)
    if (auto it = sliders_.find(row); it != sliders_.end())
      it->second->setValue(static_cast<float>(s->get(setting)));
  if (prompt) {
    // Stays empty when nothing is awaited, which clears an earlier request.
    std::string p;
    if (wait_ == Wait::Key)
      p = "Press the new key for " + std::string(actionName(waitAction_)) + " (Esc cancels)";
    if (wait_ == Wait::Pad)
      p = "Press the new gamepad button for " + std::string(actionName(waitAction_)) + " (Esc cancels)";
    prompt->setText(p);
  }
}

}  // namespace tc

using namespace tc;
// The op names are what button bindings refer to, as pauseKey's search for "resumeGame" shows, so
// renaming one means changing the scene data too.
TC_REGISTER_COMPONENT(OptionsMenu, {
  c.field("panel", &OptionsMenu::panel)
      .field("pages", &OptionsMenu::pages)
      .field("tabs", &OptionsMenu::tabs)
      .field("prompt", &OptionsMenu::prompt)
      .field("btnSound", &OptionsMenu::btnSound)
      .field("pauseButton", &OptionsMenu::pauseButton);
  c.op("open", &OptionsMenu::open)
      .op("close", &OptionsMenu::close)
      .op("showTab", &OptionsMenu::showTab)
      .op("decrease", &OptionsMenu::decrease)
      .op("increase", &OptionsMenu::increase)
      .op("rebindKey", &OptionsMenu::rebindKey)
      .op("rebindPad", &OptionsMenu::rebindPad)
      .op("resetControls", &OptionsMenu::resetControls);
})
