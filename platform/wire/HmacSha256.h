#pragma once

#include <string>
#include <string_view>

namespace tc::sdk {

/// Base64 (standard alphabet, padded) of HMAC-SHA256(key, message).
std::string hmacSha256Base64(std::string_view key, std::string_view message);

}  // namespace tc::sdk
