#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tc {

struct ScreenshotRequest {
  double time = 0;
  std::string file;
};

/// Display and graphics flags: they override the stored settings for one run.
struct DisplayFlags {
  bool fullscreen = false;
  int windowWidth = 0;  ///< --window WxH; 0 when not given
  int windowHeight = 0;
  std::string quality;  ///< --quality low|medium|high; empty when not given
  /// --render-scale auto|50..100: the 3D resolution's percent of the window's (0: auto); -1 when
  /// not given.
  int renderScale = -1;
};

/// The command line of the `throttle` executable.
struct Options {
  bool headless = false;
  std::optional<double> seconds;
  double dt = 1.0 / 60.0;
  std::string script;
  std::string trace;
  std::string dataDir;
  std::string config;
  std::string contentDir;
  std::optional<int> level;
  std::optional<int> rider;
  std::string scene;
  std::optional<unsigned long long> seed;
  bool autopilot = false;
  /// With --autopilot: the bot rides as a careless player, throttle held, steering only just
  /// after touching a wall.
  bool wallRider = false;
  bool autoplay = false;
  int campaigns = 1;  ///< --autoplay: campaigns played one after another in this process
  bool demo = false;
  bool verbose = false;  ///< --verbose: debug lines (the ad stand-ins' chatter) in the log file  ///<
                         ///< --autoplay: one readable line per level instead of the bot's report
  std::vector<ScreenshotRequest> screenshots;
  std::string replay;        ///< --replay FILE: play a recorded run back
  std::string verifyReplay;  ///< --verify-replay FILE: ride it again headless and compare
  /// Playback rides in a data folder of its own, removed at the end, so it changes no progress.
  std::string replayTempDir;
  DisplayFlags display;
};

/// Parses argv. Returns an exit status to end with at once (0 after --help/--version,
/// 2 for a bad command line, with the message printed), or nullopt to run.
std::optional<int> parseOptions(int argc, char** argv, Options& out);

}  // namespace tc
