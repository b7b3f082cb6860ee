// The traffic spawner: the radius, the second car on long stretches, the removal pass and its
// shared count across passes, the start-up's fresh container, the road-marking sets and broken
// configurations. The car models here are plain objects, so that only the spawner acts.

#include "game/traffic/traffic_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "sdk/city/traffic_car.h"

namespace {

using engine::Vec3;

// Each test writes a small scene as JSON text, loads it and checks which cars the spawner has put
// under "CarContainer". Loading is enough to run the first pass, so most checks follow it with no
// frame in between. PathSpec holds a path's two waypoints, spawnerScene turns a list of them into
// the scene, and the fixture reads the living cars back. The spawner's removal count is static, so
// it outlives a pass, and tests that compare it must know its value beforehand.
struct PathSpec {
  Vec3 first;
  Vec3 second;
};

// std::to_string writes six decimals, which keeps the near misses apart: 100.01f becomes
// 100.010002 and still lies beyond a radius of 100.
std::string vec(Vec3 v) {
  return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}

// Road paths under "Paths", two plain car models under "Models" (or the ones given), and the
// spawner on "Player" at the origin.
std::string spawnerScene(const std::vector<PathSpec>& paths, bool intense = false,
                         const std::string& cars = R"(["Models/CarA", "Models/CarB"])",
                         const std::string& extraObjects = "") {
  std::string s = R"({"objects": [{"name": "Paths", "children": [)";
  for (size_t i = 0; i < paths.size(); ++i) {
    s += std::string(i ? "," : "") + R"({"name": "P)" + std::to_string(i) +
         R"(", "components": [{"type": "WaypointContainer"}], "children": [{"name": "W0", "position": )" +
         vec(paths[i].first) + R"(}, {"name": "W1", "position": )" + vec(paths[i].second) + "}]}";
  }
  // extraObjects is pasted straight after the closing brace of "Models", so a caller's text must
  // open with its own comma. The comma before "Player" is supplied here.
  s += R"(]},
    {"name": "Models", "children": [
      {"name": "CarA", "template": true, "children": [{"name": "MarkA"}]},
      {"name": "CarB", "template": true, "children": [{"name": "MarkB"}]}]})" +
       extraObjects + R"(,
    {"name": "Player", "tag": "Player", "components": [{"type": "TrafficSystem", "IaCars": )" +
       cars + R"(, "intenseTraffic": )" + (intense ? "true" : "false") + R"(, "spawnDistanceFromPlayer": 100}]}]})";
  return s;
}

class TrafficSystemTest : public testing_support::GameFixture {
 protected:
  // Looked up by name on each call, so a test that loads several scenes gets the current container
  // and not a pointer from an earlier one.
  engine::Object* container() { return eng().find("CarContainer"); }
  // A car due for removal still counts until its frame ends. A missing container also gives an
  // empty list, so a test that cares about the difference has to check container() as well.
  std::vector<engine::Object*> cars() {
    std::vector<engine::Object*> out;
    if (engine::Object* c = container())
      for (engine::Object* o : c->children())
        if (!o->destroyed()) out.push_back(o);
    return out;
  }
  game::TrafficSystem& spawner() { return *obj("Player")->getComponent<game::TrafficSystem>(); }
};

TEST_F(TrafficSystemTest, APathStartingExactlyOnTheRadiusGetsACarAndOneJustBeyondItNone) {
  // The first waypoints lie 100, 100.01 and 30 from the spawner, so the first and third paths get
  // a car. The distance is straight-line, so the path at z -30 counts as near.
  loadSceneJson(spawnerScene({{{100, 0, 0}, {110, 0, 0}}, {{0, 0, 100.01f}, {0, 0, 110}}, {{0, 0, -30}, {0, 0, -20}}}));
  ASSERT_EQ(cars().size(), 2u);
  EXPECT_TRUE(logged("2 vehicles were instantiated"));
  std::vector<float> xs;
  for (engine::Object* c : cars()) xs.push_back(c->transform().position().x);
  // Either order passes, as the test is about which paths get a car and not about the order of the
  // container's children.
  EXPECT_TRUE((xs == std::vector<float>{100, 0}) || (xs == std::vector<float>{0, 100}));
}

TEST_F(TrafficSystemTest, ACarExactlyOnTheRadiusIsRemovedAtTheEndOfTheFrame) {
  loadSceneJson(spawnerScene({{{0, 0, 10}, {0, 0, 20}}, {{0, 0, -10}, {0, 0, -20}}}));
  ASSERT_EQ(cars().size(), 2u);
  engine::Object* far = cars()[0];
  // Exactly 100 is removed while 99.99 stays. The radius itself therefore counts both as near
  // enough to place a car and as far enough to remove one.
  far->transform().setPosition({0, 0, 100});
  cars()[1]->transform().setPosition({0, 0, 99.99f});
  // The count is static and may hold a value from earlier passes; without this reset the check for
  // 1 below would depend on them.
  game::TrafficSystem::count = 0;
  EXPECT_EQ(spawner().DestroyDistantCars(container()->transform()), 1);
  EXPECT_EQ(game::TrafficSystem::count, 1);
  EXPECT_FALSE(far->destroyed()) << "removed at once, not at the frame's end";
  frames(1);
  ASSERT_EQ(cars().size(), 1u);
  EXPECT_EQ(cars()[0]->transform().position().z, 99.99f);
}

TEST_F(TrafficSystemTest, IntenseTrafficPutsASecondCarFortyPercentAlongAFirstStretchLongerThanFifty) {
  struct Case {
    float length;
    size_t cars;
  };
  // The limit is strict: a stretch of 50 gets one car and 50.1 gets two, the second at 0.4 * 50.1
  // = 20.04 along it.
  for (const Case c : {Case{50, 1}, Case{50.1f, 2}}) {
    SCOPED_TRACE(c.length);
    loadSceneJson(spawnerScene({{{0, 0, 0}, {0, 0, c.length}}}, true));
    ASSERT_EQ(cars().size(), c.cars);
    if (c.cars == 2) {
      EXPECT_FLOAT_EQ(cars()[0]->transform().position().z, 0);
      EXPECT_NEAR(cars()[1]->transform().position().z, 0.4f * 50.1f, 1e-4f);
    }
  }
}

TEST_F(TrafficSystemTest, IntenseTrafficGivesAPathOutsideTheRadiusNoSecondCar) {
  // The stretch is 80 long, so a second car would stand at 120 - 0.4 * 80 = 88, inside the radius.
  // It still must not appear, because the first waypoint's distance decides for both cars.
  loadSceneJson(spawnerScene({{{0, 0, 120}, {0, 0, 40}}}, true));
  EXPECT_TRUE(cars().empty());
  EXPECT_TRUE(logged("0 vehicles were instantiated"));
}

TEST_F(TrafficSystemTest, RemovalsCountAcrossPassesUntilMoreThanHalfTheContainerHasGone) {
  std::vector<PathSpec> paths;
  // The farthest start, (45, 0, 10), is about 46 from the spawner, so all ten paths lie within the
  // radius.
  for (int i = 0; i < 10; ++i)
    paths.push_back({{static_cast<float>(i) * 5, 0, 10}, {static_cast<float>(i) * 5, 0, 20}});
  loadSceneJson(spawnerScene(paths));
  ASSERT_EQ(cars().size(), 10u);
  EXPECT_FALSE(logged("returning")) << "the first pass builds a new container";
  // Moves the first n cars that are still near. The z test skips those already sent away.
  auto sendAway = [&](int n) {
    for (engine::Object* c : cars())
      if (n > 0 && c->transform().position().z < 1000) {
        c->transform().setPosition({0, 0, 5000});
        --n;
      }
  };

  // Three of ten beyond the radius: 3 <= 10 / 2, so the pass only removes them.
  sendAway(3);
  // The extra 0.05 s puts the checks just after a pass, here and after the next five seconds,
  // instead of on the very frame where it falls due.
  runSeconds(5.05f);
  EXPECT_EQ(logCount("returning"), 1u);
  EXPECT_EQ(game::TrafficSystem::count, 3);
  EXPECT_EQ(cars().size(), 7u);
  EXPECT_EQ(logCount("10 vehicles were instantiated"), 1u);

  // Five seconds later two more of the seven: 5 > 7 / 2, so a new batch comes and the count resets.
  sendAway(2);
  // Two removals alone would not exceed half of seven; only the three carried over from the last
  // pass tip it.
  runSeconds(5);
  EXPECT_EQ(logCount("returning"), 1u);
  EXPECT_EQ(game::TrafficSystem::count, 0);
  EXPECT_EQ(logCount("10 vehicles were instantiated"), 2u);
  // The new batch joins the survivors and does not replace them: 10 - 3 - 2 = 5 left, plus 10 new.
  EXPECT_EQ(cars().size(), 15u);
}

TEST_F(TrafficSystemTest, StartUpReplacesAnExistingContainerAtOnceSoTheFirstPassNeverReturns) {
  loadSceneJson(spawnerScene({{{0, 0, 10}, {0, 0, 20}}}, false, R"(["Models/CarA"])",
                             R"(, {"name": "CarContainer", "children": [
                                   {"name": "Old1", "position": [0, 0, 500]}, {"name": "Old2", "position": [0, 0, 600]}]})"));
  EXPECT_FALSE(logged("returning"));
  EXPECT_TRUE(logged("1 vehicles were instantiated"));
  // Checked before the test runs any frame: an old container merely marked for removal at the
  // frame's end would still be found beside the new one.
  EXPECT_EQ(eng().findAll("CarContainer").size(), 1u);
  EXPECT_EQ(cars().size(), 1u);
  EXPECT_EQ(eng().find("Old1"), nullptr);
  // The spawner's own reference must point at the new container, not at the one it replaced.
  EXPECT_EQ(spawner().CarContainer.object(), container());
}

TEST_F(TrafficSystemTest, WithOneModelEveryCarIsACopyOfIt) {
  std::vector<PathSpec> paths;
  for (int i = 0; i < 12; ++i) paths.push_back({{static_cast<float>(i), 0, 10}, {static_cast<float>(i), 0, 20}});
  // CarA stays in the scene but not in the list, so a MarkA child on any of the twelve cars would
  // show a model picked from outside IaCars.
  loadSceneJson(spawnerScene(paths, false, R"(["Models/CarB"])"));
  ASSERT_EQ(cars().size(), 12u);
  for (engine::Object* c : cars()) {
    EXPECT_NE(c->findChild("MarkB"), nullptr);
    EXPECT_EQ(c->findChild("MarkA"), nullptr);
    EXPECT_EQ(c->parent(), container());
  }
}

TEST_F(TrafficSystemTest, EachCarIsPlacedOnItsPathsFirstWaypointFacingItsWayAndGivenThatPathBeforeItStarts) {
  // Written out by hand because spawnerScene gives its waypoints no rotation and its models no
  // TrafficCar. The radius is left at the component's default.
  loadSceneJson(R"({"objects": [
    {"name": "Paths", "children": [{"name": "P0", "components": [{"type": "WaypointContainer"}], "children": [
      {"name": "W0", "position": [3, 0.06, 4], "rotation": [0, 90, 0]}, {"name": "W1", "position": [20, 0.06, 4]}]}]},
    {"name": "Models", "children": [{"name": "Car", "template": true, "components": [{"type": "TrafficCar"}]}]},
    {"name": "Player", "components": [{"type": "TrafficSystem", "IaCars": ["Models/Car"]}]}]})");
  ASSERT_EQ(cars().size(), 1u);
  engine::Object* car = cars()[0];
  EXPECT_EQ(car->getComponent<sdk::city::TrafficCar>()->path.get(), obj("Paths/P0"));
  // The path is already set while the car has not started, so the car's start-up can rely on it.
  EXPECT_FALSE(car->getComponent<sdk::city::TrafficCar>()->stateInternal().started);
  const Vec3 p = car->transform().position();
  EXPECT_NEAR((p - Vec3{3, 0.06f, 4}).magnitude(), 0, 1e-5f);
  // W0 is turned 90 degrees and W1 lies along +x from it, so the waypoint's rotation and the
  // direction of travel agree here.
  EXPECT_NEAR(car->transform().eulerAngles().y, 90, 1e-3f);
}

TEST_F(TrafficSystemTest, TheMarkingSetsChangeOnlyWhenBothMarkingsAreThere) {
  struct Case {
    const char* name;
    bool withShown, withHidden;
    bool roadMark, roadMarkRev;  // afterwards
  };
  // Only the first row hides the reverse marking; in the other two the marking that exists stays
  // shown. The false given for an absent marking is never compared, since its lookup below finds
  // nothing.
  const Case cases[] = {{"both", true, true, true, false},
                        {"no RoadMark", false, true, false, true},
                        {"no RoadMarkRev", true, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "Road-Mark" holds "RoadMark" only when asked; the reverse set always starts shown.
    const std::string marks = std::string(R"(, {"name": "Road-Mark", "children": [)") +
                              (c.withShown ? R"({"name": "RoadMark"})" : R"({"name": "Other"})") + R"(]},
        {"name": "Road-Mark-Rev", "children": [)" +
                              (c.withHidden ? R"({"name": "RoadMarkRev"})" : R"({"name": "Other2"})") + "]}";
    loadSceneJson(spawnerScene({{{0, 0, 10}, {0, 0, 20}}}, false, R"(["Models/CarA"])", marks));
    if (engine::Object* o = eng().activeScene()->find("Road-Mark/RoadMark")) {
      EXPECT_EQ(o->activeSelf(), c.roadMark);
    }
    if (engine::Object* o = eng().activeScene()->find("Road-Mark-Rev/RoadMarkRev")) {
      EXPECT_EQ(o->activeSelf(), c.roadMarkRev);
    }
  }
}

TEST_F(TrafficSystemTest, BrokenConfigurationsStopThePassWithAnErrorAndKeepWhatWasPlaced) {
  // No model at all: nothing placed, an error line, and the ride goes on.
  loadSceneJson(spawnerScene({{{0, 0, 10}, {0, 0, 20}}}, false, "[]"));
  EXPECT_TRUE(cars().empty());
  EXPECT_NE(logText().find("IaCars holds no car model"), std::string::npos);
  EXPECT_NE(container(), nullptr);
  frames(2);

  // A path without waypoints after one that has them: the first keeps its car.
  loadSceneJson(R"({"objects": [
    {"name": "Paths", "children": [
      {"name": "P0", "components": [{"type": "WaypointContainer"}], "children": [{"name": "W0", "position": [0, 0, 5]}]},
      {"name": "P1", "components": [{"type": "WaypointContainer"}]}]},
    {"name": "Models", "children": [{"name": "Car", "template": true}]},
    {"name": "Player", "components": [{"type": "TrafficSystem", "IaCars": ["Models/Car"]}]}]})");
  // One waypoint is enough for a car when intense traffic is off.
  EXPECT_EQ(cars().size(), 1u);
  EXPECT_NE(logText().find("has no waypoint 0"), std::string::npos);
  // The error ends the pass before its summary line, so the car that was placed is never reported.
  EXPECT_FALSE(logged("1 vehicles were instantiated"));

  // A marking set without its child.
  loadSceneJson(spawnerScene({{{0, 0, 10}, {0, 0, 20}}}, false, R"(["Models/CarA"])",
                             R"(, {"name": "RoadMark"}, {"name": "RoadMarkRev"}, {"name": "Road-Mark"})"));
  // Both markings exist, at the top level, so the change goes ahead. It then looks for RoadMark
  // under "Road-Mark", which has no children, and reports that.
  EXPECT_NE(logText().find("has no child named RoadMark"), std::string::npos);
  frames(2);
}

}  // namespace
