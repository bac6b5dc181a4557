#pragma once

namespace tc {

class Button;
class Input;
class UiLayout;

/// Where the back key goes when a screen or panel has a way back: the topmost laid-out button
/// marked `backKey` that is interactable and not covered at its centre. A panel without such a
/// button covers the ones beneath it, so the key then reaches only the components that read it
/// themselves (the main menu's exit prompt).
struct BackKeyRouter {
  /// The button this frame's back key belongs to, or null (no back key, or no such button).
  static Button* target(const UiLayout& layout, const Input& input);
};

}  // namespace tc
