/*
 * Pins the analytics wire format from both ends: the exact bytes of encoded events and batches,
 * the signature over a body, and what the decoder accepts or refuses. Encoder tests start from an
 * Event struct with the common fields filled in, while decoder tests start from JSON text built by
 * a helper that can override or remove single fields. One check joins the two by decoding an
 * encoded event and expecting identical bytes.
 */
#include "platform/wire/AnalyticsWire.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tc::sdk::wire {
namespace {

// Fills only the fields shared by the categories. The caller sets the rest, and what it leaves
// alone must not show up in the encoded text.
Event base(const char* category) {
  Event e;
  e.id = "s1-7";
  e.sessionId = "s1";
  e.category = category;
  e.clientTs = 1766650000;
  return e;
}

// The exact bytes the uploader has always sent for each kind: a collector in the field parses
// these, so a change here is a change of the protocol.
TEST(AnalyticsWire, EncodesEveryCategoryInItsFixedForm) {
  // In the expected strings the keys stand in alphabetical order, whatever order the fields were
  // set in, and only fields of the event's own category appear.
  Event design = base("design");
  design.eventId = "GameExitted:MainMenu:1";
  EXPECT_EQ(encodeEvent(design),
            R"({"category":"design","client_ts":1766650000,"event_id":"GameExitted:MainMenu:1","id":"s1-7",)"
            R"("session_id":"s1"})");
  Event progression = base("progression");
  progression.status = "fail";
  progression.progression1 = "GamePlay";
  progression.progression2 = "Level";
  progression.score = 3;
  EXPECT_EQ(encodeEvent(progression),
            R"({"category":"progression","client_ts":1766650000,"id":"s1-7","progression1":"GamePlay",)"
            R"("progression2":"Level","score":3,"session_id":"s1","status":"fail"})");
  Event ad = base("ad");
  ad.action = "reward_received";
  ad.adType = "rewarded_video";
  ad.adSdkName = "GamePlay";
  ad.placement = "5";
  EXPECT_EQ(
      encodeEvent(ad),
      R"({"action":"reward_received","ad_sdk_name":"GamePlay","ad_type":"rewarded_video","category":"ad",)"
      R"("client_ts":1766650000,"id":"s1-7","placement":"5","session_id":"s1"})");
  Event end = base("session_end");
  end.length = 42;
  EXPECT_EQ(encodeEvent(end), R"({"category":"session_end","client_ts":1766650000,"id":"s1-7","length":42,)"
                              R"("session_id":"s1"})");
  // The batch is made from events that are already encoded: they are joined with commas inside
  // brackets, and their text stays as it was.
  EXPECT_EQ(encodeBatch({"{\"a\":1}", "{\"b\":2}"}), "[{\"a\":1},{\"b\":2}]");
  // The first argument is the number of events, the second the sum of their sizes. Two events of 7
  // bytes give 14, plus one comma and two brackets, so 17; a single one gives 7 + 2 = 9.
  EXPECT_EQ(batchBytes(2, 14), encodeBatch({"{\"a\":1}", "{\"b\":2}"}).size());
  EXPECT_EQ(batchBytes(1, 7), encodeBatch({"{\"a\":1}"}).size());
}

TEST(AnalyticsWire, SignatureIsCheckedWholly) {
  const std::string body = R"([{"id":"x"}])";
  const std::string good = sign("secret", body);
  // A widely published HMAC-SHA256 test vector, in base64. It ties sign to the standard algorithm,
  // which the checks below cannot do because they compare sign only with itself.
  EXPECT_EQ(sign("Jefe", "what do ya want for nothing?"), "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");
  EXPECT_TRUE(signatureMatches("secret", body, good));
  std::string lastWrong = good;
  // The last character is base64 padding, so this changes the one before it. The length stays the
  // same and the difference sits at the very end, where a comparison that stops early would miss
  // it.
  lastWrong[lastWrong.size() - 2] = lastWrong[lastWrong.size() - 2] == 'A' ? 'B' : 'A';
  // Besides the changed character: one character short, one too many, empty, signed with another
  // key, and signed over a body that has one more space.
  for (const std::string& wrong : {lastWrong, good.substr(0, good.size() - 1), good + "=", std::string(),
                                   sign("other", body), sign("secret", body + " ")}) {
    EXPECT_FALSE(signatureMatches("secret", body, wrong)) << wrong;
  }
}

// Builds one valid event as JSON text and then applies extra on top: a null value removes that
// key, any other value replaces or adds it. So {"id", nullptr} tests a missing id, not an id that
// is null.
std::string event(const nlohmann::json& extra, const char* category = "design") {
  nlohmann::json e = {{"id", "s-1"}, {"session_id", "s"}, {"category", category}, {"client_ts", 5}};
  // A design event is refused without this field, so the default has to carry it for the other
  // cases to fail only for their own reason.
  if (std::string(category) == "design") e["event_id"] = "a:b:1";
  for (const auto& [k, v] : extra.items()) {
    if (v.is_null())
      e.erase(k);
    else
      e[k] = v;
  }
  return e.dump();
}

TEST(AnalyticsWire, DecodesEveryCategoryAndKeepsUnknownFields) {
  const std::string body = "[" + event({{"future", true}}) + "," +
                           event({{"id", "s-2"},
                                  {"status", "complete"},
                                  {"progression1", "GamePlay"},
                                  {"progression2", "Level"},
                                  {"score", 20}},
                                 "progression") +
                           "," +
                           event({{"id", "s-3"},
                                  {"action", "failed_show"},
                                  {"ad_type", "rewarded_video"},
                                  {"ad_sdk_name", "net"},
                                  {"placement", "4"}},
                                 "ad") +
                           "," + event({{"id", "s-4"}, {"length", 61}}, "session_end") + "]";
  const DecodedBatch d = decodeBatch(body);
  ASSERT_EQ(d.error, DecodeError::None) << d.problem;
  ASSERT_EQ(d.events.size(), 4u);
  EXPECT_EQ(d.events[0].event.eventId, "a:b:1");
  // A field the decoder does not know is no error, and it stays in the event's json text.
  EXPECT_NE(d.events[0].json.find("\"future\":true"), std::string::npos);
  EXPECT_EQ(d.events[1].event.score, 20);
  EXPECT_EQ(d.events[1].event.status, "complete");
  EXPECT_EQ(d.events[2].event.adSdkName, "net");
  EXPECT_EQ(d.events[3].event.length, 61);
  // What the uploader encodes decodes to the same bytes.
  Event e = base("design");
  e.eventId = "x";
  const std::string encoded = encodeEvent(e);
  // The text must survive byte for byte, not just field by field.
  EXPECT_EQ(decodeBatch(encodeBatch({encoded})).events.at(0).json, encoded);
}

TEST(AnalyticsWire, RefusesWhatIsNotABatch) {
  std::string fiftyOne = "[";
  // Each of the 51 events is well formed and has its own id, so only their number can be the
  // reason for the refusal.
  for (int i = 0; i < 51; ++i) fiftyOne += (i ? "," : "") + event({{"id", "s-" + std::to_string(i)}});
  fiftyOne += "]";
  // Each body breaks one rule. The "too long" body is an empty array padded with spaces to
  // kMaxBodyBytes + 2 bytes; expecting TooLarge and not Malformed shows that the size limit wins
  // over the complaint about an empty batch.
  const struct {
    const char* what;
    std::string body;
    DecodeError error;
  } cases[] = {
      {"not JSON", "hello", DecodeError::Malformed},
      {"cut short", "[" + event({}).substr(0, 20), DecodeError::Malformed},
      {"an object", event({}), DecodeError::Malformed},
      {"empty", "[]", DecodeError::Malformed},
      {"not an event", "[1]", DecodeError::Malformed},
      {"no id", "[" + event({{"id", nullptr}}) + "]", DecodeError::Malformed},
      {"empty id", "[" + event({{"id", ""}}) + "]", DecodeError::Malformed},
      {"long id", "[" + event({{"id", std::string(kMaxIdBytes + 1, 'x')}}) + "]", DecodeError::Malformed},
      {"id a number", "[" + event({{"id", 7}}) + "]", DecodeError::Malformed},
      {"no client time", "[" + event({{"client_ts", nullptr}}) + "]", DecodeError::Malformed},
      {"client time a fraction", "[" + event({{"client_ts", 1.5}}) + "]", DecodeError::Malformed},
      {"unknown category", "[" + event({{"category", "purchase"}}) + "]", DecodeError::Malformed},
      {"design without its id", "[" + event({{"event_id", nullptr}}) + "]", DecodeError::Malformed},
      {"bad status",
       "[" +
           event({{"status", "won"}, {"progression1", "a"}, {"progression2", "b"}, {"score", 1}},
                 "progression") +
           "]",
       DecodeError::Malformed},
      {"score a string",
       "[" +
           event({{"status", "start"}, {"progression1", "a"}, {"progression2", "b"}, {"score", "1"}},
                 "progression") +
           "]",
       DecodeError::Malformed},
      {"score too large",
       "[" +
           event({{"status", "start"}, {"progression1", "a"}, {"progression2", "b"}, {"score", UINT64_MAX}},
                 "progression") +
           "]",
       DecodeError::Malformed},
      {"nested field", "[" + event({{"event_id", {{"x", 1}}}}) + "]", DecodeError::Malformed},
      {"deeply nested", std::string(100000, '[') + std::string(100000, ']'), DecodeError::Malformed},
      {"second event bad", "[" + event({}) + "," + event({{"session_id", false}}) + "]",
       DecodeError::Malformed},
      {"too many events", fiftyOne, DecodeError::TooLarge},
      {"too long", "[" + std::string(kMaxBodyBytes, ' ') + "]", DecodeError::TooLarge},
  };
  for (const auto& c : cases) {
    const DecodedBatch d = decodeBatch(c.body);
    EXPECT_EQ(d.error, c.error) << c.what;
    // A refusal hands out no events at all: in "second event bad" the valid first event must not
    // come through either.
    EXPECT_TRUE(d.events.empty()) << c.what;
    EXPECT_FALSE(d.problem.empty()) << c.what;
  }
}

}  // namespace
}  // namespace tc::sdk::wire
