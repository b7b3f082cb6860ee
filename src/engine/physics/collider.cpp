/*
 * Connects colliders to the physics world and turns their settings into checked geometry at world
 * size. Enabling a collider adds it to the world, and disabling or destroying it takes it out
 * through the binding. Each geometryInternal applies the object's scale, refuses unusable settings
 * with a reason in `error`, and otherwise fills in the kind, dimensions and pose. That pose is in
 * the object's own axes with the scale already applied, so later steps must not scale it again.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/object.h"
#include "engine/physics/bullet_bridge.h"
#include "engine/physics/physics_world.h"

namespace engine {

using physics_detail::ColliderGeometry;
using physics_detail::toBt;

namespace {

Vec3 absolute(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The collider's centre in its object's frame, following the object's scale.
btTransform centrePose(const Collider& c) {
  // A collider has no rotation of its own relative to its object. The scale keeps its sign here,
  // so a centre at x = 1 under a scale of -2 lands at x = -2.
  return btTransform(btQuaternion::getIdentity(), toBt(scale(c.center, c.transform().lossyScale())));
}

std::string number(float v) { return formatGeneral(v); }

}  // namespace

Collider::~Collider() {
  // The world's records point at the collider, so one destroyed while still bound has to be taken
  // out first.
  if (binding_.world) binding_.world->removeCollider(*this);
}

void Collider::onEnable() {
  // Without a physics world the collider stays unbound, and the other methods then do nothing or
  // return null.
  if (PhysicsWorld* world = physics(engine())) world->addCollider(*this);
}

void Collider::onDisable() {
  if (binding_.world) binding_.world->removeCollider(*this);
}

RigidBody* Collider::attachedRigidBody() const {
  if (!binding_.world) return nullptr;
  // The flush comes before the binding is read, so the answer reflects the state after it.
  binding_.world->flush();
  if (binding_.owner) return binding_.owner;
  // With no owner, the collider's own record tells which body a trigger rides on. Static geometry
  // follows none and gives null.
  return binding_.record ? binding_.record->follows : nullptr;
}

void Collider::refresh() {
  // An unbound collider has nothing to update, since geometryInternal reads the fields afresh on
  // each call.
  if (binding_.world) binding_.world->refreshCollider(*this);
}

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
  describeCommon(t);
  t.field("size", &BoxCollider::size);
}

bool BoxCollider::geometryInternal(ColliderGeometry& out, std::string& error) const {
  // Mirrored scales count by their size: a box of (2, 1, 1) under a scale of (-3, 1, 1) has half
  // extents (3, 0.5, 0.5). The check works on these scaled values, so a zero scale on one axis is
  // refused too.
  const Vec3 half = absolute(scale(size, transform().lossyScale())) * 0.5f;
  if (!finite(half) || !finite(center) || half.x <= 0 || half.y <= 0 || half.z <= 0) {
    error = "box size (" + number(size.x) + ", " + number(size.y) + ", " + number(size.z) +
            ") must be positive in every axis";
    return false;
  }
  out.kind = ColliderGeometry::Kind::Box;
  out.halfExtents = toBt(half);
  out.pose = centrePose(*this);
  return true;
}

void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
  describeCommon(t);
  t.field("radius", &SphereCollider::radius);
}

bool SphereCollider::geometryInternal(ColliderGeometry& out, std::string& error) const {
  const Vec3 s = absolute(transform().lossyScale());
  // A sphere cannot be stretched, so the largest axis scale wins: radius 0.5 under (1, -3, 2)
  // becomes 1.5. The radius keeps its sign, so a negative one fails the check.
  const float r = radius * std::max({s.x, s.y, s.z});
  if (!std::isfinite(r) || r <= 0 || !finite(center)) {
    error = "sphere radius " + number(radius) + " must be positive";
    return false;
  }
  out.kind = ColliderGeometry::Kind::Sphere;
  out.radius = r;
  out.pose = centrePose(*this);
  return true;
}

void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
  describeCommon(t);
  t.field("radius", &CapsuleCollider::radius);
  t.field("height", &CapsuleCollider::height);
  t.field("direction", &CapsuleCollider::direction);
}

bool CapsuleCollider::geometryInternal(ColliderGeometry& out, std::string& error) const {
  // Checked first because the direction later indexes a vector component when the shape is built.
  if (direction < 0 || direction > 2) {
    error = "capsule direction " + std::to_string(direction) + " must be 0 (x), 1 (y) or 2 (z)";
    return false;
  }
  const Vec3 s = absolute(transform().lossyScale());
  const float axisScale = direction == 0 ? s.x : direction == 1 ? s.y : s.z;
  // The cross-section must stay round, so the radius follows the larger of the two scales across
  // the axis, while the height follows the scale along it.
  const float across = direction == 0 ? std::max(s.y, s.z) : direction == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
  const float r = radius * across;
  const float h = height * axisScale;
  if (!std::isfinite(r) || !std::isfinite(h) || r <= 0 || h < 0 || !finite(center)) {
    error = "capsule radius " + number(radius) + " and height " + number(height) + " must be positive";
    return false;
  }
  out.kind = ColliderGeometry::Kind::Capsule;
  out.radius = r;
  // The height includes both caps. Height 2 with radius 0.5 leaves a half length of 0.5; a height
  // below twice the radius is clamped to 0 and gives a sphere.
  out.halfLength = std::max(0.0f, h * 0.5f - r);
  out.axis = direction;
  out.pose = centrePose(*this);
  return true;
}

void MeshCollider::describe(TypeBuilder<MeshCollider>& t) {
  describeCommon(t);
  t.field("vertices", &MeshCollider::vertices);
  t.field("triangles", &MeshCollider::triangles);
  t.field("convex", &MeshCollider::convex);
}

void MeshCollider::setMesh(std::vector<Vec3> newVertices, std::vector<int> newTriangles) {
  vertices = std::move(newVertices);
  triangles = std::move(newTriangles);
  // Both arrays are replaced before the refresh, so new indices are never checked against old
  // vertices.
  refresh();
}

bool MeshCollider::geometryInternal(ColliderGeometry& out, std::string& error) const {
  if (vertices.empty()) {
    error = "mesh has no vertices";
    return false;
  }
  // A convex mesh may have no triangles, because its hull needs only the points; a concave one is
  // built from them.
  if (triangles.size() % 3 != 0 || (!convex && triangles.empty())) {
    error = "mesh has " + std::to_string(triangles.size()) + " triangle indices; it needs three per triangle";
    return false;
  }
  // makePlainShape indexes the vertices without a check of its own, so a bad index has to be
  // stopped here.
  for (size_t i = 0; i < triangles.size(); ++i) {
    if (triangles[i] < 0 || static_cast<size_t>(triangles[i]) >= vertices.size()) {
      error = "mesh triangle index " + std::to_string(triangles[i]) + " at position " + std::to_string(i) +
              " is outside the " + std::to_string(vertices.size()) + " vertices";
      return false;
    }
  }
  const Vec3 s = transform().lossyScale();
  out.kind = ColliderGeometry::Kind::Mesh;
  out.convex = convex;
  out.vertices.clear();
  out.vertices.reserve(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    if (!finite(vertices[i])) {
      error = "mesh vertex " + std::to_string(i) + " is not a finite point";
      return false;
    }
    // The centre is added before scaling, so it moves with the object's scale as in centrePose.
    // Signs are kept, so a negative scale mirrors the mesh.
    out.vertices.push_back(toBt(scale(vertices[i] + center, s)));
  }
  // Vertices about the middle of their bounds, so the pose's origin is the mesh's centre of mass.
  btVector3 lo = out.vertices.front(), hi = lo;
  for (const auto& v : out.vertices) {
    lo.setMin(v);
    hi.setMax(v);
  }
  // Vertices from x = 1 to x = 3 have their middle at 2: they are stored from -1 to 1 and the pose
  // carries the 2, so pose times vertex gives back the original point.
  const btVector3 middle = (lo + hi) * 0.5f;
  for (auto& v : out.vertices) v -= middle;
  out.indices = triangles;
  out.pose = btTransform(btQuaternion::getIdentity(), middle);
  return true;
}

}  // namespace engine
