#include "engine/core/scene_loader.h"

#include <functional>
#include <set>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/text.h"

namespace engine {

std::string describeJsonPosition(const std::string& text, size_t byteOffset) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < text.size() && i + 1 < byteOffset; ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

namespace {

using nlohmann::json;

struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

json parseJsonFile(const std::filesystem::path& file, const std::string& shownName) {
  const std::optional<std::string> read = readFile(file);
  if (!read) throw LoadError(shownName + ": cannot read the file");
  const std::string& text = *read;
  try {
    return json::parse(text, nullptr, true, /*ignore_comments=*/true);
  } catch (const json::parse_error& e) {
    std::string what = e.what();
    if (auto pos = what.find("syntax error"); pos != std::string::npos) what = what.substr(pos);
    throw LoadError(shownName + ": malformed JSON at " + describeJsonPosition(text, e.byte) + ": " + what);
  }
}

class Builder : public FieldContext {
 public:
  Builder(Engine& engine, Scene& scene) : engine_(engine), scene_(scene) {}

  Engine& engine() override { return engine_; }

  void resolveObject(std::string path, std::function<std::string(Object&)> assign) override {
    pending_.push_back({std::move(path), base_, std::move(assign), where_, file_});
  }

  Object* build(const json& j, Object* parent, Object* base, const std::string& file) {
    if (!j.is_object()) throw LoadError(file + ": an object entry must be a JSON object");
    if (j.contains("prefab")) return buildPrefabInstance(j, parent, file);

    static const std::set<std::string> kKeys = {"name",     "tag",   "active",     "template", "position",
                                                "rotation", "scale", "components", "children"};
    const std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
    const std::string shownPath = (parent ? parent->path() : "") + "/" + (name.empty() ? "?" : name);
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!kKeys.count(it.key()))
        throw LoadError(file + ": object " + shownPath + ": unknown member \"" + it.key() + "\"");
    if (name.empty()) throw LoadError(file + ": object " + shownPath + ": needs a \"name\" text");

    Object* o = makeObject(name, parent);
    applyCommon(*o, j, file);

    if (j.contains("components")) {
      if (!j["components"].is_array())
        throw LoadError(file + ": object " + o->path() + ": \"components\" must be a list");
      for (const json& cj : j["components"]) addComponent(*o, cj, base, file);
    }
    if (j.contains("children")) {
      if (!j["children"].is_array()) throw LoadError(file + ": object " + o->path() + ": \"children\" must be a list");
      for (const json& child : j["children"]) build(child, o, base, file);
    }
    return o;
  }

  void resolveAll() {
    for (auto& p : pending_) {
      Object* target = nullptr;
      std::string_view path = p.path;
      if (!path.empty() && path.front() == '/') {  // NOLINT(bugprone-branch-clone): "/" always means the scene root
        target = scene_.find(path);
      } else if (p.base) {
        target = (path.empty() || path == ".") ? p.base : p.base->findChild(path);
      } else {
        target = scene_.find(path);
      }
      if (!target) throw LoadError(p.file + ": " + p.where + ": no object at path \"" + p.path + "\"");
      std::string why = p.assign(*target);
      if (!why.empty()) throw LoadError(p.file + ": " + p.where + ": " + why);
    }
    pending_.clear();
  }

  const std::vector<Object*>& created() const { return created_; }

 private:
  struct Pending {
    std::string path;
    Object* base;
    std::function<std::string(Object&)> assign;
    std::string where;
    std::string file;
  };

  Object* makeObject(const std::string& name, Object* parent) {
    auto obj = std::make_unique<Object>(engine_, name);
    Object* raw = obj.get();
    scene_.addObjectInternal(std::move(obj));
    if (parent) raw->attachToParentInternal(parent);
    created_.push_back(raw);
    return raw;
  }

  void readVec(const json& j, const char* key, Vec3& out, Object& o, const std::string& file) {
    if (!j.contains(key)) return;
    const json& v = j[key];
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
      throw LoadError(file + ": object " + o.path() + ": \"" + key + "\" must be a list of 3 numbers");
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  }

  void applyCommon(Object& o, const json& j, const std::string& file) {
    if (j.contains("name")) {
      if (!j["name"].is_string()) throw LoadError(file + ": object " + o.path() + ": \"name\" must be a text");
      o.setName(j["name"].get<std::string>());
    }
    if (j.contains("tag")) {
      if (!j["tag"].is_string()) throw LoadError(file + ": object " + o.path() + ": \"tag\" must be a text");
      o.setTag(j["tag"].get<std::string>());
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean())
        throw LoadError(file + ": object " + o.path() + ": \"active\" must be true or false");
      o.setActiveSelfInternal(j["active"].get<bool>());
    }
    if (j.contains("template")) {
      if (!j["template"].is_boolean())
        throw LoadError(file + ": object " + o.path() + ": \"template\" must be true or false");
      o.setTemplateInternal(j["template"].get<bool>());
      if (o.isTemplate()) o.setActiveSelfInternal(false);
    }
    Vec3 p = o.transform().localPosition(), r = o.transform().localEulerAngles(), s = o.transform().localScale();
    const bool hasRot = j.contains("rotation");
    readVec(j, "position", p, o, file);
    readVec(j, "rotation", r, o, file);
    readVec(j, "scale", s, o, file);
    o.transform().setLocalPosition(p);
    if (hasRot) o.transform().setLocalRotation(Quat::euler(r));
    o.transform().setLocalScale(s);
  }

  void addComponent(Object& o, const json& cj, Object* base, const std::string& file) {
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
      throw LoadError(file + ": object " + o.path() + ": a component needs a \"type\" text");
    const std::string typeName = cj["type"].get<std::string>();
    const TypeInfo* type = engine_.types().find(typeName);
    if (!type) throw LoadError(file + ": object " + o.path() + ": unknown component type \"" + typeName + "\"");
    if (!type->create)
      throw LoadError(file + ": object " + o.path() + ": component type \"" + typeName +
                      "\" cannot be made from a scene");
    auto c = type->create();
    Component* raw = c.get();
    raw->bindInternal(o, *type);
    o.attachComponent(std::move(c));
    for (auto it = cj.begin(); it != cj.end(); ++it) {
      if (it.key() == "type") continue;
      if (it.key() == "enabled") {
        if (!it.value().is_boolean())
          throw LoadError(file + ": object " + o.path() + ", component " + typeName +
                          ": \"enabled\" must be true or false");
        raw->setEnabled(it.value().get<bool>());
        continue;
      }
      setField(*raw, it.key(), it.value(), base, file);
    }
  }

  void setField(Component& c, const std::string& fieldName, const json& value, Object* base, const std::string& file) {
    const TypeInfo& type = c.type();
    const std::string where =
        "object " + c.object().path() + ", component " + type.name + ", field \"" + fieldName + "\"";
    const FieldInfo* f = type.field(fieldName);
    if (!f) throw LoadError(file + ": " + where + ": " + type.name + " has no such field");
    base_ = base;
    where_ = where;
    file_ = file;
    try {
      f->read(c, value, *this);
    } catch (const FieldError& e) {
      throw LoadError(file + ": " + where + ": " + e.what() + " (a " + f->kind + " field)");
    }
  }

  Object* buildPrefabInstance(const json& j, Object* parent, const std::string& file) {
    if (!j["prefab"].is_string()) throw LoadError(file + ": \"prefab\" must be a prefab name");
    const std::string prefab = j["prefab"].get<std::string>();
    if (prefab.empty() || prefab.find_first_of("/\\") != std::string::npos || prefab == "..")
      throw LoadError(file + ": \"" + prefab + "\" is not a prefab name");
    static const std::set<std::string> kKeys = {"prefab",   "name",     "tag",   "active", "template",
                                                "position", "rotation", "scale", "set",    "children"};
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!kKeys.count(it.key()))
        throw LoadError(file + ": prefab instance of " + prefab + ": unknown member \"" + it.key() + "\"");
    if (++depth_ > 16) throw LoadError(file + ": prefab " + prefab + " contains itself");
    const std::string prefabFile = "prefabs/" + prefab + ".json";
    auto cached = prefabs_.find(prefab);
    if (cached == prefabs_.end())
      cached = prefabs_.emplace(prefab, parseJsonFile(engine_.assetDir() / prefabFile, prefabFile)).first;
    const json& doc = cached->second;  // stays put while nested prefabs join the cache
    // The prefab's own references resolve from its root, which is the object being built.
    Object* root = buildRootOfPrefab(doc, parent, prefabFile);
    applyCommon(*root, j, file);
    if (j.contains("set")) {
      if (!j["set"].is_object()) throw LoadError(file + ": object " + root->path() + ": \"set\" must be an object");
      for (auto it = j["set"].begin(); it != j["set"].end(); ++it) applyOverride(*root, it.key(), it.value(), file);
    }
    if (j.contains("children")) {
      if (!j["children"].is_array())
        throw LoadError(file + ": object " + root->path() + ": \"children\" must be a list");
      for (const json& child : j["children"]) build(child, root, nullptr, file);
    }
    --depth_;
    return root;
  }

  Object* buildRootOfPrefab(const json& doc, Object* parent, const std::string& prefabFile) {
    // Build with a placeholder base, then point the prefab's references at its root.
    const size_t firstPending = pending_.size();
    Object* root = build(doc, parent, nullptr, prefabFile);
    for (size_t i = firstPending; i < pending_.size(); ++i)
      if (!pending_[i].base && !pending_[i].path.starts_with("/") && pending_[i].file == prefabFile)
        pending_[i].base = root;
    // Objects built inside carry the same base for their own references (set above).
    return root;
  }

  void applyOverride(Object& root, const std::string& key, const json& value, const std::string& file) {
    std::string path, rest = key;
    if (auto colon = key.rfind(':'); colon != std::string::npos) {
      path = key.substr(0, colon);
      rest = key.substr(colon + 1);
    }
    const auto dot = rest.find('.');
    if (dot == std::string::npos)
      throw LoadError(file + ": object " + root.path() + ": override \"" + key +
                      "\" must read TYPE.FIELD or PATH:TYPE.FIELD");
    Object* target = path.empty() ? &root : root.findChild(path);
    if (!target)
      throw LoadError(file + ": object " + root.path() + ": override \"" + key + "\": no child at \"" + path + "\"");
    Component* c = target->findComponent(rest.substr(0, dot));
    if (!c)
      throw LoadError(file + ": object " + target->path() + ": override \"" + key + "\": no component " +
                      rest.substr(0, dot));
    // Override values speak the scene's language: relative paths name objects inside the prefab.
    setField(*c, rest.substr(dot + 1), value, &root, file);
  }

  Engine& engine_;
  Scene& scene_;
  std::vector<Pending> pending_;
  std::vector<Object*> created_;
  std::unordered_map<std::string, json> prefabs_;
  Object* base_ = nullptr;
  std::string where_;
  std::string file_;
  int depth_ = 0;
};

}  // namespace

std::unique_ptr<Scene> SceneLoader::loadScene(const std::filesystem::path& file, const std::string& name,
                                              int buildIndex, std::string& error) {
  const std::string shown = "scenes/" + name + ".json";
  auto scene = std::make_unique<Scene>(name, buildIndex);
  try {
    if (!std::filesystem::exists(file)) throw LoadError("Scene \"" + name + "\" not found (" + shown + ")");
    json doc = parseJsonFile(file, shown);
    if (!addObjects(doc, shown, *scene, error)) return nullptr;
  } catch (const LoadError& e) {
    error = std::string("Scene load failed: ") + e.what();
    return nullptr;
  }
  return scene;
}

bool SceneLoader::addObjects(const json& doc, const std::string& sourceName, Scene& scene, std::string& error) {
  Builder b(engine_, scene);
  try {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
      throw LoadError(sourceName + ": a scene file needs an \"objects\" list");
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "objects" && it.key() != "comment")
        throw LoadError(sourceName + ": unknown member \"" + it.key() + "\"");
    for (const json& o : doc["objects"]) b.build(o, nullptr, nullptr, sourceName);
    b.resolveAll();
  } catch (const std::exception& e) {
    error = std::string("Scene load failed: ") + e.what();
    // Take back everything this call added.
    for (auto it = b.created().rbegin(); it != b.created().rend(); ++it) {
      (*it)->markDestroyedInternal();
      scene.takeObjectInternal(*it);
    }
    return false;
  }
  return true;
}

Object* SceneLoader::cloneHierarchy(Object& original, Scene& scene, std::string& error) {
  CloneRemap remap;
  std::vector<std::pair<const Component*, Component*>> pairs;
  std::vector<Object*> made;
  std::function<Object*(Object&, Object*)> copy = [&](Object& src, Object* parent) -> Object* {
    auto obj = std::make_unique<Object>(engine_, src.name());
    Object* o = obj.get();
    scene.addObjectInternal(std::move(obj));
    made.push_back(o);
    if (parent) o->attachToParentInternal(parent);
    o->setTag(src.tag());
    o->setActiveSelfInternal(src.activeSelf());
    o->transform().setLocalPosition(src.transform().localPosition());
    o->transform().setLocalRotation(src.transform().localRotation());
    o->transform().setLocalScale(src.transform().localScale());
    remap.objects[&src] = o;
    for (auto& c : src.components()) {
      if (!c->type().create) throw std::runtime_error(c->type().name + " cannot be copied");
      auto nc = c->type().create();
      Component* raw = nc.get();
      raw->bindInternal(*o, c->type());
      raw->setEnabled(c->enabled());
      o->attachComponent(std::move(nc));
      remap.components[c.get()] = raw;
      pairs.emplace_back(c.get(), raw);
    }
    for (Object* child : src.children())
      if (!child->destroyed()) copy(*child, o);
    return o;
  };
  try {
    Object* root = copy(original, nullptr);
    for (auto& [from, to] : pairs)
      for (const FieldInfo& f : from->type().fields) f.copy(*from, *to, remap);
    if (original.isTemplate()) root->setActiveSelfInternal(true);
    return root;
  } catch (const std::exception& e) {
    error = e.what();
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      (*it)->markDestroyedInternal();
      scene.takeObjectInternal(*it);
    }
    return nullptr;
  }
}

}  // namespace engine
