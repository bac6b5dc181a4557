#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input/ControlBindings.h"

namespace tc {

class SettingsStore;

/// The player's settings, each one declared once in UserSettings.cpp with its stored key, default
/// and range. They live in the settings store under keys of their own ("settings.*"), apart from
/// the progress keys of the game state.
enum class Setting {
  MasterVolume,    ///< percent
  MusicVolume,     ///< percent
  EffectsVolume,   ///< percent
  Fullscreen,      ///< 0 window, 1 fullscreen (desktop resolution)
  WindowWidth,     ///< pixels
  WindowHeight,    ///< pixels
  Vsync,           ///< 0 / 1
  ShowFps,         ///< 0 / 1: the frame-rate readout
  Quality,         ///< 0 low, 1 medium, 2 high, 3 custom (the details below changed one by one)
  DrawDistance,    ///< metres
  SceneryDensity,  ///< percent of the roadside scenery drawn
  Fog,             ///< 0 / 1
  AntiAliasing,    ///< samples: 0, 2 or 4
  RenderScale,     ///< 3D scene's resolution, percent of the window's (50..100), or kRenderScaleAuto
  DeadZone,        ///< percent of stick travel
  KeyThrottle,     ///< first of the six keys, in Action order (Key values)
  KeyBrake,
  KeySteerLeft,
  KeySteerRight,
  KeyResetToRoad,
  KeyPause,
  PadThrottle,  ///< first of the six pad buttons, in Action order (PadButton values)
  PadBrake,
  PadSteerLeft,
  PadSteerRight,
  PadResetToRoad,
  PadPause,
  Count
};

struct SettingDef {
  std::string_view key;
  int def;
  int min;
  int max;
  std::string_view description;
};

enum class Quality { Low = 0, Medium = 1, High = 2, Custom = 3 };

/// Setting::RenderScale's "auto": the window lowers the 3D resolution while frames run long and
/// raises it back when they have room, between kRenderScaleMin and 100 percent.
constexpr int kRenderScaleAuto = 0;
constexpr int kRenderScaleMin = 50;

/// The detail settings a quality preset stands for.
struct QualityPreset {
  int drawDistance;
  int sceneryDensity;
  int fog;
  int antiAliasing;
  int renderScale;
};

/// Reads and writes the player's settings through the settings store. A stored value out of its
/// range (or a key or pad button that cannot be bound) is damaged: it is replaced by its default,
/// with one log line, when the settings are loaded. Every change is stored at once and reported to
/// the listeners, which apply it live (mixer, window, renderer, input).
class UserSettings {
 public:
  using LogFn = std::function<void(const std::string&)>;
  static constexpr std::size_t kCount = static_cast<std::size_t>(Setting::Count);

  UserSettings(SettingsStore& store, LogFn log = {});

  static const SettingDef& def(Setting s);
  static QualityPreset preset(Quality q);
  /// "low", "medium", "high"; nullopt-like -1 for anything else.
  static int qualityFromName(std::string_view name);

  int get(Setting s) const { return values_[static_cast<std::size_t>(s)]; }
  /// Clamps into range, stores and notifies when the value changes. Changing a detail setting
  /// makes the quality "custom"; choosing a preset sets its details.
  void set(Setting s, int value);
  /// Sets a value for this run only (command-line flags): applied and shown, not stored.
  void override(Setting s, int value);
  void setQuality(Quality q, bool store = true);

  ControlBindings bindings() const;
  void bind(Action a, Key k);
  void bind(Action a, PadButton b);
  /// Every control, and the dead zone, back to its default.
  void resetControls();

  /// Window sizes the display offers, largest first (filled by the window; empty headless).
  std::vector<std::pair<int, int>> windowSizes;
  /// Most anti-aliasing samples the drawing context offers (0: none).
  int maxAntiAliasing = 0;

  /// Called after every change with the setting that changed.
  std::vector<std::function<void(Setting)>> listeners;

 private:
  void change(Setting s, int value, bool store);
  /// The preset the detail settings now match, else Quality::Custom.
  int matchingQuality() const;

  SettingsStore& store_;
  LogFn log_;
  std::array<int, kCount> values_{};
};

}  // namespace tc
