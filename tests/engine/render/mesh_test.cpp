/*
 * Exercises a Mesh without a window or engine, by filling its arrays and reading back what it
 * derives from them. One square serves throughout: its version must grow with each change, its
 * bounds and normals must follow the arrays, and its storage must survive a clear. Faulty index
 * lists must be reported as text.
 */
#include "engine/render/mesh.h"

#include <gtest/gtest.h>

namespace {

using engine::Mesh;
using engine::Vec3;

// A 2 x 2 square on y = 1 seen from above, wound clockwise from there.
const std::vector<Vec3> kSquare = {{0, 1, 0}, {0, 1, 2}, {2, 1, 2}, {2, 1, 0}};
const std::vector<uint32_t> kSquareTriangles = {0, 1, 2, 0, 2, 3};

TEST(Mesh, EveryChangeMovesTheVersionAndBoundsFollowTheVertices) {
  Mesh m;
  uint64_t last = m.version();
  // Compares with the version at the previous call and then takes the new one as the baseline, so
  // each check covers only the change just before it.
  auto moved = [&] {
    const bool grew = m.version() > last;
    last = m.version();
    return grew;
  };
  m.setVertices(kSquare);
  EXPECT_TRUE(moved());
  // x and z run from 0 to 2 and y stays at 1, so the centre is (1, 1, 1) and the half sizes are
  // (1, 0, 1).
  EXPECT_EQ(m.bounds().center, (Vec3{1, 1, 1}));
  EXPECT_EQ(m.bounds().extents, (Vec3{1, 0, 1}));
  m.setTriangles(kSquareTriangles);
  EXPECT_TRUE(moved());
  m.setColors(std::vector<engine::Color>(4));
  EXPECT_TRUE(moved());
  m.setUv(std::vector<engine::Vec2>(4));
  EXPECT_TRUE(moved());
  m.clear();
  EXPECT_TRUE(moved());
  EXPECT_TRUE(m.vertices().empty());
  EXPECT_TRUE(m.triangles().empty());
  EXPECT_TRUE(m.colors().empty());
  EXPECT_EQ(m.bounds().extents, Vec3{});
}

// Skid marks rebuild their mesh every frame: doing so must not reallocate.
TEST(Mesh, RebuildingFromArraysKeepsTheStorage) {
  Mesh m;
  m.setVertices(kSquare);
  m.setTriangles(kSquareTriangles);
  const Vec3* vertices = m.vertices().data();
  const uint32_t* triangles = m.triangles().data();
  m.clear();
  m.setVertices(kSquare);
  m.setTriangles(kSquareTriangles);
  EXPECT_EQ(m.vertices().data(), vertices);
  EXPECT_EQ(m.triangles().data(), triangles);
}

TEST(Mesh, NormalsFromClockwiseTrianglesPointAtTheViewer) {
  Mesh m;
  m.setVertices(kSquare);
  m.setTriangles(kSquareTriangles);
  m.recalculateNormals();
  ASSERT_EQ(m.normals().size(), 4u);
  for (const Vec3& n : m.normals()) EXPECT_EQ(n, Vec3::up());
}

TEST(Mesh, NamesWhatStopsItBeingDrawn) {
  Mesh m;
  m.setVertices(kSquare);
  // Four vertices allow indices 0 to 3, so 4 is the first one out of range.
  m.setTriangles(std::vector<uint32_t>{0, 1, 4});
  EXPECT_EQ(m.problem(), "triangle index 4 is past its 4 vertices");
  m.setTriangles(std::vector<uint32_t>{0, 1, 2, 3});
  EXPECT_EQ(m.problem(), "4 triangle indices is not a whole number of triangles");
  m.setTriangles(kSquareTriangles);
  EXPECT_EQ(m.problem(), "");
}

}  // namespace
