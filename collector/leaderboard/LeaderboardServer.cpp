/*
 * Serves the leaderboard over HTTP: it takes signed runs, reports their state and answers boards,
 * records and ghosts. A submission passes the address limit, the signature, decoding and the
 * install limit before it is stored; a run without an immediate reason for rejection then wakes
 * the verifier pool. Reads pass admitRead() and mostly come from the cache, which verdictStored()
 * must clear after a verified run so that the new order shows at once. Exceptions thrown in a
 * handler end as a 503 with Retry-After.
 */
#include "collector/leaderboard/LeaderboardServer.h"

#include <nlohmann/json.hpp>

#include "platform/wire/AnalyticsWire.h"

namespace tc::collector::leaderboard {
namespace wire = sdk::wire;
namespace {

// Uses the wall clock, since the receipt time is stored with the run and breaks ties in ranking; a
// steady clock's values would mean nothing after a restart.
std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

/// An integer query parameter within lo..hi; nothing when missing or not one.
std::optional<int> intParam(const httplib::Request& req, const char* key, int lo, int hi) {
  if (!req.has_param(key)) return std::nullopt;
  const std::string v = req.get_param_value(key);
  // Digits only and at most three of them, so stoi() can neither throw nor overflow. "-1", "+5"
  // and "0020" are refused, while "007" is read as 7.
  if (v.empty() || v.size() > 3 || v.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int n = std::stoi(v);
  if (n < lo || n > hi) return std::nullopt;
  return n;
}

}  // namespace

LeaderboardServer::LeaderboardServer(RunStore& store, KeyRing keys, const Verifiers& verifiers,
                                     VerifierPool& pool, ServerLimits limits)
    : HttpListener(static_cast<std::size_t>(limits.threads), board::kMaxRunBodyBytes),
      store_(store),
      keys_(std::move(keys)),
      verifiers_(verifiers),
      pool_(pool),
      limits_(limits),
      cache_(store, limits.cacheTtl),
      perInstall_(limits.runsPerInstall, limits.window),
      perAddress_(limits.requestsPerAddress, limits.window) {
  // The routes and handlers below capture `this`, so the server object must stay in place while it
  // listens.
  http_.set_keep_alive_timeout(2);
  refuseBadDeclaredLengths(
      [this](httplib::Response& res, int status, const std::string& why) { refuse(res, status, why); });
  http_.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
    try {
      // The count is ignored; the call only shows whether the store answers.
      store_.pendingJobs();
      res.set_content(R"({"status":"ok"})", "application/json");
    } catch (const std::exception&) {
      res.status = 503;
      res.set_content(R"({"status":"unavailable"})", "application/json");
    }
  });
  http_.Post(board::kRunsPath, [this](const httplib::Request& q, httplib::Response& r) { submit(q, r); });
  // The group takes one path segment without a slash, which runStatus() reads as matches[1].
  http_.Get(std::string(board::kRunsPath) + "/([^/]+)",
            [this](const httplib::Request& q, httplib::Response& r) { runStatus(q, r); });
  http_.Get(board::kBoardPath, [this](const httplib::Request& q, httplib::Response& r) { board(q, r); });
  http_.Get(board::kRecordsPath, [this](const httplib::Request& q, httplib::Response& r) { records(q, r); });
  http_.Get(board::kGhostPath, [this](const httplib::Request& q, httplib::Response& r) { ghost(q, r); });
  // A store failure in any handler: nothing was answered yet.
  http_.set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    // The exception's text goes only to the log through `detail`; the client sees just "store
    // failed".
    std::string what = "unknown";
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    res.set_header("Retry-After", std::to_string(limits_.storeRetryAfterSeconds));
    refuse(res, 503, "store failed", what);
  });
}

LeaderboardServer::~LeaderboardServer() {
  // Stops in the destructor's body, while the cache, limits and keys that the handlers use still
  // exist.
  stop();
}

// Counts the refusal, answers with `why` as JSON and logs it; `detail` reaches the log but not the
// client.
void LeaderboardServer::refuse(httplib::Response& res, int status, const std::string& why,
                               const std::string& detail) {
  ++refused_;
  res.status = status;
  // With the replace handler, invalid UTF-8 in the message becomes a replacement character; by
  // default dump() would throw.
  res.set_content(
      nlohmann::json{{"error", why}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
      "application/json");
  if (log_) log_("refused (" + std::to_string(status) + "): " + why + (detail.empty() ? "" : ": " + detail));
}

// The rank is worked out for each answer because other installs' runs can change it; a run that is
// not verified goes out without a new rank.
void LeaderboardServer::answerStatus(httplib::Response& res, int status, const StoredStatus& s) {
  board::RunStatus out = s.status;
  if (out.state == board::RunState::Verified) out.rank = cache_.rankOf(s);
  res.status = status;
  res.set_content(board::encodeRunStatus(out), "application/json");
}

// The order of the checks matters: the cheap ones come first, and nothing is written to the store
// until the signature has matched.
void LeaderboardServer::submit(const httplib::Request& req, httplib::Response& res) {
  // take() gives 0 to admit the request, otherwise the seconds to wait. Submissions and reads draw
  // on the same allowance per address.
  if (const int wait = perAddress_.take(req.remote_addr)) {
    res.set_header("Retry-After", std::to_string(wait));
    return refuse(res, 429, "too many requests from this address");
  }
  if (req.body.size() > board::kMaxRunBodyBytes) return refuse(res, 413, "body over the limit");
  // Nothing of an unsigned body is looked at.
  const std::string gameKey = req.get_header_value(wire::kGameKeyHeader);
  const std::string* secret = keys_.secretFor(gameKey);
  if (!secret) return refuse(res, 401, gameKey.empty() ? "no game key" : "unknown game key");
  if (!req.has_header(wire::kSignatureHeader) ||
      !wire::signatureMatches(*secret, req.body, req.get_header_value(wire::kSignatureHeader)))
    return refuse(res, 401, "bad signature");

  IncomingRun in;
  in.gameKey = gameKey;
  in.address = req.remote_addr;
  in.receivedMs = nowMs();
  std::string problem;
  if (!board::decodeSubmission(req.body, in.run, problem)) {
    // The id and install hold whatever decoding had filled in before it failed, so they may be
    // empty.
    Refusal r{gameKey, in.address, in.run.id, in.run.installId, "malformed", problem, in.receivedMs};
    // The reason stays "malformed" unless the problem text begins with one of these codes followed
    // by a colon.
    for (const char* code : {board::reason::kBadName, board::reason::kOutOfRange})
      if (problem.rfind(std::string(code) + ":", 0) == 0) r.reason = code;
    store_.refuse(r);
    return refuse(res, 400, problem);
  }
  // This limit has to wait until here because the install id comes from the decoded body;
  // malformed bodies therefore do not use it up.
  if (const int wait = perInstall_.take(in.run.installId)) {
    res.set_header("Retry-After", std::to_string(wait));
    return refuse(res, 429, "too many runs from this install");
  }
  // What can be told without riding the run: who could ride it, and on what content.
  const auto hash = replayContentHash(in.run.replay);
  // Only the first reason that applies is kept: unreadable replay, then content, then version.
  // Such a run is still submitted to the store, so its sender gets a status and not an error.
  if (!hash) {
    in.rejectReason = board::reason::kDamaged;
    in.rejectDetail = "not a replay file";
  } else if (!verifiers_.content.count(*hash)) {
    in.rejectReason = board::reason::kOtherContent;
    in.rejectDetail = "content not served";
  } else if (!verifiers_.byVersion.count(in.run.buildVersion)) {
    in.rejectReason = board::reason::kOtherVersion;
    in.rejectDetail = "no verifier for this version";
  }
  StoredStatus s;
  // Sending the same run again is harmless: a known one gets 200 with its present state, and only
  // a new one counts as taken.
  switch (store_.submit(in, s)) {
    case RunStore::Taken::New:
      ++taken_;
      // A run rejected above needs no verification, so the pool is left asleep.
      if (in.rejectReason.empty()) pool_.wake();
      if (log_ && !in.rejectReason.empty()) log_("run " + in.run.id + ": rejected (" + in.rejectReason + ")");
      return answerStatus(res, 202, s);
    case RunStore::Taken::Known:
      return answerStatus(res, 200, s);
    case RunStore::Taken::IdOfAnotherInstall:
      return refuse(res, 400, "\"id\" is taken by another install's run");
  }
}

void LeaderboardServer::runStatus(const httplib::Request& req, httplib::Response& res) {
  if (!admitRead(req, res)) return;
  const std::string id = req.matches[1];
  const auto s = store_.status(id);
  if (!s) return refuse(res, 404, "no such run");
  answerStatus(res, 200, *s);
}

// Reads need a known game key but no signature. On false the refusal is already written to `res`,
// so the caller must return without answering.
bool LeaderboardServer::admitRead(const httplib::Request& req, httplib::Response& res) {
  if (const int wait = perAddress_.take(req.remote_addr)) {
    res.set_header("Retry-After", std::to_string(wait));
    refuse(res, 429, "too many requests from this address");
    return false;
  }
  const std::string gameKey = req.get_header_value(wire::kGameKeyHeader);
  if (!keys_.secretFor(gameKey)) {
    refuse(res, 401, gameKey.empty() ? "no game key" : "unknown game key");
    return false;
  }
  return true;
}

// Ranks come from the position in the ordered list, index 0 being rank 1. With `install` given,
// that install's best is added as `own` even when it lies below the top entries.
void LeaderboardServer::board(const httplib::Request& req, httplib::Response& res) {
  if (!admitRead(req, res)) return;
  const auto level = intParam(req, "level", 1, board::kLevels),
             bike = intParam(req, "bike", 1, board::kBikes);
  if (!level || !bike) return refuse(res, 400, "level must be 1 to 20 and bike 1 to 9");
  const auto ordered = cache_.board(*level, *bike);
  board::Board out;
  out.level = *level;
  out.bike = *bike;
  for (std::size_t i = 0; i < ordered->bests.size() && i < board::kTopCount; ++i) {
    out.top.push_back(ordered->bests[i].entry);
    out.top.back().rank = static_cast<int>(i + 1);
  }
  if (req.has_param("install")) {
    const auto it = ordered->byInstall.find(req.get_param_value("install"));
    // An install with no run on this board is no error; `own` just stays unset.
    if (it != ordered->byInstall.end()) {
      out.own = ordered->bests[it->second].entry;
      out.own->rank = static_cast<int>(it->second + 1);
    }
  }
  res.set_content(board::encodeBoard(out), "application/json");
}

void LeaderboardServer::records(const httplib::Request& req, httplib::Response& res) {
  if (!admitRead(req, res)) return;
  res.set_content(board::encodeRecords(*cache_.records()), "application/json");
}

void LeaderboardServer::ghost(const httplib::Request& req, httplib::Response& res) {
  if (!admitRead(req, res)) return;
  const auto level = intParam(req, "level", 1, board::kLevels),
             bike = intParam(req, "bike", 1, board::kBikes);
  if (!level || !bike) return refuse(res, 400, "level must be 1 to 20 and bike 1 to 9");
  // The shared pointer keeps this snapshot alive even if the cache drops the board meanwhile.
  const auto ordered = cache_.board(*level, *bike);
  if (ordered->bests.empty()) return refuse(res, 404, "no record on this board");
  board::Ghost g;
  g.entry = ordered->bests.front().entry;
  g.entry.rank = 1;
  // The board and its ghost are read separately, so a record can exist whose ghost is not found;
  // that gets its own 404.
  const auto track = cache_.ghost(g.entry.run);
  if (!track) return refuse(res, 404, "the record has no ghost");
  g.track = *track;
  res.set_content(board::encodeGhost(g), "application/json");
}

void LeaderboardServer::verdictStored(const Job& job, const Verdict& v) {
  // Only a verified run can change a board, so a rejection leaves the cached one in use.
  if (v.verified) cache_.invalidate(job.level, job.bike);
}

}  // namespace tc::collector::leaderboard
