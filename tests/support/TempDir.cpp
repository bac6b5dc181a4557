/*
 * Creates a uniquely named folder and deletes it on destruction, ignoring removal errors.
 */
#include "support/TempDir.h"

#include <stdlib.h>

#include <stdexcept>

namespace tc::test {

TempDir::TempDir(const std::string& prefix, const std::filesystem::path& parent) {
  std::string pattern = (parent / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder " + pattern);
  // mkdtemp has replaced the X's in place, so this is the real name.
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace tc::test
