/*
 * Decides from the text alone whether an address may be requested, stopping at the first rule it
 * breaks and explaining that through why. The checks run from general to structural: length, then
 * characters, then scheme, then the presence of a host. Nothing is decoded or looked up, and the
 * host's spelling is not examined further.
 */
#include "platform/net/WebAddress.h"

#include <cstring>

namespace tc {

namespace {

bool refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

bool startsWithNoCase(std::string_view s, std::string_view lowerPrefix) {
  if (s.size() < lowerPrefix.size()) return false;
  for (size_t i = 0; i < lowerPrefix.size(); ++i) {
    // Folds ASCII letters by hand, so the result does not depend on the locale; lowerPrefix must
    // already be lower case.
    const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
    if (c != lowerPrefix[i]) return false;
  }
  return true;
}

}  // namespace

bool isWebAddress(std::string_view url, std::size_t maxLength, std::string* why) {
  if (url.empty()) return refuse(why, "empty address");
  if (url.size() > maxLength)
    return refuse(why, "address longer than " + std::to_string(maxLength) + " bytes");
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7f) return refuse(why, "control character in address");
    if (c == ' ') return refuse(why, "space in address");
    if (c >= 0x80) return refuse(why, "non-ASCII byte in address (percent-encode it)");
    if (std::strchr("\"<>\\^`{|}", c))
      return refuse(why, std::string("character '") + char(c) + "' in address");
  }
  size_t schemeEnd = 0;
  if (startsWithNoCase(url, "http://")) {
    schemeEnd = 7;
  } else if (startsWithNoCase(url, "https://")) {
    schemeEnd = 8;
  } else {
    const size_t colon = url.find(':');
    const std::string scheme(url.substr(0, colon == std::string_view::npos ? 0 : colon));
    return refuse(why, scheme.empty() ? "address without a scheme (http or https only)"
                                      : "scheme '" + scheme + "' not allowed (http and https only)");
  }
  // Authority: up to the path, query or fragment; then drop user info and port.
  std::string_view host = url.substr(schemeEnd);
  // The path is cut off first because it may itself contain '@' or ':'.
  host = host.substr(0, host.find_first_of("/?#"));
  if (const size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  // Brackets enclose an IPv6 host, whose colons are not port separators: "[::1]:80" gives "::1",
  // and a missing "]" gives an empty host, refused below.
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    host = close == std::string_view::npos ? std::string_view{} : host.substr(1, close - 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.empty()) return refuse(why, "address without a host");
  return true;
}

}  // namespace tc
