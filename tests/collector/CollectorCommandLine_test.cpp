// throttle-collector's start-up: each thing that keeps it from starting is named, with its own
// exit status; a started collector reports where it listens and stops cleanly on SIGTERM.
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

// The temporary stream closes at the end of the statement, so the text is on disk before a
// collector process is started on it. An existing file is overwritten.
void write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file) << text;
}

// Each case starts a real collector process with one thing wrong, waits for it to exit by itself,
// then checks the exit status and what it wrote to its error output.
TEST(CollectorCommandLine, RefusesToStartNamingWhatIsWrong) {
  ScratchDir dir;
  const auto d = dir.path();
  const std::string keys = (d / "keys.json").string(), db = (d / "events.db").string();
  // The secret is an unusual string so that the loop below can search each process's output for
  // it.
  write(keys, R"({"tc-test-game": "hunter2-keys-secret"})");
  // The text breaks off inside the secret, which is where a parser message quoting nearby input
  // would give it away.
  write(d / "not-json.json", R"({"tc-test-game": "hunter2-keys-secret)");
  // Only the first game has an empty secret, and the matching case expects that game's name in the
  // message.
  write(d / "empty-secret.json", R"({"tc-test-game": "", "tc-b": "x"})");
  write(d / "list.json", R"(["tc-test-game", "hunter2-keys-secret"])");
  write(d / "nested.json", R"({"tc-test-game": {"secret": "x"}})");
  write(d / "none.json", "{}");
  // A port that is taken.
  const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, so the kernel picks a free one at bind and getsockname reads it back. The
  // socket is held open until all the cases have run, which keeps the port taken.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(taken, 1), 0);
  socklen_t len = sizeof addr;
  ::getsockname(taken, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string takenPort = std::to_string(ntohs(addr.sin_port));

  // Arguments, expected exit status, and a piece of text the error output must contain. Apart from
  // the one fault under test the arguments are usable, so a failure points at a single check:
  // 70000, for example, is above the highest port, 65535.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;
  } cases[] = {
      {{"--keys", keys}, kExitUsage, "--db"},
      {{"--db", db}, kExitUsage, "--keys"},
      {{"--db", db, "--keys", keys, "--colour"}, kExitUsage, "--colour"},
      {{"--db", db, "--keys", keys, "--listen", "8787"}, kExitUsage, "HOST:PORT"},
      {{"--db", db, "--keys", keys, "--listen", "127.0.0.1:70000"}, kExitUsage, "port"},
      {{"--db", db, "--keys", keys, "--max-in-flight", "0"}, kExitUsage, "--max-in-flight"},
      {{"--db", db, "--keys", (d / "missing.json").string()}, kExitKeys, "missing.json: cannot open it"},
      {{"--db", db, "--keys", (d / "not-json.json").string()}, kExitKeys, "not-json.json: not valid JSON"},
      {{"--db", db, "--keys", (d / "empty-secret.json").string()}, kExitKeys, "\"tc-test-game\""},
      {{"--db", db, "--keys", (d / "list.json").string()}, kExitKeys, "expected an object"},
      {{"--db", db, "--keys", (d / "nested.json").string()}, kExitKeys, "nested.json"},
      {{"--db", db, "--keys", (d / "none.json").string()}, kExitKeys, "no game keys"},
      {{"--db", db, "--keys", d.string()}, kExitKeys, "not a regular file"},
      {{"--db", (d / "no" / "such" / "x.db").string(), "--keys", keys}, kExitStore, "no/such/x.db"},
      {{"--db", keys, "--keys", keys}, kExitStore, "keys.json"},
      {{"--db", db, "--keys", keys, "--listen", "127.0.0.1:" + takenPort}, kExitListen, takenPort},
  };
  int n = 0;
  for (const auto& c : cases) {
    // One error file per case, err0.txt, err1.txt and so on, so no case can match text left by an
    // earlier one.
    const auto err = d / ("err" + std::to_string(n++) + ".txt");
    CollectorProcess p(c.args, err);
    const std::string line = ::testing::PrintToString(c.args);
    EXPECT_EQ(p.wait(), c.status) << line;
    const std::string said = p.errors();
    EXPECT_NE(said.find(c.says), std::string::npos) << line << " said: " << said;
    EXPECT_EQ(said.find("hunter2-keys-secret"), std::string::npos) << "a secret was shown: " << said;
  }
  ::close(taken);
  // The keys file handed as the database was not touched.
  std::ifstream in(keys);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, R"({"tc-test-game": "hunter2-keys-secret"})");
}

TEST(CollectorCommandLine, ListensOnLoopbackByDefaultAndStopsOnSigterm) {
  ScratchDir dir;
  write(dir.path() / "keys.json", R"({"tc-test-game": "s"})");
  // Port 0 lets the system choose, so the real number has to come from waitForPort before a client
  // can connect.
  CollectorProcess p({"--db", (dir.path() / "e.db").string(), "--keys", (dir.path() / "keys.json").string(),
                      "--listen", "127.0.0.1:0"},
                     dir.path() / "err.txt");
  const auto port = p.waitForPort();
  ASSERT_TRUE(port) << p.errors();
  httplib::Client client("127.0.0.1", *port);
  const std::string body = designBatch("p-", 2);
  // Signed with the same game and secret as in the keys file written above.
  const auto res = client.Post(sdk::wire::kCollectPath, signedHeaders(body, "tc-test-game", "s"), body,
                               sdk::wire::kContentType);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The collector runs until told to stop, so the signal has to come before wait. The single
  // upload then shows up as "1 batches stored".
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(), 0) << p.errors();
  EXPECT_NE(p.errors().find("1 batches stored"), std::string::npos) << p.errors();

  std::string host;
  int parsedPort = -1;
  std::string why;
  CollectorOptions defaults;
  // The process above was given its address explicitly; the default host is checked here, on the
  // options struct.
  EXPECT_EQ(defaults.host, "127.0.0.1");
  // The brackets keep the colons of an IPv6 address apart from the one before the port, and they
  // are dropped from the parsed host.
  ASSERT_TRUE(parseListenAddress("[::1]:9000", host, parsedPort, why)) << why;
  EXPECT_EQ(host, "::1");
  EXPECT_EQ(parsedPort, 9000);
}

}  // namespace
}  // namespace tc::collector::test
