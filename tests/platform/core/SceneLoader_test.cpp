/*
 * Builds scenes from JSON written in the tests and checks the resulting objects, or the error for
 * bad content. Most texts pass through a helper that parses them and hands them to a loader under
 * a made-up file name, which the errors must then repeat. The broken-file and prefab tests point
 * the loader at the test data directory instead, since they need files on disk.
 */
#include "platform/core/SceneLoader.h"

#include "platform/core/CoreTestSupport.h"

namespace tc::test {

using Loader = CoreEngine;

namespace {
// The text is parsed before the loader sees it, so it must be valid JSON; a syntax error here
// would come from the JSON library, not as a ContentError.
std::unique_ptr<Scene> build(const std::string& text) {
  SceneLoader l(std::string(TC_SOURCE_DIR) + "/content");
  return l.buildFromJson(nlohmann::json::parse(text), "T", -1, "t.json");
}
}  // namespace

TEST_F(Loader, BuildsObjectsComponentsAndReferences) {
  auto s = build(R"({"objects": [
    {"name": "a", "id": "a", "position": [1, 2, 3], "components": [{"type": "Probe", "tagName": "x"}]},
    {"name": "b", "active": false, "children": [{"name": "c", "id": "c", "components": [
      {"type": "Probe", "tagName": "inner", "other": "#a"}]}]}
  ]})");
  GameObject* a = s->find("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->transform().localPosition, glm::vec3(1, 2, 3));
  EXPECT_EQ(a->getComponent<Probe>()->tagName, "x");
  ASSERT_EQ(s->roots().size(), 2u);
  // b is inactive, yet its child is still built in full and its reference to a is resolved.
  GameObject* c = s->roots()[1]->child(0);
  Probe* inner = c->getComponent<Probe>();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->tagName, "inner");
  EXPECT_EQ(inner->other.get(), a);
}

TEST_F(Loader, ErrorsNameFileJsonPathAndProblem) {
  struct Case {
    const char* json;
    const char* path;
    const char* problem;
  };
  // Each path leads to the exact key or value at fault. For the duplicate id that is the second
  // use, /objects/1/children/0/id, not the first. The misspelled keys are deliberate: unknown
  // names must be refused, not ignored.
  const Case cases[] = {
      {R"({"objects": [{"components": [{"type": "Nope"}]}]})", "/objects/0/components/0/type",
       "unknown component 'Nope'"},
      {R"({"objects": [{"components": [{"type": "Probe", "txt": 1}]}]})", "/objects/0/components/0/txt",
       "unknown field 'txt' of Probe"},
      {R"({"objects": [{"components": [{"type": "Probe", "tagName": 5}]}]})",
       "/objects/0/components/0/tagName", "expected a string"},
      {R"({"objects": [{"components": [{"type": "Probe", "other": "#ghost"}]}]})",
       "/objects/0/components/0/other", "dangling reference '#ghost'"},
      {R"({"objects": [{"id": "a"}, {"children": [{"id": "a"}]}]})", "/objects/1/children/0/id",
       "duplicate id 'a'"},
      {R"({"objects": [{"prefab": "no_such_prefab"}]})", "/objects/0/prefab",
       "unknown prefab 'no_such_prefab'"},
      {R"({"objects": [{"positon": [0, 0, 0]}]})", "/objects/0/positon", "unknown object key 'positon'"},
  };
  for (const Case& c : cases) {
    try {
      build(c.json);
      ADD_FAILURE() << "no error for " << c.json;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "t.json");
      EXPECT_EQ(e.jsonPath(), c.path) << c.json;
      EXPECT_EQ(e.problem(), c.problem) << c.json;
    }
  }
}

TEST_F(Loader, BrokenFileIsReportedWithItsNameAndNothingRuns) {
  SceneLoader l(std::string(TC_SOURCE_DIR) + "/tests/platform/core/data");
  try {
    l.build("Broken", 0);
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("Broken.json"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("not valid JSON"), std::string::npos);
  }
  // The log was cleared during set-up, so an empty one means no probe was even woken.
  EXPECT_TRUE(probeLog().empty());
}

TEST_F(Loader, PrefabParametersAndScopedIds) {
  SceneLoader l(std::string(TC_SOURCE_DIR) + "/tests/platform/core/data");
  auto s = l.buildFromJson(nlohmann::json::parse(R"({"objects": [
      {"prefab": "gate", "id": "g1", "params": {"label": "one", "x": 5}},
      {"prefab": "gate", "id": "g2", "params": {"label": "two", "x": 9}}]})"),
                           "T", -1, "t.json");
  // These pointers are borrowed from the scene and stay valid only while s keeps it alive.
  GameObject* g1 = s->roots()[0].get();
  GameObject* g2 = s->roots()[1].get();
  EXPECT_EQ(g1->name(), "gate one");
  // The parameter arrives as a number: x is 9 for the second instance and becomes its position.
  EXPECT_EQ(g2->transform().localPosition.x, 9.0f);
  // A reference inside the prefab resolves within its own instance.
  Probe* p = g2->child(0)->getComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->tagName, "two");
  // Both instances carry the same inner ids. If ids were shared across the scene, they would clash
  // or this could point into g1.
  EXPECT_EQ(p->other.get(), g2->child(0));
}

}  // namespace tc::test
