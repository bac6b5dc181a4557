// The settings file. The first byte picks how the rest is used:
//   0  the bytes as a whole file, through the decoder;
//   1  the bytes as a body behind a correct header (length and checksum computed here), so that
//      the fuzzer reaches the body's rules past the checksum;
//   2  the bytes as settings.dat on disk, loaded by a store (damaged files moved aside, backup).
// Whatever decodes must encode and decode back to the same values.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "fuzz/support/FuzzDir.h"
#include "platform/store/SettingsFormat.h"
#include "platform/store/SettingsStore.h"

namespace {

void checkRoundTrip(const std::map<std::string, int>& values) {
  std::map<std::string, int> again;
  std::string error;
  if (!tc::SettingsFormat::decode(tc::SettingsFormat::encode(values), again, error) || again != values)
    std::abort();
}

std::string withHeader(std::string_view body) {
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", tc::SettingsFormat::crc32(body));
  return "TCSETTINGS " + std::to_string(tc::SettingsFormat::kVersion) + " " + std::to_string(body.size()) +
         " " + crc + "\n" + std::string(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::map<std::string, int> values;
  std::string error;
  switch (data[0] % 3) {
    case 0:
      if (tc::SettingsStore::parse(rest, values, error))
        checkRoundTrip(values);
      else if (error.empty() || !values.empty())
        std::abort();
      break;
    case 1:
      if (tc::SettingsStore::parse(withHeader(rest), values, error))
        checkRoundTrip(values);
      else if (error.empty() || !values.empty())
        std::abort();
      break;
    default: {
      tc::fuzz::clearScratch();
      tc::fuzz::writeFile(tc::fuzz::scratchDir() / "settings.dat", rest);
      int reports = 0;
      tc::SettingsStore store(tc::fuzz::scratchDir(),
                              [&](const std::string&, const std::string&) { ++reports; });
      const bool good = tc::SettingsStore::parse(rest, values, error);
      // A good file loads as it is; a damaged one is reported once and nothing of it is used.
      if (good != (reports == 0)) std::abort();
      if (!good && store.hasKey("")) std::abort();
      for (const auto& [k, v] : values)
        if (store.getInt(k, v ^ 1) != v) std::abort();
      break;
    }
  }
  return 0;
}
