#pragma once
// The city package's traffic car: drives its car along the road path it is given before its
// start-up, and on along the paths that leave each junction (a random turn among them).
//
// Every physics step it steers toward a point ahead on its path (pure pursuit) and works the
// throttle and brakes toward its target speed. Every second step it decides that speed: the
// cruise speed, the bends ahead (from the path's curvature) and the brake zones on its path (their
// targetSpeed, braking in time), and what stands ahead: other traffic cars and the player on its
// path, the loose bodies lying low on it (a rag doll, the fallen bike: the network's list, no ray
// cast), and anything solid a ray from its nose toward its steering point meets (cast every eighth
// step; what stands still does not need more). It goes into a junction only when no car holds a
// movement there that crosses its own and the lane beyond has room for it, so that nobody stops
// inside; held at the line for long, it takes another way out.
//
// It leaves its lane only after it has been held for `blockedSeconds` by something that does not
// move (an obstacle, the player standing, a car that has stood far longer than any queue, or
// anything it pushes against without getting on): then it backs off for a moment and steers round
// it, on the side that is free.
//
// A car placed where another body stands (the spawner places without looking) starts without
// collisions against bodies and waits, braked, until its place is clear of every solid body and
// of every waiting car placed before it; then it becomes solid and drives. A car that has tipped
// over puts itself back on its wheels where it lies; one stuck off its lane goes back onto it.

#include <limits>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/physics/rigid_body.h"

namespace sdk::city {

class SAICSmartAICar;
class TrafficNetwork;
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
  // Held this long, whatever holds it, the car passes through the bodies in its way (as a car
  // placed on an occupied spot waits in them), and is solid again once it is clear of them.
  float passThroughSeconds = 20;
  // Standing this long, and meaning to move with nothing it sees holding it (wedged on a corner
  // after steering round something), it goes back onto its lane; longer than passThroughSeconds,
  // so that a car passing through what held it has its chance first.
  float stuckSeconds = 25;

  static void describe(engine::TypeBuilder<TrafficCar>& t);
  void onStart() override;
  void onEnable() override;
  void onDisable() override;
  void onPhysicsStep() override;

  Mode mode() const { return mode_; }
  std::string modeName() const;
  bool solid() const;
  // Passing through the bodies in its way after it was held for passThroughSeconds.
  bool passing() const { return passing_; }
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
  static constexpr float kNoLimit = std::numeric_limits<float>::infinity();
  struct Point {
    engine::Vec3 p;
    float s;                 // arc length from the first point kept
    int crossing = -1;       // a point of the curve across a junction: its index in crossings_
    float zone = kNoLimit;   // the brake zones' speed here, m/s
    float limit = kNoLimit;  // the speed to pass here at: zone and bend, m/s
    bool limitKnown = false;
    engine::Ref<engine::Object> container;  // the road path it belongs to
  };
  // One crossing of a junction on the path: where, which way in and out, where it ends.
  struct Crossing {
    engine::Vec3 centre, in, exit;
    std::vector<engine::Vec3> curve;  // from the lane's end to the next lane's start
    float from = 0, to = 0;           // arc lengths of its first and last points
  };
  // What stands ahead on the path, as the last decision found it.
  struct Blocker {
    float distance = 1e6f;  // from the nose, less the gap
    const TrafficCar* car = nullptr;
    bool stays = false;  // does not move and will not soon
    float speed = 0;     // how fast it goes away, m/s
    std::string what;
  };

  void loadPath();
  void appendContainer(WaypointContainer& c, bool withConnector);
  void extendPath();
  void updateLimits();
  // Takes another of the paths out of the junction whose crossing starts at that point.
  void repick(size_t firstCrossingPoint);
  engine::Vec3 pointAt(float s) const;
  void advance(engine::Vec3 at);
  float limitAhead(float speed) const;
  // Where `q` meets the path ahead within `reach` across it: arc length past the car's own.
  bool onPath(engine::Vec3 q, float reach, float offset, float range, float& along) const;
  // The nearest of what stands on the path ahead (shifted `offset` to the right); with the nose
  // ray's last hit when asked.
  Blocker lookAhead(float offset, bool withProbe);
  void probe(engine::Vec3 aim);
  void decide();
  // Junctions: claims the next crossing when it may, or stops the car at its line.
  void gate(float speed);
  // Whether the car's place is clear: no solid body touches it, no waiting car placed before it
  // does, and no solid car comes up close behind it.
  bool placeIsClear() const;
  void waitForPlace();
  void passThrough();
  bool waitsOn(const TrafficCar& other) const;
  void rightIfTipped();
  // Back onto its lane where it left it, to wait there for its place like a car just placed.
  void replaceOnPath();
  void startDetour();

  TrafficNetwork* network_ = nullptr;
  SAICSmartAICar* car_ = nullptr;
  engine::RigidBody* body_ = nullptr;
  std::vector<Point> points_;
  std::vector<Crossing> crossings_;
  int claim_ = -1;                       // the crossing it holds (index in crossings_), -1 none
  size_t segment_ = 0;                   // index of the point the car last passed
  float along_ = 0;                      // the car's arc length on the path
  engine::Ref<WaypointContainer> last_;  // the container whose waypoints end the path now
  Mode mode_ = Mode::Driving;

  // The pose of this step, read once.
  engine::Vec3 at_, forward_{0, 0, 1};
  engine::Quat rotation_;
  float speed_ = 0;

  float wanted_ = 0;       // m/s: cruise, zones and bends
  float targetSpeed_ = 0;  // m/s
  float clearAhead_ = 1e6f;
  Blocker blocker_;
  // The nose ray's last hit, kept between casts: where it stands and what it is.
  bool probeHit_ = false;
  bool probeBody_ = false;  // what it met moves with a rigid body
  engine::Vec3 probePoint_;
  float probeSpeed_ = 0;
  std::string probeWhat_;
  int tick_ = 0;

  float blocked_ = 0, still_ = 0, modeTime_ = 0, placeCheck_ = 0, tipped_ = 0, pushing_ = 0;
  float detourUntil_ = 0;
  float detourSide_ = -1;
  float gateWait_ = 0;
  int failedDetours_ = 0;
  std::string heldBy_;
  float halfWidth_ = 0.9f, front_ = 2.2f, back_ = 2.2f, halfLength_ = 2.2f;
  uint64_t serial_ = 0;
  bool started_ = false;
  bool passing_ = false;
};

}  // namespace sdk::city
