// Writes the game's icon (AppIcon) at one size as a PNG.
//
// Usage: make_icon SIZE OUT.png
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>

#include "app/AppIcon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icon SIZE OUT.png\n");
    return 2;
  }
  const int size = std::atoi(argv[1]);
  if (size < 8 || size > 1024) {
    std::fprintf(stderr, "make_icon: SIZE must be 8..1024, got '%s'\n", argv[1]);
    return 2;
  }
  const auto pixels = tc::AppIcon::draw(size);
  if (!stbi_write_png(argv[2], size, size, 4, pixels.data(), size * 4)) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
