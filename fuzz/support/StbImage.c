// The image library's decoder, compiled into the fuzz targets with coverage and sanitizers. The
// game itself links the same version precompiled from the system's libstb.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
