#pragma once
// A scene: the objects loaded from one scene file, in file order.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Scene {
 public:
  Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  // Position in the build's scene list, or -1 for a scene outside it.
  int buildIndex() const { return buildIndex_; }

  // Every object of the scene in creation order (parents before their children).
  const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }
  std::vector<Object*> roots() const;
  // An object by path from the scene root ("Canvas/Menu/Exit"); a leading "/" is allowed.
  Object* find(std::string_view path) const;

  // Engine internals.
  void addObjectInternal(std::unique_ptr<Object> o);
  std::unique_ptr<Object> takeObjectInternal(Object* o);
  // Takes several objects at once, in one pass over the scene; returns those it held, in the order
  // of `objects`.
  std::vector<std::unique_ptr<Object>> takeObjectsInternal(const std::vector<Object*>& objects);

 private:
  std::string name_;
  int buildIndex_;
  std::vector<std::unique_ptr<Object>> objects_;
};

}  // namespace engine
