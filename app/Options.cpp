/*
 * Turns argv into a filled-in Options, or into an exit status that ends the program. CLI11 first
 * parses the flags and runs the per-option checks. Rules that CLI11 is not given, such as the
 * T:FILE form and which flags go together, are then tested by hand, each failure printing one line
 * to stderr and returning 2. The data folder's default comes last, once the replay options have
 * had their turn.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "app/AppVersion.h"
#include "app/ReplayOptions.h"

namespace tc {

namespace {
// `d` and `window` are bound by reference and filled during app.parse, so both must outlive it.
// The window size stays text here; parseOptions splits it afterwards with parseWindowSize.
void addDisplayFlags(CLI::App& app, DisplayFlags& d, std::string& window) {
  app.add_flag("--fullscreen", d.fullscreen, "Fullscreen at the desktop's resolution, for this run");
  app.add_option("--window", window, "WxH  a window of that size, for this run (e.g. 1600x900)");
  app.add_option("--quality", d.quality, "Graphics preset for this run")
      ->check(CLI::IsMember({"low", "medium", "high"}));
  // The validator runs before this callback, so std::stoi sees only accepted digits. "auto" is
  // stored as 0 and "75" as 75, while the field's -1 survives when the flag is absent.
  app.add_option_function<std::string>(
         "--render-scale", [&d](const std::string& v) { d.renderScale = v == "auto" ? 0 : std::stoi(v); },
         "auto|50..100  3D resolution, percent of the window's, for this run (auto: lowered while "
         "frames run long)")
      ->check(CLI::Validator(
          [](std::string& v) -> std::string {
            // At most three digits, so the std::stoi calls below cannot overflow. An empty string
            // returned from a validator means the value is accepted.
            const bool digits =
                !v.empty() && v.size() <= 3 && v.find_first_not_of("0123456789") == std::string::npos;
            if (v == "auto" || (digits && std::stoi(v) >= 50 && std::stoi(v) <= 100)) return {};
            return "expected auto or a percent from 50 to 100, got '" + v + "'";
          },
          "auto|50..100"));
}

/// "1600x900" into its two numbers; false for anything else or sizes out of 640x360..7680x4320.
bool parseWindowSize(const std::string& s, int& w, int& h) {
  const auto x = s.find('x');
  // Needs at least one character on both sides of the x. The 11-character cap leaves at most nine
  // digits to a side, which always fits an int, so std::stoi cannot throw.
  if (x == std::string::npos || x == 0 || x + 1 >= s.size() || s.size() > 11) return false;
  // Only the first x is exempt, so a second one, a sign or a space is refused.
  for (std::size_t i = 0; i < s.size(); ++i)
    if (i != x && (s[i] < '0' || s[i] > '9')) return false;
  // Both outputs are written before the range test, so they hold the rejected size when this
  // returns false.
  w = std::stoi(s.substr(0, x));
  h = std::stoi(s.substr(x + 1));
  return w >= 640 && w <= 7680 && h >= 360 && h <= 4320;
}

/// A number from `min` to `max`; NaN and infinities are refused (a plain range check lets NaN
/// through, and a run whose frame time or length is NaN never ends).
CLI::Validator finiteRange(double min, double max) {
  return CLI::Validator(
      [min, max](std::string& text) -> std::string {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // strtod stops at the first character it cannot use, so "1.5s" leaves `end` on the s and
        // is refused. Empty text needs its own test, as there `end` already points at the
        // terminator.
        if (text.empty() || *end != '\0' || !std::isfinite(v) || v < min || v > max) {
          std::ostringstream range;
          range << "expected a number from " << min << " to " << max << ", got '" << text << "'";
          return range.str();
        }
        return {};
      },
      "FLOAT in [" + std::to_string(min) + " - " + std::to_string(max) + "]");
}

/// A whole number from 0 to 2^64 - 1, digits only (no sign: "-1" would wrap to the largest seed).
CLI::Validator seedNumber() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const bool digits =
            !text.empty() && text.size() <= 20 && text.find_first_not_of("0123456789") == std::string::npos;
        // With 20 digits on both sides, comparing as text gives the numeric order, so no
        // conversion that could overflow is needed. Shorter numbers always fit.
        if (!digits || (text.size() == 20 && text > "18446744073709551615"))
          return "expected a whole number from 0 to 18446744073709551615, got '" + text + "'";
        return {};
      },
      "UINT");
}

// A variable that is set but empty counts as unset. With neither usable, the folder is relative to
// the working directory.
std::string defaultDataDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/throttle-city";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/throttle-city";
  return ".throttle-city";
}
}  // namespace

std::optional<int> parseOptions(int argc, char** argv, Options& o) {
  CLI::App app{"Throttle City: a motorbike game of races and rides through the city."};
  app.set_version_flag("--version", std::string("throttle ") + appVersion());
  std::vector<std::string> shots;
  app.add_flag("--headless", o.headless, "No window, no sound, fixed frame time, as fast as possible");
  app.add_option("--seconds", o.seconds, "Stop after S seconds of loop time")->check(finiteRange(1e-9, 1e9));
  app.add_option("--dt", o.dt, "Frame time of headless runs, seconds (default 1/60)")
      ->check(finiteRange(0.0001, 1.0));
  app.add_option("--script", o.script, "Run a scenario file")->check(CLI::ExistingFile);
  app.add_option("--trace", o.trace, "Write the event trace as JSON Lines ('-' for stdout)");
  auto* dataDir = app.add_option("--data-dir", o.dataDir,
                                 "Settings, queues, logs (default $XDG_DATA_HOME/throttle-city)");
  app.add_option("--config", o.config, "Service settings file")->check(CLI::ExistingFile);
  app.add_option("--content", o.contentDir, "Content folder (scenes, levels, config defaults)")
      ->check(CLI::ExistingDirectory);
  app.add_option("--level", o.level, "Start straight in GamePlay with that level (1-20)")
      ->check(CLI::Range(1, 20));
  app.add_option("--rider", o.rider, "Rider and bike for --level (1-9)")->check(CLI::Range(1, 9));
  app.add_option("--scene", o.scene, "Start in that scene instead of the splash");
  app.add_option("--seed", o.seed, "Seed every random draw")->check(seedNumber());
  app.add_flag("--autopilot", o.autopilot, "The bot drives the player's bike");
  app.add_flag("--wall-rider", o.wallRider,
               "With --autopilot: the bot holds the throttle and steers only just after touching a wall");
  app.add_flag("--autoplay", o.autoplay, "The bot plays the whole campaign from the splash screen");
  auto* campaigns = app.add_option("--campaigns", o.campaigns,
                                   "With --autoplay: play the campaign N times over, from level 1 each time")
                        ->check(CLI::Range(1, 1000));
  std::string window;
  addDisplayFlags(app, o.display, window);
  auto* demo = app.add_flag(
      "--demo", o.demo, "With --autoplay: one readable line per level as the bot plays, and a progress line");
  app.add_flag("--verbose", o.verbose, "Debug lines too in the log file (the stand-in ads' every call)");
  app.add_option("--screenshot", shots, "T:FILE  write a PNG of the frame at loop time T (repeatable)");
  addReplayOptions(app, o);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // exit() prints the help, version or error text and returns 0 for the first two. CLI11's
    // various error codes all become 2.
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  for (const std::string& s : shots) {
    // The first colon splits, so the file name may contain more of them: "2.5:out/a.png" gives
    // time 2.5 and file "out/a.png".
    auto colon = s.find(':');
    const std::string time = colon == std::string::npos ? std::string() : s.substr(0, colon);
    char* end = nullptr;
    const double t = time.empty() ? -1 : std::strtod(time.c_str(), &end);
    // time.empty() must come first: it covers a missing colon, and `end` is still null in that
    // case.
    if (time.empty() || *end != '\0' || !std::isfinite(t) || t < 0 || colon + 1 >= s.size()) {
      std::cerr << "--screenshot: expected T:FILE with T in seconds, got '" << s << "'\n";
      return 2;
    }
    const std::filesystem::path file = s.substr(colon + 1);
    std::error_code ec;
    // A bare name such as "shot.png" has no parent path, so the current folder is checked instead.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    if (!std::filesystem::is_directory(folder, ec)) {
      std::cerr << "--screenshot: the folder '" << folder.string() << "' of '" << file.string()
                << "' does not exist\n";
      return 2;
    }
    o.screenshots.push_back({t, file.string()});
  }
  // count() tells an explicit empty name from an absent option; without this test the empty name
  // would silently become the default folder below.
  if (dataDir->count() && o.dataDir.empty()) {
    std::cerr << "--data-dir: expected a folder, got an empty name\n";
    return 2;
  }
  if (!window.empty() && !parseWindowSize(window, o.display.windowWidth, o.display.windowHeight)) {
    std::cerr << "--window: expected WxH between 640x360 and 7680x4320, got '" << window << "'\n";
    return 2;
  }
  if (o.display.fullscreen && !window.empty()) {
    std::cerr << "--fullscreen and --window cannot be combined\n";
    return 2;
  }
  // Both are optionals, so this tests whether they were given, not their values.
  if (o.rider && !o.level) {
    std::cerr << "--rider needs --level\n";
    return 2;
  }
  if (o.level && !o.scene.empty()) {
    std::cerr << "--level and --scene cannot be combined\n";
    return 2;
  }
  if (o.autoplay && (o.level || !o.scene.empty() || !o.script.empty())) {
    std::cerr << "--autoplay plays from the splash screen: it cannot be combined with --level, --scene or "
                 "--script\n";
    return 2;
  }
  if (demo->count() && !o.autoplay) {
    std::cerr << "--demo needs --autoplay\n";
    return 2;
  }
  // `campaigns` defaults to 1, so only count() can tell "--campaigns 1" from no option.
  if (campaigns->count() && !o.autoplay) {
    std::cerr << "--campaigns needs --autoplay\n";
    return 2;
  }
  // Runs before the default is filled in, so it still sees an empty dataDir when none was given,
  // and a folder it sets is kept.
  if (auto status = finishReplayOptions(o)) return status;
  if (o.dataDir.empty()) o.dataDir = defaultDataDir();
  return std::nullopt;
}

}  // namespace tc
