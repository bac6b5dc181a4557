/*
 * Compares the cached world rotation and matrix of a small hierarchy with values computed afresh
 * by walking up the parents. One set of four objects goes through a list of changes, and after
 * each change every object is checked. The comparison is bit for bit, so the helpers here must do
 * their arithmetic in the same order as Transform; an equivalent formula could round differently
 * and fail.
 */
#include "platform/core/Transform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"

namespace tc::test {
namespace {

/// World rotation and matrix computed afresh through the chain, the way the cache must answer.
glm::quat freshRotation(const Transform& t) {
  const Transform* p = t.parent();
  // The product is normalized at each level, not once at the end, and a root's rotation is
  // returned untouched; both affect the last bits.
  return p ? glm::normalize(freshRotation(*p) * t.localRotation) : t.localRotation;
}
glm::mat4 freshWorld(const Transform& t) {
  // A point is scaled first, then rotated, then moved; the parent's matrix goes on the left and so
  // applies last.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), t.localPosition) * glm::mat4_cast(t.localRotation);
  m = glm::scale(m, t.localScale);
  const Transform* p = t.parent();
  return p ? freshWorld(*p) * m : m;
}
template <class T>
bool same(const T& a, const T& b) {
  // Stricter than ==, since 0.0 and -0.0 count as different here.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(Transform, CachedWorldValuesMatchFreshOnesBitForBitAfterEveryKindOfChange) {
  GameObject root("root"), mid("mid"), leaf("leaf"), other("other");
  mid.setParentRaw(&root);
  leaf.setParentRaw(&mid);
  // Turned by 90 degrees so that moving mid under it really changes the world values of mid and
  // leaf.
  other.transform().localRotation = Transform::fromEuler({0, 90, 0});
  struct Case {
    const char* what;
    void (*change)(GameObject& root, GameObject& mid, GameObject& leaf, GameObject& other);
  };
  // The changes add up: each case starts from what the previous ones left, so moving or removing
  // one alters what the later ones test.
  const Case cases[] = {
      {"nothing", [](GameObject&, GameObject&, GameObject&, GameObject&) {}},
      {"root turns",
       [](GameObject& r, GameObject&, GameObject&, GameObject&) {
         r.transform().localRotation = Transform::fromEuler({10, 20, 30});
       }},
      {"middle moves and turns",
       [](GameObject&, GameObject& m, GameObject&, GameObject&) {
         m.transform().localPosition = {1, 2, 3};
         m.transform().rotateLocal({0, 45, 0});
       }},
      {"leaf scales",
       [](GameObject&, GameObject&, GameObject& l, GameObject&) {
         l.transform().localScale = {2, 1, 0.5f};
       }},
      {"root turns back to where it was",
       [](GameObject& r, GameObject&, GameObject&, GameObject&) {
         r.transform().localRotation = Transform::fromEuler({0, 0, 0});
       }},
      {"middle moves to another parent",
       [](GameObject&, GameObject& m, GameObject&, GameObject& o) { m.setParentRaw(&o); }},
      {"the new parent turns",
       [](GameObject&, GameObject&, GameObject&, GameObject& o) {
         // leaf is now two levels below other, so the change has to reach it through mid.
         o.transform().setRotation(Transform::fromEuler({5, 0, 15}));
       }},
      {"middle is set by world rotation",
       [](GameObject&, GameObject& m, GameObject&, GameObject&) {
         m.transform().setRotation(Transform::fromEuler({0, 30, 0}));
       }},
      {"middle leaves its parent",
       [](GameObject&, GameObject& m, GameObject&, GameObject&) { m.setParentRaw(nullptr); }},
  };
  for (const Case& c : cases) {
    c.change(root, mid, leaf, other);
    // Asking all four after every change also fills their caches, so a value the next change fails
    // to refresh shows up as stale.
    for (const GameObject* o : {&root, &mid, &leaf, &other}) {
      const Transform& t = o->transform();
      EXPECT_TRUE(same(t.rotation(), freshRotation(t))) << c.what << ": " << o->name() << " rotation";
      // Nothing has changed since the line before, so this covers a repeated read.
      EXPECT_TRUE(same(t.rotation(), freshRotation(t))) << c.what << ": " << o->name() << " asked again";
      EXPECT_TRUE(same(t.worldMatrix(), freshWorld(t))) << c.what << ": " << o->name() << " matrix";
    }
  }
}

}  // namespace
}  // namespace tc::test
