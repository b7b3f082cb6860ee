#include "game/traffic/saic_skidmarks.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "engine/render/mesh_renderer.h"

namespace game {

using engine::Vec3;

void SAICSkidmarks::onCreate() {
  // A ring needs a slot: a scene value below 1 still keeps the latest point.
  skidmarks.assign(static_cast<size_t>(std::max(1, maxMarks)), markSection{});
  engine().setInstance<SAICSkidmarks>(this, lifeToken());
  mesh_ = std::make_shared<engine::Mesh>();
  mesh_->name = "Skidmarks";
  if (auto* holder = object().getComponent<engine::MeshRenderer>()) {
    // A mesh the holder already draws becomes the manager's own copy, which it then rebuilds.
    if (const auto& existing = holder->sharedMesh()) *mesh_ = *existing;
    holder->setMesh(mesh_);
  }
}

void SAICSkidmarks::onStart() {
  if (transform().position().sqrMagnitude() >= 1e-10f) transform().setPosition({});
}

int SAICSkidmarks::AddSkidMark(Vec3 pos, Vec3 normal, float intensity, int lastIndex) {
  if (intensity > 1) intensity = 1;
  if (intensity < 0) return -1;
  if (skidmarks.empty()) return -1;
  const int size = ring();
  markSection& c = skidmarks[static_cast<size_t>(numMarks % size)];
  c.pos = pos + normal * groundOffset;
  c.normal = normal;
  c.intensity = intensity;
  c.lastIndex = lastIndex;
  if (lastIndex != -1) {
    markSection& p = skidmarks[static_cast<size_t>(((lastIndex % size) + size) % size)];
    const Vec3 d = c.pos - p.pos;
    Vec3 side = engine::cross(d, normal);
    const float len = side.magnitude();
    side = len > 1e-5f ? side * (1 / len) : Vec3{};
    const Vec3 half = side * (markWidth * 0.5f);
    c.posl = c.pos + half;
    c.posr = c.pos - half;
    c.tangent = {side.x, side.y, side.z, 1};
    if (p.lastIndex == -1) {
      p.tangent = c.tangent;
      p.posl = c.pos + half;
      p.posr = c.pos - half;
    }
  }
  updated = true;
  return numMarks++;
}

void SAICSkidmarks::afterFrame() {
  if (!updated) return;
  updated = false;
  rebuild();
}

void SAICSkidmarks::rebuild() {
  const int size = ring();
  const int n = std::min(numMarks, size);
  // The quads first counted, then written in place: this runs after nearly every frame while
  // cars slide, over the whole ring.
  auto joins = [&](const markSection& c) { return c.lastIndex != -1 && c.lastIndex > numMarks - size; };
  size_t q = 0;
  for (int i = 0; i < n; ++i) q += joins(skidmarks[static_cast<size_t>(i)]) ? 1 : 0;
  // The texture coordinates and triangles depend only on the number of quads: while it stays, the
  // mesh keeps the ones it has.
  const bool sameShape = q == shapeQuads_ && mesh_->uv().size() == 4 * q && mesh_->triangles().size() == 6 * q;
  vertices_.resize(4 * q);
  normals_.resize(4 * q);
  tangents_.resize(4 * q);
  colors_.resize(4 * q);
  size_t v = 0;
  for (int i = 0; i < n; ++i) {
    const markSection& c = skidmarks[static_cast<size_t>(i)];
    if (!joins(c)) continue;
    const markSection& p = skidmarks[static_cast<size_t>(((c.lastIndex % size) + size) % size)];
    vertices_[v] = p.posl;
    vertices_[v + 1] = p.posr;
    vertices_[v + 2] = c.posl;
    vertices_[v + 3] = c.posr;
    normals_[v] = normals_[v + 1] = p.normal;
    normals_[v + 2] = normals_[v + 3] = c.normal;
    tangents_[v] = tangents_[v + 1] = p.tangent;
    tangents_[v + 2] = tangents_[v + 3] = c.tangent;
    colors_[v] = colors_[v + 1] = engine::Color{0, 0, 0, p.intensity};
    colors_[v + 2] = colors_[v + 3] = engine::Color{0, 0, 0, c.intensity};
    v += 4;
  }
  // The mesh takes the arrays just written and hands back last frame's to write next time.
  auto hand = [&] {
    mesh_->swapVertices(vertices_);
    mesh_->swapNormals(normals_);
    mesh_->swapTangents(tangents_);
    mesh_->swapColors(colors_);
  };
  if (sameShape) {
    hand();
    return;
  }
  uv_.resize(4 * q);
  triangles_.resize(6 * q);
  for (size_t s = 0; s < q; ++s) {
    uv_[4 * s] = {0, 0};
    uv_[4 * s + 1] = {1, 0};
    uv_[4 * s + 2] = {0, 1};
    uv_[4 * s + 3] = {1, 1};
    const auto b = static_cast<uint32_t>(4 * s);
    const uint32_t tri[6] = {b, b + 2, b + 1, b + 2, b + 3, b + 1};
    std::copy(std::begin(tri), std::end(tri), triangles_.begin() + static_cast<std::ptrdiff_t>(6 * s));
  }
  mesh_->clear();
  hand();
  mesh_->setUv(uv_);
  mesh_->setTriangles(triangles_);
  shapeQuads_ = q;
}

}  // namespace game
