#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace tc::collector {

/// The game keys a collector accepts and the secret each batch of that game is signed with,
/// read from a JSON file of one object: {"<game key>": "<secret>", …}. Secrets are never logged
/// or shown in an error.
class KeyRing {
 public:
  /// Largest keys file read.
  static constexpr std::size_t kMaxFileBytes = 1 << 20;

  /// Throws std::runtime_error naming the file and what is wrong with it: missing, unreadable,
  /// too large, not JSON, not an object, no keys, a key too long or a secret that is not a
  /// non-empty string (named by its game key).
  static KeyRing load(const std::filesystem::path& file);
  /// From text already read; `origin` names it in errors.
  static KeyRing parse(std::string_view text, const std::string& origin);

  /// The secret of `gameKey`, or nullptr for a key not in the ring.
  const std::string* secretFor(std::string_view gameKey) const;
  std::size_t size() const { return secrets_.size(); }

 private:
  std::map<std::string, std::string, std::less<>> secrets_;
};

}  // namespace tc::collector
