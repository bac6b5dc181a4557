// A service killed with SIGKILL in the middle of sending loses nothing it was handed: a child process
// (this test binary, started again in child mode) adds events while its upload hangs, is killed, and a
// new service on the same data folder delivers everything.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/AnalyticsTestSupport.h"
#include "support/TestCollector.h"

extern char** environ;

namespace tc::sdk {
namespace {

using namespace std::chrono_literals;
using test::kGameKey;
using test::kSecret;

constexpr char kChildDir[] = "TC_ANALYTICS_KILL_CHILD_DIR";
constexpr char kChildUrl[] = "TC_ANALYTICS_KILL_CHILD_URL";
constexpr char kChildFd[] = "TC_ANALYTICS_KILL_CHILD_FD";
constexpr int kChildEvents = 400;

/// Child mode: adds events, writing the count handed over to the pipe after each, then waits to be killed.
[[noreturn]] void runChild(const char* dir, const char* url, int progressFd) {
  AnalyticsService service;
  service.configure(kGameKey, kSecret, url, dir);
  service.setBackoff(20ms, 200ms);
  service.setConsent(true);
  service.initialize();
  for (int i = 0; i < kChildEvents; ++i) {
    service.addDesignEvent("kill:" + std::to_string(i));
    const std::string line = std::to_string(i + 1) + "\n";
    if (::write(progressFd, line.data(), line.size()) < 0) break;
  }
  std::this_thread::sleep_for(120s);
  ::_exit(0);
}

// Runs before main in the child, so the child never enters the test runner.
[[maybe_unused]] const bool gChildMode = [] {
  if (const char* dir = std::getenv(kChildDir))
    runChild(dir, std::getenv(kChildUrl), std::atoi(std::getenv(kChildFd)));
  return false;
}();

TEST(AnalyticsKill, NothingHandedOverIsLostWhenKilledWhileSending) {
  test::TempDir dir;
  test::TestCollector collector(kGameKey, kSecret);
  collector.holdRequests(true);  // the child's upload hangs until it is dead

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kChildDir) + "=" + dir.path().string());
  env.push_back(std::string(kChildUrl) + "=" + collector.url());
  env.push_back(std::string(kChildFd) + "=" + std::to_string(fds[1]));
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = exe, arg1 = "--gtest_list_tests";  // harmless should child mode not start
  char* argv[] = {arg0.data(), arg1.data(), nullptr};

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    ::execve(exe.c_str(), argv, envp.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::atomic<int> handedOver{0};
  std::thread reader([&] {
    FILE* in = ::fdopen(fds[0], "r");
    char line[32];
    while (std::fgets(line, sizeof line, in)) handedOver = std::atoi(line);
    std::fclose(in);
  });
  const bool midSend =
      test::waitUntil([&] { return collector.requests() >= 1 && handedOver >= kChildEvents / 4; }, 60s);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  reader.join();
  ASSERT_TRUE(midSend) << "the child never got to send";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  collector.holdRequests(false);  // the hung request is answered 503 and kept nowhere

  test::LogLines log;
  AnalyticsService service;
  service.configure(kGameKey, kSecret, collector.url(), dir.path());
  service.setLogSink(log.sink());
  service.setConsent(true);
  service.initialize();
  ASSERT_TRUE(service.flushForTest(60s));

  const auto delivered = test::designIds(collector.events());
  const int handed = handedOver;
  for (int i = 0; i < handed; ++i) EXPECT_EQ(delivered.count("kill:" + std::to_string(i)), 1u) << i;
  EXPECT_LE(delivered.size(), static_cast<std::size_t>(kChildEvents));
  EXPECT_EQ(collector.badRequests(), 0);
  for (const auto& line : log.lines()) EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
}

}  // namespace
}  // namespace tc::sdk
