#pragma once
// Rides the active bike like a player, through the ride's virtual buttons: "race" to hold a
// speed, "left" and "right" tapped to follow a route of waypoints, the brakes ("backward" is both
// while moving, "FrontBrake" the front one) to slow down for a corner and to stop at the end of
// the route, "Reset" when the bike lies on its side. Off until `engaged` is set (the headless
// demo turns it on).
//
// Without waypoints the route is the street straight ahead of where the bike stands at the moment
// the autopilot takes over, `straightLength` metres long.

#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace game {

class BikeController;

class Autopilot : public engine::Component {
 public:
  bool engaged = false;
  std::vector<engine::Vec3> waypoints;  // world positions; only x and z count
  bool loop = false;                    // back to the first waypoint after the last
  float straightLength = 150;           // metres, when there are no waypoints
  float cruiseKmh = 45;
  float cornerKmh = 22;
  float arriveRadius = 7;     // metres: a waypoint counts as reached this close
  float deceleration = 4.5f;  // m/s², what the braking points assume
  // Steering taps: the share of frames a button is held grows with the heading error and is
  // full at `fullSteerDegrees`; below `deadbandDegrees` the bars stay straight.
  float deadbandDegrees = 2;
  float fullSteerDegrees = 25;
  int target = 0;         // the waypoint ridden to
  bool finished = false;  // stopped at the end of the route

  static void describe(engine::TypeBuilder<Autopilot>& t) {
    t.field("engaged", &Autopilot::engaged)
        .field("waypoints", &Autopilot::waypoints)
        .field("loop", &Autopilot::loop)
        .field("straightLength", &Autopilot::straightLength)
        .field("cruiseKmh", &Autopilot::cruiseKmh)
        .field("cornerKmh", &Autopilot::cornerKmh)
        .field("arriveRadius", &Autopilot::arriveRadius)
        .field("deceleration", &Autopilot::deceleration)
        .field("deadbandDegrees", &Autopilot::deadbandDegrees)
        .field("fullSteerDegrees", &Autopilot::fullSteerDegrees)
        .field("target", &Autopilot::target)
        .field("finished", &Autopilot::finished);
  }
  void onFrame() override;
  void onDisable() override;

 private:
  // Holds or releases a virtual button, sending only the changes.
  void hold(const std::string& button, bool down);
  void releaseAll();
  // Speed (km/h) wanted now: cruise, less before and through a corner, nothing at the end.
  float wantedSpeed(engine::Vec3 at, float kmh, float headingError) const;

  engine::Ref<BikeController> bike_;
  std::vector<engine::Vec3> route_;
  std::vector<std::string> held_;
  int tick_ = 0;
  float fallenFor_ = 0;
  bool wasEngaged_ = false;
};

}  // namespace game
