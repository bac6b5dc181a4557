/*
 * Runs AnalyticsService against a local collector and checks what arrives, what stays queued on
 * disk and what is logged. Events pass from the add calls through a journal file into signed
 * batches, and flushForTest() waits for that path to drain before the collector's records are
 * compared. Tests that restart the service destroy one instance and start another on the same
 * temporary folder, so the journal and the install id are the only things carried over. Some first
 * queue events with an empty address, which keeps them on disk until a later instance has
 * somewhere to send them. After each fixture test the log and the journal are searched for the
 * secret.
 */
#include "platform/sdk/AnalyticsService.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/sdk/AnalyticsTestSupport.h"
#include "platform/wire/HmacSha256.h"
#include "support/TestCollector.h"

namespace tc::sdk {
namespace {

using namespace std::chrono_literals;
using test::designIds;
using test::kGameKey;
using test::kSecret;
using test::numbered;
using test::TestCollector;

// An upper limit for waits that normally end much sooner; only a failing test uses it up.
constexpr auto kPatience = std::chrono::milliseconds(60000);

class AnalyticsServiceTest : public ::testing::Test {
 protected:
  /// A consenting, started service; short backoff so retries come quickly.
  std::unique_ptr<AnalyticsService> start(const std::string& url, bool consent = true) {
    // The log sink and the backoff are set before initialize(), so they already apply when the
    // saved queue is loaded and the first upload is tried. An empty `url` gives a service that
    // only keeps its queue.
    auto service = std::make_unique<AnalyticsService>();
    service->configure(kGameKey, kSecret, url, dir.path());
    service->setLogSink(log.sink());
    service->setBackoff(20ms, 200ms);
    service->setConsent(consent);
    service->initialize();
    return service;
  }

  // Returns an empty string when the file doesn't exist, so callers need no separate check for a
  // queue that was never written.
  std::string journalText() const {
    std::ifstream in(dir.path() / "analytics" / "queue.jsonl");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Services local to a test body are gone by now, so the log and the file are final.
  void TearDown() override {
    for (const auto& line : log.lines()) EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
    EXPECT_EQ(journalText().find(kSecret), std::string::npos);
  }

  test::TempDir dir;
  test::LogLines log;
};

// A fixed vector is needed because a signer and a checker sharing the same mistake would still
// agree with each other. The result is the 32-byte digest as 44 Base64 characters.
TEST(HmacSha256, MatchesTheKnownVector) {
  EXPECT_EQ(hmacSha256Base64("Jefe", "what do ya want for nothing?"),
            "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");
}

TEST_F(AnalyticsServiceTest, DeliversSignedBatchesOfAllKindsOnce) {
  TestCollector collector(kGameKey, kSecret);
  auto service = start(collector.url());
  service->setBuildInfo("1.2.3", "linux-x86_64");
  service->beginSession();
  service->beginSession();  // a session starts once
  // Together with the session start these fill indexes 0 to 120, which the fixed indexes further
  // down rely on.
  for (int i = 0; i < 120; ++i) service->addDesignEvent("d:" + std::to_string(i));
  service->addProgressionEvent(ProgressionStatus::Complete, "GamePlay", "Level", 20);
  service->addAdEvent(AdAction::RewardReceived, AdType::RewardedVideo, "GamePlay", "7");
  service->addProgressionEvent(ProgressionStatus::Fail, "GamePlay", "Level", 3, "time_up");
  service->addErrorEvent("promo_download_failed", "http_404");
  service->endSession();
  service->endSession();  // no session open: nothing
  ASSERT_TRUE(service->flushForTest(kPatience));

  const auto events = collector.events();
  EXPECT_EQ(collector.badRequests(), 0) << "every batch must carry a valid signature and the game key";
  EXPECT_LE(collector.largestBatch(), AnalyticsService::kBatchSize);
  EXPECT_GE(collector.requests(), 3);
  EXPECT_EQ(designIds(events), numbered("d:", 0, 120));
  // 1 session start, 120 design events, 2 progression events, 1 ad event, 1 error and 1 session
  // end make 126. The repeated beginSession() and endSession() add nothing.
  ASSERT_EQ(events.size(), 126u);
  EXPECT_EQ(events[0]["category"], "session_start");
  for (const auto& e : events) {
    EXPECT_EQ(e.value("install_id", ""), service->installId()) << e.dump();
    EXPECT_EQ(e.value("build_version", ""), "1.2.3");
    EXPECT_EQ(e.value("platform", ""), "linux-x86_64");
  }
  EXPECT_TRUE(InstallId::wellFormed(service->installId()));
  EXPECT_EQ(events[123]["reason"], "time_up");
  // A reason that wasn't given is left out of the event entirely, not sent as an empty string.
  EXPECT_FALSE(events[121].contains("reason"));
  EXPECT_EQ(events[124]["kind"], "promo_download_failed");
  EXPECT_EQ(events[124]["detail"], "http_404");
  const auto& progression = events[121];
  EXPECT_EQ(progression["category"], "progression");
  EXPECT_EQ(progression["status"], "complete");
  EXPECT_EQ(progression["progression1"], "GamePlay");
  EXPECT_EQ(progression["progression2"], "Level");
  EXPECT_EQ(progression["score"], 20);
  EXPECT_EQ(events[122]["action"], "reward_received");
  EXPECT_EQ(events[122]["ad_type"], "rewarded_video");
  EXPECT_EQ(events[122]["ad_sdk_name"], "GamePlay");
  EXPECT_EQ(events[122]["placement"], "7");
  EXPECT_EQ(events[125]["category"], "session_end");
  // The session lasts only moments here, so a length of 0 is valid.
  EXPECT_GE(events[125]["length"].get<int>(), 0);
  EXPECT_NE(service->sessionId(), events[0]["session_id"]) << "ending a session starts a new one";
  EXPECT_EQ(service->pendingCount(), 0u);
}

// The install id is the same for every run of one data folder, kept private to the user, and
// given up with a withdrawn consent: the next consent starts a new one.
TEST_F(AnalyticsServiceTest, InstallIdLastsAcrossRunsAndIsRenewedAfterConsentIsWithdrawn) {
  TestCollector collector(kGameKey, kSecret);
  const auto file = dir.path() / "analytics" / "install_id";
  std::string first;
  {
    auto service = start(collector.url());
    service->addDesignEvent("run1");
    ASSERT_TRUE(service->flushForTest(kPatience));
    first = service->installId();
  }
  ASSERT_TRUE(std::filesystem::exists(file));
  // The mask drops the file type bits and leaves the permissions, which must be exactly 0600.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The first service was destroyed at the end of its block, so this one can only know the id from
  // the file.
  auto service = start(collector.url());
  service->addDesignEvent("run2");
  ASSERT_TRUE(service->flushForTest(kPatience));
  EXPECT_EQ(service->installId(), first);

  service->setConsent(false);
  // Withdrawing consent removes the file at once, without waiting for a flush or a restart.
  EXPECT_FALSE(std::filesystem::exists(file));
  service->addDesignEvent("withdrawn");
  service->setConsent(true);
  service->addDesignEvent("again");
  ASSERT_TRUE(service->flushForTest(kPatience));
  EXPECT_NE(service->installId(), first);

  // Each event id is used once in this test, so the map ties every design event to the install id
  // it was sent with.
  std::map<std::string, std::string> idOf;
  for (const auto& e : collector.events()) idOf[e.value("event_id", "")] = e.value("install_id", "");
  // count() is used because operator[] would insert the key it is asked about.
  EXPECT_EQ(idOf.count("withdrawn"), 0u);
  EXPECT_EQ(idOf["run1"], first);
  EXPECT_EQ(idOf["run2"], first);
  EXPECT_EQ(idOf["again"], service->installId());
}

// Bodies stay within the wire format's limit however large the events; an event no upload could
// carry is dropped (and counted) rather than blocking every event behind it.
TEST_F(AnalyticsServiceTest, BatchesStayWithinTheBodyLimit) {
  // Queued without an endpoint first, so that the uploads find them all waiting.
  {
    auto offline = start("");
    // Two such events fit in a body but three don't: three thirds already come to within two bytes
    // of the limit, and the digit on each id and the JSON around it push them over.
    const std::string big(wire::kMaxBodyBytes / 3, 'x');
    for (int i = 0; i < 5; ++i) offline->addDesignEvent(big + std::to_string(i));
    // The id alone is as long as the whole body limit, so with its JSON fields the event can't fit
    // even in a batch of its own. It is dropped when added, before there is an endpoint.
    offline->addDesignEvent(std::string(wire::kMaxBodyBytes, 'y'));
    offline->addDesignEvent("small");
    EXPECT_EQ(offline->droppedCount(), 1u);
  }
  TestCollector collector(kGameKey, kSecret);
  auto service = start(collector.url());
  ASSERT_TRUE(service->flushForTest(kPatience));
  EXPECT_EQ(collector.badRequests(), 0);
  // Five big events and the small one leave in batches of at most two, the last big one having
  // room for the small one beside it.
  EXPECT_EQ(collector.largestBatch(), 2u);
  const auto ids = designIds(collector.events());
  ASSERT_EQ(ids.size(), 6u);
  EXPECT_EQ(ids.count("small"), 1u);
  const auto lines = log.lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("dropped") != std::string::npos; }));
}

TEST_F(AnalyticsServiceTest, CatchesUpAfterTheCollectorWasDown) {
  int port = 0;
  {
    TestCollector placeholder(kGameKey, kSecret);  // find a free port, then leave it closed
    port = placeholder.port();
  }
  auto service = start("http://127.0.0.1:" + std::to_string(port) + "/collect");
  for (int i = 0; i < 70; ++i) service->addDesignEvent("down:" + std::to_string(i));
  // Waiting for at least three failures makes a real streak, so the single report checked below
  // isn't simply the result of a single failure.
  ASSERT_TRUE(test::waitUntil([&] { return log.containing("failed") >= 3; }, kPatience));
  EXPECT_EQ(service->pendingCount(), 71u) << "the 70 events and one report of the failed uploads";
  // Takes over the port the service has been trying all along; its own retries must find the
  // collector without being configured again.
  TestCollector collector(kGameKey, kSecret, port);
  ASSERT_TRUE(service->flushForTest(kPatience));
  EXPECT_EQ(designIds(collector.events()), numbered("down:", 0, 70));
  const auto events = collector.events();
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const nlohmann::json& e) {
                            return e.value("kind", "") == "upload_failed" &&
                                   e.value("detail", "") == "no_answer";
                          }),
            1)
      << "one report per streak of failures";
}

TEST_F(AnalyticsServiceTest, RetriesErrorAnswersAndHonoursRetryAfter) {
  TestCollector collector(kGameKey, kSecret);
  // Requests are numbered from 0. The second value is the Retry-After header in seconds, given
  // only with the 429.
  collector.setScript([](int request) -> TestCollector::Answer {
    switch (request) {
      case 0:
        return {500, ""};
      case 1:
        return {503, ""};
      case 2:
        return {429, "1"};
      default:
        return {200, ""};
    }
  });
  auto service = start(collector.url());
  for (int i = 0; i < 10; ++i) service->addDesignEvent("retry:" + std::to_string(i));
  ASSERT_TRUE(service->flushForTest(kPatience));
  EXPECT_EQ(designIds(collector.events()), numbered("retry:", 0, 10));
  const auto times = collector.requestTimes();
  // Three refusals and one accepted upload make at least four requests, so times[2] is the 429 and
  // times[3] the try that follows it.
  ASSERT_GE(times.size(), 4u);
  // The fixture's backoff never exceeds 200 ms, so a gap of a full second can only come from the
  // header.
  EXPECT_GE(times[3] - times[2], 1s) << "Retry-After: 1 must hold the next try for a second";
  EXPECT_EQ(log.containing("HTTP 500"), 1u);
  EXPECT_EQ(log.containing("HTTP 429"), 1u);
}

TEST_F(AnalyticsServiceTest, NothingIsQueuedOrSentWithoutConsent) {
  TestCollector collector(kGameKey, kSecret);
  {
    // Consent alone isn't enough: an event added before initialize() is discarded, not held until
    // the service starts.
    AnalyticsService notStarted;
    notStarted.configure(kGameKey, kSecret, collector.url(), dir.path());
    notStarted.setConsent(true);
    notStarted.addDesignEvent("before-initialize");
    EXPECT_EQ(notStarted.pendingCount(), 0u);
  }
  auto service = start(collector.url(), /*consent=*/false);
  service->addDesignEvent("no-consent");
  service->addProgressionEvent(ProgressionStatus::Start, "GamePlay", "Level", 1);
  EXPECT_EQ(service->pendingCount(), 0u);
  // Checks the disk as well as memory, since an event left in the file would be sent by a later
  // run that has consent.
  EXPECT_EQ(journalText().find("no-consent"), std::string::npos);
  // Consent applies from here on. The events refused earlier must not reappear in the upload.
  service->setConsent(true);
  service->addDesignEvent("with-consent");
  ASSERT_TRUE(service->flushForTest(kPatience));
  EXPECT_EQ(designIds(collector.events()), (std::multiset<std::string>{"with-consent"}));
}

TEST_F(AnalyticsServiceTest, BoundedQueueDropsTheOldestAndTheDropsSurviveARestart) {
  {
    auto service = start("");  // no endpoint: the queue is only kept
    // Eight adds against a limit of five push out q:0, q:1 and q:2.
    service->setMaxQueue(5);
    for (int i = 0; i < 8; ++i) service->addDesignEvent("q:" + std::to_string(i));
    EXPECT_EQ(service->pendingCount(), 5u);
    EXPECT_EQ(service->droppedCount(), 3u);
  }
  TestCollector collector(kGameKey, kSecret);
  auto service = start(collector.url());
  ASSERT_TRUE(service->flushForTest(kPatience));
  // The end of the range is exclusive, so this is q:3 to q:7. Had the removals not reached the
  // disk, the restart would deliver all eight.
  EXPECT_EQ(designIds(collector.events()), numbered("q:", 3, 8));
}

// The disk fills up mid-line and frees again: the events of the failed writes wait in memory, are
// written with the next one, and a restart delivers all of them.
TEST_F(AnalyticsServiceTest, EventsWhoseWriteFailedAreWrittenOnceThereIsRoom) {
  auto full = std::make_shared<std::atomic<bool>>(false);
  {
    // Built by hand instead of with start(), because the writer has to be in place before
    // initialize() opens the queue.
    auto service = std::make_unique<AnalyticsService>();
    service->configure(kGameKey, kSecret, "", dir.path());
    service->setLogSink(log.sink());
    service->setJournalWriterForTest([full](int fd, const void* data, std::size_t size) -> ssize_t {
      if (!*full) return ::write(fd, data, size);
      // Imitates short writes. If the rest is offered again each time, a 100-byte line gets 50,
      // 25, 12 and 6 bytes onto the disk, then fails with 7 left, so part of a line is already in
      // the file.
      if (size > 8) return ::write(fd, data, size / 2);  // the disk takes half the line, then no more
      errno = ENOSPC;
      return -1;
    });
    service->setConsent(true);
    service->initialize();
    service->addDesignEvent("d:0");
    *full = true;
    service->addDesignEvent("d:1");
    service->addDesignEvent("d:2");
    // Two writes have failed but the log has one entry: the problem is reported when it begins,
    // not for every event.
    EXPECT_EQ(log.containing("cannot write the queue"), 1u);
    *full = false;
    // This add triggers the write that must also carry d:1 and d:2, which exist only in memory
    // until then.
    service->addDesignEvent("d:3");
    EXPECT_TRUE(
        test::waitUntil([&] { return log.containing("the queue is written again") == 1; }, kPatience));
  }
  TestCollector collector(kGameKey, kSecret);
  auto service = start(collector.url());
  ASSERT_TRUE(service->flushForTest(kPatience));
  EXPECT_EQ(designIds(collector.events()), numbered("d:", 0, 4));
  // The second service found no broken line on opening, so the partial writes were cut away before
  // the later events were appended.
  EXPECT_EQ(log.containing("damaged"), 0u);
}

TEST_F(AnalyticsServiceTest, JournalIsRewrittenWhileDropsPileUp) {
  auto lineCount = [&] {
    const std::string text = journalText();
    return std::count(text.begin(), text.end(), '\n');
  };
  {
    auto service = start("");
    service->setMaxQueue(10);
    // With a limit of 10, 1190 of these are dropped. Fewer than 1100 lines is below even the 1200
    // event lines alone, so only a rewrite of the file can get there.
    for (int i = 0; i < 1200; ++i) service->addDesignEvent("c:" + std::to_string(i));
    // Each add past the bound writes an event line and a removal line; without rewrites that is 2400.
    EXPECT_TRUE(test::waitUntil([&] { return lineCount() < 1100; }, kPatience)) << lineCount();
    EXPECT_EQ(service->droppedCount(), 1190u);
  }
  TestCollector collector(kGameKey, kSecret);
  auto service = start(collector.url());
  ASSERT_TRUE(service->flushForTest(kPatience));
  // The ten newest events, c:1190 to c:1199, have to survive both the rewrites and the restart.
  EXPECT_EQ(designIds(collector.events()), numbered("c:", 1190, 1200));
}

TEST_F(AnalyticsServiceTest, RejectsAddressesThatAreNotHttp) {
  // Two foreign schemes, an address with no scheme, and an http address with a space in its host.
  for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "127.0.0.1:80", "http://a b"}) {
    AnalyticsService service;
    try {
      service.configure(kGameKey, kSecret, url, dir.path());
      // Records a failure without leaving the loop, so the remaining addresses are still tried. An
      // exception of another type isn't caught here and fails the test by itself.
      ADD_FAILURE() << url << " was accepted";
    } catch (const std::invalid_argument& e) {
      // configure() is handed the secret in the same call, so its error text must not repeat it.
      EXPECT_EQ(std::string(e.what()).find(kSecret), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tc::sdk
