#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tc::collector::leaderboard {

/// Bounds of one verification.
struct VerifierLimits {
  std::chrono::milliseconds time{60000};   ///< wall time; then the process group is killed
  std::uint64_t memoryBytes = 1ull << 30;  ///< address space (RLIMIT_AS); 0: unbounded
  std::uint64_t fileBytes = 64ull << 20;   ///< largest file it may write (RLIMIT_FSIZE)
};

/// One run of a game build's verifier (`--verify-replay`) on a replay, as a child process: in a
/// fresh temporary folder of its own under `workRoot` (its working folder, data folder, HOME and
/// TMPDIR), started with execve and an argument vector (never a shell), an environment of its own
/// (nothing of the server's, so no secret), its address space, CPU time, file size and open files
/// bounded by setrlimit, allowed to change files beneath its folder only (Landlock, where the
/// kernel has it: sandboxed()), in a process group of its own that is killed whole at the time
/// limit or when the server dies. The folder is removed afterwards.
class VerifierProcess {
 public:
  enum class End {
    Report,     ///< it wrote its report (verified or not)
    OverLimit,  ///< killed at the time limit, or ended by a signal (memory, CPU time)
    NoReport,   ///< it ended without a report
    Cancelled,  ///< killed as the server stops: no verdict
  };
  struct Outcome {
    End end = End::NoReport;
    nlohmann::json report;  ///< the verifier's --verify-report
    std::string ghost;      ///< its --ghost-out file, when it wrote one
    std::string detail;     ///< for the log: exit status, signal, what it printed last
    double seconds = 0;
  };

  /// Whether the kernel confines a verification's writes to its folder.
  static bool sandboxed();

  static Outcome run(const std::string& verifier, const std::string& contentDir, std::string_view replay,
                     const VerifierLimits& limits, const std::filesystem::path& workRoot,
                     const std::atomic<bool>* cancel = nullptr);
};

}  // namespace tc::collector::leaderboard
