/*
 * Finds actions that share a key or pad button, names keys, buttons and actions for display, and
 * decides which keys may be bound. The names are looked up by the enum's numeric value, so a table
 * must list its entries in the order of its enum. An index past the end of a table gives "?".
 */
#include "platform/input/ControlBindings.h"

namespace tc {

namespace {

// Returns the first match in action order, so when three actions share a key only the lowest other
// one is reported. With Throttle and Brake both on Up, asking for Brake gives Throttle and asking
// for Throttle gives Brake.
template <class T, std::size_t N>
Action conflict(const std::array<T, N>& bound, Action a) {
  const auto i = static_cast<std::size_t>(a);
  if (i >= N) return Action::Count;
  for (std::size_t j = 0; j < N; ++j)
    if (j != i && bound[j] == bound[i]) return static_cast<Action>(j);
  return Action::Count;
}

constexpr std::string_view kKeyNames[] = {
    "?",       "Up",     "Down",   "Left",  "Right", "Enter", "Esc", "Space", "Backspace", "Tab", "L-Shift",
    "R-Shift", "L-Ctrl", "R-Ctrl", "L-Alt", "R-Alt", "A",     "B",   "C",     "D",         "E",   "F",
    "G",       "H",      "I",      "J",     "K",     "L",     "M",   "N",     "O",         "P",   "Q",
    "R",       "S",      "T",      "U",     "V",     "W",     "X",   "Y",     "Z",         "0",   "1",
    "2",       "3",      "4",      "5",     "6",     "7",     "8",   "9",     "F1",        "F2",  "F3",
    "F4",      "F5",     "F6",     "F7",    "F8",    "F9",    "F10", "F11",   "F12"};
// Stops the build when a key is added without a name. It compares lengths only, so names in the
// wrong order would still compile.
static_assert(std::size(kKeyNames) == static_cast<std::size_t>(Key::Count));

constexpr std::string_view kPadNames[] = {"A",     "B",     "X",       "Y",       "Back",
                                          "Start", "Guide", "L-Stick", "R-Stick", "LB",
                                          "RB",    "D-Up",  "D-Down",  "D-Left",  "D-Right"};
static_assert(std::size(kPadNames) == static_cast<std::size_t>(PadButton::Count));

constexpr std::string_view kActionNames[] = {"Throttle",    "Brake",         "Steer left",
                                             "Steer right", "Reset to road", "Pause"};
static_assert(std::size(kActionNames) == kActionCount);

}  // namespace

Action ControlBindings::keyConflict(Action a) const {
  return conflict(keys, a);
}

Action ControlBindings::padConflict(Action a) const {
  return conflict(pads, a);
}

std::string_view actionName(Action a) {
  const auto i = static_cast<std::size_t>(a);
  // Action::Count is itself past the table and gives "?".
  return i < kActionCount ? kActionNames[i] : "?";
}

std::string_view keyName(Key k) {
  const auto i = static_cast<std::size_t>(k);
  return i < std::size(kKeyNames) ? kKeyNames[i] : "?";
}

std::string_view padButtonName(PadButton b) {
  const auto i = static_cast<std::size_t>(b);
  return i < std::size(kPadNames) ? kPadNames[i] : "?";
}

bool bindableKey(Key k) {
  // The last test turns down Key::Count and any value beyond it, which would be out of range as an
  // index.
  return k != Key::Unknown && k != Key::Escape && k != Key::Enter && k < Key::Count;
}

}  // namespace tc
