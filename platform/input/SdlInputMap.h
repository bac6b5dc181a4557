#pragma once

#include <cstdint>

#include "platform/input/InputCodes.h"

/// Translation of SDL codes into the game's own. Internal to platform/input; SDL-free so it can be
/// included anywhere, but only Input.cpp needs it.
namespace tc::sdlmap {

/// `keycode` is an SDL_Keycode; unmapped keys give Key::Unknown.
Key key(std::int32_t keycode);
/// `button` is an SDL_GameControllerButton; unmapped buttons give PadButton::Count.
PadButton padButton(int button);
/// `axis` is an SDL_GameControllerAxis; unmapped axes give PadAxis::Count.
PadAxis padAxis(int axis);
/// `button` is SDL's mouse button number (1 left, 2 middle, 3 right); -1 when not one of the three.
int mouseButton(int button);

}  // namespace tc::sdlmap
