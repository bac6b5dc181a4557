#pragma once
#include <string>
#include <vector>

namespace tc {

/// The file beside a built (not installed) executable naming its source tree's content folder.
inline constexpr const char* kContentMarker = "throttle-content.txt";

/// The content folder: `option` (--content) when given, else share/throttle-city beside an
/// installed executable, else the folder named by the content marker beside the executable, else
/// the content/ of a source tree the executable lies in. Empty when none holds scenes/list.json;
/// `tried`, when given, receives every place looked at.
std::string findContentDir(const std::string& option, std::vector<std::string>* tried = nullptr);

}  // namespace tc
