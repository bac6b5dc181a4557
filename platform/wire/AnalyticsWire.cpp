/*
 * Builds and checks the JSON bodies of analytics uploads, signs them, and computes and checks the
 * acknowledgement of a batch. On the sending side encodeEvent makes one object, encodeBatch joins
 * encoded ones and batchBytes predicts the length. decodeBatch goes the other way: it parses the
 * body and passes the array's elements to readEvent, which leaves the category's own fields to
 * readCategory. acceptableEvent runs that same decoder on a batch of one, so both sides judge an
 * event alike. The readers return false with a problem text, and the first failure ends the work.
 */
#include "platform/wire/AnalyticsWire.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include "platform/wire/HmacSha256.h"

namespace tc::sdk::wire {
namespace {

using nlohmann::json;

/// Thrown from the parser's callback to stop at the first value nested inside an event's field.
struct TooDeep {};

std::string quoted(const char* key) {
  return std::string("\"") + key + "\"";
}

/// Reads `key` of `obj` into `out`; a problem text when it is missing or of another type.
bool readString(const json& obj, const char* key, std::string& out, std::string& problem,
                std::size_t maxBytes = 0) {
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) {
    problem = quoted(key) + (it == obj.end() ? " is missing" : " is not a string");
    return false;
  }
  out = it->get<std::string>();
  // A maxBytes of 0 turns the length check off, so an empty string passes too. `out` is already
  // overwritten when this fails.
  if (maxBytes && (out.empty() || out.size() > maxBytes)) {
    problem = quoted(key) + " must be 1 to " + std::to_string(maxBytes) + " bytes long";
    return false;
  }
  return true;
}

// Takes JSON integers only: 5 passes, while 5.0 and "5" do not.
bool readInteger(const json& obj, const char* key, std::int64_t& out, std::string& problem) {
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_number_integer()) {
    problem = quoted(key) + (it == obj.end() ? " is missing" : " is not an integer");
    return false;
  }
  // The parser stores non-negative literals as unsigned, so 9223372036854775808 gets this far;
  // without the check the conversion below would make it negative.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    problem = quoted(key) + " is out of range";
    return false;
  }
  out = it->get<std::int64_t>();
  return true;
}

/// An optional text field: absent leaves `out` empty; present, it must be a string of at most
/// `maxBytes` bytes (and not empty when `maxBytes` is given).
bool readOptional(const json& obj, const char* key, std::string& out, std::string& problem,
                  std::size_t maxBytes) {
  if (!obj.contains(key)) return true;
  return readString(obj, key, out, problem, maxBytes);
}

bool readCategory(const json& obj, Event& e, std::string& problem);

// Reads the common fields first, because readCategory chooses by e.category. The || chain stops at
// the first failing reader, so `problem` describes that field and `e` may be left partly filled.
bool readEvent(const json& obj, Event& e, std::string& problem) {
  if (!obj.is_object()) {
    problem = "not an object";
    return false;
  }
  if (!readString(obj, "id", e.id, problem, kMaxIdBytes) ||
      !readString(obj, "session_id", e.sessionId, problem, kMaxIdBytes) ||
      !readString(obj, "category", e.category, problem) ||
      !readInteger(obj, "client_ts", e.clientTs, problem) ||
      !readOptional(obj, "install_id", e.installId, problem, kMaxIdBytes) ||
      !readOptional(obj, "build_version", e.buildVersion, problem, kMaxIdBytes) ||
      !readOptional(obj, "platform", e.platform, problem, kMaxIdBytes))
    return false;
  return readCategory(obj, e, problem);
}

// encodeEvent has the matching chain of branches, so a new category or required field has to be
// added to both, or what is written there is refused here.
bool readCategory(const json& obj, Event& e, std::string& problem) {
  if (e.category == "design") return readString(obj, "event_id", e.eventId, problem);
  if (e.category == "progression") {
    std::int64_t score = 0;
    if (!readString(obj, "status", e.status, problem) ||
        !readString(obj, "progression1", e.progression1, problem) ||
        !readString(obj, "progression2", e.progression2, problem) ||
        !readInteger(obj, "score", score, problem))
      return false;
    if (e.status != "start" && e.status != "complete" && e.status != "fail") {
      problem = "\"status\" must be start, complete or fail";
      return false;
    }
    e.score = score;
    return readOptional(obj, "reason", e.reason, problem, kMaxIdBytes);
  }
  if (e.category == "ad") {
    return readString(obj, "action", e.action, problem) && readString(obj, "ad_type", e.adType, problem) &&
           readString(obj, "ad_sdk_name", e.adSdkName, problem) &&
           readString(obj, "placement", e.placement, problem);
  }
  if (e.category == "session_end") {
    std::int64_t length = 0;
    if (!readInteger(obj, "length", length, problem)) return false;
    e.length = length;
    return true;
  }
  if (e.category == "session_start") return true;
  if (e.category == "error") {
    return readString(obj, "kind", e.kind, problem, kMaxIdBytes) &&
           readOptional(obj, "detail", e.detail, problem, kMaxIdBytes);
  }
  // The category comes from the body, so dump() quotes it and escapes control characters; the
  // replace handler substitutes bad UTF-8 instead of throwing.
  problem = "unknown \"category\" " + json(e.category).dump(-1, ' ', false, json::error_handler_t::replace);
  return false;
}

}  // namespace

// Hashes the joined ids and writes each byte as two hex digits, high half first, so 32 bytes
// become 64 characters. The newlines keep the lists {ab, c} and {a, bc} apart.
std::string ackDigest(const std::vector<std::string>& ids) {
  std::string joined;
  for (const std::string& id : ids) joined.append(id).push_back('\n');
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(joined.data(), joined.size(), md, &n, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out.push_back(hex[md[i] >> 4]);
    out.push_back(hex[md[i] & 15]);
  }
  return out;
}

// With exceptions off, a cut or non-JSON body parses to a discarded value, which is not an object
// and so answers false.
bool answerAcknowledges(std::string_view answerBody, std::string_view ack) {
  const json j = json::parse(answerBody, nullptr, false);
  if (!j.is_object()) return false;
  const auto it = j.find("ack");
  return it != j.end() && it->is_string() && it->get<std::string>() == ack;
}

bool acceptableEvent(std::string_view encodedEvent, std::string& problem) {
  // An event of 262142 bytes plus the two brackets just reaches the limit of 262144.
  if (batchBytes(1, encodedEvent.size()) > kMaxBodyBytes) {
    problem = "the event is larger than an upload may be";
    return false;
  }
  std::string body = "[";
  body.append(encodedEvent).push_back(']');
  const DecodedBatch decoded = decodeBatch(body);
  problem = decoded.problem;
  return decoded.error == DecodeError::None;
}

std::string sign(std::string_view secretKey, std::string_view body) {
  return hmacSha256Base64(secretKey, body);
}

// The sizes are compared first because CRYPTO_memcmp reads expected.size() bytes from both
// buffers.
bool signatureMatches(std::string_view secretKey, std::string_view body, std::string_view signature) {
  const std::string expected = sign(secretKey, body);
  // The length of a signature is public (always 44 characters); its bytes are compared in
  // constant time, so the answer's timing tells nothing about how much of a guess was right.
  return signature.size() == expected.size() &&
         CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) == 0;
}

// Keys come out sorted because json's default object is a std::map. dump() throws json::type_error
// if a string is not UTF-8.
std::string encodeEvent(const Event& e) {
  json j = {{"id", e.id}, {"session_id", e.sessionId}, {"category", e.category}, {"client_ts", e.clientTs}};
  // Empty optional fields are left out, since readOptional refuses a key that is present with an
  // empty string.
  if (!e.installId.empty()) j["install_id"] = e.installId;
  if (!e.buildVersion.empty()) j["build_version"] = e.buildVersion;
  if (!e.platform.empty()) j["platform"] = e.platform;
  if (e.category == "design") {
    j["event_id"] = e.eventId;
  } else if (e.category == "progression") {
    j["status"] = e.status;
    j["progression1"] = e.progression1;
    j["progression2"] = e.progression2;
    // readCategory requires this field, so an unset score is sent as 0 rather than dropped; the
    // same goes for length below.
    j["score"] = e.score.value_or(0);
    if (!e.reason.empty()) j["reason"] = e.reason;
  } else if (e.category == "ad") {
    j["action"] = e.action;
    j["ad_type"] = e.adType;
    j["ad_sdk_name"] = e.adSdkName;
    j["placement"] = e.placement;
  } else if (e.category == "session_end") {
    j["length"] = e.length.value_or(0);
  } else if (e.category == "error") {
    j["kind"] = e.kind;
    if (!e.detail.empty()) j["detail"] = e.detail;
  }
  return j.dump();
}

// Joins the texts unchecked; an empty list gives "[]", which decodeBatch refuses.
std::string encodeBatch(const std::vector<std::string_view>& encodedEvents) {
  std::string body = "[";
  for (std::size_t i = 0; i < encodedEvents.size(); ++i) {
    if (i > 0) body += ',';
    body += encodedEvents[i];
  }
  body += ']';
  return body;
}

// Adds two brackets and the commas between events: 3 events of 300 bytes in total make 300 + 2 + 2
// = 304.
std::size_t batchBytes(std::size_t events, std::size_t encodedBytes) {
  return encodedBytes + 2 + (events > 1 ? events - 1 : 0);
}

DecodedBatch decodeBatch(std::string_view body) {
  DecodedBatch out;
  // Drops the events decoded so far, so a refused batch never comes back half filled.
  auto refuse = [&](DecodeError error, std::string problem) {
    out.events.clear();
    out.error = error;
    out.problem = std::move(problem);
    return out;
  };
  if (body.size() > kMaxBodyBytes)
    return refuse(DecodeError::TooLarge,
                  "the body is larger than " + std::to_string(kMaxBodyBytes) + " bytes");
  json doc;
  try {
    // Depth 0 is the batch, 1 an event, 2 its fields: an array or object there is refused at once.
    doc = json::parse(body, [](int depth, json::parse_event_t ev, json&) {
      // Throwing ends the parse at once, whereas returning false would only discard this value and
      // read on. In [{"id":[1]}] the inner array starts at depth 2.
      if (depth >= 2 && (ev == json::parse_event_t::object_start || ev == json::parse_event_t::array_start))
        throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    return refuse(DecodeError::Malformed, "an event field holds an array or object");
  } catch (const json::parse_error& e) {
    // The parser's own text quotes the bytes it read last; only the position is kept.
    return refuse(DecodeError::Malformed, "not valid JSON (or not UTF-8) at byte " + std::to_string(e.byte));
  } catch (const json::exception&) {
    // Catches what is not a parse_error, such as the out_of_range thrown for 1e999. parse_error
    // derives from this type, so its handler must stand first.
    return refuse(DecodeError::Malformed, "not valid JSON");
  }
  if (!doc.is_array()) return refuse(DecodeError::Malformed, "the body is not a JSON array");
  if (doc.empty()) return refuse(DecodeError::Malformed, "the batch holds no events");
  if (doc.size() > kMaxBatchEvents)
    return refuse(DecodeError::TooLarge, "the batch holds " + std::to_string(doc.size()) +
                                             " events, more than " + std::to_string(kMaxBatchEvents));
  out.events.reserve(doc.size());
  for (std::size_t i = 0; i < doc.size(); ++i) {
    DecodedEvent d;
    std::string problem;
    if (!readEvent(doc[i], d.event, problem))
      return refuse(DecodeError::Malformed, "event " + std::to_string(i + 1) + ": " + problem);
    // Dumped from the parsed object, not from d.event, so fields that Event does not have survive.
    d.json = doc[i].dump();
    out.events.push_back(std::move(d));
  }
  return out;
}

}  // namespace tc::sdk::wire
