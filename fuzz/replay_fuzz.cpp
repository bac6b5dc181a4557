// Replay files (--replay, --verify-replay). Any bytes are either read or refused with a reason;
// a file that is read holds only presses that are button names or recorded calls and warps of
// plain words, survives a write and a second read unchanged, and is then played: its presses
// made, its actions run through the scenario runner from their words, frame by frame, in a small
// scene with buttons, for at most a few hundred frames. Nothing may escape or crash.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/ScenarioRunner.h"
#include "fuzz/support/FuzzDir.h"
#include "game/state/ReplayFile.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/Widgets.h"

namespace {
// Never destroyed: at exit the scene's components would reach registries already gone.
tc::Engine* g_engine = nullptr;
constexpr uint32_t kMaxFrames = 300;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_engine = new tc::Engine(tc::EngineConfig{tc::fuzz::scratchDir().string()});
  return 0;
}

/// The file's CRC-32 (the common reflected polynomial), so that most inputs get past the checksum
/// and reach the fields.
static uint32_t crc32(const std::vector<uint8_t>& b) {
  uint32_t c = 0xFFFFFFFFu;
  for (uint8_t byte : b) {
    c ^= byte;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An input whose last byte is even is taken as a file without its checksum, and sealed.
  std::vector<uint8_t> bytes(data, data + size);
  if (size > 0 && data[size - 1] % 2 == 0) {
    bytes.pop_back();
    const uint32_t c = crc32(bytes);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(c >> (8 * i)));
  }
  tc::ReplayRun run;
  std::string error;
  if (!run.decode(bytes, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const auto& p : run.presses) {
    if (!tc::ReplayRun::validPress(p.name)) std::abort();
    if (p.name.find('\n') != std::string::npos) std::abort();
    std::vector<std::string> words;
    if (tc::ReplayRun::actionWords(p.name, words) && words[0] != "call" && words[0] != "warp") std::abort();
  }
  if (run.throttle.size() != run.steer.size()) std::abort();
  tc::ReplayRun again;
  if (!again.decode(run.encode(), error) || again.presses != run.presses || again.throttle != run.throttle ||
      again.frames != run.frames || again.resultStep != run.resultStep)
    std::abort();

  // Played: a scene whose buttons bear the names a run presses most.
  auto scene = std::make_unique<tc::Scene>("GamePlay", 0);
  for (const char* name : {"pauseButton", "pauseMenuButton", "confirmYesButton", "startButton"}) {
    auto o = std::make_unique<tc::GameObject>(name);
    o->addComponent<tc::Button>();
    scene->addRoot(std::move(o));
  }
  g_engine->activateScene(std::move(scene));
  tc::ScenarioRunner runner;
  size_t next = 0;
  const uint32_t frames = std::min(run.frames, kMaxFrames);
  for (uint32_t f = 0; f < frames; ++f) {
    for (; next < run.presses.size() && run.presses[next].frame <= f; ++next) {
      const auto& p = run.presses[next];
      std::vector<std::string> words;
      std::string why;
      if (p.name.empty()) continue;  // the back key: no window here
      if (tc::ReplayRun::actionWords(p.name, words)) {
        runner.runRecorded(*g_engine, words, why);  // may refuse (no such class); never more
      } else if (tc::GameObject* o = g_engine->find(p.name)) {
        if (auto* b = o->getComponent<tc::Button>()) b->press();
      }
    }
    g_engine->runFrame(1.0 / 60.0);
  }
  return 0;
}
