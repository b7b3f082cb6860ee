/*
 * Turns a view-projection matrix into six inward-facing planes, then tests boxes by comparing the
 * signed distance of a box's centre with the box's reach along each plane's normal. The two sees
 * overloads differ in how they find that reach. worldBounds and enclose work on boxes alone and
 * use no planes.
 */
#include "engine/render/frustum.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

Vec3 column(const Mat4& m, int c) {
  const auto i = static_cast<size_t>(c) * 4;
  return {m.m[i], m.m[i + 1], m.m[i + 2]};
}

}  // namespace

Frustum::Frustum(const Mat4& vp) {
  // The matrix is stored column by column, so the entries of one row lie four apart.
  auto row = [&](int r) {
    const auto i = static_cast<size_t>(r);
    return Vec4{vp.m[i], vp.m[4 + i], vp.m[8 + i], vp.m[12 + i]};
  };
  const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  auto plane = [](Vec4 a, Vec4 b, float s) {
    Plane p{{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z}, a.w + s * b.w};
    const float len = p.normal.magnitude();
    // Dividing d along with the normal keeps the plane in place and makes distance() a true
    // length.
    if (len > 0) {
      p.normal = p.normal / len;
      p.d /= len;
    }
    return p;
  };
  // A clip-space point is inside when -w <= x <= w, so w + x >= 0 gives the left plane and w - x
  // >= 0 the right; y and z follow alike.
  planes_ = {plane(r3, r0, 1),  plane(r3, r0, -1), plane(r3, r1, 1),
             plane(r3, r1, -1), plane(r3, r2, 1),  plane(r3, r2, -1)};
}

bool Frustum::sees(const Bounds& local, const Mat4& model) const {
  const Vec3 centre = model.transformPoint(local.center);
  // The placed box's half sizes along its own (scaled) axes.
  const Vec3 ax = column(model, 0) * local.extents.x;
  const Vec3 ay = column(model, 1) * local.extents.y;
  const Vec3 az = column(model, 2) * local.extents.z;
  for (const Plane& p : planes_) {
    // The absolute values pick the corner furthest along the normal, even for mirrored axes. With
    // a reach of 2, a centre at -1.5 is kept and one at -2.5 rejected.
    const float reach = std::fabs(dot(p.normal, ax)) + std::fabs(dot(p.normal, ay)) + std::fabs(dot(p.normal, az));
    if (p.distance(centre) < -reach) return false;
  }
  return true;
}

bool Frustum::sees(const Bounds& world) const {
  for (const Plane& p : planes_) {
    const Vec3& e = world.extents;
    const float reach = std::fabs(p.normal.x) * e.x + std::fabs(p.normal.y) * e.y + std::fabs(p.normal.z) * e.z;
    if (p.distance(world.center) < -reach) return false;
  }
  return true;
}

Bounds worldBounds(const Bounds& local, const Mat4& model) {
  const Vec3 ax = column(model, 0) * local.extents.x;
  const Vec3 ay = column(model, 1) * local.extents.y;
  const Vec3 az = column(model, 2) * local.extents.z;
  const Vec3 e{std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x), std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
               std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
  return {model.transformPoint(local.center), e};
}

Bounds enclose(const Bounds& a, const Bounds& b) {
  const Vec3 lo{std::min(a.min().x, b.min().x), std::min(a.min().y, b.min().y), std::min(a.min().z, b.min().z)};
  const Vec3 hi{std::max(a.max().x, b.max().x), std::max(a.max().y, b.max().y), std::max(a.max().z, b.max().z)};
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

}  // namespace engine
