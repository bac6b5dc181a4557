// The scene effects of the shipped levels at work in the running game: props moving along their
// routes beside the road, the level's title card, the next checkpoint's pulsing marker, chase
// lights on the finish gantry, story heads turning to the speaker and a shot's camera keeping
// its subject in view.
#include <algorithm>
#include <cmath>
#include <map>

#include "game/world/CameraTarget.h"
#include "game/world/Fade.h"
#include "game/world/LevelManager.h"
#include "game/world/MoveShaderOffset.h"
#include "game/world/MyLookAt.h"
#include "game/world/MyWayPoint.h"
#include "game/world/ScalingObject.h"
#include "game/world/SmoothFollowCSharp.h"
#include "game/world/levelgen/LevelData.h"
#include "game/world/levelgen/TrackBuilder.h"
#include "game/world/levelgen/TrackPath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Widgets.h"
#include "platform/view/MeshRenderer.h"
#include "support/game/GameFixture.h"

namespace tc::test {
namespace {

// Drops the height, so distances to the road are measured in plan and a helicopter above it counts
// as on it.
glm::vec2 ground(const glm::vec3& p) {
  return {p.x, p.z};
}

/// Angle in degrees between a direction and the way from `from` to `to`.
float degreesOff(const glm::vec3& dir, const glm::vec3& from, const glm::vec3& to) {
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
  // clamp prevents that. The two points must differ, as a zero vector has no direction.
  const float c = glm::dot(glm::normalize(dir), glm::normalize(to - from));
  return glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f)));
}

// runFor is made public because the free function expectScrolls below steps the game through a
// reference to this class.
class SceneEffectsInPlayTest : public GameFixture {
 public:
  using GameFixture::runFor;

 protected:
  LevelManager& levels() {
    auto* lm = object("LevelManager")->getComponent<LevelManager>();
    EXPECT_NE(lm, nullptr);
    return *lm;
  }
  std::vector<MyWayPoint*> movers(GameObject& root) {
    std::vector<MyWayPoint*> out;
    root.getComponentsInChildren<MyWayPoint>(out);
    return out;
  }
  /// The moving props of a level's scenery (the story sets have movers of their own).
  std::vector<MyWayPoint*> props(int level) {
    // Levels are numbered from 1 and the list from 0, so level 7 is entry 6. An index out of range
    // throws.
    GameObject* group = levels().levels.at(static_cast<size_t>(level - 1))->findChild("movingProps");
    EXPECT_NE(group, nullptr) << "level " << level;
    // A missing group is reported above and gives an empty list, so the caller's own checks still
    // run.
    return group ? movers(*group) : std::vector<MyWayPoint*>{};
  }
};

TEST_F(SceneEffectsInPlayTest, EveryLevelHasPropsOnRoutesClearOfTheRoadAndNothingOfThemCollides) {
  // One launch is enough: the scene holds the objects of all twenty levels, and their routes can
  // be read without playing them.
  launchLevel(7);
  const std::string content = engine().config().contentDir;
  std::map<std::string, int> themesSeen;
  for (int level = 1; level <= 20; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const LevelData data = LevelData::require(content, level);
    const TrackPath centre(data.centerline, data.closed);
    // An open road is lengthened by the run-off at its ends, so props there are checked too. A
    // closed one has no ends to lengthen.
    const TrackPath road =
        data.closed ? centre : centre.extended(TrackBuilder::kRideRunOff, TrackBuilder::kRideRunOff);
    auto props = this->props(level);
    EXPECT_GE(props.size(), 3u) << "a few props per level";
    // Levels of one theme share a key, so the size of the map at the end is the number of
    // different themes met.
    themesSeen[data.theme] += static_cast<int>(props.size());
    // Every mover of the level, the story sets' included, keeps off the road: no waypoint and no
    // point of a stretch between two (run as a loop) within the road's width of its centre line.
    for (MyWayPoint* m : movers(*levels().levels.at(static_cast<size_t>(level - 1)))) {
      SCOPED_TRACE(m->gameObject().name());
      ASSERT_NE(m->path, nullptr);
      ASSERT_GE(m->path->childCount(), 2u);
      EXPECT_FALSE(m->rand) << "random mode would draw from the game's random numbers";
      const size_t n = m->path->childCount();
      float nearest = 1e9f;
      for (size_t i = 0; i < n; ++i) {
        const glm::vec2 a = ground(m->path->child(i)->transform().position());
        // The modulo joins the last waypoint to the first: with four, the stretch from 3 leads
        // back to 0.
        const glm::vec2 b = ground(m->path->child((i + 1) % n)->transform().position());
        // Samples every fiftieth of the stretch, so points on a 100 m stretch lie 2 m apart.
        // Rounding in the repeated sum may skip t = 1, but that point is the start of the next
        // stretch and is checked there.
        for (float t = 0.0f; t <= 1.0f; t += 0.02f)
          nearest = std::min(nearest, road.distanceTo(a + (b - a) * t));
      }
      EXPECT_GT(nearest, data.width);
      // Drawn only: a collider or body would change the ride.
      std::vector<Collider*> colliders;
      m->gameObject().getComponentsInChildren<Collider>(colliders);
      EXPECT_TRUE(colliders.empty());
      EXPECT_EQ(m->gameObject().getComponentInChildren<Rigidbody>(), nullptr);
    }
  }
  EXPECT_EQ(themesSeen.size(), 6u) << "every theme has its props";
}

TEST_F(SceneEffectsInPlayTest, PropsWalkFlyAndDriveAlongTheirRoutesAtTheirSpeeds) {
  launchLevel(2);  // the docks: people, forklifts and the helicopter
  runFor(1.0);
  auto props = this->props(2);
  ASSERT_FALSE(props.empty());
  struct Seen {
    glm::vec3 at;
    int num;
  };
  std::vector<Seen> before;
  // Keeps each prop's position and waypoint number as the baseline for the ten seconds that
  // follow.
  for (MyWayPoint* m : props) before.push_back({m->transform().position(), m->num});
  std::vector<float> travelled(props.size(), 0.0f);
  std::vector<bool> advanced(props.size(), false);
  std::vector<glm::vec3> last;
  for (const Seen& s : before) last.push_back(s.at);
  for (int f = 0; f < 600; ++f) {  // 10 s
    frame();
    for (size_t i = 0; i < props.size(); ++i) {
      glm::vec3 p = props[i]->transform().position();
      // Adds up the path frame by frame, since a looping prop may end near where it began and the
      // straight distance would say little.
      travelled[i] += glm::distance(p, last[i]);
      last[i] = p;
      // Once set, the flag stays set: a prop that completes its loop may be heading for its first
      // waypoint again at the end.
      if (props[i]->num != before[i].num) advanced[i] = true;
    }
  }
  std::map<std::string, int> kinds;
  for (size_t i = 0; i < props.size(); ++i) {
    const MyWayPoint& m = *props[i];
    SCOPED_TRACE(m.gameObject().name());
    EXPECT_TRUE(m.go) << "looping movers never stop";
    // The number alone is tested here, not which waypoint comes next.
    EXPECT_TRUE(advanced[i]) << "it reached a waypoint and headed for the next";
    // Constant speed: 10 s of travel, less the frames spent arriving.
    EXPECT_NEAR(travelled[i], m.speed * 10.0f, m.speed * 10.0f * 0.05f);
    // It keeps to its route's height (the helicopter up in the air, people on the ground).
    EXPECT_NEAR(m.transform().position().y, m.path->child(0)->transform().position().y, 1e-3f);
    // Facing roughly where it is going.
    glm::vec3 ahead = m.path->child(static_cast<size_t>(m.num))->transform().position();
    // The wide limit leaves room for a prop that has just passed a waypoint and is still turning
    // to the next.
    EXPECT_LT(degreesOff(m.transform().forward(), m.transform().position(), ahead), 60.0f);
    std::string name = m.gameObject().name();
    // Removes the digits from the name, so that numbered props of one kind are counted together.
    name.erase(std::remove_if(name.begin(), name.end(), ::isdigit), name.end());
    ++kinds[name];
  }
  EXPECT_EQ(kinds["walker"], 2);
  EXPECT_EQ(kinds["forklift"], 2);
  EXPECT_EQ(kinds["helicopter"], 1);
}

TEST_F(SceneEffectsInPlayTest, TitleCardEasesInWithItsTextsAndIsGoneAfterOneSecond) {
  launchLevel(7);
  GameObject* card = nullptr;
  double startedAt = -1.0;
  float peak = 0.0f, previous = 0.0f;
  bool rose = false, fellBeforeGone = false;
  std::string title;
  // At most 120 frames, or 2 s, are watched, so a card that never appears or never goes cannot
  // hang the test.
  for (int f = 0; f < 120; ++f) {
    frame();
    GameObject* found = engine().find("titleCard");
    // Before the card has been seen, its absence means waiting; afterwards it means that the card
    // has gone and the loop ends.
    if (!found) {
      if (card) break;
      continue;
    }
    card = found;
    auto* image = card->getComponent<UIImage>();
    ASSERT_NE(image, nullptr);
    if (startedAt < 0) {
      startedAt = now();
      // The text is copied while the card exists, because the check on it comes after the card is
      // removed.
      title = card->findChild("titleName")->getComponent<Text>()->text;
      EXPECT_LT(image->color.a, 0.3f) << "it starts transparent";
      EXPECT_NE(card->getComponent<Fade>(), nullptr);
    }
    const float a = image->color.a;
    if (a > previous + 1e-4f) rose = true;
    // Needs a drop of more than 0.05 below the highest value so far, so small wobbles at the top
    // do not count as easing out.
    if (a < peak - 0.05f) fellBeforeGone = true;
    peak = std::max(peak, a);
    previous = a;
    for (const char* t : {"titleLevel", "titleName"})
      EXPECT_FLOAT_EQ(card->findChild(t)->getComponent<Text>()->color.a, a) << t << " follows the plate";
  }
  ASSERT_NE(card, nullptr) << "the level shows its title card";
  EXPECT_TRUE(rose);
  EXPECT_GT(peak, 0.95f) << "all but opaque at its height";
  EXPECT_TRUE(fellBeforeGone) << "it eases out before it goes";
  EXPECT_EQ(engine().find("titleCard"), nullptr);
  // The loop stops on the first frame without the card, so the time now is that of its removal,
  // give or take the 2.5 frames allowed.
  EXPECT_NEAR(now() - startedAt, 1.0, 2.5 / 60.0) << "removed one second after it started";
  EXPECT_EQ(title, "Midtown Cross") << "the level's own card";
}

TEST_F(SceneEffectsInPlayTest, NextCheckpointsMarkerPulsesAndTheNextOneTakesOver) {
  launchLevel(6);
  runFor(0.5);
  // Watches one marker for 3 s and returns its largest factor and its number of turns. Both
  // returns must build the same pair type, float and int, for the lambda's return type to be
  // deduced.
  auto pulse = [&](const std::string& checkpoint) {
    GameObject* marker = engine().find(checkpoint) ? engine().find(checkpoint)->findChild("marker") : nullptr;
    EXPECT_NE(marker, nullptr) << checkpoint;
    if (!marker) return std::pair(0.0f, 0);
    auto* s = marker->getComponent<ScalingObject>();
    EXPECT_NE(s, nullptr);
    // Dividing by the starting scale gives the pulse factor, which can be compared with the
    // component's limits whatever the marker's size.
    const float base = s->baseScale.x;
    float lo = 1e9f, hi = 0.0f, prev = marker->transform().localScale.x;
    int turns = 0, dir = 0;
    for (int f = 0; f < 180; ++f) {  // 3 s
      frame();
      const float x = marker->transform().localScale.x;
      lo = std::min(lo, x / base);
      hi = std::max(hi, x / base);
      // An unchanged scale keeps the previous direction, so a pause at a limit is not counted as a
      // turn. The direction starts at 0, and the first movement is not counted either.
      const int d = x > prev ? 1 : x < prev ? -1 : dir;
      if (dir != 0 && d != dir) ++turns;
      dir = d;
      prev = x;
    }
    EXPECT_NEAR(lo, s->minSize, 0.02f);
    EXPECT_NEAR(hi, s->maxSize, 0.02f);
    return std::pair(hi, turns);
  };
  auto [hi0, turns0] = pulse("CheckPnt_0");
  // Four turns are two full pulses, a low bar for 3 s that does not depend on where in the pulse
  // the watch began.
  EXPECT_GE(turns0, 4) << "pulses about once a second";
  EXPECT_EQ(engine().find("CheckPnt_1"), nullptr) << "only the next checkpoint shows";
  script("at " + std::to_string(now() + 0.1) + " warp name:CheckPnt_0\n");
  runFor(1.0);
  EXPECT_EQ(engine().find("CheckPnt_0"), nullptr);
  auto [hi1, turns1] = pulse("CheckPnt_1");
  EXPECT_GE(turns1, 4);
}

/// Launches a level, finds the active object and checks that its own copy of `material`
/// scrolls at its speed while the scene's shared material stays still.
void expectScrolls(SceneEffectsInPlayTest& t, Engine& engine, const std::string& objectName,
                   const std::string& material, const std::string& texture) {
  // The ASSERT macros return from the function they stand in, which therefore has to be void.
  GameObject* o = engine.find(objectName);
  ASSERT_NE(o, nullptr) << objectName;
  auto* scroll = o->getComponent<MoveShaderOffset>();
  ASSERT_NE(scroll, nullptr);
  ASSERT_NE(scroll->rend, nullptr);
  // The renderer's own copy of the material, held here so that both offset readings come from the
  // same object.
  MaterialPtr own = scroll->rend->material();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->texture, texture);
  const float u0 = own->mainTextureOffset.x;
  const double t0 = Time::time();
  t.runFor(2.0);
  const float u1 = own->mainTextureOffset.x;
  const double elapsed = Time::time() - t0;
  EXPECT_LT(u1, u0) << "the texture slides along u";
  // At a speed of 0.5, two seconds should move the offset by 1. The plain difference works only
  // while the offset is not wrapped back into 0 to 1. The tolerance equals 0.05 s of scrolling, or
  // three frames.
  EXPECT_NEAR(u0 - u1, scroll->scrollSpeed * elapsed, scroll->scrollSpeed * 0.05);
  EXPECT_EQ(engine.activeScene()->materials().at(material)->mainTextureOffset, glm::vec2(0.0f))
      << "the shared material stays still";
}

TEST_F(SceneEffectsInPlayTest, ChaseLightsRunAlongTheRaceGantry) {
  launchLevel(7);
  runFor(0.5);
  expectScrolls(*this, engine(), "gantryLights", "rideChaseLights", "trackChaseLights");
}

TEST_F(SceneEffectsInPlayTest, ListenersInAStoryShotTurnTheirHeadsToTheSpeaker) {
  launchLevel(4);
  // The checks depend on this moment of the story: the dialogue box must be open and the boss
  // speaking.
  runFor(12.5);  // the dialogue shot, the boss's first line
  ASSERT_TRUE(object("dialogBox")->activeSelf());
  auto* speakerCam = object("story4SpeakerCam")->getComponent<SmoothFollowCSharp>();
  ASSERT_NE(speakerCam, nullptr);
  auto check = [&](const std::string& speaker, const std::vector<std::string>& listeners) {
    SCOPED_TRACE(speaker);
    ASSERT_NE(speakerCam->target, nullptr);
    // The camera follows a child object of the speaker rather than the speaker itself, so the
    // parent is compared.
    EXPECT_EQ(speakerCam->target->parent(), object(speaker)) << "the camera is on the speaker";
    const glm::vec3 speakerHead = object(speaker + "Head")->transform().position();
    for (const std::string& l : listeners) {
      SCOPED_TRACE(l);
      GameObject* head = object(l + "Head");
      auto* look = head->getComponent<MyLookAt>();
      ASSERT_NE(look, nullptr);
      // Checks the target as well as the angle, since a head could face the right way by chance.
      EXPECT_EQ(look->target, object(speaker + "Head"));
      EXPECT_LT(degreesOff(head->transform().forward(), head->transform().position(), speakerHead), 0.5f);
    }
  };
  check("story4Boss", {"story4Player"});
  // The gang stand turned to each other; their heads turn away from their bodies, to the player.
  for (const char* g : {"story4Gang0", "story4Gang1"}) {
    GameObject* head = object(std::string(g) + "Head");
    // With the origin as the start point, the body's forward vector serves as the end point, so
    // this measures the angle between two directions. It would be near 0 if the head simply
    // followed the body.
    EXPECT_GT(degreesOff(head->transform().forward(), {0, 0, 0}, object(g)->transform().forward()), 25.0f)
        << g;
  }
  // Pressing the dialogue box moves on to the next line, where the player speaks; the camera and
  // the heads must have changed targets within the 0.2 s.
  script("at " + std::to_string(now() + 0.05) + " press dialogBox\n");
  runFor(0.2);
  check("story4Player", {"story4Boss", "story4Gang0", "story4Gang1"});
}

TEST_F(SceneEffectsInPlayTest, ShotCameraKeepsTheRiderComingInInView) {
  launchLevel(4);
  runFor(6.5);  // the second shot, as the last of the gang rides in
  GameObject* shot = object("story4Shot1");
  ASSERT_TRUE(shot->activeInHierarchy());
  auto* keep = shot->getComponent<CameraTarget>();
  ASSERT_NE(keep, nullptr);
  GameObject* subject = keep->m_TargetOffset.get();
  ASSERT_EQ(subject, object("story4ArrivalView"));
  auto* rider = object("story4Arrival")->getComponent<MyWayPoint>();
  ASSERT_NE(rider, nullptr);
  glm::vec3 first = subject->transform().position();
  glm::quat firstLook = shot->transform().rotation();
  for (int f = 0; f < 200; ++f) {
    frame();
    // The shot may end before the 200 frames are over; from then on its camera is no longer
    // checked.
    if (!shot->activeInHierarchy()) break;
    EXPECT_LT(degreesOff(shot->transform().forward(), shot->transform().position(),
                         subject->transform().position()),
              0.1f);
  }
  EXPECT_GT(glm::distance(subject->transform().position(), first), 8.0f) << "the subject moved";
  // The dot product of two unit quaternions is the cosine of half the angle between them, so 0.999
  // stands for a turn of about 5 degrees. The absolute value is needed because q and -q are the
  // same rotation.
  EXPECT_LT(std::abs(glm::dot(shot->transform().rotation(), firstLook)), 0.999f)
      << "and the camera turned with it";
  runFor(5.0);
  // Unlike the looping props, this mover stops at the last waypoint of its path and clears its go
  // flag.
  EXPECT_FALSE(rider->go) << "parked at the end of its ride";
  GameObject* last = rider->path->child(rider->path->childCount() - 1);
  EXPECT_LT(glm::distance(rider->transform().position(), last->transform().position()), 0.1f);
}

}  // namespace
}  // namespace tc::test
