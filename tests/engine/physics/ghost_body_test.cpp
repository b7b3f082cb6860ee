// Bodies that are not solid to other bodies: they stand on static geometry, pass through other
// bodies without pushing them, are skipped by ray casts, and become solid again in place.

#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace {

using engine::Vec3;

class GhostBodyTest : public testing_support::PhysicsFixture {};

const char* kScene = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
  {"name": "Resting", "position": [0, 0.5, 0], "components": [{"type": "RigidBody", "mass": 100},
    {"type": "BoxCollider"}]},
  {"name": "Newcomer", "position": [0.3, 0.5, 0], "components": [{"type": "RigidBody", "mass": 100},
    {"type": "BoxCollider"}]}]})";

TEST_F(GhostBodyTest, AGhostOverlapsABodyWithoutPushingItStandsOnTheGroundAndBecomesSolidWhereItIs) {
  loadSceneJson(kScene);
  auto& ghost = component<engine::RigidBody>("Newcomer");
  ghost.setSolidToBodies(false);
  steps(60);
  EXPECT_NEAR(obj("Resting")->transform().position().x, 0, 1e-3f) << "the body that was there was pushed";
  EXPECT_NEAR(obj("Newcomer")->transform().position().x, 0.3f, 1e-3f);
  EXPECT_NEAR(obj("Newcomer")->transform().position().y, 0.5f, 0.02f) << "fell through the ground";
  const auto touching = world().bodiesTouching(ghost);
  ASSERT_EQ(touching.size(), 1u);
  EXPECT_EQ(touching[0], &component<engine::RigidBody>("Resting"));

  // Ray casts and wheels look through it to what lies behind.
  engine::RaycastHit hit;
  ASSERT_TRUE(world().raycast({0.3f, 3, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.object, obj("Resting"));

  // Moved clear and made solid, it stays where it is and collides again.
  obj("Newcomer")->transform().setPosition({3, 0.5f, 0});
  steps(2);
  EXPECT_TRUE(world().bodiesTouching(ghost).empty());
  ghost.setSolidToBodies(true);
  steps(30);
  EXPECT_NEAR(obj("Newcomer")->transform().position().x, 3, 1e-3f);
  ghost.setVelocity({-6, 0, 0});
  steps(40);
  EXPECT_LT(obj("Resting")->transform().position().x, -0.05f) << "a solid body pushes again";
}

}  // namespace
