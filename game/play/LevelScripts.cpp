#include "game/play/LevelScripts.h"

#include <string>
#include <vector>

#include "game/play/GamePlayManager.h"
#include "game/play/StoryLines.h"
#include "game/state/GameConstants.h"
#include "game/state/Prefs.h"
#include "game/world/CutScenes.h"
#include "game/world/DialogScript.h"
#include "game/world/LevelManager.h"
#include "game/world/SmoothFollowCSharp.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace tc {

namespace {

enum class Kind { Opening, LongFade, ShortFade, Line, ShotChange, Pass, HandOver, PlayerIn };

/// One numbered step. Scene object k is `scenes[k]` of the level's cut-scene holder.
struct Step {
  Kind kind = Kind::Pass;
  /// Shot change: the shot switched off (the next one is switched on). Hand-over: the object
  /// activated. Line: the scene object the follow camera is aimed at, or -1.
  int a = -1;
  /// Hand-over: the object deactivated.
  int b = -1;
  /// Done first by a line or a long fade: deactivate `off`, activate `on`, set `animBool`.
  int off = -1, on = -1;
  const char* animBool = nullptr;
  /// Opening: seconds until startFadingToBlack (negative: none) and until the next step.
  double fadeAfter = -1, nextAfter = -1;
};

struct Script {
  int level;
  /// Scene object carrying the speaker camera, or -1.
  int followCam;
  std::vector<Step> steps;
};

// Long fade: the screen dips 5 s after the step and the next step runs at 6 s, behind the black.
constexpr double kLongFadeDip = 5.0, kLongFadeNext = 6.0;
// Short fade: the same 1 s and 2 s after the step.
constexpr double kShortFadeDip = 1.0, kShortFadeNext = 2.0;

// Scene objects of the five boss levels: the speaker camera, the boss's and the player's side,
// and the hand-over's two objects.
constexpr int kBossCam = 3, kBoss = 4, kHero = 5, kBossSet = 6, kBossRace = 7;
// Level 3: the speaker camera, the player's and the rival's side.
constexpr int kRivalCam = 0, kRivalHero = 1, kRival = 2;

Step opening(double fadeAfter, double nextAfter) {
  Step s{Kind::Opening};
  s.fadeAfter = fadeAfter;
  s.nextAfter = nextAfter;
  return s;
}
Step longFade() {
  return {Kind::LongFade};
}
Step shortFade() {
  return {Kind::ShortFade};
}
Step pass() {
  return {Kind::Pass};
}
Step playerIn() {
  return {Kind::PlayerIn};
}
Step line(int camera = -1) {
  Step s{Kind::Line};
  s.a = camera;
  return s;
}
Step shot(int from) {
  Step s{Kind::ShotChange};
  s.a = from;
  return s;
}
Step handOver(int activate, int deactivate) {
  Step s{Kind::HandOver};
  s.a = activate;
  s.b = deactivate;
  return s;
}
/// `s` preceded by switching shot `off` for shot `on` and, when given, setting an animator boolean.
Step after(int off, int on, const char* animBool, Step s) {
  s.off = off;
  s.on = on;
  s.animBool = animBool;
  return s;
}

/// Steps 1-3 of the boss levels, then `cams` as lines with the camera, then the given tail.
Script bossScript(int level, std::vector<Step> head, const std::vector<int>& cams, std::vector<Step> tail) {
  Script s{level, kBossCam, std::move(head)};
  for (int c : cams) s.steps.push_back(line(c));
  for (Step& t : tail) s.steps.push_back(t);
  return s;
}

const std::vector<Script>& scripts() {
  static const std::vector<Script> all = [] {
    std::vector<Script> v;
    // The friend scene, then a first rival.
    v.push_back({1,
                 -1,
                 {opening(3.0, 4.0), after(0, 1, nullptr, line()), line(), line(), line(), shortFade(),
                  after(1, 2, "1", line()), line(), shortFade(), after(2, 3, "2", line()), line(),
                  shortFade(), handOver(5, 4), playerIn()}});
    v.push_back({2, -1, {line(), line(), line(), line(), line(), shortFade(), handOver(1, 0)}});
    v.push_back({3,
                 kRivalCam,
                 {opening(-1.0, 2.0), line(kRival), line(kRivalHero), line(kRival), line(kRivalHero),
                  shortFade(), handOver(4, 3)}});
    const std::vector<Step> bossEnd = {shortFade(), handOver(kBossRace, kBossSet), playerIn()};
    const std::vector<int> bossFirst8 = {kBoss, kHero, kBoss, kHero, kBoss, kHero, kBoss, kHero};
    v.push_back(bossScript(4, {longFade(), after(0, 1, "one", longFade()), shot(1)}, bossFirst8, bossEnd));
    v.push_back(bossScript(5, {longFade(), pass(), shot(0)}, bossFirst8, bossEnd));
    std::vector<Step> sixLinesEnd = {pass(), pass()};
    sixLinesEnd.insert(sixLinesEnd.end(), bossEnd.begin(), bossEnd.end());
    v.push_back(bossScript(9, {longFade(), pass(), shot(0)}, {kBoss, kHero, kBoss, kHero, kBoss, kHero},
                           sixLinesEnd));
    v.push_back(bossScript(13, {longFade(), pass(), shot(0)}, {kHero, kBoss, kHero, kBoss, kHero, kBoss},
                           sixLinesEnd));
    v.push_back(bossScript(17, {longFade(), pass(), shot(0)},
                           {kHero, kBoss, kHero, kBoss, kHero, kBoss, kHero, kBoss, kHero, kBoss}, bossEnd));
    return v;
  }();
  return all;
}

const Script* scriptFor(int level) {
  for (const Script& s : scripts())
    if (s.level == level) return &s;
  return nullptr;
}

/// What one step needs of the scene, found afresh for each call.
class StepContext {
 public:
  StepContext(GamePlayManager& gpm, const Script& script) : gpm_(gpm), script_(script) {
    LevelManager* lm = gpm.lm.get();
    const size_t index = static_cast<size_t>(script.level - 1);
    if (lm && index < lm->CutSceneScripts.size()) holder_ = lm->CutSceneScripts[index].get();
  }

  GameObject* scene(int k) const {
    if (k < 0) return nullptr;
    if (holder_ && static_cast<size_t>(k) < holder_->scenes.size() && holder_->scenes[static_cast<size_t>(k)])
      return holder_->scenes[static_cast<size_t>(k)].get();
    Log::plain("story: level " + std::to_string(script_.level) + " has no scene object " + std::to_string(k));
    return nullptr;
  }
  void setActive(int k, bool on) const {
    if (GameObject* o = scene(k)) o->setActive(on);
  }
  void setAnimatorBool(const char* name) const {
    Animator* anim = holder_ ? holder_->gameObject().getComponent<Animator>() : nullptr;
    if (anim) anim->setBool(name, true);
  }
  void showLine(int step) const {
    if (gpm_.dialogScript) gpm_.dialogScript->showDialogs(StoryLines::get(script_.level, step));
  }
  void aimCamera(int k) const {
    GameObject* cam = scene(script_.followCam);
    SmoothFollowCSharp* follow = cam ? cam->getComponent<SmoothFollowCSharp>() : nullptr;
    if (follow) follow->target = scene(k);
  }
  void hideDialogBox() const {
    if (gpm_.dialogScript && gpm_.dialogScript->dialogBox) gpm_.dialogScript->dialogBox->setActive(false);
  }

 private:
  GamePlayManager& gpm_;
  const Script& script_;
  CutScenes* holder_ = nullptr;
};

/// Performs step number `n`; returns true when the next step follows at once.
bool perform(GamePlayManager& gpm, const StepContext& ctx, const Step& s, int n) {
  if (s.off >= 0) ctx.setActive(s.off, false);
  if (s.on >= 0) ctx.setActive(s.on, true);
  if (s.animBool) ctx.setAnimatorBool(s.animBool);
  switch (s.kind) {
    case Kind::Opening:
      if (s.fadeAfter >= 0) gpm.invoke("startFadingToBlack", s.fadeAfter);
      gpm.invoke("setGameCounter", s.nextAfter);
      return false;
    case Kind::LongFade:
      gpm.invoke("startFadingToBlack", kLongFadeDip);
      gpm.invoke("setGameCounter", kLongFadeNext);
      return false;
    case Kind::ShortFade:
      gpm.invoke("startFadingToBlack", kShortFadeDip);
      gpm.invoke("setGameCounter", kShortFadeNext);
      ctx.hideDialogBox();
      return false;
    case Kind::Line:
      ctx.showLine(n);
      if (s.a >= 0) ctx.aimCamera(s.a);
      return false;
    case Kind::ShotChange:
      ctx.setActive(s.a, false);
      ctx.setActive(s.a + 1, true);
      return true;
    case Kind::Pass:
      return true;
    case Kind::HandOver:
      ctx.setActive(s.a, true);
      ctx.setActive(s.b, false);
      Prefs::setInt(GamePlayManager::storySeenKey(GameConstants::activeLevel), 1);
      return false;
    case Kind::PlayerIn:
      if (gpm.player) gpm.player->setActive(true);
      ctx.hideDialogBox();
      return false;
  }
  return false;
}

}  // namespace

bool LevelScripts::inStory(const GamePlayManager& gpm) {
  const Script* script = scriptFor(GameConstants::activeLevel);
  if (!script) return false;
  for (size_t i = 0; i < script->steps.size(); ++i)
    if (script->steps[i].kind == Kind::HandOver) return gpm.gameCounter <= static_cast<int>(i) + 1;
  return false;
}

bool LevelScripts::skip(GamePlayManager& gpm) {
  const Script* script = scriptFor(GameConstants::activeLevel);
  if (!script || !inStory(gpm)) return false;
  const StepContext ctx(gpm, *script);
  // The shots end as the whole story would have left them: every switch of the steps still
  // to come up to the hand-over, without the lines, fades and waits.
  for (int n = gpm.gameCounter; n >= 1 && n <= static_cast<int>(script->steps.size()); ++n) {
    const Step& s = script->steps[static_cast<size_t>(n - 1)];
    gpm.gameCounter = n + 1;
    if (s.kind == Kind::HandOver) {
      ctx.hideDialogBox();
      perform(gpm, ctx, s, n);
      return true;
    }
    if (s.off >= 0) ctx.setActive(s.off, false);
    if (s.on >= 0) ctx.setActive(s.on, true);
    if (s.animBool) ctx.setAnimatorBool(s.animBool);
    if (s.kind == Kind::ShotChange) {
      ctx.setActive(s.a, false);
      ctx.setActive(s.a + 1, true);
    }
  }
  return false;
}

void LevelScripts::step(GamePlayManager& gpm) {
  const int level = GameConstants::activeLevel;
  const Script* script = scriptFor(level);
  if (!script) return;
  const StepContext ctx(gpm, *script);
  for (;;) {
    const int n = gpm.gameCounter;
    if (n < 1 || n > static_cast<int>(script->steps.size())) {
      Log::plain("setGameCounter: level " + std::to_string(level) + " has no step " + std::to_string(n) +
                 " (its script has " + std::to_string(script->steps.size()) + ")");
      return;
    }
    const bool next = perform(gpm, ctx, script->steps[static_cast<size_t>(n - 1)], n);
    ++gpm.gameCounter;
    if (!next) return;
  }
}

}  // namespace tc
