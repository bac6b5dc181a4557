/*
 * Turns scenario text into a list of timed actions and runs them as the loop time reaches them.
 * load or parse fills the list; runDue then moves next_ along it and passes each action to run,
 * which runRecorded also uses for single actions. Calls, presses and quit act on the engine
 * directly, while the other verbs go through hooks, and an empty hook fails its action when it
 * runs, not when it is parsed.
 */
#include "app/ScenarioRunner.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/ui/Widgets.h"

namespace tc {

namespace {
// Text of blanks alone gives an empty string. Stripping the carriage return lets files with CRLF
// line ends parse.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}
/// Reads the THROTTLE STEER of a drive action: two numbers from -1 to 1 (NaN refused).
bool driveValues(const std::vector<std::string>& args, float* throttle, float* steer, std::string& why) {
  // The comma operator sets why and then returns false; run uses the same form.
  if (args.size() != 2) return why = "drive needs THROTTLE STEER", false;
  float v[2] = {};
  for (int i = 0; i < 2; ++i) {
    char* end = nullptr;
    v[i] = std::strtof(args[i].c_str(), &end);
    // A character left at end means trailing text, as in "0.5x". The range test is negated because
    // comparisons with NaN are false, so NaN is refused too.
    if (*end || !(v[i] >= -1 && v[i] <= 1)) return why = "drive values must be numbers in -1..1", false;
  }
  if (throttle) *throttle = v[0];
  if (steer) *steer = v[1];
  return true;
}
}  // namespace

bool ScenarioRunner::load(const std::string& path, std::string& error) {
  std::string text, why;
  if (readRegularFile(path, FileCaps::kScenario, text, why) != FileReadStatus::Ok) {
    // Cuts the leading path and two separator characters from why, so the message does not name
    // the path twice. This relies on why starting that way.
    error = "cannot read scenario '" + path + "'" + (why.empty() ? "" : ": " + why.substr(path.size() + 2));
    return false;
  }
  return parse(text, path, error);
}

// Drops earlier actions and rewinds to the start. After an error, the actions parsed before the
// bad line remain in the list.
bool ScenarioRunner::parse(const std::string& text, const std::string& name, std::string& error) {
  name_ = name;
  actions_.clear();
  next_ = 0;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  double last = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = raw;
    // A # starts a comment wherever it stands, even inside quotes, so no argument can contain one.
    if (auto hash = line.find('#'); hash != std::string::npos) line = line.substr(0, hash);
    line = trim(line);
    if (line.empty()) continue;
    auto bad = [&](const std::string& why) {
      error = name + ":" + std::to_string(lineNo) + ": " + why + ": '" + trim(raw) + "'";
      return false;
    };
    std::istringstream ls(line);
    std::string at, t, verb;
    ls >> at >> t >> verb;
    if (at != "at" || t.empty() || verb.empty()) return bad("expected 'at T ACTION ...'");
    char* end = nullptr;
    double time = std::strtod(t.c_str(), &end);
    if (*end || !std::isfinite(time) || time < 0) return bad("bad time '" + t + "'");
    // Equal times are allowed and run in file order; 1.5 after 2 is refused. runDue stops at the
    // first action not yet due, so it depends on this order.
    if (time + 1e-12 < last) return bad("actions must be in time order");
    last = time;
    Action a;
    a.time = time;
    a.line = lineNo;
    a.verb = verb;
    a.text = trim(raw);
    std::string w;
    while (ls >> w) a.args.push_back(w);
    // The search starts after the time, and rest keeps the spacing inside the arguments, which
    // splitting into words loses.
    auto vpos = line.find(verb, line.find(t) + t.size());
    a.rest = trim(line.substr(vpos + verb.size()));
    static const char* verbs[] = {"call", "press", "key", "warp", "drive", "autopilot", "adnet", "quit"};
    bool known = false;
    for (const char* v : verbs) known = known || verb == v;
    if (!known) return bad("unknown action '" + verb + "'");
    // Checked here so that a bad number is reported at load; the arguments of other verbs are
    // checked when they run.
    if (verb == "drive") {
      std::string why;
      if (!driveValues(a.args, nullptr, nullptr, why)) return bad(why);
    }
    actions_.push_back(std::move(a));
  }
  return true;
}

bool ScenarioRunner::runDue(Engine& engine, double loopTime) {
  // Several actions may fall due in one frame. The tolerance absorbs rounding in the loop time: an
  // action at 0.3 runs when the time is 0.2999999999.
  while (next_ < actions_.size() && actions_[next_].time <= loopTime + 1e-9) {
    // next_ moves on before the action runs, so a failed action is not tried again.
    const Action& a = actions_[next_++];
    if (hooks.acting && (a.verb == "call" || a.verb == "warp")) hooks.acting(a);
    std::string why;
    if (!run(engine, a, why)) {
      error_ = name_ + ":" + std::to_string(a.line) + ": " + why + ": '" + a.text + "'";
      return false;
    }
  }
  return true;
}

bool ScenarioRunner::runRecorded(Engine& engine, const std::vector<std::string>& words, std::string& why) {
  if (words.empty() || (words[0] != "call" && words[0] != "warp")) return why = "not a call or warp", false;
  Action a;
  a.verb = words[0];
  a.args.assign(words.begin() + 1, words.end());
  // run takes a call's argument from rest, so it is rebuilt here: "call", "A.b", "x", "y" gives
  // "A.b x y". This path does not go through hooks.acting.
  for (const std::string& w : a.args) a.rest += (a.rest.empty() ? "" : " ") + w;
  return run(engine, a, why);
}

bool ScenarioRunner::run(Engine& engine, const Action& a, std::string& why) {
  auto notYet = [&] {
    why = "'" + a.verb + "' is not available yet";
    return false;
  };
  if (a.verb == "call") {
    if (a.args.empty()) return why = "call needs Class.operation", false;
    const std::string& target = a.args[0];
    auto dot = target.find('.');
    if (dot == std::string::npos) return why = "call needs Class.operation", false;
    std::string cls = target.substr(0, dot), op = target.substr(dot + 1);
    const ClassInfo* info = ClassRegistry::find(cls);
    if (!info) return why = "no component class '" + cls + "'", false;
    const OpInfo* opi = info->op(op);
    if (!opi) return why = "no operation '" + op + "' on " + cls, false;
    Component* c = engine.findComponentByClass(cls);
    if (!c) return why = "no active " + cls + " in the scene", false;
    // rest begins with the target, so what follows it is the argument. One surrounding pair of
    // quotes is removed, and an empty argument becomes an empty Value.
    std::string argText = trim(a.rest.substr(target.size()));
    if (argText.size() >= 2 && argText.front() == '"' && argText.back() == '"')
      argText = argText.substr(1, argText.size() - 2);
    Value raw = argText.empty() ? Value{} : Value{argText};
    Value arg;
    // The argument is converted to the type the operation declares before the call; a failed
    // conversion stops the action with the reason in why.
    if (!coerceValue(raw, opi->arg, arg, &why)) return false;
    opi->call(*c, arg);
    return true;
  }
  if (a.verb == "press") {
    if (a.args.size() != 1) return why = "press needs one object name", false;
    GameObject* o = engine.find(a.args[0]);
    if (!o) return why = "no active object named '" + a.args[0] + "'", false;
    Button* b = o->getComponent<Button>();
    if (!b) return why = "object '" + a.args[0] + "' has no button", false;
    b->press();  // does nothing unless interactable
    return true;
  }
  if (a.verb == "key") {
    if (a.args.size() != 1 || a.args[0] != "back") return why = "only 'key back' is known", false;
    if (!hooks.backKey) return notYet();
    hooks.backKey();
    return true;
  }
  if (a.verb == "quit") {
    engine.quit();
    return true;
  }
  if (a.verb == "warp") {
    if (a.args.size() != 1) return why = "warp needs one target", false;
    if (!hooks.warp) return notYet();
    return hooks.warp(a.args[0], why);
  }
  if (a.verb == "drive") {
    float th = 0, st = 0;
    // The values are checked before the hook, so bad numbers are reported even when no drive hook
    // is set.
    if (!driveValues(a.args, &th, &st, why)) return false;
    if (!hooks.drive) return notYet();
    hooks.drive(th, st);
    return true;
  }
  if (a.verb == "autopilot") {
    if (a.args.size() != 1 || (a.args[0] != "on" && a.args[0] != "off"))
      return why = "autopilot on|off", false;
    if (!hooks.autopilot) return notYet();
    hooks.autopilot(a.args[0] == "on");
    return true;
  }
  if (a.verb == "adnet") {
    if (a.args.size() < 2 || (a.args[0] != "1" && a.args[0] != "2"))
      return why = "adnet 1|2 KEY=VALUE...", false;
    if (!hooks.adnet) return notYet();
    // Pairs are applied one by one, so those before a failing pair stay in effect. The first =
    // splits, so "k=a=b" sets k to "a=b".
    for (size_t i = 1; i < a.args.size(); ++i) {
      auto eq = a.args[i].find('=');
      if (eq == std::string::npos) return why = "expected KEY=VALUE, got '" + a.args[i] + "'", false;
      if (!hooks.adnet(a.args[0][0] - '0', a.args[i].substr(0, eq), a.args[i].substr(eq + 1), why))
        return false;
    }
    return true;
  }
  // A verb added to the list in parse also needs a branch above, or it ends here.
  return why = "unknown action", false;
}

}  // namespace tc
