// Scene data as the loader gets it: the bytes as a scene file, read and parsed by the loader,
// then built into a scene against the shipped prefabs and materials, with an engine current as
// in the game. Bad data must end in a ContentError (exit status 4), never in another exception
// or a crash.
//
// With TC_FUZZ_WRITE_DICT=FILE set, writes a libFuzzer dictionary of every component class and
// field name, then exits.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "fuzz/support/FuzzDir.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneLoader.h"

namespace {

// Never destroyed: at exit the scene's components would reach registries already gone.
tc::Engine* g_engine = nullptr;

std::string quoted(const std::string& word) {
  std::string out = "\"\\\"";
  for (char c : word) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\\\"\"";
}

void writeDictionary(const char* path) {
  std::set<std::string> words = {"name",   "id",         "tag",        "active",    "position", "rotation",
                                 "scale",  "components", "children",   "type",      "enabled",  "prefab",
                                 "params", "set",        "objects",    "materials", "color",    "texture",
                                 "offset", "unlit",      "transparent"};
  for (const auto& cls : tc::ClassRegistry::names()) {
    words.insert(cls);
    for (const auto& f : tc::ClassRegistry::find(cls)->fields) words.insert(f.name);
  }
  std::ofstream out(path);
  for (const auto& w : words) out << quoted(w) << '\n';
  out << "\"#\"\n\"$\"\n\"${\"\n\"null\"\n\"true\"\n\"false\"\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dict = std::getenv("TC_FUZZ_WRITE_DICT")) {
    writeDictionary(dict);
    std::exit(0);
  }
  g_engine = new tc::Engine(tc::EngineConfig{TC_SOURCE_DIR "/content"});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string file = (tc::fuzz::scratchDir() / "Fuzz.json").string();
  tc::fuzz::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    const auto doc = g_engine->loader().readJson(file);
    auto scene = g_engine->loader().buildFromJson(doc, "Fuzz", 0, file);
  } catch (const tc::ContentError& e) {
    if (e.file().empty()) std::abort();
  }
  return 0;
}
