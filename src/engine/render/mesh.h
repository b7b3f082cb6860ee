#pragma once
// Triangle meshes on the CPU: positions with optional normals, tangents, colours and texture
// coordinates, and triangles as vertex indices. The renderer uploads a mesh when it first
// draws it and again whenever its version moves, so code may rebuild a mesh every frame
// (skid marks): the setters reuse the arrays' storage.
//
// Triangles wind clockwise when seen from their front (in the game's left-handed frame,
// cross(b - a, c - a) points out of the front face).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// An axis-aligned box: centre and half sizes.
struct Bounds {
  Vec3 center;
  Vec3 extents;
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
};

class Mesh {
 public:
  std::string name;

  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<Vec3>& normals() const { return normals_; }
  const std::vector<Vec4>& tangents() const { return tangents_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<Vec2>& uv() const { return uv_; }
  // Three indices a triangle.
  const std::vector<uint32_t>& triangles() const { return triangles_; }

  // Each setter copies into storage kept from earlier calls (or takes the vector) and moves the
  // version. Optional arrays are used only when they hold one entry per vertex.
  void setVertices(std::span<const Vec3> v);
  void setVertices(std::vector<Vec3>&& v);
  void setNormals(std::span<const Vec3> n);
  void setNormals(std::vector<Vec3>&& n);
  void setTangents(std::span<const Vec4> t);
  void setTangents(std::vector<Vec4>&& t);
  void setColors(std::span<const Color> c);
  void setColors(std::vector<Color>&& c);
  void setUv(std::span<const Vec2> uv);
  void setUv(std::vector<Vec2>&& uv);
  void setTriangles(std::span<const uint32_t> t);
  void setTriangles(std::vector<uint32_t>&& t);
  // Swap storage with the given vector (the mesh takes its contents, the vector gets the mesh's old
  // array) and move the version: a mesh rebuilt every frame then keeps two sets of arrays and
  // copies neither.
  void swapVertices(std::vector<Vec3>& v);
  void swapNormals(std::vector<Vec3>& n);
  void swapTangents(std::vector<Vec4>& t);
  void swapColors(std::vector<Color>& c);
  // Empties every array (keeping its storage).
  void clear();

  // Smooth normals from the triangles (area weighted), and tangents along increasing u.
  void recalculateNormals();
  void recalculateTangents();

  // Bounds of the vertices, kept up to date by setVertices.
  const Bounds& bounds() const { return bounds_; }
  // Grows on every change.
  uint64_t version() const { return version_; }

  // Why the mesh cannot be drawn as it is (an index past the vertices, a partial triangle), or
  // an empty text when it can.
  std::string problem() const;

 private:
  void verticesChanged();

  std::vector<Vec3> vertices_;
  std::vector<Vec3> normals_;
  std::vector<Vec4> tangents_;
  std::vector<Color> colors_;
  std::vector<Vec2> uv_;
  std::vector<uint32_t> triangles_;
  Bounds bounds_;
  uint64_t version_ = 1;
};

}  // namespace engine
