/*
 * Counts 3, 2, 1, GO on screen with a sound at each step, then starts the game. Enabling it
 * switches off the main camera, map and HUD and shows the first count; each step then schedules
 * the next by name, so the game starts three kStep delays after enabling.
 */
#include "game/world/Countdown.h"

#include <glm/glm.hpp>
#include <string>

#include "game/world/LevelRun.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/ui/NullSafe.h"
#include "platform/ui/Widgets.h"

namespace tc {

namespace {
void play(AudioSource* s) {
  if (s) s->play();
}
// A missing LevelRun or text only drops the display; the chain of steps goes on.
void showCount(LevelRun* gpm, const char* text, const glm::vec4& color) {
  Text* t = gpm ? gpm->countdownText() : nullptr;
  if (!t) return;
  t->setText(text);
  t->color = color;
}
}  // namespace

void Countdown::onEnable() {
  play(tuntun.get());
  if (gpm) {
    setActive(gpm->mainCamera(), false);
    gpm->toggleMiniMap(false);
    gpm->setHudShown(false);
    if (Text* t = gpm->countdownText()) t->gameObject().setActive(true);
    gpm->showTutorial();
    // A story hands over behind its closing dip to black: the dip clears now, so the level
    // comes into view with "3" instead of a second later.
    gpm->resumeToNormal();
  }
  showCount(gpm.get(), "3", Colors::red);
  invoke("test1", kStep);
}

void Countdown::test1() {
  play(tuntun.get());
  setActive(three, false);
  showCount(gpm.get(), "2", Colors::yellow);
  setActive(two, true);
  invoke("test2", kStep);
}

void Countdown::test2() {
  play(tuntun.get());
  setActive(two, false);
  setActive(one, true);
  showCount(gpm.get(), "1", Colors::yellow);
  invoke("startGame", kStep);
}

void Countdown::startGame() {
  play(startSound.get());
  setActive(one, false);
  showCount(gpm.get(), "GO!!!", Colors::green);
  // Without gpm the count still runs to its end, but no game is started.
  if (gpm) gpm->startGame();
}

}  // namespace tc

using namespace tc;
// The op names match the strings passed to invoke in the steps above, so a rename has to change
// both.
TC_REGISTER_COMPONENT(Countdown, {
  c.field("gpm", &Countdown::gpm)
      .field("tuntun", &Countdown::tuntun)
      .field("startSound", &Countdown::startSound)
      .field("three", &Countdown::three)
      .field("two", &Countdown::two)
      .field("one", &Countdown::one);
  c.op("test1", &Countdown::test1).op("test2", &Countdown::test2).op("startGame", &Countdown::startGame);
})
