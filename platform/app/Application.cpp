/*
 * Holds the process-wide lists of quitting listeners and start hooks, and passes quit, back key
 * and address requests on to the current engine or to UrlOpener. With no current engine, quitting
 * does nothing and the back key reads as not released.
 */
#include "platform/app/Application.h"

#include "platform/app/UrlOpener.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"

namespace tc {

namespace {
struct Hooks {
  std::vector<std::function<void()>> startHooks;
  std::vector<std::function<void()>> quitting;
  bool started = false;
};
// Built on first use, so a hook registered from another file's static initialiser finds the lists
// already constructed.
Hooks& hooks() {
  static Hooks h;
  return h;
}
}  // namespace

void Application::quit() {
  if (Engine* e = Engine::current()) e->quit();
}

void Application::addQuittingListener(std::function<void()> fn) {
  hooks().quitting.push_back(std::move(fn));
}

void Application::notifyQuitting() {
  // Iterates a copy, since a listener that subscribes another one would otherwise grow the vector
  // under the loop.
  auto listeners = hooks().quitting;
  for (auto& f : listeners) f();
}

bool Application::registerRunOnStart(std::function<void()> fn) {
  hooks().startHooks.push_back(std::move(fn));
  return true;
}

void Application::runStartHooks() {
  if (hooks().started) return;
  hooks().started = true;
  for (auto& f : hooks().startHooks) f();
}

bool Application::backKeyReleased() {
  Engine* e = Engine::current();
  Input* in = e ? e->service<Input>() : nullptr;
  return in && in->backPressed();
}

bool Application::openURL(const std::string& url) {
  return UrlOpener::open(url);
}

void Application::resetForTests() {
  hooks().quitting.clear();
  hooks().started = false;
  orientation_ = ScreenOrientation::Unknown;
}

}  // namespace tc
