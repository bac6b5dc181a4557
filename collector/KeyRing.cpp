/*
 * Loads the game keys and their signing secrets from a JSON file into a ring that is then only
 * looked up. load() checks the file's kind and size, reads it whole and hands the text to parse(),
 * which validates every entry before returning, so one bad entry rejects the entire file. Failures
 * are thrown as std::runtime_error prefixed with the origin, and no message carries a secret.
 */
#include "collector/KeyRing.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "platform/wire/AnalyticsWire.h"

namespace tc::collector {

KeyRing KeyRing::load(const std::filesystem::path& file) {
  const std::string name = "keys file " + file.string();
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(status))
    throw std::runtime_error(name + ": cannot open it (it does not exist)");
  // A directory or a pipe has no meaningful size for the limit below, and opening a pipe could
  // block.
  if (!std::filesystem::is_regular_file(status)) throw std::runtime_error(name + ": not a regular file");
  const auto bytes = std::filesystem::file_size(file, ec);
  if (ec) throw std::runtime_error(name + ": cannot read it: " + ec.message());
  // Checked before the buffer is allocated: 1048576 bytes still pass, 1048577 do not.
  if (bytes > kMaxFileBytes)
    throw std::runtime_error(name + ": larger than " + std::to_string(kMaxFileBytes) + " bytes");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(name + ": cannot open it: " + std::strerror(errno));
  std::string text(static_cast<std::size_t>(bytes), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file that shrank since file_size() ends the read early and fails here instead of being
  // parsed with trailing NULs.
  if (!in) throw std::runtime_error(name + ": cannot read it");
  return parse(text, name);
}

KeyRing KeyRing::parse(std::string_view text, const std::string& origin) {
  nlohmann::json doc;
  try {
    // The ring is one flat object: anything nested is refused while parsing.
    doc = nlohmann::json::parse(text, [](int depth, nlohmann::json::parse_event_t ev, nlohmann::json&) {
      // The outermost value starts at depth 0, so {"a": {}} is refused at the inner brace, while a
      // top-level array gets as far as the is_object() check.
      if (depth >= 1 && (ev == nlohmann::json::parse_event_t::object_start ||
                         ev == nlohmann::json::parse_event_t::array_start))
        throw std::runtime_error("a value is an array or object, expected a secret (a string)");
      return true;
    });
  } catch (const nlohmann::json::parse_error& e) {
    // Only the position: the parser's own message quotes the text it last read, a secret perhaps.
    throw std::runtime_error(origin + ": not valid JSON (at byte " + std::to_string(e.byte) + ")");
  } catch (const nlohmann::json::exception&) {
    throw std::runtime_error(origin + ": not valid JSON");
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(origin + ": " + e.what());
  }
  if (!doc.is_object()) throw std::runtime_error(origin + ": expected an object of game key -> secret");
  if (doc.empty()) throw std::runtime_error(origin + ": holds no game keys");
  KeyRing ring;
  for (const auto& [key, secret] : doc.items()) {
    if (key.empty() || key.size() > sdk::wire::kMaxIdBytes)
      throw std::runtime_error(origin + ": a game key must be 1 to " +
                               std::to_string(sdk::wire::kMaxIdBytes) + " bytes long");
    // is_string() must come first, as get<std::string>() throws on any other type. dump() quotes
    // and escapes the key for the message.
    if (!secret.is_string() || secret.get<std::string>().empty())
      throw std::runtime_error(origin + ": the secret of game key " + nlohmann::json(key).dump() +
                               " must be a non-empty string");
    ring.secrets_.emplace(key, secret.get<std::string>());
  }
  return ring;
}

const std::string* KeyRing::secretFor(std::string_view gameKey) const {
  // std::less<> lets find() take the string_view without building a std::string. The pointer
  // returned is into the ring and lives no longer than it.
  const auto it = secrets_.find(gameKey);
  return it == secrets_.end() ? nullptr : &it->second;
}

}  // namespace tc::collector
