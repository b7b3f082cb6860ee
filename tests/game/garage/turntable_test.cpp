// The garage turntable: a steady spin about the object's own up axis that pauses with the game.

#include "game/garage/turntable.h"

#include <gtest/gtest.h>

#include "game/game_fixture.h"

namespace {

using engine::Vec3;

class TurntableTest : public testing_support::GameFixture {
 protected:
  // A turntable on a tilted stand, with a marker one metre out along its forward axis.
  void load(float speed) {
    loadSceneJson(R"({"objects": [{"name": "Stand", "rotation": [20, 0, 0], "children": [
        {"name": "Table", "position": [0, 1, 0], "components": [{"type": "Turntable", "speed": )" +
                  std::to_string(speed) + R"(}], "children": [{"name": "Marker", "position": [0, 0, 1]}]}]}]})");
  }
  // The marker's direction from the table's centre, in the stand's axes.
  Vec3 markerInStand() {
    const Vec3 world = obj("Stand/Table/Marker")->transform().position() - obj("Stand/Table")->transform().position();
    return obj("Stand")->transform().inverseTransformDirection(world);
  }
};

TEST_F(TurntableTest, TurnsAtItsSpeedAboutItsOwnUpAxis) {
  struct Case {
    float speed;
    Vec3 after;  // where the marker points after one second, in the stand's axes
  };
  const Case cases[] = {{90, {1, 0, 0}}, {-90, {-1, 0, 0}}, {180, {0, 0, -1}}, {0, {0, 0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed));
    load(c.speed);
    const Vec3 before = obj("Stand/Table")->transform().position();
    runSeconds(1);
    const Vec3 m = markerInStand();
    EXPECT_NEAR(m.x, c.after.x, 0.02f);
    EXPECT_NEAR(m.y, c.after.y, 0.02f);
    EXPECT_NEAR(m.z, c.after.z, 0.02f);
    // It spins in place, with its up axis where the stand holds it.
    EXPECT_NEAR((obj("Stand/Table")->transform().position() - before).magnitude(), 0, 1e-4f);
    const Vec3 up = obj("Stand")->transform().inverseTransformDirection(obj("Stand/Table")->transform().up());
    EXPECT_NEAR(up.y, 1, 1e-4f);
  }
}

TEST_F(TurntableTest, StandsStillWhileTheGameIsPausedAndKeepsTurningSmoothlyForLong) {
  load(90);
  eng().time().setTimeScale(0);
  frames(60);
  EXPECT_NEAR(markerInStand().z, 1, 1e-4f);
  eng().time().setTimeScale(1);
  // Many small steps add up to whole turns without drifting off the axis.
  runSeconds(40);
  const Vec3 m = markerInStand();
  EXPECT_NEAR(m.z, 1, 0.02f);
  EXPECT_NEAR(m.magnitude(), 1, 1e-3f);
}

}  // namespace
