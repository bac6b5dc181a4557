#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/MeshData.h"

namespace tc {

/// Meshes by name for MeshRenderer::mesh: the built-in primitives and the meshes level builders
/// register at run time. Plain data, no GL, so headless runs keep no GPU copies; the scene
/// renderer uploads what it draws. A registered mesh may have several parts, one per material
/// slot. Main thread only; process-wide.
///
/// Primitives, all centred on the origin and one metre across, meant to be scaled by the
/// object's transform: "box" (1 x 1 x 1), "cylinder" (diameter 1, height 1, axis Y), "sphere"
/// (diameter 1), "cone" (diameter 1, height 1, tip up), "plane" (1 x 1, facing +Y), "quad"
/// (1 x 1, facing -Z) and "wheel" (a cylinder of diameter 1 and width 1 turned onto its side: axle
/// along X).
class MeshLibrary {
 public:
  struct Entry {
    std::vector<MeshData> parts;
    /// Changes every time the name is registered again (uploads compare it).
    uint64_t version = 0;
  };

  /// Registers (or replaces) a mesh under `name`; a primitive's name cannot be taken.
  /// False when the name is empty, a primitive's, or the data is inconsistent.
  static bool registerMesh(const std::string& name, MeshData data, std::string* error = nullptr);
  static bool registerMesh(const std::string& name, std::vector<MeshData> parts,
                           std::string* error = nullptr);
  static void unregisterMesh(std::string_view name);
  /// The mesh of that name, a primitive built on first use or a registered one; null when unknown.
  static std::shared_ptr<const Entry> find(std::string_view name);
  static bool isPrimitive(std::string_view name);
  /// Forgets every registered mesh (tests; the primitives stay).
  static void clearRegistered();
};

/// Shorthand for level builders.
inline bool registerMesh(const std::string& name, MeshData data, std::string* error = nullptr) {
  return MeshLibrary::registerMesh(name, std::move(data), error);
}

}  // namespace tc
