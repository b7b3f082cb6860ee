/*
 * Turns collider geometry into Bullet collision shapes and works out the mass centre and inertia
 * of a body made of such pieces. colliderGeometry fills a ColliderGeometry, whose volume and
 * unitInertia feed partMassProperties, while makePlainShape and makePlacedHull turn it into
 * shapes. buildBodyShape lays the parts out around record.appliedCenter, so that centre must be
 * set before it runs. moveShapeCenter later shifts the result, in place for hulls and compounds
 * and by a rebuild for a native shape. The record owns the root and the child shapes, and the
 * parts hold plain pointers to them.
 */
#include "engine/physics/body_shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace engine::physics_detail {

namespace {

constexpr float kDefaultMargin = 0.04f;
// Mesh points are not pulled inwards the way box corners are, so a mesh hull stands out by this
// margin on every side; it is kept small for that reason.
constexpr float kMeshHullMargin = 0.01f;

// Bullet keeps a rounding margin inside boxes; small boxes need a smaller one to keep their corners.
float boxMargin(const btVector3& half) {
  // The margin is a fifth of the smallest half extent, capped at the default. A half extent of 0.1
  // gives 0.02, and from 0.2 upwards the cap of 0.04 applies.
  const float smallest = std::min({half.x(), half.y(), half.z()});
  return std::min(kDefaultMargin, 0.2f * smallest);
}

void meshBounds(const std::vector<btVector3>& v, btVector3& lo, btVector3& hi) {
  // Starting from a real vertex keeps the origin out of the bounds when the mesh lies away from
  // it. An empty list gives a box of zero size at the origin.
  lo = hi = v.empty() ? btVector3(0, 0, 0) : v.front();
  for (const auto& p : v) {
    lo.setMin(p);
    hi.setMax(p);
  }
}

bool nearlyIdentity(const btTransform& t) {
  const btQuaternion q = t.getRotation();
  // q and -q are the same rotation, hence the absolute value of w. The squared length limit allows
  // an offset of about 1e-5.
  return t.getOrigin().length2() < 1e-10f && std::fabs(std::fabs(q.w()) - 1) < 1e-6f;
}

// Calls f(point) for every point of the hull that stands for `g` placed at `pose`, and returns the
// margin that rounds those points into the shape.
template <class F>
float forEachHullPoint(const ColliderGeometry& g, const btTransform& pose, F&& f) {
  switch (g.kind) {
    case ColliderGeometry::Kind::Box: {
      // The corners are pulled in by the margin that the hull adds back, so the faces end up at
      // the true size. A half extent of 0.5 gives corners at 0.46 plus a margin of 0.04.
      const float m = boxMargin(g.halfExtents);
      const btVector3 h = g.halfExtents - btVector3(m, m, m);
      for (int i = 0; i < 8; ++i)
        f(pose * btVector3(i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(), i & 4 ? h.z() : -h.z()));
      return m;
    }
    case ColliderGeometry::Kind::Sphere:
      // A point rounded by the radius is exactly a sphere (Bullet's own spheres work the same way).
      f(pose * btVector3(0, 0, 0));
      return g.radius;
    case ColliderGeometry::Kind::Capsule: {
      // The two end points of the straight part, rounded by the radius, make the capsule. With
      // halfLength 0 both points coincide and the shape is a sphere, but two points are still
      // emitted, so the count stays the same for placeHull.
      btVector3 a(0, 0, 0);
      a[g.axis] = g.halfLength;
      f(pose * a);
      f(pose * -a);
      return g.radius;
    }
    case ColliderGeometry::Kind::Mesh:
      for (const auto& v : g.vertices) f(pose * v);
      return kMeshHullMargin;
  }
  return kDefaultMargin;
}

}  // namespace

float ColliderGeometry::volume() const {
  switch (kind) {
    case Kind::Box:
      return 8 * halfExtents.x() * halfExtents.y() * halfExtents.z();
    case Kind::Sphere:
      return 4.0f / 3.0f * kPi * radius * radius * radius;
    case Kind::Capsule:
      return kPi * radius * radius * 2 * halfLength + 4.0f / 3.0f * kPi * radius * radius * radius;
    case Kind::Mesh: {
      // A mesh counts as its bounding box. Each side is at least 1e-3, so a flat mesh still has
      // some weight among the parts: 2 by 0 by 2 gives 0.004.
      btVector3 lo, hi;
      meshBounds(vertices, lo, hi);
      const btVector3 d = hi - lo;
      return std::max(d.x(), 1e-3f) * std::max(d.y(), 1e-3f) * std::max(d.z(), 1e-3f);
    }
  }
  return 1;
}

// These are the solid-body formulas divided by mass. For a box, (h.y² + h.z²) / 3 uses half
// extents and equals the usual twelfth of the squared full sides; a unit cube gives 0.5 / 3, about
// 0.167 per axis.
btVector3 ColliderGeometry::unitInertia() const {
  auto box = [](btVector3 h) {
    return btVector3((h.y() * h.y() + h.z() * h.z()) / 3, (h.x() * h.x() + h.z() * h.z()) / 3,
                     (h.x() * h.x() + h.y() * h.y()) / 3);
  };
  switch (kind) {
    case Kind::Box:
      return box(halfExtents);
    case Kind::Sphere:
      return btVector3(1, 1, 1) * (0.4f * radius * radius);
    case Kind::Capsule: {
      // The straight part as a cylinder and the two caps as a sphere pushed out to the ends.
      const float r2 = radius * radius, len = 2 * halfLength;
      const float vc = kPi * r2 * len, vs = 4.0f / 3.0f * kPi * r2 * radius;
      // The mass is split between cylinder and caps by volume. When halfLength is 0, fc is 0 and
      // both results reduce to the sphere's 0.4 r².
      const float fc = vc / (vc + vs), fs = vs / (vc + vs);
      const float along = fc * r2 / 2 + fs * 0.4f * r2;
      const float across =
          fc * (r2 / 4 + len * len / 12) + fs * (0.4f * r2 + halfLength * halfLength + 0.75f * halfLength * radius);
      btVector3 out(across, across, across);
      out[axis] = along;
      return out;
    }
    case Kind::Mesh: {
      btVector3 lo, hi;
      meshBounds(vertices, lo, hi);
      return box((hi - lo) * 0.5f);
    }
  }
  return btVector3(1, 1, 1);
}

float ColliderGeometry::minHalfSize() const {
  switch (kind) {
    case Kind::Box:
      return std::min({halfExtents.x(), halfExtents.y(), halfExtents.z()});
    case Kind::Sphere:
    case Kind::Capsule:
      return radius;
    case Kind::Mesh: {
      btVector3 lo, hi;
      meshBounds(vertices, lo, hi);
      const btVector3 h = (hi - lo) * 0.5f;
      // The floor keeps a flat mesh from reporting a half size of zero.
      return std::max(0.01f, std::min({h.x(), h.y(), h.z()}));
    }
  }
  return 0.5f;
}

bool colliderGeometry(const Collider& collider, const Transform* frame, ColliderGeometry& out, std::string& error) {
  // The collider writes its pose in its own object's frame. On failure `out` may be partly filled,
  // so use it only after a true result.
  if (!collider.geometryInternal(out, error)) return false;
  if (frame) {
    const Transform& t = collider.transform();
    const Quat inverse = frame->rotation().inverse();
    // Only the frame's rotation and position are undone, not its scale, so lengths stay in world
    // units. With no rotation, a frame at x = 10 and an object at x = 12 shift the pose by 2.
    const btTransform objectInFrame(toBt((inverse * t.rotation()).normalized()),
                                    toBt(inverse * (t.position() - frame->position())));
    out.pose = objectInFrame * out.pose;
  }
  return true;
}

std::unique_ptr<btCollisionShape> makePlainShape(const ColliderGeometry& g, bool allowConcave,
                                                 std::unique_ptr<btTriangleMesh>& meshOut) {
  switch (g.kind) {
    case ColliderGeometry::Kind::Box: {
      auto box = std::make_unique<btBoxShape>(g.halfExtents);
      // Bullet's box adjusts its inner dimensions when the margin changes, so the outer size stays
      // at halfExtents.
      box->setMargin(boxMargin(g.halfExtents));
      return box;
    }
    case ColliderGeometry::Kind::Sphere:
      return std::make_unique<btSphereShape>(g.radius);
    case ColliderGeometry::Kind::Capsule:
      // Bullet's capsule height is the distance between the cap centres, without the caps, which
      // is twice halfLength.
      if (g.axis == 0) return std::make_unique<btCapsuleShapeX>(g.radius, 2 * g.halfLength);
      if (g.axis == 2) return std::make_unique<btCapsuleShapeZ>(g.radius, 2 * g.halfLength);
      return std::make_unique<btCapsuleShape>(g.radius, 2 * g.halfLength);
    case ColliderGeometry::Kind::Mesh:
      if (!g.convex && allowConcave) {
        // The triangle mesh shape refers to this data without owning it, so the caller must keep
        // meshOut alive as long as the shape.
        meshOut = std::make_unique<btTriangleMesh>(true, false);
        for (size_t i = 0; i + 2 < g.indices.size(); i += 3)
          meshOut->addTriangle(g.vertices[static_cast<size_t>(g.indices[i])],
                               g.vertices[static_cast<size_t>(g.indices[i + 1])],
                               g.vertices[static_cast<size_t>(g.indices[i + 2])]);
        return std::make_unique<btBvhTriangleMeshShape>(meshOut.get(), true);
      }
      // Convex meshes, and concave ones where allowConcave is false, become a hull of all their
      // vertices.
      return makePlacedHull(g, btTransform::getIdentity());
  }
  return std::make_unique<btEmptyShape>();
}

std::unique_ptr<btConvexHullShape> makePlacedHull(const ColliderGeometry& g, const btTransform& pose) {
  auto hull = std::make_unique<btConvexHullShape>();
  // Passing false puts off the bounds update for each point. The margin must be set before
  // recalcLocalAabb, because the cached bounds include it.
  const float margin = forEachHullPoint(g, pose, [&](const btVector3& p) { hull->addPoint(p, false); });
  hull->setMargin(margin);
  hull->recalcLocalAabb();
  return hull;
}

// Overwrites the points of a hull that makePlacedHull made from the same geometry: the same kind
// and vertices yield the same number of points in the same order. The margin does not depend on
// the pose, so it stays as it was.
void placeHull(btConvexHullShape& hull, const ColliderGeometry& g, const btTransform& pose) {
  btVector3* points = hull.getUnscaledPoints();
  const int count = hull.getNumPoints();
  int i = 0;
  forEachHullPoint(g, pose, [&](const btVector3& p) {
    if (i < count) points[i] = p;
    ++i;
  });
  hull.recalcLocalAabb();
}

void partMassProperties(const BodyRecord& record, Vec3& center, Vec3& unitInertia) {
  if (record.parts.empty()) {
    // No shape: inertia of a solid ball half a metre across.
    center = {};
    unitInertia = {0.1f, 0.1f, 0.1f};
    return;
  }
  float total = 0;
  for (const auto& p : record.parts) total += p.geometry.volume();
  // With next to no total volume the shares would divide by almost zero, so the parts then weigh
  // the same: three parts get a third each.
  const bool equalShares = total <= 1e-9f;
  auto share = [&](const BodyPart& p) {
    return equalShares ? 1.0f / static_cast<float>(record.parts.size()) : p.geometry.volume() / total;
  };
  btVector3 c(0, 0, 0);
  // A part's pose origin serves as its centre of mass, which is why mesh vertices must be centred
  // on that origin.
  for (const auto& p : record.parts) c += p.geometry.pose.getOrigin() * share(p);
  btVector3 inertia(0, 0, 0);
  for (const auto& p : record.parts) {
    const float w = share(p);
    const btMatrix3x3& r = p.geometry.pose.getBasis();
    const btVector3 local = p.geometry.unitInertia();
    // Diagonal of R·diag(I)·Rᵀ, then the parallel-axis term about the common centre.
    for (int a = 0; a < 3; ++a) {
      float v = 0;
      for (int k = 0; k < 3; ++k) v += r[a][k] * r[a][k] * local[k];
      inertia[a] += w * v;
    }
    // Two parts of equal volume at x = -1 and x = 1 have c at 0, and each adds 0.5 × 1 to y and z,
    // so together they add 1 there and nothing to x.
    const btVector3 d = p.geometry.pose.getOrigin() - c;
    inertia +=
        w * btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(), d.x() * d.x() + d.y() * d.y());
  }
  center = toVec3(c);
  unitInertia = toVec3(inertia);
}

// inertiaAtCenter is for the whole mass, not per kilogram as partMassProperties returns it. A mass
// of 2 moved 3 along x gains 18 about y and z.
Vec3 shiftedInertia(Vec3 inertiaAtCenter, float mass, Vec3 center, Vec3 point) {
  const Vec3 d = point - center;
  return inertiaAtCenter + Vec3{d.y * d.y + d.z * d.z, d.x * d.x + d.z * d.z, d.x * d.x + d.y * d.y} * mass;
}

void buildBodyShape(BodyRecord& record) {
  record.childShapes.clear();
  record.shiftedHull = false;
  const btTransform toCenter(btQuaternion::getIdentity(), -toBt(record.appliedCenter));
  record.handle.parts.clear();
  // The order must match record.parts and the compound's children, since Handle::colliderAt looks
  // up the collider by child index.
  for (auto& p : record.parts) record.handle.parts.push_back(p.collider);

  std::unique_ptr<btCollisionShape> root;
  if (record.parts.empty()) {
    root = std::make_unique<btEmptyShape>();
  } else if (record.parts.size() == 1) {
    BodyPart& part = record.parts.front();
    const btTransform pose = toCenter * part.geometry.pose;
    // A body whose centre was set explicitly gets a hull even when the offset is nearly zero, so
    // later centre changes can rewrite its points instead of rebuilding.
    const bool centreSet = record.owner && record.owner->centerOfMassSettingInternal().set;
    std::unique_ptr<btTriangleMesh> unusedMesh;
    if (!centreSet && nearlyIdentity(pose) && part.geometry.kind != ColliderGeometry::Kind::Mesh) {
      root = makePlainShape(part.geometry, false, unusedMesh);
    } else {
      root = makePlacedHull(part.geometry, pose);
      record.shiftedHull = true;
    }
    part.shape = root.get();
  } else {
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(record.parts.size()));
    for (auto& part : record.parts) {
      std::unique_ptr<btTriangleMesh> unusedMesh;
      auto child = makePlainShape(part.geometry, false, unusedMesh);
      compound->addChildShape(toCenter * part.geometry.pose, child.get());
      part.shape = child.get();
      // The compound keeps only raw pointers to its children, so childShapes holds the ownership.
      // Moving the unique_ptr leaves the address in part.shape valid.
      record.childShapes.push_back(std::move(child));
    }
    root = std::move(compound);
  }
  record.root = std::move(root);
}

bool moveShapeCenter(BodyRecord& record, Vec3 newCenter) {
  const btTransform toCenter(btQuaternion::getIdentity(), -toBt(newCenter));
  if (record.parts.empty()) {
    record.appliedCenter = newCenter;
    return true;
  }
  // shiftedHull is set only where buildBodyShape made a hull for a single part, so both front()
  // and the cast to a convex hull hold here.
  if (record.shiftedHull) {
    BodyPart& part = record.parts.front();
    placeHull(*static_cast<btConvexHullShape*>(record.root.get()), part.geometry, toCenter * part.geometry.pose);
    record.appliedCenter = newCenter;
    return true;
  }
  if (record.root->isCompound()) {
    auto* compound = static_cast<btCompoundShape*>(record.root.get());
    // Child i was added from part i, so the indices agree. Passing false leaves the bounds to the
    // single recalculation after the loop.
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
      compound->updateChildTransform(i, toCenter * record.parts[static_cast<size_t>(i)].geometry.pose, false);
    compound->recalculateLocalAabb();
    record.appliedCenter = newCenter;
    return true;
  }
  // A native shape has no offset to change. The centre is stored first because buildBodyShape
  // reads it; the root is then a new object, which the false result tells the caller.
  record.appliedCenter = newCenter;
  buildBodyShape(record);
  return false;
}

}  // namespace engine::physics_detail
