/*
 * Turns scene and prefab JSON into objects with components, and copies existing object trees.
 * Loading has two phases: Builder first makes the objects and sets their fields, putting
 * references to other objects on a waiting list, and resolveAll then looks those paths up once the
 * whole tree stands. Errors travel as exceptions to addObjects or cloneHierarchy, which remove
 * what they had made and report a text, so a scene gets either the whole result or none of it.
 * Copying follows the same pattern: objects and components first, field values second.
 */
#include "engine/core/scene_loader.h"

#include <functional>
#include <set>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/json_text.h"

namespace engine {

namespace {

using nlohmann::json;

struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Turns a failed read into a LoadError; `shownName` is the name handed to the reader for its
// messages, apart from the real path.
json parseJsonFile(const std::filesystem::path& file, const std::string& shownName) {
  std::string error;
  std::optional<json> doc = readJsonFile(file, shownName, error, JsonComments::Allowed);
  if (!doc) throw LoadError(error);
  return std::move(*doc);
}

// Removes objects a failed load or copy made, children before their parents.
void takeBack(Scene& scene, const std::vector<Object*>& made) {
  for (Object* o : made) o->markDestroyedInternal();
  // The objects come back in the order of `made`, parents first, so popping from the back frees
  // children first. Letting the vector destroy itself would leave that order to the library.
  std::vector<std::unique_ptr<Object>> taken = scene.takeObjectsInternal(made);
  while (!taken.empty()) taken.pop_back();
}

// Object paths grow with the depth of the tree: they are spelt out only for a message.
std::string pathOf(const Object* parent, const std::string& name) {
  // For an entry without a parent or a name this gives "/?".
  return (parent ? parent->path() : "") + "/" + (name.empty() ? "?" : name);
}

// Needs a component already bound to its object and type, since both appear in the text.
std::string describeField(const Component& c, const std::string& field) {
  return "object " + c.object().path() + ", component " + c.type().name + ", field \"" + field + "\"";
}

// Builds objects from their entries. The trees are walked with a list of tasks instead of
// recursion, so however deep a tree is, building it costs no stack.
class Builder : public FieldContext {
 public:
  Builder(Engine& engine, Scene& scene) : engine_(engine), scene_(scene) {}

  Engine& engine() override { return engine_; }

  // Called back by a field's reader while setField runs. The path is stored with the base,
  // component, field and file that setField has just noted, so a call at another time would record
  // the wrong context.
  void resolveObject(std::string path, std::function<std::string(Object&)> assign) override {
    pending_.push_back({std::move(path), base_, std::move(assign), component_, field_, file_});
  }

  // The entry `j` and everything below it, under `parent`; `base` is the object that relative
  // references start from (the prefab's root), none for the scene's root.
  Object* build(const json& j, Object* parent, Object* base, const std::string& file) {
    // Slot 0 receives the object of the entry itself. Prefab instances met on the way append a
    // slot each for their root, so slots are addressed by index and not by pointer.
    std::vector<Object*> built{nullptr};
    std::vector<Task> tasks{{Task::Kind::Build, &j, parent, base, &file, nullptr, 0, kNoSlot, 0}};
    while (!tasks.empty()) {
      // Copied before the pop, because the step below pushes onto the same vector and may move its
      // storage.
      const Task t = tasks.back();
      tasks.pop_back();
      switch (t.kind) {
        case Task::Kind::Build:
          buildOne(t, tasks, built);
          break;
        case Task::Kind::FinishPrefab:
          finishPrefabInstance(t, tasks, built);
          break;
        case Task::Kind::LeavePrefab:
          --depth_;
          break;
      }
    }
    return built[0];
  }

  // Must run after the last build call, so that a reference may name an object that comes later in
  // the file. It stops at the first path that leads nowhere or target that is refused.
  void resolveAll() {
    // References are assigned in the order they were recorded, so one from an instance's "set"
    // comes after the prefab's own for the same field and replaces it.
    for (auto& p : pending_) {
      Object* target = nullptr;
      std::string_view path = p.path;
      if (!path.empty() && path.front() == '/') {  // NOLINT(bugprone-branch-clone): "/" always means the scene root
        target = scene_.find(path);
      } else if (p.base) {
        // An empty path or "." means the base itself, here the prefab's root.
        target = (path.empty() || path == ".") ? p.base : p.base->findChild(path);
      } else {
        // Without a base the path starts at the scene's roots, so "Canvas/Menu" and "/Canvas/Menu"
        // find the same object.
        target = scene_.find(path);
      }
      if (!target)
        throw LoadError(*p.file + ": " + describeField(*p.component, p.field) + ": no object at path \"" + p.path +
                        "\"");
      // `assign` answers with the reason for refusing the target, or an empty text when it took
      // it.
      std::string why = p.assign(*target);
      if (!why.empty()) throw LoadError(*p.file + ": " + describeField(*p.component, p.field) + ": " + why);
    }
    pending_.clear();
  }

  // In creation order, parents before children, which takeBack relies on.
  const std::vector<Object*>& created() const { return created_; }

 private:
  // Marks a task whose object nobody asks for later, such as an ordinary child.
  static constexpr size_t kNoSlot = static_cast<size_t>(-1);

  // One step of building. Build makes the object of an entry (or starts a prefab instance) and
  // queues its children; FinishPrefab applies an instance's own settings once the prefab's tree
  // is built; LeavePrefab closes the instance after its children.
  struct Task {
    enum class Kind { Build, FinishPrefab, LeavePrefab } kind;
    // Points into a parsed document, which must stay alive and in place until the task has run:
    // the caller's scene document or one held in prefabs_.
    const json* entry;
    Object* parent;
    Object* base;
    const std::string* file;
    const std::string* prefabFile;  // FinishPrefab: the prefab's own file
    size_t slot;                    // Build: where the object goes; FinishPrefab: where its root is
    size_t resultSlot;              // FinishPrefab: where the instance's root goes
    size_t firstPending;            // FinishPrefab: the first reference made inside the prefab
  };

  struct Pending {
    std::string path;
    // Null for a reference read inside a prefab until finishPrefabInstance fills in the root; one
    // from the scene's own entries stays null.
    Object* base;
    std::function<std::string(Object&)> assign;
    const Component* component;
    std::string field;
    // Not owned: the name belongs to the prefab cache or to the caller of build, and must last
    // until resolveAll is done.
    const std::string* file;
  };

  struct Prefab {
    json doc;
    std::string file;
  };

  // Queues the entries of a "children" list so that they are built in file order.
  static void queueChildren(const json& children, Object* parent, Object* base, const std::string& file,
                            std::vector<Task>& tasks) {
    // The task list is a stack, so the last entry goes in first. For children A and B, B is pushed
    // and then A; A comes off the top and its whole subtree is built before B.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      tasks.push_back({Task::Kind::Build, &*it, parent, base, &file, nullptr, kNoSlot, kNoSlot, 0});
  }

  // Makes the object first and reads its settings afterwards, so that messages can give its real
  // path. Children are only queued here, so they do not exist yet while the components' fields are
  // read.
  void buildOne(const Task& t, std::vector<Task>& tasks, std::vector<Object*>& built) {
    const json& j = *t.entry;
    const std::string& file = *t.file;
    if (!j.is_object()) throw LoadError(file + ": an object entry must be a JSON object");
    if (j.contains("prefab")) {
      startPrefabInstance(t, tasks, built);
      return;
    }

    static const std::set<std::string> kKeys = {"name",     "tag",      "active", "template",   "static",
                                                "position", "rotation", "scale",  "components", "children"};
    // Read leniently, so that the unknown-member message can already name the object. A name that
    // is missing, empty or not a text is refused just below.
    const std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!kKeys.count(it.key()))
        throw LoadError(file + ": object " + pathOf(t.parent, name) + ": unknown member \"" + it.key() + "\"");
    if (name.empty()) throw LoadError(file + ": object " + pathOf(t.parent, name) + ": needs a \"name\" text");

    Object* o = makeObject(name, t.parent);
    if (t.slot != kNoSlot) built[t.slot] = o;
    applyCommon(*o, j, file);

    if (j.contains("components")) {
      if (!j["components"].is_array())
        throw LoadError(file + ": object " + o->path() + ": \"components\" must be a list");
      for (const json& cj : j["components"]) addComponent(*o, cj, t.base, file);
    }
    if (j.contains("children")) {
      if (!j["children"].is_array()) throw LoadError(file + ": object " + o->path() + ": \"children\" must be a list");
      queueChildren(j["children"], o, t.base, file, tasks);
    }
  }

  // The scene owns the object from here on; the raw pointer stays good because the list moves its
  // unique_ptrs, not the objects.
  Object* makeObject(const std::string& name, Object* parent) {
    auto obj = std::make_unique<Object>(engine_, name);
    Object* raw = obj.get();
    scene_.addObjectInternal(std::move(obj));
    if (parent) raw->attachToParentInternal(parent);
    created_.push_back(raw);
    return raw;
  }

  // A missing key leaves `out` as the caller set it.
  void readVec(const json& j, const char* key, Vec3& out, Object& o, const std::string& file) {
    if (!j.contains(key)) return;
    try {
      const std::vector<float> v = codec_detail::readFloats(j[key], 3, "numbers");
      out = {v[0], v[1], v[2]};
    } catch (const FieldError& e) {
      throw LoadError(file + ": object " + o.path() + ": \"" + key + "\": " + e.what());
    }
  }

  // Changes only what the entry mentions. A prefab's root passes through here twice, first with
  // the prefab's entry and then with the instance's, so whatever the instance leaves out keeps the
  // prefab's value.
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
      // Comes after "active" so that it wins: an entry with both "active" and "template" true ends
      // up inactive.
      if (o.isTemplate()) o.setActiveSelfInternal(false);
    }
    if (j.contains("static")) {
      if (!j["static"].is_boolean())
        throw LoadError(file + ": object " + o.path() + ": \"static\" must be true or false");
      o.setStatic(j["static"].get<bool>());
    }
    Vec3 p = o.transform().localPosition(), r = o.transform().localEulerAngles(), s = o.transform().localScale();
    // Rotation is written only when given. Turning the current rotation into angles and back could
    // change it slightly, whereas position and scale go back exactly as they were read.
    const bool hasRot = j.contains("rotation");
    readVec(j, "position", p, o, file);
    readVec(j, "rotation", r, o, file);
    readVec(j, "scale", s, o, file);
    o.transform().setLocalPosition(p);
    if (hasRot) o.transform().setLocalRotation(Quat::euler(r));
    o.transform().setLocalScale(s);
  }

  // Attaches one component and sets its fields; `base` is only passed on for the references among
  // them.
  void addComponent(Object& o, const json& cj, Object* base, const std::string& file) {
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
      throw LoadError(file + ": object " + o.path() + ": a component needs a \"type\" text");
    const std::string typeName = cj["type"].get<std::string>();
    const TypeInfo* type = engine_.types().find(typeName);
    if (!type) throw LoadError(file + ": object " + o.path() + ": unknown component type \"" + typeName + "\"");
    // Types without a factory are known to the engine but cannot be asked for in a file.
    if (!type->create)
      throw LoadError(file + ": object " + o.path() + ": component type \"" + typeName +
                      "\" cannot be made from a scene");
    auto c = type->create();
    Component* raw = c.get();
    // Binding comes before the fields are set, because setField and describeField ask the
    // component for its type and object.
    raw->bindInternal(o, *type);
    o.attachComponent(std::move(c));
    // nlohmann::json keeps object members sorted by key, so fields are set in that order and not
    // as written: "color" before "speed", wherever they stand in the file.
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

  // Used for a component's own entry and for a prefab override alike. Unknown and read-only fields
  // are refused before anything is changed.
  void setField(Component& c, const std::string& fieldName, const json& value, Object* base, const std::string& file) {
    const TypeInfo& type = c.type();
    const FieldInfo* f = type.field(fieldName);
    if (!f) throw LoadError(file + ": " + describeField(c, fieldName) + ": " + type.name + " has no such field");
    if (!f->settable)
      throw LoadError(file + ": " + describeField(c, fieldName) + ": a read-only property that " + type.name +
                      " keeps itself; scenes cannot set it");
    // These four describe the field being read, for resolveObject to pick up if the reader below
    // asks for an object. They have to be set before the read.
    base_ = base;
    component_ = &c;
    field_ = fieldName;
    file_ = &file;
    try {
      f->read(c, value, *this);
    } catch (const FieldError& e) {
      throw LoadError(file + ": " + describeField(c, fieldName) + ": " + e.what() + " (a " + f->kind + " field)");
    } catch (const std::exception& e) {
      // A codec that met a value it did not expect; still the file's fault, not a reason to stop.
      throw LoadError(file + ": " + describeField(c, fieldName) + ": cannot read the value (" + e.what() + ") (a " +
                      f->kind + " field)");
    }
  }

  // Checks the instance's entry, loads the prefab if needed and queues two steps; no object is
  // made here.
  void startPrefabInstance(const Task& t, std::vector<Task>& tasks, std::vector<Object*>& built) {
    const json& j = *t.entry;
    const std::string& file = *t.file;
    if (!j["prefab"].is_string()) throw LoadError(file + ": \"prefab\" must be a prefab name");
    const std::string prefab = j["prefab"].get<std::string>();
    // The name becomes part of a file path, so separators, which would lead out of the prefabs
    // folder, are refused.
    if (prefab.empty() || prefab.find_first_of("/\\") != std::string::npos || prefab == "..")
      throw LoadError(file + ": \"" + prefab + "\" is not a prefab name");
    // "components" is not accepted here: an instance changes its prefab's components through
    // "set".
    static const std::set<std::string> kKeys = {"prefab",   "name",     "tag",   "active", "template", "static",
                                                "position", "rotation", "scale", "set",    "children"};
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!kKeys.count(it.key()))
        throw LoadError(file + ": prefab instance of " + prefab + ": unknown member \"" + it.key() + "\"");
    // Counts instances open inside one another, not instances in total: ten side by side stay at
    // depth one. A seventeenth level is taken for a prefab that contains itself and ends what
    // would otherwise never finish.
    if (++depth_ > 16) throw LoadError(file + ": prefab " + prefab + " contains itself");
    // Each prefab file is parsed once per Builder, however many instances use it.
    auto cached = prefabs_.find(prefab);
    if (cached == prefabs_.end()) {
      const std::string prefabFile = "prefabs/" + prefab + ".json";
      json doc = parseJsonFile(engine_.assetDir() / prefabFile, prefabFile);
      cached = prefabs_.emplace(prefab, Prefab{std::move(doc), prefabFile}).first;
    }
    const Prefab& p = cached->second;  // stays put while nested prefabs join the cache
    // The prefab's tree is built first, with its references waiting for its root; the instance's
    // own settings follow.
    const size_t rootSlot = built.size();
    built.push_back(nullptr);
    // The size of pending_ marks where this prefab's references will begin, so the finishing step
    // need not look at earlier ones.
    tasks.push_back(
        {Task::Kind::FinishPrefab, &j, t.parent, nullptr, &file, &p.file, rootSlot, t.slot, pending_.size()});
    // Goes on top of the finishing step, so it and all it queues run first. The base is null
    // because the root does not exist yet, and the root hangs directly under the instance's
    // parent.
    tasks.push_back({Task::Kind::Build, &p.doc, t.parent, nullptr, &p.file, nullptr, rootSlot, kNoSlot, 0});
  }

  // Gives the new root as base to references recorded since the prefab began, if they have none
  // yet, are not absolute and come from the prefab's own file. Prefabs nested inside have finished
  // earlier, so theirs are already set.
  void finishPrefabInstance(const Task& t, std::vector<Task>& tasks, std::vector<Object*>& built) {
    const json& j = *t.entry;
    const std::string& file = *t.file;
    Object* root = built[t.slot];
    // Passes the root up when this instance was itself the top entry of another prefab or the
    // entry given to build.
    if (t.resultSlot != kNoSlot) built[t.resultSlot] = root;
    // The prefab's own references resolve from its root, which is the object being built.
    for (size_t i = t.firstPending; i < pending_.size(); ++i)
      if (!pending_[i].base && !pending_[i].path.starts_with("/") && *pending_[i].file == *t.prefabFile)
        pending_[i].base = root;
    // The instance's common settings go on before its overrides, which see the finished prefab
    // tree but not the instance's extra children.
    applyCommon(*root, j, file);
    if (j.contains("set")) {
      if (!j["set"].is_object()) throw LoadError(file + ": object " + root->path() + ": \"set\" must be an object");
      for (auto it = j["set"].begin(); it != j["set"].end(); ++it) applyOverride(*root, it.key(), it.value(), file);
    }
    // Pushed below the children so that it runs after them: a prefab used among them still counts
    // as one level deeper.
    tasks.push_back({Task::Kind::LeavePrefab, nullptr, nullptr, nullptr, nullptr, nullptr, kNoSlot, kNoSlot, 0});
    if (j.contains("children")) {
      if (!j["children"].is_array())
        throw LoadError(file + ": object " + root->path() + ": \"children\" must be a list");
      // The extra children belong to the file that holds the instance, not to the prefab, so they
      // get no base from it. Their relative paths start at the scene's roots, or at the root of
      // the prefab whose file this is.
      queueChildren(j["children"], root, nullptr, file, tasks);
    }
  }

  // Splits the key at its last colon and then at the first dot after it. "Body/Arm:Light.range"
  // gives the path "Body/Arm", the type "Light" and the field "range"; without a colon the target
  // is the instance's root.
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
  // Tasks and pending references hold pointers into these entries. An unordered_map does not move
  // its elements when it grows, so they stay valid while more prefabs are added.
  std::unordered_map<std::string, Prefab> prefabs_;
  // This and the next three fields are the context setField leaves for resolveObject; they are
  // overwritten for each field.
  Object* base_ = nullptr;
  const Component* component_ = nullptr;
  std::string field_;
  const std::string* file_ = nullptr;
  // Raised when a prefab instance starts, lowered by its LeavePrefab step.
  int depth_ = 0;
};

}  // namespace

// Returns null with `error` set on failure; the half-built scene is then destroyed with its
// unique_ptr.
std::unique_ptr<Scene> SceneLoader::loadScene(const std::filesystem::path& file, const std::string& name,
                                              int buildIndex, std::string& error) {
  const std::string shown = "scenes/" + name + ".json";
  auto scene = std::make_unique<Scene>(name, buildIndex);
  try {
    std::error_code ec;
    // With the error code given, a path that cannot be checked counts as absent instead of
    // throwing a filesystem error.
    if (!std::filesystem::exists(file, ec)) throw LoadError("Scene \"" + name + "\" not found (" + shown + ")");
    json doc = parseJsonFile(file, shown);
    // addObjects has already written the full message, so it is returned as it is; throwing here
    // would add the prefix twice.
    if (!addObjects(doc, shown, *scene, error)) return nullptr;
  } catch (const LoadError& e) {
    error = std::string("Scene load failed: ") + e.what();
    return nullptr;
  }
  return scene;
}

bool SceneLoader::addObjects(const json& doc, const std::string& sourceName, Scene& scene, std::string& error) {
  // Stands outside the try block because the handler still needs its list of created objects.
  Builder b(engine_, scene);
  try {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
      throw LoadError(sourceName + ": a scene file needs an \"objects\" list");
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "objects" && it.key() != "comment")
        throw LoadError(sourceName + ": unknown member \"" + it.key() + "\"");
    // `doc` and `sourceName` are referred to, not copied, until resolveAll has finished.
    for (const json& o : doc["objects"]) b.build(o, nullptr, nullptr, sourceName);
    b.resolveAll();
  } catch (const std::exception& e) {
    error = std::string("Scene load failed: ") + e.what();
    // Take back everything this call added.
    takeBack(scene, b.created());
    return false;
  }
  return true;
}

// Copies the original and its living descendants into `scene`. The copy's root gets no parent,
// even if the original has one; on failure the result is null.
Object* SceneLoader::cloneHierarchy(Object& original, Scene& scene, std::string& error) {
  // Maps each original object and component to its copy, for the field copies at the end.
  CloneRemap remap;
  std::vector<std::pair<const Component*, Component*>> pairs;
  std::vector<Object*> made;
  auto copyOne = [&](Object& src, Object* parent) -> Object* {
    auto obj = std::make_unique<Object>(engine_, src.name());
    Object* o = obj.get();
    scene.addObjectInternal(std::move(obj));
    made.push_back(o);
    if (parent) o->attachToParentInternal(parent);
    o->setTag(src.tag());
    // The template mark is not carried over, unlike the tag and the active and static flags.
    o->setActiveSelfInternal(src.activeSelf());
    o->setStatic(src.staticSelf());
    o->transform().setLocalPosition(src.transform().localPosition());
    o->transform().setLocalRotation(src.transform().localRotation());
    o->transform().setLocalScale(src.transform().localScale());
    remap.objects[&src] = o;
    for (auto& c : src.components()) {
      // One such component anywhere in the tree makes the whole copy fail.
      if (!c->type().create) throw std::runtime_error(c->type().name + " cannot be copied");
      auto nc = c->type().create();
      Component* raw = nc.get();
      raw->bindInternal(*o, c->type());
      raw->setEnabled(c->enabled());
      o->attachComponent(std::move(nc));
      remap.components[c.get()] = raw;
      pairs.emplace_back(c.get(), raw);
    }
    return o;
  };
  try {
    // Parents before children, in child order, without recursing: a deep tree costs no stack.
    Object* root = nullptr;
    std::vector<std::pair<Object*, Object*>> todo{{&original, nullptr}};  // (original, copy's parent)
    while (!todo.empty()) {
      // Taken by value, since the pop and the pushes below would invalidate a reference.
      auto [src, parent] = todo.back();
      todo.pop_back();
      Object* o = copyOne(*src, parent);
      if (!root) root = o;
      // Pushed in reverse so that the first child is copied first. A destroyed child is left out
      // along with everything below it.
      const auto& kids = src->children();
      for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (!(*it)->destroyed()) todo.emplace_back(*it, o);
    }
    // Waits until the whole tree is copied: a field may refer to an object or component that comes
    // later, and only now does `remap` hold them all.
    for (auto& [from, to] : pairs)
      for (const FieldInfo& f : from->type().fields) f.copy(*from, *to, remap);
    // Loading switches a template off, and that flag was copied above; the copy is meant to be
    // live, so its root is switched on. Objects below keep their own flags.
    if (original.isTemplate()) root->setActiveSelfInternal(true);
    return root;
  } catch (const std::exception& e) {
    error = e.what();
    takeBack(scene, made);
    return nullptr;
  }
}

}  // namespace engine
