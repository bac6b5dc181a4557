#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The analytics upload as it travels between the game's uploader and the collector; both sides
/// use these definitions and nothing else.
///
/// A batch is one HTTP POST to the configured endpoint (the collector serves kCollectPath):
///   Content-Type: application/json
///   X-Game-Key: <game key>
///   Authorization: <signature>   base64 (standard, padded) of HMAC-SHA256(secret key, body)
/// The body is a JSON array of 1 to kMaxBatchEvents event objects, at most kMaxBodyBytes long.
/// Every event has "id" (unique per game key; the collector stores it once), "session_id",
/// "category" and "client_ts" (Unix seconds), and the fields of its category:
///   design        "event_id"
///   progression   "status" ("start", "complete", "fail"), "progression1", "progression2", "score";
///                 optional "reason" (a failure's code: "crashed", "time_up", "finished_4", ...)
///   ad            "action", "ad_type", "ad_sdk_name", "placement"
///   session_start (no fields of its own)
///   session_end   "length" (seconds)
///   error         "kind" ("ad_load_failed", "upload_failed", "promo_download_failed",
///                 "settings_damaged", ...); optional "detail" (a short code, never an address)
/// Optional on every event, 1 to kMaxIdBytes bytes each: "install_id" (an anonymous id the game
/// keeps in its data folder), "build_version" and "platform".
/// Fields a reader does not know are kept, not refused. A 2xx answer means the whole batch is
/// stored, and its body says so for this batch: {"events":N,"new":K,"ack":"<ackDigest of the
/// batch's ids>"}; an uploader counts nothing delivered without the whole body and a matching ack
/// (a cut, stale or foreign 2xx). 429 and 503 may carry Retry-After.
namespace tc::sdk::wire {

inline constexpr char kCollectPath[] = "/collect";
inline constexpr char kContentType[] = "application/json";
inline constexpr char kGameKeyHeader[] = "X-Game-Key";
inline constexpr char kSignatureHeader[] = "Authorization";
inline constexpr std::size_t kMaxBatchEvents = 50;
inline constexpr std::size_t kMaxBodyBytes = 256 * 1024;
/// Longest event id, session id and game key accepted, in bytes.
inline constexpr std::size_t kMaxIdBytes = 128;

/// One event in its wire form. Fields not of the event's category stay empty.
struct Event {
  std::string id, sessionId, category;
  std::int64_t clientTs = 0;
  std::string eventId;                             // design
  std::string status, progression1, progression2;  // progression
  std::optional<std::int64_t> score;
  std::string action, adType, adSdkName, placement;  // ad
  std::optional<std::int64_t> length;                // session_end
  std::string reason;                                // progression fail (optional)
  std::string kind, detail;                          // error
  std::string installId, buildVersion, platform;     // any category (optional)
};

/// The signature of `body` under `secretKey` (the Authorization header's value).
std::string sign(std::string_view secretKey, std::string_view body);
/// Whether `signature` is the signature of `body`, compared in constant time.
bool signatureMatches(std::string_view secretKey, std::string_view body, std::string_view signature);

/// The acknowledgement of a batch: lowercase hex SHA-256 of its event ids in batch order, each
/// followed by "\n".
std::string ackDigest(const std::vector<std::string>& ids);
/// Whether an answer body acknowledges the batch whose ackDigest is `ack`.
bool answerAcknowledges(std::string_view answerBody, std::string_view ack);

/// Whether one encoded event (a queue line) is one the collector accepts in a batch of its own:
/// the shape above and the body limit. `problem` names what is wrong.
bool acceptableEvent(std::string_view encodedEvent, std::string& problem);

/// The event's JSON object, keys in sorted order.
std::string encodeEvent(const Event& event);
/// The body of a batch of events already encoded: a JSON array of them.
std::string encodeBatch(const std::vector<std::string_view>& encodedEvents);
/// The body length of a batch of events of these encoded lengths.
std::size_t batchBytes(std::size_t events, std::size_t encodedBytes);

struct DecodedEvent {
  Event event;
  std::string json;  ///< the event object as sent (re-serialised, keys sorted)
};
/// Why a body was refused.
enum class DecodeError { None, Malformed, TooLarge };
struct DecodedBatch {
  std::vector<DecodedEvent> events;
  DecodeError error = DecodeError::None;
  std::string problem;  ///< names what is wrong, e.g. "event 3: \"score\" is not an integer"
};
/// Checks a body against the batch shape above. Nesting deeper than an event's fields is refused
/// while parsing, before the rest of the body is looked at.
DecodedBatch decodeBatch(std::string_view body);

}  // namespace tc::sdk::wire
