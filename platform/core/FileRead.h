#pragma once
#include <cstddef>
#include <string>

namespace tc {

/// Largest file of each kind the game reads, in bytes. A larger file is refused unread, so a
/// file that never ends (a device, a runaway log) cannot fill memory.
struct FileCaps {
  static constexpr std::size_t kScene = 16u << 20;    ///< the largest shipped scene is 2.3 MB
  static constexpr std::size_t kContent = 4u << 20;   ///< levels, prefabs, materials, story, lists
  static constexpr std::size_t kConfig = 1u << 20;    ///< service settings (--config)
  static constexpr std::size_t kScenario = 1u << 20;  ///< scenario scripts (--script)
  static constexpr std::size_t kQueue = 64u << 20;    ///< the analytics queue journal
  static constexpr std::size_t kImage = 16u << 20;    ///< image files from content
};

enum class FileReadStatus { Ok, Missing, NotRegular, TooLarge, Failed };

/// Reads a whole file of at most `maxBytes` bytes into `bytes`. Only regular files are read:
/// FIFOs, devices, sockets and folders are refused without blocking on them (a FIFO is opened
/// non-blocking and never read). With `followLinks` false a symbolic link at `path` is refused
/// too. On anything but Ok, `error` names the path and what is wrong; Missing leaves it empty.
FileReadStatus readRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                               std::string& error, bool followLinks = true);

/// True when `path` exists and is a regular file (after links); never opens it.
bool isRegularFile(const std::string& path);
/// True when something (of any type, links not followed) exists at `path`.
bool pathExists(const std::string& path);

}  // namespace tc
