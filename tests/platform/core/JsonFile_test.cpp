/*
 * Checks that JSON reading refuses bad input with an error naming the file, the place and the
 * problem. Text cases go through the parser alone with generated nesting, while file cases use
 * real paths in a scratch directory. The expected JSON paths are built from the depth limit, so
 * they follow it if it changes, but the expected message spells the limit out as 64.
 */
#include "platform/core/JsonFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/ContentError.h"
#include "support/TempDir.h"

namespace tc::test {
namespace {

std::string nested(int depth, const std::string& open, const std::string& close) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// Gives an empty string when the text parses; path is written only on a refusal.
std::string problemOf(const std::string& text, std::string* path = nullptr) {
  try {
    parseJsonText(text, "f.json");
  } catch (const ContentError& e) {
    if (path) *path = e.jsonPath();
    return e.problem();
  }
  return {};
}

// One limit for every nesting, named by the JSON path of the first container past it; text
// inside strings does not count.
TEST(JsonFileTest, NestingPastTheLimitIsRefusedWithItsPath) {
  const auto zeros = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "/0";
    return s;
  };
  // Every container counts, objects and arrays alike. In the "a/b" case the root object, the
  // "objects" array and the inner object use three levels, so 61 arrays fit and the next is
  // refused, with 61 "/0" steps after the key. The slash in the key appears as ~1, the JSON
  // Pointer escape.
  struct Case {
    std::string text;
    bool accepted;
    std::string path;
  } cases[] = {
      {nested(kMaxJsonDepth, "[", "]"), true, ""},
      {nested(kMaxJsonDepth + 1, "[", "]"), false, zeros(kMaxJsonDepth)},
      {nested(10000, "{\"children\": [", "]}"), false, "/children/0/children/0/children/0"},
      {"{\"objects\": [1, {\"a/b\": " + nested(kMaxJsonDepth, "[", "]") + "}]}", false,
       "/objects/1/a~1b" + zeros(kMaxJsonDepth - 3)},
      {"{\"k\\\"ey\": " + nested(kMaxJsonDepth, "[", "]") + "}", false, "/k\"ey" + zeros(kMaxJsonDepth - 1)},
      {"[\"" + nested(10000, "[", "]") + "\"]", true, ""},
  };
  for (const Case& c : cases) {
    std::string path;
    const std::string problem = problemOf(c.text, &path);
    if (c.accepted) {
      EXPECT_EQ(problem, "") << c.text.substr(0, 80);
      continue;
    }
    EXPECT_NE(problem.find("nested deeper than 64"), std::string::npos) << problem;
    // Only the start is compared, because the 10000-level case lists just its first three levels.
    EXPECT_EQ(path.substr(0, c.path.size()), c.path);
  }
}

// Special files are refused without reading or waiting on them, and a file over its cap unread.
TEST(JsonFileTest, OnlyRegularFilesWithinTheirCapAreRead) {
  const TempDir scratch("tc-json");
  const auto& dir = scratch.path();
  const auto fifo = dir / "fifo.json";
  // No one writes to this pipe, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Valid JSON of 2002 bytes, so only the 1000-byte cap can refuse it.
  std::ofstream(dir / "big.json") << "[" << std::string(2000, ' ') << "]";
  const std::pair<std::string, const char*> cases[] = {
      {fifo.string(), "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {dir.string(), "not a regular file"},
      {(dir / "big.json").string(), "larger than 1000 bytes"},
      {(dir / "missing.json").string(), "cannot open file"},
  };
  for (const auto& [path, problem] : cases) {
    try {
      readJsonFile(path, 1000);
      ADD_FAILURE() << path;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), path);
      EXPECT_NE(e.problem().find(problem), std::string::npos) << path << ": " << e.problem();
    }
  }
}

}  // namespace
}  // namespace tc::test
