#include "engine/core/transform.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace engine {

namespace {

// A transform and its ancestors, for working out world values root first, in the same order of
// operations as composing each parent's value with the child's, but without recursing: a deep
// tree costs no stack. Most chains are short and need no allocation.
class Lineage {
 public:
  explicit Lineage(const Transform& t) {
    for (const Transform* p = &t; p; p = p->parent()) {
      if (count_ < near_.size()) near_[count_] = p;
      else far_.push_back(p);
      ++count_;
    }
  }
  size_t size() const { return count_; }
  // 0 is the root, size() - 1 the transform itself.
  const Transform& fromRoot(size_t i) const {
    const size_t up = count_ - 1 - i;  // steps up from the transform itself
    return *(up < near_.size() ? near_[up] : far_[up - near_.size()]);
  }

 private:
  std::array<const Transform*, 16> near_{};
  std::vector<const Transform*> far_;
  size_t count_ = 0;
};

}  // namespace

Transform* Transform::parent() const {
  Object* p = owner_.parent();
  return p ? &p->transform() : nullptr;
}

Transform* Transform::find(std::string_view relativePath) const {
  Object* o = owner_.findChild(relativePath);
  return o ? &o->transform() : nullptr;
}

int Transform::childCount() const { return static_cast<int>(owner_.children().size()); }

Transform* Transform::child(int index) const {
  const auto& ch = owner_.children();
  if (index < 0 || index >= static_cast<int>(ch.size())) return nullptr;
  return &ch[static_cast<size_t>(index)]->transform();
}

void Transform::setLocalPosition(Vec3 p) {
  localPosition_ = p;
  touch();
}
void Transform::setLocalRotation(Quat q) {
  localRotation_ = q.normalized();
  touch();
}
void Transform::setLocalScale(Vec3 s) {
  localScale_ = s;
  touch();
}

void Transform::touch() { stamp_ = owner_.engine().nextTransformStampInternal(); }

void Transform::refreshWorld() const {
  if (worldAt_ == version()) return;
  // Root first, each from its parent's, in the same order of operations as composing the
  // parents' values with the child's; ancestors whose pose is already known keep it.
  const Lineage line(*this);
  uint64_t v = 0;
  const Transform* up = nullptr;
  for (size_t i = 0; i < line.size(); ++i) {
    const Transform& t = line.fromRoot(i);
    v = std::max(v, t.stamp_);
    if (t.worldAt_ != v) {
      const Mat4 local = Mat4::trs(t.localPosition_, t.localRotation_, t.localScale_);
      t.world_ = up ? up->world_ * local : local;
      t.worldRotation_ = up ? (up->worldRotation_ * t.localRotation_).normalized() : t.localRotation_;
      t.inverseValid_ = false;
      t.worldAt_ = v;
    }
    up = &t;
  }
}

Mat4 Transform::localToWorldMatrix() const {
  refreshWorld();
  return world_;
}

Mat4 Transform::worldToLocalMatrix() const {
  refreshWorld();
  if (!inverseValid_) {
    inverse_ = world_.inverse();
    inverseValid_ = true;
  }
  return inverse_;
}

Vec3 Transform::position() const {
  const Transform* p = parent();
  return p ? p->transformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(Vec3 world) {
  const Transform* p = parent();
  setLocalPosition(p ? p->inverseTransformPoint(world) : world);
}

Quat Transform::rotation() const {
  if (!parent()) return localRotation_;
  refreshWorld();
  return worldRotation_;
}

void Transform::setRotation(Quat world) {
  const Transform* p = parent();
  setLocalRotation(p ? p->rotation().inverse() * world : world);
}

void Transform::setPositionAndRotation(Vec3 p, Quat q) {
  setPosition(p);
  setRotation(q);
}

Vec3 Transform::lossyScale() const {
  if (!parent()) return localScale_;
  const Lineage line(*this);
  Vec3 s = line.fromRoot(0).localScale_;
  for (size_t i = 1; i < line.size(); ++i) s = scale(s, line.fromRoot(i).localScale_);
  return s;
}

Vec3 Transform::transformPoint(Vec3 local) const { return localToWorldMatrix().transformPoint(local); }

Vec3 Transform::inverseTransformPoint(Vec3 world) const { return worldToLocalMatrix().transformPoint(world); }

void Transform::lookAt(Vec3 worldPoint, Vec3 worldUp) {
  Vec3 dir = worldPoint - position();
  if (dir.sqrMagnitude() < 1e-12f) return;
  setRotation(Quat::lookRotation(dir, worldUp));
}

void Transform::rotateAround(Vec3 point, Vec3 axis, float degrees) {
  if (axis.sqrMagnitude() < 1e-12f) return;
  Quat q = Quat::angleAxis(degrees, axis);
  setPosition(point + q * (position() - point));
  setRotation(q * rotation());
}

void Transform::rotate(Vec3 eulerDegrees, Space space) {
  Quat q = Quat::euler(eulerDegrees);
  if (space == Space::Self) setLocalRotation(localRotation_ * q);
  else setRotation(q * rotation());
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
  if (space == Space::Self) setLocalRotation(localRotation_ * Quat::angleAxis(degrees, axis));
  else setRotation(Quat::angleAxis(degrees, axis) * rotation());
}

uint64_t Transform::version() const {
  uint64_t v = 0;
  for (const Transform* t = this; t; t = t->parent()) v = std::max(v, t->stamp_);
  return v;
}

}  // namespace engine
