#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace tc {

/// The game's persistent progress: int32 values under arbitrary string keys, kept in
/// `<dataDir>/settings.dat` (format in SettingsFormat.h) with the previous good file as
/// `settings.dat.bak`.
///
/// Loading never fails: a damaged main file is reported once through `onLog`, moved aside as
/// `settings.dat.damaged-<n>` and the backup (or, failing that, empty defaults) is used. A failed
/// save keeps the old file and the values in memory; the game goes on.
///
/// Main thread only. Values only; secrets never pass through here.
class SettingsStore {
 public:
  /// `level` is "plain" or "error".
  using LogFn = std::function<void(const std::string& level, const std::string& text)>;

  /// Delay, in unscaled seconds, from a write to the store's own save of it.
  static constexpr double kAutosaveDelay = 1.0;
  /// Longest wait, in unscaled seconds, between retries of a failing automatic save.
  static constexpr double kMaxRetryDelay = 30.0;

  /// Creates `dataDir` if missing and loads the settings. `log` is installed as `onLog` before
  /// loading so that load problems reach it.
  explicit SettingsStore(std::filesystem::path dataDir, LogFn log = {});
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  int getInt(const std::string& key, int def = 0) const;
  void setInt(const std::string& key, int value);
  bool hasKey(const std::string& key) const;

  /// Writes all values to disk now. Returns false on failure (reported through `onLog`), never
  /// throws. Calls `onFlush` afterwards either way.
  bool save();

  /// Called once a frame with the unscaled loop time (seconds since launch). Writes not followed by
  /// an explicit save are saved `kAutosaveDelay` after the frame of the write.
  void tick(double unscaledSeconds);

  /// Saves pending writes; call when the application quits.
  void onQuit();

  /// True once after loading found the main file damaged (it was moved aside): for a report that
  /// has to wait until it may be sent.
  bool takeDamageReport() { return std::exchange(damagedOnLoad_, false); }

  /// Whether some write has not yet reached the disk.
  bool hasPendingWrites() const { return dirty_; }

  const std::filesystem::path& filePath() const { return mainPath_; }
  const std::filesystem::path& backupPath() const { return backupPath_; }

  /// Decodes the bytes of a settings file; for the fuzz target and tests.
  static bool parse(std::string_view bytes, std::map<std::string, int>& out, std::string& error);

  /// Called after every setInt.
  std::function<void(const std::string& key, int value)> onSet;
  /// Called after every explicit save.
  std::function<void()> onFlush;
  /// Diagnostic lines.
  LogFn onLog;

 private:
  enum class Source { Loaded, Missing, Unusable };

  void load();
  /// Reads and decodes one file. A damaged one is moved aside and described in `problem`.
  Source loadFile(const std::filesystem::path& path, std::map<std::string, int>& values,
                  std::string& problem);
  bool write();
  void log(const char* level, const std::string& text) const;

  std::filesystem::path dir_;
  std::filesystem::path mainPath_;
  std::filesystem::path backupPath_;
  std::map<std::string, int> values_;
  /// Some write has not reached the disk.
  bool dirty_ = false;
  bool damagedOnLoad_ = false;
  /// The main file holds exactly `values_`.
  bool fileCurrent_ = false;
  double now_ = 0.0;
  double dirtySince_ = 0.0;
  double retryDelay_ = kAutosaveDelay;
};

}  // namespace tc
