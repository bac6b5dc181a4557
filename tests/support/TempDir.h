#pragma once
// A folder of a test's own, removed with everything in it when the test is done.
#include <filesystem>
#include <string>

namespace tc::test {

class TempDir {
 public:
  /// Creates `<parent>/<prefix>-XXXXXX` (mkdtemp: a fresh name, mode 0700). Throws
  /// std::runtime_error naming the folder when it cannot.
  explicit TempDir(const std::string& prefix = "tc-test",
                   const std::filesystem::path& parent = std::filesystem::temp_directory_path());
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace tc::test
