#pragma once
#include <string>

#include "platform/render/RenderTypes.h"

namespace tc {

/// The system's own choice of a sans-serif face, through fontconfig, so the game finds a font on
/// any distribution's font layout (or a sandbox's) without knowing its folders.
class SystemFonts {
 public:
  /// The file of the best sans-serif match for `style`; empty when fontconfig has none (no
  /// configuration, or no font file it knows of exists).
  static std::string sansSerif(FontStyle style);
};

}  // namespace tc
