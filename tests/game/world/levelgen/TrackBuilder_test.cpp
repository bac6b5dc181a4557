/*
 * Checks the path from a level's JSON to the world built from it. LevelData parses and validates
 * the file, TrackPath measures along and around its centre line, and TrackBuilder turns both into
 * ground, road, barriers and scenery under the level's root. The tests look at the result through
 * the built parts, mostly by comparing world positions of vertices with the distance to the road.
 * Weather, which changes the fog and adds rain, and the handling values of the shipped bikes are
 * checked here too.
 */
#include "game/world/levelgen/TrackBuilder.h"

#include <cmath>
#include <fstream>
#include <set>

#include "game/world/LevelWorldFixture.h"
#include "game/world/Weather.h"
#include "game/world/levelgen/LevelData.h"
#include "game/world/levelgen/RoadsideBuilder.h"
#include "game/world/levelgen/TrackPath.h"
#include "platform/core/ContentError.h"
#include "platform/packages/BikeController.h"
#include "platform/view/MeshLibrary.h"
#include "platform/view/MeshRenderer.h"

namespace tc::test {

namespace {
const std::string kContent = std::string(TC_SOURCE_DIR) + "/content";

// The road runs from the origin along +z and is 14 m wide, so its edges lie at x = -7 and x = 7.
// The positions written out in the tests below rely on that.
LevelData straightRide(float length = 400) {
  LevelData d;
  d.level = 99;
  d.kind = "ride";
  d.theme = "downtown";
  d.width = 14;
  d.centerline = {{0, 0}, {0, length}};
  return d;
}

GameObject* part(TrackBuilder& b, const std::string& name) {
  for (GameObject* o : pointers(b.parts()))
    if (o->name() == name) return o;
  // Null is a valid answer: the shipped level test uses it to tell that a level has no water.
  // Elsewhere the result is dereferenced, so the part must exist.
  return nullptr;
}

/// The part's mesh with its cells put back together (positions only).
MeshData meshOf(GameObject& o) {
  // Indices are left out, so the result serves for checks on vertices but not on triangles. A mesh
  // name that the library does not know gives an empty result.
  MeshData all;
  if (auto entry = MeshLibrary::find(o.getComponent<MeshRenderer>()->mesh))
    for (const MeshData& cell : entry->parts)
      all.positions.insert(all.positions.end(), cell.positions.begin(), cell.positions.end());
  return all;
}

/// Nearest distance from any vertex of `mesh` at or below `below` metres up to the road's centre line.
float closestVertex(const MeshData& mesh, const TrackPath& road, float below = 1e9f) {
  // With no vertex low enough the result stays at 1e9, which passes a "farther than" check. That
  // is why the scenery test also asks for a minimum number of vertices.
  float best = 1e9f;
  for (const glm::vec3& p : mesh.positions)
    if (p.y <= below) best = std::min(best, road.distanceTo({p.x, p.z}));
  return best;
}
}  // namespace

TEST(LevelDataTest, ReadsTheKeysAndRejectsBrokenOnes) {
  auto good = LevelData::parse(nlohmann::json::parse(R"({"level": 3, "name": "Ring", "kind": "race",
      "theme": "highway", "weather": "fog", "seed": 12, "width": 15, "closed": true,
      "centerline": [[0, 0], [0, 50], [40, 50]], "rivals": []})"));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->level, 3);
  EXPECT_TRUE(good->isRace());
  EXPECT_EQ(good->weather, "fog");
  EXPECT_EQ(good->seed, 12u);
  EXPECT_EQ(good->centerline.size(), 3u);
  EXPECT_EQ(good->centerline[2], glm::vec2(40, 50));

  // Each document breaks one rule, and the fragment must occur in the reported reason; fragments
  // that begin with a slash also pin the path to the offending key. The misspelt "widht" has to
  // stay as it is, since it shows that unknown keys are refused and not ignored.
  struct Case {
    const char* doc;
    const char* why;
  } bad[] = {
      {R"([1, 2])", "expected an object"},
      {R"({"width": 14})", "'centerline' must be an array"},
      {R"({"centerline": [[0, 0]]})", "at least two points"},
      {R"({"centerline": [[0, 0], [1]]})", "point 1 must be [x, z]"},
      {R"({"centerline": [[0, 0], [0, 9]], "width": "wide"})", "'width' must be a number"},
      {R"({"centerline": [[0, 0], [0, 9]], "width": 0})", "'width' must lie between"},
      {R"({"centerline": [[0, 0], [0, 9]], "closed": 1})", "'closed' must be true or false"},
      {R"({"centerline": [[0, 0], [0, 9]], "theme": 4})", "/theme: 'theme' must be a string"},
      {R"({"centerline": [[0, 0], [0, 9]], "widht": 14})", "/widht: unknown key 'widht'"},
      {R"({"centerline": [[0, 0], [0, 9]], "kind": "sprint"})", "/kind: unknown kind 'sprint'"},
      {R"({"centerline": [[0, 0], [0, 9]], "seed": -1})", "/seed: 'seed' must be a whole number"},
      {R"({"centerline": [[0, 0], [0, 9]], "level": 2.5})", "/level: 'level' must be a whole number"},
      {R"({"centerline": [[0, 0], [0, 9]], "rivals": {}})", "/rivals: 'rivals' must be an array"},
  };
  for (const Case& c : bad) {
    std::string why;
    EXPECT_FALSE(LevelData::parse(nlohmann::json::parse(c.doc), &why)) << c.doc;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.doc << ": " << why;
  }
  std::string why;
  // There is no level 42 in the content folder, so this exercises the missing file and not a
  // parsing error.
  EXPECT_FALSE(LevelData::load(kContent, 42, &why));
  EXPECT_NE(why.find("level42.json: /: cannot open file"), std::string::npos) << why;
}

TEST(TrackPathTest, MeasuresWrapsAndFindsTheNearestRoad) {
  // A 100 m square lap, anticlockwise seen from above (+x right, +z forward).
  TrackPath lap({{0, 0}, {0, 100}, {100, 100}, {100, 0}}, true);
  EXPECT_FLOAT_EQ(lap.length(), 400);
  // Distances on a closed path wrap round its 400 m: 450 becomes 50, half way up the first side,
  // and -50 becomes 350, half way along the last side from (100, 0) back to the start.
  EXPECT_EQ(lap.pointAt(450), glm::vec2(0, 50));
  EXPECT_EQ(lap.pointAt(-50), glm::vec2(50, 0));
  EXPECT_EQ(lap.directionAt(150), glm::vec2(1, 0));
  EXPECT_EQ(TrackPath::rightOf({0, 1}), glm::vec2(1, 0));
  EXPECT_NEAR(TrackPath::yawOf({1, 0}), 1.5707963f, 1e-6f);

  // Mitred offsets keep their distance from both sides of every corner.
  auto inner = lap.offset(10);
  // The offset goes to the right of travel, which is inwards on this lap. The corner moves by 10
  // on both axes, so it lies about 14.1 m from the old corner while staying 10 m from each side.
  EXPECT_NEAR(inner[0].x, 10, 1e-4f);
  EXPECT_NEAR(inner[0].y, 10, 1e-4f);
  EXPECT_NEAR(lap.pointOn(inner, 50).x, 10, 1e-4f);

  // The probe at (130, 140) is nearest to a corner and not to a side: 30 and 40 m away on the
  // axes, so 50 m in all.
  struct Probe {
    glm::vec2 p;
    float d;
  } probes[] = {{{50, 50}, 50}, {{-30, 50}, 30}, {{130, 140}, 50}, {{1000, 100}, 900}, {{0, 0}, 0}};
  for (const Probe& q : probes) EXPECT_NEAR(lap.distanceTo(q.p), q.d, 1e-3f) << q.p.x << "," << q.p.y;

  TrackPath open({{0, 0}, {0, 100}}, false);
  // An open path clamps to its end where a closed one would wrap. Extending it by 20 and 30 m
  // gives 20 + 100 + 30 = 150 m, with the start moved back to z = -20.
  EXPECT_EQ(open.pointAt(150), glm::vec2(0, 100));
  TrackPath longer = open.extended(20, 30);
  EXPECT_FLOAT_EQ(longer.length(), 150);
  EXPECT_EQ(longer.points().front(), glm::vec2(0, -20));
}

using TrackBuilderTest = LevelWorldFixture;

TEST_F(TrackBuilderTest, BuildsGroundRoadBarriersAndSceneryUnderTheRoot) {
  GameObject& root = make("level99");
  auto& b = root.addComponent<TrackBuilder>();
  LevelData d = straightRide();
  ASSERT_TRUE(b.build(d));
  for (const char* name : {"ground", "road", "roadside", "barriers", "scenery", "lights"}) {
    GameObject* o = part(b, name);
    ASSERT_NE(o, nullptr) << name;
    EXPECT_EQ(o->parent(), &root) << name;
  }
  // The ground collides as one static plane at the road's height that reaches past its ends.
  GameObject& ground = *part(b, "ground");
  auto* top = ground.getComponent<MeshCollider>();
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(top->isStatic);
  ASSERT_FALSE(top->vertices.empty());
  // Collider vertices are local. They are taken to the world by scale and position alone, which
  // holds as long as the ground is not rotated.
  glm::vec3 s = ground.transform().lossyScale(), c = ground.transform().position();
  float lowZ = 1e9f, highZ = -1e9f;
  for (const glm::vec3& v : top->vertices) {
    EXPECT_FLOAT_EQ(c.y + v.y * s.y, 0.0f);
    lowZ = std::min(lowZ, c.z + v.z * s.z), highZ = std::max(highZ, c.z + v.z * s.z);
  }
  EXPECT_LT(lowZ, -TrackBuilder::kRideRunOff);
  EXPECT_GT(highZ, d.centerline[1].y + TrackBuilder::kRideRunOff);

  // Barriers: static mesh colliders standing just beyond both edges and across both ends.
  std::vector<MeshCollider*> walls;
  part(b, "barriers")->getComponentsInChildren(walls);
  ASSERT_FALSE(walls.empty());
  const float edge = d.width / 2 + TrackBuilder::kBarrierGap;
  const float end = d.centerline[1].y + TrackBuilder::kRideRunOff;
  int capVertices = 0;
  for (MeshCollider* wall : walls) {
    EXPECT_TRUE(wall->isStatic);
    ASSERT_FALSE(wall->vertices.empty());
    EXPECT_EQ(wall->vertices.size() % 3, 0u);
    for (const glm::vec3& v : wall->vertices) {
      // Each vertex must belong to a side wall, within half the barrier's thickness of the edge
      // line, or to an end wall, within 1 m of where the run-off ends.
      bool side = std::abs(std::abs(v.x) - edge) <= RoadsideBuilder::kBarrierThickness / 2 + 1e-3f;
      bool cap = std::abs(v.z + TrackBuilder::kRideRunOff) < 1 || std::abs(v.z - end) < 1;
      capVertices += cap;
      EXPECT_TRUE(side || cap) << v.x << "," << v.z;
    }
  }
  // Without this count the loop would also pass with side walls alone and both ends of the road
  // open.
  EXPECT_GT(capVertices, 0);

  // The theme's scenery stands clear of the road and its barriers.
  TrackPath road(d.centerline, false);
  const MeshData& scenery = meshOf(*part(b, "scenery"));
  EXPECT_GT(scenery.positions.size(), 1000u);
  EXPECT_GT(closestVertex(scenery, road), d.width / 2 + 1.0f);

  // The meshes go with the level.
  const std::string name = part(b, "scenery")->getComponent<MeshRenderer>()->mesh;
  // The mesh name was copied first because the renderer goes away with the root. The frame gives
  // the destruction time to take effect before the library is asked.
  engine->destroy(root);
  frames(1);
  EXPECT_EQ(MeshLibrary::find(name), nullptr);
}

TEST_F(TrackBuilderTest, SceneryKeepsAwayFromTheLevelsOwnSets) {
  GameObject& root = make("level99");
  // A story set beside the road, 20 m out, and its camera across it.
  GameObject& set = make("storySet", &root);
  set.addComponent<MeshRenderer>();
  set.transform().setPosition({27, 0, 200});
  GameObject& cam = make("shot", &root);
  cam.addComponent<CameraView>();
  cam.transform().setPosition({-25, 2, 120});
  // The set and the camera must stand under the root before build runs, because the scenery is
  // placed during that call.
  auto& b = root.addComponent<TrackBuilder>();
  ASSERT_TRUE(b.build(straightRide()));
  for (const glm::vec3& p : meshOf(*part(b, "scenery")).positions) {
    EXPECT_GT(glm::length(glm::vec2(p.x - 27, p.z - 200)), 18.0f);
    EXPECT_GT(glm::length(glm::vec2(p.x + 25, p.z - 120)), 18.0f);
  }
}

TEST_F(TrackBuilderTest, SameSeedSameLookOtherSeedOtherLook) {
  LevelData d = straightRide();
  // Only the seed differs between calls, as d is shared by reference. All three roots stay where
  // make puts them, so their vertices can be compared directly.
  auto build = [&](uint32_t seed, const std::string& name) {
    d.seed = seed;
    auto& b = make(name).addComponent<TrackBuilder>();
    EXPECT_TRUE(b.build(d));
    return meshOf(*part(b, "scenery")).positions;
  };
  auto a = build(5, "a");
  auto again = build(5, "b");
  auto other = build(6, "c");
  EXPECT_EQ(a, again);
  EXPECT_NE(a, other);
}

TEST_F(TrackBuilderTest, NoUsableRoadBuildsNothingAndAwakeFailsOnBadData) {
  auto& b = make("root").addComponent<TrackBuilder>();
  LevelData d = straightRide();
  // One point has no length and no direction, so build must return false and leave the builder
  // marked as not built.
  d.centerline = {{3, 3}};
  EXPECT_FALSE(b.build(d));
  EXPECT_FALSE(b.built());

  GameObject& holder = make("missing");
  // Adding a component to an active object would wake it with its default level. Keeping the
  // holder inactive lets the level be set first, and setActive then triggers the load.
  holder.setActive(false);
  holder.addComponent<TrackBuilder>().level = 42;
  // A level without its road cannot be played: the load fails like one of a bad scene.
  try {
    holder.setActive(true);
    ADD_FAILURE() << "no error for a missing level file";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("level42.json"), std::string::npos) << e.what();
  }
}

TEST_F(TrackBuilderTest, ABikeRidingOffTheRoadIsStoppedByTheBarrier) {
  auto& b = make("level99").addComponent<TrackBuilder>();
  ASSERT_TRUE(b.build(straightRide()));
  GameObject& bk = bike({0, 0.05f, 60});
  bk.transform().setEulerAngles({0, 90, 0});  // facing +x, straight at the right-hand barrier
  auto& ctl = bk.addComponent<BikeController>();
  ctl.externalControl = true;
  ctl.setControls(1, 0);
  seconds(4);
  const float barrier = 7 + TrackBuilder::kBarrierGap - RoadsideBuilder::kBarrierThickness / 2;
  // The limit is the barrier's inner face: half the road width of 7, plus the gap, less half the
  // thickness. The two checks after it rule out a bike that never set off and one that is still
  // moving fast.
  EXPECT_LT(bk.transform().position().x, barrier);
  EXPECT_GT(bk.transform().position().x, 4.0f);  // it did ride up to it
  EXPECT_LT(std::abs(ctl.speed()), 3.0f);
}

TEST_F(TrackBuilderTest, EveryShippedLevelBuildsWithItsRoadClear) {
  for (int n = 1; n <= 20; ++n) {
    std::string why;
    auto d = LevelData::load(kContent, n, &why);
    ASSERT_TRUE(d) << why;
    EXPECT_EQ(d->level, n);
    // Levels 1 to 5 are races; from 6 on, odd numbers are races and even ones rides, so 6 is a
    // ride and 7 a race. Races are closed laps and rides are open roads.
    EXPECT_EQ(d->isRace(), n <= 5 || n % 2 == 1) << n;
    EXPECT_EQ(d->closed, d->isRace()) << n;
    auto& b = make("level" + std::to_string(n)).addComponent<TrackBuilder>();
    ASSERT_TRUE(b.build(*d)) << n;
    // Nothing of the scenery stands on the road or its edges (lamp arms and gantries reach over
    // it from above head height).
    TrackPath road(d->centerline, d->closed);
    // Only vertices up to 4 m high count, so that whatever reaches over the road above that height
    // does not fail the check.
    EXPECT_GT(closestVertex(meshOf(*part(b, "scenery")), road, 4.0f), d->width / 2 + 1.0f) << n;
    EXPECT_EQ(part(b, "water") != nullptr, d->theme == "docks") << n;
  }
}

TEST_F(TrackBuilderTest, WeatherChangesTheSkyAndRainFallsAroundTheCamera) {
  auto& env = make("Environment").addComponent<Environment>();
  GameObject& cam = make("mainCam");
  cam.addComponent<BikeFollowCamera>();
  cam.transform().setPosition({10, 3, 20});
  const float clearFog = env.fogEnd;

  GameObject& holder = make("weather");
  // The kind has to be set before the component wakes, so the holder stays inactive until then.
  // The fog and the particles are checked straight after activation, without a frame in between.
  holder.setActive(false);
  auto& rain = holder.addComponent<Weather>();
  rain.kind = "rain";
  holder.setActive(true);
  EXPECT_LT(env.fogEnd, clearFog);
  ASSERT_NE(rain.particles(), nullptr);
  frames(2);
  glm::vec3 p0 = rain.particles()->transform().position();
  EXPECT_FLOAT_EQ(p0.x, 10);
  EXPECT_FLOAT_EQ(p0.z, 20);
  // Streaks are quads, each turned about the vertical to face the camera and kept upright.
  const auto& streaks = rain.particles()->getComponent<MeshRenderer>()->instances;
  ASSERT_GT(streaks.size(), 1000u);
  // Every 97th streak is a sample that spreads over the whole set. In the world matrix, column 1
  // is the streak's up axis, column 2 its z axis and column 3 its position; a dot product above
  // 0.999 allows a turn of about 2.6 degrees.
  for (size_t i = 0; i < streaks.size(); i += 97) {
    const glm::mat4 world = rain.particles()->transform().worldMatrix() * streaks[i];
    const glm::vec3 facing = -glm::normalize(glm::vec3(world[2]));  // the quad's front, -z
    glm::vec3 toCamera = glm::vec3(10, 3, 20) - glm::vec3(world[3]);
    toCamera.y = 0;
    EXPECT_GT(glm::dot(facing, glm::normalize(toCamera)), 0.999f) << i;
    EXPECT_NEAR(world[1].x, 0.0f, 1e-5f);
    EXPECT_NEAR(world[1].z, 0.0f, 1e-5f);
  }
  frames(3);
  EXPECT_LT(rain.particles()->transform().position().y, p0.y);  // falling

  GameObject& clearHolder = make("clear");
  float fog = env.fogEnd;
  auto& clear = clearHolder.addComponent<Weather>();
  // With its default kind the component adds no particles and leaves the fog as the rain had set
  // it.
  EXPECT_EQ(clear.particles(), nullptr);
  EXPECT_FLOAT_EQ(env.fogEnd, fog);
}

// The nine player bikes of the shipped GamePlay scene: each has a look of its own, and each of
// the four handling values ranks the bikes as the matching bar of the rider selection does.
TEST(ShippedBikesTest, NineDistinctBikesWhoseHandlingFollowsTheBars) {
  // Rows are bike1 to bike9, and the columns follow the order of keys below. A change to one table
  // needs the same change to the other.
  const int bars[9][4] = {{25, 30, 20, 20}, {30, 36, 27, 29}, {36, 36, 35, 37},
                          {42, 45, 44, 40}, {42, 55, 40, 45}, {50, 55, 50, 52},
                          {60, 62, 58, 61}, {70, 72, 71, 75}, {85, 88, 90, 89}};
  const char* keys[4] = {"topSpeed", "acceleration", "handling", "braking"};
  std::ifstream in(kContent + "/scenes/GamePlay.json");
  nlohmann::json scene = nlohmann::json::parse(in);
  std::set<std::string> looks;
  std::vector<nlohmann::json> controls(9);
  for (const auto& o : scene["objects"]) {
    const std::string name = o.value("name", "");
    // Only names of exactly five characters count, so "bike3" gives index 2 while a longer name
    // such as "bike3_shadow" is passed over.
    if (name.rfind("bike", 0) != 0 || name.size() != 5) continue;
    int k = name[4] - '1';
    ASSERT_TRUE(k >= 0 && k < 9) << name;
    // The look joins the name, materials and scale of each child whose first component is a
    // MeshRenderer. Two bikes alike in all of these give the same string, and the set then holds
    // fewer than nine.
    std::string look;
    for (const auto& part : o["children"])
      if (part.contains("components") && part["components"][0]["type"] == "MeshRenderer")
        look += part["name"].get<std::string>() + part["components"][0]["materials"].dump() +
                part["scale"].dump();
    looks.insert(look);
    for (const auto& c : o["components"])
      if (c["type"] == "BikeController") controls[static_cast<size_t>(k)] = c;
  }
  EXPECT_EQ(looks.size(), 9u);
  for (int a = 0; a < 9; ++a) {
    ASSERT_FALSE(controls[static_cast<size_t>(a)].is_null()) << "bike" << a + 1;
    // Pairs are taken in both orders, so a higher bar is covered when the two bikes swap places.
    // Equal bars demand equal values: bike4 and bike5 share 42 for topSpeed, yet differ in
    // handling with 44 and 40.
    for (int b = 0; b < 9; ++b)
      for (int v = 0; v < 4; ++v) {
        double x = controls[static_cast<size_t>(a)][keys[v]], y = controls[static_cast<size_t>(b)][keys[v]];
        if (bars[a][v] < bars[b][v]) {
          EXPECT_LT(x, y) << "bike" << a + 1 << " vs bike" << b + 1 << " " << keys[v];
        } else if (bars[a][v] == bars[b][v]) {
          EXPECT_EQ(x, y) << "bike" << a + 1 << " vs bike" << b + 1 << " " << keys[v];
        }
      }
  }
}

}  // namespace tc::test
