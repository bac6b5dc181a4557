/*
 * Looks up story text by level and step in a JSON file, parsed into a table on the first request
 * and kept in memory per path. Unusable content is logged or skipped and ends as an empty string.
 */
#include "game/play/StoryLines.h"

#include <map>
#include <nlohmann/json.hpp>

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonFile.h"
#include "platform/core/Log.h"

namespace tc {

namespace {
using Table = std::map<std::pair<int, int>, std::string>;

Table read(const std::string& file) {
  Table table;
  nlohmann::json doc;
  try {
    doc = readJsonFile(file, FileCaps::kContent);
  } catch (const ContentError& e) {
    Log::plain(std::string("story: ") + e.what());
    return table;
  }
  if (!doc.is_object()) {
    Log::plain("story: " + file + " is not a JSON object of levels");
    return table;
  }
  for (auto& [level, steps] : doc.items()) {
    if (!steps.is_object()) continue;
    for (auto& [step, text] : steps.items()) {
      if (!text.is_string()) continue;
      // std::stoi throws on a key that does not start with a number or is out of range; catching
      // it here drops one entry and keeps the rest.
      try {
        table[{std::stoi(level), std::stoi(step)}] = text.get<std::string>();
      } catch (const std::exception&) {
        Log::plain("story: " + file + ": bad level or step '" + level + "/" + step + "'");
      }
    }
  }
  return table;
}
}  // namespace

std::string StoryLines::path() {
  Engine* e = Engine::current();
  return (e ? e->config().contentDir : std::string()) + "/story/lines.json";
}

std::string StoryLines::get(int level, int step) {
  static std::map<std::string, Table> cache;
  const std::string file = path();
  auto it = cache.find(file);
  // A failed read is cached too, as an empty table, so the file is not tried again while the
  // process runs.
  if (it == cache.end()) it = cache.emplace(file, read(file)).first;
  auto line = it->second.find({level, step});
  if (line == it->second.end()) {
    Log::plain("story: no line for level " + std::to_string(level) + " step " + std::to_string(step));
    return {};
  }
  return line->second;
}

}  // namespace tc
