/*
 * Looks up a named setting, keeping "never set" apart from "set to false".
 */
#include "platform/sdk/MetaData.h"

namespace tc::sdk {

std::optional<bool> MetaData::get(const std::string& key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

}  // namespace tc::sdk
