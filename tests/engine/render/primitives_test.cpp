/*
 * Builds each primitive shape and checks its geometry against a table of sizes and ideal volumes.
 * The parameterised tests run once per table row, looking at array lengths, unit normals,
 * tangents, bounds, winding and closed edges. A last test covers the names used to look shapes up
 * and the sharing of their meshes.
 */
#include "engine/render/primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace {

using engine::PrimitiveType;
using engine::Vec3;

struct Shape {
  PrimitiveType type;
  const char* name;
  Vec3 size;     // of the bounds
  float volume;  // of the ideal solid; 0 for the open plane
};

// The round solids have radius 0.5. The capsule's 2 m height is a cylinder 1 m high (pi / 4) plus
// two half balls that make one sphere (pi / 6).
const Shape kShapes[] = {
    {PrimitiveType::Box, "box", {1, 1, 1}, 1.0f},
    {PrimitiveType::Sphere, "sphere", {1, 1, 1}, engine::kPi / 6},
    {PrimitiveType::Cylinder, "cylinder", {1, 2, 1}, engine::kPi * 0.25f * 2},
    {PrimitiveType::Capsule, "capsule", {1, 2, 1}, engine::kPi * 0.25f + engine::kPi / 6},
    {PrimitiveType::Plane, "plane", {10, 0, 10}, 0},
};

// GoogleTest finds this overload by argument type and shows the shape's name in failures instead
// of raw bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class PrimitiveShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(PrimitiveShapes, ArraysMatchAndNormalsAreUnitLength) {
  auto m = engine::makePrimitive(GetParam().type);
  const size_t n = m->vertices().size();
  ASSERT_GT(n, 0u);
  EXPECT_EQ(m->normals().size(), n);
  EXPECT_EQ(m->uv().size(), n);
  EXPECT_EQ(m->tangents().size(), n);
  EXPECT_EQ(m->triangles().size() % 3, 0u);
  EXPECT_EQ(m->problem(), "");
  for (size_t i = 0; i < n; ++i) {
    EXPECT_NEAR(m->normals()[i].magnitude(), 1.0f, 1e-4f) << "vertex " << i;
    const auto& t = m->tangents()[i];
    EXPECT_NEAR(engine::dot({t.x, t.y, t.z}, m->normals()[i]), 0.0f, 1e-3f) << "tangent off the surface at " << i;
  }
}

TEST_P(PrimitiveShapes, BoundsAreCentredWithTheDocumentedSize) {
  auto m = engine::makePrimitive(GetParam().type);
  const auto& b = m->bounds();
  const Vec3 size = b.extents * 2;
  EXPECT_NEAR(b.center.magnitude(), 0.0f, 1e-5f);
  EXPECT_NEAR(size.x, GetParam().size.x, 1e-4f);
  EXPECT_NEAR(size.y, GetParam().size.y, 1e-4f);
  EXPECT_NEAR(size.z, GetParam().size.z, 1e-4f);
}

// Fronts face outward: each triangle's winding agrees with its normals. The closed shapes are
// watertight (every edge, by position, is met once each way, so no strip or cap is missing)
// and enclose about the solid's volume.
TEST_P(PrimitiveShapes, TrianglesFaceOutwardAndCloseTheSolid) {
  auto m = engine::makePrimitive(GetParam().type);
  const auto& v = m->vertices();
  const auto& nrm = m->normals();
  const auto& t = m->triangles();
  // Rounds positions to 0.1 mm steps, so vertices that share a place but differ in normal or uv
  // count as one point when edges are matched.
  auto key = [](Vec3 p) {
    auto q = [](float f) { return static_cast<long>(std::lround(f * 1e4f)); };
    return std::tuple(q(p.x), q(p.y), q(p.z));
  };
  std::map<std::pair<decltype(key(Vec3{})), decltype(key(Vec3{}))>, int> edges;
  double volume = 0;
  for (size_t i = 0; i < t.size(); i += 3) {
    const Vec3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
    const Vec3 face = engine::cross(b - a, c - a);
    ASSERT_GT(face.magnitude(), 0.0f) << "degenerate triangle " << i / 3;
    EXPECT_GT(engine::dot(face, nrm[t[i]] + nrm[t[i + 1]] + nrm[t[i + 2]]), 0.0f) << "triangle " << i / 3;
    // Signed volume of the tetrahedron between the origin and this triangle. Over a closed surface
    // wound outward the terms add up to the enclosed volume, wherever the origin lies.
    volume += engine::dot(a, engine::cross(b, c)) / 6.0;
    for (auto [p, q] : {std::pair(a, b), std::pair(b, c), std::pair(c, a)}) {
      // An edge walked once each way cancels to 0. One walked only from p to q leaves +1 under (p,
      // q) and -1 under (q, p), so a single gap counts as two open entries.
      ++edges[{key(p), key(q)}];
      --edges[{key(q), key(p)}];
    }
  }
  // The plane is skipped because its rim edges belong to one triangle each and it encloses
  // nothing.
  if (GetParam().volume > 0) {
    int open = 0;
    for (const auto& [edge, balance] : edges) open += balance != 0;
    EXPECT_EQ(open, 0) << "edges without a twin";
    // Flat facets cut a little off the round solids.
    EXPECT_LE(volume, GetParam().volume * 1.0001);
    // For the sphere this asks for at least 0.93 * 0.5236, about 0.487.
    EXPECT_GE(volume, GetParam().volume * 0.93);
  }
  if (GetParam().type == PrimitiveType::Plane) {
    for (const Vec3& n : nrm) EXPECT_EQ(n, Vec3::up());
  }
}

INSTANTIATE_TEST_SUITE_P(All, PrimitiveShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrimitiveNames, ReadBackAndRefuseUnknownShapes) {
  for (const Shape& s : kShapes) {
    EXPECT_EQ(engine::primitiveName(s.type), s.name);
    EXPECT_EQ(engine::primitiveFromName(s.name), s.type);
  }
  EXPECT_EQ(engine::primitiveFromName(""), PrimitiveType::None);
  // An unknown name gives no value at all, which is distinct from the valid answer None. Matching
  // is case-sensitive, so "Box" is refused while "box" is known.
  EXPECT_EQ(engine::primitiveFromName("cube"), std::nullopt);
  EXPECT_EQ(engine::primitiveFromName("Box"), std::nullopt);
  EXPECT_EQ(engine::sharedPrimitive(PrimitiveType::None), nullptr);
  EXPECT_EQ(engine::sharedPrimitive(PrimitiveType::Box), engine::sharedPrimitive(PrimitiveType::Box));
}

}  // namespace
