/*
 * Generates the basic solids as triangle meshes and maps each shape to its mesh and its name. A
 * shape function feeds vertices to a Builder, connects them by index, then calls finish, which
 * moves the arrays into a new Mesh. Triangles read the stored positions and normals, so vertices
 * must be added before the triangles that use them. makePrimitive builds anew on each call, while
 * sharedPrimitive keeps one set for the whole run.
 */
#include "engine/render/primitives.h"

#include <array>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Coarse enough that a few hundred round shapes stay cheap for a software rasteriser, which
// shades vertices on the drawing thread; per-pixel lighting hides the facets.
constexpr int kSegments = 20;  // around the y axis
constexpr int kRings = 12;     // pole to pole on the sphere
constexpr int kCapRings = 6;   // per half-sphere of the capsule

// Collects the arrays of a single mesh. finish moves them out, so a builder serves for one mesh
// only.
class Builder {
 public:
  uint32_t add(Vec3 p, Vec3 n, Vec2 uv) {
    v_.push_back(p);
    n_.push_back(n);
    uv_.push_back(uv);
    return static_cast<uint32_t>(v_.size() - 1);
  }
  // Winds the triangle so that its front faces where its vertex normals point; drops the
  // slivers that collapse at the poles.
  void tri(uint32_t a, uint32_t b, uint32_t c) {
    const Vec3 face = cross(v_[b] - v_[a], v_[c] - v_[a]);
    // The cross product's length is twice the triangle's area. A tolerance is used because the
    // sine of a rounded pi is not exactly 0, which leaves the lower pole's ring a tiny radius.
    if (face.sqrMagnitude() < 1e-14f) return;
    // Callers may therefore pass corners in either rotational order, but the normals must already
    // be right.
    if (dot(face, n_[a] + n_[b] + n_[c]) < 0) std::swap(b, c);
    t_.insert(t_.end(), {a, b, c});
  }
  // Corners must follow the outline, as the split runs from a to c. Where two neighbouring corners
  // coincide at a pole, one half is dropped and the other still closes the surface.
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    tri(a, b, c);
    tri(a, c, d);
  }
  // Joins consecutive rings of kSegments + 1 vertices each, starting at `first`.
  void joinRings(uint32_t first, int rings) {
    // Each ring ends with a second vertex at its starting position, so that u can reach 1 there
    // instead of jumping back to 0 within the last segment.
    const uint32_t stride = kSegments + 1;
    for (int i = 0; i + 1 < rings; ++i)
      for (uint32_t j = 0; j < static_cast<uint32_t>(kSegments); ++j) {
        // With first 0, i 1 and j 3, a is 24 and the quad is 24, 45, 46, 25.
        const uint32_t a = first + static_cast<uint32_t>(i) * stride + j;
        quad(a, a + stride, a + stride + 1, a + 1);
      }
  }
  std::shared_ptr<Mesh> finish(const char* name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->setVertices(std::move(v_));
    m->setNormals(std::move(n_));
    m->setUv(std::move(uv_));
    m->setTriangles(std::move(t_));
    m->recalculateTangents();
    return m;
  }

 private:
  std::vector<Vec3> v_, n_;
  std::vector<Vec2> uv_;
  std::vector<uint32_t> t_;
};

float segmentAngle(int j) { return 2 * kPi * static_cast<float>(j) / kSegments; }

// Each face gets its own four vertices, 24 in all, because a shared corner could hold only one
// normal and the edges would be shaded as if rounded.
std::shared_ptr<Mesh> box() {
  Builder b;
  // Each face: its normal and its upward texture axis; u runs to the viewer's right.
  const std::array<std::pair<Vec3, Vec3>, 6> faces = {{{{1, 0, 0}, {0, 1, 0}},
                                                       {{-1, 0, 0}, {0, 1, 0}},
                                                       {{0, 0, 1}, {0, 1, 0}},
                                                       {{0, 0, -1}, {0, 1, 0}},
                                                       {{0, 1, 0}, {0, 0, 1}},
                                                       {{0, -1, 0}, {0, 0, -1}}}};
  for (const auto& [n, up] : faces) {
    // For the face with normal (0, 0, -1) and up (0, 1, 0) this gives (1, 0, 0), so its first
    // corner is (-0.5, -0.5, -0.5).
    const Vec3 right = cross(up, -n);
    const Vec3 c = n * 0.5f;
    const uint32_t a = b.add(c - right * 0.5f - up * 0.5f, n, {0, 0});
    const uint32_t d = b.add(c + right * 0.5f - up * 0.5f, n, {1, 0});
    const uint32_t e = b.add(c + right * 0.5f + up * 0.5f, n, {1, 1});
    const uint32_t f = b.add(c - right * 0.5f + up * 0.5f, n, {0, 1});
    b.quad(a, d, e, f);
  }
  return b.finish("box");
}

// A ring of a body of revolution: polar angle `phi` from +y, centred at height `cy`.
void roundRing(Builder& b, float phi, float cy, float v) {
  const float s = std::sin(phi), c = std::cos(phi);
  for (int j = 0; j <= kSegments; ++j) {
    const float t = segmentAngle(j);
    const Vec3 n{s * std::cos(t), c, s * std::sin(t)};
    // The unit normal scaled by 0.5 is also the offset from the centre; cy moves the position but
    // must not affect the normal.
    b.add(n * 0.5f + Vec3{0, cy, 0}, n, {static_cast<float>(j) / kSegments, v});
  }
}

std::shared_ptr<Mesh> sphere() {
  Builder b;
  for (int i = 0; i <= kRings; ++i) {
    const float phi = kPi * static_cast<float>(i) / kRings;
    roundRing(b, phi, 0, 1 - static_cast<float>(i) / kRings);
  }
  // The loop above includes both poles, which makes 13 rings and 12 bands between them.
  b.joinRings(0, kRings + 1);
  return b.finish("sphere");
}

std::shared_ptr<Mesh> capsule() {
  Builder b;
  int rings = 0;
  for (int half = 0; half < 2; ++half) {
    const float cy = half == 0 ? 0.5f : -0.5f;
    for (int i = 0; i <= kCapRings; ++i, ++rings) {
      // The first half sweeps from the pole to the equator, the second from the equator to the
      // other pole. Both include the equator, at y 0.5 and -0.5, so there are 14 rings.
      const float phi = kPi * 0.5f * (static_cast<float>(half) + static_cast<float>(i) / kCapRings);
      // v follows height rather than angle, which keeps the texture even along the straight
      // middle: the equators, at y 0.5 and -0.5, get v 0.75 and 0.25.
      const float y = std::cos(phi) * 0.5f + cy;
      roundRing(b, phi, cy, (y + 1) * 0.5f);
    }
  }
  // The two equator rings bound the straight middle.
  b.joinRings(0, rings);
  return b.finish("capsule");
}

// The side and the caps share no vertices, since their normals differ at the rim.
std::shared_ptr<Mesh> cylinder() {
  Builder s;
  for (int ring = 0; ring < 2; ++ring) {
    const float y = ring == 0 ? 1.0f : -1.0f;
    for (int j = 0; j <= kSegments; ++j) {
      const float t = segmentAngle(j);
      const Vec3 n{std::cos(t), 0, std::sin(t)};
      s.add(n * 0.5f + Vec3{0, y, 0}, n, {static_cast<float>(j) / kSegments, ring == 0 ? 1.0f : 0.0f});
    }
  }
  s.joinRings(0, 2);
  for (int cap = 0; cap < 2; ++cap) {
    const float y = cap == 0 ? 1.0f : -1.0f;
    const Vec3 n{0, y, 0};
    // The two side rings take indices 0 to 41, so the first cap's centre is 42 and its rim 43 to
    // 63; the second centre is 64.
    const uint32_t centre = s.add({0, y, 0}, n, {0.5f, 0.5f});
    for (int j = 0; j <= kSegments; ++j) {
      const float t = segmentAngle(j);
      const float x = std::cos(t), z = std::sin(t);
      s.add({x * 0.5f, y, z * 0.5f}, n, {0.5f + x * 0.5f, 0.5f + z * 0.5f});
    }
    // Both caps use the same corner order; tri turns round whichever would face inwards.
    for (uint32_t j = 0; j < static_cast<uint32_t>(kSegments); ++j) s.tri(centre, centre + 1 + j, centre + 2 + j);
  }
  return s.finish("cylinder");
}

std::shared_ptr<Mesh> plane() {
  Builder b;
  constexpr int kCells = 10;
  for (int i = 0; i <= kCells; ++i)
    for (int j = 0; j <= kCells; ++j) {
      const float u = static_cast<float>(j) / kCells, v = static_cast<float>(i) / kCells;
      b.add({u * 10 - 5, 0, v * 10 - 5}, Vec3::up(), {u, v});
    }
  for (uint32_t i = 0; i < static_cast<uint32_t>(kCells); ++i)
    for (uint32_t j = 0; j < static_cast<uint32_t>(kCells); ++j) {
      // Rows hold 11 vertices for 10 cells: i 2 and j 3 give a = 25 and the quad 25, 36, 37, 26.
      const uint32_t a = i * (kCells + 1) + j;
      b.quad(a, a + kCells + 1, a + kCells + 2, a + 1);
    }
  return b.finish("plane");
}

}  // namespace

std::shared_ptr<Mesh> makePrimitive(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Box:
      return box();
    case PrimitiveType::Cylinder:
      return cylinder();
    case PrimitiveType::Sphere:
      return sphere();
    case PrimitiveType::Capsule:
      return capsule();
    case PrimitiveType::Plane:
      return plane();
    case PrimitiveType::None:
      break;
  }
  return std::make_shared<Mesh>();
}

std::shared_ptr<const Mesh> sharedPrimitive(PrimitiveType type) {
  // Indexed by the enum's value, so the order here must match its declaration. The first call
  // builds all five shapes, whichever one was asked for.
  static const std::array<std::shared_ptr<const Mesh>, 6> shapes = {nullptr,
                                                                    makePrimitive(PrimitiveType::Box),
                                                                    makePrimitive(PrimitiveType::Cylinder),
                                                                    makePrimitive(PrimitiveType::Sphere),
                                                                    makePrimitive(PrimitiveType::Capsule),
                                                                    makePrimitive(PrimitiveType::Plane)};
  const auto i = static_cast<size_t>(type);
  return i < shapes.size() ? shapes[i] : nullptr;
}

std::string_view primitiveName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Box:
      return "box";
    case PrimitiveType::Cylinder:
      return "cylinder";
    case PrimitiveType::Sphere:
      return "sphere";
    case PrimitiveType::Capsule:
      return "capsule";
    case PrimitiveType::Plane:
      return "plane";
    case PrimitiveType::None:
      break;
  }
  return "";
}

// Compares against primitiveName, so the spellings live in one place and case matters: "Box" finds
// nothing. A new shape must join this list too.
std::optional<PrimitiveType> primitiveFromName(std::string_view name) {
  for (PrimitiveType t : {PrimitiveType::None, PrimitiveType::Box, PrimitiveType::Cylinder, PrimitiveType::Sphere,
                          PrimitiveType::Capsule, PrimitiveType::Plane})
    if (primitiveName(t) == name) return t;
  return std::nullopt;
}

}  // namespace engine
