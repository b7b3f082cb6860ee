#pragma once
// The city package's traffic car: drives its car along the road path it is given before its
// start-up, and on along the paths that leave each junction (a random turn among them).
//
// Each physics step it steers toward a point ahead on its path (pure pursuit), holds a cruise
// speed, slows for bends (from the path's curvature) and inside brake zones (their targetSpeed),
// and brakes for what stands ahead: other traffic cars and the player on its path, and anything
// solid a ray from its nose toward that point meets. Where two cars wait for each other, the one
// placed later gives way. It leaves its lane only after it has been blocked for `blockedSeconds`
// by something that does not move: then it backs off for a moment and steers round it.
//
// A car placed where another body stands (the spawner places without looking) starts without
// collisions against bodies and waits, braked, until its place is clear of every solid body and
// of every waiting car placed before it; then it becomes solid and drives. A car that has tipped
// over puts itself back on its wheels where it lies.

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/physics/rigid_body.h"

namespace sdk::city {

class SAICBrakeZone;
class SAICSmartAICar;
class WaypointContainer;

class TrafficCar : public engine::Component {
 public:
  enum class Mode { Waiting, Driving, Backing, Detour };

  engine::Ref<engine::Object> path;  // the road path's object (with a WaypointContainer)
  float cruiseKmh = 40;
  float lateralAcceleration = 3;  // m/s²: how hard it takes bends
  float deceleration = 4;         // m/s²: the braking it plans with
  float gap = 2.5f;               // metres kept to what stands ahead
  float blockedSeconds = 10;
  float backOffSeconds = 2;
  float detourOffset = 3;   // metres to the side when it steers round
  float detourLength = 14;  // metres of path it keeps to the side

  static void describe(engine::TypeBuilder<TrafficCar>& t);
  void onStart() override;
  void onEnable() override;
  void onDisable() override;
  void onPhysicsStep() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;

  Mode mode() const { return mode_; }
  std::string modeName() const;
  bool solid() const;
  float targetKmh() const { return targetSpeed_ * 3.6f; }
  // Free road ahead on the path, metres (from the nose, less the gap); large when nothing is near.
  float clearAhead() const { return clearAhead_; }
  float blockedFor() const { return blocked_; }
  float stillFor() const { return still_; }
  // The road path the car is on now (changes at each junction).
  engine::Object* currentPath() const;
  uint64_t serial() const { return serial_; }
  // The traffic car it waits for now, if that is what holds it.
  engine::Object* waitingFor() const;
  // What it brakes for now: "a car", "the player", "a junction", an obstacle's path, or nothing.
  const std::string& heldBy() const { return heldBy_; }
  float halfWidth() const { return halfWidth_; }
  float halfLength() const { return halfLength_; }

 private:
  struct Point {
    engine::Vec3 p;
    float s;            // arc length from the first point kept
    int crossing = -1;  // a point of the curve across a junction: its index in crossings_
  };
  // One crossing of a junction on the path: where, which way in and out, where it ends.
  struct Crossing {
    engine::Vec3 centre, in, out, exit;
    float from = 0, to = 0;  // arc lengths of its first and last points
  };
  // May the car go into the crossing now: no other car is on a crossing of that junction that
  // cuts across it, and the lane beyond has room.
  bool mayEnter(const Crossing& c) const;
  void releaseClaim();
  // Takes another of the paths out of the junction whose crossing starts at that point.
  void repick(size_t firstCrossingPoint);
  void loadPath();
  void appendContainer(WaypointContainer& c, bool withConnector);
  void extendPath();
  engine::Vec3 pointAt(float s) const;
  void advance(engine::Vec3 at);
  float curveLimit(float speed) const;
  float obstacleDistance(engine::Vec3 at, engine::Vec3 forward, engine::Vec3 aim, float offset);
  void waitForPlace();
  bool waitsOn(const TrafficCar& other) const;
  void rightIfTipped();

  SAICSmartAICar* car_ = nullptr;
  engine::RigidBody* body_ = nullptr;
  std::vector<Point> points_;
  std::vector<Crossing> crossings_;
  int claim_ = -1;                                        // the crossing it holds (index in crossings_), -1 none
  size_t segment_ = 0;                                    // index of the point the car last passed
  float along_ = 0;                                       // the car's arc length on the path
  engine::Ref<WaypointContainer> last_;                   // the container whose waypoints end the path now
  std::vector<engine::Ref<engine::Object>> containerAt_;  // per point: which path it belongs to
  std::vector<engine::Ref<SAICBrakeZone>> zones_;
  engine::Ref<engine::Object> player_;
  float playerSearch_ = 0;
  Mode mode_ = Mode::Driving;
  float targetSpeed_ = 0;  // m/s
  float clearAhead_ = 1e6f;
  float blocked_ = 0, still_ = 0, modeTime_ = 0, placeCheck_ = 0, tipped_ = 0;
  float detourUntil_ = 0;
  float detourSide_ = -1;
  const TrafficCar* yieldingTo_ = nullptr;
  float blockerSpeed_ = 0;
  bool blockerStays_ = false;
  float gateWait_ = 0;
  std::string heldBy_;
  float halfWidth_ = 0.9f, front_ = 2.2f, back_ = 2.2f, halfLength_ = 2.2f;
  uint64_t serial_ = 0;
  bool started_ = false;
};

}  // namespace sdk::city
