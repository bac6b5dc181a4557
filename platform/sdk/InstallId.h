#pragma once

#include <filesystem>
#include <string>

namespace tc::sdk {

/// The anonymous id of one installation: 32 random hex digits, kept in `file` (mode 0600) so
/// that every run of the same installation reports the same id. It names no person or device and
/// is derived from nothing: forget() deletes it, and the next get() makes a new one, so an id
/// given up with a withdrawn consent never comes back. Without a file (`file` empty) the id lives
/// in memory only. Not thread-safe.
class InstallId {
 public:
  explicit InstallId(std::filesystem::path file = {}) : file_(std::move(file)) {}

  /// The id, read from the file or made (and written) now. A file that cannot be read or written
  /// leaves an id for this run only; `problem` then says why.
  const std::string& get(std::string* problem = nullptr);
  /// The id held now, without reading or making one.
  const std::string& current() const { return id_; }
  /// Deletes the id, in memory and on disk.
  void forget();

  /// 32 hex digits from the system's random source.
  static std::string random();
  /// Whether `text` has the shape of an id this class makes.
  static bool wellFormed(const std::string& text);

 private:
  std::filesystem::path file_;
  std::string id_;
};

}  // namespace tc::sdk
