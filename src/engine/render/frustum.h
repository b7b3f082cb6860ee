#pragma once
// What a camera sees: the six planes of its view volume, and tests of boxes against them. A box
// is kept unless it lies wholly outside one plane, so a box that is only partly in view, or that
// straddles a corner of the volume just outside it, still counts as seen.

#include <array>

#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

struct Plane {
  Vec3 normal;  // unit length, pointing into the view volume
  float d = 0;
  float distance(Vec3 p) const { return dot(normal, p) + d; }
};

class Frustum {
 public:
  Frustum() = default;
  // From a view-projection matrix (clip space with z from -w to w, as OpenGL has it).
  explicit Frustum(const Mat4& viewProjection);

  // A mesh's box of `local` bounds placed by `model` (rotated, scaled, even mirrored).
  bool sees(const Bounds& local, const Mat4& model) const;
  // A box along the world's axes.
  bool sees(const Bounds& world) const;

  // Left, right, bottom, top, near, far.
  const std::array<Plane, 6>& planes() const { return planes_; }

 private:
  std::array<Plane, 6> planes_{};
};

// The box along the world's axes around a mesh's `local` bounds placed by `model`.
Bounds worldBounds(const Bounds& local, const Mat4& model);
// The smallest box holding both.
Bounds enclose(const Bounds& a, const Bounds& b);

}  // namespace engine
