/*
 * Answers leaderboard requests from memory. handle() is the one way in for HTTP traffic: it counts
 * the request, applies any forced status, checks the game key and then routes by method and path.
 * A POST fills runs_, entries_ and installOf_, and the GET branches build their replies from
 * these, mostly through ranked(). handle() holds m_ for the whole request, so a test calling the
 * accessors sees either all or none of a request's effects.
 */
#include "support/TestLeaderboard.h"

#include <algorithm>
#include <map>

#include "platform/wire/AnalyticsWire.h"

namespace tc::test {

namespace board = sdk::wire::board;

namespace {
// Splits what follows the '?': "/x?level=3&bike=2" gives level "3" and bike "2". Values are not
// percent-decoded, a pair without '=' is dropped, and a repeated key keeps its last value.
std::map<std::string, std::string> query(const std::string& path) {
  std::map<std::string, std::string> out;
  const auto q = path.find('?');
  if (q == std::string::npos) return out;
  std::string rest = path.substr(q + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string pair = rest.substr(0, amp);
    const auto eq = pair.find('=');
    if (eq != std::string::npos) out[pair.substr(0, eq)] = pair.substr(eq + 1);
    rest = amp == std::string::npos ? "" : rest.substr(amp + 1);
  }
  return out;
}

HttpTestServer::Response json(int status, std::string body) {
  HttpTestServer::Response r;
  r.status = status;
  r.body = std::move(body);
  r.headers.push_back({"Content-Type", "application/json"});
  return r;
}
}  // namespace

TestLeaderboard::TestLeaderboard(std::string gameKey, std::string secretKey)
    : gameKey_(std::move(gameKey)), secretKey_(std::move(secretKey)) {
  // The handler captures this, so the server is created only once the members it uses exist.
  server_ = std::make_unique<HttpTestServer>([this](const HttpTestServer::Request& r) { return handle(r); });
}

TestLeaderboard::~TestLeaderboard() {
  server_.reset();
}

int TestLeaderboard::requests() const {
  std::lock_guard lk(m_);
  return requests_;
}

std::vector<board::Submission> TestLeaderboard::runs() const {
  std::lock_guard lk(m_);
  return runs_;
}

void TestLeaderboard::setGhostTrack(std::string bytes) {
  std::lock_guard lk(m_);
  ghost_ = std::move(bytes);
}

void TestLeaderboard::addEntry(const std::string& name, int level, int bike, std::uint32_t clockSteps) {
  std::lock_guard lk(m_);
  board::Entry e;
  e.name = name;
  e.level = level;
  e.bike = bike;
  e.clockSteps = clockSteps;
  // Numbered by all entries so far, posted ones included. No installOf_ record is made, so a
  // seeded entry has no owning install.
  e.run = "seeded-" + std::to_string(entries_.size());
  entries_.push_back(e);
}

void TestLeaderboard::failWith(int status) {
  std::lock_guard lk(m_);
  failWith_ = status;
}

// Takes no lock: the caller must already hold m_, which is not recursive. Bike 0 matches every
// bike. The stable sort keeps ties in arrival order, and they still get separate ranks: clock
// steps 500, 400, 400 rank 3, 1, 2.
std::vector<board::Entry> TestLeaderboard::ranked(int level, int bike) const {
  std::vector<board::Entry> out;
  for (const auto& e : entries_)
    if (e.level == level && (bike == 0 || e.bike == bike)) out.push_back(e);
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.clockSteps < b.clockSteps; });
  for (std::size_t i = 0; i < out.size(); ++i) out[i].rank = static_cast<int>(i) + 1;
  return out;
}

HttpTestServer::Response TestLeaderboard::handle(const HttpTestServer::Request& r) {
  std::lock_guard lk(m_);
  ++requests_;
  // Comes after the count, so forced failures are counted as well.
  if (failWith_) return json(failWith_, "{}");
  if (r.header("x-game-key") != gameKey_) return json(401, "{}");
  const std::string path = r.path.substr(0, r.path.find('?'));
  const auto q = query(r.path);
  if (r.method == "POST" && path == board::kRunsPath) {
    // The signature covers the raw body, so it is compared before anything is decoded.
    if (r.header("authorization") != sdk::wire::sign(secretKey_, r.body)) return json(401, "{}");
    board::Submission s;
    std::string problem;
    if (!board::decodeSubmission(r.body, s, problem)) return json(400, "{}");
    board::RunStatus st;
    st.id = s.id;
    // Posting an id again stores nothing new: the first submission stands, and the reply is 200
    // instead of 202.
    const bool known = installOf_.count(s.id) > 0;
    if (!known) {
      installOf_[s.id] = s.installId;
      runs_.push_back(s);
      board::Entry e;
      e.name = s.name;
      e.level = s.level;
      e.bike = s.bike;
      e.clockSteps = s.clockSteps;
      e.run = s.id;
      entries_.push_back(e);
    }
    return json(known ? 200 : 202, board::encodeRunStatus(st));
  }
  if (r.method != "GET") return json(405, "{}");
  if (path.rfind(std::string(board::kRunsPath) + "/", 0) == 0) {
    const std::string id = path.substr(std::string(board::kRunsPath).size() + 1);
    for (const auto& s : runs_)
      if (s.id == id) {
        board::RunStatus st;
        st.id = id;
        st.state = board::RunState::Verified;
        for (const auto& e : ranked(s.level, s.bike))
          if (e.run == id) st.rank = e.rank;
        return json(200, board::encodeRunStatus(st));
      }
    return json(404, "{}");
  }
  // A missing or non-numeric value becomes 0, which for bike means all bikes.
  const int level = q.count("level") ? std::atoi(q.at("level").c_str()) : 0;
  const int bike = q.count("bike") ? std::atoi(q.at("bike").c_str()) : 0;
  if (path == board::kBoardPath) {
    board::Board b;
    b.level = level;
    b.bike = bike;
    b.top = ranked(level, bike);
    // b.top is sorted by time, so the first entry owned by this install is its fastest.
    if (q.count("install"))
      for (const auto& e : b.top)
        if (auto it = installOf_.find(e.run); it != installOf_.end() && it->second == q.at("install")) {
          b.own = e;
          break;
        }
    return json(200, board::encodeBoard(b));
  }
  if (path == board::kRecordsPath) {
    std::vector<board::Entry> records;
    // One record per level over all bikes; levels without entries are left out, so the list can be
    // shorter than kLevels.
    for (int l = 1; l <= board::kLevels; ++l)
      if (const auto all = ranked(l, 0); !all.empty()) records.push_back(all.front());
    return json(200, board::encodeRecords(records));
  }
  if (path == board::kGhostPath) {
    const auto top = ranked(level, bike);
    if (top.empty() || ghost_.empty()) return json(404, "{}");
    board::Ghost g;
    g.entry = top.front();
    g.track = ghost_;
    return json(200, board::encodeGhost(g));
  }
  return json(404, "{}");
}

}  // namespace tc::test
