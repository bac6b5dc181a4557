/*
 * Counts timeLeft down by frame time and derives the displayed minutes and seconds from it.
 * Starting the timer runs one update first, so the text matches the new limit before the repeating
 * redraw sequence begins. Both the update and the sequence end their work through the stop flag.
 */
#include "game/world/Timer.h"

#include <cmath>
#include <cstdio>

#include "game/state/GameConstants.h"
#include "game/world/LevelRun.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Time.h"
#include "platform/ui/Widgets.h"

namespace tc {

float Timer::limitFor(int level) {
  switch (level) {
    case 1:
    case 2:
    case 3:
      return 90;
    case 4:
    case 5:
      return 120;
    case 6:
    case 7:
      return 150;
    case 8:
    case 9:
      return 180;
    case 10:
    case 11:
      return 210;
    case 12:
    case 13:
    case 14:
    case 15:
      return 240;
    case 16:
    case 17:
      return 270;
    case 20:
      return 360;
    default:
      // Levels 18 and 19 have no case of their own and also get 300.
      return 300;
  }
}

void Timer::format(float m, float s, std::string& out) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", std::lround(m), std::lround(s));
  out.assign(buf);
}

void Timer::start() {
  startTimer(limitFor(GameConstants::activeLevel));
}

void Timer::startTimer(float from) {
  stop = false;
  timeLeft = from;
  update();
  startSequence(updateCoroutine());
}

void Timer::update() {
  if (stop) return;
  // Holding needs both the flag and a level run; without gpm the count starts at once.
  if (!holdUntilGo || !gpm || gpm->raceStarted()) timeLeft -= static_cast<float>(Time::deltaTime());
  minutes = std::floor(timeLeft / 60.0f);
  // The cap stops rounding from showing 60: at 119.7 s left the remainder 59.7 becomes 59, giving
  // 1:59 and not 1:60.
  seconds = std::min(std::fmod(timeLeft, 60.0f), 59.0f);
  // Minutes drop below zero only when timeLeft does, so the last minute still counts as 0.
  if (minutes < 0) {
    stop = true;
    minutes = 0;
    seconds = 0;
  }
  show();
  if (timeLeft <= 1.0f && gpm) {
    gpm->fail("Time up");
  }
}

void Timer::show() {
  format(minutes, seconds, shown_);
  if (text) text->setText(shown_);
}

Sequence Timer::updateCoroutine() {
  while (!stop) {
    show();
    co_await WaitSeconds{0.2};
  }
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(Timer, {
  c.field("timeLeft", &Timer::timeLeft)
      .field("stop", &Timer::stop)
      .field("gpm", &Timer::gpm)
      .field("minutes", &Timer::minutes)
      .field("seconds", &Timer::seconds)
      .field("text", &Timer::text)
      .field("holdUntilGo", &Timer::holdUntilGo);
  c.op("startTimer", &Timer::startTimer);
})
