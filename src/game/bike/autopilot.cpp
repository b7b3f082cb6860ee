#include "game/bike/autopilot.h"

#include <algorithm>
#include <cmath>

#include "game/bike/bike_controller.h"

namespace game {

namespace {

constexpr int kTapPeriod = 8;  // frames of one steering tap cycle

float flatDistance(engine::Vec3 a, engine::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The turn from heading `from` to heading `to` (world yaw, degrees), in -180 … 180.
float turnBetween(float from, float to) {
  float d = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
  return d == -180.0f ? 180.0f : d;
}

float yawTowards(engine::Vec3 from, engine::Vec3 to) {
  return std::atan2(to.x - from.x, to.z - from.z) * engine::kRad2Deg;
}

}  // namespace

void Autopilot::hold(const std::string& button, bool down) {
  const auto it = std::find(held_.begin(), held_.end(), button);
  if (down == (it != held_.end())) return;
  engine().input().queueButton(button, down);
  if (down) held_.push_back(button);
  else held_.erase(it);
}

void Autopilot::releaseAll() {
  for (const std::string& b : held_) engine().input().queueButton(b, false);
  held_.clear();
}

void Autopilot::onDisable() {
  releaseAll();
  wasEngaged_ = false;
}

float Autopilot::wantedSpeed(engine::Vec3 at, float kmh, float headingError) const {
  if (finished || route_.empty()) return 0;
  // Still swinging round the last corner.
  if (std::fabs(headingError) > 25) return cornerKmh;
  const bool last = !loop && target + 1 >= static_cast<int>(route_.size());
  const float v = kmh / 3.6f;
  const float toTarget = flatDistance(at, route_[static_cast<size_t>(target)]);
  float slowTo = cruiseKmh;
  if (last) {
    slowTo = 0;
  } else {
    const size_t n = route_.size();
    const engine::Vec3 a = route_[static_cast<size_t>(target)];
    const engine::Vec3 b = route_[(static_cast<size_t>(target) + 1) % n];
    const float corner = std::fabs(turnBetween(yawTowards(at, a), yawTowards(a, b)));
    if (corner > 20) slowTo = cornerKmh;
  }
  // Brake in time to be at `slowTo` on reaching the waypoint.
  const float vTo = slowTo / 3.6f;
  const float brakingDistance = (v * v - vTo * vTo) / (2 * deceleration) + v * 0.5f;
  return toTarget <= brakingDistance + arriveRadius ? slowTo : cruiseKmh;
}

void Autopilot::onFrame() {
  if (!engaged) {
    if (wasEngaged_) releaseAll();
    wasEngaged_ = false;
    return;
  }
  if (!wasEngaged_ || !bike_) {
    // Takes over the bike the ride switched on.
    engine::Object* player = engine().findWithTag("Player");
    bike_ = player ? player->getComponent<BikeController>() : nullptr;
    if (!bike_) {
      engine().log().info("Autopilot on " + object().path() + ": no active bike tagged \"Player\"");
      engaged = false;
      return;
    }
    route_ = waypoints;
    const engine::Transform& t = bike_->transform();
    if (route_.empty()) route_.push_back(t.position() + t.forward() * straightLength);
    target = std::clamp(target, 0, static_cast<int>(route_.size()) - 1);
    finished = false;
    wasEngaged_ = true;
  }
  const engine::Transform& t = bike_->transform();
  const engine::Vec3 at = t.position();
  const float kmh = bike_->bikeSpeed;
  ++tick_;

  // On its side for a second: back on the wheels.
  const float lean = std::fabs(turnBetween(0, t.localEulerAngles().z));
  fallenFor_ = lean > 70 ? fallenFor_ + engine().time().frameTime() : 0;
  if (fallenFor_ > 1) {
    hold("Reset", true);
    fallenFor_ = 0;
    return;
  }
  hold("Reset", false);

  // The next waypoint once this one is reached.
  const int count = static_cast<int>(route_.size());
  if (!finished && flatDistance(at, route_[static_cast<size_t>(target)]) < arriveRadius) {
    if (target + 1 < count) ++target;
    else if (loop) target = 0;
    else finished = true;
  }

  // Steering: taps whose length grows with the heading error.
  float error = 0;
  if (!finished) error = turnBetween(t.eulerAngles().y, yawTowards(at, route_[static_cast<size_t>(target)]));
  const float share =
      std::clamp((std::fabs(error) - deadbandDegrees) / (fullSteerDegrees - deadbandDegrees), 0.0f, 1.0f);
  const bool steer = share > 0 && static_cast<float>(tick_ % kTapPeriod) < share * kTapPeriod;
  hold("right", steer && error > 0);
  hold("left", steer && error < 0);

  // Speed: throttle below the wanted speed, brakes well above it: both ("backward" while moving)
  // down to walking pace, then the front one alone, since "backward" at a standstill selects
  // reverse.
  const float want = wantedSpeed(at, kmh, error);
  const bool brake = kmh > want + 4 || (want == 0 && kmh > 0);
  hold("backward", brake && kmh > 6);
  hold("FrontBrake", brake);
  hold("race", !brake && kmh < want - 1);
}

}  // namespace game
