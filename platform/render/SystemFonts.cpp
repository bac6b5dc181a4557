#include "platform/render/SystemFonts.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

namespace tc {

std::string SystemFonts::sansSerif(FontStyle style) {
  // A private configuration, loaded per call: this runs once or twice at start-up, and keeps no
  // global fontconfig state alive to be reported by leak checkers.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  std::string path;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddInteger(pattern, FC_WEIGHT, style == FontStyle::Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
    FcChar8* file = nullptr;
    // The cache may still list files that are gone (a hidden or removed font folder).
    struct stat st {};
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        stat(reinterpret_cast<const char*>(file), &st) == 0)
      path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return path;
}

}  // namespace tc
