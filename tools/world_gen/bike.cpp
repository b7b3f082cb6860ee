// The motorbike on show in the menu and the garage, built from primitives. It faces +z with its
// wheels on the ground at y = 0; the painted parts are named so that a scene can recolour them.

#include <string>

#include "parts.h"
#include "world.h"

namespace world_gen {

namespace {

// Parts that need another shape borrow only the colour, as Tank does with a sphere.
const Look kPaint{"box", {0.83, 0.12, 0.1, 1}};
const Look kRubber{"cylinder", {0.07, 0.07, 0.075, 1}};
const Look kDark{"box", {0.17, 0.17, 0.19, 1}};
const Look kChrome{"box", {0.8, 0.81, 0.84, 1}};
const Look kBlack{"box", {0.06, 0.06, 0.07, 1}};

// Also the height of the wheel centres, which puts the tyres' lowest point at y = 0. The fork and
// swingarm ends use it too, so they follow a change of wheel size.
constexpr double kRadius = 0.31;

Json wheel(const std::string& name, double z, bool brakeDisc) {
  Json w = node(name, {0, kRadius, z});
  // Lays a cylinder's axis along x, so the middle size of each wheel part is its width across the
  // bike.
  const V3 sideways{0, 0, 90};
  Look tyre = kRubber;
  addChild(w, shape("Tyre", {}, {2 * kRadius, 0.065, 2 * kRadius}, tyre, false, sideways));
  // A copy, so that the shape can change while kDark stays a box.
  Look rim = kDark;
  rim.shape = "cylinder";
  // At 0.07 wide against the tyre's 0.065, the rim's faces stand just proud and are not hidden
  // inside the tyre.
  addChild(w, shape("Rim", {}, {0.44, 0.07, 0.44}, rim, false, sideways));
  // Three bars across the rim read as six spokes.
  for (int i = 0; i < 3; ++i)
    addChild(w, shape("Spoke" + std::to_string(i + 1), {}, {0.152, 0.42, 0.035}, kChrome, false, {i * 60.0, 0, 0}));
  Look hub = kChrome;
  hub.shape = "cylinder";
  addChild(w, shape("Hub", {}, {0.12, 0.09, 0.12}, hub, false, sideways));
  // Its offset of 0.08 puts it outside the hub, whose half width is 0.045.
  if (brakeDisc) addChild(w, shape("Disc", {0.08, 0, 0}, {0.28, 0.006, 0.28}, hub, false, sideways));
  return w;
}

}  // namespace

Json buildBikeDisplay() {
  Json bike = node("BikeDisplay");
  const double front = 0.7, rear = -0.68;
  addChild(bike, wheel("FrontWheel", front, true));
  addChild(bike, wheel("RearWheel", rear, false));

  // Fork and steering, raked back 25 degrees.
  const V3 axle{0, kRadius, front}, crown{0, 0.97, 0.39};
  // The axle lies 0.31 ahead of the crown and 0.66 below it, which gives the 25 degrees;
  // TripleClamp's tilt has to match if either point moves.
  for (double x : {-0.085, 0.085})
    addChild(bike, pipe(x < 0 ? "ForkLeft" : "ForkRight", {x, axle.y, axle.z}, {x, crown.y, crown.z}, 0.045, kChrome));
  addChild(bike, shape("TripleClamp", crown, {0.24, 0.05, 0.12}, kDark, false, {-25, 0, 0}));
  addChild(bike, pipe("Handlebar", {-0.34, 1.05, 0.33}, {0.34, 1.05, 0.33}, 0.032, kBlack));
  addChild(bike, shape("Fairing", {0, 0.93, 0.47}, {0.3, 0.25, 0.1}, kPaint, false, {-22, 0, 0}));
  addChild(bike,
           shape("Headlight", {0, 0.91, 0.52}, {0.17, 0.15, 0.08}, {"sphere", {1, 0.97, 0.86, 1}, "", 1, 1, true}));
  // The wheel's top is at y = 0.62, so the tilted fender still clears the tyre.
  addChild(bike, shape("FrontFender", {0, 0.68, 0.7}, {0.15, 0.03, 0.42}, kPaint, false, {-8, 0, 0}));

  // Frame, engine and tank.
  addChild(bike, boxStrut("Frame", {0, 0.95, 0.36}, {0, 0.5, -0.2}, 0.09, kDark));
  addChild(bike, shape("Engine", {0, 0.45, 0.06}, {0.3, 0.3, 0.42}, kDark));
  addChild(bike,
           shape("Cylinders", {0, 0.66, 0.16}, {0.28, 0.2, 0.22}, {"box", {0.55, 0.56, 0.58, 1}}, false, {-18, 0, 0}));
  addChild(bike, shape("Tank", {0, 0.95, 0.1}, {0.34, 0.25, 0.58}, {"sphere", kPaint.color}, false, {6, 0, 0}));
  // Turned about x, the second size runs along the bike and the third, 0.1, becomes the thickness.
  addChild(bike, shape("Seat", {0, 0.93, -0.33}, {0.26, 0.26, 0.1}, {"capsule", kBlack.color}, false, {90, 0, 0}));
  addChild(bike, shape("Tail", {0, 0.99, -0.62}, {0.2, 0.1, 0.36}, kPaint, false, {-12, 0, 0}));
  // Sits just behind Tail's rear end, near z = -0.8, and shares its tilt.
  addChild(bike, shape("TailLight", {0, 1.02, -0.81}, {0.13, 0.05, 0.03}, {"box", {1, 0.12, 0.08, 1}, "", 1, 1, true},
                       false, {-12, 0, 0}));

  // Rear suspension and exhaust.
  for (double x : {-0.1, 0.1})
    addChild(bike,
             boxStrut(x < 0 ? "SwingarmLeft" : "SwingarmRight", {x, 0.47, -0.18}, {x, kRadius, rear}, 0.06, kDark));
  // Stands on the centre line, between the swingarms at x = -0.1 and 0.1.
  addChild(bike, pipe("Shock", {0, 0.44, -0.44}, {0, 0.86, -0.26}, 0.06, {"cylinder", {0.95, 0.72, 0.1, 1}}));
  addChild(bike, pipe("Header", {0.1, 0.5, 0.24}, {0.17, 0.32, -0.16}, 0.05, kChrome));
  // Starts where Header ends, give or take 0.01 in height, and MufflerTip starts exactly at its
  // far end, so the three must be moved together.
  addChild(bike, pipe("Muffler", {0.17, 0.33, -0.16}, {0.2, 0.52, -0.74}, 0.1, kChrome));
  addChild(bike, pipe("MufflerTip", {0.2, 0.52, -0.74}, {0.205, 0.535, -0.8}, 0.07, kBlack));
  return bike;
}

}  // namespace world_gen
