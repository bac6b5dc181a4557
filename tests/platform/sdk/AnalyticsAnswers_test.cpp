// What the uploader counts as delivered: only a whole 2xx answer whose body acknowledges the very
// batch sent. Hostile answers from a loopback server keep every event queued; queue lines the
// collector can never accept are set aside so that the rest go on.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/AnalyticsTestSupport.h"
#include "platform/wire/AnalyticsWire.h"
#include "support/LoopbackServer.h"
#include "support/TestCollector.h"

namespace tc::sdk {
namespace {

using namespace std::chrono_literals;
using tc::test::LoopbackServer;
using test::kGameKey;
using test::kSecret;

// Builds a status line and headers up to the blank line, without a body. Each header in `extra`
// must bring its own CRLF. With "Connection: close" and no Content-Length, the body lasts until
// the connection ends.
std::string head(int status, const std::string& extra) {
  return "HTTP/1.1 " + std::to_string(status) + " OK\r\nConnection: close\r\n" + extra + "\r\n";
}

// The name becomes part of the generated test's name, so it must suit a GoogleTest identifier and
// be unique in the list. The handler answers each request to /collect in that test.
struct HostileAnswer {
  const char* name;
  LoopbackServer::Handler handler;
};

class AnalyticsAnswersTest : public ::testing::TestWithParam<HostileAnswer> {};

TEST_P(AnalyticsAnswersTest, AnAnswerThatDoesNotAcknowledgeTheBatchDeliversNothing) {
  LoopbackServer server;
  server.route("/collect", GetParam().handler);
  test::TempDir dir;
  test::LogLines log;
  {
    AnalyticsService service;
    service.configure(kGameKey, kSecret, server.url("/collect"), dir.path());
    service.setLogSink(log.sink());
    // Short waits bring the second attempt quickly; the timeouts below are short enough for the
    // slow answers to run into them.
    service.setBackoff(10ms, 50ms);
    service.setTimeouts(1000ms, 1500ms);
    service.setConsent(true);
    service.initialize();
    for (int i = 0; i < 20; ++i) service.addDesignEvent("d:" + std::to_string(i));
    const auto until = std::chrono::steady_clock::now() + 20s;
    // Waits for two things: a second connection, which shows the batch went back for another try,
    // and a logged failure. The deadline keeps a service that never retries from hanging the test.
    while ((server.connections() < 2 || log.containing(" events failed (") == 0) &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(10ms);
    ASSERT_GE(server.connections(), 2) << "the batch is offered again";
    // The twenty, and the report of the streak's first failed upload queued behind them.
    EXPECT_EQ(service.pendingCount(), 21u) << "no event counts as delivered";
    EXPECT_EQ(service.droppedCount(), 0u);
  }
  EXPECT_GE(log.containing(" events failed ("), 1u) << "the failure is logged";
  // The queue on disk still holds all twenty for the next run.
  std::ifstream in(dir.path() / "analytics" / "queue.jsonl");
  std::stringstream text;
  text << in.rdbuf();
  // The journal records events that leave the queue as "remove" lines, so finding none means
  // nothing was taken out. The service is destroyed before the file is read, so it is no longer
  // writing.
  EXPECT_EQ(text.str().find("remove"), std::string::npos) << text.str();
}

const std::string kJson = "Content-Type: application/json\r\n";

INSTANTIATE_TEST_SUITE_P(
    Hostile, AnalyticsAnswersTest,
    ::testing::Values(
        HostileAnswer{"ResetBeforeTheBody",
                      [](LoopbackServer::Connection& c) { c.send(head(200, "Content-Length: 100\r\n")); }},
        HostileAnswer{"HeadersTrickled",
                      [](LoopbackServer::Connection& c) {
                        // Sends one header a second for up to four seconds, past both timeouts,
                        // and never the blank line that ends the headers. The loop stops early
                        // once a send fails.
                        c.send("HTTP/1.1 200 OK\r\n");
                        for (int i = 0; i < 4 && c.send("X-Slow: 1\r\n"); ++i)
                          std::this_thread::sleep_for(1s);
                      }},
        HostileAnswer{"BodyCutShort",
                      [](LoopbackServer::Connection& c) {
                        // Promises 200 bytes but sends 29, ending inside the ack string. The
                        // counts are already readable at that point, yet the answer isn't whole.
                        c.send(head(200, kJson + "Content-Length: 200\r\n") +
                               "{\"events\":20,\"new\":20,\"ack\":\"");
                      }},
        HostileAnswer{"CaptivePortalPage",
                      [](LoopbackServer::Connection& c) {
                        // A complete and valid 200 answer that comes from something other than the
                        // collector, so the status alone can't prove delivery.
                        c.send(LoopbackServer::response(200, "<html><body>Sign in to the Wi-Fi</body></html>",
                                                        "text/html"));
                      }},
        HostileAnswer{"CountsWithoutAnAck",
                      [](LoopbackServer::Connection& c) {
                        // The counts match the twenty events exactly; without an ack they still
                        // prove nothing about which events were stored.
                        c.send(
                            LoopbackServer::response(200, R"({"events":20,"new":20})", "application/json"));
                      }},
        HostileAnswer{"AnotherBatchsAck",
                      [](LoopbackServer::Connection& c) {
                        // The digest is well formed but computed over a different id, so the
                        // service has to compare the ack with its own batch and not merely find
                        // one.
                        const std::string body =
                            nlohmann::json{
                                {"events", 1}, {"new", 1}, {"ack", wire::ackDigest({"some-other-id"})}}
                                .dump();
                        c.send(LoopbackServer::response(200, body, "application/json"));
                      }},
        HostileAnswer{"NoContent",
                      [](LoopbackServer::Connection& c) { c.send(head(204, "Content-Length: 0\r\n")); }},
        HostileAnswer{"EndlessBody",
                      [](LoopbackServer::Connection& c) {
                        if (!c.send(head(200, kJson))) return;
                        // 100 chunks of 4096 spaces make 409,600 bytes with no declared length.
                        // The loop ends early when the client stops taking data.
                        const std::string chunk(4096, ' ');
                        for (int i = 0; i < 100 && c.send(chunk); ++i) {
                        }
                      }}),
    [](const ::testing::TestParamInfo<HostileAnswer>& info) { return std::string(info.param.name); });

TEST(AnalyticsQueueLines, LinesTheCollectorCannotAcceptAreSetAsideAndTheRestDelivered) {
  test::TempDir dir;
  test::LogLines log;
  std::filesystem::create_directories(dir.path() / "analytics");
  // Builds a queue line with all the fields filled in, so that a bad line differs from a good one
  // only in the value under test.
  auto event = [](const std::string& id, const std::string& eventId) {
    return nlohmann::json{
        {"id", id}, {"session_id", "s"}, {"category", "design"}, {"client_ts", 1}, {"event_id", eventId}}
        .dump();
  };
  {
    std::ofstream q(dir.path() / "analytics" / "queue.jsonl");
    // Four unacceptable lines come first: an empty id, a 129-character id, an event of over 300
    // KiB and a timestamp that is text. The three good ones stand behind them, so a bad line that
    // blocked the queue would hold them back.
    q << event("", "no id") << '\n'
      << event(std::string(129, 'x'), "id too long") << '\n'
      << event("huge", std::string(300 * 1024, 'h')) << '\n'
      << R"({"id":"shape","session_id":"s","category":"design","client_ts":"soon","event_id":"e"})" << '\n'
      << event("good-1", "g1") << '\n'
      << event("good-2", "g2") << '\n'
      << event("good-3", "g3") << '\n';
  }
  test::TestCollector collector(kGameKey, kSecret);
  {
    AnalyticsService service;
    service.configure(kGameKey, kSecret, collector.url(), dir.path());
    service.setLogSink(log.sink());
    service.setConsent(true);
    service.initialize();
    ASSERT_TRUE(service.flushForTest(60s));
  }
  EXPECT_EQ(test::designIds(collector.events()), (std::multiset<std::string>{"g1", "g2", "g3"}));
  // Zero bad requests means the lines were sorted out before sending, not refused by the collector
  // and then removed.
  EXPECT_EQ(collector.badRequests(), 0);
  std::ifstream aside(dir.path() / "analytics" / "queue.jsonl.rejected");
  int lines = 0;
  for (std::string line; std::getline(aside, line);) ++lines;
  // Seven lines were queued and three delivered, which leaves four here.
  EXPECT_EQ(lines, 4) << "every refused line is kept beside the queue";
  EXPECT_EQ(log.containing("set aside 4 queued events the collector cannot accept"), 1u);
}

}  // namespace
}  // namespace tc::sdk
