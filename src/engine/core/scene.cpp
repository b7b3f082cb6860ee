/*
 * Keeps a scene's objects in one flat owning list, while the tree itself lives in the objects'
 * parent links. Lookups walk the list for objects without a parent and skip destroyed ones, which
 * stay listed until they are taken out. Adding an object binds it to this scene; both ways of
 * taking undo that and hand ownership to the caller.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <unordered_map>

namespace engine {

std::vector<Object*> Scene::roots() const {
  std::vector<Object*> out;
  for (auto& o : objects_)
    if (!o->parent() && !o->destroyed()) out.push_back(o.get());
  return out;
}

Object* Scene::find(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return nullptr;
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (auto& o : objects_) {
    // Roots may share a name: when the rest of the path is not found below this one, the search
    // goes on to the next.
    if (o->parent() || o->destroyed() || o->name() != first) continue;
    if (slash == std::string_view::npos) return o.get();
    if (Object* found = o->findChild(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

void Scene::addObjectInternal(std::unique_ptr<Object> o) {
  o->setSceneInternal(this);
  objects_.push_back(std::move(o));
}

std::unique_ptr<Object> Scene::takeObjectInternal(Object* o) {
  auto it = std::find_if(objects_.begin(), objects_.end(), [o](auto& p) { return p.get() == o; });
  if (it == objects_.end()) return nullptr;
  std::unique_ptr<Object> out = std::move(*it);
  objects_.erase(it);
  out->setSceneInternal(nullptr);
  return out;
}

std::vector<std::unique_ptr<Object>> Scene::takeObjectsInternal(const std::vector<Object*>& objects) {
  std::unordered_map<const Object*, std::unique_ptr<Object>> taken;
  for (const Object* o : objects) taken.emplace(o, nullptr);
  std::erase_if(objects_, [&](std::unique_ptr<Object>& o) {
    auto it = taken.find(o.get());
    if (it == taken.end()) return false;
    o->setSceneInternal(nullptr);
    it->second = std::move(o);
    return true;
  });
  std::vector<std::unique_ptr<Object>> out;
  // An object listed twice comes back once, because its first turn leaves a null pointer in the
  // map.
  for (const Object* o : objects)
    if (auto it = taken.find(o); it != taken.end() && it->second) out.push_back(std::move(it->second));
  return out;
}

}  // namespace engine
