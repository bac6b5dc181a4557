// The analytics queue file as the service finds it at start-up. Opening must never throw on
// content (only on I/O), return each id once, and leave a file that opens to the same events.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz/support/FuzzDir.h"
#include "platform/sdk/AnalyticsJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tc::fuzz::clearScratch();
  const auto file = tc::fuzz::scratchDir() / "analytics" / "queue.jsonl";
  std::filesystem::create_directories(file.parent_path());
  tc::fuzz::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<tc::sdk::AnalyticsJournal::Entry> first, second;
  {
    tc::sdk::AnalyticsJournal journal(file);
    first = journal.open();
    std::set<std::string> ids;
    for (const auto& e : first)
      if (!ids.insert(e.id).second || e.json.find('\n') != std::string::npos) std::abort();
    if (ids.count("fuzz-extra")) return 0;  // the id added below is taken: no fixed expectation
    // What the service does next: one more event, and the first one delivered.
    std::vector<std::string> removed;
    if (!first.empty()) removed.push_back(first.front().id);
    journal.append({{"fuzz-extra", R"({"id":"fuzz-extra"})"}}, removed);
  }
  {
    tc::sdk::AnalyticsJournal journal(file);
    second = journal.open();
  }
  // Reopened: the first open's events minus the delivered one (unless an id was reused), plus the new one.
  std::set<std::string> expected;
  for (std::size_t i = first.empty() ? 0 : 1; i < first.size(); ++i) expected.insert(first[i].id);
  expected.insert("fuzz-extra");
  std::set<std::string> got;
  for (const auto& e : second) got.insert(e.id);
  if (got != expected) std::abort();
  return 0;
}
