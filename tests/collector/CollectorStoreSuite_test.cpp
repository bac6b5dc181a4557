// The collector's answers over HTTP, against each store: every refusal stores nothing, a batch is
// stored once however often it comes, and what is stored survives a restart.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "collector/SqliteEventStore.h"
#include "tests/collector/CollectorTestSupport.h"

namespace tc::collector::test {
namespace {

namespace wire = sdk::wire;

// An empty scope names no game, so counts made with it run over all of them.
Scope everyGame() {
  return {};
}

/// Sends `request` on a raw connection and returns what came back within a few seconds.
std::string rawExchange(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The timeout applies to each recv, so a silent server ends the exchange after 5 s instead of
  // hanging the test.
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string answer;
  // If connecting or sending fails, the answer stays empty and the caller's check on the status
  // line fails.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
      answer.append(buf, static_cast<std::size_t>(n));
      // Stops at the blank line after the headers, because the server may keep the connection
      // open. The answer's body may be missing or partial.
      if (answer.find("\r\n\r\n") != std::string::npos) break;
    }
  }
  ::close(fd);
  return answer;
}

// Sends requests that must each be refused, checks that the store is still empty, and then shows
// that the collector still takes a good batch.
TEST_P(CollectorStoreSuite, RefusalsStoreNothing) {
  auto store = open();
  RunningCollector collector(*store);
  const std::string good = designBatch("r-", 3);
  std::string tooMany = "[";
  // The bound is inclusive, which makes kMaxBatchEvents + 1 events: one more than allowed. The
  // comma goes before each event but the first, so the array is valid JSON.
  for (int i = 0; i <= static_cast<int>(wire::kMaxBatchEvents); ++i)
    tooMany += (i ? "," : "") + wire::encodeEvent(designEvent("m-" + std::to_string(i)));
  tooMany += "]";
  // The padding alone fills the size limit and the event takes the body past it. Spaces are legal
  // inside a JSON array, so size is the only ground for refusal.
  const std::string huge =
      "[" + std::string(wire::kMaxBodyBytes, ' ') + wire::encodeEvent(designEvent("h")) + "]";
  // Returns a copy of the headers with one replaced. The old entry is erased first because
  // httplib::Headers is a multimap and emplace would add a second one; an empty value leaves the
  // header out.
  auto with = [](httplib::Headers h, const std::string& name, const std::string& value) {
    h.erase(name);
    if (!value.empty()) h.emplace(name, value);
    return h;
  };
  // The cases expecting 413 or 400 carry a correct signature for their own body, so they get past
  // the 401 checks and fail on size or content.
  const struct {
    const char* what;
    std::string body;
    httplib::Headers headers;
    int status;
  } cases[] = {
      {"no signature", good, with(signedHeaders(good), wire::kSignatureHeader, ""), 401},
      {"signed with another secret", good, signedHeaders(good, kGameKey, kOtherSecret), 401},
      {"signed for another body", good, signedHeaders(designBatch("r-", 2)), 401},
      {"signature cut short", good,
       with(signedHeaders(good), wire::kSignatureHeader, wire::sign(kSecret, good).substr(0, 43)), 401},
      {"no game key", good, with(signedHeaders(good), wire::kGameKeyHeader, ""), 401},
      {"unknown game key", good, signedHeaders(good, "tc-no-such-game", kSecret), 401},
      {"another game's key with this secret", good, signedHeaders(good, kOtherGameKey, kSecret), 401},
      {"over the size limit", huge, signedHeaders(huge), 413},
      {"more events than a batch holds", tooMany, signedHeaders(tooMany), 413},
      {"not JSON", "[{\"id\":", signedHeaders("[{\"id\":"), 400},
      {"not an array", wire::encodeEvent(designEvent("o")),
       signedHeaders(wire::encodeEvent(designEvent("o"))), 400},
      {"one bad event among good ones", "[" + wire::encodeEvent(designEvent("g")) + ",{\"id\":\"b\"}]",
       signedHeaders("[" + wire::encodeEvent(designEvent("g")) + ",{\"id\":\"b\"}]"), 400},
  };
  for (const auto& c : cases) {
    const auto res = collector.post(c.body, c.headers);
    ASSERT_TRUE(res) << c.what << ": no answer";
    EXPECT_EQ(res->status, c.status) << c.what;
  }
  EXPECT_EQ(store->eventCount(everyGame()), 0);

  // A declared length over the limit is answered before any of the body is sent.
  for (const auto& [length, answer] : {std::pair<std::string, std::string>{"1000000000", "413"},
                                       {"99999999999999999999999999", "413"},
                                       {"12abc", "400"}}) {
    // These requests have no signature and no body, so the answer can rest only on the declared
    // length. The 26-digit number does not fit in 64 bits and still has to count as too large,
    // while "12abc" is not a number and gets 400.
    const std::string got =
        rawExchange(collector.port(), std::string("POST ") + wire::kCollectPath +
                                          " HTTP/1.1\r\nHost: x\r\nContent-Length: " + length +
                                          "\r\nContent-Type: application/json\r\n\r\n");
    EXPECT_EQ(got.rfind("HTTP/1.1 " + answer, 0), 0u) << length << ": " << got;
  }
  // So is a body of no declared length (chunked) once it passes the limit.
  httplib::Client client("127.0.0.1", collector.port());
  std::size_t sent = 0;
  const auto chunked = client.Post(
      wire::kCollectPath, signedHeaders(huge),
      [&](std::size_t, httplib::DataSink& sink) {
        const std::string block(64 * 1024, ' ');
        // Ends the body once more than four times the limit has been handed over, so the upload is
        // finite even if the server keeps reading.
        if (sent > 4 * wire::kMaxBodyBytes) {
          sink.done();
          return true;
        }
        sent += block.size();
        return sink.write(block.data(), block.size());
      },
      wire::kContentType);
  // The server may close the connection while the client is still writing, and then there is no
  // answer to check. If one arrives, it must be 411.
  if (chunked) {
    EXPECT_EQ(chunked->status, 411) << "a body must declare its length";
  }

  // The same batch, rightly signed, is taken after all of that.
  const auto ok = collector.postSigned(good);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(store->eventCount(everyGame()), 3);
}

/// Holds every store() until released, to fill the collector's in-flight places.
class GatedStore : public EventStore {
 public:
  explicit GatedStore(EventStore& inner) : inner_(inner) {}
  // Announces its arrival, then sleeps until release() opens the gate. The request that made the
  // call stays unanswered all that time and so keeps its in-flight place.
  std::vector<std::string> store(const StoredBatch& batch) override {
    std::unique_lock lk(m_);
    ++waiting_;
    // notify_all is needed because one condition variable serves two kinds of waiter: the test
    // waiting for arrivals and the store calls waiting for the gate.
    changed_.notify_all();
    changed_.wait(lk, [this] { return open_; });
    // The lock is dropped before the real store is called, so released batches can be written at
    // the same time.
    lk.unlock();
    return inner_.store(batch);
  }
  std::int64_t eventCount(const Scope& s) override { return inner_.eventCount(s); }
  std::vector<StoreRow> read(const std::string& sql, const std::vector<SqlParam>& p) override {
    return inner_.read(sql, p);
  }
  void ping() override { inner_.ping(); }
  std::int64_t deleteReceivedBefore(std::int64_t cutoff, int limit) override {
    return inner_.deleteReceivedBefore(cutoff, limit);
  }

  // Blocks until `n` store() calls have arrived. waiting_ is never lowered, so it counts arrivals
  // since construction, not the calls held at the moment.
  void waitForWaiting(int n) {
    std::unique_lock lk(m_);
    changed_.wait(lk, [&] { return waiting_ >= n; });
  }
  // The gate stays open from here on, so later store() calls pass straight through.
  void release() {
    std::lock_guard lk(m_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  EventStore& inner_;
  std::mutex m_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

TEST_P(CollectorStoreSuite, SaturatedCollectorAnswers429AndStoresNothingOfTheRefused) {
  auto inner = open();
  GatedStore gated(*inner);
  CollectorLimits limits;
  limits.maxInFlight = 2;
  limits.retryAfterSeconds = 3;
  RunningCollector collector(gated, limits);
  std::vector<std::thread> held;
  std::atomic<int> heldOk{0};
  for (int i = 0; i < 2; ++i) {
    held.emplace_back([&, i] {
      const auto res = collector.postSigned(designBatch("held" + std::to_string(i) + "-", 2));
      if (res && res->status == 200) ++heldOk;
    });
  }
  // Makes sure both places are taken before the next upload; without it the late batch could win a
  // place and be held itself.
  gated.waitForWaiting(2);
  const auto refused = collector.postSigned(designBatch("late-", 5));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 429);
  EXPECT_EQ(refused->get_header_value("Retry-After"), "3");
  // The gate must open before the joins, because the held threads wait for answers that depend on
  // it.
  gated.release();
  for (auto& t : held) t.join();
  EXPECT_EQ(heldOk, 2);
  // Two held batches of 2 events give 4, so nothing of the refused 5 was stored. The retry below
  // brings the total to 4 + 5 = 9.
  EXPECT_EQ(inner->eventCount(everyGame()), 4);
  // Once there is room again, the refused batch goes in.
  const auto retried = collector.postSigned(designBatch("late-", 5));
  ASSERT_TRUE(retried);
  EXPECT_EQ(retried->status, 200);
  EXPECT_EQ(inner->eventCount(everyGame()), 9);
}

TEST_P(CollectorStoreSuite, EachEventIdIsStoredOncePerGame) {
  auto store = open();
  RunningCollector collector(*store);
  // Returns the number of new events the collector reports, or -1 if there was no answer or it has
  // no "new" field, so a failure never looks like a count of 0.
  auto newCount = [](const httplib::Result& res) {
    EXPECT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
    return res ? nlohmann::json::parse(res->body).value("new", -1) : -1;
  };
  EXPECT_EQ(newCount(collector.postSigned(designBatch("d-", 3))), 3);
  EXPECT_EQ(newCount(collector.postSigned(designBatch("d-", 3))), 0) << "a batch sent again is acknowledged";
  EXPECT_EQ(newCount(collector.postSigned(designBatch("d-", 5))), 2) << "only d-4 and d-5 are new";
  // A second copy inside one batch: the first one counts.
  const std::string twice =
      batchBody({designEvent("t-1", "First:copy:1"), designEvent("t-1", "Second:copy:1")});
  // Both events carry the id t-1, so only one of them is new.
  EXPECT_EQ(newCount(collector.postSigned(twice)), 1);
  // Another game may use the same ids.
  EXPECT_EQ(newCount(collector.postSigned(designBatch("d-", 2), kOtherGameKey, kOtherSecret)), 2);
  // The first game has 3 + 2 + 1 = 6 events and the other game 2, which makes 8.
  EXPECT_EQ(store->eventCount(everyGame()), 8);
  EXPECT_EQ(store->eventCount({kGameKey}), 6);
  EXPECT_EQ(store->eventCount({kOtherGameKey}), 2);

  // The same batches from many uploads at once still land once.
  std::vector<std::thread> senders;
  // Four threads send the "c-" batch and four the "e-" batch, 40 events each. Stored once, they
  // add 80 to the 8 already there, hence 88.
  for (int i = 0; i < 8; ++i)
    senders.emplace_back([&, i] { collector.postSigned(designBatch(i % 2 ? "c-" : "e-", 40)); });
  for (auto& t : senders) t.join();
  EXPECT_EQ(store->eventCount(everyGame()), 88);
}

TEST_P(CollectorStoreSuite, StoredEventsSurviveARestart) {
  {
    // The scope ends the collector first and then the store, in reverse order of declaration, so
    // the open() below has to find the events in the database and not in memory.
    auto store = open();
    RunningCollector collector(*store);
    ASSERT_EQ(collector.postSigned(designBatch("k-", 10))->status, 200);
  }
  auto store = open();
  EXPECT_EQ(store->eventCount(everyGame()), 10);
  RunningCollector collector(*store);
  // The first 10 ids of this batch repeat the earlier one, so 2 are new and the total is 12.
  const auto res = collector.postSigned(designBatch("k-", 12));
  ASSERT_TRUE(res);
  EXPECT_EQ(nlohmann::json::parse(res->body)["new"], 2) << "ids stored before the restart are still known";
  EXPECT_EQ(store->eventCount(everyGame()), 12);
}

// Runs each test of the suite against SQLite. A backend is a name and a function that turns the
// scratch directory into a database location; another store is covered by adding a value here. The
// last argument uses the name in the test names.
INSTANTIATE_TEST_SUITE_P(Sqlite, CollectorStoreSuite,
                         ::testing::Values(StoreBackend{"Sqlite",
                                                        [](const std::filesystem::path& scratch) {
                                                          return (scratch / "events.db").string();
                                                        }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tc::collector::test
