/*
 * Turns the settings map into a header line plus key=value lines, and back again. Encoding builds
 * the body first, because the header carries its length and checksum. Decoding checks total size,
 * header, body length and checksum before it looks at single lines, so the line parser only sees a
 * body that matches its header. Helpers signal failure by returning false, and the public decode
 * empties the map when a line is rejected halfway.
 */
#include "platform/store/SettingsFormat.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

namespace tc {
namespace {

constexpr std::string_view kMagic = "TCSETTINGS ";

// Each entry is one byte value after eight CRC shifts, computed at compile time. For i = 128,
// seven shifts bring the set bit down to 1 and the eighth leaves the polynomial, so entry 128 is
// 0xEDB88320.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

// Writer and reader share this test, so a byte the writer leaves bare is one the reader accepts
// bare. '%' and '=' are excluded because they start an escape and end the key.
bool isPlainKeyByte(unsigned char c) {
  return c >= 0x21 && c <= 0x7e && c != '%' && c != '=';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendEscapedKey(std::string& out, std::string_view key) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : key) {
    const auto c = static_cast<unsigned char>(ch);
    if (isPlainKeyByte(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // `c` is unsigned, so bytes above 0x7F still index within 0..15. A space, 0x20, becomes %20.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
}

bool unescapeKey(std::string_view text, std::string& key) {
  key.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      // An escape needs two characters after the '%': "%4" fails because 0 + 2 >= 2, while "%41"
      // passes and gives 'A'.
      if (i + 2 >= text.size()) return false;
      const int hi = hexValue(text[i + 1]);
      const int lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      key.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (isPlainKeyByte(c)) {
      key.push_back(static_cast<char>(c));
    } else {
      return false;
    }
  }
  return true;
}

/// Whole-field decimal parse: no sign other than a leading '-', no spaces, no leftovers.
template <typename T>
bool parseNumber(std::string_view text, T& value) {
  if (text.empty() || text.front() == '+') return false;
  const char* end = text.data() + text.size();
  // Overflow shows in `ec` and leftovers in `ptr`: for an int, 2147483648 fails on the first and
  // "12x" on the second.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

/// Splits off the next space-terminated field of the header.
bool nextField(std::string_view& rest, std::string_view& field) {
  const auto space = rest.find(' ');
  if (space == std::string_view::npos) return false;
  field = rest.substr(0, space);
  rest.remove_prefix(space + 1);
  return true;
}

bool fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

bool decodeHeader(std::string_view header, std::size_t& bodyLength, std::uint32_t& crc, std::string& error) {
  if (header.substr(0, kMagic.size()) != kMagic) return fail(error, "not a settings file (bad header)");
  std::string_view rest = header.substr(kMagic.size());
  std::string_view versionText, lengthText;
  int version = 0;
  if (!nextField(rest, versionText) || !parseNumber(versionText, version)) {
    return fail(error, "bad header: no version");
  }
  if (version != SettingsFormat::kVersion) {
    return fail(error, "unsupported version " + std::string(versionText));
  }
  if (!nextField(rest, lengthText) || !parseNumber(lengthText, bodyLength)) {
    return fail(error, "bad header: no body length");
  }
  // No space follows the checksum, so it is whatever the two nextField calls left over. Eight
  // digits of four bits fill `crc` exactly.
  if (rest.size() != 8) return fail(error, "bad header: no checksum");
  crc = 0;
  for (char c : rest) {
    // Lowercase only, as written: one spelling per file keeps damage to the header detectable.
    if (c >= 'A' && c <= 'F') return fail(error, "bad header: no checksum");
    const int digit = hexValue(c);
    if (digit < 0) return fail(error, "bad header: no checksum");
    crc = crc << 4 | static_cast<std::uint32_t>(digit);
  }
  return true;
}

bool decodeBody(std::string_view body, std::map<std::string, int>& out, std::string& error) {
  std::size_t lineNumber = 1;  // the header is line 1
  std::string key;
  while (!body.empty()) {
    ++lineNumber;
    const auto where = "line " + std::to_string(lineNumber) + ": ";
    const auto newline = body.find('\n');
    if (newline == std::string_view::npos) return fail(error, where + "unterminated line");
    const std::string_view line = body.substr(0, newline);
    body.remove_prefix(newline + 1);
    // Keys are written with '=' escaped, so the first one ends the key. "a=1=2" leaves "1=2" as
    // the value, which parseNumber rejects.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return fail(error, where + "no '='");
    if (!unescapeKey(line.substr(0, equals), key)) return fail(error, where + "bad key");
    int value = 0;
    if (!parseNumber(line.substr(equals + 1), value)) return fail(error, where + "bad value");
    // Compares unescaped keys, so "A" and "%41" count as the same key.
    if (!out.emplace(key, value).second) return fail(error, where + "duplicate key");
  }
  return true;
}

}  // namespace

// Empty input leaves the start value untouched and the final XOR turns it into 0, so an empty map
// is stored with checksum 00000000.
unsigned SettingsFormat::crc32(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) c = kCrcTable[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string SettingsFormat::encode(const std::map<std::string, int>& values) {
  std::string body;
  for (const auto& [key, value] : values) {
    appendEscapedKey(body, key);
    body.push_back('=');
    body += std::to_string(value);
    body.push_back('\n');
  }
  char crcText[9] = {};
  const unsigned crc = crc32(body);
  static constexpr char kHex[] = "0123456789abcdef";
  // Takes the highest four bits first, with shifts 28, 24 and so on to 0, which keeps leading
  // zeros.
  for (int i = 0; i < 8; ++i) crcText[i] = kHex[(crc >> (28 - 4 * i)) & 0xFu];
  std::string file;
  file.reserve(body.size() + 48);
  file += kMagic;
  file += std::to_string(kVersion);
  file += ' ';
  file += std::to_string(body.size());
  file += ' ';
  file.append(crcText, 8);
  file += '\n';
  file += body;
  return file;
}

bool SettingsFormat::decode(std::string_view bytes, std::map<std::string, int>& out, std::string& error) {
  out.clear();
  error.clear();
  if (bytes.empty()) return fail(error, "empty file");
  if (bytes.size() > kMaxFileBytes) return fail(error, "file too large");
  const auto newline = bytes.find('\n');
  // The header text from encode is at most 42 characters, even with a 20-digit length, so this
  // bound never refuses its output.
  if (newline == std::string_view::npos || newline > 64)
    return fail(error, "not a settings file (bad header)");
  std::size_t bodyLength = 0;
  std::uint32_t crc = 0;
  if (!decodeHeader(bytes.substr(0, newline), bodyLength, crc, error)) return false;
  const std::string_view body = bytes.substr(newline + 1);
  if (body.size() < bodyLength) {
    return fail(error, "truncated: body has " + std::to_string(body.size()) + " of " +
                           std::to_string(bodyLength) + " bytes");
  }
  if (body.size() > bodyLength) {
    return fail(error, std::to_string(body.size() - bodyLength) + " unexpected bytes after the body");
  }
  if (crc32(body) != crc) return fail(error, "checksum mismatch");
  if (!decodeBody(body, out, error)) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace tc
