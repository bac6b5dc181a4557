#include "platform/core/JsonFileCache.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/ContentError.h"
#include "platform/core/CoreTestSupport.h"
#include "platform/core/SceneLoader.h"
#include "support/TempDir.h"

namespace tc::test {

namespace {
void write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}
}  // namespace

// A file read again unchanged is not parsed again; rewritten (same size, at once, so its
// timestamp may not move) it is; a file over the capacity is parsed for its reader only.
TEST(JsonFileCache, ParsesOnceAndAgainWhenTheBytesChange) {
  TempDir dir;
  const std::string a = (dir / "a.json").string(), big = (dir / "big.json").string();
  write(a, R"({"v": 1})");
  write(big, R"({"text": ")" + std::string(100, 'x') + R"("})");
  JsonFileCache cache(64);
  auto first = cache.read(a, 1024);
  EXPECT_EQ(cache.read(a, 1024), first);
  EXPECT_EQ(cache.parses(), 1u);
  write(a, R"({"v": 2})");
  EXPECT_EQ((*cache.read(a, 1024))["v"], 2);
  EXPECT_EQ((*first)["v"], 1) << "a reader's document never changes under it";
  EXPECT_EQ(cache.parses(), 2u);
  cache.read(big, 1024);
  cache.read(big, 1024);
  EXPECT_EQ(cache.parses(), 4u);
  cache.read(a, 1024);
  EXPECT_EQ(cache.parses(), 4u) << "the large file pushed nothing out";
}

TEST(JsonFileCache, ErrorsAsReadingTheFile) {
  TempDir dir;
  const std::string bad = (dir / "bad.json").string();
  write(bad, "{\"v\": ");
  JsonFileCache cache(1024);
  struct Case {
    std::string path;
    std::size_t max;
    const char* problem;
  };
  for (const Case& c :
       {Case{bad, 1024, "not valid JSON"}, Case{(dir / "none.json").string(), 1024, "cannot open"},
        Case{bad, 3, "larger than 3 bytes"}, Case{dir.str(), 1024, "not a regular file"}}) {
    try {
      cache.read(c.path, c.max);
      ADD_FAILURE() << c.path;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), c.path);
      EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.problem();
    }
  }
  // A file mended after an error is read.
  write(bad, R"({"v": 3})");
  EXPECT_EQ((*cache.read(bad, 1024))["v"], 3);
}

using CachedLoader = CoreEngine;

// Scenes and prefabs edited between two builds by the same loader build as edited; a prefab
// instanced twice is parsed once.
TEST_F(CachedLoader, BuildsWhatIsOnDiskNow) {
  TempDir dir;
  write(dir / "prefabs/p.json", R"({"root": {"name": "p ${n}"}})");
  write(dir / "scenes/S.json",
        R"({"objects": [{"prefab": "p", "params": {"n": 1}}, {"prefab": "p", "params": {"n": 2}}]})");
  SceneLoader loader(dir.str());
  auto s = loader.build("S", 0);
  EXPECT_EQ(s->roots()[1]->name(), "p 2");
  EXPECT_EQ(loader.cache().parses(), 2u);
  write(dir / "prefabs/p.json", R"({"root": {"name": "q ${n}"}})");
  write(dir / "scenes/S.json", R"({"objects": [{"prefab": "p", "params": {"n": 7}}]})");
  s = loader.build("S", 0);
  ASSERT_EQ(s->roots().size(), 1u);
  EXPECT_EQ(s->roots()[0]->name(), "q 7");
}

// A parameter missing deep inside a prefab is named by its path in the prefab file.
TEST_F(CachedLoader, MissingParameterNamesItsPathInThePrefab) {
  SceneLoader l(std::string(TC_SOURCE_DIR) + "/tests/platform/core/data");
  try {
    l.buildFromJson(nlohmann::json::parse(R"({"objects": [{"prefab": "gate", "params": {"x": 1}}]})"), "T",
                    -1, "t.json");
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_NE(e.file().find("gate.json"), std::string::npos);
    EXPECT_EQ(e.jsonPath(), "/children/0/components/0/tagName");
    EXPECT_EQ(e.problem(), "prefab parameter 'label' is not given");
  }
}

}  // namespace tc::test
