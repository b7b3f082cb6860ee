// The seven bike prefabs of the ride: complete for the bike controller and the ride objectives,
// and standing still on their wheels on flat ground.

#include <gmock/gmock.h>

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "game/bike/bike_controller.h"
#include "game/bike/motorbike_controller.h"
#include "game/game_fixture.h"
#include "game/ride/boost.h"
#include "game/ride/collecting_point.h"
#include "game/ride/mission_complete.h"
#include "game/ride/repairing.h"
#include "game/ride/respawn.h"
#include "game/ride/restart.h"
#include "sdk/vehicle/vehicle_damage.h"
#include "sdk/vehicle/vehicle_input.h"

namespace {

using testing_support::GameFixture;

constexpr const char* kBikes[] = {"bike_naked", "bike_tourer",    "bike_dirt", "bike_cruiser",
                                  "bike_cafe",  "bike_supermoto", "bike_sport"};

size_t collidersIn(const engine::Object& o) {
  size_t n = o.getComponents<engine::Collider>().size();
  for (const engine::Object* c : o.children()) n += collidersIn(*c);
  return n;
}

class RideBikesTest : public GameFixture, public testing::WithParamInterface<const char*> {
 protected:
  // The bike on a flat static ground, with the hub it looks for and an object for its ESP marker.
  void loadBike() {
    useShippedPrefabs({GetParam(), "bike_wheel"});
    loadSceneJson(std::string(R"({"objects": [
      {"name": "gameScenario", "components": [{"type": "controlHub"}]},
      {"name": "Ground", "position": [0, -0.5, 0], "scale": [60, 1, 60], "components": [{"type": "BoxCollider"}]},
      {"name": "Esp"},
      {"prefab": ")") +
                  GetParam() + R"(", "name": "Bike", "position": [0, 0.9, 0],
       "set": {"BikeController.EspText": "/Esp"}}]})");
    bike = obj("Bike");
    ASSERT_NE(bike, nullptr);
    ctl = bike->getComponent<game::BikeController>();
    ASSERT_NE(ctl, nullptr);
  }
  engine::Object* bike = nullptr;
  game::BikeController* ctl = nullptr;
};

TEST_P(RideBikesTest, CarriesEverythingTheControllerAndTheRideNeed) {
  ASSERT_NO_FATAL_FAILURE(loadBike());
  EXPECT_EQ(bike->tag(), "Player");
  auto* body = bike->getComponent<engine::RigidBody>();
  ASSERT_NE(body, nullptr);
  EXPECT_GE(body->mass(), 150);
  EXPECT_LE(body->mass(), 250);
  EXPECT_NE(bike->getComponent<game::MotorbikeController>(), nullptr);
  auto* engineSound = bike->getComponent<engine::AudioSource>();
  ASSERT_NE(engineSound, nullptr);
  EXPECT_TRUE(engineSound->loop);

  // Every reference of the controller, and the wheels' visible parts as their first children.
  ASSERT_TRUE(ctl->coll_frontWheel && ctl->coll_rearWheel);
  EXPECT_EQ(ctl->coll_frontWheel->object().name(), "coll_front_wheel");
  EXPECT_EQ(ctl->coll_rearWheel->object().name(), "coll_rear_wheel");
  ASSERT_TRUE(ctl->meshFrontWheel && ctl->meshRearWheel);
  EXPECT_EQ(ctl->coll_frontWheel->object().children().front(), ctl->meshFrontWheel.get());
  EXPECT_EQ(ctl->coll_rearWheel->object().children().front(), ctl->meshRearWheel.get());
  EXPECT_TRUE(ctl->CoM && ctl->rearPendulumn && ctl->steeringWheel && ctl->tempSteeringWheel &&
              ctl->suspensionFront_down && ctl->EspText);
  EXPECT_FLOAT_EQ(ctl->CoM->localPosition().y, ctl->normalCoM);
  EXPECT_FALSE(ctl->GearRatio.empty());
  EXPECT_LT(ctl->CurrentGear, static_cast<int>(ctl->GearRatio.size()));
  // The body's only collider: one convex shape, so that nothing else joins the body.
  EXPECT_EQ(collidersIn(*bike), 1u);
  // The ride objectives, and the vehicle package's pieces that repair points drive.
  EXPECT_NE(bike->getComponent<game::missionComplete>(), nullptr);
  EXPECT_NE(bike->getComponent<game::CollectingPoint>(), nullptr);
  EXPECT_NE(bike->getComponent<game::Respawn>(), nullptr);
  EXPECT_NE(bike->getComponent<game::Restart>(), nullptr);
  EXPECT_NE(bike->getComponent<game::Repairing>(), nullptr);
  EXPECT_NE(bike->getComponent<sdk::vehicle::VehicleDamage>(), nullptr);
  EXPECT_NE(bike->getComponent<sdk::vehicle::VehicleInput>(), nullptr);
  auto* boost = bike->getComponent<game::Boost>();
  ASSERT_NE(boost, nullptr);
  EXPECT_GT(boost->boostVel, 0);

  frames(2);
  EXPECT_TRUE(body->interpolation());
  for (const auto& line : eng().log().lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
}

TEST_P(RideBikesTest, StandsOnItsWheelsAtRestWithTheCentreOfMassBelowTheRoadAndDoesNotCreep) {
  ASSERT_NO_FATAL_FAILURE(loadBike());
  runSeconds(2);
  const engine::Vec3 settled = bike->transform().position();
  runSeconds(1);
  auto* body = bike->getComponent<engine::RigidBody>();
  EXPECT_TRUE(ctl->coll_frontWheel->isGrounded());
  EXPECT_TRUE(ctl->coll_rearWheel->isGrounded());
  EXPECT_LT(body->velocity().magnitude(), 0.02f);
  EXPECT_LT(engine::distance(bike->transform().position(), settled), 0.01f);
  const float lean = bike->transform().localEulerAngles().z;
  EXPECT_LT(std::min(lean, 360 - lean), 1.0f);

  // Hanging like a pendulum: the centre of mass lies below the line through the contacts.
  engine::WheelHit front, rear;
  ctl->coll_frontWheel->getGroundHit(front);
  ctl->coll_rearWheel->getGroundHit(rear);
  EXPECT_LT(body->worldCenterOfMass().y, std::min(front.point.y, rear.point.y));
  // The body's shape stays clear of the road while upright.
  auto* hull = bike->getComponent<engine::CapsuleCollider>();
  ASSERT_NE(hull, nullptr);
  EXPECT_GT(bike->transform().transformPoint(hull->center).y - hull->radius, 0.25f);
}

INSTANTIATE_TEST_SUITE_P(SevenBikes, RideBikesTest, testing::ValuesIn(kBikes),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
