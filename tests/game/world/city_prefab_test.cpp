// The ride's city as the game ships it (assets/prefabs/city.json): the street volumes that tell a
// ride from a jump, and a start street that is road under the bike and open ahead.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "game/game_fixture.h"

namespace {

using engine::Vec3;
namespace fs = std::filesystem;

const Vec3 kStart{0, 1, -11};

class CityPrefabTest : public testing_support::GameFixture {
 protected:
  CityPrefabTest() {
    const fs::path shipped = TT_DEFAULT_ASSET_DIR;
    fs::copy_file(shipped / "prefabs" / "city.json", assetDir() / "prefabs" / "city.json");
    fs::create_directory_symlink(shipped / "textures", assetDir() / "textures");
  }

  void SetUp() override {
    loadSceneJson(R"({"objects": [{"prefab": "city"}]})");
    world_ = engine::physics(eng());
    ASSERT_NE(world_, nullptr);
    for (engine::Object* o : eng().findAllWithTag("Street"))
      for (auto* box : o->getComponents<engine::BoxCollider>()) volumes_.push_back(box);
  }

  bool onStreet(Vec3 p) const {
    return std::any_of(volumes_.begin(), volumes_.end(), [&](const engine::BoxCollider* box) {
      const Vec3 local = box->transform().inverseTransformPoint(p) - box->center;
      return std::abs(local.x) <= box->size.x / 2 && std::abs(local.y) <= box->size.y / 2 &&
             std::abs(local.z) <= box->size.z / 2;
    });
  }

  engine::PhysicsWorld* world_ = nullptr;
  std::vector<engine::BoxCollider*> volumes_;
};

TEST_F(CityPrefabTest, StreetVolumesAreTriggersAboutOneAndAHalfMetresTallFromTheGround) {
  ASSERT_GT(volumes_.size(), 50u);
  for (const auto* box : volumes_) {
    SCOPED_TRACE(box->object().path());
    EXPECT_TRUE(box->isTrigger);
    const Vec3 bottom = box->transform().transformPoint(box->center - Vec3{0, box->size.y / 2, 0});
    EXPECT_NEAR(bottom.y, 0, 0.05f);
    EXPECT_GE(box->size.y, 1.4f);
  }
}

TEST_F(CityPrefabTest, TheStartStreetIsStreetAllTheWayButForOneJumpGapWellAhead) {
  // Along the start street at riding height: every point lies in a volume except one stretch.
  std::vector<float> gap;
  for (float z = -30; z <= 250; z += 0.5f)
    if (!onStreet({0, 0.6f, z}) || !onStreet({2.5f, 0.6f, z}) || !onStreet({-2.5f, 0.6f, z})) gap.push_back(z);
  ASSERT_FALSE(gap.empty());
  for (size_t i = 1; i < gap.size(); ++i)
    ASSERT_FLOAT_EQ(gap[i] - gap[i - 1], 0.5f) << "a second gap at z = " << gap[i];
  EXPECT_GT(gap.front() - kStart.z, 120);
  const float length = gap.back() - gap.front();
  EXPECT_GE(length, 10);
  EXPECT_LE(length, 25);

  // The gap has no road in it. Everywhere else the wheels' rays find the road surface (or a ramp
  // above it) in both lanes: no holes between the road's colliders.
  engine::RaycastHit hit;
  const float mid = (gap.front() + gap.back()) / 2;
  ASSERT_TRUE(world_->raycast({0, 5, mid}, {0, -1, 0}, 10, hit));
  EXPECT_LT(hit.point.y, 0.05f) << hit.object->path();
  int holes = 0;
  for (float z = -30; z <= 250; z += 0.25f) {
    if (z >= gap.front() && z <= gap.back()) continue;
    for (float x : {-2.5f, 0.0f, 2.5f})
      if (!world_->raycast({x, 5, z}, {0, -1, 0}, 10, hit) || hit.point.y < 0.055f) ++holes;
  }
  EXPECT_EQ(holes, 0);
}

TEST_F(CityPrefabTest, TheBikeStartsAboveTheRoadWithNothingInTheWayBeforeTheJump) {
  engine::RaycastHit hit;
  ASSERT_TRUE(world_->raycast(kStart, {0, -1, 0}, 5, hit));
  EXPECT_NEAR(hit.point.y, 0.06f, 0.01f);
  EXPECT_EQ(hit.object->path().rfind("/City/Roads/", 0), 0u) << hit.object->path();
  EXPECT_TRUE(onStreet(kStart - Vec3{0, 0.5f, 0}));

  // Straight ahead at riding height, for both lanes, the first thing met is the jump's ramp.
  for (float x : {-2.5f, 0.0f, 2.5f}) {
    SCOPED_TRACE("x " + std::to_string(x));
    ASSERT_TRUE(world_->raycast({x, 0.5f, kStart.z}, {0, 0, 1}, 400, hit));
    EXPECT_GT(hit.distance, 120);
    EXPECT_NE(hit.object->path().find("/City/Jumps/"), std::string::npos) << hit.object->path();
    EXPECT_GT(hit.normal.y, 0.2f);  // the sloping deck, not a wall
  }
}

}  // namespace
