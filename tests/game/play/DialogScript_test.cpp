// The story's text boxes in the real "GamePlay" scene: hiding either box brings the heads-up
// display back, the dialogue box's end completes the level once, and without a manager only the
// box itself changes.
#include "game/world/DialogScript.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/play/GamePlayManager.h"
#include "game/play/PlayFixture.h"

namespace tc::test {
namespace {

class DialogScriptTest : public PlayFixture {};

TEST_F(DialogScriptTest, HidingABoxOrShowingTheCanvasWithAndWithoutAManager) {
  struct Case {
    const char* call;
    bool withManager;
    int times;        // calls in a row
    const char* box;  // the box the call hides (null: none)
    bool hudAfter;    // the heads-up display is up afterwards
    int completions;  // "Level Complete" logged
  } cases[] = {
      {"hideDialogs", true, 1, "dialogBox", true, 1},
      {"hideDialogs", true, 2, "dialogBox", true, 1},  // a second end completes nothing more
      {"hideDialogs", false, 1, "dialogBox", false, 0},
      {"hideDialogBox", true, 1, "objBox", true, 0},
      {"hideDialogBox", false, 1, "objBox", false, 0},
      {"showCanvas", true, 1, nullptr, true, 0},
      {"showCanvas", false, 1, nullptr, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + (c.withManager ? " with" : " without") + " a manager x" +
                 std::to_string(c.times));
    start(7);
    runFor(0.1);
    DialogScript* d = object("dialogScript")->getComponent<DialogScript>();
    auto* gpm = dynamic_cast<GamePlayManager*>(d->gpm.get());
    ASSERT_NE(gpm, nullptr);
    d->showDialogs("line");
    d->showDialogBox("objective");
    ASSERT_TRUE(shown("dialogBox") && shown("objBox"));
    ASSERT_FALSE(gpm->mainCanvas->activeSelf()) << "a box hides the heads-up display";
    if (!c.withManager) d->gpm = nullptr;
    clearTrace();
    for (int i = 0; i < c.times; ++i) {
      if (std::string(c.call) == "hideDialogs") d->hideDialogs();
      if (std::string(c.call) == "hideDialogBox") d->hideDialogBox();
      if (std::string(c.call) == "showCanvas") d->showCanvas();
    }
    runFor(0.1);
    for (const char* box : {"dialogBox", "objBox"})
      EXPECT_EQ(shown(box), !(c.box && std::string(c.box) == box)) << box;
    EXPECT_EQ(gpm->mainCanvas->activeSelf(), c.hudAfter);
    const auto logs = digest({"log"});
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "log Level Complete"), c.completions);
  }
}

}  // namespace
}  // namespace tc::test
