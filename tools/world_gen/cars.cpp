// The traffic's car models, built from primitives: a hatchback, a saloon, a taxi, a van and a box
// truck, each its own size and look. A car faces +z with its origin on the ground between its
// wheels, standing on four wheel colliders that rest half way into their travel there. The
// spawner copies them onto the road paths; each carries the city package's car controller and
// traffic car, and a skid-mark watcher on every wheel.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "world.h"

namespace world_gen {

namespace {

// Turns a table of dimensions, masses and colours into one node tree per car. buildCars walks the
// table and hands each row to buildCar, which puts the physics and driving components on the root,
// adds the painted boxes for that body shape, and hangs four wheels under it. Heights are measured
// from the ground and z from the car's middle, so the collider, body panels, lights and wheels
// agree only because they derive from the same row and the shared clearance and travel constants.
enum class Body { Hatchback, Saloon, Van, Truck };

// Rows in buildCars fill these fields by position, so a number inserted or moved here shifts the
// later ones without a compile error as long as the types still fit. Lengths are in metres. Only
// the hatchback and saloon shapes read taxiSign.
struct CarKind {
  std::string prefab, name;
  Body body;
  double length, width, height;
  double wheelbase, track, wheelRadius;
  double mass, cruiseKmh, maxSteer;
  Rgb paint;
  bool taxiSign = false;
};

const Rgb kGlass{0.16, 0.2, 0.25, 1};
const Rgb kTrim{0.13, 0.13, 0.14, 1};
const Rgb kTyre{0.07, 0.07, 0.075, 1};
const Rgb kRim{0.7, 0.71, 0.73, 1};
constexpr double kTravel = 0.22;     // suspension travel
// Must stay below 0.5: the spring rate in wheel() divides by the distance between this point and
// half travel.
constexpr double kSpringRest = 0.2;  // the spring's target position along it
constexpr double kClearance = 0.32;  // from the ground to the underside of the body
constexpr double kGravity = 9.81;

Look box(Rgb c, bool unlit = false) { return {"box", c, "", 1, 1, unlit}; }

// Grip peaks at the extremum slip and falls to the asymptote value as the wheel slides further;
// the forward curve below drops from 1 at slip 0.2 to 0.75 at 0.8.
Json friction(double extremumSlip, double extremumValue, double asymptoteSlip, double asymptoteValue) {
  return {{"extremumSlip", extremumSlip},
          {"extremumValue", extremumValue},
          {"asymptoteSlip", asymptoteSlip},
          {"asymptoteValue", asymptoteValue},
          {"stiffness", 1}};
}

Json wheel(const CarKind& k, const std::string& name, double x, double z) {
  const double r = k.wheelRadius;
  // Half the travel is added here and taken off again for the model, so the tyre is drawn touching
  // the ground: for the hatchback the node is at 0.42 and the model's centre at 0.31, its radius.
  Json w = node(name, {x, r + kTravel / 2, z});
  // The spring carries a quarter of the car half way into its travel; the damper is a little
  // under half of critical.
  const double load = k.mass * kGravity / 4;
  // The load moves the spring from its rest point at 0.044 m to 0.11 m, so the rate is load over
  // 0.066: 2697.75 N gives 40875 for the hatchback. An equal quarter per wheel relies on the
  // centre of mass lying midway between the axles.
  const double spring = std::round(load / (kTravel / 2 - kSpringRest * kTravel));
  // Critical damping is twice the root of spring times carried mass, so 0.9 gives 0.45 of it,
  // about 3017 for the hatchback.
  const double damper = std::round(0.9 * std::sqrt(spring * k.mass / 4));
  addComponent(w, {{"type", "WheelCollider"},
                   {"radius", r},
                   {"mass", std::round(15 + k.mass / 100)},
                   {"suspensionDistance", kTravel},
                   {"suspensionSpring", {{"spring", spring}, {"damper", damper}, {"targetPosition", kSpringRest}}},
                   {"forwardFriction", friction(0.2, 1, 0.8, 0.75)},
                   {"sidewaysFriction", friction(0.25, 1, 0.6, 0.8)}});
  addComponent(w, {{"type", "SAICWheelCollider"}});
  // Placed on the wheel's pose every frame by the car controller.
  Json model = node("Model", {0, -kTravel / 2, 0});
  const double tyreWidth = k.width > 2.1 ? 0.34 : 0.24;
  // The cylinder is two units tall at scale 1, hence half the width; the turn about z lays its
  // axle along x.
  addChild(model, shape("Tyre", {}, {2 * r, tyreWidth / 2, 2 * r}, {"cylinder", kTyre}, false, {0, 0, 90}));
  // Longer than the tyre and shifted outward, so the rim stands 0.02 proud on the outer face and
  // level with the inner one.
  addChild(model, shape("Rim", {x < 0 ? -0.01 : 0.01, 0, 0}, {1.2 * r, tyreWidth / 2 + 0.01, 1.2 * r},
                        {"cylinder", kRim}, false, {0, 0, 90}));
  addChild(w, model);
  return w;
}

// Head and tail lights across the car's nose and tail, and bumpers under them.
void addLights(Json& car, const CarKind& k, double lightY) {
  // The lamps are sunk slightly into the end faces and stand 0.015 out of them, so the faces never
  // coincide.
  const double front = k.length / 2, w = k.width;
  addChild(car, shape("HeadlightL", {-w / 2 + 0.3, lightY, front + 0.005}, {0.42, 0.16, 0.02},
                      box({1, 0.98, 0.86, 1}, true)));
  addChild(car, shape("HeadlightR", {w / 2 - 0.3, lightY, front + 0.005}, {0.42, 0.16, 0.02},
                      box({1, 0.98, 0.86, 1}, true)));
  addChild(car, shape("TaillightL", {-w / 2 + 0.25, lightY, -front - 0.005}, {0.34, 0.16, 0.02},
                      box({0.85, 0.08, 0.06, 1}, true)));
  addChild(car, shape("TaillightR", {w / 2 - 0.25, lightY, -front - 0.005}, {0.34, 0.16, 0.02},
                      box({0.85, 0.08, 0.06, 1}, true)));
  addChild(car, shape("BumperFront", {0, kClearance + 0.1, front - 0.05}, {w + 0.04, 0.2, 0.16}, box(kTrim)));
  addChild(car, shape("BumperRear", {0, kClearance + 0.1, -front + 0.05}, {w + 0.04, 0.2, 0.16}, box(kTrim)));
}

Json buildCar(const CarKind& k) {
  Json car = node(k.name);
  const double L = k.length, W = k.width, H = k.height;
  addComponent(car, {{"type", "RigidBody"},
                     {"mass", k.mass},
                     {"drag", 0.02},
                     {"angularDrag", 0.6},
                     {"centerOfMass", vec({0, kClearance + 0.25, 0})},
                     {"continuousCollision", false},
                     // The traffic car finds its brake zones on its path; the street volumes are the bike's.
                     {"detectTriggers", false}});
  // Starts at the clearance height, not the ground, which leaves the wheels to carry the car.
  addComponent(car, boxCollider({0, (kClearance + H) / 2, 0}, {W, H - kClearance, L}));
  // The wheel names must match those given to wheel() at the end of this function. Torque grows
  // with mass and radius so that force per kilogram is alike across kinds: 552 motor torque for
  // the hatchback, 3494 for the truck.
  addComponent(car, {{"type", "SAICSmartAICar"},
                     {"frontLeftWheel", "WheelFL"},
                     {"frontRightWheel", "WheelFR"},
                     {"rearLeftWheel", "WheelRL"},
                     {"rearRightWheel", "WheelRR"},
                     {"maxMotorTorque", std::round(k.mass * 0.55 * k.wheelRadius / 0.34)},
                     {"maxBrakeTorque", std::round(k.mass * 1.8 * k.wheelRadius / 0.34)},
                     {"maxSteerAngle", k.maxSteer}});
  addComponent(car, {{"type", "TrafficCar"}, {"cruiseKmh", k.cruiseKmh}});

  const Look paint = box(k.paint);
  // There is no default case: a new Body value needs its own, including the addLights call, or the
  // car has only wheels and a collider.
  switch (k.body) {
    case Body::Hatchback:
    case Body::Saloon: {
      const double waist = kClearance + 0.62;
      addChild(car, shape("Body", {0, (kClearance + waist) / 2, 0}, {W, waist - kClearance, L}, paint));
      const bool hatch = k.body == Body::Hatchback;
      const double cabinL = L * (hatch ? 0.56 : 0.47), cabinZ = hatch ? -L * 0.12 : -L * 0.04;
      // Glass ends where the roof panel begins: on the hatchback it spans 0.94 to 1.44 and the
      // roof 1.44 to 1.50.
      addChild(car,
               shape("Cabin", {0, (waist + H) / 2 - 0.03, cabinZ}, {W - 0.14, H - waist - 0.06, cabinL}, box(kGlass)));
      addChild(car, shape("Roof", {0, H - 0.03, cabinZ}, {W - 0.1, 0.06, cabinL - 0.2}, paint));
      // Slightly wider than the glass, so the paint shows as a post on each side.
      addChild(car,
               shape("Pillars", {0, (waist + H) / 2 - 0.03, cabinZ}, {W - 0.1, H - waist - 0.1, cabinL * 0.2}, paint));
      if (k.taxiSign) {
        addChild(car, shape("TaxiSign", {0, H + 0.12, cabinZ}, {0.7, 0.18, 0.26}, box({1, 0.86, 0.2, 1}, true)));
        addChild(car, shape("Stripe", {0, waist - 0.12, 0}, {W + 0.01, 0.08, L * 0.7}, box(kTrim)));
      }
      addLights(car, k, waist - 0.14);
      break;
    }
    case Body::Van: {
      const double bonnet = 0.9, waist = kClearance + 0.7;
      addChild(car, shape("Nose", {0, (kClearance + waist) / 2, L / 2 - bonnet / 2}, {W, waist - kClearance, bonnet},
                          paint));
      addChild(car, shape("Body", {0, (kClearance + H) / 2, -bonnet / 2}, {W, H - kClearance, L - bonnet}, paint));
      addChild(car, shape("Windscreen", {0, waist + 0.45, L / 2 - bonnet + 0.01}, {W - 0.2, 0.75, 0.04}, box(kGlass)));
      // One box runs right through the body and shows 0.01 on either side, serving as both
      // windows.
      addChild(car, shape("SideWindows", {0, waist + 0.45, L / 2 - bonnet - 0.6}, {W + 0.02, 0.6, 0.9}, box(kGlass)));
      addChild(car, shape("Stripe", {0, waist + 0.05, -bonnet / 2}, {W + 0.01, 0.12, L - bonnet - 0.2},
                          box({0.15, 0.38, 0.72, 1})));
      addLights(car, k, waist - 0.16);
      break;
    }
    case Body::Truck: {
      const double cab = 2.0, chassisTop = kClearance + 0.45;
      addChild(car, shape("Chassis", {0, (kClearance + chassisTop) / 2, 0}, {W - 0.3, chassisTop - kClearance, L},
                          box(kTrim)));
      const double cabH = H - 0.55;
      addChild(car, shape("Cab", {0, (chassisTop + cabH) / 2, L / 2 - cab / 2}, {W, cabH - chassisTop, cab}, paint));
      addChild(car, shape("Windscreen", {0, cabH - 0.55, L / 2 + 0.01}, {W - 0.25, 0.7, 0.04}, box(kGlass)));
      // Leaves a 0.1 gap behind the cab: on the 7.2 m truck the box runs from -3.6 to 1.5 and the
      // cab starts at 1.6.
      addChild(car, shape("CargoBox", {0, (chassisTop + H) / 2, -cab / 2 - 0.05},
                          {W + 0.05, H - chassisTop, L - cab - 0.1}, box({0.86, 0.87, 0.88, 1})));
      addChild(car, shape("CargoBand", {0, H - 0.35, -cab / 2 - 0.05}, {W + 0.07, 0.3, L - cab - 0.1}, paint));
      addLights(car, k, kClearance + 0.55);
      break;
    }
  }
  // Left is -x and front is +z.
  const double fx = k.track / 2, fz = k.wheelbase / 2;
  addChild(car, wheel(k, "WheelFL", -fx, fz));
  addChild(car, wheel(k, "WheelFR", fx, fz));
  addChild(car, wheel(k, "WheelRL", -fx, -fz));
  addChild(car, wheel(k, "WheelRR", fx, -fz));
  return car;
}

}  // namespace

std::vector<std::pair<std::string, Json>> buildCars() {
  const std::vector<CarKind> kinds = {
      {"car_hatchback",
       "Hatchback",
       Body::Hatchback,
       3.9,
       1.75,
       1.5,
       2.5,
       1.5,
       0.31,
       1100,
       42,
       35,
       {0.8, 0.14, 0.1, 1}},
      {"car_saloon", "Saloon", Body::Saloon, 4.75, 1.82, 1.45, 2.85, 1.56, 0.33, 1450, 45, 35, {0.13, 0.22, 0.46, 1}},
      {"car_taxi", "Taxi", Body::Saloon, 4.6, 1.8, 1.48, 2.75, 1.55, 0.33, 1400, 45, 35, {0.98, 0.76, 0.08, 1}, true},
      {"car_van", "Van", Body::Van, 5.1, 2.0, 2.3, 3.2, 1.7, 0.36, 2300, 38, 38, {0.93, 0.93, 0.91, 1}},
      {"car_truck", "Truck", Body::Truck, 7.2, 2.35, 3.3, 4.2, 1.9, 0.45, 4800, 34, 40, {0.12, 0.46, 0.26, 1}},
  };
  std::vector<std::pair<std::string, Json>> out;
  for (const CarKind& k : kinds) out.push_back({k.prefab, buildCar(k)});
  return out;
}

}  // namespace world_gen
