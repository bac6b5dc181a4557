/*
 * Checks the prefix of log lines directly for fixed times, then writes a real file with verbose
 * off and on and reads it back. The second test cuts each line at fixed columns, so it relies on
 * the prefix width that the first one pins down.
 */
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tc {
namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Log, PrefixIsUtcTimeWithMillisecondsAndAFixedWidthLevel) {
  // 2027-01-03T01:02:03.045Z
  const long long ms = 1798938123045LL;
  // The last three digits of ms are 045 and keep their leading zero; INFO is padded to the five
  // letters of ERROR.
  EXPECT_EQ(Log::linePrefix(Log::Level::Plain, ms), "2027-01-03T01:02:03.045Z INFO  ");
  EXPECT_EQ(Log::linePrefix(Log::Level::Error, ms), "2027-01-03T01:02:03.045Z ERROR ");
  EXPECT_EQ(Log::linePrefix(Log::Level::Debug, 0), "1970-01-01T00:00:00.000Z DEBUG ");
}

// Debug lines reach the file only when verbose; every line carries its time and level.
TEST(Log, DebugLinesReachTheFileOnlyWhenVerbose) {
  const std::string path = ::testing::TempDir() + "/log_test.log";
  // Both rounds use the same path, so the second passes only if setting the file starts it empty.
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose" : "quiet");
    ASSERT_TRUE(Log::setFile(path));
    Log::setVerbose(verbose);
    Log::plain("one");
    Log::debug("ad chatter");
    Log::error("two");
    Log::setFile({});
    Log::setVerbose(false);
    std::istringstream lines(readAll(path));
    std::string line, levels;
    while (std::getline(lines, line)) {
      // The time takes 24 characters, then come a space, five for the level and another space, so
      // the message starts at index 31.
      ASSERT_GE(line.size(), 31u) << line;
      EXPECT_EQ(line[10], 'T') << line;
      EXPECT_EQ(line[23], 'Z') << line;
      levels += line.substr(25, 5) + ":" + line.substr(31) + ";";
    }
    EXPECT_EQ(levels, verbose ? "INFO :one;DEBUG:ad chatter;ERROR:two;" : "INFO :one;ERROR:two;");
  }
}

}  // namespace
}  // namespace tc
