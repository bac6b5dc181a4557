#include "platform/app/UrlOpener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace tc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempDir;

/// Points the opener at a script that writes its arguments, NUL-separated, to a file, and
/// records every observer call.
class UrlOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder = dir / "launcher.sh";
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << (dir / "argv.tmp").string()
                            << "' && mv '" << (dir / "argv.tmp").string() << "' '" << argvFile().string()
                            << "'\n";
    fs::permissions(recorder, fs::perms::owner_all);
    UrlOpener::setLauncher(recorder.string());
    UrlOpener::setObserver(
        [this](const std::string& url, bool opened) { reports.emplace_back(url, opened); });
  }

  void TearDown() override {
    UrlOpener::setObserver(nullptr);
    UrlOpener::setLauncher("");
    UrlOpener::setWaitForExit(0.0);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (UrlOpener::reapChildren() > 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
  }

  fs::path argvFile() const { return dir / "argv"; }

  /// Arguments the launcher received, waiting for it to run.
  std::vector<std::string> launchedArgs() {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!fs::exists(argvFile()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    std::ifstream in(argvFile(), std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    return args;
  }

  TempDir scratch{"tc-url"};  // removed after TearDown has reaped every launcher
  fs::path dir = scratch.path(), recorder;
  std::vector<std::pair<std::string, bool>> reports;
};

TEST_F(UrlOpenerTest, HostileAddressesAreRefusedReportedAndNeverLaunched) {
  const std::string hostile[] = {
      "",
      "javascript:alert(1)",
      "JavaScript://example.com/%0Aalert(1)",
      "file:///etc/passwd",
      "data:text/html,<script>alert(1)</script>",
      "ftp://example.com/file",
      "about:blank",
      "--help",
      "http:/example.com",
      "http://",
      "https://",
      "http://:80/path",
      "http://user@/path",
      "http://[]/",
      " http://example.com",
      "http://example.com/\"onmouseover=alert(1)",
      "http://example.com/'; rm -rf ~",
      "http://example.com/;rm${IFS}-rf${IFS}~",
      "http://example.com/`reboot`",
      "http://example.com/a|b",
      "http://example.com/a\\b",
      "http://example.com/a\nb",
      "http://example.com/a\rb",
      "http://example.com/a\tb",
      "http://example.com/a\x7f",
      std::string("http://example.com/a") + '\0' + "b",
      "http://example.com/caf\xc3\xa9",
      "http://example.com/" + std::string(UrlOpener::kMaxLength, 'a'),
  };
  for (const auto& url : hostile) {
    std::string why;
    EXPECT_FALSE(UrlOpener::isOpenable(url, &why)) << url;
    EXPECT_FALSE(why.empty()) << url;
    std::string openWhy;
    EXPECT_FALSE(UrlOpener::open(url, &openWhy)) << url;
    EXPECT_EQ(openWhy, why) << url;
  }
  ASSERT_EQ(reports.size(), std::size(hostile));
  for (size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].first, hostile[i]);
    EXPECT_FALSE(reports[i].second) << hostile[i];
  }
  EXPECT_EQ(UrlOpener::reapChildren(), 0);
  EXPECT_FALSE(fs::exists(argvFile()));
}

TEST_F(UrlOpenerTest, WellFormedWebAddressesAreOpenable) {
  const std::string good[] = {
      "http://example.com",
      "https://example.com/",
      "HTTPS://Example.COM/Path?q=1&r=2#top",
      "http://user:pass@example.com:8080/x",
      "http://[::1]:8080/",
      "https://example.com/it's;fine,(really)!*+=$",
      "https://example.com/%E2%82%AC",
      "https://x.co/" + std::string(UrlOpener::kMaxLength - 13, 'a'),
  };
  for (const auto& url : good) {
    std::string why;
    EXPECT_TRUE(UrlOpener::isOpenable(url, &why)) << url << ": " << why;
  }
  EXPECT_EQ(good[7].size(), UrlOpener::kMaxLength);
}

TEST_F(UrlOpenerTest, LaunchesTheLauncherWithTheAddressAsItsOnlyArgument) {
  // Characters a shell would act on, legal in an address: they must arrive untouched.
  const std::string url = "https://example.com/promo?a=1&b=$HOME;c=(x)*#'frag'";
  ASSERT_TRUE(UrlOpener::open(url));
  EXPECT_EQ(launchedArgs(), std::vector<std::string>{url});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], std::pair(url, true));
}

TEST_F(UrlOpenerTest, MissingLauncherIsReportedAsNotOpened) {
  UrlOpener::setLauncher((dir / "no-such-launcher").string());
  std::string why;
  EXPECT_FALSE(UrlOpener::open("https://example.com/", &why));
  EXPECT_NE(why.find("cannot start"), std::string::npos) << why;
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(reports[0].second);
}

TEST_F(UrlOpenerTest, WaitingForTheLauncherReportsWhetherItSucceeded) {
  UrlOpener::setWaitForExit(10.0);
  const struct {
    const char* script;
    bool opened;
  } cases[] = {
      {"#!/bin/sh\nexit 0\n", true},
      {"#!/bin/sh\nexit 3\n", false},  // no browser to hand the address to
      {"#!/bin/sh\nkill -9 $$\n", false},
  };
  for (const auto& c : cases) {
    std::ofstream(recorder) << c.script;
    reports.clear();
    std::string why;
    EXPECT_EQ(UrlOpener::open("https://example.com/", &why), c.opened) << c.script;
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].second, c.opened) << c.script;
    if (!c.opened) {
      EXPECT_NE(why.find("launcher"), std::string::npos) << why;
    }
  }
  // A launcher still running when the wait ends is a browser that was started.
  UrlOpener::setWaitForExit(0.05);
  std::ofstream(recorder) << "#!/bin/sh\nsleep 1\n";
  EXPECT_TRUE(UrlOpener::open("https://example.com/"));
  EXPECT_EQ(UrlOpener::reapChildren(), 1);
  UrlOpener::setWaitForExit(0.0);
}

TEST_F(UrlOpenerTest, LauncherDefaultsToEnvironmentThenXdgOpen) {
  // The run's own recorder comes back afterwards: no later test reaches the real launcher.
  const char* was = std::getenv("TC_URL_LAUNCHER");
  const std::string before = was ? was : "";
  UrlOpener::setLauncher("");
  unsetenv("TC_URL_LAUNCHER");
  EXPECT_EQ(UrlOpener::launcher(), "xdg-open");
  setenv("TC_URL_LAUNCHER", "/bin/true", 1);
  EXPECT_EQ(UrlOpener::launcher(), "/bin/true");
  UrlOpener::setLauncher(recorder.string());
  EXPECT_EQ(UrlOpener::launcher(), recorder.string());
  if (before.empty())
    unsetenv("TC_URL_LAUNCHER");
  else
    setenv("TC_URL_LAUNCHER", before.c_str(), 1);
}

}  // namespace
}  // namespace tc
