/*
 * Sends the replays of completed time-trial runs to a server and caches what the server answers. A
 * run passes from runCompleted() through findReplay() into the upload queue; poll() then takes the
 * queue's outcome and keeps asking until the run is verified or rejected. Reads begun by
 * records(), board() and ghost() wait in reads_in_flight_ until poll() hands them to finish(),
 * which fills the caches. active() guards each of these steps, and poll() has to run every frame
 * for any of them to progress. runCompleted() must come before the run's replay is written,
 * because it notes the newest replay number at that moment.
 */
#include "game/services/Leaderboard.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <utility>

#include "game/state/GameConstants.h"
#include "game/state/Prefs.h"
#include "game/state/ReplayFile.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/PostQueue.h"
#include "platform/net/HttpClient.h"
#include "platform/sdk/InstallId.h"
#include "platform/sdk/RunUploadQueue.h"
#include "platform/store/DurableFile.h"
#include "platform/wire/AnalyticsWire.h"

namespace tc {

namespace fs = std::filesystem;
namespace board = sdk::wire::board;

namespace {
/// Seconds of loop time before the first ask for a run's state while the server verifies it;
/// each later ask waits half as long again as the one before, up to kAskAtMost, at most kMaxAsks.
constexpr double kAskFirst = 1.5;
constexpr double kAskAtMost = 30.0;
constexpr int kMaxAsks = 200;
constexpr std::size_t kMaxSettingsBytes = 4096;

/// Owned by the engine: when the engine goes, so does the way into its posts.
struct EngineWatch {
  explicit EngineWatch(std::shared_ptr<Leaderboard::LogGate> g) : gate(std::move(g)) {}
  ~EngineWatch() {
    // Waits for a line being posted right now, then closes the gate. The log sink tests `posts`
    // under the same lock, so it cannot reach the queue after this.
    std::lock_guard lk(gate->m);
    gate->posts = nullptr;
  }
  std::shared_ptr<Leaderboard::LogGate> gate;
};

HttpClient* http() {
  Engine* e = Engine::current();
  return e ? e->service<HttpClient>() : nullptr;
}

/// The newest "run-NNNNNN.tcr" in `dir` and its number (-1 and nothing when there is none).
std::optional<fs::path> newestRun(const std::string& dir, int& bestN) {
  std::optional<fs::path> best;
  bestN = -1;
  std::error_code ec;
  // The error_code overloads keep a missing or unreadable directory from throwing; it simply
  // yields no run.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    int n = 0;
    char tail[8] = {};
    const std::string f = it->path().filename().string();
    // Reading up to four characters of suffix exposes longer ones: "run-000012.tcr" gives 12 and
    // "tcr", while "run-000012.tcr.tmp" gives "tcr." and is passed over. Numbers are compared as
    // integers, so the order holds beyond six digits.
    if (std::sscanf(f.c_str(), "run-%d.%4s", &n, tail) == 2 && std::string(tail) == "tcr" && n > bestN) {
      bestN = n;
      best = it->path();
    }
  }
  return best;
}
}  // namespace

const char* Leaderboard::word(Status s) {
  switch (s) {
    case Status::Off:
      return "";
    case Status::Waiting:
      return "Asking...";
    case Status::Ready:
      return "";
    case Status::None:
      return "No record yet";
    case Status::Offline:
      return "Offline";
    case Status::Refused:
      return "Refused";
  }
  return "";
}

Leaderboard::Leaderboard(Config config) : config_(std::move(config)), logGate_(std::make_shared<LogGate>()) {
  if (Engine* e = Engine::current()) {
    logGate_->posts = &e->posts();
    // The watch shares the gate with the log sink, so the gate outlives whichever of the engine
    // and this object goes first.
    e->ownService(std::make_unique<EngineWatch>(logGate_));
  }
  // The stored choice has to be loaded first: active() depends on share_, which is false until
  // then.
  load();
  if (active()) startQueue();
}

// Defined here because the header only forward-declares RunUploadQueue, and unique_ptr needs the
// complete type to delete it.
Leaderboard::~Leaderboard() = default;

Leaderboard* Leaderboard::get() {
  Engine* e = Engine::current();
  return e ? e->service<Leaderboard>() : nullptr;
}

void Leaderboard::load() {
  if (config_.dataDir.empty()) return;
  std::string bytes, error;
  const fs::path file = config_.dataDir / "leaderboard" / "settings.json";
  const auto st = DurableFile::read(file, kMaxSettingsBytes, bytes, error);
  if (st == DurableFile::ReadStatus::Missing) return;
  // With exceptions off, bad text gives a discarded value for which is_object() is false, so it
  // ends in the damaged branch below.
  nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
  std::string name =
      j.is_object() && j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
  const bool share =
      j.is_object() && j.contains("share") && j["share"].is_boolean() && j["share"].get<bool>();
  // An empty name is accepted here, since the player may not have chosen one yet. Sharing then
  // stays off whatever the file says.
  if (st != DurableFile::ReadStatus::Ok || !j.is_object() || (!name.empty() && !board::validName(name))) {
    Log::plain("leaderboard: " + file.string() + " is damaged; sharing stays off");
    return;
  }
  name_ = std::move(name);
  share_ = share && !name_.empty();
}

bool Leaderboard::store(std::string* why) {
  if (config_.dataDir.empty()) return true;
  const nlohmann::json j = {{"share", share_}, {"name", name_}};
  std::error_code ec;
  fs::create_directories(config_.dataDir / "leaderboard", ec);
  std::string error;
  if (DurableFile::replace(config_.dataDir / "leaderboard" / "settings.json", j.dump() + "\n", {}, error))
    return true;
  Log::plain("leaderboard: " + error);
  if (why) *why = "cannot store the setting";
  return false;
}

// Refreshes the cached answer while an engine runs, which is why consent_ is mutable. A missing
// preference reads as 0, not accepted.
bool Leaderboard::consented() const {
  // After the engine has gone (the last run's replay is written then) the consent last read holds.
  if (Engine::current()) consent_ = Prefs::getInt(GameConstants::privacy, 0) == 1;
  return consent_;
}

bool Leaderboard::active() const {
  return share_ && !config_.endpoint.empty() && !config_.dataDir.empty() && consented();
}

bool Leaderboard::setName(const std::string& name, std::string* why) {
  if (!board::validName(name, why)) return false;
  name_ = name;
  return store(why);
}

bool Leaderboard::setSharing(bool on, std::string* why) {
  if (on) {
    auto refuse = [&](const char* text) {
      if (why) *why = text;
      return false;
    };
    if (name_.empty()) return refuse("Choose a name first");
    if (!consented()) return refuse("Accept the privacy notice first");
    if (config_.endpoint.empty() || config_.dataDir.empty()) return refuse("No leaderboard server is set up");
    // store() writes share_, so it is set first and taken back if the write fails; the queue
    // starts only once the choice is on disk.
    share_ = true;
    if (!store(why)) {
      share_ = false;
      return false;
    }
    startQueue();
    return true;
  }
  share_ = false;
  stopQueue();
  // Without this, the replay of a run just completed could still be queued if sharing were
  // switched on again.
  pending_.reset();
  fate_ = {};
  forgetReads();
  return store(why);
}

void Leaderboard::startQueue() {
  // Makes repeated calls harmless: the constructor, setSharing() and runCompleted() all call this
  // without checking for a running queue.
  if (queue_) return;
  queue_ = std::make_unique<sdk::RunUploadQueue>(config_.dataDir / "leaderboard" / "queue", config_.endpoint,
                                                 config_.gameKey, config_.secretKey);
  queue_->setBackoff(config_.backoffInitial, config_.backoffCap);
  queue_->setTimeouts(config_.connectTimeout, config_.totalTimeout);
  // Captures the gate rather than `this`, so a late line from the worker does not touch a
  // destroyed Leaderboard. The line is copied because the post runs later, on the engine's side.
  queue_->setLogSink([gate = logGate_](const std::string& line) {
    std::lock_guard lk(gate->m);
    if (gate->posts) gate->posts->post([line] { Log::plain(line); });
  });
  queue_->start();
}

void Leaderboard::stopQueue() {
  if (queue_) {
    // The count goes with the queue object, so it is saved first; otherwise requests() would drop.
    postsBefore_ += queue_->attempts();
    queue_->clear();
    queue_.reset();
  }
  // Runs left by an earlier sitting go too, whether or not a queue was running.
  std::error_code ec;
  fs::remove_all(config_.dataDir / "leaderboard" / "queue", ec);
}

void Leaderboard::forgetReads() {
  reads_in_flight_.clear();  // dropping a request cancels its transfer
  records_ = {};
  // Ends the lifetime of references returned by board() and ghost(). Callers should ask again
  // instead of keeping them.
  boards_.clear();
  ghosts_.clear();
  askIn_ = -1;
}

// Must be set before runCompleted(), which takes its mark from this directory. With an empty path
// the mark is -1, and any numbered replay counts as newer.
void Leaderboard::setReplayDir(const std::string& dir) {
  replayDir_ = dir;
}

void Leaderboard::runCompleted(int level, int bike, std::uint32_t clockSteps) {
  if (!active()) return;
  startQueue();  // the consent may have come in this sitting
  Pending p{level, bike, clockSteps, {}, -1};
  newestRun(replayDir_, p.after);  // the run's own replay comes after every one written so far
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // The random part keeps two runs completed in the same millisecond apart. poll() and finish()
  // match answers to the run by this id.
  p.id = std::to_string(ms) + "-" + sdk::InstallId::random().substr(0, 12);
  // Replaces a run still waiting for its replay, so at most one waits at a time.
  pending_ = p;
  fate_ = {};
  fate_.status = Status::Waiting;
  fate_.level = level;
  fate_.bike = bike;
  fate_.run.id = p.id;
}

void Leaderboard::findReplay(const std::string& replayDir) {
  if (!pending_ || !queue_ || !active()) return;
  int seq = -1;
  const auto file = newestRun(replayDir, seq);
  // If run-000041.tcr was the newest at completion, `after` is 41 and only 42 or higher is
  // considered.
  if (!file || seq <= pending_->after) return;
  std::string bytes, error;
  // A file that cannot be read or decoded leaves pending_ set, so a later call tries again; it may
  // still be being written.
  if (DurableFile::read(*file, board::kMaxReplayBytes, bytes, error) != DurableFile::ReadStatus::Ok) return;
  ReplayRun run;
  if (!run.decode(std::vector<uint8_t>(bytes.begin(), bytes.end()), error)) return;
  if (run.mode != ReplayRun::Mode::TimeTrial || run.result != ReplayRun::Result::Complete ||
      run.level != pending_->level || run.rider != pending_->bike || run.clockSteps != pending_->clockSteps)
    return;  // not written yet: the next look finds it
  board::Submission s;
  s.id = pending_->id;
  sdk::InstallId install(config_.dataDir / "leaderboard" / "install_id");
  s.installId = install.get();
  s.name = name_;
  s.buildVersion = config_.buildVersion;
  s.level = pending_->level;
  s.bike = pending_->bike;
  s.clockSteps = pending_->clockSteps;
  s.replay = std::move(bytes);
  // Cleared before the enqueue, so a run the queue turns down ends as Refused instead of being
  // offered again on the next call.
  pending_.reset();
  if (!queue_->enqueue(s, error)) {
    Log::plain(error);
    fate_.status = Status::Refused;
  }
}

bool Leaderboard::get(Kind kind, const std::string& pathAndQuery, int level, int bike) {
  HttpClient* client = http();
  if (!client || !active()) return false;
  ++reads_;
  auto request = client->getText(config_.endpoint + pathAndQuery,
                                 {std::string(sdk::wire::kGameKeyHeader) + ": " + config_.gameKey});
  // Level and bike travel with the request because finish() needs them to find the cache entry. A
  // false return means nothing was sent, and callers then leave the status as it was.
  reads_in_flight_.push_back({kind, level, bike, std::move(request)});
  return true;
}

const Leaderboard::Answer<std::vector<board::Entry>>& Leaderboard::records(bool retry) {
  if (!active()) {
    records_.status = Status::Off;
  } else if (records_.status == Status::Off ||
             (retry && (records_.status == Status::Offline || records_.status == Status::Refused))) {
    if (get(Kind::Records, board::kRecordsPath, 0, 0)) records_.status = Status::Waiting;
  }
  return records_;
}

std::optional<board::Entry> Leaderboard::recordOf(int level) {
  // May start the read itself, so the first call usually yields nothing and a later one finds the
  // record.
  const auto& r = records();
  if (r.status != Status::Ready) return std::nullopt;
  for (const auto& e : r.value)
    if (e.level == level) return e;
  return std::nullopt;
}

const Leaderboard::Answer<board::Board>& Leaderboard::board(int level, int bike, bool retry) {
  // A pair seen for the first time gets a new entry with status Off, which leads into the read
  // below. Adding other pairs does not move it, as std::map keeps its elements in place.
  auto& a = boards_[{level, bike}];
  if (!active()) {
    a.status = Status::Off;
  } else if (a.status == Status::Off ||
             (retry && (a.status == Status::Offline || a.status == Status::Refused))) {
    std::string q =
        std::string(board::kBoardPath) + "?level=" + std::to_string(level) + "&bike=" + std::to_string(bike);
    if (!config_.dataDir.empty()) {
      sdk::InstallId install(config_.dataDir / "leaderboard" / "install_id");
      q += "&install=" + install.get();
    }
    if (get(Kind::Board, q, level, bike)) a.status = Status::Waiting;
  }
  return a;
}

const Leaderboard::Answer<board::Ghost>& Leaderboard::ghost(int level, int bike, bool retry) {
  auto& a = ghosts_[{level, bike}];
  if (!active()) {
    // None (a 404) counts as an answer: not even `retry` asks again until the entry is erased.
    a.status = Status::Off;
  } else if (a.status == Status::Off ||
             (retry && (a.status == Status::Offline || a.status == Status::Refused))) {
    const std::string q =
        std::string(board::kGhostPath) + "?level=" + std::to_string(level) + "&bike=" + std::to_string(bike);
    if (get(Kind::Ghost, q, level, bike)) a.status = Status::Waiting;
  }
  return a;
}

void Leaderboard::finish(const Read& r) {
  const WebRequest& w = *r.request;
  Status failed = Status::Ready;
  // Status 0 is tested here because the last branch would otherwise call it Refused. So 0, 429 and
  // 503 give Offline, 404 gives None, 403 gives Refused, and 200 leaves Ready.
  if (w.networkError() || w.status() >= 500 || w.status() == 429 || w.status() == 0)
    failed = Status::Offline;
  else if (w.status() == 404)
    failed = Status::None;
  else if (w.status() < 200 || w.status() >= 300)
    failed = Status::Refused;
  std::string problem;
  switch (r.kind) {
    case Kind::Records:
      records_.status = failed;
      if (failed == Status::Ready && !board::decodeRecords(w.text(), records_.value, problem))
        records_.status = Status::Refused;
      break;
    case Kind::Board: {
      auto& a = boards_[{r.level, r.bike}];
      a.status = failed;
      if (failed == Status::Ready && !board::decodeBoard(w.text(), a.value, problem))
        a.status = Status::Refused;
      break;
    }
    case Kind::Ghost: {
      auto& a = ghosts_[{r.level, r.bike}];
      a.status = failed;
      if (failed == Status::Ready && !board::decodeGhost(w.text(), a.value, problem))
        a.status = Status::Refused;
      break;
    }
    case Kind::Run: {
      board::RunStatus st;
      // A failed ask leaves fate_ alone, and poll() asks again later. The id check drops an answer
      // about an earlier run when a new one was completed in the meantime.
      if (failed != Status::Ready || !board::decodeRunStatus(w.text(), st, problem) || st.id != fate_.run.id)
        break;
      fate_.run = st;
      if (st.state == board::RunState::Verified || st.state == board::RunState::Rejected) {
        fate_.status = st.state == board::RunState::Verified ? Status::Ready : Status::Refused;
        askIn_ = -1;
        // The boards changed: read them again.
        boards_.erase({fate_.level, fate_.bike});
        ghosts_.erase({fate_.level, fate_.bike});
        records_ = {};
      }
      break;
    }
  }
  if (!problem.empty())
    Log::plain("leaderboard: the server's answer to " + w.url() + " is not understood: " + problem);
}

void Leaderboard::poll(double seconds) {
  for (std::size_t i = 0; i < reads_in_flight_.size();) {
    if (!reads_in_flight_[i].request->isDone()) {
      ++i;
      continue;
    }
    const Read r = std::move(reads_in_flight_[i]);
    // The next read slides into slot i, so i is not advanced.
    reads_in_flight_.erase(reads_in_flight_.begin() + static_cast<std::ptrdiff_t>(i));
    finish(r);
  }
  if (queue_ && !active()) {
    // The consent was withdrawn: nothing more goes out; the runs wait on disk.
    postsBefore_ += queue_->attempts();
    // Dropped without clear(), unlike in stopQueue(), so the files stay. runCompleted() starts a
    // queue again once the consent is back.
    queue_.reset();
    reads_in_flight_.clear();
  }
  if (queue_) {
    for (const auto& o : queue_->takeOutcomes()) {
      // Earlier runs may still be in the queue; their outcomes must not overwrite the state of the
      // latest one.
      if (o.id != fate_.run.id) continue;
      if (o.delivered) {
        fate_.run = o.status;
        fate_.delivered = true;
        fate_.status = Status::Waiting;
        askIn_ = 0;
        // Gives 1.0, which is multiplied by 1.5 before its first use. The first ask goes out in
        // this same poll, the next waits 1.5 s, then 2.25 s, 3.375 s and so on; the ninth wait
        // would be 38.4 s and is held at 30.
        askEvery_ = kAskFirst / 1.5;
        asks_ = 0;
      } else {
        fate_.status = o.refused ? Status::Refused : Status::Offline;  // an offline run stays queued
      }
    }
  }
  if (askIn_ >= 0 && active()) {
    askIn_ -= seconds;
    if (askIn_ <= 0) {
      // One ask at a time: while one is in flight the wait still grows, but asks_ does not.
      const bool asking = std::any_of(reads_in_flight_.begin(), reads_in_flight_.end(),
                                      [](const Read& r) { return r.kind == Kind::Run; });
      if (!asking && asks_ < kMaxAsks) {
        ++asks_;
        get(Kind::Run, std::string(board::kRunsPath) + "/" + fate_.run.id, 0, 0);
      }
      askEvery_ = std::min(askEvery_ * 1.5, kAskAtMost);
      // After the last permitted ask the timer stops, and the run stays Waiting unless that answer
      // settles it.
      askIn_ = asks_ < kMaxAsks ? askEvery_ : -1;
    }
  }
}

void Leaderboard::shutdown(std::chrono::milliseconds wait) {
  // Reads are cancelled first, so the wait below is spent on uploads alone. Runs not sent by then
  // are not cleared from the queue.
  reads_in_flight_.clear();
  if (queue_ && wait.count() > 0) queue_->waitUntilEmpty(wait);
  if (queue_) postsBefore_ += queue_->attempts();
  queue_.reset();
}

std::uint64_t Leaderboard::requests() const {
  // Three reads, two posts by ended queues and four by the running one give 9.
  return reads_ + postsBefore_ + (queue_ ? queue_->attempts() : 0);
}

std::size_t Leaderboard::queued() const {
  return queue_ ? queue_->pending() : 0;
}

}  // namespace tc
