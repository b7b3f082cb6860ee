#include "sdk/city/traffic_car.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "sdk/city/saic_brake_zone.h"
#include "sdk/city/saic_smart_ai_car.h"
#include "sdk/city/waypoint_container.h"

namespace sdk::city {

using engine::Vec3;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kConnectorStep = 1.5f;  // metres between the points of a turn across a junction
constexpr float kPathAhead = 45;        // metres of path kept ahead of the car
constexpr size_t kTrimAfter = 48;       // points passed before the path's tail is dropped
constexpr float kProbeHeight = 0.6f;    // the nose ray's height above the path
constexpr float kPlayerHalfWidth = 0.45f, kPlayerHalfLength = 1.1f;
constexpr float kMovingSpeed = 0.5f;  // m/s: slower than this counts as standing

// Every traffic car that is enabled, for the cars to see one another without a ray cast each.
std::vector<TrafficCar*>& liveCars() {
  static std::vector<TrafficCar*> cars;
  return cars;
}
uint64_t gNextSerial = 0;

// The junction crossings that cars hold, so that only movements that cannot meet share one.
struct Claim {
  const void* car;
  Vec3 centre, in, out;
};
std::vector<Claim>& claims() {
  static std::vector<Claim> list;
  return list;
}
bool straight(Vec3 in, Vec3 out) { return engine::dot(in, out) > 0.9f; }

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }
float flatDistance(Vec3 a, Vec3 b) { return flat(a - b).magnitude(); }

}  // namespace

void TrafficCar::describe(engine::TypeBuilder<TrafficCar>& t) {
  t.field("path", &TrafficCar::path)
      .field("cruiseKmh", &TrafficCar::cruiseKmh)
      .field("lateralAcceleration", &TrafficCar::lateralAcceleration)
      .field("deceleration", &TrafficCar::deceleration)
      .field("gap", &TrafficCar::gap)
      .field("blockedSeconds", &TrafficCar::blockedSeconds)
      .field("backOffSeconds", &TrafficCar::backOffSeconds)
      .field("detourOffset", &TrafficCar::detourOffset)
      .field("detourLength", &TrafficCar::detourLength)
      .property("mode", &TrafficCar::modeName)
      .property("solid", &TrafficCar::solid)
      .property("targetKmh", &TrafficCar::targetKmh)
      .property("clearAhead", &TrafficCar::clearAhead)
      .property("blockedFor", &TrafficCar::blockedFor)
      .property("stillFor", &TrafficCar::stillFor)
      .property("currentPath", &TrafficCar::currentPath)
      .property("waitingFor", &TrafficCar::waitingFor)
      .property("heldBy", &TrafficCar::heldBy);
}

std::string TrafficCar::modeName() const {
  switch (mode_) {
    case Mode::Waiting:
      return "waiting";
    case Mode::Driving:
      return "driving";
    case Mode::Backing:
      return "backing";
    case Mode::Detour:
      return "detour";
  }
  return "driving";
}

engine::Object* TrafficCar::waitingFor() const { return yieldingTo_ ? &yieldingTo_->object() : nullptr; }

bool TrafficCar::solid() const { return body_ && body_->solidToBodies(); }

engine::Object* TrafficCar::currentPath() const {
  return segment_ < containerAt_.size() ? containerAt_[segment_].get() : nullptr;
}

void TrafficCar::onEnable() {
  auto& cars = liveCars();
  if (std::find(cars.begin(), cars.end(), this) == cars.end()) cars.push_back(this);
  // Until it has looked, a car placed on a road path is a ghost to other bodies: the step that
  // follows its placement must not push anything that stands there.
  if (!started_) {
    mode_ = Mode::Waiting;
    if (auto* b = object().getComponent<engine::RigidBody>()) b->setSolidToBodies(false);
  }
}

void TrafficCar::releaseClaim() {
  auto& list = claims();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Claim& c) { return c.car == this; }), list.end());
  claim_ = -1;
}

bool TrafficCar::mayEnter(const Crossing& c) const {
  for (const Claim& other : claims()) {
    if (other.car == this || flatDistance(other.centre, c.centre) > 3) continue;
    const float along = engine::dot(other.in, c.in);
    const bool sameWay = along > 0.9f;
    const bool straightAcross = along < -0.9f && straight(other.in, other.out) && straight(c.in, c.out);
    if (!sameWay && !straightAcross) return false;
  }
  // Not into a junction it could not leave: the lane beyond needs room for the whole car.
  for (const TrafficCar* other : liveCars()) {
    if (other == this || !other->started_ || !other->solid() || &other->engine() != &engine()) continue;
    if (flatDistance(other->transform().position(), c.exit) < halfLength_ + other->halfLength_ + 1 &&
        std::fabs(other->car_ ? other->car_->forwardSpeed() : 0) < 1)
      return false;
  }
  return true;
}

void TrafficCar::onDisable() {
  releaseClaim();
  auto& cars = liveCars();
  cars.erase(std::remove(cars.begin(), cars.end(), this), cars.end());
  // Nobody waits for a car that has gone.
  for (TrafficCar* c : cars)
    if (c->yieldingTo_ == this) c->yieldingTo_ = nullptr;
  yieldingTo_ = nullptr;
}

void TrafficCar::onStart() {
  car_ = object().getComponent<SAICSmartAICar>();
  body_ = object().getComponent<engine::RigidBody>();
  if (!car_ || !body_) {
    engine().log().error("TrafficCar on " + object().path() + " needs a SAICSmartAICar and a rigid body");
    return;
  }
  // The car's size from its solid boxes, in its own axes.
  bool first = true;
  float x1 = 0, z0 = 0, z1 = 0;
  engine::forEachInTree(object(), [&](engine::Object& o) {
    for (auto* box : o.getComponents<engine::BoxCollider>()) {
      if (box->isTrigger) continue;
      const Vec3 c = object().transform().inverseTransformPoint(o.transform().transformPoint(box->center));
      const Vec3 s = engine::scale(box->size, o.transform().lossyScale()) * 0.5f;
      const float bx = std::fabs(c.x) + s.x, bz0 = c.z - s.z, bz1 = c.z + s.z;
      x1 = first ? bx : std::max(x1, bx);
      z0 = first ? bz0 : std::min(z0, bz0);
      z1 = first ? bz1 : std::max(z1, bz1);
      first = false;
    }
  });
  if (!first) {
    halfWidth_ = x1;
    front_ = z1;
    back_ = -z0;
    halfLength_ = (z1 - z0) / 2;
  }
  serial_ = ++gNextSerial;
  loadPath();
  started_ = true;
  mode_ = Mode::Waiting;
  body_->setSolidToBodies(false);
  placeCheck_ = 0;
  waitForPlace();
}

void TrafficCar::loadPath() {
  releaseClaim();
  points_.clear();
  crossings_.clear();
  containerAt_.clear();
  segment_ = 0;
  along_ = 0;
  engine::Object* p = path.get();
  WaypointContainer* c = p ? p->getComponent<WaypointContainer>() : nullptr;
  if (!c) {
    engine().log().error("TrafficCar on " + object().path() + " has no road path");
    return;
  }
  appendContainer(*c, false);
  extendPath();
}

void TrafficCar::appendContainer(WaypointContainer& c, bool withConnector) {
  const int n = c.waypointCount();
  if (n == 0) return;
  auto add = [&](Vec3 p) {
    const float s = points_.empty() ? 0 : points_.back().s + flatDistance(points_.back().p, p);
    if (!points_.empty() && s - points_.back().s < 1e-3f) return;
    points_.push_back({p, s, -1});
    containerAt_.push_back(&c.object());
  };
  if (withConnector && !points_.empty()) {
    // Across the junction: a cubic curve from the lane's end, leaving along it, into the next
    // lane's start along that; its handles make a quarter turn close to a circle.
    const Vec3 a = points_.back().p, b = c.waypointPosition(0);
    Vec3 da = points_.size() >= 2 ? flat(a - points_[points_.size() - 2].p) : flat(b - a);
    Vec3 db = flat(c.waypointRotation(0) * Vec3::forward());
    da = da.sqrMagnitude() > 1e-8f ? da.normalized() : Vec3::forward();
    db = db.sqrMagnitude() > 1e-8f ? db.normalized() : da;
    const float d = flatDistance(a, b), k = 0.39f * d;
    const Vec3 h1 = a + da * k, h2 = b - db * k;
    const int steps = std::max(2, static_cast<int>(std::ceil(d / kConnectorStep)));
    Crossing crossing;
    crossing.centre = last_ && last_->junction.set ? last_->junction.value : (a + b) * 0.5f;
    crossing.in = da;
    crossing.out = db;
    crossing.exit = b;
    crossing.from = points_.back().s;
    const int index = static_cast<int>(crossings_.size());
    crossings_.push_back(crossing);
    for (int i = 1; i < steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps), u = 1 - t;
      add(a * (u * u * u) + h1 * (3 * u * u * t) + h2 * (3 * u * t * t) + b * (t * t * t));
      points_.back().crossing = index;
    }
    crossings_[static_cast<size_t>(index)].to = points_.back().s + flatDistance(points_.back().p, b);
  }
  for (int i = 0; i < n; ++i) add(c.waypointPosition(i));
  last_ = &c;
}

void TrafficCar::repick(size_t firstCrossingPoint) {
  if (firstCrossingPoint == 0 || firstCrossingPoint >= points_.size()) return;
  const int crossing = points_[firstCrossingPoint].crossing;
  engine::Object* from = containerAt_[firstCrossingPoint - 1].get();
  WaypointContainer* here = from ? from->getComponent<WaypointContainer>() : nullptr;
  engine::Object* was = containerAt_[firstCrossingPoint].get();
  if (!here || crossing < 0) return;
  std::vector<WaypointContainer*> open;
  for (const auto& n : here->next)
    if (WaypointContainer* w = n.get();
        w && &w->object() != was && w->object().activeInHierarchy() && w->waypointCount() > 0)
      open.push_back(w);
  if (open.empty()) return;
  points_.resize(firstCrossingPoint);
  containerAt_.resize(firstCrossingPoint);
  crossings_.resize(static_cast<size_t>(crossing));
  last_ = here;
  appendContainer(*open[static_cast<size_t>(engine().random().range(0, static_cast<int>(open.size()) - 1))], true);
  extendPath();
}

void TrafficCar::extendPath() {
  int guard = 0;
  while (!points_.empty() && points_.back().s - along_ < kPathAhead && last_ && ++guard < 4) {
    const auto& next = last_->next;
    std::vector<WaypointContainer*> open;
    for (const auto& n : next)
      if (WaypointContainer* w = n.get(); w && w->object().activeInHierarchy() && w->waypointCount() > 0)
        open.push_back(w);
    if (open.empty()) return;
    WaypointContainer* pick = open[static_cast<size_t>(engine().random().range(0, static_cast<int>(open.size()) - 1))];
    appendContainer(*pick, true);
  }
  if (segment_ > kTrimAfter) {
    const size_t drop = segment_ - 8;
    points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(drop));
    containerAt_.erase(containerAt_.begin(), containerAt_.begin() + static_cast<std::ptrdiff_t>(drop));
    segment_ -= drop;
  }
}

Vec3 TrafficCar::pointAt(float s) const {
  if (points_.empty()) return transform().position();
  size_t i = std::min(segment_, points_.size() - 1);
  while (i + 1 < points_.size() && points_[i + 1].s < s) ++i;
  if (i + 1 >= points_.size()) return points_.back().p;
  const Point& a = points_[i];
  const Point& b = points_[i + 1];
  const float len = b.s - a.s;
  const float t = len > 1e-6f ? std::clamp((s - a.s) / len, 0.0f, 1.0f) : 0;
  return a.p + (b.p - a.p) * t;
}

void TrafficCar::advance(Vec3 at) {
  while (segment_ + 1 < points_.size()) {
    const Vec3 a = points_[segment_].p, b = points_[segment_ + 1].p;
    const Vec3 ab = flat(b - a);
    const float len2 = ab.sqrMagnitude();
    const float t = len2 > 1e-8f ? engine::dot(flat(at - a), ab) / len2 : 1;
    if (t >= 1 && segment_ + 2 < points_.size()) {
      ++segment_;
      continue;
    }
    along_ = points_[segment_].s + std::clamp(t, 0.0f, 1.0f) * std::sqrt(len2);
    return;
  }
  if (!points_.empty()) along_ = points_.back().s;
}

float TrafficCar::curveLimit(float speed) const {
  float limit = 1e6f;
  const float reach = std::max(25.0f, speed * speed / (2 * deceleration) + 15);
  for (size_t i = std::max<size_t>(segment_, 1); i + 1 < points_.size(); ++i) {
    const float ahead = points_[i].s - along_;
    if (ahead > reach) break;
    const Vec3 in = flat(points_[i].p - points_[i - 1].p), out = flat(points_[i + 1].p - points_[i].p);
    const float lin = in.magnitude(), lout = out.magnitude();
    if (lin < 1e-4f || lout < 1e-4f) continue;
    const float turn = std::acos(std::clamp(engine::dot(in, out) / (lin * lout), -1.0f, 1.0f));
    if (turn < 1e-3f) continue;
    const float radius = 0.5f * (lin + lout) / turn;
    const float v = std::sqrt(lateralAcceleration * radius);
    limit = std::min(limit, std::sqrt(v * v + 2 * deceleration * std::max(0.0f, ahead)));
  }
  return limit;
}

bool TrafficCar::waitsOn(const TrafficCar& other) const {
  // Follow who waits for whom from `other`; a ring back to this car is broken by its oldest car.
  uint64_t oldest = serial_;
  const TrafficCar* c = &other;
  for (int hops = 0; c && hops < 12; ++hops) {
    if (c == this) return oldest == serial_;
    oldest = std::min(oldest, c->serial_);
    c = c->yieldingTo_;
  }
  return false;
}

float TrafficCar::obstacleDistance(Vec3 at, Vec3 forward, Vec3 aim, float offset) {
  const float speed = std::max(0.0f, car_->forwardSpeed());
  const float range = std::max(15.0f, speed * speed / (2 * deceleration) + gap + 12);
  float best = 1e6f;
  yieldingTo_ = nullptr;
  blockerSpeed_ = 0;
  blockerStays_ = false;
  heldBy_.clear();

  // Where `q` meets the path ahead (within `reach` across it), as arc length past the car's own.
  auto onPath = [&](Vec3 q, float reach, float& alongOut, Vec3& tangent) {
    for (size_t i = segment_; i + 1 < points_.size(); ++i) {
      if (points_[i].s - along_ > range + front_) break;
      const Vec3 a = points_[i].p, b = points_[i + 1].p, ab = flat(b - a);
      const float len2 = ab.sqrMagnitude();
      if (len2 < 1e-8f) continue;
      const float t = std::clamp(engine::dot(flat(q - a), ab) / len2, 0.0f, 1.0f);
      const Vec3 c = a + ab * t;
      const Vec3 dir = ab * (1 / std::sqrt(len2));
      const Vec3 right{dir.z, 0, -dir.x};
      const float lateral = engine::dot(flat(q - c), right) - offset;
      // Off either end of the stretch the point must be near its end, not merely beside its line.
      const float beyond = std::fabs(engine::dot(flat(q - c), dir));
      if (std::fabs(lateral) < reach && beyond < reach) {
        alongOut = points_[i].s + t * std::sqrt(len2) - along_;
        tangent = dir;
        return true;
      }
    }
    return false;
  };

  const float nearEnough = (range + 10) * (range + 10);
  engine::Object* player = player_.get();
  for (TrafficCar* other : liveCars()) {
    if (other == this || !other->started_ || !other->solid() || &other->engine() != &engine()) continue;
    const Vec3 q = other->transform().position();
    if (flat(q - at).sqrMagnitude() > nearEnough) continue;
    // Cars that wait on one another in a ring: the one placed first goes.
    if (waitsOn(*other)) continue;
    const Vec3 otherForward = flat(other->transform().forward()).normalized();
    const bool aligned = std::fabs(engine::dot(otherForward, forward)) > 0.7f;
    const float across = aligned ? other->halfWidth_ : other->halfLength_;
    const float lengthwise = aligned ? other->halfLength_ : other->halfWidth_;
    float along = 0;
    Vec3 tangent;
    if (!onPath(q, halfWidth_ + across + 0.3f, along, tangent) || along <= 0) continue;
    const float d = along - front_ - lengthwise - gap;
    if (d < best) {
      best = d;
      yieldingTo_ = other;
      // A car queueing behind others will move; one that has stood far longer than any queue
      // lasts is stuck, and counts as standing for good.
      blockerStays_ = other->still_ > blockedSeconds + 5;
      heldBy_ = "a car";
      blockerSpeed_ = other->body_ ? other->body_->velocity().magnitude() : 0;
    }
  }
  engine::RigidBody* playerBody = player ? player->getComponent<engine::RigidBody>() : nullptr;
  if (player && player->activeInHierarchy()) {
    const Vec3 q = player->transform().position();
    float along = 0;
    Vec3 tangent;
    if (flat(q - at).sqrMagnitude() <= nearEnough && onPath(q, halfWidth_ + kPlayerHalfWidth + 0.4f, along, tangent) &&
        along > 0) {
      const float d = along - front_ - kPlayerHalfLength - gap;
      if (d < best) {
        best = d;
        yieldingTo_ = nullptr;
        blockerSpeed_ = playerBody ? playerBody->velocity().magnitude() : 0;
        blockerStays_ = blockerSpeed_ < kMovingSpeed;
        heldBy_ = "the player";
      }
    }
  }

  // Anything else solid on the way: a ray from the nose toward the point the car steers at.
  if (engine::PhysicsWorld* world = engine::physics(engine())) {
    const Vec3 from = at + forward * front_ + Vec3{0, kProbeHeight, 0};
    const Vec3 to = aim + Vec3{0, kProbeHeight, 0};
    engine::RaycastHit hit;
    if ((to - from).sqrMagnitude() > 1e-4f && world->raycast(from, to - from, range, hit, false, body_)) {
      const bool mover =
          hit.rigidBody && (hit.rigidBody == playerBody || hit.rigidBody->object().getComponent<TrafficCar>());
      if (!mover && hit.distance - gap < best) {
        best = hit.distance - gap;
        yieldingTo_ = nullptr;
        blockerSpeed_ = hit.rigidBody ? hit.rigidBody->velocity().magnitude() : 0;
        blockerStays_ = blockerSpeed_ < kMovingSpeed;
        heldBy_ = hit.object ? hit.object->path() : "an obstacle";
      }
    }
  }
  return best;
}

void TrafficCar::waitForPlace() {
  placeCheck_ -= engine().time().fixedStep();
  if (placeCheck_ > 0) return;
  placeCheck_ = 0.2f;
  engine::PhysicsWorld* world = engine::physics(engine());
  if (!world) return;
  for (engine::RigidBody* other : world->bodiesTouching(*body_, 0.05f)) {
    if (other->solidToBodies()) return;
    const auto* car = other->object().getComponent<TrafficCar>();
    if (car && car->mode_ == Mode::Waiting && car->serial_ < serial_) return;
  }
  body_->setSolidToBodies(true);
  mode_ = Mode::Driving;
  modeTime_ = 0;
}

void TrafficCar::rightIfTipped() {
  const float dt = engine().time().fixedStep();
  tipped_ = transform().up().y < 0.4f ? tipped_ + dt : 0;
  if (tipped_ < 3) return;
  tipped_ = 0;
  Vec3 f = flat(transform().forward());
  if (f.sqrMagnitude() < 1e-6f) f = Vec3::forward();
  const Vec3 p = transform().position();
  transform().setPositionAndRotation({p.x, p.y + 0.5f, p.z}, engine::Quat::lookRotation(f.normalized(), Vec3::up()));
  body_->setVelocity({});
  body_->setAngularVelocity({});
}

void TrafficCar::onPhysicsStep() {
  if (!started_ || !car_ || !body_) return;
  const float dt = engine().time().fixedStep();
  rightIfTipped();
  const float speed = car_->forwardSpeed();
  const bool moving = std::fabs(speed) > kMovingSpeed;
  still_ = moving ? 0 : still_ + dt;
  modeTime_ += dt;
  if (mode_ == Mode::Waiting) {
    waitForPlace();
    targetSpeed_ = 0;
    if (mode_ == Mode::Waiting) {
      car_->move(0, 1, 0);
      return;
    }
  }
  if (points_.empty()) {
    car_->move(0, 1, 0);
    return;
  }
  if (!player_ && (playerSearch_ -= dt) <= 0) {
    playerSearch_ = 1;
    player_ = engine().findWithTag("Player");
  }

  const Vec3 at = transform().position();
  Vec3 forward = flat(transform().forward());
  forward = forward.sqrMagnitude() > 1e-8f ? forward.normalized() : Vec3::forward();
  advance(at);
  extendPath();
  if (mode_ == Mode::Detour && along_ >= detourUntil_) mode_ = Mode::Driving;

  // Steering: toward a point ahead on the path, farther the faster the car goes.
  const float look = std::clamp(4 + std::fabs(speed) * 0.7f, 5.0f, 16.0f);
  Vec3 aim = pointAt(along_ + look);
  if (mode_ == Mode::Detour) {
    const Vec3 tangent = flat(pointAt(along_ + look + 1) - aim);
    if (tangent.sqrMagnitude() > 1e-8f) {
      const Vec3 t = tangent.normalized();
      aim = aim + Vec3{t.z, 0, -t.x} * (detourSide_ * detourOffset);
    }
  }
  const Vec3 local = transform().inverseTransformPoint(aim);
  const float alpha = std::atan2(local.x, std::max(local.z, 0.1f));
  float steerDegrees = std::atan(2 * car_->wheelbase() * std::sin(alpha) / look) * 180 / kPi;
  const float maxSteer = std::max(1.0f, car_->maxSteerAngle);
  float steer = steerDegrees / maxSteer;

  // Speed: cruise, brake zones, bends, then what stands ahead.
  float wanted = cruiseKmh / 3.6f;
  for (const auto& z : zones_)
    if (const SAICBrakeZone* zone = z.get()) wanted = std::min(wanted, zone->targetSpeed / 3.6f);
  wanted = std::min(wanted, curveLimit(std::max(0.0f, speed)));
  float clear = obstacleDistance(at, forward, aim, mode_ == Mode::Detour ? detourSide_ * detourOffset : 0);

  // Junctions: the car goes into the next crossing only when it may, and holds it until its tail
  // is across.
  if (claim_ >= 0 && along_ - back_ > crossings_[static_cast<size_t>(claim_)].to) releaseClaim();
  const float stopping = std::max(0.0f, speed) * std::max(0.0f, speed) / (2 * deceleration) + 4;
  for (size_t i = segment_; i < points_.size(); ++i) {
    const Point& pt = points_[i];
    if (pt.s - along_ - front_ > stopping) break;
    if (pt.crossing < 0) continue;
    if (pt.crossing == claim_) break;
    const Crossing& c = crossings_[static_cast<size_t>(pt.crossing)];
    // Into the junction only with room beyond it for the whole car, so nobody stops inside.
    const bool room = clear >= c.to - along_ - front_ + 2 * halfLength_ + gap;
    // A car held at the line far longer than a junction takes to clear goes all the same: the
    // others there wait on each other in a ring, and one must move first.
    const bool overdue = still_ > 10 && claim_ < 0;
    if (claim_ < 0 && ((room && mayEnter(c)) || overdue)) {
      claim_ = pt.crossing;
      claims().push_back({this, c.centre, c.in, c.out});
      gateWait_ = 0;
    } else {
      if (c.from - along_ - front_ - 0.5f < clear) heldBy_ = room ? "a junction" : "no room beyond a junction";
      clear = std::min(clear, c.from - along_ - front_ - 0.5f);
      blockerStays_ = false;  // a junction clears
      // Held at the line for long, it takes another way out: the cars of a block's ring that
      // all wait for room in the next street would otherwise wait for good.
      if (std::fabs(speed) < kMovingSpeed && (gateWait_ += dt) > 6) {
        gateWait_ = 0;
        if (claim_ < 0) repick(static_cast<size_t>(i));
      }
    }
    break;
  }
  clearAhead_ = clear;
  const float free = clear <= 0 ? 0 : std::sqrt(2 * deceleration * clear);
  targetSpeed_ = std::min(wanted, free);

  float throttle = 0, brake = 0;
  if (mode_ == Mode::Backing) {
    targetSpeed_ = 0;
    throttle = -0.5f;
    steer = -detourSide_ * 0.6f;
    brake = speed > 0.5f ? 0.5f : 0;
    if (modeTime_ >= backOffSeconds) {
      mode_ = Mode::Detour;
      modeTime_ = 0;
      detourUntil_ = along_ + detourLength;
    }
  } else if (targetSpeed_ < 0.3f) {
    brake = speed > kMovingSpeed ? std::clamp(0.4f + speed * 0.1f, 0.0f, 1.0f) : 1;
  } else {
    const float err = targetSpeed_ - speed;
    if (err > 0) throttle = std::clamp(0.2f + err * 0.35f, 0.0f, 1.0f);
    else if (err < -0.8f) brake = std::clamp(-err * 0.2f, 0.0f, 1.0f);
    else throttle = 0.1f;
  }
  // Too close to stop gently: everything on the brakes (the wheels lock and leave marks).
  if (speed > 2 && clear < speed * speed / (2 * 2.2f * deceleration)) {
    throttle = 0;
    brake = 1;
  }
  car_->move(throttle, brake, steer);

  // Blocked by something that stays put: back off and steer round it (the other way round when
  // the way round is blocked too).
  const bool held = wanted > 1 && targetSpeed_ < 0.5f && mode_ != Mode::Backing;
  if (held && !moving && blockerStays_) blocked_ += dt;
  else if (moving || !held) blocked_ = 0;
  if (blocked_ >= blockedSeconds) {
    blocked_ = 0;
    const bool again = mode_ == Mode::Detour;
    mode_ = Mode::Backing;
    modeTime_ = 0;
    // Round the left unless something stands there, and only once the way round is clear of
    // oncoming cars for a stretch.
    detourSide_ = again ? -detourSide_ : -1;
    if (!again)
      if (engine::PhysicsWorld* world = engine::physics(engine())) {
        engine::RaycastHit hit;
        const Vec3 left{-forward.z, 0, forward.x};
        if (world->raycast(at + Vec3{0, kProbeHeight, 0}, left, detourOffset + halfWidth_, hit, false, body_))
          detourSide_ = 1;
      }
    const TrafficCar* holding = yieldingTo_;
    const float round = obstacleDistance(at, forward, aim, detourSide_ * detourOffset);
    yieldingTo_ = holding;
    if (round < detourLength) {
      mode_ = again ? Mode::Detour : Mode::Driving;
      blocked_ = blockedSeconds - 2;  // look again in a moment
    }
  }
}

void TrafficCar::onTriggerEnter(engine::Collider& other) {
  if (auto* zone = other.object().getComponent<SAICBrakeZone>()) {
    for (const auto& z : zones_)
      if (z.get() == zone) return;
    zones_.push_back(zone);
  }
}

void TrafficCar::onTriggerExit(engine::Collider& other) {
  if (auto* zone = other.object().getComponent<SAICBrakeZone>())
    zones_.erase(std::remove_if(zones_.begin(), zones_.end(),
                                [&](const engine::Ref<SAICBrakeZone>& z) { return !z || z.get() == zone; }),
                 zones_.end());
}

}  // namespace sdk::city
