#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tc {

/// Crash-safe file operations on POSIX file systems. Every function reports failure through its
/// return value and `error` (naming the operation, the path and the system's reason); none throws.
class DurableFile {
 public:
  enum class ReadStatus { Ok, Missing, TooLarge, Failed };

  /// Reads a whole file of at most `maxBytes`; a larger one is TooLarge, unread. Only a regular
  /// file is read: a symbolic link, FIFO or device at `path` is Failed, without blocking on it.
  static ReadStatus read(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes,
                         std::string& error);

  /// Puts `bytes` at `target` so that a crash at any moment leaves either the old or the new content
  /// there, never a mixture: writes `<target>.tmp` (created afresh: a stale one is removed first, and a
  /// link planted there is removed, never followed), fsyncs it, renames it over `target` and fsyncs
  /// the directory. If `backup` is not empty and `target` exists, the old content first becomes
  /// `backup` (by hard link, or a durable copy where links are not supported). On failure `target`
  /// is untouched and the temporary file is removed.
  static bool replace(const std::filesystem::path& target, std::string_view bytes,
                      const std::filesystem::path& backup, std::string& error);

  /// Renames `path` to `<path><suffix><n>` with the smallest n >= 1 not yet taken; an existing file
  /// is never replaced. Returns the new path, or nothing (with `error`) if the move failed.
  static std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path,
                                                        const std::string& suffix, std::string& error);
};

}  // namespace tc
