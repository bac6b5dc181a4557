/*
 * Handles the sharing switch and a small keyboard text field for the leaderboard name. editName
 * opens the field with the stored name as draft, update adds or removes characters each frame, and
 * confirm offers the draft to the leaderboard. Leaving the page or disabling the component drops
 * it. Text entry mode on the input service is switched on with editing_ and off again in
 * stopTyping, so every way out of editing has to pass through that method.
 */
#include "game/frontend/SharingOptions.h"

#include "game/services/Leaderboard.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"

namespace tc {

namespace {
Input* input() {
  Engine* e = Engine::current();
  return e ? e->service<Input>() : nullptr;
}

std::int64_t frameNow() {
  Engine* e = Engine::current();
  return e ? static_cast<std::int64_t>(e->frame()) : 0;
}

void setIfChanged(Text* t, const std::string& s) {
  if (t && t->getText() != s) t->setText(s);
}

/// The character a key types into a name, 0 for none.
char typed(const Input& in, Key k) {
  // Works by offset, so A to Z and Num0 to Num9 must stay consecutive in Key: with Shift held,
  // Key::C is 'A' + 2, giving 'C'. Shift has no effect on digits.
  const auto i = static_cast<int>(k);
  const bool shift = in.keyHeld(Key::LeftShift) || in.keyHeld(Key::RightShift);
  if (i >= static_cast<int>(Key::A) && i <= static_cast<int>(Key::Z))
    return static_cast<char>((shift ? 'A' : 'a') + (i - static_cast<int>(Key::A)));
  if (i >= static_cast<int>(Key::Num0) && i <= static_cast<int>(Key::Num9))
    return static_cast<char>('0' + (i - static_cast<int>(Key::Num0)));
  if (k == Key::Space) return ' ';
  return 0;
}
}  // namespace

void SharingOptions::start() {
  refresh();
}

void SharingOptions::say(const std::string& text) {
  setIfChanged(prompt.get(), text);
}

void SharingOptions::refresh() {
  Leaderboard* lb = Leaderboard::get();
  setIfChanged(shareValue.get(), lb && lb->sharing() ? "On" : "Off");
  if (editing_)
    setIfChanged(nameValue.get(), draft_ + "_");
  else
    setIfChanged(nameValue.get(), lb && !lb->name().empty() ? lb->name() : "(no name)");
}

void SharingOptions::toggleSharing() {
  Leaderboard* lb = Leaderboard::get();
  if (!lb) return;
  std::string why;
  // sharing() is read again after the call, so the message tells the new state; a refusal shows
  // the reason instead.
  if (lb->setSharing(!lb->sharing(), &why))
    say(lb->sharing() ? "Your time-trial runs will be sent to the leaderboard"
                      : "Sharing is off; nothing is sent");
  else
    say(why);
  refresh();
}

void SharingOptions::editName() {
  const std::int64_t now = frameNow();
  if (editing_) {
    // A second call in the frame that opened the field is ignored; from the next frame on it
    // confirms.
    if (editedAt_ != now) confirm();
    return;
  }
  Leaderboard* lb = Leaderboard::get();
  editing_ = true;
  editedAt_ = now;
  if (Input* in = input()) in->setTextEntry(true);
  draft_ = lb ? lb->name() : "";
  say("Type your name, then Enter");
  refresh();
}

void SharingOptions::stopTyping() {
  editing_ = false;
  if (Input* in = input()) in->setTextEntry(false);
}

void SharingOptions::onDisable() {
  if (editing_) stopTyping();
}

void SharingOptions::confirm() {
  editedAt_ = frameNow();
  // Typing ends before the name is judged, so a refused draft is gone and the next edit starts
  // from the stored name.
  stopTyping();
  Leaderboard* lb = Leaderboard::get();
  std::string why;
  if (lb && !lb->setName(draft_, &why))
    say("Name not taken: " + why);
  else
    say("");
  refresh();
}

void SharingOptions::update() {
  if (!editing_) {
    if (page && page->activeInHierarchy()) refresh();  // the consent can be withdrawn meanwhile
    return;
  }
  if (page && !page->activeInHierarchy()) {
    stopTyping();  // the page was left: the draft is dropped
    refresh();
    return;
  }
  Input* in = input();
  if (!in) return;
  // The Enter that pressed the control may still count as pressed in this frame; without the frame
  // check it would confirm the untouched draft.
  if (in->keyPressed(Key::Enter) && editedAt_ != frameNow()) {
    confirm();
    return;
  }
  bool changed = false;
  if (in->keyPressed(Key::Backspace) && !draft_.empty()) {
    draft_.pop_back();
    changed = true;
  }
  for (int k = 0; k < static_cast<int>(Key::Count); ++k)
    if (const char c = in->keyPressed(static_cast<Key>(k)) ? typed(*in, static_cast<Key>(k)) : 0;
        c && draft_.size() < sdk::wire::board::kMaxNameChars) {
      draft_ += c;
      changed = true;
    }
  if (changed) refresh();
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(SharingOptions, {
  c.field("shareValue", &SharingOptions::shareValue)
      .field("nameValue", &SharingOptions::nameValue)
      .field("prompt", &SharingOptions::prompt)
      .field("page", &SharingOptions::page);
  c.op("toggleSharing", &SharingOptions::toggleSharing).op("editName", &SharingOptions::editName);
})
