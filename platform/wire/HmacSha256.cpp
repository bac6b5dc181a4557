/*
 * Computes a keyed SHA-256 digest with OpenSSL and returns it as base64 text, throwing if OpenSSL
 * reports failure.
 */
#include "platform/wire/HmacSha256.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

namespace tc::sdk {

std::string hmacSha256Base64(std::string_view key, std::string_view message) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLen = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &macLen)) {
    throw std::runtime_error("HMAC-SHA256 failed");
  }
  // The 32-byte digest needs 4 * ((32 + 2) / 3) + 1 = 45 bytes, of which 44 are kept.
  std::string out(4 * ((macLen + 2) / 3) + 1, '\0');  // + the NUL EVP_EncodeBlock writes
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), mac, static_cast<int>(macLen));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace tc::sdk
