/*
 * Tests the text format of the settings: encoding and decoding, the checksum, the reason given for
 * each kind of malformed input, and robustness against damage. Two helpers wrap decode for the
 * expected success and the expected failure, and withHeader builds files with a matching size and
 * checksum. The damage tests start from an encoded file and cut, flip or edit its bytes.
 */
#include "platform/store/SettingsFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace tc {
namespace {

using Values = std::map<std::string, int>;

Values decodeOk(const std::string& bytes) {
  Values out;
  std::string error;
  EXPECT_TRUE(SettingsFormat::decode(bytes, out, error)) << error;
  return out;
}

std::string decodeError(const std::string& bytes) {
  // Starts with a stale entry, so a decode that fails without clearing its output is caught.
  Values out{{"stale", 1}};
  std::string error;
  EXPECT_FALSE(SettingsFormat::decode(bytes, out, error));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(error.empty());
  return error;
}

// The keys cover the separator, the escape character, text that already looks like an escape,
// control characters and bytes that are not valid UTF-8. The explicit length 10 keeps the NUL
// inside its key.
TEST(SettingsFormat, RoundTripsAwkwardKeysAndExtremeValues) {
  const Values values = {
      {"", 7},
      {"unlockedLevels", 12},
      {"a=b", -1},
      {"100%", INT_MIN},
      {"%41", INT_MAX},
      {"with space\tand tab", 0},
      {"line\nbreak\r", 3},
      {std::string("nul\0inside", 10), 4},
      {"\xC3\xA9t\xC3\xA9", 5},
      {"\xFF\x80", 6},
  };
  const std::string bytes = SettingsFormat::encode(values);
  EXPECT_EQ(decodeOk(bytes), values);
  // One header line plus one line per key: escaping leaves no raw newline inside a key.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), static_cast<long>(values.size()) + 1);
  // Encoding the decoded values must give back the same bytes, so one set of values has one form.
  EXPECT_EQ(SettingsFormat::encode(decodeOk(bytes)), bytes);
}

TEST(SettingsFormat, EmptyStoreIsAValidFile) {
  EXPECT_TRUE(decodeOk(SettingsFormat::encode({})).empty());
}

TEST(SettingsFormat, Crc32MatchesTheStandardCheckValue) {
  // This is the published CRC-32 result for the nine digits.
  EXPECT_EQ(SettingsFormat::crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(SettingsFormat::crc32(""), 0u);
}

/// Builds a file whose header is right for `body`, so body rules are tested past the checksum.
std::string withHeader(const std::string& body) {
  // Eight hexadecimal digits and the terminating NUL.
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", SettingsFormat::crc32(body));
  // For the body "a=1\n" the size field is 4, counting the newline. The header's own bytes are
  // outside both size and checksum.
  return "TCSETTINGS 1 " + std::to_string(body.size()) + " " + crc + "\n" + body;
}

TEST(SettingsFormat, RejectsMalformedFilesWithAReason) {
  const std::string good = SettingsFormat::encode({{"car1", 1}, {"rateUs", 0}});
  struct Case {
    std::string name, bytes, reason;
  };
  const Case cases[] = {
      {"empty", "", "empty"},
      {"garbage", "\x89PNG\r\n\x1a\n binary stuff", "bad header"},
      {"no newline at all", "TCSETTINGS 1 0 00000000", "bad header"},
      {"header only, cut", good.substr(0, 10), "bad header"},
      {"truncated body", good.substr(0, good.size() - 3), "truncated"},
      {"appended bytes", good + "x=1\n", "unexpected bytes"},
      {"newer version", "TCSETTINGS 2 0 00000000\n", "unsupported version"},
      {"uppercase checksum", withHeader("").substr(0, 15) + "ABCDEF00\n", "checksum"},
      {"checksum mismatch", "TCSETTINGS 1 4 00000000\na=1\n", "checksum mismatch"},
      {"no equals", withHeader("abc\n"), "line 2: no '='"},
      {"unterminated", withHeader("a=1\nb=2"), "line 3: unterminated"},
      {"raw space in key", withHeader("a b=1\n"), "bad key"},
      {"short escape", withHeader("a%4=1\n"), "bad key"},
      {"bad escape", withHeader("a%zz=1\n"), "bad key"},
      {"escape at end", withHeader("a%=1\n"), "bad key"},
      {"value too large", withHeader("a=2147483648\n"), "bad value"},
      {"value too small", withHeader("a=-2147483649\n"), "bad value"},
      {"plus sign", withHeader("a=+1\n"), "bad value"},
      {"empty value", withHeader("a=\n"), "bad value"},
      {"value with space", withHeader("a= 1\n"), "bad value"},
      {"fraction", withHeader("a=1.5\n"), "bad value"},
      {"duplicate key", withHeader("a=1\n%61=2\n"), "duplicate key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(decodeError(c.bytes).find(c.reason), std::string::npos) << decodeError(c.bytes);
  }
}

TEST(SettingsFormat, DetectsEveryTruncationAndEverySingleBitFlip) {
  const std::string good = SettingsFormat::encode({{"unlockedLevels", 20}, {"car3", 1}, {"a b", -5}});
  // Stops one short of the full size, since the whole file is valid.
  for (std::size_t n = 0; n < good.size(); ++n) {
    Values out;
    std::string error;
    EXPECT_FALSE(SettingsFormat::decode(good.substr(0, n), out, error)) << "cut at " << n;
  }
  // The header is flipped as well as the body. Flipping bit 5 turns a checksum digit "a" into "A",
  // so a decoder that accepted upper-case digits would miss that damage.
  for (std::size_t i = 0; i < good.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string damaged = good;
      damaged[i] = static_cast<char>(damaged[i] ^ (1 << bit));
      Values out;
      std::string error;
      EXPECT_FALSE(SettingsFormat::decode(damaged, out, error)) << "byte " << i << " bit " << bit;
    }
  }
}

TEST(SettingsFormat, SurvivesRandomAndMutatedInput) {
  // The fixed seed repeats the same edits on each run, so a failure can be reproduced.
  std::mt19937 rng(1234);
  const std::string seed = SettingsFormat::encode({{"k", 1}, {"key two", -2}});
  for (int round = 0; round < 5000; ++round) {
    std::string bytes = seed;
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      // An empty string would mean a remainder by zero; position 0 is still valid for the
      // insertion below.
      const std::size_t at = bytes.empty() ? 0 : rng() % bytes.size();
      switch (rng() % 4) {
        case 0:
          if (!bytes.empty()) bytes[at] = static_cast<char>(rng());
          break;
        case 1:
          bytes.insert(at, 1, static_cast<char>(rng()));
          break;
        case 2:
          // Erasing past the end is cut off at the end, so the count needs no check.
          if (!bytes.empty()) bytes.erase(at, 1 + rng() % 4);
          break;
        default:
          // The new length runs from 0 to one more than the present size, and growth adds a NUL
          // byte.
          bytes.resize(rng() % (bytes.size() + 2));
      }
    }
    Values out;
    std::string error;
    // Success is allowed, because an edit may write the byte that was there already. What counts
    // is that decode returns and leaves nothing behind on failure.
    if (!SettingsFormat::decode(bytes, out, error)) {
      EXPECT_TRUE(out.empty());
    }
  }
}

}  // namespace
}  // namespace tc
