/*
 * Forwards calls to the settings store of whichever engine is current, looked up afresh each time
 * so that no pointer is kept from an earlier engine.
 */
#include "game/state/Prefs.h"

#include "platform/core/Engine.h"
#include "platform/store/SettingsStore.h"

namespace tc {

namespace {
SettingsStore* store() {
  Engine* e = Engine::current();
  return e ? e->service<SettingsStore>() : nullptr;
}
}  // namespace

int Prefs::getInt(const std::string& key, int def) {
  auto* s = store();
  return s ? s->getInt(key, def) : def;
}
void Prefs::setInt(const std::string& key, int value) {
  if (auto* s = store()) s->setInt(key, value);
}
bool Prefs::hasKey(const std::string& key) {
  auto* s = store();
  // Without a store every key reads as unset.
  return s && s->hasKey(key);
}
void Prefs::save() {
  if (auto* s = store()) s->save();
}

}  // namespace tc
