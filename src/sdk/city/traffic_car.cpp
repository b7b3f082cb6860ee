#include "sdk/city/traffic_car.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "sdk/city/saic_smart_ai_car.h"
#include "sdk/city/traffic_network.h"
#include "sdk/city/waypoint_container.h"

namespace sdk::city {

using engine::Vec3;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kConnectorStep = 1.5f;  // metres between the points of a turn across a junction
constexpr float kPathAhead = 45;        // metres of path kept ahead of the car
constexpr size_t kTrimAfter = 48;       // points passed before the path's tail is dropped
constexpr float kProbeHeight = 0.6f;    // the nose ray's height above the path
// A loose body whose underside is lower than this above the road is in the car's way.
constexpr float kLowBody = 1.2f;
constexpr float kPlayerHalfWidth = 0.45f, kPlayerHalfLength = 1.1f;
constexpr float kPlayerLookAhead = 1;  // seconds of the player's travel the car looks ahead
// A junction the player is coming into: this near its centre, closing in, the car waits.
constexpr float kPlayerNearJunction = 22;
constexpr float kMovingSpeed = 0.5f;  // m/s: slower than this counts as standing
// Steps between two decisions about the speed, and between two casts of the nose ray. Cars are
// spread over the steps by their serial numbers, so that each step carries a share of them.
constexpr int kThinkEvery = 2;
constexpr int kProbeEvery = 8;
constexpr float kRoomAhead = 2;     // seconds of a leaving car's travel counted as room beyond a junction
constexpr float kGateRepick = 6;    // seconds held at a junction's line before it tries another way
constexpr float kPushing = 1.5f;    // seconds on the throttle without getting on: something holds it
constexpr float kPassingSpeed = 6;  // m/s while passing through other bodies

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }
float flatDistance(Vec3 a, Vec3 b) { return flat(a - b).magnitude(); }
Vec3 flatUnit(Vec3 v, Vec3 fallback) {
  const Vec3 f = flat(v);
  const float m = f.magnitude();
  return m > 1e-4f ? f * (1 / m) : fallback;
}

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
      .field("passThroughSeconds", &TrafficCar::passThroughSeconds)
      .field("stuckSeconds", &TrafficCar::stuckSeconds)
      .property("mode", &TrafficCar::modeName)
      .property("solid", &TrafficCar::solid)
      .property("passing", &TrafficCar::passing)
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

engine::Object* TrafficCar::waitingFor() const { return blocker_.car ? &blocker_.car->object() : nullptr; }

bool TrafficCar::solid() const { return body_ && body_->solidToBodies(); }

engine::Object* TrafficCar::currentPath() const {
  return segment_ < points_.size() ? points_[segment_].container.get() : nullptr;
}

void TrafficCar::onEnable() {
  network_ = &TrafficNetwork::of(engine());
  network_->join(*this);
  // Until it has looked, a car placed on a road path is a ghost to other bodies: the step that
  // follows its placement must not push anything that stands there.
  if (!started_) {
    mode_ = Mode::Waiting;
    if (auto* b = object().getComponent<engine::RigidBody>()) b->setSolidToBodies(false);
  }
}

void TrafficCar::onDisable() {
  claim_ = -1;
  if (!network_) return;
  network_->leave(*this);
  // Nobody waits for a car that has gone.
  for (TrafficCar* c : network_->cars())
    if (c->blocker_.car == this) c->blocker_.car = nullptr;
  blocker_.car = nullptr;
}

void TrafficCar::onStart() {
  car_ = object().getComponent<SAICSmartAICar>();
  body_ = object().getComponent<engine::RigidBody>();
  if (!car_ || !body_ || !network_) {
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
  serial_ = network_->nextSerial();
  at_ = transform().position();
  rotation_ = transform().rotation();
  forward_ = flatUnit(rotation_ * Vec3::forward(), Vec3::forward());
  loadPath();
  started_ = true;
  mode_ = Mode::Waiting;
  body_->setSolidToBodies(false);
  placeCheck_ = 0;
  waitForPlace();
}

// ---- the path -------------------------------------------------------------------------------

void TrafficCar::loadPath() {
  if (network_) network_->release(*this);
  claim_ = -1;
  points_.clear();
  crossings_.clear();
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
    Point pt;
    pt.p = p;
    pt.s = s;
    pt.zone = network_->zoneSpeed(p);
    pt.container = &c.object();
    points_.push_back(std::move(pt));
  };
  if (withConnector && !points_.empty()) {
    // Across the junction: a cubic curve from the lane's end, leaving along it, into the next
    // lane's start along that; its handles make a quarter turn close to a circle.
    const Vec3 a = points_.back().p, b = c.waypointPosition(0);
    const Vec3 before = points_.size() >= 2 ? points_[points_.size() - 2].p : a - (b - a);
    const Vec3 da = flatUnit(a - before, Vec3::forward());
    const Vec3 db = flatUnit(c.waypointRotation(0) * Vec3::forward(), da);
    const float d = flatDistance(a, b), k = 0.39f * d;
    const Vec3 h1 = a + da * k, h2 = b - db * k;
    const int steps = std::max(2, static_cast<int>(std::ceil(d / kConnectorStep)));
    Crossing crossing;
    crossing.centre = last_ && last_->junction.set ? last_->junction.value : (a + b) * 0.5f;
    crossing.in = da;
    crossing.exit = b;
    crossing.curve.push_back(a);
    crossing.from = points_.back().s;
    const int index = static_cast<int>(crossings_.size());
    crossings_.push_back(crossing);
    for (int i = 1; i < steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps), u = 1 - t;
      const Vec3 p = a * (u * u * u) + h1 * (3 * u * u * t) + h2 * (3 * u * t * t) + b * (t * t * t);
      add(p);
      points_.back().crossing = index;
      crossings_[static_cast<size_t>(index)].curve.push_back(p);
    }
    crossings_[static_cast<size_t>(index)].curve.push_back(b);
    crossings_[static_cast<size_t>(index)].to = points_.back().s + flatDistance(points_.back().p, b);
  }
  for (int i = 0; i < n; ++i) add(c.waypointPosition(i));
  last_ = &c;
  updateLimits();
}

void TrafficCar::updateLimits() {
  // A point's bend is known once the point after it is: the speed through it follows from the
  // turn between its two stretches.
  for (size_t i = 0; i < points_.size(); ++i) {
    Point& pt = points_[i];
    if (pt.limitKnown) continue;
    if (i == 0) {
      pt.limit = pt.zone;
      pt.limitKnown = true;
      continue;
    }
    if (i + 1 >= points_.size()) break;
    const Vec3 in = flat(pt.p - points_[i - 1].p), out = flat(points_[i + 1].p - pt.p);
    const float lin = in.magnitude(), lout = out.magnitude();
    float bend = kNoLimit;
    if (lin > 1e-4f && lout > 1e-4f) {
      const float turn = std::acos(std::clamp(engine::dot(in, out) / (lin * lout), -1.0f, 1.0f));
      if (turn > 1e-3f) bend = std::sqrt(lateralAcceleration * 0.5f * (lin + lout) / turn);
    }
    pt.limit = std::min(pt.zone, bend);
    pt.limitKnown = true;
  }
}

void TrafficCar::repick(size_t firstCrossingPoint) {
  if (firstCrossingPoint >= points_.size()) return;
  const int crossing = points_[firstCrossingPoint].crossing;
  // From the crossing's first point, and only while the car has not gone into it.
  while (firstCrossingPoint > 0 && points_[firstCrossingPoint - 1].crossing == crossing) --firstCrossingPoint;
  if (firstCrossingPoint == 0 || firstCrossingPoint <= segment_) return;
  engine::Object* from = points_[firstCrossingPoint - 1].container.get();
  WaypointContainer* here = from ? from->getComponent<WaypointContainer>() : nullptr;
  engine::Object* was = points_[firstCrossingPoint].container.get();
  if (!here || crossing < 0) return;
  std::vector<WaypointContainer*> open;
  for (const auto& n : here->next)
    if (WaypointContainer* w = n.get();
        w && &w->object() != was && w->object().activeInHierarchy() && w->waypointCount() > 0)
      open.push_back(w);
  if (open.empty()) return;
  points_.resize(firstCrossingPoint);
  crossings_.resize(static_cast<size_t>(crossing));
  points_.back().limitKnown = false;
  last_ = here;
  WaypointContainer* pick = open[static_cast<size_t>(network_->random().range(0, static_cast<int>(open.size()) - 1))];
  appendContainer(*pick, true);
  extendPath();
}

void TrafficCar::extendPath() {
  while (!points_.empty() && points_.back().s - along_ < kPathAhead) {
    WaypointContainer* end = last_.get();
    if (!end) return;
    std::vector<WaypointContainer*> open;
    for (const auto& n : end->next)
      if (WaypointContainer* w = n.get(); w && w->object().activeInHierarchy() && w->waypointCount() > 0)
        open.push_back(w);
    if (open.empty()) return;
    WaypointContainer* pick = open[static_cast<size_t>(network_->random().range(0, static_cast<int>(open.size()) - 1))];
    appendContainer(*pick, true);
  }
  if (segment_ <= kTrimAfter) return;
  // Drop the path behind the car, the crossings it has left behind, and count arc lengths from
  // the first point kept again, so that they stay small however far the car drives.
  const size_t drop = segment_ - 8;
  points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(drop));
  segment_ -= drop;
  int firstCrossing = claim_ >= 0 ? claim_ : static_cast<int>(crossings_.size());
  for (const Point& pt : points_)
    if (pt.crossing >= 0) {
      firstCrossing = std::min(firstCrossing, pt.crossing);
      break;
    }
  const float base = points_.front().s;
  for (Point& pt : points_) {
    pt.s -= base;
    if (pt.crossing >= 0) pt.crossing -= firstCrossing;
  }
  crossings_.erase(crossings_.begin(), crossings_.begin() + firstCrossing);
  for (Crossing& c : crossings_) {
    c.from -= base;
    c.to -= base;
  }
  if (claim_ >= 0) claim_ -= firstCrossing;
  along_ -= base;
  detourUntil_ -= base;
}

Vec3 TrafficCar::pointAt(float s) const {
  if (points_.empty()) return at_;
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

float TrafficCar::limitAhead(float speed) const {
  float limit = kNoLimit;
  const float reach = std::max(25.0f, speed * speed / (2 * deceleration) + 15);
  for (size_t i = segment_; i < points_.size(); ++i) {
    const Point& pt = points_[i];
    const float ahead = pt.s - along_;
    if (ahead > reach) break;
    const float here = pt.limitKnown ? pt.limit : pt.zone;
    if (!(here < kNoLimit)) continue;
    // Braking in time: the speed from which `deceleration` gets down to the point's speed by the
    // time the nose reaches it.
    const float d = std::max(0.0f, ahead - front_);
    limit = std::min(limit, std::sqrt(here * here + 2 * deceleration * d));
  }
  return limit;
}

// ---- what stands ahead -----------------------------------------------------------------------

bool TrafficCar::onPath(Vec3 q, float reach, float offset, float range, float& along) const {
  for (size_t i = segment_; i + 1 < points_.size(); ++i) {
    if (points_[i].s - along_ > range + front_) break;
    const Vec3 a = points_[i].p, b = points_[i + 1].p, ab = flat(b - a);
    const float len2 = ab.sqrMagnitude();
    if (len2 < 1e-8f) continue;
    const float t = std::clamp(engine::dot(flat(q - a), ab) / len2, 0.0f, 1.0f);
    const Vec3 c = a + ab * t;
    const float len = std::sqrt(len2);
    const Vec3 dir = ab * (1 / len);
    const Vec3 right{dir.z, 0, -dir.x};
    const float lateral = engine::dot(flat(q - c), right) - offset;
    // Off either end of the stretch the point must be near its end, not merely beside its line.
    const float beyond = std::fabs(engine::dot(flat(q - c), dir));
    if (std::fabs(lateral) < reach && beyond < reach) {
      along = points_[i].s + t * len - along_;
      return true;
    }
  }
  return false;
}

bool TrafficCar::waitsOn(const TrafficCar& other) const {
  // Follow who waits for whom from `other`; a ring back to this car is broken by its oldest car.
  uint64_t oldest = serial_;
  const TrafficCar* c = &other;
  for (int hops = 0; c && hops < 12; ++hops) {
    if (c == this) return oldest == serial_;
    oldest = std::min(oldest, c->serial_);
    c = c->blocker_.car;
  }
  return false;
}

TrafficCar::Blocker TrafficCar::lookAhead(float offset, bool withProbe) {
  const float speed = std::max(0.0f, speed_);
  const float range = std::max(15.0f, speed * speed / (2 * deceleration) + gap + 12);
  const float nearEnough = (range + 10) * (range + 10);
  Blocker best;
  if (passing_) withProbe = withProbe && !probeBody_;
  for (TrafficCar* other : network_->cars()) {
    if (passing_) break;
    if (other == this || !other->started_ || !other->solid()) continue;
    const Vec3 q = other->at_;
    if (flat(q - at_).sqrMagnitude() > nearEnough) continue;
    // Cars that wait on one another in a ring: the one placed first goes.
    if (waitsOn(*other)) continue;
    const bool aligned = std::fabs(engine::dot(other->forward_, forward_)) > 0.7f;
    const float across = aligned ? other->halfWidth_ : other->halfLength_;
    const float lengthwise = aligned ? other->halfLength_ : other->halfWidth_;
    float along = 0;
    if (!onPath(q, halfWidth_ + across + 0.3f, offset, range, along) || along <= 0) continue;
    const float d = along - front_ - lengthwise - gap;
    if (d < best.distance) {
      best.distance = d;
      best.car = other;
      // A car queueing behind others will move; one that has stood far longer than any queue
      // lasts is stuck, and counts as standing for good.
      best.stays = other->still_ > blockedSeconds + 5;
      best.speed = engine::dot(other->forward_, forward_) * other->speed_;
      best.what = "a car";
    }
  }
  if (engine::Object* player = passing_ ? nullptr : network_->player()) {
    const auto* body = player->getComponent<engine::RigidBody>();
    const Vec3 v = body ? flat(body->velocity()) : Vec3{};
    // Where the player is, and where it will be in a moment: a bike coming in from the side
    // stops the car before it crosses its path.
    const Vec3 now = player->transform().position();
    for (const Vec3 q : {now, now + v * kPlayerLookAhead}) {
      float along = 0;
      if (flat(q - at_).sqrMagnitude() > nearEnough ||
          !onPath(q, halfWidth_ + kPlayerHalfWidth + 0.4f, offset, range, along) || along <= 0)
        continue;
      const float d = along - front_ - kPlayerHalfLength - gap;
      if (d < best.distance) {
        best.distance = d;
        best.car = nullptr;
        best.stays = v.magnitude() < kMovingSpeed;
        best.what = "the player";
      }
    }
  }
  // Loose bodies low on the road (a rag doll, the fallen bike, a crate), which the nose ray passes
  // over and the car would run onto: each with the size of its box across and along the car.
  if (!passing_) {
    const Vec3 right{forward_.z, 0, -forward_.x};
    for (const TrafficNetwork::LooseBody& b : network_->looseBodies()) {
      if (b.partOf == this || flat(b.centre - at_).sqrMagnitude() > nearEnough) continue;
      float across = 0, lengthwise = 0, up = 0;
      for (const Vec3& axis : b.axes) {
        across += std::fabs(engine::dot(axis, right));
        lengthwise += std::fabs(engine::dot(axis, forward_));
        up += std::fabs(axis.y);
      }
      float along = 0;
      if (!onPath(b.centre, halfWidth_ + across + 0.3f, offset, range, along) || along <= 0) continue;
      const float d = along - front_ - lengthwise - gap;
      if (d >= best.distance) continue;
      // Only what the car would meet: not what lies below the road here, nor what passes over it.
      const float road = pointAt(along_ + along).y;
      if (b.centre.y - up > road + kLowBody || b.centre.y + up < road - 0.5f) continue;
      best.distance = d;
      best.car = nullptr;
      best.stays = b.body->velocity().magnitude() < kMovingSpeed;
      // The player's bike counts as the player does above, whose speed the car does not plan with.
      best.speed = b.player ? 0 : engine::dot(b.body->velocity(), forward_);
      best.what = b.player ? "the player" : b.body->object().path();
    }
  }
  // Anything else solid in the lane, where the nose ray last met it: what the ray meets beside
  // the lane (a building on the corner of a turn) is no reason to stop.
  float probeAlong = 0;
  if (probeHit_ && withProbe && onPath(probePoint_, halfWidth_ + 0.3f, offset, range, probeAlong)) {
    const float d = probeAlong - front_ - gap;
    if (d < best.distance) {
      best.distance = d;
      best.car = nullptr;
      best.stays = probeSpeed_ < kMovingSpeed;
      best.what = probeWhat_;
    }
  }
  return best;
}

void TrafficCar::probe(Vec3 aim) {
  probeHit_ = false;
  engine::PhysicsWorld* world = engine::physics(engine());
  if (!world) return;
  const float speed = std::max(0.0f, speed_);
  const float range = std::max(15.0f, speed * speed / (2 * deceleration) + gap + 12);
  const Vec3 from = at_ + forward_ * front_ + Vec3{0, kProbeHeight, 0};
  const Vec3 to = aim + Vec3{0, kProbeHeight, 0};
  engine::RaycastHit hit;
  if ((to - from).sqrMagnitude() < 1e-4f || !world->raycast(from, to - from, range, hit, false, body_)) return;
  // Passing through, it meets only what does not move with a body.
  if (passing_ && hit.rigidBody) return;
  // Traffic cars and the player are seen on the path itself, with their sizes.
  if (hit.rigidBody &&
      (hit.rigidBody->object().getComponent<TrafficCar>() || &hit.rigidBody->object() == network_->player()))
    return;
  probeHit_ = true;
  probeBody_ = hit.rigidBody != nullptr;
  probePoint_ = hit.point;
  probeSpeed_ = hit.rigidBody ? hit.rigidBody->velocity().magnitude() : 0;
  probeWhat_ = hit.object ? hit.object->path() : "an obstacle";
}

// ---- deciding --------------------------------------------------------------------------------

void TrafficCar::decide() {
  const float speed = std::max(0.0f, speed_);
  wanted_ = std::min(cruiseKmh / 3.6f, limitAhead(speed));
  blocker_ = lookAhead(mode_ == Mode::Detour ? detourSide_ * detourOffset : 0, true);
  clearAhead_ = blocker_.distance;
  heldBy_ = blocker_.what;
  gate(speed);
}

void TrafficCar::gate(float speed) {
  const float dt = engine().time().fixedStep() * kThinkEvery;
  if (passing_) {
    if (claim_ >= 0) network_->release(*this);
    claim_ = -1;
    return;
  }
  if (claim_ >= 0) {
    const Crossing& c = crossings_[static_cast<size_t>(claim_)];
    // Held before the line by something else, it lets the others go until it can move on.
    const bool before = along_ + front_ < c.from;
    if (along_ - back_ > c.to || (before && clearAhead_ < 1 && speed < kMovingSpeed)) {
      network_->release(*this);
      claim_ = -1;
    }
  }
  // The next crossing within stopping distance: the car goes into it only when it may, and holds
  // it until its tail is across.
  const float stopping = speed * speed / (2 * deceleration) + 4;
  for (size_t i = segment_; i < points_.size(); ++i) {
    const Point& pt = points_[i];
    if (pt.s - along_ - front_ > stopping) break;
    if (pt.crossing < 0) continue;
    if (pt.crossing == claim_) return;
    const Crossing& c = crossings_[static_cast<size_t>(pt.crossing)];
    const TrafficNetwork::Movement m{c.centre, c.in, c.curve};
    // Already in the junction (it passed through others, or was pushed in): out of it, at once.
    if (along_ + front_ > c.from + 0.5f) {
      claim_ = pt.crossing;
      network_->claim(*this, m);
      return;
    }
    // Into the junction only with room beyond it for the whole car, so nobody stops inside.
    // A car beyond that drives on makes room as the car goes in.
    const float opening = clearAhead_ + std::max(0.0f, blocker_.speed) * kRoomAhead;
    const bool room = opening >= c.to - along_ - front_ + 2 * halfLength_ + gap;
    bool playerComing = false;
    if (engine::Object* player = network_->player()) {
      const Vec3 q = flat(player->transform().position() - c.centre);
      const auto* body = player->getComponent<engine::RigidBody>();
      const Vec3 v = body ? flat(body->velocity()) : Vec3{};
      playerComing = q.sqrMagnitude() < kPlayerNearJunction * kPlayerNearJunction && engine::dot(q, v) < 0 &&
                     v.sqrMagnitude() > kMovingSpeed * kMovingSpeed;
    }
    const TrafficCar* holder = room && !playerComing ? network_->crossingHolder(*this, m) : nullptr;
    if (claim_ < 0 && room && !playerComing && !holder) {
      claim_ = pt.crossing;
      network_->claim(*this, m);
      gateWait_ = 0;
      return;
    }
    const float line = c.from - along_ - front_ - 0.5f;
    if (line < clearAhead_) {
      clearAhead_ = line;
      heldBy_ = !room ? "no room beyond a junction" : playerComing ? "the player coming into a junction" : "a junction";
      // Waiting for the car in the junction counts as waiting for it, so that a ring of cars that
      // wait for one another through a junction is found and broken like any other.
      if (room) blocker_.car = holder;
      blocker_.stays = false;  // a junction clears
    }
    // Held at the line for long, it takes another way out: the cars of a block's ring that all
    // wait for room in the next street would otherwise wait for good.
    if (speed < kMovingSpeed && (gateWait_ += dt) > kGateRepick) {
      gateWait_ = 0;
      if (claim_ < 0) repick(i);
    }
    return;
  }
}

void TrafficCar::startDetour() {
  blocked_ = 0;
  const bool again = mode_ == Mode::Detour;
  // Round the left unless that side is taken (by a wall, a car or oncoming traffic), else round
  // the right; a second try goes the other way round.
  const float first = again ? -detourSide_ : -1;
  engine::PhysicsWorld* world = engine::physics(engine());
  auto free = [&](float side) {
    const Vec3 sideways = Vec3{forward_.z, 0, -forward_.x} * side;
    if (world) {
      engine::RaycastHit hit;
      const Vec3 from = at_ + Vec3{0, kProbeHeight, 0};
      if (world->raycast(from, sideways, detourOffset + halfWidth_, hit, false, body_)) return false;
      const Vec3 ahead = at_ + forward_ * (front_ + detourLength * 0.5f) + sideways * detourOffset;
      if (world->raycast(from + sideways * halfWidth_, ahead - at_ - sideways * halfWidth_, detourLength, hit, false,
                         body_) &&
          !hit.rigidBody)
        return false;
    }
    const Blocker round = lookAhead(side * detourOffset, false);
    return round.distance >= detourLength * 0.5f;
  };
  float side = 0;
  if (free(first)) side = first;
  else if (free(-first)) side = -first;
  if (side == 0 && ++failedDetours_ < 3) {
    blocked_ = blockedSeconds - 2;  // look again in a moment
    return;
  }
  // After a few looks with both sides taken it backs off all the same: standing there helps
  // nobody, and what stands round it may have moved by the time it is back.
  if (side == 0) side = first;
  failedDetours_ = 0;
  detourSide_ = side;
  mode_ = Mode::Backing;
  modeTime_ = 0;
}

// ---- each step --------------------------------------------------------------------------------

bool TrafficCar::placeIsClear() const {
  engine::PhysicsWorld* world = engine::physics(engine());
  if (!world) return false;
  for (engine::RigidBody* other : world->bodiesTouching(*body_, 0.05f)) {
    if (other->solidToBodies()) return false;
    const auto* car = other->object().getComponent<TrafficCar>();
    if (car && car->mode_ == Mode::Waiting && car->serial_ < serial_) return false;
  }
  // Not in front of a car that could not stop for it any more.
  const engine::Quat toLocal = rotation_.inverse();
  for (const TrafficCar* other : network_->cars()) {
    if (other == this || !other->started_ || !other->solid()) continue;
    const Vec3 rel = toLocal * (other->at_ - at_);
    const float v = std::max(0.0f, other->speed_);
    const float reach = back_ + other->halfLength_ + other->gap + v * v / (2 * other->deceleration);
    if (rel.z < 0 && -rel.z < reach && std::fabs(rel.x) < halfWidth_ + other->halfWidth_ + 0.5f) return false;
  }
  return true;
}

void TrafficCar::waitForPlace() {
  placeCheck_ -= engine().time().fixedStep();
  if (placeCheck_ > 0) return;
  placeCheck_ = 0.2f;
  if (!placeIsClear()) {
    // Waited too long for a place that does not clear: it drives on through what stands there.
    if (still_ >= passThroughSeconds) {
      passing_ = true;
      mode_ = Mode::Driving;
      modeTime_ = 0;
    }
    return;
  }
  body_->setSolidToBodies(true);
  mode_ = Mode::Driving;
  modeTime_ = 0;
}

void TrafficCar::passThrough() {
  placeCheck_ -= engine().time().fixedStep();
  if (!passing_) {
    if (still_ < passThroughSeconds || !(wanted_ > 1)) return;
    // Held for long, whatever holds it: through the bodies in its way, touching none.
    passing_ = true;
    body_->setSolidToBodies(false);
    network_->release(*this);
    claim_ = -1;
    blocked_ = 0;
    placeCheck_ = 1;
    return;
  }
  if (placeCheck_ > 0) return;
  placeCheck_ = 0.2f;
  if (!placeIsClear()) return;
  passing_ = false;
  body_->setSolidToBodies(true);
}

void TrafficCar::rightIfTipped() {
  const float dt = engine().time().fixedStep();
  tipped_ = (rotation_ * Vec3::up()).y < 0.4f ? tipped_ + dt : 0;
  if (tipped_ < 3) return;
  tipped_ = 0;
  transform().setPositionAndRotation({at_.x, at_.y + 0.5f, at_.z}, engine::Quat::lookRotation(forward_, Vec3::up()));
  body_->setVelocity({});
  body_->setAngularVelocity({});
}

void TrafficCar::replaceOnPath() {
  const Vec3 p = pointAt(along_);
  const Vec3 ahead = flatUnit(pointAt(along_ + 2) - p, forward_);
  network_->release(*this);
  claim_ = -1;
  transform().setPositionAndRotation(p, engine::Quat::lookRotation(ahead, Vec3::up()));
  body_->setVelocity({});
  body_->setAngularVelocity({});
  body_->setSolidToBodies(false);
  at_ = p;
  forward_ = ahead;
  mode_ = Mode::Waiting;
  modeTime_ = 0;
  passing_ = false;
  blocked_ = pushing_ = still_ = 0;
  placeCheck_ = 0;
  network_->countReplacement();
}

void TrafficCar::onPhysicsStep() {
  if (!started_ || !car_ || !body_) return;
  const float dt = engine().time().fixedStep();
  at_ = transform().position();
  rotation_ = transform().rotation();
  forward_ = flatUnit(rotation_ * Vec3::forward(), forward_);
  rightIfTipped();
  speed_ = engine::dot(body_->velocity(), rotation_ * Vec3::forward());
  const float speed = speed_;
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
  advance(at_);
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
  const Vec3 local = rotation_.inverse() * (aim - at_);
  const float alpha = std::atan2(local.x, std::max(local.z, 0.1f));
  const float steerDegrees = std::atan(2 * car_->wheelbase() * std::sin(alpha) / look) * 180 / kPi;
  float steer = steerDegrees / std::max(1.0f, car_->maxSteerAngle);

  // Speed: decided every few steps; in between the free road shrinks by the car's own travel.
  ++tick_;
  const uint64_t phase = static_cast<uint64_t>(tick_) + serial_;
  if (phase % kProbeEvery == 0) probe(aim);
  if (phase % kThinkEvery == 0) decide();
  else clearAhead_ -= std::max(0.0f, speed) * dt;
  const float clear = clearAhead_;
  const float free = clear <= 0 ? 0 : std::sqrt(2 * deceleration * clear);
  targetSpeed_ = std::min(wanted_, free);
  passThrough();
  if (passing_) targetSpeed_ = std::min(targetSpeed_, kPassingSpeed);

  // On the throttle without getting on: something it does not see holds it (a car across its
  // nose, a body caught under it).
  if (pushing_ >= kPushing) heldBy_ = "something it cannot push";

  float throttle = 0, brake = 0;
  if (mode_ == Mode::Backing) {
    targetSpeed_ = 0;
    throttle = -0.5f;
    steer = -detourSide_ * 0.6f;
    brake = speed > 0.5f ? 0.5f : 0;
    // Not into what stands behind it.
    for (TrafficCar* other : network_->cars()) {
      if (other == this || !other->started_ || !other->solid()) continue;
      const Vec3 rel = rotation_.inverse() * (other->at_ - at_);
      if (rel.z < 0 && -rel.z < back_ + other->halfLength_ + 1 && std::fabs(rel.x) < halfWidth_ + other->halfWidth_)
        modeTime_ = backOffSeconds;
    }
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
  if (mode_ != Mode::Backing && speed > 2 && clear < speed * speed / (2 * 2.2f * deceleration)) {
    throttle = 0;
    brake = 1;
  }
  car_->move(throttle, brake, steer);
  if (std::fabs(speed) >= 0.2f || mode_ == Mode::Backing) pushing_ = 0;
  else if (throttle > 0.15f) pushing_ += dt;

  const bool meansToMove = targetSpeed_ > 1 || mode_ == Mode::Backing || mode_ == Mode::Detour;
  if (still_ >= stuckSeconds && meansToMove && mode_ != Mode::Waiting && !points_.empty()) {
    replaceOnPath();
    return;
  }

  // Held by something that stays put, or pushing against it: back off and steer round it.
  const bool held = wanted_ > 1 && targetSpeed_ < 0.5f && mode_ != Mode::Backing;
  if (held && !moving && blocker_.stays) blocked_ += dt;
  else if (moving || !held) blocked_ = 0;
  if (blocked_ >= blockedSeconds || pushing_ >= blockedSeconds) {
    pushing_ = 0;
    startDetour();
  }
}

}  // namespace sdk::city
