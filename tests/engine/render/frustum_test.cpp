#include "engine/render/frustum.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/render_components.h"
#include "support/engine_fixture.h"

namespace {

using engine::Bounds;
using engine::Mat4;
using engine::Quat;
using engine::Vec3;

// A camera at the origin looking along +z, 60 degrees high, on a 2:1 screen, seeing from 1 m to
// 100 m. The view volume's sides in the camera's own terms: |x| <= z tan(h), |y| <= z tan(v).
class FrustumTest : public testing_support::EngineFixture {
 protected:
  FrustumTest() {
    engine::registerRenderComponents(eng().types());
    eng().device().setScreen(800, 400, 96);
    loadSceneJson(R"({"objects": [{"name": "Eye", "components": [
        {"type": "Camera", "fieldOfView": 60, "nearClip": 1, "farClip": 100}]}]})");
    camera = obj("Eye")->getComponent<engine::Camera>();
  }
  engine::Frustum frustum() const { return engine::Frustum(camera->projectionMatrix() * camera->viewMatrix()); }

  engine::Camera* camera = nullptr;
  const float tanV = std::tan(30 * engine::kDeg2Rad);
  const float tanH = tanV * 2;
};

TEST_F(FrustumTest, KeepsBoxesJustInsideEachPlaneAndDropsThoseJustOutside) {
  const engine::Frustum f = frustum();
  constexpr float kGap = 0.01f, kHalf = 0.5f;
  const Bounds unit{{0, 0, 0}, {kHalf, kHalf, kHalf}};
  // For each side, where a 1 m box's centre goes so that its nearest edge lies `gap` metres
  // inside (positive) or outside (negative) the plane, at 50 m depth for the four sides.
  struct Side {
    const char* name;
    Vec3 (*place)(float gap, float tanH, float tanV);
  };
  const Side sides[] = {
      {"left",
       [](float gap, float h, float) {
         // The box's edge nearest the view volume is its far right one: x + h z is largest there.
         const float z = 50, s = std::sqrt(1 + h * h);
         return Vec3{-h * (z + kHalf) - kHalf + gap * s, 0, z};
       }},
      {"right",
       [](float gap, float h, float) {
         const float z = 50, s = std::sqrt(1 + h * h);
         return Vec3{h * (z + kHalf) + kHalf - gap * s, 0, z};
       }},
      {"bottom",
       [](float gap, float, float v) {
         const float z = 50, s = std::sqrt(1 + v * v);
         return Vec3{0, -v * (z + kHalf) - kHalf + gap * s, z};
       }},
      {"top",
       [](float gap, float, float v) {
         const float z = 50, s = std::sqrt(1 + v * v);
         return Vec3{0, v * (z + kHalf) + kHalf - gap * s, z};
       }},
      {"near",
       [](float gap, float, float) {
         return Vec3{0, 0, 1 - kHalf + gap};
       }},
      {"far",
       [](float gap, float, float) {
         return Vec3{0, 0, 100 + kHalf - gap};
       }},
  };
  for (const Side& s : sides) {
    SCOPED_TRACE(s.name);
    EXPECT_TRUE(f.sees(unit, Mat4::translate(s.place(kGap, tanH, tanV))));
    EXPECT_FALSE(f.sees(unit, Mat4::translate(s.place(-kGap, tanH, tanV))));
    // The same as a box along the world's axes.
    EXPECT_TRUE(f.sees(Bounds{s.place(kGap, tanH, tanV), unit.extents}));
    EXPECT_FALSE(f.sees(Bounds{s.place(-kGap, tanH, tanV), unit.extents}));
  }
}

TEST_F(FrustumTest, PlacedBoxesAreTestedAsTurnedAndScaledNotByTheirBoundingSphere) {
  const engine::Frustum f = frustum();
  // A long thin box (8 x 0.2 x 0.2 m) turned 90 degrees about y: it lies along z, so its reach
  // across x is only 0.1 m. Its centre 0.2 m outside the right plane puts all of it outside,
  // though a sphere around it would reach far in.
  const Bounds unit{{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
  const float z = 50, s = std::sqrt(1 + tanH * tanH);
  auto model = [&](float outside) {
    // x on the right plane at depth z, then pushed out along the plane's normal.
    const Vec3 onPlane{tanH * z, 0, z};
    const Vec3 normal = Vec3{1, 0, -tanH} / s;
    return Mat4::trs(onPlane + normal * outside, Quat::euler({0, 90, 0}), {8, 0.2f, 0.2f});
  };
  // The box's half length along z reaches back towards the volume by 4 * tanH / s metres.
  const float reach = 0.1f / s + 4 * tanH / s;
  EXPECT_FALSE(f.sees(unit, model(reach + 0.01f)));
  EXPECT_TRUE(f.sees(unit, model(reach - 0.01f)));
  // Mirrored by a negative scale, it is the same box.
  EXPECT_FALSE(f.sees(unit, model(reach + 0.01f) * Mat4::scale({-1, 1, 1})));
}

TEST_F(FrustumTest, AFarLimitShortensTheViewVolume) {
  const engine::Frustum limited(camera->projectionMatrix(40) * camera->viewMatrix());
  const Bounds unit{{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
  EXPECT_TRUE(limited.sees(unit, Mat4::translate({0, 0, 40.4f})));
  EXPECT_FALSE(limited.sees(unit, Mat4::translate({0, 0, 40.6f})));
  // A limit beyond the far clip changes nothing.
  const engine::Frustum wide(camera->projectionMatrix(500) * camera->viewMatrix());
  EXPECT_FALSE(wide.sees(unit, Mat4::translate({0, 0, 100.6f})));
}

TEST(FrustumBounds, WorldBoxesHoldThePlacedBoxesCorners) {
  const Bounds local{{1, 0, 0}, {1, 2, 3}};
  const Mat4 m = Mat4::trs({5, 0, 0}, Quat::euler({0, 90, 0}), {2, 1, 1});
  const Bounds w = engine::worldBounds(local, m);
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner{local.center.x + ((i & 1) ? 1 : -1) * local.extents.x,
                      local.center.y + ((i & 2) ? 1 : -1) * local.extents.y,
                      local.center.z + ((i & 4) ? 1 : -1) * local.extents.z};
    const Vec3 p = m.transformPoint(corner);
    EXPECT_LE(std::abs(p.x - w.center.x), w.extents.x + 1e-4f);
    EXPECT_LE(std::abs(p.y - w.center.y), w.extents.y + 1e-4f);
    EXPECT_LE(std::abs(p.z - w.center.z), w.extents.z + 1e-4f);
  }
  // Turned 90 degrees, the 2 m wide (scaled) x extent now runs along z.
  EXPECT_NEAR(w.extents.x, 3, 1e-4);
  EXPECT_NEAR(w.extents.z, 2, 1e-4);
  const Bounds both = engine::enclose(Bounds{{0, 0, 0}, {1, 1, 1}}, Bounds{{4, 0, 0}, {1, 1, 1}});
  EXPECT_NEAR(both.center.x, 2, 1e-6);
  EXPECT_NEAR(both.extents.x, 3, 1e-6);
}

}  // namespace
