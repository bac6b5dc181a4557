/*
 * Keeps integer settings in a map and mirrors them to a main file with a backup beside it.
 * setInt() changes only memory and marks it dirty; save(), tick() and onQuit() bring it to disk
 * through write(). dirty_ says a change awaits saving, whereas fileCurrent_ says the main file
 * matches the map, and the two differ after a load from the backup. tick() must be called
 * regularly, as it supplies the clock that times automatic saves.
 */
#include "platform/store/SettingsStore.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/store/DurableFile.h"
#include "platform/store/SettingsFormat.h"

namespace tc {

namespace fs = std::filesystem;

SettingsStore::SettingsStore(fs::path dataDir, LogFn log)
    : onLog(std::move(log)),
      dir_(std::move(dataDir)),
      mainPath_(dir_ / "settings.dat"),
      backupPath_(dir_ / "settings.dat.bak") {
  load();
}

int SettingsStore::getInt(const std::string& key, int def) const {
  const auto it = values_.find(key);
  return it == values_.end() ? def : it->second;
}

bool SettingsStore::hasKey(const std::string& key) const {
  return values_.count(key) != 0;
}

void SettingsStore::setInt(const std::string& key, int value) {
  const auto [it, inserted] = values_.try_emplace(key, value);
  // A new key counts as a change even when its value equals the caller's default, since hasKey()
  // now answers differently.
  if (inserted || it->second != value) {
    it->second = value;
    // Only the first unsaved change starts the clock, so steady writes cannot postpone the save:
    // changes at 5.0 and 5.5 are both due at 6.0.
    if (!dirty_) dirtySince_ = now_;
    dirty_ = true;
    fileCurrent_ = false;
  }
  if (onSet) onSet(key, value);
}

bool SettingsStore::save() {
  // After loading the backup or defaults nothing is dirty, yet the main file is not current, so an
  // explicit save still writes it.
  const bool ok = (dirty_ || !fileCurrent_) ? write() : true;
  if (onFlush) onFlush();
  return ok;
}

void SettingsStore::tick(double unscaledSeconds) {
  now_ = unscaledSeconds;
  if (!dirty_) return;
  // If the clock falls from 500 to 2, the wait counts from 2 and not from a time far ahead.
  dirtySince_ = std::min(dirtySince_, now_);  // a clock that restarted must not delay the save for ever
  if (now_ - dirtySince_ < retryDelay_) return;
  if (!write()) {
    dirtySince_ = now_;
    // Repeated failures wait 2, 4, 8, 16 and then 30 seconds; a successful write() returns the
    // delay to 1.
    retryDelay_ = std::min(retryDelay_ * 2.0, kMaxRetryDelay);
  }
}

void SettingsStore::onQuit() {
  if (dirty_) write();
}

bool SettingsStore::parse(std::string_view bytes, std::map<std::string, int>& out, std::string& error) {
  return SettingsFormat::decode(bytes, out, error);
}

bool SettingsStore::write() {
  std::string error;
  bool ok = false;
  try {
    // The present main file becomes the backup. If load() moved a damaged one aside, there is none
    // to link and the older backup survives.
    ok = DurableFile::replace(mainPath_, SettingsFormat::encode(values_), backupPath_, error);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!ok) {
    log("error", "settings: save failed, values kept in memory: " + error);
    return false;
  }
  dirty_ = false;
  fileCurrent_ = true;
  retryDelay_ = kAutosaveDelay;
  return true;
}

void SettingsStore::load() {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) {
    log("error",
        "settings: cannot create data directory " + dir_.string() + ": " + ec.message() + "; using defaults");
    return;
  }

  std::string mainProblem;
  // A failed decode leaves values_ empty, which is what "using defaults" relies on below.
  if (loadFile(mainPath_, values_, mainProblem) == Source::Loaded) {
    fileCurrent_ = true;
    return;
  }
  std::string backupProblem;
  std::map<std::string, int> backup;
  const bool haveBackup = loadFile(backupPath_, backup, backupProblem) == Source::Loaded;
  const std::string outcome = haveBackup ? "using the backup " + backupPath_.string() : "using defaults";
  // A missing file sets no problem text, so a first launch with neither file logs nothing.
  if (!mainProblem.empty()) {
    damagedOnLoad_ = true;
    log("error", mainProblem + "; " + outcome);
  } else if (haveBackup) {
    log("plain", "settings: " + mainPath_.string() + " is missing; " + outcome);
  }
  if (!backupProblem.empty()) log("error", backupProblem);
  // fileCurrent_ stays false here, so the next save() restores the main file.
  if (haveBackup) values_ = std::move(backup);
}

SettingsStore::Source SettingsStore::loadFile(const fs::path& path, std::map<std::string, int>& values,
                                              std::string& problem) {
  std::string bytes, error;
  switch (DurableFile::read(path, SettingsFormat::kMaxFileBytes, bytes, error)) {
    case DurableFile::ReadStatus::Missing:
      return Source::Missing;
    // A read failure says nothing about the contents, so the file is not moved aside as damaged.
    case DurableFile::ReadStatus::Failed:
      problem = "settings: " + error;
      return Source::Unusable;
    case DurableFile::ReadStatus::TooLarge:
      error = "larger than " + std::to_string(SettingsFormat::kMaxFileBytes) + " bytes";
      break;
    case DurableFile::ReadStatus::Ok:
      if (SettingsFormat::decode(bytes, values, error)) return Source::Loaded;
      break;
  }
  problem = "settings: " + path.string() + " is damaged (" + error + ")";
  std::string moveError;
  // Moving it away also keeps the next write() from turning the damaged file into the backup.
  if (const auto aside = DurableFile::moveAside(path, ".damaged-", moveError)) {
    problem += "; kept as " + aside->string();
  } else {
    problem += "; could not keep it aside: " + moveError;
  }
  return Source::Unusable;
}

void SettingsStore::log(const char* level, const std::string& text) const {
  if (onLog) onLog(level, text);
}

}  // namespace tc
