#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "collector/leaderboard/RunStore.h"
#include "collector/leaderboard/VerifierProcess.h"

namespace tc::collector::leaderboard {

/// The game builds a server verifies with and the content they ride on.
struct Verifiers {
  std::map<std::string, std::string> byVersion;  ///< game version -> its executable
  std::map<std::uint64_t, std::string> content;  ///< content hash -> content folder
};

/// The content hash a replay file names (bytes 12..19 after its magic, versions and simulation),
/// or nothing for bytes that are not a replay file.
std::optional<std::uint64_t> replayContentHash(std::string_view replay);

struct PoolSettings {
  int workers = 2;
  VerifierLimits limits;
  std::filesystem::path workRoot = "/tmp";
  std::string owner;                  ///< this server's name in the claims
  std::chrono::milliseconds lease{};  ///< a claim's lease; more than limits.time
  std::chrono::milliseconds idlePoll{250};
  /// Claims of one run before it is rejected as too slow (each ended by a server dying on it).
  int maxAttempts = 3;
};

/// A bounded pool of threads, each claiming a job from the store, re-simulating it in a
/// VerifierProcess and storing the verdict; `onVerdict` after each verdict stored by this pool.
class VerifierPool {
 public:
  using OnVerdict = std::function<void(const Job&, const Verdict&)>;
  using LogSink = std::function<void(const std::string&)>;

  VerifierPool(RunStore& store, Verifiers verifiers, PoolSettings settings, OnVerdict onVerdict, LogSink log);
  ~VerifierPool();
  VerifierPool(const VerifierPool&) = delete;
  VerifierPool& operator=(const VerifierPool&) = delete;

  void start();
  /// Kills the verifications under way and gives their jobs back, then ends the threads.
  void stop();
  /// A job was queued: an idle worker looks at once.
  void wake();

  /// The verdict on a job from what its verifier did: verified only for a report that verified a
  /// complete time trial of the claimed level and bike, whose re-simulated clock equals the
  /// claimed one at the same fixed step.
  static Verdict judge(const Job& job, const VerifierProcess::Outcome& o);

  std::uint64_t verdicts() const { return verdicts_; }

 private:
  void work();
  /// Nothing when the verification was cancelled as the pool stops.
  std::optional<Verdict> verify(const Job& job);

  RunStore& store_;
  Verifiers verifiers_;
  PoolSettings settings_;
  OnVerdict onVerdict_;
  LogSink log_;
  std::mutex m_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::uint64_t wakes_ = 0;
  std::vector<std::thread> threads_;
  std::atomic<std::uint64_t> verdicts_{0};
  std::atomic<bool> cancel_{false};  ///< stopping: verifications under way are killed
};

}  // namespace tc::collector::leaderboard
