/*
 * Checks how a time trial ride is recorded, stored and shown again as a ghost. A GhostTrack takes
 * one sample of a transform per add() and later poses another transform from those samples with
 * place(). The same track goes through save() and load(), which must give back equal data or
 * refuse the file and stay empty. The last test builds the visible ghost from the bike of a
 * running level and checks that it is a separate, see-through copy.
 */
#include "game/play/TimeTrialGhost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <glm/gtc/quaternion.hpp>

#include "game/play/GamePlayManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Material.h"
#include "platform/core/Scene.h"
#include "platform/view/MeshRenderer.h"
#include "support/game/GameFixture.h"

namespace tc::test {

class TimeTrialGhostTest : public GameFixture {
 protected:
  // Creates a new object in the active scene, unlike the inherited lookup of the same name that it
  // hides, so a scene must be launched first.
  GameObject& object(const char* name) { return engine().activeScene()->createObject(name); }
};

TEST_F(TimeTrialGhostTest, PathBlendsBetweenSamplesAndStopsAtItsEnd) {
  launchScene("GamePlay");
  GameObject& bike = object("probe");
  GhostTrack track;
  bike.transform().setPosition({0, 0, 0});
  track.add(bike.transform());
  bike.transform().setPosition({10, 2, 0});
  // A quarter turn between the two samples lets the middle of the path be checked for rotation
  // too: half of 90 degrees is 45.
  bike.transform().setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  track.add(bike.transform());
  ASSERT_EQ(track.size(), 2u);

  GameObject& ghost = object("ghostProbe");
  struct Case {
    float at;
    glm::vec3 position;
    float yawDegrees;
  };
  // The position on the path is counted in samples, so 0.5 lies halfway between the first two and
  // gives (5, 1, 0). Values outside the path hold its ends: 7 gives the last sample and -3 the
  // first.
  for (Case c : {Case{0.0f, {0, 0, 0}, 0}, Case{0.5f, {5, 1, 0}, 45}, Case{1.0f, {10, 2, 0}, 90},
                 Case{7.0f, {10, 2, 0}, 90}, Case{-3.0f, {0, 0, 0}, 0}}) {
    SCOPED_TRACE(c.at);
    track.place(ghost.transform(), c.at);
    const glm::vec3 p = ghost.transform().position();
    EXPECT_NEAR(glm::distance(p, c.position), 0.0f, 1e-4f);
    // glm::angle yields the size of the turn without its axis, so only the amount of rotation is
    // compared.
    EXPECT_NEAR(glm::degrees(glm::angle(ghost.transform().rotation())), c.yawDegrees, 0.01f);
  }
}

TEST_F(TimeTrialGhostTest, FileRoundTripAndRefusedFiles) {
  launchScene("GamePlay");
  GameObject& bike = object("probe");
  GhostTrack track;
  for (int i = 0; i < 50; ++i) {
    bike.transform().setPosition({static_cast<float>(i), 0.5f, -2.0f * static_cast<float>(i)});
    track.add(bike.transform());
  }
  track.splits = {100, 250};
  const std::string path = dataDir() + "/replays/tt-01-bike-1.ghost";
  ASSERT_TRUE(track.save(path));
  GhostTrack back;
  ASSERT_TRUE(back.load(path));
  // Compared exactly, without a tolerance: the file must keep each sample bit for bit.
  EXPECT_EQ(back.samples, track.samples);
  EXPECT_EQ(back.splits, track.splits);

  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string nan = bytes;
  const float bad = NAN;
  // Overwrites the last four bytes only. The length and the start of the file stay valid, so the
  // refusal has to come from checking the values themselves.
  std::memcpy(&nan[nan.size() - sizeof bad], &bad, sizeof bad);
  // Each case spoils one thing: three bytes missing at the end, a different 8-byte start, no
  // content at all, or a value that is not a number.
  for (const Case& c :
       {Case{"cut", bytes.substr(0, bytes.size() - 3)}, Case{"foreign", "TCGHOST9" + bytes.substr(8)},
        Case{"empty", ""}, Case{"not a number", nan}}) {
    SCOPED_TRACE(c.what);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before load() opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    GhostTrack t;
    EXPECT_FALSE(t.load(path));
    EXPECT_EQ(t.size(), 0u) << "a refused file leaves no path to follow";
  }
  // A path that names a directory must be refused like a bad file.
  EXPECT_FALSE(GhostTrack{}.load(dataDir()));
}

TEST_F(TimeTrialGhostTest, GhostCopiesTheBikesLooksSeeThroughAndNothingElse) {
  launchLevel(7);
  frame();
  frame();
  auto* gpm = engine().findObjectOfType<GamePlayManager>();
  ASSERT_NE(gpm, nullptr);
  GameObject* bike = gpm->player.get();
  ASSERT_NE(bike, nullptr);
  std::vector<MeshRenderer*> looks;
  bike->getComponentsInChildren(looks, false);
  // Without this the comparisons below would pass for a bike with no renderers.
  ASSERT_FALSE(looks.empty());
  GameObject* ghost = TimeTrialGhost::build(*engine().activeScene(), *bike);
  std::vector<MeshRenderer*> copies;
  ghost->getComponentsInChildren(copies);
  // One copy per renderer found on the bike; a missing part or an extra one fails here.
  ASSERT_EQ(copies.size(), looks.size());
  for (MeshRenderer* m : copies) {
    ASSERT_FALSE(m->materials.empty());
    for (const MaterialPtr& mat : m->materials) {
      EXPECT_TRUE(mat->transparent);
      EXPECT_LT(mat->color.a, 1.0f);
    }
    // Only looks: no collider, body or controller that could touch the ride.
    EXPECT_EQ(m->gameObject().components().size(), 1u);
  }
  // The player's bike keeps its own, opaque materials.
  for (MeshRenderer* m : looks)
    for (const MaterialPtr& mat : m->materials) EXPECT_FALSE(mat && mat->transparent && mat->color.a < 0.6f);
}

}  // namespace tc::test
