#pragma once

#include <cstdint>

#include "platform/input/InputCodes.h"

/// Translation of SDL codes into the game's own. Internal to platform/input; SDL-free so it can be
/// included anywhere, but only Input.cpp needs it.
namespace tc::sdlmap {

/// `scancode` is an SDL_Scancode: the key's place on the keyboard, whatever the layout prints on
/// it (Key::W is the key right of Q on a US keyboard, labelled Z on a French one). Unmapped keys
/// give Key::Unknown.
Key key(std::int32_t scancode);
/// `keycode` is an SDL_Keycode, by the US layout's labels: for events that carry no scancode
/// (pushed by another program or a test).
Key keyFromKeycode(std::int32_t keycode);
/// The SDL_Scancode of `k`'s place; SDL_SCANCODE_UNKNOWN (0) for Key::Unknown.
std::int32_t scancode(Key k);
/// `button` is an SDL_GameControllerButton; unmapped buttons give PadButton::Count.
PadButton padButton(int button);
/// `axis` is an SDL_GameControllerAxis; unmapped axes give PadAxis::Count.
PadAxis padAxis(int axis);
/// `button` is SDL's mouse button number (1 left, 2 middle, 3 right); -1 when not one of the three.
int mouseButton(int button);

}  // namespace tc::sdlmap
