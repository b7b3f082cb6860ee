// The menu camera's sway: it stays near where the scene put it, keeps its eye on the target and
// comes back round after each loop.

#include "game/world/camera_drift.h"

#include <gtest/gtest.h>

#include "game/game_fixture.h"

namespace {

using engine::Vec3;

class CameraDriftTest : public testing_support::GameFixture {};

TEST_F(CameraDriftTest, SwaysWithinItsAmplitudeLookingAtTheTargetAndLoops) {
  loadSceneJson(R"({"objects": [{"name": "Cam", "position": [2, 1, -4], "components": [
      {"type": "CameraDrift", "amplitude": [0.5, 0.1, 0.3], "period": 4, "target": [0, 1, 5]}]}]})");
  const Vec3 home{2, 1, -4}, target{0, 1, 5};
  engine::Transform& t = obj("Cam")->transform();
  float farthestX = 0;
  for (int i = 0; i < 240; ++i) {
    frames(1);
    const Vec3 off = t.position() - home;
    ASSERT_LE(std::abs(off.x), 0.5f + 1e-4f);
    ASSERT_LE(std::abs(off.y), 0.1f + 1e-4f);
    ASSERT_LE(std::abs(off.z), 0.6f + 1e-4f);
    farthestX = std::max(farthestX, std::abs(off.x));
    const Vec3 toTarget = (target - t.position()).normalized();
    ASSERT_GT(engine::dot(t.forward(), toTarget), 0.9999f) << "frame " << i;
  }
  EXPECT_GT(farthestX, 0.45f);
  // 240 frames of 1/60 s are exactly one loop.
  EXPECT_LT((t.position() - home).magnitude(), 1e-3f);
}

}  // namespace
