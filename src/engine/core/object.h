#pragma once
// Objects of a scene: a name, a tag, an active state, a place in the hierarchy, a transform and
// the components that give it behaviour.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace engine {

class Component;
class Engine;
class Scene;
struct TypeInfo;

class Object {
 public:
  Object(Engine& engine, std::string name);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Engine& engine() const { return engine_; }
  Scene* scene() const { return scene_; }

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  Object* parent() const { return parent_; }
  const std::vector<Object*>& children() const { return children_; }
  Object* root();
  // Re-parents the object; with `keepWorldPose` its world position and rotation stay as they were.
  void setParent(Object* newParent, bool keepWorldPose = true);
  // Finds a descendant by a path of names relative to this object ("Armature/Hips").
  Object* findChild(std::string_view relativePath) const;
  // "/Root/Child/Grandchild".
  std::string path() const;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInTree_ && !destroyed(); }
  void setActive(bool active);

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This object's component of type T, or the first in its descendants (depth first).
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    std::vector<const Object*> todo{this};
    while (!todo.empty()) {
      const Object* o = todo.back();
      todo.pop_back();
      if (!includeInactive && !o->activeInHierarchy()) continue;
      if (auto* t = o->getComponent<T>()) return t;
      todo.insert(todo.end(), o->children_.rbegin(), o->children_.rend());
    }
    return nullptr;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const Object* o = this; o; o = o->parent_)
      if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  // Adds a component; when the object is active it is created (and enabled) at once.
  template <class T>
  T* addComponent();
  Component* addComponent(const TypeInfo& type);
  Component* findComponent(std::string_view typeName) const;

  const std::shared_ptr<LifeToken>& lifeToken() const { return life_; }
  bool destroyed() const { return !life_->alive; }

  // Engine internals: ownership, scene membership and lifecycle bookkeeping.
  void attachComponent(std::unique_ptr<Component> c);
  void setSceneInternal(Scene* s);
  void markDestroyedInternal();
  void removeChildInternal(Object* child);
  void setActiveSelfInternal(bool a);
  // Sets the parent without any lifecycle work (scene loading, copying).
  void attachToParentInternal(Object* p);
  // A template stays switched off and is never created; its copies come out active.
  bool isTemplate() const { return template_; }
  void setTemplateInternal(bool t) { template_ = t; }

  // Whether the scene file promises that the object stays where it is and as it is (its "static"
  // flag): the renderer may then merge it with its neighbours. An object without a flag of its
  // own takes its nearest ancestor's, and none at all means not static.
  bool isStatic() const;
  std::optional<bool> staticSelf() const { return static_; }
  void setStatic(std::optional<bool> s) { static_ = s; }

 private:
  Engine& engine_;
  Scene* scene_ = nullptr;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool template_ = false;
  std::optional<bool> static_;
  // This object and all its ancestors are switched on. Kept up to date whenever an object is
  // switched or moves to another parent, so that asking costs nothing however deep the tree.
  bool activeInTree_ = true;
  Transform transform_;
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<LifeToken> life_ = std::make_shared<LifeToken>();

  void refreshActiveInTree();
};

// Calls `f` on `root` and then on every object below it, parents before their children (depth
// first, in child order). Keeps its own list rather than recursing, so any depth is safe.
template <class F>
void forEachInTree(Object& root, F&& f) {
  std::vector<Object*> todo{&root};
  while (!todo.empty()) {
    Object* o = todo.back();
    todo.pop_back();
    f(*o);
    todo.insert(todo.end(), o->children().rbegin(), o->children().rend());
  }
}

}  // namespace engine
