/*
 * Makes up a repeatable stream of game events. One random generator, seeded from the load, serves
 * all installations in turn, so an added or reordered draw changes everything generated after it.
 * Each installation gets a budget of events and plays sessions day by day until the budget or the
 * span is used up. A session collects its events in a buffer under a running clock, then hands
 * them to the sink in slices before the next one starts.
 */
#include <algorithm>
#include <cmath>
#include <random>

#include "tests/collector/SyntheticLoad.h"

namespace tc::collector::test {
namespace {

class Install {
 public:
  Install(const SyntheticLoad& load, int n, std::mt19937_64& rng,
          const std::function<void(StoredBatch&&)>& sink)
      : load_(load), rng_(rng), sink_(sink), id_("i" + std::to_string(n)) {}

  /// Plays sessions until about `budget` events were made; returns how many.
  std::int64_t play(std::int64_t budget) {
    // More installs early in the span than late, as after a launch.
    std::uniform_real_distribution<double> u(0, 1);
    // The power pulls the draw towards 0: for 0.5 it gives 0.406, which in a span of 60 days is
    // day 24 instead of 30. The draw stays below 1, so the result is below the number of days.
    const int first = static_cast<int>(std::floor(load_.days * std::pow(u(rng_), 1.3)));
    int day = first;
    // The budget is looked at only between sessions. A session is never cut short, so even a
    // budget of 1 gives a whole one and the total may go over.
    while (made_ < budget && day < load_.days) {
      const int sessions = 1 + static_cast<int>(u(rng_) < 0.35);
      for (int s = 0; s < sessions && made_ < budget; ++s) session(day);
      // Back after a gap that grows with the time since install: about a fifth come back the next
      // day, few after a week.
      const double since = day - first + 1;
      // An exponential draw that widens with `since`: a draw of 0.5 gives 0.49 on the first day,
      // so the next day, and 4.85 on the tenth, so five days on. Using 1 - u keeps the logarithm
      // away from 0, which the draw can return.
      day += 1 + static_cast<int>(std::floor(-std::log(1 - u(rng_)) * since * 0.7));
    }
    flush();
    return made_;
  }

 private:
  // The reference is good only until the next add(), which may move the vector's elements. Each
  // event puts the clock 7 s on, and the sequence number runs across sessions, so ids stay unique
  // within the installation.
  StoredEvent& add(const std::string& category) {
    StoredEvent e;
    e.id = id_ + "-" + std::to_string(++seq_);
    e.sessionId = session_;
    e.category = category;
    e.clientTs = ts_;
    e.installId = id_;
    e.buildVersion = version_;
    e.platform = "linux-x86_64";
    ts_ += 7;
    batch_.events.push_back(std::move(e));
    ++made_;
    return batch_.events.back();
  }

  void ad(const char* network, const char* format, bool rewarded) {
    std::uniform_real_distribution<double> u(0, 1);
    auto event = [&](const char* action) {
      StoredEvent& e = add("ad");
      e.adSdkName = network;
      e.adType = format;
      e.action = action;
      e.placement = std::string(format) + "-unit";
    };
    event("request");
    // One draw decides the request: below 0.03 it fails to load, up to 0.18 there is no fill (15
    // %), and the other 82 % are filled. A banner ends at its fill, without show or close events.
    const double r = u(rng_);
    if (r < 0.03) {
      event("load_failed");
      add("error").kind = "ad_load_failed";
      batch_.events.back().detail = "not_started";
      return;
    }
    if (r < 0.18) return event("no_fill");
    event("fill");
    if (std::string(format) == "banner") return;
    if (u(rng_) < 0.02) return event("failed_show");
    event("show");
    if (u(rng_) < 0.04) event("click");
    if (rewarded && u(rng_) < 0.9) event("reward_received");
    event("close");
  }

  void session(int day) {
    std::uniform_real_distribution<double> u(0, 1);
    std::lognormal_distribution<double> minutes(1.6, 0.9);
    // With 60 days the second version starts on day 30, for every installation at once.
    version_ = day < load_.days / 2 ? "1.0.0" : "1.1.0";
    session_ = id_ + "s" + std::to_string(++sessions_);
    // Starts within the first 80000 of the day's 86400 seconds; a session may still run past
    // midnight.
    ts_ = (load_.firstDay + day) * 86400 + static_cast<std::int64_t>(u(rng_) * 80000);
    const std::int64_t start = ts_;
    add("session_start");
    StoredEvent& screen = add("design");
    screen.eventId = "screenName:CharacterSelection";
    ad("adnet1", "banner", false);
    // The product is below 4 and is cut to 0 to 3, so one to four levels are played.
    const int levels = 1 + static_cast<int>(u(rng_) * 4);
    for (int i = 0; i < levels; ++i) {
      auto progression = [&](const char* status) -> StoredEvent& {
        StoredEvent& e = add("progression");
        e.status = status;
        e.progression1 = "GamePlay";
        e.progression2 = "Level";
        e.score = level_;
        return e;
      };
      progression("start");
      // Later levels are harder.
      if (u(rng_) < 0.85 - 0.03 * level_) {
        progression("complete");
        add("design").eventId = "LevelComplete:levelNumber:" + std::to_string(level_);
        ad(u(rng_) < 0.7 ? "adnet1" : "adnet2", "interstitial", false);
        level_ = std::min(level_ + 1, 20);
      } else {
        // Half of the failures are crashes, 30 % run out of time, and the rest finish in place 2
        // to 5, for which a second draw is made.
        const double r = u(rng_);
        progression("fail").reason = r < 0.5 ? "crashed"
                                     : r < 0.8
                                         ? "time_up"
                                         : "finished_" + std::to_string(2 + static_cast<int>(u(rng_) * 4));
        add("design").eventId = "LevelFail:levelNumber:" + std::to_string(level_);
        if (u(rng_) < 0.3) {
          ad(u(rng_) < 0.5 ? "adnet1" : "adnet2", "rewarded_video", true);
          add("design").eventId = "RewardedVideo:SkipLevel:" + std::to_string(level_ + 1);
        } else {
          ad("adnet1", "interstitial", false);
        }
      }
    }
    if (u(rng_) < 0.01) {
      StoredEvent& e = add("error");
      e.kind = u(rng_) < 0.5 ? "upload_failed" : "promo_download_failed";
      e.detail = e.kind == "upload_failed" ? "no_answer" : "http_404";
    }
    add("design").eventId = "GameExitted:MainMenu:1";
    const auto length = static_cast<std::int64_t>(minutes(rng_) * 60);
    // The drawn length may be shorter than the events already took, so the end is never put before
    // them.
    ts_ = std::max(ts_, start + length);
    // The right side is evaluated before add() moves the clock on, so the length does not include
    // those 7 s.
    add("session_end").length = ts_ - start;
    flush();
  }

  void flush() {
    // A session's events in uploads of at most 50, as the game sends them.
    for (std::size_t at = 0; at < batch_.events.size(); at += 50) {
      StoredBatch b;
      b.gameKey = load_.gameKey;
      const auto end = std::min(batch_.events.size(), at + 50);
      b.events.assign(std::make_move_iterator(batch_.events.begin() + static_cast<std::ptrdiff_t>(at)),
                      std::make_move_iterator(batch_.events.begin() + static_cast<std::ptrdiff_t>(end)));
      // The batch arrives 2 s after its last event, so receipt times follow the simulated clock
      // and not the real one.
      b.receivedAt = b.events.back().clientTs + 2;
      for (auto& e : b.events) e.json = sdk::wire::encodeEvent(e);
      sink_(std::move(b));
    }
    // The events were moved out and are hollow by now; clearing makes the buffer ready for the
    // next session.
    batch_.events.clear();
  }

  // These refer to what generateLoad() was given or owns, so an Install must not outlive that
  // call.
  const SyntheticLoad& load_;
  std::mt19937_64& rng_;
  const std::function<void(StoredBatch&&)>& sink_;
  std::string id_, session_, version_ = "1.0.0";
  StoredBatch batch_;
  std::int64_t ts_ = 0, made_ = 0;
  int seq_ = 0, sessions_ = 0, level_ = 1;
};

}  // namespace

std::int64_t generateLoad(const SyntheticLoad& load, const std::function<void(StoredBatch&&)>& sink) {
  std::mt19937_64 rng(load.seed);
  const double mean = static_cast<double>(load.events) / load.installs;
  // With the default load the mean is 1,000,000 / 50,000 = 20 events, spread exponentially: many
  // small budgets and a few large ones.
  std::exponential_distribution<double> budget(1.0 / mean);
  std::int64_t made = 0;
  for (int i = 0; i < load.installs; ++i) {
    // Everyone plays at least one session; a few play a lot.
    Install install(load, i, rng, sink);
    const auto want = std::max<std::int64_t>(1, static_cast<std::int64_t>(budget(rng)));
    // Adds up what was really made, which differs from the budget when a session overshoots it or
    // the span ends first.
    made += install.play(want);
  }
  return made;
}

}  // namespace tc::collector::test
