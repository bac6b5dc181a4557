// throttle-collector with its dashboard: on its own loopback listener, apart from the uploads'.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "collector/CollectorOptions.h"
#include "tests/collector/CollectorProcess.h"
#include "tests/collector/CollectorTestSupport.h"

namespace tc::collector::test {
namespace {

// Both tests pass this token on the command line; its distinctive text keeps the log search at the
// end of the first from matching by chance.
constexpr char kToken[] = "process-dashboard-token-91";

TEST(CollectorDashboardProcess, ServesTheDashboardOnItsOwnListenerAndStopsCleanly) {
  ScratchDir dir;
  std::ofstream(dir.path() / "keys.json") << R"({"tc-test-game": "s"})";
  // The dashboard's port is chosen before the launch because waitForPort() gives back only the
  // uploads' port, which is bound from port 0.
  const int dashboardPort = freePort();
  CollectorProcess p({"--db", (dir.path() / "e.db").string(), "--keys", (dir.path() / "keys.json").string(),
                      "--listen", "127.0.0.1:0", "--dashboard-token", kToken, "--dashboard-listen",
                      "127.0.0.1:" + std::to_string(dashboardPort)},
                     dir.path() / "err.txt");
  const auto port = p.waitForPort();
  ASSERT_TRUE(port) << p.errors();

  httplib::Client dashboard("127.0.0.1", dashboardPort);
  auto res = dashboard.Get(std::string("/?token=") + kToken);
  ASSERT_TRUE(res) << p.errors();
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->body.find("data-chart=\"funnel\""), std::string::npos);
  // Neither this request nor the next carries the token, and httplib's client keeps no cookies:
  // the script is served all the same, the figures answer 401.
  res = dashboard.Get("/chart.js");
  ASSERT_TRUE(res);
  EXPECT_GT(res->body.size(), 10000u) << "the installed chart library is served";
  res = dashboard.Get("/api/funnel");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 401);
  // The uploads' listener has no dashboard.
  httplib::Client uploads("127.0.0.1", *port);
  // The same path and token got 200 from the dashboard's listener, so a 404 here comes from the
  // listener and not from the credentials.
  res = uploads.Get(std::string("/?token=") + kToken);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);

  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(), 0) << p.errors();
  // The token went out in the query string to both listeners, so a logged request URL would show
  // up here; the search follows wait(), when the process has written its last.
  EXPECT_EQ(p.errors().find(kToken), std::string::npos) << "the token was logged: " << p.errors();
}

TEST(CollectorDashboardProcess, ABadDashboardAddressIsRefusedAtStart) {
  ScratchDir dir;
  std::ofstream(dir.path() / "keys.json") << R"({"tc-test-game": "s"})";
  // "8788" is a bare port without the host that the first test gives. No signal is sent: the
  // process has to exit by itself.
  CollectorProcess p({"--db", (dir.path() / "e.db").string(), "--keys", (dir.path() / "keys.json").string(),
                      "--dashboard-token", kToken, "--dashboard-listen", "8788"},
                     dir.path() / "err.txt");
  EXPECT_EQ(p.wait(), kExitUsage);
  EXPECT_NE(p.errors().find("--dashboard-listen"), std::string::npos) << p.errors();
}

}  // namespace
}  // namespace tc::collector::test
