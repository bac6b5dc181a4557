// A level's data file as the game reads it (levels/levelNN.json), and, when it reads, the level's
// world built from it (road, roadside, barriers, scenery) as the game does: a scene holding the
// level's track builder becomes active, and the next input's scene replaces it. Bad data must be
// refused with a reason or built into something; never a crash or undefined behaviour.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/support/FuzzDir.h"
#include "game/world/levelgen/LevelData.h"
#include "game/world/levelgen/TrackBuilder.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace {
// Never destroyed: at exit the scene's components would reach registries already gone.
tc::Engine* g_engine = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The scratch folder is the content folder: the builder reads its level from there.
  std::filesystem::create_directories(tc::fuzz::scratchDir() / "levels");
  g_engine = new tc::Engine(tc::EngineConfig{tc::fuzz::scratchDir().string()});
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
  auto scene = std::make_unique<tc::Scene>("GamePlay", 0);
  auto root = std::make_unique<tc::GameObject>("level");
  root->addComponent<tc::TrackBuilder>().level = 7;
  scene->addRoot(std::move(root));
  g_engine->activateScene(std::move(scene));
  return 0;
}
