#pragma once
// An object's place in the world: local position, rotation and scale relative to its parent.

#include <cstdint>
#include <string_view>

#include "engine/core/math.h"

namespace engine {

class Object;

enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(Object& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Object& object() const { return owner_; }
  Transform* parent() const;
  Transform* find(std::string_view relativePath) const;
  int childCount() const;
  Transform* child(int index) const;

  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p);
  Quat localRotation() const { return localRotation_; }
  void setLocalRotation(Quat q);
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s);
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalEulerAngles(Vec3 e) { setLocalRotation(Quat::euler(e)); }

  Vec3 position() const;
  void setPosition(Vec3 p);
  Quat rotation() const;
  void setRotation(Quat q);
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
  Vec3 lossyScale() const;
  void setPositionAndRotation(Vec3 p, Quat q);

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  Vec3 right() const { return rotation() * Vec3::right(); }

  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 inverseTransformDirection(Vec3 world) const { return rotation().inverse() * world; }

  // Turns the object so that its forward axis points at `worldPoint`.
  void lookAt(Vec3 worldPoint, Vec3 worldUp = Vec3::up());
  // Turns position and orientation together by `degrees` about `axis` through `point`.
  void rotateAround(Vec3 point, Vec3 axis, float degrees);
  // Turns by Euler angles (z, x, y order) in the object's own axes or the world's.
  void rotate(Vec3 eulerDegrees, Space space = Space::Self);
  void rotate(Vec3 axis, float degrees, Space space = Space::Self);

  // Grows on every change to this transform or an ancestor's, or of its place in the hierarchy,
  // so that caches (physics bodies, drawing) can tell when someone moved the object.
  uint64_t version() const;
  // This transform's own stamp, without its ancestors': with the parent's version it makes the
  // version, for callers that go over many siblings.
  uint64_t stampInternal() const { return stamp_; }

  // The object's parent changed (Object calls this).
  void parentChangedInternal() { touch(); }

 private:
  // Every change takes a fresh stamp from the engine, larger than any before: the version (the
  // largest stamp up the hierarchy) is then new after any change, whatever the hierarchy was.
  void touch();
  // Brings the world pose kept for this transform and its ancestors up to date.
  void refreshWorld() const;

  Object& owner_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  uint64_t stamp_ = 0;
  // The world pose, kept while the version stays what it was when it was worked out; the inverse
  // matrix is worked out when first asked for.
  mutable uint64_t worldAt_ = ~uint64_t{0};
  mutable Mat4 world_;
  mutable Quat worldRotation_;
  mutable Mat4 inverse_;
  mutable bool inverseValid_ = false;
};

}  // namespace engine
