// The keys' turning: steady, about the object's own axis as the scene placed it, held while the
// game is paused, and the same after many turns as after none.

#include "game/world/spinner.h"

#include <gtest/gtest.h>

#include "game/game_fixture.h"

namespace {

using engine::Quat;
using engine::Vec3;

class SpinnerTest : public testing_support::GameFixture {
 protected:
  // How far `a` is turned from `b`, in degrees.
  static float between(Quat a, Quat b) {
    const Quat d = a.inverse() * b;
    return 2 * std::acos(std::min(1.0f, std::abs(d.w))) * 180 / engine::kPi;
  }
};

TEST_F(SpinnerTest, TurnsAtItsRateAboutItsOwnAxisHoldsWhilePausedAndComesBackRoundWithoutDrift) {
  loadSceneJson(R"({"objects": [{"name": "Key", "rotation": [20, 30, 0], "components": [
      {"type": "Spinner", "axis": [0, 1, 0], "degreesPerSecond": 90}]}]})");
  engine::Transform& t = obj("Key")->transform();
  const Quat placed = t.localRotation();
  const Vec3 axis = placed * Vec3::up();
  frames(1);  // the first frame starts it
  const Quat start = t.localRotation();
  frames(60);
  EXPECT_NEAR(between(start, t.localRotation()), 90, 0.5f);
  EXPECT_GT(engine::dot(t.localRotation() * Vec3::up(), axis), 0.99999f) << "tilted off its axis";

  const Quat held = t.localRotation();
  eng().time().setTimeScale(0);
  frames(30);
  EXPECT_LT(between(held, t.localRotation()), 1e-3f);
  eng().time().setTimeScale(1);

  // Eight minutes of turning from the start, 120 whole turns, end where it started.
  frames(60 * 60 * 8 - 60);
  EXPECT_LT(between(start, t.localRotation()), 0.5f);
}

TEST_F(SpinnerTest, WithNoAxisItLeavesTheObjectAsPlaced) {
  loadSceneJson(R"({"objects": [{"name": "Key", "rotation": [0, 45, 0], "components": [
      {"type": "Spinner", "axis": [0, 0, 0], "degreesPerSecond": 90}]}]})");
  const Quat placed = obj("Key")->transform().localRotation();
  frames(30);
  EXPECT_LT(between(placed, obj("Key")->transform().localRotation()), 1e-3f);
}

}  // namespace
