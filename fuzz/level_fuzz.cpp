// A level's data file as the game reads it (levels/levelNN.json), and, when it reads, the level's
// world built from it (road, roadside, barriers, scenery) with an engine current as in the game.
// Bad data must be refused with a reason or built into something; never a crash or undefined
// behaviour.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/support/FuzzDir.h"
#include "game/world/LevelData.h"
#include "game/world/TrackBuilder.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace {
std::unique_ptr<tc::Engine> g_engine;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_engine = std::make_unique<tc::Engine>(tc::EngineConfig{TC_SOURCE_DIR "/content"});
  std::filesystem::create_directories(tc::fuzz::scratchDir() / "levels");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tc::fuzz::writeFile(tc::fuzz::scratchDir() / tc::LevelData::fileName(7),
                      std::string_view(reinterpret_cast<const char*>(data), size));
  std::string why;
  const auto level = tc::LevelData::load(tc::fuzz::scratchDir().string(), 7, &why);
  if (!level) {
    if (why.empty()) std::abort();
    return 0;
  }
  tc::GameObject root("level");
  auto& builder = root.addComponent<tc::TrackBuilder>();
  builder.level = 7;
  builder.build(*level);
  return 0;
}
