// The analytics queue file as the service finds it at start-up, then appends that may fail as on a
// full disk (part of the data written, then ENOSPC). Opening must never throw on content (only on
// I/O), return each id once, and leave a file that opens to the same events; a failed append
// leaves nothing behind, so the file reopens to exactly the appends that succeeded.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <system_error>

#include "fuzz/support/FuzzDir.h"
#include "platform/sdk/AnalyticsJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte: bit i set makes append i fail after writing (bits 4-7) bytes of it.
  const unsigned faults = size > 0 ? data[0] : 0;
  if (size > 0) {
    ++data;
    --size;
  }
  tc::fuzz::clearScratch();
  const auto file = tc::fuzz::scratchDir() / "analytics" / "queue.jsonl";
  std::filesystem::create_directories(file.parent_path());
  tc::fuzz::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<tc::sdk::AnalyticsJournal::Entry> first, second;
  std::set<std::string> expected;
  {
    tc::sdk::AnalyticsJournal journal(file);
    first = journal.open();
    std::set<std::string> ids;
    for (const auto& e : first)
      if (!ids.insert(e.id).second || e.json.find('\n') != std::string::npos) std::abort();
    for (int i = 0; i < 4; ++i)
      if (ids.count("fuzz-extra-" + std::to_string(i))) return 0;  // an id added below is taken
    expected = ids;
    // 0: the disk takes everything; 1: it takes `cut` bytes of the next call, then nothing.
    int disk = 0;
    const std::size_t cut = faults >> 4;
    journal.setWriter([&](int fd, const void* bytes, std::size_t n) -> ssize_t {
      if (disk == 0) return ::write(fd, bytes, n);
      if (disk == 1 && cut > 0 && cut < n) {
        disk = 2;
        return ::write(fd, bytes, cut);
      }
      errno = ENOSPC;
      return -1;
    });
    // What the service does next: more events, and the oldest delivered.
    for (int i = 0; i < 4; ++i) {
      const std::string id = "fuzz-extra-" + std::to_string(i);
      std::vector<std::string> removed;
      if (i == 0 && !first.empty()) removed.push_back(first.front().id);
      const bool failing = (faults >> i) & 1u;
      disk = failing ? 1 : 0;
      try {
        journal.append({{id, R"({"id":")" + id + R"("})"}}, removed);
        if (failing) std::abort();  // the failure was not reported
        expected.insert(id);
        for (const auto& r : removed) expected.erase(r);
      } catch (const std::system_error&) {
        if (!failing) throw;
      }
      disk = 0;
    }
  }
  {
    tc::sdk::AnalyticsJournal journal(file);
    second = journal.open();
  }
  std::set<std::string> got;
  for (const auto& e : second) got.insert(e.id);
  if (got != expected) std::abort();
  return 0;
}
