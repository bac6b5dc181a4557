// The image decoder, built here rather than taken from the system's shared library so that its
// allocations are zeroed: a JPEG whose scan names a Huffman table the file never defines makes
// the decoder read that table, and from a plain malloc it would read whatever the heap held
// (seen as out-of-bounds reads and assertion failures on files from the web). With zeroed
// memory an undefined table decodes as an empty one. Linked into the executable, these
// definitions take precedence over the shared library's.
#include <cstdlib>

#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
