#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tc {

/// The one rule for addresses the game fetches or opens: "http://" or "https://" (scheme in
/// any case) followed by a non-empty host, at most maxLength bytes of printable ASCII, and
/// none of the characters that are never legal unescaped in an address (space, double
/// quote, angle brackets, backslash, caret, backquote, braces, bar). On refusal puts the
/// reason in *why.
bool isWebAddress(std::string_view url, std::size_t maxLength, std::string* why);

}  // namespace tc
