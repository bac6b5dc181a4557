#include "game/play/RaceStandings.h"

#include <algorithm>

#include "game/play/Enemy.h"
#include "game/play/Player.h"
#include "game/play/PositionSystem.h"
#include "platform/core/GameObject.h"

namespace tc {

namespace {
/// A rider this close past the lap line (metres) whose crossing is not counted yet is taken
/// as having crossed it: the lap trigger reports the exit only once the rider is clear of it.
constexpr float kLineMargin = 15.0f;
/// Stretch of line searched around the last place found, metres ahead (a quarter of it back).
constexpr float kSearchWindow = 80.0f;
/// Farther than this from the line at the place found (a warp, a reset), the whole line is
/// searched again.
constexpr float kLostDistance = 25.0f;

glm::vec3 flat(glm::vec3 v) {
  v.y = 0;
  return v;
}
}  // namespace

bool RaceStandings::prepare(GameObject& root, GameObject* rivals, GameObject& player) {
  ready_ = false;
  GameObject* path = root.findChild("racingLine");
  GameObject* lap = nullptr;
  for (size_t i = 0; i < root.childCount() && !lap; ++i)
    if (root.child(i)->compareTag("lap")) lap = root.child(i);
  if (!path || !lap || path->childCount() < 2) return false;
  line_.setFromChildren(*path, true);
  if (line_.empty()) return false;
  lapLine_ = line_.project(lap->transform().position());

  player_ = Rider{};
  player_.object = &player;
  player_.player = player.getComponent<Player>();
  rivals_.clear();
  if (rivals)
    for (size_t i = 0; i < rivals->childCount(); ++i) {
      Rider r;
      r.object = rivals->child(i);
      r.enemy = r.object->getComponent<Enemy>();
      for (size_t k = 0; k < r.object->childCount(); ++k)
        if (auto* ps = r.object->child(k)->getComponent<PositionSystem>())
          (ps->isFront ? r.front : r.back) = ps;
      rivals_.push_back(r);
    }
  ready_ = true;
  return true;
}

float RaceStandings::progress(float s, float lapLine, float length, int lap, bool isPass) {
  if (length <= 0) return 0;
  float a = std::fmod(s - lapLine, length);
  if (a < 0) a += length;
  if (a < kLineMargin && !isPass) a += length;
  return static_cast<float>(lap - 1) * length + a;
}

float RaceStandings::measure(Rider& r) const {
  const glm::vec3 p = flat(r.object->transform().position());
  float s = r.placed ? line_.project(p, r.hint, kSearchWindow) : line_.project(p);
  if (r.placed && glm::distance(line_.pointAt(s), p) > kLostDistance) s = line_.project(p);
  r.hint = s;
  r.placed = true;
  int lap = 0;
  bool pass = false;
  if (r.player) {
    lap = r.player->lap;
    pass = r.player->isPass;
  } else if (r.enemy) {
    lap = r.enemy->lap;
    pass = r.enemy->isPass;
  }
  r.progress = progress(s, lapLine_, line_.length(), lap, pass);
  return r.progress;
}

bool RaceStandings::finished(const std::vector<Ref<GameObject>>& posOrder, const GameObject* o, size_t* at) {
  auto it = std::find(posOrder.begin(), posOrder.end(), o);
  if (it == posOrder.end()) return false;
  if (at) *at = static_cast<size_t>(it - posOrder.begin());
  return true;
}

int RaceStandings::place(const std::vector<Ref<GameObject>>& posOrder) {
  if (!ready_) return 1;
  size_t at = 0;
  const bool done = finished(posOrder, player_.object.get(), &at);
  const float mine = measure(player_);
  int ahead = 0;
  for (Rider& r : rivals_) {
    size_t rAt = 0;
    const bool rDone = finished(posOrder, r.object.get(), &rAt);
    if (done)
      r.ahead = rDone && rAt < at;
    else if (rDone)
      r.ahead = true;
    else
      r.ahead = measure(r) > mine;
    if (r.ahead) ++ahead;
  }
  return ahead + 1;
}

void RaceStandings::syncTriggers() const {
  for (const Rider& r : rivals_) {
    if (!r.front || !r.back) continue;
    r.front->gameObject().setActive(r.ahead);
    r.back->gameObject().setActive(!r.ahead);
  }
}

}  // namespace tc
