/*
 * Keeps the live settings in values_, checked against one table of keys, defaults and ranges, and
 * mirrors them to the settings store. The constructor loads and repairs stored values; after that,
 * set, override, setQuality, bind and resetControls all pass through change, which clamps,
 * validates, stores when asked and tells the listeners. Quality and its five detail settings are
 * kept in step both ways: a preset writes the details, and a changed detail makes the quality be
 * worked out again. An override is not stored, so values_ may differ from the store.
 */
#include "game/state/UserSettings.h"

#include <algorithm>

#include "platform/store/SettingsStore.h"

namespace tc {

namespace {

constexpr int kLastKey = static_cast<int>(Key::Count) - 1;
constexpr int kLastPad = static_cast<int>(PadButton::Count) - 1;
constexpr ControlBindings kDefaultControls{};

constexpr int key(Action a) {
  return static_cast<int>(kDefaultControls.keys[static_cast<std::size_t>(a)]);
}
constexpr int pad(Action a) {
  return static_cast<int>(kDefaultControls.pads[static_cast<std::size_t>(a)]);
}

// Indexed by Setting, so the rows must stay in the enum's order; the assertion below catches a
// missing row but not two swapped ones. Control defaults come from a default-built
// ControlBindings.
const SettingDef kDefs[] = {
    {"settings.masterVolume", 100, 0, 100, "master volume, percent"},
    {"settings.musicVolume", 80, 0, 100, "music volume, percent"},
    {"settings.effectsVolume", 100, 0, 100, "effects volume, percent"},
    {"settings.fullscreen", 0, 0, 1, "fullscreen (1) or window (0)"},
    {"settings.windowWidth", 1280, 640, 7680, "window width, pixels"},
    {"settings.windowHeight", 720, 360, 4320, "window height, pixels"},
    {"settings.vsync", 1, 0, 1, "wait for the display's refresh"},
    {"settings.showFps", 0, 0, 1, "frame-rate readout"},
    {"settings.quality", 2, 0, 3, "quality preset: low, medium, high, custom"},
    {"settings.drawDistance", 1000, 150, 1000, "draw distance, metres"},
    {"settings.sceneryDensity", 100, 25, 100, "roadside scenery drawn, percent"},
    {"settings.fog", 1, 0, 1, "fog"},
    {"settings.antiAliasing", 0, 0, 4, "anti-aliasing samples"},
    {"settings.renderScale", 100, 0, 100,
     "3D resolution, percent of the window's (50 to 100), or 0 for automatic"},
    {"settings.deadZone", 20, 0, 90, "gamepad stick dead zone, percent"},
    {"settings.key.throttle", key(Action::Throttle), 1, kLastKey, "throttle key"},
    {"settings.key.brake", key(Action::Brake), 1, kLastKey, "brake key"},
    {"settings.key.steerLeft", key(Action::SteerLeft), 1, kLastKey, "steer left key"},
    {"settings.key.steerRight", key(Action::SteerRight), 1, kLastKey, "steer right key"},
    {"settings.key.resetToRoad", key(Action::ResetToRoad), 1, kLastKey, "reset to road key"},
    {"settings.key.pause", key(Action::Pause), 1, kLastKey, "pause key"},
    {"settings.pad.throttle", pad(Action::Throttle), 0, kLastPad, "throttle pad button"},
    {"settings.pad.brake", pad(Action::Brake), 0, kLastPad, "brake pad button"},
    {"settings.pad.steerLeft", pad(Action::SteerLeft), 0, kLastPad, "steer left pad button"},
    {"settings.pad.steerRight", pad(Action::SteerRight), 0, kLastPad, "steer right pad button"},
    {"settings.pad.resetToRoad", pad(Action::ResetToRoad), 0, kLastPad, "reset to road pad button"},
    {"settings.pad.pause", pad(Action::Pause), 0, kLastPad, "pause pad button"},
};
static_assert(std::size(kDefs) == UserSettings::kCount);

constexpr QualityPreset kPresets[] = {
    {250, 35, 1, 0, kRenderScaleAuto},  // low: holds 60 fps on a software renderer
    {500, 70, 1, 0, kRenderScaleAuto},  // medium
    {1000, 100, 1, 4, 100},             // high: everything the game draws, at full resolution
};

// Must name the same settings that QualityPreset holds and matchingQuality compares; one left out
// here could change without the quality following.
bool isDetail(Setting s) {
  return s == Setting::DrawDistance || s == Setting::SceneryDensity || s == Setting::Fog ||
         s == Setting::AntiAliasing || s == Setting::RenderScale;
}

// Relies on the key settings following Action's order: the action numbered 2 gives KeyThrottle +
// 2, which is KeySteerLeft.
Setting keySetting(Action a) {
  return static_cast<Setting>(static_cast<int>(Setting::KeyThrottle) + static_cast<int>(a));
}
Setting padSetting(Action a) {
  return static_cast<Setting>(static_cast<int>(Setting::PadThrottle) + static_cast<int>(a));
}

/// A value the setting can hold: in range, and for keys one that can be bound.
bool valid(Setting s, int v) {
  const SettingDef& d = UserSettings::def(s);
  if (v < d.min || v > d.max) return false;
  if (s >= Setting::KeyThrottle && s <= Setting::KeyPause) return bindableKey(static_cast<Key>(v));
  // The table can only state a range, so the gaps inside it are refused here: 3 samples, or a
  // render scale of 1 to 49.
  if (s == Setting::AntiAliasing) return v == 0 || v == 2 || v == 4;
  if (s == Setting::RenderScale) return v == kRenderScaleAuto || v >= kRenderScaleMin;
  return true;
}

}  // namespace

const SettingDef& UserSettings::def(Setting s) {
  return kDefs[static_cast<std::size_t>(s)];
}

// Custom (3) has no row in kPresets, so it gets the values of high instead of reading past the
// end.
QualityPreset UserSettings::preset(Quality q) {
  const auto i = static_cast<std::size_t>(q);
  return i < std::size(kPresets) ? kPresets[i] : kPresets[2];
}

int UserSettings::qualityFromName(std::string_view name) {
  if (name == "low") return 0;
  if (name == "medium") return 1;
  if (name == "high") return 2;
  return -1;
}

UserSettings::UserSettings(SettingsStore& store, LogFn log) : store_(store), log_(std::move(log)) {
  for (std::size_t i = 0; i < kCount; ++i) {
    const auto s = static_cast<Setting>(i);
    const SettingDef& d = kDefs[i];
    values_[i] = d.def;
    if (!store_.hasKey(std::string(d.key))) continue;
    const int v = store_.getInt(std::string(d.key), d.def);
    if (valid(s, v)) {
      values_[i] = v;
      continue;
    }
    if (log_)
      log_("Setting " + std::string(d.key) + " (" + std::string(d.description) + ") holds " +
           std::to_string(v) + ", which it cannot be: using its default " + std::to_string(d.def));
    // Writing the default back means the next load finds a valid value and does not log again.
    store_.setInt(std::string(d.key), d.def);
  }
  // Settings stored before the render scale existed: a preset stands for its own scale.
  const auto scale = static_cast<std::size_t>(Setting::RenderScale);
  // With quality low stored and no render scale, the scale becomes 0 (automatic) rather than the
  // table's 100, which would not match low. The result is held in values_ only.
  const int quality = values_[static_cast<std::size_t>(Setting::Quality)];
  if (!store_.hasKey(std::string(kDefs[scale].key)) && quality != static_cast<int>(Quality::Custom))
    values_[scale] = preset(static_cast<Quality>(quality)).renderScale;
}

void UserSettings::change(Setting s, int value, bool store) {
  const auto i = static_cast<std::size_t>(s);
  if (i >= kCount) return;
  const SettingDef& d = kDefs[i];
  // Clamping does not close the gaps in a range: 9 anti-aliasing samples become 4 and are
  // accepted, but 3 stays 3 and is refused, leaving the old value and telling no listener.
  value = std::clamp(value, d.min, d.max);
  if (!valid(s, value)) return;
  const bool changed = values_[i] != value;
  values_[i] = value;
  // Compared with the store, not values_, because an override may have changed only the latter.
  // With 80 stored and 50 overridden, setting 50 changes nothing live but still has to be written.
  if (store && store_.getInt(std::string(d.key), d.def) != value) store_.setInt(std::string(d.key), value);
  if (changed)
    for (auto& l : listeners) l(s);
}

void UserSettings::set(Setting s, int value) {
  if (s == Setting::Quality) {
    const int q = std::clamp(value, 0, 3);
    if (q == static_cast<int>(Quality::Custom))
      change(s, q, true);
    else
      setQuality(static_cast<Quality>(q));
    return;
  }
  change(s, value, true);
  // From high, turning fog off matches no preset and gives custom; turning it on again gives high.
  if (isDetail(s)) change(Setting::Quality, matchingQuality(), true);
}

int UserSettings::matchingQuality() const {
  const QualityPreset p{get(Setting::DrawDistance), get(Setting::SceneryDensity), get(Setting::Fog),
                        get(Setting::AntiAliasing), get(Setting::RenderScale)};
  for (int q = 0; q < 3; ++q) {
    const QualityPreset o = preset(static_cast<Quality>(q));
    if (o.drawDistance == p.drawDistance && o.sceneryDensity == p.sceneryDensity && o.fog == p.fog &&
        o.antiAliasing == p.antiAliasing && o.renderScale == p.renderScale)
      return q;
  }
  return static_cast<int>(Quality::Custom);
}

void UserSettings::override(Setting s, int value) {
  if (s == Setting::Quality && value >= 0 && value < 3) {
    setQuality(static_cast<Quality>(value), false);
    return;
  }
  change(s, value, false);
  // A detail set for this run shows the quality it makes, stored as it was.
  if (isDetail(s)) change(Setting::Quality, matchingQuality(), false);
}

// Uses change rather than set, which would work out the quality after each detail and could pass
// through custom on the way. Quality goes last, so its listeners find the details in place.
void UserSettings::setQuality(Quality q, bool store) {
  const QualityPreset p = preset(q);
  change(Setting::DrawDistance, p.drawDistance, store);
  change(Setting::SceneryDensity, p.sceneryDensity, store);
  change(Setting::Fog, p.fog, store);
  change(Setting::AntiAliasing, p.antiAliasing, store);
  change(Setting::RenderScale, p.renderScale, store);
  change(Setting::Quality, static_cast<int>(q), store);
}

ControlBindings UserSettings::bindings() const {
  ControlBindings b;
  for (std::size_t a = 0; a < kActionCount; ++a) {
    b.keys[a] = static_cast<Key>(get(keySetting(static_cast<Action>(a))));
    b.pads[a] = static_cast<PadButton>(get(padSetting(static_cast<Action>(a))));
  }
  b.deadZone = static_cast<float>(get(Setting::DeadZone)) / 100.0f;
  return b;
}

void UserSettings::bind(Action a, Key k) {
  // Without the bound on the action, Action::Count would land on PadThrottle, the setting after
  // the last key. A key that cannot be bound is ignored and the old one stays.
  if (a < Action::Count && bindableKey(k)) set(keySetting(a), static_cast<int>(k));
}

void UserSettings::bind(Action a, PadButton b) {
  if (a < Action::Count && b < PadButton::Count) set(padSetting(a), static_cast<int>(b));
}

void UserSettings::resetControls() {
  // Relies on the twelve key and pad settings standing together in the enum; the dead zone lies
  // before them, so it is reset on its own.
  for (int s = static_cast<int>(Setting::KeyThrottle); s <= static_cast<int>(Setting::PadPause); ++s)
    set(static_cast<Setting>(s), def(static_cast<Setting>(s)).def);
  set(Setting::DeadZone, def(Setting::DeadZone).def);
}

}  // namespace tc
