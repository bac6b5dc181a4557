#include "game/play/TimeTrial.h"

#include "game/play/GamePlayManager.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"

namespace tc {

namespace {
TimeTrial* current_ = nullptr;
}

TimeTrial* TimeTrial::current() {
  return current_;
}
std::string TimeTrial::bestKey(int level, int bike) {
  return "ttBest_" + std::to_string(level) + "_" + std::to_string(bike);
}
std::string TimeTrial::ghostPath(int level, int bike) {
  return replayDir + "/tt-" + (level < 10 ? "0" : "") + std::to_string(level) + "-bike-" +
         std::to_string(bike) + ".ghost";
}
void TimeTrial::awake() {
  current_ = this;
}
void TimeTrial::onDestroy() {
  if (current_ == this) current_ = nullptr;
}
void TimeTrial::start() {}
void TimeTrial::fixedUpdate() {}
void TimeTrial::update() {}
void TimeTrial::watchReplay() {
  if (watchLastRun) watchLastRun();
}
void TimeTrial::retry() {}
void TimeTrial::toMenu() {}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(TimeTrial, {
  c.field("gpm", &TimeTrial::gpm);
  c.op("watchReplay", &TimeTrial::watchReplay)
      .op("retry", &TimeTrial::retry)
      .op("toMenu", &TimeTrial::toMenu);
})
