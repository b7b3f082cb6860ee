#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/engine.h"

namespace engine {

Object::Object(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)), transform_(*this) {}

Object::~Object() { life_->alive = false; }

Object* Object::root() {
  Object* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

bool Object::isStatic() const {
  for (const Object* o = this; o; o = o->parent_)
    if (o->static_) return *o->static_;
  return false;
}

void Object::refreshActiveInTree() {
  engine_.structureChangedInternal();
  // Only objects whose answer changes pass the change on to their children.
  std::vector<Object*> todo{this};
  while (!todo.empty()) {
    Object* o = todo.back();
    todo.pop_back();
    const bool active = o->activeSelf_ && (!o->parent_ || o->parent_->activeInTree_);
    if (active == o->activeInTree_) continue;
    o->activeInTree_ = active;
    todo.insert(todo.end(), o->children_.begin(), o->children_.end());
  }
}

void Object::setActiveSelfInternal(bool a) {
  activeSelf_ = a;
  refreshActiveInTree();
}

void Object::attachToParentInternal(Object* p) {
  parent_ = p;
  transform_.parentChangedInternal();
  if (p) p->children_.push_back(this);
  refreshActiveInTree();
}

void Object::setActive(bool active) {
  if (activeSelf_ == active || destroyed()) return;
  const bool parentActive = !parent_ || parent_->activeInHierarchy();
  if (!active) {
    if (parentActive) engine_.deactivateTreeInternal(*this);
    setActiveSelfInternal(false);
  } else {
    setActiveSelfInternal(true);
    if (parentActive) engine_.activateTreeInternal(*this);
  }
}

void Object::removeChildInternal(Object* child) { std::erase(children_, child); }

void Object::setParent(Object* newParent, bool keepWorldPose) {
  if (newParent == parent_ || newParent == this) return;
  // Only an object with children can be an ancestor of the new parent.
  if (!children_.empty())
    for (Object* p = newParent; p; p = p->parent_)
      if (p == this) return;  // would make a cycle
  const Vec3 pos = transform_.position();
  const Quat rot = transform_.rotation();
  const Vec3 lossy = transform_.lossyScale();
  const bool wasActive = activeInHierarchy();
  engine_.structureChangedInternal();
  if (parent_) parent_->removeChildInternal(this);
  parent_ = newParent;
  transform_.parentChangedInternal();
  if (parent_) parent_->children_.push_back(this);
  refreshActiveInTree();
  if (keepWorldPose) {
    transform_.setPosition(pos);
    transform_.setRotation(rot);
    if (parent_) {
      Vec3 ps = parent_->transform().lossyScale();
      auto div = [](float a, float b) { return b != 0 ? a / b : a; };
      transform_.setLocalScale({div(lossy.x, ps.x), div(lossy.y, ps.y), div(lossy.z, ps.z)});
    } else {
      transform_.setLocalScale(lossy);
    }
  } else {
    transform_.setLocalPosition(transform_.localPosition());
  }
  const bool nowActive = activeInHierarchy();
  if (wasActive && !nowActive) {
    engine_.deactivateTreeInternal(*this);
  } else if (!wasActive && nowActive) {
    engine_.activateTreeInternal(*this);
  }
}

Object* Object::findChild(std::string_view path) const {
  const Object* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      cur = cur->parent_;
      continue;
    }
    const Object* next = nullptr;
    for (Object* c : cur->children_)
      if (c->name_ == part && !c->destroyed()) {
        next = c;
        break;
      }
    cur = next;
  }
  return const_cast<Object*>(cur);
}

std::string Object::path() const {
  // Sized first and filled from the end: a path costs its length, whatever the depth.
  size_t length = 0;
  for (const Object* o = this; o; o = o->parent_) length += o->name_.size() + 1;
  std::string p(length, '/');
  size_t end = length;
  for (const Object* o = this; o; o = o->parent_) {
    end -= o->name_.size();
    p.replace(end, o->name_.size(), o->name_);
    --end;
  }
  return p;
}

Component* Object::addComponent(const TypeInfo& type) {
  if (!type.create) return nullptr;
  auto c = type.create();
  Component* raw = c.get();
  raw->bindInternal(*this, type);
  engine_.attachComponentInternal(*this, std::move(c));
  return raw;
}

Component* Object::findComponent(std::string_view typeName) const {
  for (auto& c : components_)
    if (c->type().name == typeName) return c.get();
  return nullptr;
}

void Object::attachComponent(std::unique_ptr<Component> c) {
  engine_.structureChangedInternal();
  components_.push_back(std::move(c));
}

void Object::setSceneInternal(Scene* s) {
  engine_.structureChangedInternal();
  scene_ = s;
}

void Object::markDestroyedInternal() {
  engine_.structureChangedInternal();
  life_->alive = false;
}

}  // namespace engine
