#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace tc {

/// The on-disk form of the settings store.
///
/// A file is a header line followed by a body:
///
///     TCSETTINGS <version> <body length in bytes> <CRC-32 of the body, 8 lowercase hex digits>\n
///     <key>=<value>\n            (one line per key, keys in byte order)
///
/// Keys are percent-escaped: every byte outside '!'..'~', and '%' and '=', is written as %XX, so a
/// key may hold any bytes (spaces, newlines, NUL, UTF-8). Values are decimal int32. The length and
/// checksum make truncation, appended bytes and bit damage detectable; decoding accepts nothing
/// else, so any damage is reported rather than read as a plausible value.
class SettingsFormat {
 public:
  static constexpr int kVersion = 1;
  /// Files larger than this are refused unread: a settings file is a few hundred bytes.
  static constexpr std::size_t kMaxFileBytes = 1u << 20;

  static std::string encode(const std::map<std::string, int>& values);

  /// Never throws and never crashes, whatever the bytes. On failure returns false, leaves `out`
  /// empty and says what is wrong in `error` (e.g. "truncated: ...", "checksum mismatch").
  static bool decode(std::string_view bytes, std::map<std::string, int>& out, std::string& error);

  /// CRC-32 (IEEE 802.3, reflected, as used by zip and PNG).
  static unsigned crc32(std::string_view bytes);
};

}  // namespace tc
