/*
 * Turns scene documents into trees of game objects, with prefab instances expanded and references
 * between objects resolved. build() checks the name and reads the document; buildFromJson() then
 * works in a fixed order: materials, objects, component fields, roots. Objects are created first,
 * while Builder notes their ids and queues each component's description. The fields are decoded in
 * a second pass, so a reference may point at an object that comes later in the file. A problem
 * found on the way throws ContentError with the file and JSON path, and the half-built scene is
 * discarded.
 */
#include "platform/core/SceneLoader.h"

#include <deque>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/core/ClassRegistry.h"
#include "platform/core/ContentError.h"
#include "platform/core/JsonFile.h"

namespace tc {

using nlohmann::json;

namespace {

// Limits only prefabs whose root is itself a prefab instance: expandPrefab() raises the depth when
// it calls itself, starting at 0, so a chain of 17 expansions passes and the next one fails.
// Prefabs placed among children are bounded by objectNesting.
constexpr int kMaxPrefabDepth = 16;

// A key's own '~' and '/' are escaped as JSON Pointer asks, or a slash in a key would read as
// another level: key "a/b" under "/x" gives "/x/a~1b".
std::string ptr(const std::string& base, const std::string& key) {
  std::string k;
  for (char c : key) {
    if (c == '~')
      k += "~0";
    else if (c == '/')
      k += "~1";
    else
      k += c;
  }
  return base + "/" + k;
}
/// ptr(base, key) into `out`, reusing its storage (field paths are made for every field decoded).
void assignPtr(std::string& out, const std::string& base, const std::string& key) {
  out.assign(base);
  out += '/';
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
}
std::string ptr(const std::string& base, size_t i) {
  return base + "/" + std::to_string(i);
}

// State of one build, made by buildFromJson() and dropped with it. It is filled by position there,
// so the order of the fields must match that initialiser.
struct Builder {
  const SceneLoader& loader;
  std::string file;  // file currently being read, for errors
  // Full id, instance prefix included, to object. The pointers stay good while the tree is
  // assembled, because objects are held by unique_ptr and only the owner moves.
  std::unordered_map<std::string, GameObject*> ids;
  // A component's fields are decoded once every object exists (references resolve then);
  // `desc` is its description, in the scene document or in `expansions`, both outliving the build.
  struct PendingComponent {
    Component* component;
    const ClassInfo* info;
    const json* desc;
    std::string path;
    std::string file;
  };
  std::vector<PendingComponent> pending;
  std::map<std::string, MaterialPtr, std::less<>>* materials = nullptr;
  int prefabCounter = 0;
  int objectNesting = 0;        // objects being built, one inside the other, prefabs included
  std::deque<json> expansions;  // expanded prefab instances (a deque never moves its elements)

  [[noreturn]] void fail(const std::string& path, const std::string& what) const {
    throw ContentError(file, path, what);
  }

  // Where a value lies in a document, as a chain up to the root: the JSON path is spelt out
  // only for an error, not for every value walked.
  struct Where {
    const Where* up = nullptr;
    const std::string* key = nullptr;  // the key in an object, or
    std::size_t index = 0;             // the index in an array
    std::string path() const {
      if (!up) return "";
      return key ? ptr(up->path(), *key) : ptr(up->path(), index);
    }
  };

  // Replaces "$p" values and "${p}" text with parameters, in place.
  void substitute(json& j, const json& params, const Where& at) {
    if (j.is_string()) {
      const std::string& s = j.get_ref<const std::string&>();
      // A string that is just "$p" takes the parameter's value with its JSON type: with speed 3,
      // "$speed" becomes the number 3, while "v${speed}" becomes the text "v3" further down. A
      // lone "$" is left as it is.
      if (s.size() > 1 && s[0] == '$' && s[1] != '{') {
        auto it = params.find(std::string_view(s).substr(1));
        if (it == params.end()) fail(at.path(), "prefab parameter '" + s.substr(1) + "' is not given");
        // `s` refers into `j` and dies with this assignment, hence the return. The inserted value
        // is not itself searched for parameters.
        j = *it;
        return;
      }
      if (s.find("${") == std::string::npos) return;
      std::string out;
      for (size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "${") == 0) {
          size_t end = s.find('}', i);
          if (end == std::string::npos) fail(at.path(), "unterminated ${ in '" + s + "'");
          std::string name = s.substr(i + 2, end - i - 2);
          if (!params.contains(name)) fail(at.path(), "prefab parameter '" + name + "' is not given");
          const json& v = params[name];
          out += v.is_string() ? v.get<std::string>() : v.dump();
          i = end + 1;
        } else {
          out += s[i++];
        }
      }
      j = std::move(out);
    } else if (j.is_array()) {
      for (size_t i = 0; i < j.size(); ++i) substitute(j[i], params, Where{&at, nullptr, i});
    } else if (j.is_object()) {
      // Only values are replaced, never keys. A nested instance's "params" are values too, which
      // is how an outer parameter is handed on to an inner prefab.
      for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        substitute(it.value(), params, Where{&at, &k, 0});
      }
    }
  }

  // Follows only "children", so it finds the ids of objects, not an "id" field inside a component,
  // and it does not look into the bodies of nested prefabs.
  static void collectIds(const json& o, std::set<std::string>& out) {
    if (!o.is_object()) return;
    if (o.contains("id") && o["id"].is_string()) out.insert(o["id"].get<std::string>());
    if (o.contains("children") && o["children"].is_array())
      for (auto& c : o["children"]) collectIds(c, out);
  }

  // Prefixes ids defined inside a prefab, and references to them, with the instance id, in place.
  static void scopeIds(json& j, const std::set<std::string>& local, const std::string& prefix, bool isIdKey) {
    // With instance "car" and local id "wheel", the id becomes "car/wheel" and "#wheel" becomes
    // "#car/wheel", so instances with different ids do not clash. A "#" text whose id is not local
    // is left alone and can name an object of the scene.
    if (j.is_string()) {
      const std::string& s = j.get_ref<const std::string&>();
      if (isIdKey && local.count(s))
        j = prefix + "/" + s;
      else if (s.size() > 1 && s[0] == '#' && local.count(s.substr(1)))
        j = "#" + prefix + "/" + s.substr(1);
    } else if (j.is_array()) {
      for (auto& v : j) scopeIds(v, local, prefix, false);
    } else if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) scopeIds(it.value(), local, prefix, it.key() == "id");
    }
  }

  // Turns a prefab instance into a plain object description.
  json expandPrefab(const json& inst, const std::string& path, int depth) {
    if (depth > kMaxPrefabDepth) fail(path, "prefabs nested too deeply (a prefab includes itself?)");
    if (!inst["prefab"].is_string()) fail(ptr(path, "prefab"), "expected a prefab name");
    std::string name = inst["prefab"].get<std::string>();
    // Subfolders such as "cars/red" are allowed; a leading slash or ".." is refused, as the name
    // becomes part of a file path.
    if (name.find("..") != std::string::npos || name.find('/') == 0)
      fail(ptr(path, "prefab"), "bad prefab name");
    std::string pfile = loader.contentDir() + "/prefabs/" + name + ".json";
    std::string saved = file;
    std::shared_ptr<const json> body;
    try {
      body = loader.readCached(pfile);
    } catch (const ContentError& e) {
      // Told apart by the start of the message, so this depends on the reader's wording. A missing
      // file is reported at the instance that named it; other errors keep the reader's own
      // location.
      if (e.problem().rfind("cannot open", 0) == 0)
        fail(ptr(path, "prefab"), "unknown prefab '" + name + "'");
      throw;
    }
    json params = inst.value("params", json::object());
    if (!params.is_object()) fail(ptr(path, "params"), "expected an object");
    // While parameters are filled in, errors name the prefab's file; afterwards they name the
    // instance's file again, which is the one `path` belongs to.
    file = pfile;
    // A copy, since the cached document is shared with later readers and the steps below rewrite
    // it.
    json root = body->contains("root") ? (*body)["root"] : *body;
    // Parameters come before ids are collected, so an id given as "$p" is scoped by its final
    // value.
    substitute(root, params, Where{});
    file = saved;
    // An instance without an id gets "prefab1", "prefab2" and so on, counted across the build, so
    // that its inner ids still have a prefix.
    std::string instId = inst.contains("id") && inst["id"].is_string()
                             ? inst["id"].get<std::string>()
                             : "prefab" + std::to_string(++prefabCounter);
    std::set<std::string> local;
    collectIds(root, local);
    scopeIds(root, local, instId, false);
    root["id"] = instId;
    // The instance's keys are laid over the prefab: children and components are appended, while
    // others such as "position" replace the prefab's value whole. Children are appended after
    // scoping, so their ids get no prefix from this instance.
    for (auto& [k, v] : inst.items()) {
      if (k == "prefab" || k == "params" || k == "set" || k == "id") continue;
      if (k == "children") {
        if (!v.is_array()) fail(ptr(path, k), "expected an array");
        if (!root.contains("children")) root["children"] = json::array();
        for (auto& c : v) root["children"].push_back(c);
      } else if (k == "components") {
        if (!v.is_array()) fail(ptr(path, k), "expected an array");
        if (!root.contains("components")) root["components"] = json::array();
        for (auto& c : v) root["components"].push_back(c);
      } else {
        root[k] = v;
      }
    }
    // Runs after the merge, so components the instance added can be set too. In instance "car" the
    // target "wheel" means id "car/wheel", and an empty target means the root.
    if (inst.contains("set")) {
      const json& set = inst["set"];
      if (!set.is_object()) fail(ptr(path, "set"), "expected an object");
      for (auto& [target, byClass] : set.items()) {
        std::string fullId = target.empty() ? instId : instId + "/" + target;
        json* obj = findById(root, fullId);
        if (!obj)
          fail(ptr(ptr(path, "set"), target), "no object with id '" + target + "' in prefab '" + name + "'");
        if (!byClass.is_object()) fail(ptr(ptr(path, "set"), target), "expected an object");
        for (auto& [cls, fields] : byClass.items()) {
          json* comp = nullptr;
          if (obj->contains("components"))
            for (auto& c : (*obj)["components"])
              if (c.value("type", "") == cls) {
                comp = &c;
                break;
              }
          if (!comp) fail(ptr(ptr(ptr(path, "set"), target), cls), "object has no component " + cls);
          // Field names are written without a check here; object() later refuses those the class
          // does not have.
          for (auto& [f, val] : fields.items()) (*comp)[f] = val;
        }
      }
    }
    // The prefab's root is itself an instance: expand again, with the merged keys now acting as
    // that instance's own. Its id is already instId, so inner ids get the same prefix.
    if (root.contains("prefab")) return expandPrefab(root, path, depth + 1);
    return root;
  }

  static json* findById(json& o, const std::string& id) {
    if (!o.is_object()) return nullptr;
    if (o.contains("id") && o["id"] == id) return &o;
    if (o.contains("children"))
      for (auto& c : o["children"])
        if (json* f = findById(c, id)) return f;
    return nullptr;
  }

  glm::vec3 vec3(const json& j, const std::string& path, const char* key) const {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
      fail(ptr(path, key), "expected an array of 3 numbers");
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
  }

  std::unique_ptr<GameObject> object(const json& in, const std::string& path, int depth) {
    if (!in.is_object()) fail(path, "expected an object");
    const json* jp = &in;
    if (in.contains("prefab")) jp = &expansions.emplace_back(expandPrefab(in, path, depth));
    const json& j = *jp;
    // One pass over the keys: each known one found once, any other refused.
    static constexpr const char* kKeys[] = {"name",     "id",    "tag",        "active",  "position",
                                            "rotation", "scale", "components", "children"};
    // Slot i holds the value of kKeys[i]; the unpacking below relies on that order, so a new key
    // goes in both places. "params" and "set" are refused here unless a prefab expansion has
    // consumed them.
    const json* key[std::size(kKeys)] = {};
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      std::size_t i = 0;
      while (i < std::size(kKeys) && k != kKeys[i]) ++i;
      if (i == std::size(kKeys)) fail(ptr(path, k), "unknown object key '" + k + "'");
      key[i] = &it.value();
    }
    const json *jName = key[0], *jId = key[1], *jTag = key[2], *jActive = key[3], *jPosition = key[4],
               *jRotation = key[5], *jScale = key[6], *jComponents = key[7], *jChildren = key[8];
    std::string name = "GameObject";
    if (jName) {
      if (!jName->is_string()) fail(ptr(path, "name"), "expected a string");
      name = jName->get<std::string>();
    }
    auto o = std::make_unique<GameObject>(name);
    if (jTag) {
      if (!jTag->is_string()) fail(ptr(path, "tag"), "expected a string");
      o->setTag(jTag->get<std::string>());
    }
    if (jActive) {
      if (!jActive->is_boolean()) fail(ptr(path, "active"), "expected a boolean");
      if (!jActive->get<bool>()) o->setActiveSilently(false);
    }
    if (jPosition) o->transform().localPosition = vec3(*jPosition, path, "position");
    if (jRotation) {
      const json& r = *jRotation;
      if (r.is_array() && r.size() == 4) {
        for (int i = 0; i < 4; ++i)
          if (!r[i].is_number())
            fail(ptr(path, "rotation"), "expected 3 Euler angles or a quaternion x,y,z,w");
        // The file lists x, y, z, w but glm::quat takes w first. Normalised because decimals in a
        // file seldom give an exact unit quaternion.
        o->transform().localRotation = glm::normalize(
            glm::quat(r[3].get<float>(), r[0].get<float>(), r[1].get<float>(), r[2].get<float>()));
      } else {
        o->transform().localRotation = Transform::fromEuler(vec3(r, path, "rotation"));
      }
    }
    if (jScale) o->transform().localScale = vec3(*jScale, path, "scale");
    if (jId) {
      if (!jId->is_string()) fail(ptr(path, "id"), "expected a string");
      std::string id = jId->get<std::string>();
      if (!ids.emplace(id, o.get()).second) fail(ptr(path, "id"), "duplicate id '" + id + "'");
    }
    if (jComponents) {
      const json& comps = *jComponents;
      if (!comps.is_array()) fail(ptr(path, "components"), "expected an array");
      for (size_t i = 0; i < comps.size(); ++i) {
        std::string cp = path + "/components/" + std::to_string(i);
        const json& c = comps[i];
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
          fail(cp, "expected an object with a \"type\"");
        std::string type = c["type"].get<std::string>();
        const ClassInfo* info = ClassRegistry::find(type);
        if (!info) fail(ptr(cp, "type"), "unknown component '" + type + "'");
        Component& comp = o->addComponent(info->create());
        // Names are checked now and values decoded later, so the decoding loop in buildFromJson()
        // can use field(k) without testing it for null.
        for (auto& [k, v] : c.items()) {
          if (k == "type") continue;
          if (k == "enabled") {
            if (!v.is_boolean()) fail(ptr(cp, k), "expected a boolean");
            comp.setEnabledSilently(v.get<bool>());
            continue;
          }
          if (!info->field(k)) fail(ptr(cp, k), "unknown field '" + k + "' of " + type);
        }
        pending.push_back({&comp, info, &c, cp, file});
      }
    }
    if (jChildren) {
      const json& ch = *jChildren;
      if (!ch.is_array()) fail(ptr(path, "children"), "expected an array");
      // Also stops a prefab that includes itself among its children, since `depth` is passed on
      // unchanged there and would not end the recursion. A failure leaves the count raised, which
      // does no harm as the exception ends the build.
      if (++objectNesting > kMaxJsonDepth)
        fail(ptr(path, "children"),
             "objects nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
      for (size_t i = 0; i < ch.size(); ++i) o->addChild(object(ch[i], ptr(ptr(path, "children"), i), depth));
      --objectNesting;
    }
    return o;
  }

  void materialsFrom(const json& m, const std::string& path) {
    if (!m.is_object()) fail(path, "expected an object of materials");
    for (auto& [name, d] : m.items()) {
      std::string mp = ptr(path, name);
      if (!d.is_object()) fail(mp, "expected an object");
      // Starts from the defaults, so a later material of the same name replaces the earlier one
      // whole; keys it leaves out are not inherited.
      auto mat = std::make_shared<Material>();
      LoadContext ctx{file, mp, {}, {}};
      for (auto& [k, v] : d.items()) {
        ctx.path = ptr(mp, k);
        if (k == "color")
          FieldCodec<glm::vec4>::decode(v, mat->color, ctx);
        else if (k == "texture")
          FieldCodec<std::string>::decode(v, mat->texture, ctx);
        else if (k == "offset")
          FieldCodec<glm::vec2>::decode(v, mat->mainTextureOffset, ctx);
        else if (k == "unlit")
          FieldCodec<bool>::decode(v, mat->unlit, ctx);
        else if (k == "transparent")
          FieldCodec<bool>::decode(v, mat->transparent, ctx);
        else
          fail(ctx.path, "unknown material key '" + k + "'");
      }
      (*materials)[name] = mat;
    }
  }
};

}  // namespace

GameObject* LoadContext::object(const nlohmann::json& j) const {
  if (j.is_null()) return nullptr;
  if (!j.is_string()) fail("expected a reference \"#id\" or null");
  const std::string& s = j.get_ref<const std::string&>();
  if (s.size() < 2 || s[0] != '#') fail("expected a reference \"#id\", got '" + s + "'");
  GameObject* o = resolveObject ? resolveObject(s.substr(1)) : nullptr;
  if (!o) fail("dangling reference '" + s + "'");
  return o;
}

SceneLoader::SceneLoader(std::string contentDir) : contentDir_(std::move(contentDir)) {}

json SceneLoader::readJson(const std::string& path) const {
  return readJsonFile(path, FileCaps::kScene);
}

// The cache changes behind this const method, so building scenes is bound to the cache's
// main-thread rule.
std::shared_ptr<const json> SceneLoader::readCached(const std::string& path) const {
  return cache_.read(path, FileCaps::kScene);
}

std::vector<std::string> SceneLoader::readSceneList() const {
  std::string path = contentDir_ + "/scenes/list.json";
  if (!pathExists(path)) return {};
  json j = readJson(path);
  std::vector<std::string> out;
  if (!j.is_array()) throw ContentError(path, "", "expected an array of scene names");
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_string()) throw ContentError(path, "/" + std::to_string(i), "expected a scene name");
    out.push_back(j[i].get<std::string>());
  }
  return out;
}

std::unique_ptr<Scene> SceneLoader::build(const std::string& sceneName, int buildIndex) const {
  if (sceneName.empty() || sceneName.find('/') != std::string::npos ||
      sceneName.find("..") != std::string::npos)
    throw ContentError(contentDir_ + "/scenes", "", "bad scene name '" + sceneName + "'");
  std::string file = contentDir_ + "/scenes/" + sceneName + ".json";
  if (!pathExists(file)) throw ContentError(file, "", "scene '" + sceneName + "' does not exist");
  // The document stays alive (held here and by the cache) until the scene is built.
  const std::shared_ptr<const json> doc = readCached(file);
  return buildFromJson(*doc, sceneName, buildIndex, file);
}

std::unique_ptr<Scene> SceneLoader::buildFromJson(const json& doc, const std::string& sceneName,
                                                  int buildIndex, const std::string& file) const {
  auto scene = std::make_unique<Scene>(sceneName, buildIndex);
  Builder b{*this, file, {}, {}, &scene->materials(), 0, 0, {}};
  if (!doc.is_object()) b.fail("", "expected a scene object");
  for (auto& [k, v] : doc.items())
    if (k != "name" && k != "objects" && k != "materials") b.fail("/" + k, "unknown scene key '" + k + "'");
  std::string global = contentDir_ + "/materials.json";
  // Shared materials go in first so that the scene's own, read next, win on equal names. The
  // builder's file is switched meanwhile, so that an error names the shared file and not the
  // scene.
  if (pathExists(global)) {
    b.file = global;
    b.materialsFrom(*readCached(global), "");
    b.file = file;
  }
  if (doc.contains("materials")) b.materialsFrom(doc["materials"], "/materials");
  // Held here until the fields are decoded; the pointers in b.ids and b.pending are good only
  // while these trees live.
  std::vector<std::unique_ptr<GameObject>> roots;
  if (doc.contains("objects")) {
    const json& objs = doc["objects"];
    if (!objs.is_array()) b.fail("/objects", "expected an array");
    for (size_t i = 0; i < objs.size(); ++i)
      roots.push_back(b.object(objs[i], "/objects/" + std::to_string(i), 0));
  }
  LoadContext ctx;
  ctx.resolveObject = [&](const std::string& id) -> GameObject* {
    auto it = b.ids.find(id);
    return it == b.ids.end() ? nullptr : it->second;
  };
  ctx.resolveMaterial = [&](const std::string& name) -> MaterialPtr {
    auto it = scene->materials().find(name);
    return it == scene->materials().end() ? nullptr : it->second;
  };
  for (auto& p : b.pending) {
    if (ctx.file != p.file) ctx.file = p.file;
    for (auto& [k, v] : p.desc->items()) {
      if (k == "type" || k == "enabled") continue;
      assignPtr(ctx.path, p.path, k);
      p.info->field(k)->set(*p.component, v, ctx);
    }
  }
  // Roots join the scene in file order, once every queued field has been decoded.
  for (auto& r : roots) scene->addRoot(std::move(r));
  return scene;
}

}  // namespace tc
