// The ride's city as the game ships it (assets/prefabs/city.json): the street volumes that tell a
// ride from a jump, the start street, the canal with its water and spawn points, the keys, the
// boost zones, the restart zone at the dead end and the repair shop, whose forecourt every bike
// stands on when it is put at the repair pose.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/bike/bike_controller.h"
#include "game/bike/control_hub.h"
#include "game/game_fixture.h"
#include "game/world/spinner.h"

namespace {

using engine::Vec3;
namespace fs = std::filesystem;

const Vec3 kStart{0, 1, -11};
// Where a repaired bike is put, its origin, turned 90 degrees about the vertical.
const Vec3 kRepairPose{-228.0281f, 0.3829823f, -172.8251f};
const engine::Quat kRepairTurn = engine::Quat(0.224f, 90.00001f, -0.106f, 90).normalized();
constexpr float kCanalSouth = 162, kCanalNorth = 178;

struct Box {
  Vec3 min, max;
  bool contains(Vec3 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
  }
};

// The world box a collider covers (the city's volumes are not turned).
Box boxOf(const engine::BoxCollider& c) {
  Box b{{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner = c.center + Vec3{(i & 1 ? 0.5f : -0.5f) * c.size.x, (i & 2 ? 0.5f : -0.5f) * c.size.y,
                                        (i & 4 ? 0.5f : -0.5f) * c.size.z};
    const Vec3 w = c.transform().transformPoint(corner);
    b.min = {std::min(b.min.x, w.x), std::min(b.min.y, w.y), std::min(b.min.z, w.z)};
    b.max = {std::max(b.max.x, w.x), std::max(b.max.y, w.y), std::max(b.max.z, w.z)};
  }
  return b;
}

class CityPrefabTest : public testing_support::GameFixture {
 protected:
  CityPrefabTest() {
    useShippedPrefabs({"city"});
    useShippedTextures();
  }

  void SetUp() override {
    loadSceneJson(R"({"objects": [{"prefab": "city", "name": "City"}]})");
    world_ = engine::physics(eng());
    ASSERT_NE(world_, nullptr);
    for (const char* tag : {"Street", "Water"})
      for (engine::Object* o : eng().findAllWithTag(tag))
        for (auto* box : o->getComponents<engine::BoxCollider>()) {
          (std::string(tag) == "Street" ? streets_ : water_).push_back(boxOf(*box));
          if (std::string(tag) == "Street") volumes_.push_back(box);
        }
    engine::Object* forecourt = obj("/City/RepairShop/Forecourt");
    ASSERT_NE(forecourt, nullptr);
    forecourtTop_ = forecourt->transform().position().y + forecourt->transform().lossyScale().y / 2;
  }

  static bool inAny(const std::vector<Box>& boxes, Vec3 p) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.contains(p); });
  }
  bool onStreet(Vec3 p) const { return inAny(streets_, p); }
  bool inWater(Vec3 p) const { return inAny(water_, p); }
  // The first solid surface straight below `p`.
  bool surfaceBelow(Vec3 p, engine::RaycastHit& hit, float depth = 12) const {
    return world_->raycast(p, {0, -1, 0}, depth, hit);
  }

  engine::PhysicsWorld* world_ = nullptr;
  std::vector<engine::BoxCollider*> volumes_;
  std::vector<Box> streets_, water_;
  float forecourtTop_ = 0;
};

TEST_F(CityPrefabTest, StreetVolumesAreTriggersStandingOnTheGroundOrTheRepairYardAtLeastOneAndAHalfMetresTall) {
  ASSERT_FALSE(volumes_.empty());
  for (const auto* box : volumes_) {
    SCOPED_TRACE(box->object().path());
    EXPECT_TRUE(box->isTrigger);
    const float bottom = boxOf(*box).min.y;
    EXPECT_TRUE(std::abs(bottom) < 0.05f || std::abs(bottom - forecourtTop_) < 0.05f) << bottom;
    EXPECT_GE(box->size.y, 1.5f);
  }
}

TEST_F(CityPrefabTest, EverySurfaceABikeRidesOnIsStreetUpToAboveItsColliderWhileTheCanalIsNot) {
  // The bike's hull spans about 0.5 to 1 m above what its wheels stand on. On a 1.5 m grid over
  // the city, the south road and the repair yard, wherever a surface lies no higher than a fun
  // box, or is a ramp, both heights must be street (roofs are not ridden); over the canal, away
  // from its two bridges, nothing is at any height.
  int checked = 0, offStreet = 0, canalStreet = 0;
  std::string first;
  engine::RaycastHit hit;
  for (float x = -270; x <= 135; x += 1.5f)
    for (float z = -228; z <= 275; z += 1.5f) {
      const bool bridge = std::abs(std::abs(x) - 120) < 8.5f;
      if (z > kCanalSouth + 0.2f && z < kCanalNorth - 0.2f && !bridge) {
        for (float y : {-2.0f, -0.5f, 0.5f, 2.0f, 4.0f})
          if (onStreet({x, y, z})) ++canalStreet;
        continue;
      }
      // The canal's bed is under water, not ridden.
      if (!surfaceBelow({x, 12, z}, hit, 20) || hit.point.y < -0.5f) continue;
      const std::string path = hit.object->path();
      const bool ridden = hit.point.y < 1.05f || path.find("/Jumps/") != std::string::npos ||
                          path.find("/Kicker") != std::string::npos || path.find("/FunBox") != std::string::npos;
      // Faces steeper than 45 degrees (a ramp's end) and the tops of walls and posts are no
      // places a bike rides.
      const bool climbable = hit.normal.y > 0.7f && path.find("Wall") == std::string::npos &&
                             path.find("Post") == std::string::npos && path.find("Container") == std::string::npos;
      if (!ridden || !climbable) continue;
      ++checked;
      for (float above : {0.5f, 1.0f})
        if (!onStreet({x, hit.point.y + above, z})) {
          if (first.empty())
            first = std::to_string(x) + ", " + std::to_string(z) + " on " + path + " at " + std::to_string(hit.point.y);
          ++offStreet;
        }
    }
  EXPECT_GT(checked, 50000);
  EXPECT_EQ(offStreet, 0) << "first at " << first;
  EXPECT_EQ(canalStreet, 0);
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
    // The gap's ends are known to the half metre it was sampled at.
    if (z >= gap.front() - 0.5f && z <= gap.back() + 0.5f) continue;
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

TEST_F(CityPrefabTest, ThreeJumpsOfDifferentSizesTakeOffAtTheLipOverTheCanalAndLandOnStreet) {
  // Each jump street: the ramp's top, found by rays, and the street volumes around it.
  std::vector<float> lips;
  engine::RaycastHit hit;
  for (engine::Object* jump : obj("/City/Jumps")->children()) {
    if (jump->name().rfind("Jump_x", 0) != 0) continue;
    SCOPED_TRACE(jump->path());
    ASSERT_NE(jump->findChild("South"), nullptr);
    const float x = jump->findChild("South")->transform().position().x;
    float lip = 0, lipZ = 0;
    for (float z = kCanalSouth - 15; z < kCanalSouth; z += 0.05f)
      if (surfaceBelow({x, 8, z}, hit) && hit.point.y > lip) {
        lip = hit.point.y;
        lipZ = z;
      }
    lips.push_back(lip);
    EXPECT_GT(lip, 1);
    // Up the ramp the bike stays inside a volume; just past the lip, at the canal's edge, it
    // flies out of all of them, up to well above the lip, until it is over the far ramp.
    EXPECT_GT(lipZ, kCanalSouth - 1);
    for (float z = lipZ - 6; z < lipZ - 0.1f; z += 0.25f) {
      ASSERT_TRUE(surfaceBelow({x, 8, z}, hit));
      EXPECT_TRUE(onStreet({x, hit.point.y + 1, z})) << "on the ramp at z " << z;
    }
    for (float z = kCanalSouth + 0.05f; z < kCanalNorth; z += 0.25f)
      for (float y = -2.0f; y < lip + 3; y += 0.5f) EXPECT_FALSE(onStreet({x, y, z})) << z << ", " << y;
    ASSERT_TRUE(surfaceBelow({x, 8, kCanalNorth + 3}, hit));
    EXPECT_GT(hit.point.y, lip / 2) << "the landing ramp";
    EXPECT_TRUE(onStreet({x, hit.point.y + 1, kCanalNorth + 3}));
  }
  ASSERT_EQ(lips.size(), 3u);
  std::sort(lips.begin(), lips.end());
  EXPECT_GT(lips[1] - lips[0], 0.3f);
  EXPECT_GT(lips[2] - lips[1], 0.3f);
}

TEST_F(CityPrefabTest, TheCanalIsWaterBelowTheStreetsAndFiveSpawnPointsStandOnRoadsBesideIt) {
  ASSERT_FALSE(water_.empty());
  for (engine::Object* o : eng().findAllWithTag("Water"))
    for (auto* box : o->getComponents<engine::BoxCollider>()) EXPECT_TRUE(box->isTrigger) << o->path();
  engine::RaycastHit hit;
  // A bike that falls in, anywhere along the canal, sinks into the water volume before it
  // rests on the bed; one riding over a bridge or flying over a jump stays clear of it.
  for (float x : {-400.0f, -60.0f, 0.0f, 30.0f, 60.0f, 250.0f}) {
    SCOPED_TRACE("x " + std::to_string(x));
    ASSERT_TRUE(surfaceBelow({x, 4, 170}, hit));
    EXPECT_LT(hit.point.y, -1.5f) << hit.object->path();
    EXPECT_TRUE(inWater({x, hit.point.y + 0.6f, 170}));
    EXPECT_TRUE(inWater({x, -0.7f, 170}));
    EXPECT_FALSE(inWater({x, 0.3f, 170}));
  }
  for (float x : {-120.0f, 120.0f}) {
    ASSERT_TRUE(surfaceBelow({x, 4, 170}, hit));
    EXPECT_NEAR(hit.point.y, 0.06f, 0.01f) << hit.object->path();
    EXPECT_FALSE(inWater({x, hit.point.y + 0.3f, 170}));
    EXPECT_TRUE(onStreet({x, hit.point.y + 0.5f, 170}));
  }

  for (int i = 1; i <= 5; ++i) {
    engine::Object* spawn = obj("/City/Canal/SpawnPoints/Spawn" + std::to_string(i));
    ASSERT_NE(spawn, nullptr) << i;
    SCOPED_TRACE(spawn->path());
    const Vec3 p = spawn->transform().position();
    ASSERT_TRUE(surfaceBelow(p, hit, 3));
    EXPECT_EQ(hit.object->path().rfind("/City/Roads/", 0), 0u) << hit.object->path();
    EXPECT_GT(p.y - hit.point.y, 0.6f);
    EXPECT_LT(p.y - hit.point.y, 1.0f);
    EXPECT_TRUE(onStreet(p));
    EXPECT_LT(std::min(std::abs(p.z - kCanalSouth), std::abs(p.z - kCanalNorth)), 30) << "beside the water";
    // Facing along its street: nothing in the way for 20 m ahead.
    const Vec3 ahead = spawn->transform().forward();
    EXPECT_FALSE(world_->raycast(p, ahead, 20, hit)) << hit.object->path();
    EXPECT_NEAR(std::abs(ahead.x) + std::abs(ahead.z), 1, 1e-3f);
  }
}

TEST_F(CityPrefabTest, ThirtyOrMoreTurningKeysLieOnTheStreetsAndOverEveryJumpsLandingRamp) {
  const std::vector<engine::Object*> keys = eng().findAllWithTag("Key");
  ASSERT_GE(keys.size(), 30u);
  std::vector<Vec3> spots;
  for (engine::Object* key : keys) {
    SCOPED_TRACE(key->path());
    auto* box = key->getComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);
    engine::Object* model = key->findChild("Model");
    ASSERT_NE(model, nullptr);
    auto* spin = model->getComponent<game::Spinner>();
    ASSERT_NE(spin, nullptr);
    EXPECT_NE(spin->degreesPerSecond, 0);
    EXPECT_GE(model->children().size(), 4u);
    for (engine::Object* part : model->children()) EXPECT_NE(part->getComponent<engine::MeshRenderer>(), nullptr);
    const Box b = boxOf(*box);
    const Vec3 centre = (b.min + b.max) * 0.5f;
    // On the street, or in the air over a jump's gap.
    const bool overCanal = centre.z > kCanalSouth - 1 && centre.z < kCanalNorth + 1;
    EXPECT_TRUE(onStreet(centre) || overCanal) << centre.x << ", " << centre.z;
    spots.push_back(centre);
  }
  for (float x : {-60.0f, 0.0f, 60.0f})
    EXPECT_TRUE(
        std::any_of(spots.begin(), spots.end(),
                    [&](Vec3 s) { return std::abs(s.x - x) < 3 && s.z > kCanalNorth && s.z < kCanalNorth + 12; }))
        << "a key over the landing ramp at x " << x;

  // They turn with the game's time.
  engine::Transform& model = keys.front()->findChild("Model")->transform();
  const Vec3 before = model.right();
  frames(10);
  EXPECT_LT(engine::dot(model.right(), before), 0.99f);
}

TEST_F(CityPrefabTest, BoostZonesLieAcrossStraightRoadsWithChevronsOnThem) {
  const std::vector<engine::Object*> boosts = eng().findAllWithTag("Boost");
  ASSERT_GE(boosts.size(), 3u);
  engine::RaycastHit hit;
  for (engine::Object* boost : boosts) {
    SCOPED_TRACE(boost->path());
    auto* box = boost->getComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);
    const Vec3 p = boost->transform().position();
    ASSERT_TRUE(surfaceBelow(p + Vec3{0, 2, 0}, hit));
    EXPECT_EQ(hit.object->path().rfind("/City/Roads/", 0), 0u) << hit.object->path();
    // Well away from the crossings: 40 m of road ahead and behind along its heading.
    const Vec3 along = boost->transform().forward();
    for (float d : {-40.0f, -20.0f, 20.0f, 40.0f}) {
      ASSERT_TRUE(surfaceBelow(p + along * d + Vec3{0, 2, 0}, hit)) << d;
      EXPECT_EQ(hit.object->path().rfind("/City/Roads/", 0), 0u) << d << ": " << hit.object->path();
    }
    engine::Object* marking = boost->findChild("Marking");
    ASSERT_NE(marking, nullptr);
    auto* look = marking->getComponent<engine::MeshRenderer>();
    ASSERT_NE(look, nullptr);
    ASSERT_NE(look->texture, nullptr);
    EXPECT_EQ(look->texture->name(), "boost.png");
    EXPECT_GT(marking->transform().position().y, hit.point.y);
  }
}

TEST_F(CityPrefabTest, TheRestartZoneFillsTheRoadJustShortOfTheBarrierAtItsDeadEnd) {
  const std::vector<engine::Object*> zones = eng().findAllWithTag("Restart");
  ASSERT_EQ(zones.size(), 1u);
  auto* box = zones[0]->getComponent<engine::BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isTrigger);
  const Box b = boxOf(*box);
  const Vec3 centre = (b.min + b.max) * 0.5f;
  engine::RaycastHit hit;
  ASSERT_TRUE(surfaceBelow(centre, hit));
  EXPECT_EQ(hit.object->path().rfind("/City/Roads/", 0), 0u) << hit.object->path();
  EXPECT_GE(b.max.x - b.min.x, 10);
  // Riding on through it, the barrier stops the bike a few metres on; past it there is no road.
  ASSERT_TRUE(world_->raycast({centre.x, 0.7f, centre.z}, {0, 0, -1}, 20, hit));
  EXPECT_EQ(hit.object->path(), "/City/DeadEnd/Barrier");
  EXPECT_LT(hit.distance, 8);
  ASSERT_TRUE(surfaceBelow({centre.x, 3, centre.z - hit.distance - 3}, hit));
  EXPECT_EQ(hit.object->path().find("/City/Roads/"), std::string::npos) << hit.object->path();
}

TEST_F(CityPrefabTest, TheRepairPointIsSolidAndItsForecourtHoldsThePoseClearOfBuildingsAndReachableByRoad) {
  const std::vector<engine::Object*> points = eng().findAllWithTag("Repair");
  ASSERT_EQ(points.size(), 1u);
  auto* solid = points[0]->getComponent<engine::BoxCollider>();
  ASSERT_NE(solid, nullptr);
  EXPECT_FALSE(solid->isTrigger);

  engine::RaycastHit hit;
  ASSERT_TRUE(surfaceBelow(kRepairPose + Vec3{0, 3, 0}, hit));
  EXPECT_EQ(hit.object->path(), "/City/RepairShop/Forecourt");
  EXPECT_TRUE(onStreet(kRepairPose));
  // Nothing within 4 m at the bike's height, and the way it faces is open.
  for (int i = 0; i < 16; ++i) {
    const float a = static_cast<float>(i) * engine::kPi / 8;
    for (float y : {0.2f, 0.9f})
      EXPECT_FALSE(world_->raycast(kRepairPose + Vec3{0, y, 0}, {std::sin(a), 0, std::cos(a)}, 4, hit))
          << i << ": " << hit.object->path();
  }
  EXPECT_FALSE(world_->raycast(kRepairPose + Vec3{0, 0.5f, 0}, kRepairTurn * Vec3::forward(), 15, hit))
      << hit.object->path();

  // From the start by road: every metre of the way has a road, the driveway or the forecourt
  // under both wheels' tracks and nothing solid ahead at riding height.
  const Vec3 route[] = {{0, 0, -11}, {0, 0, -40}, {-120, 0, -40}, {-120, 0, -173}, {-228, 0, -173}};
  for (size_t leg = 0; leg + 1 < std::size(route); ++leg) {
    const Vec3 from = route[leg], to = route[leg + 1];
    const Vec3 dir = (to - from).normalized();
    const float length = (to - from).magnitude();
    for (float s = 0; s < length; s += 1) {
      const Vec3 p = from + dir * s;
      ASSERT_TRUE(surfaceBelow(p + Vec3{0, 3, 0}, hit)) << "leg " << leg << " at " << s;
      const std::string path = hit.object->path();
      EXPECT_TRUE(path.rfind("/City/Roads/", 0) == 0 || path == "/City/RepairShop/Forecourt")
          << "leg " << leg << " at " << s << ": " << path;
      EXPECT_TRUE(onStreet(hit.point + Vec3{0, 0.7f, 0})) << "leg " << leg << " at " << s;
      EXPECT_FALSE(world_->raycast(hit.point + Vec3{0, 0.6f, 0}, dir, 1, hit)) << "leg " << leg << " at " << s;
    }
  }
}

// Follows the street volumes a bike is in: leaving the last one is a take-off. Leaving one while
// still inside another is a seam, which the ride's jump measure also takes for a take-off (and
// the next step for a landing), flashing a jump of nothing over the last jump's value.
class StreetWatch : public engine::Component {
 public:
  std::vector<const engine::Collider*> inside;
  int takeOffs = 0;
  Vec3 takeOff, landing;      // where the bike was at the last take-off and the landing after it
  std::vector<double> seams;  // game times
  static void describe(engine::TypeBuilder<StreetWatch>&) {}
  void onTriggerEnter(engine::Collider& c) override {
    if (c.object().tag() != "Street") return;
    if (inside.empty() && takeOffs > 0) landing = transform().position();
    inside.push_back(&c);
  }
  void onTriggerExit(engine::Collider& c) override {
    if (c.object().tag() != "Street") return;
    std::erase(inside, &c);
    if (!inside.empty()) {
      seams.push_back(engine().time().gameTimeExact());
      return;
    }
    ++takeOffs;
    takeOff = transform().position();
  }
};

class CityRideTest : public testing_support::GameFixture {
 protected:
  CityRideTest() {
    useShippedPrefabs({"city", "bike_naked"});
    useShippedTextures();
    eng().types().add<StreetWatch>("StreetWatch");
  }
  void loadRide(Vec3 at, float yaw) {
    loadSceneJson(std::string(R"({"objects": [{"prefab": "city", "name": "City"},
        {"name": "gameScenario", "components": [{"type": "controlHub"}]}, {"name": "Esp"},
        {"prefab": "bike_naked", "name": "Bike", "set": {"BikeController.EspText": "/Esp"}}]})"));
    bike = obj("/Bike");
    ASSERT_NE(bike, nullptr);
    bike->transform().setPositionAndRotation(at, engine::Quat::euler(0, yaw, 0));
    hub = obj("/gameScenario")->getComponent<game::controlHub>();
    ctl = bike->getComponent<game::BikeController>();
    watch = bike->addComponent<StreetWatch>();
  }
  // Holds about `kmh` with the throttle for `seconds`.
  void ride(float kmh, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      hub->Vertical = ctl->bikeSpeed < kmh ? 0.6f : 0.1f;
      frames(1);
    }
  }
  engine::Object* bike = nullptr;
  game::controlHub* hub = nullptr;
  game::BikeController* ctl = nullptr;
  StreetWatch* watch = nullptr;
};

TEST_F(CityRideTest, FiveSecondsAlongAPavementNeverLeaveTheStreet) {
  // Through the park by the start street: from its fountain east along the paved path, over the
  // pavement round the park and off the kerb onto the road beyond.
  ASSERT_NO_FATAL_FAILURE(loadRide({33.5f, 0.18f + 0.8f, 110}, 90));
  frames(60);
  ASSERT_FALSE(watch->inside.empty());
  ride(14, 5);
  const Vec3 p = bike->transform().position();
  EXPECT_GT(p.x, 50) << "rode on";
  EXPECT_NEAR(p.z, 110, 1.5f) << "along the path";
  EXPECT_GT(p.y, 0.5f);
  EXPECT_EQ(watch->takeOffs, 0);
  EXPECT_FALSE(watch->inside.empty());
}

TEST_F(CityRideTest, RidingTheStreetsAndTheirCrossingsPassesNoSeamBetweenVolumes) {
  struct Leg {
    const char* name;
    Vec3 from;
    float yaw;
  };
  // North up the start street past two crossings and the stunt park; east along the street at
  // z 20 over three crossings, through a boost zone; south down the west street to the dead end.
  const Leg legs[] = {{"start street", {0, 0.9f, -11}, 0},
                      {"cross street z 20", {-110, 0.9f, 20}, 90},
                      {"south road", {-120, 0.9f, -45}, 180}};
  for (const Leg& leg : legs) {
    SCOPED_TRACE(leg.name);
    ASSERT_NO_FATAL_FAILURE(loadRide(leg.from, leg.yaw));
    frames(30);
    ride(45, 12);
    EXPECT_GT((bike->transform().position() - leg.from).magnitude(), 110) << "rode on";
    EXPECT_EQ(watch->takeOffs, 0);
    EXPECT_TRUE(watch->seams.empty()) << watch->seams.size() << " seams";
    EXPECT_FALSE(watch->inside.empty());
  }
}

TEST_F(CityRideTest, AJumpOverTheCanalTakesOffAtTheLipAndLandsOnTheFarSide) {
  // Up the start street towards the middle-sized jump at 100 km/h.
  ASSERT_NO_FATAL_FAILURE(loadRide({0, 0.9f, 100}, 0));
  frames(30);
  bike->getComponent<engine::RigidBody>()->setVelocity({0, 0, 100 / 3.6f});
  ride(100, 5);
  EXPECT_EQ(watch->takeOffs, 1);
  // The lip stands just short of the canal's edge, where the bike leaves the ground's volume once
  // its tail is over the water: its origin is then a little over a metre beyond the edge.
  EXPECT_GT(watch->takeOff.z, kCanalSouth + 1);
  EXPECT_LT(watch->takeOff.z, kCanalSouth + 3);
  EXPECT_GT(watch->landing.z, kCanalNorth);
  // No seam on the way: none up the ramp, whose landing would hide the jump display 2 s later,
  // soon after the real landing, and none after the landing to overwrite its value.
  EXPECT_TRUE(watch->seams.empty()) << watch->seams.size() << " seams";
  EXPECT_FALSE(watch->inside.empty());
  EXPECT_GT(bike->transform().position().z, kCanalNorth + 20) << "rode on";
  EXPECT_GT(bike->transform().up().y, 0.8f) << "on its wheels";
}

// Each bike, put at the repair pose as the repair point puts it, stands there on both wheels:
// it neither sinks into the forecourt nor drops onto it from high up.
class RepairForecourtTest : public testing_support::GameFixture, public testing::WithParamInterface<const char*> {
 protected:
  RepairForecourtTest() {
    useShippedPrefabs({"city", GetParam()});
    useShippedTextures();
  }
};

TEST_P(RepairForecourtTest, TheBikePutAtThePoseStandsOnItsWheels) {
  loadSceneJson(std::string(R"({"objects": [{"prefab": "city", "name": "City"},
      {"name": "gameScenario", "components": [{"type": "controlHub"}]}, {"name": "Esp"},
      {"prefab": ")") +
                GetParam() + R"(", "name": "Bike", "position": [0, 0.9, -11],
       "set": {"BikeController.EspText": "/Esp"}}]})");
  engine::Object* bike = obj("/Bike");
  ASSERT_NE(bike, nullptr);
  frames(2);
  bike->transform().setPositionAndRotation(kRepairPose, kRepairTurn);
  auto* body = bike->getComponent<engine::RigidBody>();
  body->setVelocity({});
  body->setAngularVelocity({});
  float lowest = kRepairPose.y, highest = kRepairPose.y;
  for (int i = 0; i < 180; ++i) {
    frames(1);
    lowest = std::min(lowest, bike->transform().position().y);
    highest = std::max(highest, bike->transform().position().y);
  }
  auto* ctl = bike->getComponent<game::BikeController>();
  EXPECT_TRUE(ctl->coll_frontWheel->isGrounded());
  EXPECT_TRUE(ctl->coll_rearWheel->isGrounded());
  // The bikes' origins stand 0.68 to 0.74 m above the ground, so each settles within a few
  // centimetres of the pose, swinging a little further on its springs on the way.
  EXPECT_NEAR(bike->transform().position().y, kRepairPose.y, 0.04f);
  EXPECT_GT(lowest, kRepairPose.y - 0.1f);
  EXPECT_LT(highest, kRepairPose.y + 0.1f);
  EXPECT_GT(bike->transform().up().y, 0.999f);
  EXPECT_LT((bike->transform().position() - kRepairPose).magnitude(), 0.1f);
}

INSTANTIATE_TEST_SUITE_P(SevenBikes, RepairForecourtTest,
                         testing::Values("bike_naked", "bike_tourer", "bike_dirt", "bike_cruiser", "bike_cafe",
                                         "bike_supermoto", "bike_sport"));

}  // namespace
