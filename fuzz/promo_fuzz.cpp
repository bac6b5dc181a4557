// Text bodies of the cross-promotion downloads, through what the game does with them: the body
// is logged (and so written to the trace as JSON, whatever its bytes), and the link taken from it
// is checked by the address rule before anything could open it.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "game/services/PromoContent.h"
#include "platform/app/UrlOpener.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"

namespace {
std::size_t g_lines = 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tc::Trace::setWriter([](const std::string& line) {
    // Every trace line must be one JSON object, whatever went into it.
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || line.find('\n') != std::string::npos) std::abort();
    ++g_lines;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::size_t before = g_lines;
  tc::Log::plain(body);
  if (g_lines != before + 1) std::abort();
  const std::string link = tc::PromoContent::link(body);
  if (link.size() > body.size()) std::abort();
  if (!link.empty() && (std::isspace(static_cast<unsigned char>(link.front())) ||
                        std::isspace(static_cast<unsigned char>(link.back()))))
    std::abort();
  std::string why;
  if (tc::UrlOpener::isOpenable(link, &why)) {
    // Whatever passes is printable ASCII without spaces.
    for (unsigned char c : link)
      if (c <= 0x20 || c >= 0x7f) std::abort();
  } else if (why.empty()) {
    std::abort();
  }
  return 0;
}
