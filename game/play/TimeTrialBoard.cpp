/*
 * Shows the leaderboard's answers for a finished run and offers a rematch against the record. The
 * trial calls build() once while setting up its screen and show() on completion; from then on
 * update() polls the leaderboard and refreshes texts and button as answers come in. The level and
 * bike given to show() pick what is polled. raceRecord() leaves a flag for the next trial and
 * reloads the level.
 */
#include "game/play/TimeTrialBoard.h"

#include "game/play/TimeTrial.h"
#include "game/services/Leaderboard.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/NullSafe.h"
#include "platform/ui/Widgets.h"

namespace tc {

namespace board = sdk::wire::board;

namespace {
/// Places listed beside the complete panel.
constexpr std::size_t kShown = 10;

// update() asks on every call, so text that has not changed is left alone. A null text is ignored.
void setIfChanged(Text* t, const std::string& s) {
  if (t && t->getText() != s) t->setText(s);
}
}  // namespace

void TimeTrialBoard::build(GameObject& canvas) {
  Scene* s = canvas.scene();
  if (!s) return;
  GameObject& p = s->createObject("ttBoardPanel", &canvas);
  auto& pr = p.addComponent<RectLayout>();
  pr.anchor = {0.8f, 0.5f};
  pr.size = {400, 520};
  p.addComponent<UIImage>().color = {0.05f, 0.07f, 0.12f, 0.92f};
  Text& title = TimeTrial::addPanelText(*s, &p, "ttBoardTitle", {0.5f, 0.08f}, {380, 44}, 30);
  title.text = "Leaderboard";
  rankText = &TimeTrial::addPanelText(*s, &p, "ttRank", {0.5f, 0.18f}, {380, 40}, 26);
  rankText->color = {1.0f, 0.85f, 0.2f, 1.0f};
  topText = &TimeTrial::addPanelText(*s, &p, "ttTop", {0.5f, 0.52f}, {380, 290}, 20);
  GameObject& b = s->createObject("raceRecordBtn", &p);
  auto& br = b.addComponent<RectLayout>();
  br.anchor = {0.5f, 0.9f};
  br.size = {240, 56};
  b.addComponent<UIImage>().color = {0.55f, 0.4f, 0.05f, 1.0f};
  // Calls raceRecord() by its registered name on this component's own object, so the component has
  // to be attached before build() runs.
  b.addComponent<Button>().onClick.push_back(Binding{&gameObject(), "TimeTrialBoard", "raceRecord", {}});
  Text& label = TimeTrial::addPanelText(*s, &b, "raceRecordBtnLabel", {0.5f, 0.5f}, {240, 56}, 24);
  label.text = "Race the record";
  raceButton = &b;
  // Stays hidden until update() finds a record track to ride against.
  b.setActive(false);
  panel = &p;
  p.setActive(false);
}

// Returns false without touching anything when there is no active leaderboard or build() made no
// panel; the trial then leaves its own panel where it is.
bool TimeTrialBoard::show(int level, int bike) {
  Leaderboard* lb = Leaderboard::get();
  if (!lb || !lb->active() || !panel) return false;
  level_ = level;
  bike_ = bike;
  shown_ = true;
  lb->board(level, bike, true);
  lb->ghost(level, bike, true);
  panel->setActive(true);
  // Fills the panel at once instead of leaving it blank until the next update. shown_ must be set
  // by now, or this call would return immediately.
  update();
  return true;
}

std::string TimeTrialBoard::rankLine(int level, int bike) {
  Leaderboard* lb = Leaderboard::get();
  if (!lb || !lb->active()) return "";
  const auto& fate = lb->lastRun();
  std::string line;
  // The last run reported may belong to another level or bike; its fate is shown only for the pair
  // asked about.
  if (fate.level == level && fate.bike == bike) {
    using S = Leaderboard::Status;
    switch (fate.status) {
      case S::Waiting:
        line = fate.delivered ? "Verifying..." : "Sending...";
        break;
      case S::Ready:
        line = "Rank " + std::to_string(fate.run.rank);
        break;
      case S::Refused:
        line = fate.run.reason.empty() ? "Refused" : "Rejected: " + fate.run.reason;
        break;
      default:
        line = Leaderboard::word(fate.status);
    }
  }
  const auto& b = lb->board(level, bike);
  // Joins the player's standing best to the run's fate, as in "Rank 7  Your best #3"; without a
  // fate the line is just "Your best #3". It is left out while a run is still waiting for its
  // verdict.
  if (b.status == Leaderboard::Status::Ready && b.value.own && fate.status != Leaderboard::Status::Waiting)
    line += (line.empty() ? "" : "  ") + std::string("Your best #") + std::to_string(b.value.own->rank);
  return line;
}

// Gives the list, or one short text in its place when the answer is not ready or holds no times.
std::string TimeTrialBoard::topList(int level, int bike) {
  Leaderboard* lb = Leaderboard::get();
  if (!lb || !lb->active()) return "";
  const auto& b = lb->board(level, bike);
  if (b.status != Leaderboard::Status::Ready) return Leaderboard::word(b.status);
  if (b.value.top.empty()) return "No times yet";
  std::string list;
  for (std::size_t i = 0; i < b.value.top.size() && i < kShown; ++i) {
    // The printed place is the entry's own rank, not its position in the loop.
    const board::Entry& e = b.value.top[i];
    // The name passed validName on the server; it is shown as plain text all the same.
    list += std::to_string(e.rank) + ". " + e.name + "  " + TimeTrial::formatTime(e.clockSteps) + "\n";
  }
  return list;
}

void TimeTrialBoard::update() {
  if (!shown_) return;
  Leaderboard* lb = Leaderboard::get();
  // Sharing can end while the panel is up. Clearing shown_ stops the polling until show() is
  // called again.
  if (!lb || !lb->active()) {
    shown_ = false;
    setActive(panel, false);
    return;
  }
  setIfChanged(rankText.get(), rankLine(level_, bike_));
  setIfChanged(topText.get(), topList(level_, bike_));
  const auto& g = lb->ghost(level_, bike_);
  // A Ready answer can still carry an empty track, which would give nothing to race.
  const bool ready = g.status == Leaderboard::Status::Ready && !g.value.track.empty();
  if (raceButton && raceButton->activeSelf() != ready) raceButton->setActive(ready);
}

// The flag is set before the reload because the next trial's start() reads and clears it.
void TimeTrialBoard::raceRecord() {
  TimeTrial::raceRecord = true;
  if (TimeTrial* t = TimeTrial::current()) t->retry();
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(TimeTrialBoard, {
  c.field("panel", &TimeTrialBoard::panel)
      .field("rankText", &TimeTrialBoard::rankText)
      .field("topText", &TimeTrialBoard::topText)
      .field("raceButton", &TimeTrialBoard::raceButton);
  c.op("raceRecord", &TimeTrialBoard::raceRecord);
})
