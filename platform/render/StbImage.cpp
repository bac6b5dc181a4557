// The image decoder, built here rather than taken from the system's shared library so that its
// allocations go through our own functions (ImageDecode.cpp): they are zeroed, counted and capped
// per decode. Zeroed: a JPEG whose scan names a Huffman table the file never defines makes the
// decoder read that table, and from a plain malloc it would read whatever the heap held (seen as
// out-of-bounds reads and assertion failures on files from the web); with zeroed memory an
// undefined table decodes as an empty one. Capped: whatever a file claims, one decode never holds
// more than its budget. Linked into the executable, these definitions take precedence over the
// shared library's.
#include <cstddef>

namespace tc::detail {
void* stbiMalloc(std::size_t size);
void* stbiRealloc(void* pointer, std::size_t size);
void stbiFree(void* pointer);
}  // namespace tc::detail

#define STBI_MALLOC(size) tc::detail::stbiMalloc(size)
#define STBI_REALLOC(pointer, size) tc::detail::stbiRealloc(pointer, size)
#define STBI_FREE(pointer) tc::detail::stbiFree(pointer)
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
