#include "app/ContentFolder.h"

#include <filesystem>
#include <fstream>

namespace tc {

std::string findContentDir(const std::string& option, std::vector<std::string>* tried) {
  namespace fs = std::filesystem;
  if (!option.empty()) return option;
  std::error_code ec;
  auto holdsContent = [&](const fs::path& dir) {
    if (tried) tried->push_back(dir.string());
    return fs::exists(dir / "scenes" / "list.json", ec);
  };
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    const fs::path source = fs::path(TC_SOURCE_DIR) / "content";
    return holdsContent(source) ? source.string() : std::string();
  }
  // Installed: <prefix>/bin/throttle beside <prefix>/share/throttle-city.
  const fs::path installed = (exe.parent_path() / TC_CONTENT_FROM_BIN).lexically_normal();
  if (holdsContent(installed)) return installed.string();
  // A build tree, wherever it is: the build writes the source tree's content folder into a marker
  // file beside the binary (never installed).
  if (std::ifstream marker(exe.parent_path() / kContentMarker); marker) {
    std::string line;
    if (std::getline(marker, line) && !line.empty() && holdsContent(line)) return line;
  }
  // A build tree inside the source tree: the content/ of a folder above the binary.
  for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
    if (fs::exists(p / "content" / "scenes" / "list.json", ec)) return (p / "content").string();
  if (tried) tried->push_back("content/ in every folder above " + exe.parent_path().string());
  return {};
}

}  // namespace tc
