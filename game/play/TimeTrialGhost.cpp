/*
 * Records, stores and replays the path of a bike, and builds the see-through copy that follows it.
 * A run is sampled with add() and written with save(); a later run reads it back through load(),
 * or through decode() for bytes from elsewhere, and moves the copy with place(). The copy's parts
 * are laid out relative to the bike's pose, so setting the root to a recorded pose puts the whole
 * ghost where the bike was.
 */
#include "game/play/TimeTrialGhost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <sstream>

#include "platform/core/GameObject.h"
#include "platform/core/Material.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/view/MeshRenderer.h"

namespace tc {

namespace {
// Eight characters without a terminator, so sizeof is exactly the eight bytes decode() compares.
// Changing any of them makes existing ghost files unreadable.
constexpr char kMagic[8] = {'T', 'C', 'G', 'H', 'O', 'S', 'T', '1'};
/// Samples in a file at most: an hour of clock at ten samples a second.
constexpr uint32_t kMaxSamples = 36000;
/// The ghost's look: the bike's colours washed towards a bright cyan, half see-through, unlit so
/// it stays visible at night and in fog.
constexpr glm::vec4 kTint{0.45f, 0.95f, 1.0f, 0.5f};

// Walks the bike's tree but hangs every copied part directly under the ghost's root, so each part
// needs its full pose relative to the bike. An inactive object is left out with all its children.
void copyLooks(Scene& scene, GameObject& ghostRoot, const GameObject& o, const glm::mat4& toBike,
               const glm::vec4& tint) {
  if (!o.activeSelf()) return;
  if (const auto* mr = o.getComponent<MeshRenderer>()) {
    const glm::mat4 m = toBike * o.transform().worldMatrix();
    GameObject& part = scene.createObject(o.name() + "Ghost", &ghostRoot);
    part.transform().localPosition = glm::vec3(m[3]);
    // Takes the matrix apart: the length of each axis column is the scale, and the column divided
    // by it is the rotation axis. A column (0, 2, 0) gives scale 2 and axis (0, 1, 0). This needs
    // parts with no shear, mirroring or zero scale.
    glm::vec3 scale(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2])));
    part.transform().localScale = scale;
    const glm::mat3 r(glm::vec3(m[0]) / scale.x, glm::vec3(m[1]) / scale.y, glm::vec3(m[2]) / scale.z);
    part.transform().localRotation = glm::quat_cast(r);
    auto& copy = part.addComponent<MeshRenderer>();
    copy.mesh = mr->mesh;
    for (const MaterialPtr& src : mr->materials) {
      // A fresh material per part, so the tint does not reach the real bike; an empty slot gets a
      // default one.
      auto mat = std::make_shared<Material>(src ? *src : Material{});
      // Keeps 35% of the original colour: a red of 1.0 towards a tint of 0.45 becomes 0.35 +
      // 0.2925 = 0.6425. The alpha is the tint's alone.
      mat->color = glm::vec4(glm::mix(glm::vec3(mat->color), glm::vec3(tint), 0.65f), tint.a);
      mat->transparent = true;
      mat->unlit = true;
      copy.materials.push_back(std::move(mat));
    }
  }
  for (size_t i = 0; i < o.childCount(); ++i) copyLooks(scene, ghostRoot, *o.child(i), toBike, tint);
}
}  // namespace

// Appends seven floats, with the quaternion's w first, the order in which place() hands them to
// glm::quat.
void GhostTrack::add(const Transform& t) {
  const glm::vec3 p = t.position();
  const glm::quat q = t.rotation();
  samples.insert(samples.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
}

void GhostTrack::place(Transform& t, float at) const {
  const size_t n = size();
  // Leaves the target where it is for an empty track; n - 1 below would wrap around at zero.
  if (n == 0) return;
  // With three samples, 1.25 blends samples 1 and 2 at a quarter, while 5 is clamped to 2, where
  // both indices are 2 and the pose is the last sample.
  at = std::clamp(at, 0.0f, static_cast<float>(n - 1));
  const auto i = static_cast<size_t>(at);
  const size_t j = std::min(i + 1, n - 1);
  const float f = at - static_cast<float>(i);
  const float* a = &samples[i * 7];
  const float* b = &samples[j * 7];
  t.setPosition(glm::mix(glm::vec3(a[0], a[1], a[2]), glm::vec3(b[0], b[1], b[2]), f));
  t.setRotation(glm::slerp(glm::quat(a[3], a[4], a[5], a[6]), glm::quat(b[3], b[4], b[5], b[6]), f));
}

// Writes to a temporary name and renames it at the end, so a failed write leaves the previous
// best's file untouched. The order is magic, split count, splits, sample count, samples, in the
// machine's own byte order, and decode() must read the same.
bool GhostTrack::save(const std::string& path) const {
  const std::string tmp = path + ".tmp";
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    f.write(kMagic, sizeof kMagic);
    u32(static_cast<uint32_t>(splits.size()));
    for (uint32_t s : splits) u32(s);
    u32(static_cast<uint32_t>(size()));
    f.write(reinterpret_cast<const char*>(samples.data()),
            static_cast<std::streamsize>(size() * 7 * sizeof(float)));
    // Also catches a file that could not be opened, for instance because the folder was not
    // created. The block ends here so the stream is closed before the rename.
    if (!f.flush()) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

bool GhostTrack::load(const std::string& path) {
  samples.clear();
  splits.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream f(path, std::ios::binary);
  std::stringstream bytes;
  bytes << f.rdbuf();
  return decode(bytes.str());
}

// Reads into locals and moves them into the track only when everything has passed, so a failure
// halfway leaves it empty. Two splits and three samples take 8 + 4 + 8 + 4 + 84 = 108 bytes; bytes
// after that are ignored.
bool GhostTrack::decode(const std::string& bytes) {
  samples.clear();
  splits.clear();
  std::istringstream f(bytes);
  char magic[8] = {};
  uint32_t n = 0;
  auto u32 = [&](uint32_t& v) { return static_cast<bool>(f.read(reinterpret_cast<char*>(&v), 4)); };
  if (!f.read(magic, 8) || std::memcmp(magic, kMagic, 8) != 0 || !u32(n) || n > 1000) return false;
  std::vector<uint32_t> s(n);
  for (uint32_t& v : s)
    if (!u32(v)) return false;
  // The count is checked before memory is reserved for it: at most 36000 samples of 28 bytes,
  // about 1 MB.
  if (!u32(n) || n == 0 || n > kMaxSamples) return false;
  std::vector<float> data(static_cast<size_t>(n) * 7);
  if (!f.read(reinterpret_cast<char*>(data.data()),
              static_cast<std::streamsize>(data.size() * sizeof(float))))
    return false;
  // A NaN or infinity would otherwise pass through place() into the ghost's transform.
  for (float v : data)
    if (!std::isfinite(v)) return false;
  samples = std::move(data);
  splits = std::move(s);
  return true;
}

GameObject* TimeTrialGhost::build(Scene& scene, const GameObject& bike) {
  return build(scene, bike, "ghost", kTint);
}

GameObject* TimeTrialGhost::build(Scene& scene, const GameObject& bike, const std::string& name,
                                  const glm::vec4& tint) {
  GameObject& root = scene.createObject(name);
  // Relative to the bike's pose alone: the ghost's root takes position and rotation, not scale.
  const glm::mat4 pose = glm::translate(glm::mat4(1.0f), bike.transform().position()) *
                         glm::mat4_cast(bike.transform().rotation());
  // Since the pose leaves out scale, a bike scaled by 2 keeps that factor in its parts, and the
  // root can stay at scale 1.
  const glm::mat4 toBike = glm::inverse(pose);
  copyLooks(scene, root, bike, toBike, tint);
  return &root;
}

}  // namespace tc
