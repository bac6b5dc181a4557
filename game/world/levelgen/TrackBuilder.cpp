#include "game/world/levelgen/TrackBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "game/world/levelgen/MeshBatch.h"
#include "game/world/levelgen/MovesAlongRoute.h"
#include "game/world/levelgen/RoadsideBuilder.h"
#include "game/world/levelgen/SceneLooks.h"
#include "game/world/levelgen/SceneryKit.h"
#include "game/world/levelgen/TrackPath.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshGen.h"
#include "platform/render/TextureGen.h"
#include "platform/view/MeshLibrary.h"
#include "platform/view/MeshRenderer.h"
#include "platform/view/TextureLibrary.h"

namespace tc {

namespace {
constexpr const char* kRoadTexture = "trackRoadMarkings";
/// A row of bulbs, lit and dark in turn: scrolled along a banner, the lights chase.
constexpr const char* kChaseTexture = "trackChaseLights";

/// Ground beyond the road's outermost points, metres: far enough to meet the fog.
float groundMargin(const std::string& theme) {
  return theme == "docks" ? 90.0f : 700.0f;
}
/// Scenery stays this close to the road's outermost points.
float sceneryMargin(const std::string& theme) {
  return theme == "docks" ? 80.0f : 320.0f;
}

std::string themeKey(const std::string& theme) {
  std::string k;
  for (char c : theme)
    if (c != ' ') k += c;
  return k;
}

void ensureTextures() {
  if (!TextureLibrary::find(kRoadTexture))
    TextureLibrary::registerTexture(
        kRoadTexture, texgen::roadMarkings(128, {0.24f, 0.24f, 0.26f, 1.0f}, {0.95f, 0.95f, 0.9f, 1.0f}, 7));
  if (!TextureLibrary::find(kChaseTexture))
    TextureLibrary::registerTexture(
        kChaseTexture, texgen::stripes(128, 8, 12, {1.0f, 0.92f, 0.55f, 1.0f}, {0.3f, 0.12f, 0.05f, 1.0f}));
}

/// The top face of a unit box (y = 0.5), in tiles of at most kGroundTile metres once scaled to
/// `size`, as triangles.
std::vector<glm::vec3> groundTiles(glm::vec2 size) {
  constexpr float kGroundTile = 400.0f;
  int nx = std::max(1, static_cast<int>(std::ceil(size.x / kGroundTile)));
  int nz = std::max(1, static_cast<int>(std::ceil(size.y / kGroundTile)));
  std::vector<glm::vec3> v;
  v.reserve(static_cast<size_t>(nx * nz * 6));
  for (int i = 0; i < nx; ++i)
    for (int k = 0; k < nz; ++k) {
      float x0 = -0.5f + static_cast<float>(i) / static_cast<float>(nx),
            x1 = x0 + 1.0f / static_cast<float>(nx);
      float z0 = -0.5f + static_cast<float>(k) / static_cast<float>(nz),
            z1 = z0 + 1.0f / static_cast<float>(nz);
      for (glm::vec3 p : {glm::vec3(x0, 0.5f, z0), glm::vec3(x1, 0.5f, z0), glm::vec3(x0, 0.5f, z1),
                          glm::vec3(x1, 0.5f, z0), glm::vec3(x1, 0.5f, z1), glm::vec3(x0, 0.5f, z1)})
        v.push_back(p);
    }
  return v;
}

/// Ground and water are drawn in tiles of this many metres at most (their fog is worked out
/// per vertex), grouped into square cells of kPlaneCell metres that are culled one by one.
constexpr float kPlaneTile = 30.0f;
constexpr float kPlaneCell = 240.0f;
/// Metres the docks' water reaches past the road's outermost points: beyond any fog's end.
constexpr float kWaterMargin = 650.0f;

/// A flat face over the unit square (x, z in -0.5..0.5) at height `y`, facing up, that will be
/// scaled to `size` metres: in tiles and cells as above, one mesh part per cell.
std::vector<MeshData> tiledPlane(glm::vec2 size, float y) {
  const int tx = std::max(1, static_cast<int>(std::ceil(size.x / kPlaneTile)));
  const int tz = std::max(1, static_cast<int>(std::ceil(size.y / kPlaneTile)));
  const int per = std::max(1, static_cast<int>(kPlaneCell / kPlaneTile));
  std::vector<MeshData> cells;
  for (int ci = 0; ci < tx; ci += per)
    for (int ck = 0; ck < tz; ck += per) {
      MeshData m;
      const int ni = std::min(per, tx - ci), nk = std::min(per, tz - ck);
      for (int i = 0; i <= ni; ++i)
        for (int k = 0; k <= nk; ++k) {
          m.positions.emplace_back(-0.5f + static_cast<float>(ci + i) / static_cast<float>(tx), y,
                                   -0.5f + static_cast<float>(ck + k) / static_cast<float>(tz));
          m.normals.emplace_back(0.0f, 1.0f, 0.0f);
        }
      auto at = [&](int i, int k) { return static_cast<uint32_t>(i * (nk + 1) + k); };
      for (int i = 0; i < ni; ++i)
        for (int k = 0; k < nk; ++k)
          for (uint32_t v :
               {at(i, k), at(i + 1, k), at(i, k + 1), at(i + 1, k), at(i + 1, k + 1), at(i, k + 1)})
            m.indices.push_back(v);
      cells.push_back(std::move(m));
    }
  return cells;
}

/// Metres beyond the road's edge from which an object counts as a set, and the room kept around it.
constexpr float kSetGap = 6.0f;
constexpr float kSetRoom = 22.0f;

/// Ground spots of the drawn objects and cameras under `o` that stand away from the road. Props
/// that move along routes keep no room: where they stand at the start is no place of theirs, and
/// their routes are laid clear of the scenery.
void gatherSets(const GameObject& o, const TrackPath& road, float minDistance, std::vector<glm::vec2>& out) {
  for (size_t i = 0; i < o.childCount(); ++i) {
    const GameObject& c = *o.child(i);
    if (c.getComponent<MovesAlongRoute>()) continue;
    if (c.getComponent<MeshRenderer>() || c.getComponent<CameraView>()) {
      glm::vec3 p = c.transform().position();
      if (road.distanceTo({p.x, p.z}) > minDistance) out.emplace_back(p.x, p.z);
    }
    gatherSets(c, road, minDistance, out);
  }
}

void renderer(GameObject& o, const std::string& mesh, MaterialPtr m) {
  auto& r = o.addComponent<MeshRenderer>();
  r.mesh = mesh;
  r.materials = {std::move(m)};
}
}  // namespace

std::string TrackBuilder::publish(const std::string& part, MeshData mesh) {
  std::vector<MeshData> cells = splitIntoCells(mesh, kCellSize);
  mesh = MeshData{};  // given back before the cells are registered: only one copy lives on
  return publishCells(part, std::move(cells));
}

std::string TrackBuilder::publishCells(const std::string& part, std::vector<MeshData> cells) {
  // A part with nothing in it still gets its (empty) mesh, so the part is always there.
  if (cells.empty()) cells.emplace_back();
  char buf[64];
  std::snprintf(buf, sizeof buf, "track/l%02d-%u/", level_, serial_);
  std::string name = buf + part;
  MeshLibrary::registerMesh(name, std::move(cells));
  meshes_.push_back(name);
  return name;
}

void TrackBuilder::onDestroy() {
  // The parts go with this object; only the meshes are given up here.
  made_.clear();
  forgetMeshes();
}

void TrackBuilder::awake() {
  if (built() || level <= 0) return;
  Engine* e = Engine::current();
  // A level without its road cannot be played: bad level data fails the load like a bad scene.
  const LevelData data = LevelData::require(e ? e->config().contentDir : std::string("content"), level);
  if (!build(data))
    throw ContentError(
        e ? e->config().contentDir + "/" + LevelData::fileName(level) : LevelData::fileName(level),
        "/centerline", "no usable road");
}

MaterialPtr TrackBuilder::material(const std::string& name) {
  if (Scene* s = gameObject().scene()) {
    auto it = s->materials().find(name);
    if (it != s->materials().end()) return it->second;
    auto m = std::make_shared<Material>();
    s->materials()[name] = m;
    return m;
  }
  return std::make_shared<Material>();
}

GameObject& TrackBuilder::add(const std::string& name) {
  // Built detached and adopted afterwards, so components wake with their fields already set.
  auto o = std::make_unique<GameObject>(name);
  GameObject* raw = o.get();
  pending_.push_back(std::move(o));
  made_.push_back(raw);
  return *raw;
}

void TrackBuilder::clear() {
  if (Engine* e = Engine::current())
    for (GameObject* o : pointers(made_))
      if (o) e->destroy(*o);
  made_.clear();
  forgetMeshes();
}

void TrackBuilder::forgetMeshes() {
  for (const std::string& m : meshes_) MeshLibrary::unregisterMesh(m);
  meshes_.clear();
}

bool TrackBuilder::build(const LevelData& data) {
  TrackPath centre(data.centerline, data.closed);
  if (centre.points().size() < 2 || centre.length() <= 0) return false;
  clear();
  static unsigned builds = 0;
  serial_ = ++builds;
  level_ = data.level;
  const TrackPath road = data.closed ? centre : centre.extended(kRideRunOff, kRideRunOff);
  const float half = data.width * 0.5f;
  const std::string theme = themeKey(data.theme);

  glm::vec2 lo = road.points()[0], hi = lo;
  for (glm::vec2 p : road.points()) lo = glm::min(lo, p), hi = glm::max(hi, p);

  // Ground: a box drawn whose top is the plane y = 0, colliding as that top face alone, in
  // tiles (a ray meets a triangle far more cheaply than a box, and every rider probes the
  // ground three times a step).
  {
    float m = groundMargin(data.theme);
    glm::vec2 size = hi - lo + glm::vec2(2 * m), mid = (lo + hi) * 0.5f;
    GameObject& g = add("ground");
    auto& top = g.addComponent<MeshCollider>();
    top.isStatic = true;
    top.vertices = groundTiles(size);
    renderer(g, publishCells("ground", tiledPlane(size, 0.5f)), material("trackGround_" + theme));
    g.transform().localPosition = {mid.x, -1.0f, mid.y};
    g.transform().localScale = {size.x, 2.0f, size.y};
  }
  if (data.theme == "docks") {
    GameObject& w = add("water");
    glm::vec2 mid = (lo + hi) * 0.5f, size = hi - lo + glm::vec2(2 * kWaterMargin);
    // Untextured on purpose: the water fills most of a docks frame beyond the quays, and a
    // texture there costs a software renderer with two threads several milliseconds a frame.
    renderer(w, publishCells("water", tiledPlane(size, 0.0f)), material("trackWater"));
    w.transform().localPosition = {mid.x, -0.6f, mid.y};
    w.transform().localScale = {size.x, 1.0f, size.y};
  }

  // The road ribbon, textured with its markings (one dash every 10 m).
  {
    std::vector<glm::vec3> pts;
    for (glm::vec2 p : road.points()) pts.emplace_back(p.x, 0.02f, p.y);
    ensureTextures();
    renderer(add("road"), publish("road", meshgen::roadRibbon(pts, data.width, data.closed, 10.0f)),
             material("trackRoad"));
  }

  // Kerbs or pavements, the start line and the barriers (drawn with the roadside, colliding alone).
  RoadsideBuilder side(data, road, half, kBarrierGap);
  // Batches cut into cells as they are built: a level's scenery is tens of megabytes.
  MeshBatch roadside(kCellSize);
  side.build(roadside);
  float skyline = std::max(0.0f, roadside.top());  // the tallest part built, metres up
  renderer(add("roadside"), publishCells("roadside", roadside.takeCells()), material("trackScenery"));
  {
    GameObject& b = add("barriers");
    for (const auto& chunk : side.barrierChunks()) {
      if (chunk.empty()) continue;
      auto& col = b.addComponent<MeshCollider>();
      col.isStatic = true;
      col.vertices = chunk;
    }
  }

  // Scenery, from the level's seed.
  {
    SceneryRandom rng(data.seed);
    MeshBatch solid(kCellSize), glow(kCellSize);
    float m = sceneryMargin(data.theme);
    SceneryContext ctx{
        data, road, rng, solid, glow, half + kBarrierGap, lo - glm::vec2(m), hi + glm::vec2(m)};
    // The level's own sets off the road (story scenes and their cameras) keep their space.
    std::vector<glm::vec2> keepOut;
    gatherSets(gameObject(), road, half + kSetGap, keepOut);
    ctx.keepOut = &keepOut;
    ctx.keepOutRadius = kSetRoom;
    ctx.density = sceneryDensity;
    buildScenery(ctx);
    skyline = std::max({skyline, solid.top(), glow.top()});
    renderer(add("scenery"), publishCells("scenery", solid.takeCells()), material("trackScenery"));
    renderer(add("lights"), publishCells("lights", glow.takeCells()), material("trackGlow"));
  }

  for (auto& o : pending_) gameObject().addChild(std::move(o));
  pending_.clear();

  if (Scene* s = gameObject().scene())
    if (auto* env = s->findObjectOfType<Environment>(true)) {
      SceneLooks::applyTheme(*env, data.theme);
      // The sky keeps the fog's colour up to where the tallest scenery would stand at the fog's
      // end, so scenery past it can go undrawn unseen.
      env->skylineHeight = std::max(env->skylineHeight, skyline);
    }
  return true;
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(TrackBuilder, { c.field("level", &TrackBuilder::level); })
