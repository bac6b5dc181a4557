/*
 * Keeps two process-wide maps, one of registered meshes and one of primitives built on first
 * lookup, and hands out shared pointers to their entries. Registering checks all the data before
 * touching the map, so a failed call leaves the earlier mesh in place. A replacement is a new
 * entry rather than a change to the old one, so whoever still holds the old pointer keeps intact
 * data.
 */
#include "platform/view/MeshLibrary.h"

#include <glm/gtc/matrix_transform.hpp>
#include <map>

#include "platform/render/MeshGen.h"

namespace tc {

namespace {

using EntryPtr = std::shared_ptr<const MeshLibrary::Entry>;

// std::less<> allows lookups by string_view without building a string. Both maps draw on one
// version counter, so no two entries share a version.
struct Registry {
  std::map<std::string, EntryPtr, std::less<>> registered;
  std::map<std::string, EntryPtr, std::less<>> primitives;
  uint64_t nextVersion = 1;
};

Registry& registry() {
  static Registry r;
  return r;
}

// Keep in step with buildPrimitive(): a name added only here would be built as a wheel.
constexpr std::string_view kPrimitives[] = {"box", "cylinder", "sphere", "cone", "plane", "quad", "wheel"};

MeshData buildPrimitive(std::string_view name) {
  if (name == "box") return meshgen::box({1, 1, 1});
  if (name == "cylinder") return meshgen::cylinder(0.5f, 1.0f, 16);
  if (name == "sphere") return meshgen::sphere(0.5f, 14, 9);
  if (name == "cone") return meshgen::cone(0.5f, 1.0f, 14);
  if (name == "plane") return meshgen::plane(1.0f, 1.0f);
  if (name == "quad") return meshgen::quad(1.0f, 1.0f);
  // wheel: axis Y turned onto X.
  MeshData wheel;
  // Turning 90 degrees about Z sends +Y to -X, which lays the cylinder's axis along X.
  meshgen::append(wheel, meshgen::cylinder(0.5f, 1.0f, 18),
                  glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 0, 1)));
  return wheel;
}

}  // namespace

bool MeshLibrary::isPrimitive(std::string_view name) {
  for (std::string_view p : kPrimitives)
    if (p == name) return true;
  return false;
}

bool MeshLibrary::registerMesh(const std::string& name, MeshData data, std::string* error) {
  std::vector<MeshData> parts;
  parts.push_back(std::move(data));
  return registerMesh(name, std::move(parts), error);
}

bool MeshLibrary::registerMesh(const std::string& name, std::vector<MeshData> parts, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "mesh '" + name + "': " + why;
    return false;
  };
  if (name.empty()) return fail("a mesh needs a name");
  if (isPrimitive(name)) return fail("the name of a built-in primitive");
  if (parts.empty()) return fail("no parts");
  for (const MeshData& p : parts) {
    std::string why;
    if (!p.validate(&why)) return fail(why);
  }
  Registry& r = registry();
  auto entry = std::make_shared<Entry>();
  entry->parts = std::move(parts);
  entry->version = r.nextVersion++;
  r.registered[name] = std::move(entry);
  return true;
}

void MeshLibrary::unregisterMesh(std::string_view name) {
  Registry& r = registry();
  // Erases through the iterator, so an unknown name does nothing; entries already handed out live
  // on with their holders.
  if (auto it = r.registered.find(name); it != r.registered.end()) r.registered.erase(it);
}

std::shared_ptr<const MeshLibrary::Entry> MeshLibrary::find(std::string_view name) {
  Registry& r = registry();
  // The order of the two lookups cannot matter, as registerMesh() refuses primitive names.
  if (auto it = r.registered.find(name); it != r.registered.end()) return it->second;
  if (auto it = r.primitives.find(name); it != r.primitives.end()) return it->second;
  if (!isPrimitive(name)) return nullptr;
  auto entry = std::make_shared<Entry>();
  entry->parts.push_back(buildPrimitive(name));
  entry->version = r.nextVersion++;
  r.primitives.emplace(std::string(name), entry);
  return entry;
}

void MeshLibrary::clearRegistered() {
  // The version counter is not reset, so a name registered again afterwards still gets a version
  // not used before.
  registry().registered.clear();
}

}  // namespace tc
