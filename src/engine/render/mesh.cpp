/*
 * Stores a mesh's arrays and derives its bounds, normals and tangents from them. Each change
 * raises the version, and changes to the vertices also recompute the bounds. Setters do not
 * compare the arrays with one another, so they can be filled in any order; problem() checks the
 * indices afterwards. Recalculate normals before tangents, because the tangents are built against
 * the stored normals.
 */
#include "engine/render/mesh.h"

#include <algorithm>

namespace engine {

namespace {

template <class T>
void assign(std::vector<T>& to, std::span<const T> from) {
  // `from` must not view `to` itself: vector::assign does not allow a source inside its own
  // storage.
  to.assign(from.begin(), from.end());
}

}  // namespace

void Mesh::setVertices(std::span<const Vec3> v) {
  assign(vertices_, v);
  verticesChanged();
}
void Mesh::setVertices(std::vector<Vec3>&& v) {
  vertices_ = std::move(v);
  verticesChanged();
}
void Mesh::swapVertices(std::vector<Vec3>& v) {
  vertices_.swap(v);
  verticesChanged();
}
void Mesh::swapNormals(std::vector<Vec3>& n) {
  normals_.swap(n);
  ++version_;
}
void Mesh::swapTangents(std::vector<Vec4>& t) {
  tangents_.swap(t);
  ++version_;
}
void Mesh::swapColors(std::vector<Color>& c) {
  colors_.swap(c);
  ++version_;
}
void Mesh::setNormals(std::span<const Vec3> n) {
  assign(normals_, n);
  ++version_;
}
void Mesh::setNormals(std::vector<Vec3>&& n) {
  normals_ = std::move(n);
  ++version_;
}
void Mesh::setTangents(std::span<const Vec4> t) {
  assign(tangents_, t);
  ++version_;
}
void Mesh::setTangents(std::vector<Vec4>&& t) {
  tangents_ = std::move(t);
  ++version_;
}
void Mesh::setColors(std::span<const Color> c) {
  assign(colors_, c);
  ++version_;
}
void Mesh::setColors(std::vector<Color>&& c) {
  colors_ = std::move(c);
  ++version_;
}
void Mesh::setUv(std::span<const Vec2> uv) {
  assign(uv_, uv);
  ++version_;
}
void Mesh::setUv(std::vector<Vec2>&& uv) {
  uv_ = std::move(uv);
  ++version_;
}
void Mesh::setTriangles(std::span<const uint32_t> t) {
  assign(triangles_, t);
  ++version_;
}
void Mesh::setTriangles(std::vector<uint32_t>&& t) {
  triangles_ = std::move(t);
  ++version_;
}

void Mesh::clear() {
  vertices_.clear();
  normals_.clear();
  tangents_.clear();
  colors_.clear();
  uv_.clear();
  triangles_.clear();
  // Resets the bounds and raises the version once for all six arrays.
  verticesChanged();
}

void Mesh::verticesChanged() {
  ++version_;
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  // Starts from a real vertex, since starting from zero would stretch the box to the origin.
  Vec3 lo = vertices_.front(), hi = vertices_.front();
  for (const Vec3& p : vertices_) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  // With x running from 2 to 6, the centre is 4 and the half size 2.
  bounds_ = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void Mesh::recalculateNormals() {
  std::vector<Vec3> n(vertices_.size());
  const size_t count = vertices_.size();
  // Leftover indices are ignored: 7 of them give the triangles at 0 and 3, and the loop ends at 6.
  for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
    const uint32_t a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
    if (a >= count || b >= count || c >= count) continue;
    // Unnormalised, so bigger triangles weigh more.
    const Vec3 face = cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    n[a] += face;
    n[b] += face;
    n[c] += face;
  }
  // A vertex with no usable triangle has a zero sum and no direction to normalise, so it gets up.
  for (Vec3& v : n) v = v.sqrMagnitude() > 0 ? v.normalized() : Vec3::up();
  setNormals(std::move(n));
}

void Mesh::recalculateTangents() {
  const size_t count = vertices_.size();
  // Without one texture coordinate per vertex, every tangent keeps this default.
  std::vector<Vec4> out(count, Vec4{1, 0, 0, 1});
  if (uv_.size() != count) {
    setTangents(std::move(out));
    return;
  }
  std::vector<Vec3> tan(count), bitan(count);
  for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
    const uint32_t a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
    if (a >= count || b >= count || c >= count) continue;
    const Vec3 e1 = vertices_[b] - vertices_[a], e2 = vertices_[c] - vertices_[a];
    const Vec2 d1 = uv_[b] - uv_[a], d2 = uv_[c] - uv_[a];
    // Solves the two edges for the directions in which u and v grow. With d1 = (1, 0) and d2 = (0,
    // 1), det is 1, the tangent is e1 and the bitangent e2.
    const float det = d1.x * d2.y - d2.x * d1.y;
    // The triangle has almost no area in texture space, and dividing by det would swamp its
    // neighbours' sums.
    if (std::abs(det) < 1e-12f) continue;
    const float r = 1.0f / det;
    const Vec3 t = (e1 * d2.y - e2 * d1.y) * r;
    const Vec3 bt = (e2 * d1.x - e1 * d2.x) * r;
    for (uint32_t k : {a, b, c}) {
      tan[k] += t;
      bitan[k] += bt;
    }
  }
  const bool haveNormals = normals_.size() == count;
  for (size_t i = 0; i < count; ++i) {
    const Vec3 n = haveNormals ? normals_[i] : Vec3::up();
    // Gram-Schmidt: the tangent lies in the surface.
    Vec3 t = (tan[i] - n * dot(n, tan[i])).normalized();
    if (t.sqrMagnitude() == 0) {
      // No tangent is left, so any direction in the surface will do. Right replaces up for a
      // nearly vertical normal, where the cross product with up would vanish.
      t = cross(std::abs(n.y) < 0.99f ? Vec3::up() : Vec3::right(), n).normalized();
    }
    // The sign tells a shader which way to rebuild the bitangent: -1 where the texture is
    // mirrored.
    const float w = dot(cross(n, t), bitan[i]) < 0 ? -1.0f : 1.0f;
    out[i] = {t.x, t.y, t.z, w};
  }
  setTangents(std::move(out));
}

// Walks all indices until the first bad one, so the cost grows with the mesh.
std::string Mesh::problem() const {
  if (triangles_.size() % 3 != 0)
    return std::to_string(triangles_.size()) + " triangle indices is not a whole number of triangles";
  const size_t count = vertices_.size();
  for (uint32_t i : triangles_)
    if (i >= count)
      return "triangle index " + std::to_string(i) + " is past its " + std::to_string(count) + " vertices";
  return {};
}

}  // namespace engine
