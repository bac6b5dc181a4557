#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/wire/LeaderboardWire.h"

namespace tc {

class PostQueue;
class WebRequest;
namespace sdk {
class RunUploadQueue;
}

/// The online time-trial leaderboard as the game sees it: the player's choice to share times and
/// the name shown, the queue of runs to send, and the server's answers (records, boards, ghosts)
/// cached for the sitting. An engine service (Leaderboard::get()); main thread only.
///
/// Nothing at all goes to the server unless the player has accepted the privacy panel, switched
/// "Share my times" on (which needs a valid name) and a server address is configured: then every
/// completed time-trial run's replay is queued in `<data>/leaderboard/queue` and sent from a
/// worker thread, and reads go through the engine's HttpClient, so no frame waits on the network.
/// Switching sharing off stops the uploads and deletes the queue.
class Leaderboard {
 public:
  struct Config {
    std::filesystem::path dataDir;  ///< empty: settings and queue in memory only (never sent)
    std::string endpoint;           ///< "http://host:port"; empty: sharing cannot reach anyone
    std::string gameKey, secretKey, buildVersion;
    std::chrono::milliseconds backoffInitial{1000}, backoffCap{60000};
    std::chrono::milliseconds connectTimeout{5000}, totalTimeout{15000};
  };

  /// Where an answer stands. Offline: no answer (or a server error); Refused: the server said no.
  enum class Status { Off, Waiting, Ready, None, Offline, Refused };
  /// The word a panel shows for a status that has no content ("Offline", "Refused", ...).
  static const char* word(Status s);

  template <class T>
  struct Answer {
    Status status = Status::Off;
    T value{};
  };
  /// The last completed run of this sitting, as far as the server has told.
  struct RunFate {
    Status status = Status::Off;  ///< Waiting while queued or verifying, Ready once ranked
    bool delivered = false;       ///< the server has taken it in
    sdk::wire::board::RunStatus run;
    int level = 0, bike = 0;
  };

  explicit Leaderboard(Config config);
  ~Leaderboard();
  Leaderboard(const Leaderboard&) = delete;
  Leaderboard& operator=(const Leaderboard&) = delete;

  /// The running engine's leaderboard, or null (bare tests, tools).
  static Leaderboard* get();

  bool sharing() const { return share_; }
  const std::string& name() const { return name_; }
  /// Needs a valid name, the privacy panel accepted and a server address; `why` says what is
  /// missing. Switching off deletes the queue.
  bool setSharing(bool on, std::string* why = nullptr);
  /// A name of 3 to 16 letters, digits, spaces, '-' or '_'; `why` names what is wrong.
  bool setName(const std::string& name, std::string* why = nullptr);
  /// Sharing is on and allowed now (the consent can be withdrawn meanwhile).
  bool active() const;

  /// Where the game writes its replays ("run-NNNNNN.tcr", numbered in order).
  void setReplayDir(const std::string& dir);
  /// A time-trial run was completed (not a playback): its replay is queued once the game has
  /// written it (findReplay). Ignored unless active().
  void runCompleted(int level, int bike, std::uint32_t clockSteps);
  /// Looks in `replayDir` for the replay of the completed run (one written after runCompleted,
  /// of the same level, bike and time) and queues it.
  void findReplay(const std::string& replayDir);
  /// A completed run waits for its replay.
  bool waitingForReplay() const { return pending_.has_value(); }
  const RunFate& lastRun() const { return fate_; }

  /// Cached answers; a call starts the read when there is none (or the last one failed and
  /// `retry` is set). Off while not active().
  const Answer<std::vector<sdk::wire::board::Entry>>& records(bool retry = false);
  const Answer<sdk::wire::board::Board>& board(int level, int bike, bool retry = false);
  const Answer<sdk::wire::board::Ghost>& ghost(int level, int bike, bool retry = false);
  /// The record of one level over all bikes, when the records are known.
  std::optional<sdk::wire::board::Entry> recordOf(int level);

  /// Collects finished reads and the queue's outcomes; once a frame, with the frame's unscaled
  /// seconds (it paces the asking after a run's verification).
  void poll(double seconds);
  /// Stops the uploads, waiting up to `wait` for the queue to empty first.
  void shutdown(std::chrono::milliseconds wait);

  /// Requests sent to the server in this sitting (reads and posts).
  std::uint64_t requests() const;
  std::size_t queued() const;

  /// Where the worker's log lines go: the engine's posts while it lives (null after).
  struct LogGate {
    std::mutex m;
    PostQueue* posts = nullptr;
  };

 private:
  enum class Kind { Records, Board, Ghost, Run };
  struct Read {
    Kind kind;
    int level = 0, bike = 0;
    std::shared_ptr<WebRequest> request;
  };
  bool consented() const;
  void load();
  bool store(std::string* why);
  void startQueue();
  void stopQueue();
  bool get(Kind kind, const std::string& pathAndQuery, int level, int bike);
  void finish(const Read& r);
  void forgetReads();

  Config config_;
  std::shared_ptr<LogGate> logGate_;
  mutable bool consent_ = false;
  bool share_ = false;
  std::string name_;
  std::unique_ptr<sdk::RunUploadQueue> queue_;
  std::uint64_t reads_ = 0, postsBefore_ = 0;
  struct Pending {
    int level = 0, bike = 0;
    std::uint32_t clockSteps = 0;
    std::string id;
    int after = -1;  ///< the newest replay's number when the run was completed
  };
  std::string replayDir_;
  std::optional<Pending> pending_;
  RunFate fate_;
  double askIn_ = -1;  ///< seconds until the run's state is asked again; < 0: not asked
  double askEvery_ = 1.0;
  int asks_ = 0;
  Answer<std::vector<sdk::wire::board::Entry>> records_;
  std::map<std::pair<int, int>, Answer<sdk::wire::board::Board>> boards_;
  std::map<std::pair<int, int>, Answer<sdk::wire::board::Ghost>> ghosts_;
  std::vector<Read> reads_in_flight_;
};

}  // namespace tc
