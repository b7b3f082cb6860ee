#include "game/traffic/saic_skidmarks.h"

#include <algorithm>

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
  vertices_.clear();
  normals_.clear();
  tangents_.clear();
  colors_.clear();
  uv_.clear();
  triangles_.clear();
  for (int i = 0; i < n; ++i) {
    const markSection& c = skidmarks[static_cast<size_t>(i)];
    if (c.lastIndex == -1 || c.lastIndex <= numMarks - size) continue;
    const markSection& p = skidmarks[static_cast<size_t>(((c.lastIndex % size) + size) % size)];
    const auto s = static_cast<uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), {p.posl, p.posr, c.posl, c.posr});
    normals_.insert(normals_.end(), {p.normal, p.normal, c.normal, c.normal});
    tangents_.insert(tangents_.end(), {p.tangent, p.tangent, c.tangent, c.tangent});
    const engine::Color from{0, 0, 0, p.intensity}, to{0, 0, 0, c.intensity};
    colors_.insert(colors_.end(), {from, from, to, to});
    uv_.insert(uv_.end(), {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    triangles_.insert(triangles_.end(), {s, s + 2, s + 1, s + 2, s + 3, s + 1});
  }
  mesh_->clear();
  mesh_->setVertices(vertices_);
  mesh_->setNormals(normals_);
  mesh_->setTangents(tangents_);
  mesh_->setColors(colors_);
  mesh_->setUv(uv_);
  mesh_->setTriangles(triangles_);
}

}  // namespace game
