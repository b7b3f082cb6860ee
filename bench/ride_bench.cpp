// Scripted rides of the seven bikes on the test ground, run headless, and the cost of a physics
// step with many wheeled vehicles. Prints one table, or with --json the same figures as one JSON
// object (a row per bike, then the overall figures).
//
//   ride_bench [--json] [--bike N] [--only MANOEUVRE] [--set PATH:TYPE.FIELD=VALUE] [--trace]
//              [--scene NAME] [--assets DIR]
//
// For tuning: --only runs one manoeuvre (accel, stop, straight, turn, wheelie, stoppie, jump,
// settle, crash (the crash rides: whether the rider comes off), tunnel, trigger, cost, or autopilot: the autopilot's
// route in --scene, GamePlay unless given; canal: the city's three canal jumps, the slowest approach that clears each
// and the speed a rider reaches on the way there; forecourt: each bike put at the repair shop's fixed pose);
// --set changes a field of the bike before it starts (repeatable; PATH is a child of the
// bike: "coll_rear_wheel:WheelCollider.radius=0.3"); --trace prints the ride every 0.1 s
// (TRACE_EVERY=N in the environment: every N physics steps).
//
// Every manoeuvre starts from a fresh load of the test ground with the bike chosen through the
// stored "CarNo", the input adapters switched off and the input hub driven directly, one physics
// step per frame. Speeds are the controller's own read-out (km/h); angles are degrees.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/runner.h"
#include "engine/core/engine.h"
#include "engine/core/progress_store.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "game/bike/autopilot.h"
#include "game/bike/bike_controller.h"
#include "game/bike/control_hub.h"
#include "game/bike/rider_crash.h"
#include "traffic_setup.h"

namespace {

constexpr float kStep = 0.02f;  // one frame, one physics step
// The main lane of the test ground runs along +z from the start; long rides wrap around on it.
constexpr float kWrapAt = 1300, kWrapBy = 1200;
constexpr const char* kBikeNames[] = {"MainCar",    "PlayerCar1", "PlayerCar2", "PlayerCar3",
                                      "PlayerCar4", "PlayerCar5", "PlayerCar6"};

std::string gAssets = TT_DEFAULT_ASSET_DIR;
bool gTrace = false;  // a line every few physics steps of every ride
uint64_t gTraceEvery = 5;
std::vector<std::string> gOverrides;  // "CHILD/PATH:TYPE.FIELD=VALUE" on the bike
std::string gManoeuvre;               // only this one
std::string gAutopilotScene = "GamePlay";

float signedAngle(float a) { return a > 180 ? a - 360 : a; }

// Follows the street volumes the bike is in, as the ride's jump measure sees them: off the street
// while in none.
class StreetWatch : public engine::Component {
 public:
  std::vector<const engine::Collider*> inside;
  bool offStreet() const { return inside.empty(); }
  static void describe(engine::TypeBuilder<StreetWatch>&) {}
  void onTriggerEnter(engine::Collider& c) override {
    if (c.object().tag() == "Street") inside.push_back(&c);
  }
  void onTriggerExit(engine::Collider& c) override {
    if (c.object().tag() == "Street") std::erase(inside, &c);
  }
};

// Counts what a trigger volume reports.
class TriggerCounter : public engine::Component {
 public:
  int enters = 0, stays = 0, exits = 0;
  static void describe(engine::TypeBuilder<TriggerCounter>&) {}
  void onTriggerEnter(engine::Collider&) override { ++enters; }
  void onTriggerStay(engine::Collider&) override { ++stays; }
  void onTriggerExit(engine::Collider&) override { ++exits; }
};

std::unique_ptr<engine::Engine> makeBenchEngine() {
  auto eng = app::makeEngine(gAssets, true);
  // A bike that misses a reference would ride on with half its step skipped: say so.
  eng->log().addSink([](const engine::LogLine& l) {
    if (l.level == engine::LogLevel::Error) std::fprintf(stderr, "error: %s\n", l.text.c_str());
  });
  eng->setStore(engine::ProgressStore::inMemory(eng->log()));
  eng->types().add<TriggerCounter>("TriggerCounter");
  eng->types().add<StreetWatch>("StreetWatch");
  return eng;
}

void loadTestGround(engine::Engine& eng) {
  if (!eng.loadSceneNow("TestGround")) throw std::runtime_error("the test ground did not load");
}

// The test ground with one bike, its controller and the hub.
class Ride {
 public:
  explicit Ride(int bikeNo, const std::string& scene = "TestGround") : eng_(makeBenchEngine()) {
    eng_->store().setInt("CarNo", bikeNo);
    if (!eng_->loadSceneNow(scene)) throw std::runtime_error("the scene " + scene + " did not load");
    bike_ = eng_->find(std::string(kBikeNames[bikeNo - 1]));
    if (!bike_) throw std::runtime_error("no bike object for bike " + std::to_string(bikeNo));
    ctl_ = bike_->getComponent<game::BikeController>();
    body_ = bike_->getComponent<engine::RigidBody>();
    engine::Object* scenario = eng_->find("gameScenario");
    hub_ = scenario ? scenario->getComponent<game::controlHub>() : nullptr;
    if (!ctl_ || !body_ || !hub_) throw std::runtime_error("the test ground lacks a bike controller or the hub");
    for (const std::string& o : gOverrides) applyOverride(o);
    spawnHeight_ = bike_->transform().position().y;
    // The bench is the only input: nothing else may write the hub.
    for (engine::Object* o : eng_->allActiveObjects())
      for (const auto& c : o->components()) {
        const std::string& type = c->type().name;
        if (type == "keyboardControls" || type == "mobileControls" || type == "KeyButtons" || type == "ControlMode" ||
            type == "Autopilot")
          c->setEnabled(false);
      }
  }

  void applyOverride(const std::string& assignment) {
    const auto eq = assignment.find('=');
    std::string key = assignment.substr(0, eq), path;
    if (const auto colon = key.rfind(':'); colon != std::string::npos) {
      path = key.substr(0, colon);
      key = key.substr(colon + 1);
    }
    const auto dot = key.find('.');
    engine::Object* target = path.empty() ? bike_ : bike_->findChild(path);
    engine::Component* c = target && dot != std::string::npos ? target->findComponent(key.substr(0, dot)) : nullptr;
    const engine::FieldInfo* f = c ? c->type().field(key.substr(dot + 1)) : nullptr;
    if (eq == std::string::npos || !f) throw std::runtime_error("cannot apply --set " + assignment);
    f->parse(*c, assignment.substr(eq + 1));
  }

  engine::Engine& eng() { return *eng_; }
  engine::Object& bike() { return *bike_; }
  game::BikeController& ctl() { return *ctl_; }
  game::controlHub& hub() { return *hub_; }
  engine::RigidBody& body() { return *body_; }

  // Long rides go on for ever: past `kWrapAt` on the main lane the bike is moved back by `kWrapBy`,
  // keeping its speed.
  void endlessLane(bool on) { endless_ = on; }

  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      if (endless_ && bike_->transform().position().z > kWrapAt) {
        engine::Vec3 p = bike_->transform().position();
        p.z -= kWrapBy;
        bike_->transform().setPosition(p);
      }
      eng_->frame(kStep);
      if (gTrace && eng_->time().physicsStepCount() % gTraceEvery == 0) trace();
    }
  }
  void seconds(float s) { step(static_cast<int>(std::lround(s / kStep))); }
  float time() const { return eng_->time().gameTime(); }

  float kmh() const { return ctl_->bikeSpeed; }
  float lean() const { return signedAngle(bike_->transform().localEulerAngles().z); }
  // Nose up is positive.
  float pitchUp() const { return -signedAngle(bike_->transform().localEulerAngles().x); }
  engine::Vec3 position() const { return bike_->transform().position(); }
  bool frontGrounded() const { return ctl_->coll_frontWheel->isGrounded(); }
  bool rearGrounded() const { return ctl_->coll_rearWheel->isGrounded(); }

  void input(float vertical, float horizontal = 0, bool rearBrake = false) {
    hub_->Vertical = vertical;
    hub_->Horizontal = horizontal;
    hub_->rearBrakeOn = rearBrake;
  }
  // Ordinary throttle (what the "race" button gives) that holds a speed.
  void holdSpeed(float kmh, float horizontal = 0) {
    const float v = std::clamp((kmh - ctl_->bikeSpeed) * 0.15f + 0.2f, 0.0f, 0.89f);
    input(v, horizontal);
  }
  // Accelerates with the ordinary throttle until the speed is reached; false if it never is.
  bool reach(float kmh, float limitSeconds = 40) {
    for (float t = 0; t < limitSeconds; t += kStep) {
      if (ctl_->bikeSpeed >= kmh) return true;
      input(0.89f);
      step();
    }
    return false;
  }
  void trace() const {
    const engine::Vec3 p = position();
    engine::WheelHit front, rear;
    ctl_->coll_frontWheel->getGroundHit(front);
    ctl_->coll_rearWheel->getGroundHit(rear);
    std::fprintf(stderr,
                 "t %6.2f  pos %7.2f %5.2f %7.2f  kmh %6.1f  V %5.2f H %4.1f rb %d  lean %6.1f pitch %6.1f  "
                 "gear %d rpm %6.0f  fr %d%d  comp %4.2f %4.2f  com %5.2f %5.2f  spring %5.0f %5.0f  vy %5.2f  "
                 "slip %5.2f %5.2f  load %5.0f %5.0f  brake %4.0f %4.0f  wrpm %5.0f %5.0f\n",
                 time(), p.x, p.y, p.z, kmh(), hub_->Vertical, hub_->Horizontal, hub_->rearBrakeOn, lean(), pitchUp(),
                 ctl_->CurrentGear, ctl_->EngineRPM, frontGrounded(), rearGrounded(),
                 ctl_->coll_frontWheel->suspensionCompression(), ctl_->coll_rearWheel->suspensionCompression(),
                 ctl_->CoM->localPosition().y, ctl_->CoM->localPosition().z,
                 ctl_->coll_frontWheel->suspensionSpring.spring, ctl_->coll_rearWheel->suspensionSpring.spring,
                 body_->velocity().y, front.forwardSlip, rear.forwardSlip, front.force, rear.force,
                 ctl_->coll_frontWheel->brakeTorque, ctl_->coll_rearWheel->brakeTorque, ctl_->coll_frontWheel->rpm(),
                 ctl_->coll_rearWheel->rpm());
  }
  // Puts the bike at rest at a place on the ground (x, z) and a heading, as high as the scene
  // stood it; the next steps let it settle there.
  void place(float x, float z, float yaw) {
    bike_->transform().setPositionAndRotation({x, spawnHeight_, z}, engine::Quat::euler(0, yaw, 0));
    body_->setVelocity({});
    body_->setAngularVelocity({});
  }

 private:
  std::unique_ptr<engine::Engine> eng_;
  engine::Object* bike_ = nullptr;
  game::BikeController* ctl_ = nullptr;
  engine::RigidBody* body_ = nullptr;
  game::controlHub* hub_ = nullptr;
  bool endless_ = false;
  float spawnHeight_ = 0;
};

struct BikeFigures {
  std::string bike;
  float zeroTo100 = -1, topSpeed = 0;
  float stopFront = -1, stopRear = -1, stopBoth = -1;
  float upright = 0, recover = -1;
  float turnLean = 0, turnRadius = 0;
  float liftEspOff = 0, liftEspOn = 0, stoppie = 0;
  float jump = 0, settleSpeed = 0;
  // Whether the rider came off: into the wall head-on at 60 and 20 km/h, scraping it at 30 degrees
  // at 60 km/h, over the 12 cm kerb at 30 km/h, the ramp jump, a 3 m drop pitched 60 degrees nose
  // down at 40 km/h. Empty until ridden.
  struct Crash {
    const char* key;
    int result = -1;  // -1 not ridden, 0 stayed on, 1 came off
  };
  std::vector<Crash> crashes = {{"crash_wall_60"}, {"crash_wall_20"}, {"crash_scrape_60"},
                                {"crash_kerb_30"}, {"crash_ramp"},    {"crash_nose_down"}};
};

constexpr float kSettle = 1.5f;  // seconds a freshly loaded bike gets to stand on its wheels

void accelerationRun(int bikeNo, BikeFigures& f) {
  Ride r(bikeNo);
  r.endlessLane(true);
  r.seconds(kSettle);
  const float start = r.time();
  if (r.reach(100, 30)) f.zeroTo100 = r.time() - start;
  // On until the speed stops growing.
  float best = r.kmh(), bestAt = r.time();
  while (r.time() - bestAt < 3 && r.time() - start < 120) {
    r.input(0.89f);
    r.step();
    if (r.kmh() > best + 0.05f) {
      best = r.kmh();
      bestAt = r.time();
    }
  }
  f.topSpeed = best;
}

// Metres from 100 km/h to a standstill.
float stopFrom100(int bikeNo, float vertical, bool rearBrake) {
  Ride r(bikeNo);
  r.seconds(kSettle);
  if (!r.reach(100)) return -1;
  const engine::Vec3 from = r.position();
  // The throttle closes first: the controller keeps the last motor torque while only the rear
  // brake is held.
  r.input(0);
  r.step();
  for (float t = 0; t < 30; t += kStep) {
    r.input(vertical, 0, rearBrake);
    r.step();
    if (r.body().velocity().magnitude() < 0.1f) {
      const engine::Vec3 d = r.position() - from;
      return std::sqrt(d.x * d.x + d.z * d.z);
    }
  }
  return -1;
}

// Seconds of a 60 s straight at 80 km/h with no steering that the bike stays within 3 degrees of
// level; then a 10 degree lean at 40 km/h and the seconds until it stays within 1 degree again.
void straightAndRecovery(int bikeNo, BikeFigures& f) {
  {
    Ride r(bikeNo);
    r.endlessLane(true);
    r.seconds(kSettle);
    r.reach(80);
    const float start = r.time();
    f.upright = 60;
    while (r.time() - start < 60) {
      r.holdSpeed(80);
      r.step();
      if (std::fabs(r.lean()) > 3) {
        f.upright = r.time() - start;
        break;
      }
    }
  }
  Ride r(bikeNo);
  r.seconds(kSettle);
  r.reach(40);
  r.seconds(1);
  // Tip the bike over about the line through its two contact points.
  engine::WheelHit front, rear;
  r.ctl().coll_frontWheel->getGroundHit(front);
  r.ctl().coll_rearWheel->getGroundHit(rear);
  const engine::Vec3 axis = (front.point - rear.point).normalized();
  r.bike().transform().rotateAround((front.point + rear.point) * 0.5f, axis, 10);
  const float start = r.time();
  float lastOut = 0;
  while (r.time() - start < 5) {
    r.holdSpeed(40);
    r.step();
    if (std::fabs(r.lean()) > 1) lastOut = r.time() - start;
  }
  f.recover = lastOut < 4.9f ? lastOut : -1;
}

// Full steering at 40 km/h: the most the bike leans, and the radius of the circle it settles
// into (from how fast the direction of travel turns, so that a sliding bike is not flattered).
void steadyTurn(int bikeNo, BikeFigures& f) {
  Ride r(bikeNo);
  r.place(0, 400, 0);  // far along the lane, clear of the ramp and the wall
  r.seconds(kSettle);
  r.reach(40);
  for (float t = 0; t < 3; t += kStep) {
    r.holdSpeed(40);
    r.step();
  }
  const float start = r.time();
  float maxLean = 0;
  double turned = 0, travelled = 0;
  auto course = [&] {
    const engine::Vec3 v = r.body().velocity();
    return std::atan2(v.x, v.z) * engine::kRad2Deg;
  };
  float lastCourse = course();
  while (r.time() - start < 12) {
    r.holdSpeed(40, 1);
    r.step();
    maxLean = std::max(maxLean, std::fabs(r.lean()));
    const float now = course();
    const float turn = signedAngle(std::fmod(now - lastCourse + 720.0f, 360.0f));
    lastCourse = now;
    if (r.time() - start > 6) {
      turned += turn * engine::kDeg2Rad;
      const engine::Vec3 v = r.body().velocity();
      travelled += std::sqrt(v.x * v.x + v.z * v.z) * kStep;
    }
  }
  f.turnLean = maxLean;
  f.turnRadius = turned != 0 ? static_cast<float>(std::fabs(travelled / turned)) : 0;
}

// Full throttle for 3 s from 30 km/h: the largest front-wheel lift.
float wheelieLift(int bikeNo, bool esp) {
  Ride r(bikeNo);
  r.hub().ESPMode = esp;
  r.seconds(kSettle);
  r.reach(30);
  const float start = r.time();
  float most = 0;
  while (r.time() - start < 3) {
    r.input(1);
    r.step();
    most = std::max(most, r.pitchUp());
  }
  return most;
}

// A hard front brake from 100 km/h with the rider's weight forward: the largest rear-wheel lift.
float stoppieLift(int bikeNo) {
  Ride r(bikeNo);
  r.seconds(kSettle);
  r.reach(100);
  float most = 0;
  for (float t = 0; t < 10 && r.body().velocity().magnitude() > 0.1f; t += kStep) {
    r.input(-1);
    r.hub().VerticalMassShift = 1;
    r.step();
    most = std::max(most, -r.pitchUp());
  }
  return most;
}

// Puts the bike at rest 35 m before the ramp street's start; returns that street's position.
engine::Vec3 settleBeforeRamp(Ride& r) {
  engine::Object* street = r.eng().find("RampStreet");
  const engine::Vec3 lane = street ? street->transform().position() : engine::Vec3{};
  r.place(lane.x, lane.z - 35, 0);
  r.seconds(kSettle);
  return lane;
}

// Off the ramp at 60 km/h: ground distance from the last wheel leaving to the first touching.
float rampJump(int bikeNo) {
  Ride r(bikeNo);
  const engine::Vec3 lane = settleBeforeRamp(r);
  bool flying = false;
  engine::Vec3 takeOff;
  for (float t = 0; t < 20; t += kStep) {
    r.holdSpeed(60);
    r.step();
    const bool grounded = r.frontGrounded() || r.rearGrounded();
    if (!flying && !grounded && r.position().z > lane.z) {
      flying = true;
      takeOff = r.position();
    } else if (flying && grounded) {
      const engine::Vec3 d = r.position() - takeOff;
      return std::sqrt(d.x * d.x + d.z * d.z);
    }
  }
  return 0;
}

float settleSpeed(int bikeNo) {
  Ride r(bikeNo);
  r.input(0);
  r.seconds(3);
  return r.body().velocity().magnitude();
}

// ---- crash rides: does the rider come off? -------------------------------------------------------

bool crashedNow(Ride& r) {
  if (!r.ctl().crashed) return false;
  if (gTrace)
    if (auto* rider = r.bike().getComponent<game::RiderCrash>())
      std::fprintf(stderr, "rider off at t %.2f: %s (%.1f km/h)\n", r.time(), rider->crashCause.c_str(),
                   rider->crashImpactKmh);
  return true;
}

// At `kmh` into the 0.5 m wall, `yaw` degrees off head-on; watched until 1.5 s after the bike
// first reaches the wall.
bool wallRide(int bikeNo, float kmh, float yaw) {
  Ride r(bikeNo);
  engine::Object* wall = r.eng().find("TunnelWall");
  if (!wall) throw std::runtime_error("the test ground has no TunnelWall");
  const engine::Vec3 w = wall->transform().position();
  const float nearFace = w.z - wall->transform().lossyScale().z / 2;
  const engine::Vec3 dir = engine::Quat::euler(0, yaw, 0) * engine::Vec3::forward();
  const float run = 14;  // metres along z before the wall
  r.place(w.x - dir.x / std::max(dir.z, 0.1f) * run, nearFace - run, yaw);
  r.seconds(0.6f);
  r.body().setVelocity(dir * (kmh / 3.6f));
  float reachedAt = -1;
  for (float t = 0; t < 8; t += kStep) {
    r.holdSpeed(kmh);
    r.step();
    if (crashedNow(r)) return true;
    if (reachedAt < 0 && r.position().z + 1.2f > nearFace) reachedAt = t;
    if (reachedAt >= 0 && t - reachedAt > 1.5f) break;
  }
  if (gTrace)
    std::fprintf(stderr, "wall ride at %.0f km/h, %.0f degrees: stayed on, ended at %.2f %.2f %.2f\n", kmh, yaw,
                 r.position().x, r.position().y, r.position().z);
  return false;
}

// Over the 12 cm kerb square on at 30 km/h, and 2 s on.
bool kerbRide(int bikeNo) {
  Ride r(bikeNo);
  engine::Object* kerb = r.eng().find("Kerb");
  if (!kerb) throw std::runtime_error("the test ground has no Kerb");
  const engine::Vec3 k = kerb->transform().position();
  r.place(k.x, k.z - 12, 0);
  r.seconds(0.6f);
  r.body().setVelocity(engine::Vec3::forward() * (30 / 3.6f));
  for (float t = 0; t < 4; t += kStep) {
    r.holdSpeed(30);
    r.step();
    if (crashedNow(r)) return true;
  }
  return false;
}

// The ramp jump at 60 km/h, watched until 2 s after the landing.
bool rampRide(int bikeNo) {
  Ride r(bikeNo);
  const engine::Vec3 lane = settleBeforeRamp(r);
  bool flying = false;
  float landedAt = -1;
  for (float t = 0; t < 20; t += kStep) {
    r.holdSpeed(60);
    r.step();
    if (crashedNow(r)) return true;
    const bool grounded = r.frontGrounded() || r.rearGrounded();
    if (!flying && !grounded && r.position().z > lane.z) flying = true;
    if (flying && grounded && landedAt < 0) landedAt = t;
    if (landedAt >= 0 && t - landedAt > 2) break;
  }
  return false;
}

// Dropped from 3 m (wheels above the ground) at 40 km/h, pitched 60 degrees nose down.
bool noseDownDrop(int bikeNo) {
  Ride r(bikeNo);
  r.place(100, 300, 0);
  r.seconds(kSettle);
  auto* rider = r.bike().getComponent<game::RiderCrash>();
  const float height = rider ? rider->ridingHeight() : 0.75f;
  r.bike().transform().setPositionAndRotation({100, height + 3, 300}, engine::Quat::euler(60, 0, 0));
  r.body().setVelocity(engine::Vec3::forward() * (40 / 3.6f));
  r.body().setAngularVelocity({});
  for (float t = 0; t < 3; t += kStep) {
    r.input(0);
    r.step();
    if (crashedNow(r)) return true;
  }
  return false;
}

void crashRides(int bikeNo, BikeFigures& f) {
  const bool results[] = {wallRide(bikeNo, 60, 0), wallRide(bikeNo, 20, 0), wallRide(bikeNo, 60, 60),
                          kerbRide(bikeNo),        rampRide(bikeNo),        noseDownDrop(bikeNo)};
  for (size_t i = 0; i < f.crashes.size(); ++i) f.crashes[i].result = results[i] ? 1 : 0;
}

BikeFigures measureBike(int bikeNo) {
  BikeFigures f;
  f.bike = kBikeNames[bikeNo - 1];
  auto wanted = [](const char* name) { return gManoeuvre.empty() || gManoeuvre == name; };
  if (wanted("accel")) accelerationRun(bikeNo, f);
  if (wanted("stop")) {
    f.stopFront = stopFrom100(bikeNo, -1, false);
    f.stopRear = stopFrom100(bikeNo, 0, true);
    f.stopBoth = stopFrom100(bikeNo, -1, true);
  }
  if (wanted("straight")) straightAndRecovery(bikeNo, f);
  if (wanted("turn")) steadyTurn(bikeNo, f);
  if (wanted("wheelie")) {
    f.liftEspOff = wheelieLift(bikeNo, false);
    f.liftEspOn = wheelieLift(bikeNo, true);
  }
  if (wanted("stoppie")) f.stoppie = stoppieLift(bikeNo);
  if (wanted("jump")) f.jump = rampJump(bikeNo);
  if (wanted("settle")) f.settleSpeed = settleSpeed(bikeNo);
  if (wanted("crash")) crashRides(bikeNo, f);
  return f;
}

// The autopilot on its own route (--only autopilot, with --trace for the path): laps ridden,
// the worst lean and whether the bike ever lay on its side.
void autopilotRide(int bikeNo) {
  auto eng = makeBenchEngine();
  if (bikeNo) eng->store().setInt("CarNo", bikeNo);
  if (!eng->loadSceneNow(gAutopilotScene)) throw std::runtime_error("the scene did not load");
  auto* pilot = eng->findFirst<game::Autopilot>();
  if (!pilot) throw std::runtime_error("no Autopilot in " + gAutopilotScene);
  pilot->engaged = true;
  eng->frame(1.0f / 60);
  auto* bike = eng->findWithTag("Player");
  engine::Object* scenario = eng->find("gameScenario");
  auto* hub = scenario ? scenario->getComponent<game::controlHub>() : nullptr;
  float worst = 0;
  int laps = 0, last = 0;
  for (int i = 0; i < 60 * 90; ++i) {
    eng->frame(1.0f / 60);
    const engine::Vec3 p = bike->transform().position();
    const float lean = std::fabs(signedAngle(bike->transform().localEulerAngles().z));
    worst = std::max(worst, lean);
    if (pilot->target == 0 && last != 0) ++laps;
    last = pilot->target;
    if (gTrace && i % 10 == 0)
      std::fprintf(stderr, "t %5.1f  pos %7.2f %5.2f %7.2f  target %d  kmh %5.1f  lean %5.1f  V %5.2f H %5.2f\n",
                   i / 60.0, p.x, p.y, p.z, pilot->target, bike->getComponent<game::BikeController>()->bikeSpeed, lean,
                   hub ? hub->Vertical : 0, hub ? hub->Horizontal : 0);
  }
  std::printf("autopilot in %s: %d laps in 90 s, worst lean %.1f degrees\n", gAutopilotScene.c_str(), laps, worst);
}

std::string num(float v, int decimals);

// The canal jumps of the ride's city, from their street volumes: the street's x, where the
// take-off ramp starts and where its lip is, the lip's height and where the landing ramp begins.
struct CanalJump {
  float x, base, lip, height, far;
};
std::vector<CanalJump> canalJumps(engine::Engine& eng) {
  engine::Object* vols = eng.find("City/StreetVolumes");
  if (!vols) throw std::runtime_error("GamePlay has no City/StreetVolumes");
  engine::PhysicsWorld* world = engine::physics(eng);
  constexpr float kCanalSouth = 162;
  std::vector<CanalJump> jumps;
  // Each jump has a volume Landing_x<X> from the landing ramp's lip, as high over the road as the
  // lip plus the ground's 1.5 m; the take-off ramp is found by rays down its street.
  for (engine::Object* v : vols->children()) {
    auto* box = v->getComponent<engine::BoxCollider>();
    if (v->name().rfind("Landing_", 0) != 0 || !box) continue;
    const engine::Vec3 p = v->transform().position();
    CanalJump j{p.x, 0, 0, box->size.y - 1.5f - 0.06f, p.z - box->size.z / 2};
    engine::RaycastHit hit;
    float top = 0;
    for (float z = kCanalSouth - 20; z < kCanalSouth; z += 0.05f)
      if (world->raycast({j.x, 8, z}, {0, -1, 0}, 10, hit) && hit.point.y > top) {
        top = hit.point.y;
        j.lip = z;
      }
    // The ramp's foot: back from the lip to where the deck meets the road.
    j.base = j.lip;
    while (world->raycast({j.x, 8, j.base - 0.05f}, {0, -1, 0}, 10, hit) && hit.point.y > 0.1f) j.base -= 0.05f;
    jumps.push_back(j);
  }
  std::sort(jumps.begin(), jumps.end(), [](const CanalJump& a, const CanalJump& b) { return a.height < b.height; });
  return jumps;
}

struct JumpTry {
  bool cleared = false;
  float flight = 0;     // ground distance from the last wheel leaving to the first touching, m
  float offStreet = 0;  // seconds out of every street volume
  float landedAt = 0;   // z where a wheel first touched again
};

// Up the ramp at a held speed: where the bike comes down, and whether it is still riding then.
JumpTry jumpAt(int bikeNo, const CanalJump& j, float kmh) {
  Ride r(bikeNo, "GamePlay");
  auto* watch = r.bike().addComponent<StreetWatch>();
  r.place(j.x, j.base - 70, 0);
  r.seconds(kSettle);
  r.body().setVelocity({0, 0, kmh / 3.6f});
  JumpTry t;
  bool flying = false, landed = false;
  engine::Vec3 takeOff;
  float afterLanding = 0;
  for (float time = 0; time < 20; time += kStep) {
    if (!flying) r.holdSpeed(kmh);
    else r.input(0);
    r.step();
    if (watch->offStreet()) t.offStreet += kStep;
    const bool grounded = r.frontGrounded() || r.rearGrounded();
    const engine::Vec3 p = r.position();
    if (gTrace && p.z > j.base - 5 && p.z < j.far + 30)
      std::fprintf(stderr, "%5.0f km/h  z %7.2f y %5.2f  wheels %d%d  volumes %zu  pitch %5.1f  kmh %5.1f\n", kmh, p.z,
                   p.y, r.frontGrounded(), r.rearGrounded(), watch->inside.size(), r.pitchUp(), r.kmh());
    if (!flying && !grounded && p.z > j.base) {
      flying = true;
      takeOff = p;
    } else if (flying && !landed && (grounded || p.y < -0.5f)) {
      landed = true;
      t.landedAt = p.z;
      t.flight = std::hypot(p.x - takeOff.x, p.z - takeOff.z);
    }
    if (landed && (afterLanding += kStep) > 2) {
      // Riding on down the far side, not bounced off the landing ramp's lip or lying down.
      t.cleared = p.z > j.far + 5 && p.y > 0 && r.kmh() > kmh / 2 && !r.ctl().crashed && std::fabs(r.lean()) < 45 &&
                  !watch->offStreet();
      return t;
    }
  }
  return t;
}

// Each bike at each canal jump: the slowest speed (in steps of 5 km/h) that clears it, the flight
// and the time out of every street volume at that speed, and the speed a rider reaches at the
// ramp's foot from a standstill two and three crossings before it (km/h).
void canalRides(int only) {
  auto eng = makeBenchEngine();
  if (!eng->loadSceneNow("GamePlay")) throw std::runtime_error("GamePlay did not load");
  const std::vector<CanalJump> jumps = canalJumps(*eng);
  std::printf("canal jumps (lip height m, x):");
  for (const CanalJump& j : jumps) std::printf("  %.1f at x %.0f", j.height, j.x);
  std::printf("\n%-11s", "bike");
  for (size_t i = 0; i < jumps.size(); ++i) std::printf("  %8s %6s %6s %9s", "clears@", "flight", "air s", "reach");
  std::printf("\n");
  for (int b = 1; b <= 7; ++b) {
    if (only && only != b) continue;
    std::printf("%-11s", kBikeNames[b - 1]);
    for (const CanalJump& j : jumps) {
      float speed = -1;
      JumpTry best;
      // CANAL_SWEEP=1 in the environment tries every speed up to 160 km/h and prints each.
      const bool sweep = std::getenv("CANAL_SWEEP") != nullptr;
      for (float kmh = 40; kmh <= 160; kmh += 5) {
        const JumpTry t = jumpAt(b, j, kmh);
        if (sweep)
          std::fprintf(stderr, "%s, lip %.1f, %3.0f km/h: %s, flight %.1f m, down at z %.1f\n", kBikeNames[b - 1],
                       j.height, kmh, t.cleared ? "clears" : "fails", t.flight, t.landedAt);
        if (t.cleared && speed < 0) {
          speed = kmh;
          best = t;
          if (!sweep) break;
        }
      }
      // From a standstill two and three crossings before the canal (z 80 and 20), full
      // ordinary throttle.
      auto reach = [&](float fromZ) {
        Ride r(b, "GamePlay");
        r.place(j.x, fromZ, 0);
        r.seconds(kSettle);
        while (r.position().z < j.base && r.time() < 60) {
          r.input(0.89f);
          r.step();
        }
        return r.kmh();
      };
      std::printf("  %8s %6s %6s %4s/%-4s", num(speed, 0).c_str(), num(best.flight, 1).c_str(),
                  num(best.offStreet, 2).c_str(), num(reach(80), 0).c_str(), num(reach(20), 0).c_str());
    }
    std::printf("\n");
  }
}

// Each bike put at the repair shop's pose, as the repair point puts it: where it is after 3 s,
// how far it moved on the way, and whether both wheels stand on the forecourt.
void forecourtRides(int only) {
  const engine::Vec3 pose{-228.0281f, 0.3829823f, -172.8251f};
  const engine::Quat turn = engine::Quat(0.224f, 90.00001f, -0.106f, 90).normalized();
  std::printf("%-11s %8s %8s %8s %6s %6s\n", "bike", "y 3 s", "lowest", "highest", "wheels", "tilt");
  for (int b = 1; b <= 7; ++b) {
    if (only && only != b) continue;
    Ride r(b, "GamePlay");
    r.seconds(0.2f);
    r.bike().transform().setPositionAndRotation(pose, turn);
    r.body().setVelocity({});
    r.body().setAngularVelocity({});
    float lowest = pose.y, highest = pose.y;
    for (float t = 0; t < 3; t += kStep) {
      r.input(0);
      r.step();
      lowest = std::min(lowest, r.position().y);
      highest = std::max(highest, r.position().y);
    }
    const engine::Vec3 up = r.bike().transform().up();
    std::printf("%-11s %8.4f %8.4f %8.4f %5d%d %6.2f\n", kBikeNames[b - 1], r.position().y, lowest, highest,
                r.frontGrounded(), r.rearGrounded(), std::acos(std::clamp(up.y, -1.0f, 1.0f)) * 57.2958f);
  }
}

struct Overall {
  int tunnelPasses = 0, tunnelRuns = 20;
  int triggerEnters = 0, triggerExits = 0;
  double stepUs1 = 0, stepUs10 = 0, stepUs40 = 0;
  int trafficCars = 0;
  double trafficStepUs = 0, noTrafficStepUs = 0, trafficFrameUs = 0, noTrafficFrameUs = 0;
};

// Twenty runs into the 0.5 m wall at 150 km/h, at angles from 0 to 60 degrees, the bikes in turn.
int tunnelRuns(int runs) {
  int passes = 0;
  for (int i = 0; i < runs; ++i) {
    const int bikeNo = i % 7 + 1;
    Ride r(bikeNo);
    engine::Object* wall = r.eng().find("TunnelWall");
    if (!wall) throw std::runtime_error("the test ground has no TunnelWall");
    const engine::Vec3 w = wall->transform().position();
    const float angle = 60.0f * static_cast<float>(i) / static_cast<float>(runs - 1);
    const float yaw = (i % 2 ? -1.0f : 1.0f) * angle;
    const engine::Vec3 dir = engine::Quat::euler(0, yaw, 0) * engine::Vec3::forward();
    r.place(w.x - dir.x * 12, w.z - 12, yaw);
    r.seconds(0.6f);
    r.body().setVelocity(dir * (150 / 3.6f));
    r.input(0);
    // Tunnelling means the body's centre crossed the wall's slab below its top; riding up the
    // face and over the top is not.
    const float farFace = w.z + wall->transform().lossyScale().z / 2;
    const float top = w.y + wall->transform().lossyScale().y / 2;
    const auto* hull = r.bike().getComponent<engine::Collider>();
    auto centre = [&] { return hull ? r.bike().transform().transformPoint(hull->center) : r.position(); };
    bool through = false;
    engine::Vec3 last = centre();
    for (float t = 0; t < 1.5f; t += kStep) {
      r.step();
      const engine::Vec3 now = centre();
      if (last.z <= farFace && now.z > farFace && std::min(last.y, now.y) < top) through = true;
      last = now;
    }
    if (!through) ++passes;
    if (gTrace)
      std::fprintf(stderr, "tunnel run %d: bike %d at %.1f degrees %s\n", i, bikeNo, yaw,
                   through ? "went through" : "held");
  }
  return passes;
}

// The first bike through the 1 m gate at 150 km/h: what the gate hears.
void triggerRun(Overall& o) {
  Ride r(1);
  engine::Object* gate = r.eng().find("TriggerGate");
  if (!gate) throw std::runtime_error("the test ground has no TriggerGate");
  auto* counter = gate->addComponent<TriggerCounter>();
  const engine::Vec3 g = gate->transform().position();
  r.place(g.x, g.z - 20, 0);
  r.seconds(0.6f);
  r.body().setVelocity(engine::Vec3::forward() * (150 / 3.6f));
  r.input(0.89f);
  r.seconds(1.0f);
  o.triggerEnters = counter->enters;
  o.triggerExits = counter->exits;
}

// A car-sized body on four wheel colliders, pushed by its rear wheels.
engine::Object* makeCar(engine::Engine& eng, engine::Vec3 at) {
  engine::Object* car = eng.createObject("Car");
  car->transform().setPosition(at);
  auto* body = car->addComponent<engine::RigidBody>();
  body->setMass(1200);
  auto* box = car->addComponent<engine::BoxCollider>();
  box->size = {1.8f, 0.6f, 4.0f};
  box->center = {0, 0.3f, 0};
  const engine::Vec3 corners[] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
  for (int i = 0; i < 4; ++i) {
    engine::Object* w = eng.createObject("Wheel" + std::to_string(i), car);
    w->transform().setLocalPosition(corners[i]);
    auto* wheel = w->addComponent<engine::WheelCollider>();
    wheel->radius = 0.35f;
    if (i >= 2) wheel->motorTorque = 300;
  }
  return car;
}

// The median of `frames` frames' physics steps (one 20 ms step each: the systems' and components'
// step work and the world's step, as the engine times them), in microseconds; with `wholeFrame`
// also the median of the whole frames.
double medianStepUs(engine::Engine& eng, int frames, double* wholeFrame = nullptr) {
  std::vector<double> step, frame;
  for (int i = 0; i < frames; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    eng.frame(kStep);
    frame.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    step.push_back(eng.time().physicsSeconds() * 1e6);
  }
  auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  if (wholeFrame) *wholeFrame = median(frame);
  return median(step);
}

// Microseconds per physics step with `vehicles` cars driving on the ground.
double stepCost(int vehicles) {
  auto eng = makeBenchEngine();
  loadTestGround(*eng);
  // Only the ground and the cars: switch the rest of the test ground off.
  for (engine::Object* o : eng->allActiveObjects())
    if (!o->parent() && o->name() != "Ground") o->setActive(false);
  for (int i = 0; i < vehicles; ++i) {
    const int column = i % 8, row = i / 8;  // eight cars a row
    makeCar(*eng, {static_cast<float>(column) * 6 - 21, 0.9f, static_cast<float>(row) * 10});
  }
  for (int i = 0; i < 50; ++i) eng->frame(kStep);
  return medianStepUs(*eng, 400);
}

// The ride scene with the bike standing at its start and `cars` traffic cars driving the city:
// microseconds of one physics step (the cars' driving, wheels and skid marks, the bike, the
// world). Sets `placed`, and `wholeFrame` to the whole headless frame around it (which also
// places the wheel models, rebuilds the skid-mark mesh and walks the UI).
double trafficStepCost(int cars, int& placed, double& wholeFrame) {
  auto eng = makeBenchEngine();
  if (!eng->loadSceneNow("GamePlay")) throw std::runtime_error("cannot load GamePlay");
  placed = bench_traffic::placeCars(*eng, cars);
  for (int i = 0; i < 150; ++i) eng->frame(kStep);  // the cars become solid and get going
  return medianStepUs(*eng, 500, &wholeFrame);
}

std::string num(float v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
  return buf;
}

void printTable(const std::vector<BikeFigures>& rows, const Overall& o) {
  std::printf("%-11s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %6s %8s\n", "bike", "0-100", "top", "stopF",
              "stopR", "stopFR", "upright", "recov", "lean", "radius", "liftOff", "liftOn", "stoppie", "jump",
              "settle");
  std::printf("%-11s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %6s %8s\n", "", "s", "km/h", "m", "m", "m", "s",
              "s", "deg", "m", "deg", "deg", "deg", "m", "m/s");
  for (const auto& f : rows)
    std::printf("%-11s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %6s %8s\n", f.bike.c_str(),
                num(f.zeroTo100, 2).c_str(), num(f.topSpeed, 1).c_str(), num(f.stopFront, 1).c_str(),
                num(f.stopRear, 1).c_str(), num(f.stopBoth, 1).c_str(), num(f.upright, 1).c_str(),
                num(f.recover, 2).c_str(), num(f.turnLean, 1).c_str(), num(f.turnRadius, 1).c_str(),
                num(f.liftEspOff, 1).c_str(), num(f.liftEspOn, 1).c_str(), num(f.stoppie, 1).c_str(),
                num(f.jump, 1).c_str(), num(f.settleSpeed, 4).c_str());
  auto word = [](int r) { return r < 0 ? "-" : r ? "crash" : "rides"; };
  std::printf("\n%-11s", "rider off?");
  for (const auto& c : rows.empty() ? BikeFigures{}.crashes : rows.front().crashes) std::printf(" %15s", c.key);
  std::printf("\n");
  for (const auto& f : rows) {
    std::printf("%-11s", f.bike.c_str());
    for (const auto& c : f.crashes) std::printf(" %15s", word(c.result));
    std::printf("\n");
  }
  std::printf("\nwall at 150 km/h: %d of %d runs held   1 m trigger at 150 km/h: %d enter, %d exit\n", o.tunnelPasses,
              o.tunnelRuns, o.triggerEnters, o.triggerExits);
  std::printf("physics step with 1 / 10 / 40 four-wheeled vehicles: %.0f / %.0f / %.0f us\n", o.stepUs1, o.stepUs10,
              o.stepUs40);
  std::printf("ride's physics step with %d traffic cars: %.0f us, with none: %.0f us (40 bare vehicles: %.0f us)\n",
              o.trafficCars, o.trafficStepUs, o.noTrafficStepUs, o.stepUs40);
  std::printf("ride's whole headless frame with %d traffic cars: %.0f us, with none: %.0f us\n", o.trafficCars,
              o.trafficFrameUs, o.noTrafficFrameUs);
}

std::string crashJson(const BikeFigures& f) {
  std::string out;
  for (const auto& c : f.crashes)
    if (c.result >= 0) out += std::string(", \"") + c.key + "\": " + (c.result ? "true" : "false");
  return out;
}

void printJson(const std::vector<BikeFigures>& rows, const Overall& o) {
  std::printf("{\"bikes\": [\n");
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& f = rows[i];
    std::printf(
        "  {\"bike\": \"%s\", \"zero_to_100_s\": %s, \"top_speed_kmh\": %s, \"stop_100_front_m\": %s, "
        "\"stop_100_rear_m\": %s, \"stop_100_both_m\": %s, \"upright_s\": %s, \"recover_10deg_s\": %s, "
        "\"turn_lean_deg\": %s, \"turn_radius_m\": %s, \"lift_esp_off_deg\": %s, \"lift_esp_on_deg\": %s, "
        "\"stoppie_deg\": %s, \"jump_m\": %s, \"settle_speed_ms\": %s%s}%s\n",
        f.bike.c_str(), num(f.zeroTo100, 2).c_str(), num(f.topSpeed, 1).c_str(), num(f.stopFront, 1).c_str(),
        num(f.stopRear, 1).c_str(), num(f.stopBoth, 1).c_str(), num(f.upright, 1).c_str(), num(f.recover, 2).c_str(),
        num(f.turnLean, 1).c_str(), num(f.turnRadius, 1).c_str(), num(f.liftEspOff, 1).c_str(),
        num(f.liftEspOn, 1).c_str(), num(f.stoppie, 1).c_str(), num(f.jump, 1).c_str(), num(f.settleSpeed, 4).c_str(),
        crashJson(f).c_str(), i + 1 < rows.size() ? "," : "");
  }
  std::printf(
      "],\n \"tunnel_passes\": %d, \"trigger_enters\": %d, \"trigger_exits\": %d, \"step_us_1\": %.1f, "
      "\"step_us_10\": %.1f, \"step_us_40\": %.1f, \"traffic_cars\": %d, \"traffic_step_us\": %.1f, "
      "\"no_traffic_step_us\": %.1f, \"bare_40_step_us\": %.1f, \"traffic_whole_frame_us\": %.1f, "
      "\"no_traffic_whole_frame_us\": %.1f}\n",
      o.tunnelPasses, o.triggerEnters, o.triggerExits, o.stepUs1, o.stepUs10, o.stepUs40, o.trafficCars,
      o.trafficStepUs, o.noTrafficStepUs, o.stepUs40, o.trafficFrameUs, o.noTrafficFrameUs);
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  int only = 0;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--json")) {
      json = true;
    } else if (!std::strcmp(argv[i], "--bike") && i + 1 < argc) {
      only = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) {
      gManoeuvre = argv[++i];
    } else if (!std::strcmp(argv[i], "--set") && i + 1 < argc) {
      gOverrides.push_back(argv[++i]);
    } else if (!std::strcmp(argv[i], "--scene") && i + 1 < argc) {
      gAutopilotScene = argv[++i];
    } else if (!std::strcmp(argv[i], "--trace")) {
      gTrace = true;
      if (const char* e = std::getenv("TRACE_EVERY")) gTraceEvery = std::max(1, std::atoi(e));
    } else if (!std::strcmp(argv[i], "--assets") && i + 1 < argc) {
      gAssets = argv[++i];
    } else {
      std::fprintf(
          stderr,
          "usage: ride_bench [--json] [--bike 1-7] [--only MANOEUVRE] [--set PATH:TYPE.FIELD=VALUE] [--trace]\n"
          "                  [--scene NAME] [--assets DIR]\n");
      return 2;
    }
  }
  try {
    std::vector<BikeFigures> rows;
    if (gManoeuvre == "autopilot") {
      autopilotRide(only);
      return 0;
    }
    if (gManoeuvre == "canal") {
      canalRides(only);
      return 0;
    }
    if (gManoeuvre == "forecourt") {
      forecourtRides(only);
      return 0;
    }
    const bool bikeRides =
        gManoeuvre.empty() || (gManoeuvre != "tunnel" && gManoeuvre != "trigger" && gManoeuvre != "cost");
    for (int b = 1; b <= 7 && bikeRides; ++b)
      if (!only || only == b) rows.push_back(measureBike(b));
    Overall o;
    auto wanted = [](const char* name) { return gManoeuvre.empty() || gManoeuvre == name; };
    if (wanted("tunnel")) o.tunnelPasses = tunnelRuns(o.tunnelRuns);
    if (wanted("trigger")) triggerRun(o);
    if (wanted("cost")) {
      o.stepUs1 = stepCost(1);
      o.stepUs10 = stepCost(10);
      o.stepUs40 = stepCost(40);
      int none = 0;
      o.noTrafficStepUs = trafficStepCost(0, none, o.noTrafficFrameUs);
      o.trafficStepUs = trafficStepCost(40, o.trafficCars, o.trafficFrameUs);
    }
    if (json) printJson(rows, o);
    else printTable(rows, o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ride_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
