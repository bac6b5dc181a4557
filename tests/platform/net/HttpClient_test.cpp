/*
 * Checks text requests end to end against a loopback server: results, limits, redirects, refused
 * addresses and cancellation. Handlers on the server write raw responses or hold a connection
 * open, while the test thread drives the client by polling. A finished request tells two kinds of
 * outcome apart: an HTTP status with its body, or a network error with a reason. The recorded
 * trace lines show how a request ended even when the request object no longer exists.
 */
#include <gtest/gtest.h>

#include <string>

#include "HttpClientFixture.h"

namespace tc::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

using HttpClientTest = HttpClientFixture;

TEST_F(HttpClientTest, TextGetReturnsStatusAndBodyAndTracesOnce) {
  server.serve("/hello", 200, "hello, rider");
  auto request = fetchText("/hello");
  EXPECT_FALSE(request->networkError());
  EXPECT_EQ(request->status(), 200);
  EXPECT_EQ(request->text(), "hello, rider");
  EXPECT_TRUE(request->error().empty());
  EXPECT_FALSE(request->hasImage());
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0].first, server.url("/hello"));
  EXPECT_EQ(traces[0].second, "status 200");
  // A finished transfer must also leave the client's count, not merely mark its request as done.
  EXPECT_EQ(client.inFlight(), 0u);
}

TEST_F(HttpClientTest, ErrorStatusesReturnStatusAndBodyWithoutNetworkError) {
  server.serve("/missing", 404, "not here");
  server.serve("/broken", 500, "server fell over");
  // Only the first entry names std::tuple, because the element type of the whole list is deduced
  // from it.
  for (auto [path, status, body] :
       {std::tuple{"/missing", 404, "not here"}, {"/broken", 500, "server fell over"}}) {
    auto request = fetchText(path);
    EXPECT_FALSE(request->networkError()) << path;
    EXPECT_EQ(request->status(), status) << path;
    EXPECT_EQ(request->text(), body) << path;
  }
}

TEST_F(HttpClientTest, ServerDownIsNetworkError) {
  // The address is built while the server is still up; after stop() the same address has nobody to
  // answer it.
  const std::string url = server.url("/hello");
  server.stop();
  auto request = client.getText(url);
  finish(request);
  EXPECT_TRUE(request->networkError());
  // Status 0 means no HTTP response arrived, which sets this case apart from a 500 sent by a
  // working server.
  EXPECT_EQ(request->status(), 0);
  EXPECT_FALSE(request->error().empty());
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_THAT(traces[0].second, HasSubstr("error: "));
}

TEST_F(HttpClientTest, StalledServerTimesOut) {
  // The handler accepts the connection and sends nothing, so only the client's own 300 ms limit
  // can end the request well before the 30 s deadline in finish().
  server.route("/stall", [](LoopbackServer::Connection& c) { c.waitForClose(60s); });
  HttpLimits limits;
  limits.totalTimeout = 300ms;
  client.setLimits(limits);
  auto request = fetchText("/stall");
  EXPECT_TRUE(request->networkError());
  EXPECT_THAT(request->error(), HasSubstr("timed out"));
}

// Serves a chunked body of `total` bytes (forever when total is 0), optionally claiming a
// Content-Length too.
LoopbackServer::Handler chunked(size_t total, std::string claimedLength = "") {
  return [total, claimedLength](LoopbackServer::Connection& c) {
    std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n";
    if (!claimedLength.empty()) head += "Content-Length: " + claimedLength + "\r\n";
    if (!c.send(head + "\r\n")) return;
    // Chunk sizes are written in hex: 400 is 1024 bytes, so a total of 64 * 1024 takes 64 chunks.
    // Other totals are rounded up to a whole chunk.
    const std::string chunk = "400\r\n" + std::string(0x400, 'x') + "\r\n";
    for (size_t sent = 0; total == 0 || sent < total; sent += 0x400) {
      // With a total of 0 this is the only way out of the loop: sending fails once the client has
      // dropped the connection.
      if (!c.send(chunk)) return;
    }
    c.send("0\r\n\r\n");
  };
}

TEST_F(HttpClientTest, BodyOverTheCapIsAbortedHoweverItIsFramed) {
  HttpLimits limits;
  limits.maxTextBytes = 4096;
  client.setLimits(limits);
  // The cap is inclusive: 4096 bytes pass and 4097 do not.
  server.serve("/exact", 200, std::string(4096, 'a'));
  server.serve("/over", 200, std::string(4097, 'a'));
  // Claims a size far above the cap: refused on the header alone.
  server.route("/claims-huge", [](LoopbackServer::Connection& c) {
    // Only two body bytes are ever sent and the connection then stays open, so a client that
    // counted received bytes alone would wait here instead of reporting the size.
    c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\nConnection: close\r\n\r\nxx");
    c.waitForClose(60s);
  });
  // Claims a small size but streams far more: only the bytes actually received count.
  server.route("/claims-small", chunked(64 * 1024, "10"));
  server.route("/endless", chunked(0));
  // No length at all, ended only by closing the connection, which never comes.
  server.route("/unframed", [](LoopbackServer::Connection& c) {
    if (!c.send("HTTP/1.0 200 OK\r\n\r\n")) return;
    // Blocks of 1000 bytes cross the 4096 cap within the fifth one; the failed send after the
    // abort ends the loop.
    while (c.send(std::string(1000, 'y'))) {
    }
  });

  auto exact = fetchText("/exact");
  EXPECT_FALSE(exact->networkError()) << exact->error();
  EXPECT_EQ(exact->text().size(), 4096u);

  for (const char* path : {"/over", "/claims-huge", "/claims-small", "/endless", "/unframed"}) {
    auto request = fetchText(path);
    EXPECT_TRUE(request->networkError()) << path;
    EXPECT_THAT(request->error(), HasSubstr("too large")) << path;
    // Whatever part of the body is still kept after an abort must not exceed the cap either.
    EXPECT_LE(request->text().size(), 4096u) << path;
  }
}

TEST_F(HttpClientTest, DefaultTextCapIsTwoMebibytes) {
  server.serve("/two", 200, std::string(2 << 20, 'a'));
  server.route("/endless", chunked(0));
  EXPECT_EQ(fetchText("/two")->text().size(), size_t{2} << 20);
  auto endless = fetchText("/endless");
  EXPECT_TRUE(endless->networkError());
  // The error text names the cap in bytes: 2 << 20 is 2097152.
  EXPECT_THAT(endless->error(), HasSubstr("2097152"));
}

LoopbackServer::Handler redirectTo(const std::string& location) {
  return [location](LoopbackServer::Connection& c) {
    c.send("HTTP/1.1 302 Found\r\nLocation: " + location +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  };
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyToHttpAndOnlyFiveTimes) {
  server.serve("/target", 200, "arrived");
  server.route("/hop", redirectTo(server.url("/target")));
  server.route("/to-file", redirectTo("file:///etc/hostname"));
  // The ftp address points at this same server, so it is the scheme that has to be refused and not
  // an unreachable host.
  server.route("/to-ftp", redirectTo("ftp://127.0.0.1:" + std::to_string(server.port()) + "/x"));
  // Each link leads to the next and the sixth to the target, so the starting link sets the number
  // of redirects.
  for (int i = 1; i <= 6; ++i) {
    server.route("/chain" + std::to_string(i),
                 redirectTo(i == 6 ? server.url("/target") : server.url("/chain" + std::to_string(i + 1))));
  }
  server.route("/loop", redirectTo(server.url("/loop")));

  auto hop = fetchText("/hop");
  EXPECT_FALSE(hop->networkError()) << hop->error();
  EXPECT_EQ(hop->text(), "arrived");
  // chain2 -> ... -> chain6 -> target is five redirects; chain1 is six.
  EXPECT_EQ(fetchText("/chain2")->text(), "arrived");

  const std::pair<const char*, const char*> refused[] = {
      {"/to-file", "refused scheme"},
      {"/to-ftp", "refused scheme"},
      {"/chain1", "too many redirects"},
      {"/loop", "too many redirects"},
  };
  for (auto [path, reason] : refused) {
    auto request = fetchText(path);
    EXPECT_TRUE(request->networkError()) << path;
    EXPECT_THAT(request->error(), HasSubstr(reason)) << path;
    // A refused redirect must not pass off the body of an intermediate response as the result.
    EXPECT_TRUE(request->text().empty()) << path;
  }
}

// Refusal happens inside the call itself: the request comes back done, with its reason and one
// trace line, before any poll.
TEST_F(HttpClientTest, UnfetchableAddressesFailAtOnceWithoutARequest) {
  const std::string port = std::to_string(server.port());
  const std::string cases[] = {
      "",
      "ftp://127.0.0.1:" + port + "/x",
      "file:///etc/hostname",
      "javascript:alert(1)",
      "data:text/plain,hi",
      "gopher://127.0.0.1:" + port + "/",
      "http://",
      "http:///path-without-host",
      "127.0.0.1:" + port + "/no-scheme",
      "http://127.0.0.1:" + port + "/with space",
      "http://127.0.0.1:" + port + "/new\nline",
      std::string("http://127.0.0.1:") + port + "/nul" + std::string(1, '\0') + "inside",
      "http://127.0.0.1:" + port + "/" + std::string(9000, 'a'),
  };
  for (const auto& url : cases) {
    // The recorder keeps adding lines, so it is emptied to count those of this address alone.
    traces.clear();
    auto request = client.getImage(url);
    EXPECT_TRUE(request->isDone()) << url;
    EXPECT_TRUE(request->networkError()) << url;
    EXPECT_FALSE(request->error().empty()) << url;
    EXPECT_EQ(client.inFlight(), 0u) << url;
    ASSERT_EQ(traces.size(), 1u) << url;
    EXPECT_THAT(traces[0].second, HasSubstr("refused: ")) << url;
  }
  // One poll after all the refusals would start anything that had been queued by mistake; the
  // server must still have seen no connection.
  client.poll();
  EXPECT_EQ(server.connections(), 0);
}

TEST_F(HttpClientTest, SchemeIsCaseInsensitive) {
  server.serve("/hello", 200, "hi");
  auto request = client.getText("HTTP://127.0.0.1:" + std::to_string(server.port()) + "/hello");
  finish(request);
  EXPECT_EQ(request->text(), "hi");
}

TEST_F(HttpClientTest, DroppingTheRequestCancelsItsTransfer) {
  server.route("/stall", [](LoopbackServer::Connection& c) { c.waitForClose(60s); });
  auto request = client.getText(server.url("/stall"));
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Polls until the server has seen the connection, so that the drop below interrupts a transfer
  // under way and not one still waiting to start.
  while (server.connections() == 0 && std::chrono::steady_clock::now() < deadline) {
    client.poll();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(server.connections(), 1);
  request.reset();
  // The dropped request is noticed during a poll, so the count and the trace are checked only
  // after this one.
  client.poll();
  EXPECT_EQ(client.inFlight(), 0u);
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0].second, "cancelled");
}

TEST_F(HttpClientTest, DestroyingTheClientFinishesUnfinishedRequests) {
  server.route("/stall", [](LoopbackServer::Connection& c) { c.waitForClose(60s); });
  std::shared_ptr<WebRequest> started, neverPolled;
  {
    HttpClient local;
    started = local.getText(server.url("/stall"));
    // Twenty polls give the first request a chance to get going. The second is created after the
    // last poll, so both stages are covered when the client is destroyed at the closing brace.
    for (int i = 0; i < 20; ++i) local.poll();
    neverPolled = local.getText(server.url("/stall"));
  }
  // The requests outlive their client through the shared pointers and must be readable as failed,
  // or a caller waiting on isDone() would wait forever.
  for (const auto& request : {started, neverPolled}) {
    EXPECT_TRUE(request->isDone());
    EXPECT_TRUE(request->networkError());
    EXPECT_THAT(request->error(), HasSubstr("cancelled"));
  }
}

}  // namespace
}  // namespace tc::test
