#pragma once
// A private scratch folder for targets that must go through files: one per fuzzing process,
// under $TMPDIR (or /dev/shm, where fsync costs nothing), removed when the process exits.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tc::fuzz {

inline const std::filesystem::path& scratchDir() {
  // Never destroyed, so that the exit handler can still use it.
  static const std::filesystem::path* dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string root =
        base && *base ? base : (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
    std::string pattern = root + "/tc-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratchDir(), ec);
    });
    return new std::filesystem::path(pattern);
  }();
  return *dir;
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

/// Empties the scratch folder between inputs.
inline void clearScratch() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(scratchDir(), ec))
    std::filesystem::remove_all(e.path(), ec);
}

}  // namespace tc::fuzz
