#pragma once
#include <memory>

#include "platform/core/Material.h"

namespace tc {
/// Materials are shared by name within a scene; components hold them by pointer.
using MaterialPtr = std::shared_ptr<Material>;
}  // namespace tc
